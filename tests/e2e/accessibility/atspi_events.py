"""Prints, one JSON object a line, the accessibility events of the given kinds that one
application sends: kind, the source's role and name, and the event's first detail. Prints
"ready" once it listens and stops after SECONDS. Runs under the system's Python, which has
Debian's pyatspi.

    /usr/bin/python3 atspi_events.py APPLICATION SECONDS KIND..."""

import json
import sys

import pyatspi
from gi.repository import GLib

application, seconds, kinds = sys.argv[1], float(sys.argv[2]), sys.argv[3:]


def report(event):
    try:
        if event.source.getApplication().name != application:
            return
        print(json.dumps({"kind": event.type, "role": event.source.getRoleName(),
                          "name": event.source.name, "detail1": event.detail1}), flush=True)
    except Exception:  # a source gone before it could be read
        pass


for kind in kinds:
    pyatspi.Registry.registerEventListener(report, kind)
GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
print("ready", flush=True)
pyatspi.Registry.start()
