"""Prints, as JSON, every node one application shows on the accessibility bus: role, name,
the states a keyboard user cares about, and its path from the application. Runs under the
system's Python, which has Debian's pyatspi. Exits 3 when the bus cannot be reached.

    /usr/bin/python3 atspi_snapshot.py APPLICATION"""

import json
import sys

try:
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    applications = [app for app in desktop if app is not None]
except Exception as failure:  # no pyatspi or no accessibility bus
    print(failure, file=sys.stderr)
    sys.exit(3)

STATES = {"focused": pyatspi.STATE_FOCUSED, "selected": pyatspi.STATE_SELECTED,
          "showing": pyatspi.STATE_SHOWING}
nodes = []


def walk(node, path):
    if node is None or len(path) > 12:
        return
    states = node.getState()
    nodes.append({"role": node.getRoleName(), "name": node.name, "path": path,
                  "states": [name for name, state in STATES.items() if states.contains(state)]})
    for index, child in enumerate(node):
        walk(child, path + [index])


for app in applications:
    if app.name == sys.argv[1]:
        walk(app, [])
print(json.dumps(nodes))
