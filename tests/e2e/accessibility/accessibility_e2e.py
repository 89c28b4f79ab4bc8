#!/usr/bin/env python3
"""The real panel driven by keyboard alone and read through the accessibility bus (AT-SPI), on
a real X desktop (Xvfb, openbox, trayer) against lumahost-demo: every control found by the name
a screen reader announces, the focus order, a refresh, a selection by arrow keys, a fetch, the
information box and the exit question answered from the keyboard.

    accessibility_e2e.py BIN_DIR [SAMPLES_DIR]

Exits 77 (skipped) only when the accessibility bus cannot be reached."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "panel"))

from desktop_session import (Desktop, install_panel, poll, run_inside_desktop,  # noqa: E402
                             start_demo_server)

SKIPPED = 77
SYSTEM_PYTHON = "/usr/bin/python3"
SNAPSHOT = os.path.join(HERE, "atspi_snapshot.py")
EVENTS = os.path.join(HERE, "atspi_events.py")
CAPTION = "ORVEX Lumadesk - 1.0.0.32"

LIST = "Lista immagini acquisite sul server"
OPTIONS = "Apre/Chiude opzioni Lumadesk"
REFRESH = "Aggiorna lista immagini dal server"
SCAN = "Richiede una nuova scansione di un documento"
FETCH = "Preleva dal server immagine selezionata"
TRAY = "Iconizza sulla barra"
EXIT = "Chiude Lumadesk"
# The focus order, by the names a screen reader announces.
FOCUS_ORDER = [LIST, OPTIONS, EXIT, SCAN, REFRESH, FETCH, "Log", "Server", "Porta",
               "ID Postazione", TRAY]
NAMED = {
    "push button": [OPTIONS, REFRESH, SCAN, FETCH, TRAY, EXIT],
    "list": [LIST],
    "panel": ["Connessione  ORVEX Lumahost", "Log"],
    None: ["Doppio click per lo zoom del doclumento", "Logo ORVEX Lumadesk", "Server", "Porta",
           "ID Postazione", "Log"],
}
NO_SELECTION = "Impossibile procedere se non selezioni una immagine da prelevare !"
EXIT_QUESTION = "Vuoi veramente chiudere Lumadesk?"
PREVIEW = "Doppio click per lo zoom del doclumento"


_PRESS = r"""
import pyatspi, sys
def find(node, depth):
    if node is None or depth > 12:
        return None
    if node.name == sys.argv[2]:
        return node
    for child in node:
        found = find(child, depth + 1)
        if found is not None:
            return found
    return None
apps = [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == sys.argv[1]]
action = find(apps[0], 0).queryAction()
names = [action.getName(i).lower() for i in range(action.nActions)]
index = names.index("press")
print(action.getKeyBinding(index))
action.doAction(index)
"""


def press_action(name):
    """Does the press action of the panel's node with this name; returns its key binding."""
    result = subprocess.run([SYSTEM_PYTHON, "-c", _PRESS, "lumadesk", name], capture_output=True,
                            text=True, timeout=60)
    check(result.returncode == 0, f"press action on {name!r}: {result.stderr}")
    return result.stdout.strip()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def bus_reachable():
    result = subprocess.run([SYSTEM_PYTHON, SNAPSHOT, "-"], capture_output=True, text=True,
                            timeout=60)
    return result.returncode == 0


def snapshot():
    """Every node of the panel on the bus: role, name, states, path."""
    result = subprocess.run([SYSTEM_PYTHON, SNAPSHOT, "lumadesk"], capture_output=True,
                            text=True, timeout=60)
    return json.loads(result.stdout or "[]") if result.returncode == 0 else []


def listen(*kinds, seconds=120):
    """A listener for the panel's accessibility events of these kinds, once it listens, and the
    list that its events go into as they come. Qt sends state changes only to listeners of all
    of them ("object:state-changed")."""
    listener = subprocess.Popen([SYSTEM_PYTHON, EVENTS, "lumadesk", str(seconds), *kinds],
                                stdout=subprocess.PIPE, text=True)
    check(listener.stdout.readline().strip() == "ready", "the event listener did not start")
    heard = []

    def collect():
        for line in listener.stdout:
            heard.append(json.loads(line))

    threading.Thread(target=collect, daemon=True).start()
    return listener, heard


def inside(node, parent):
    return node["path"][:len(parent["path"])] == parent["path"] and node is not parent


class KeyboardPanel:
    def __init__(self, desktop, program):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORM", None)
        self.desktop = desktop
        self.process = desktop.start(program, env=env)
        self.window = desktop.window_named(CAPTION)

    def focused(self):
        # The control, not what shares its focus inside it: the memo's unnamed viewport, and
        # the list's current entry, which says "focused" even when the list is not.
        names = [n["name"] for n in snapshot() if "focused" in n["states"] and n["name"]
                 and n["role"] not in ("application", "frame", "list item")]
        return names[0] if names else None

    def key(self, *keys):
        self.desktop.key(*keys)

    def tab(self):
        before = self.focused()
        self.key("Tab")
        return poll(f"the focus to leave {before!r}",
                    lambda: (lambda now: now if now and now != before else None)(self.focused()),
                    step=0.1)

    def tab_to(self, name):
        for _ in range(len(FOCUS_ORDER) + 1):
            if self.focused() == name:
                return
            self.tab()
        raise AssertionError(f"Tab never reached {name!r}")

    def list_items(self):
        nodes = snapshot()
        lists = [n for n in nodes if n["role"] == "list" and n["name"] == LIST]
        return [n for n in nodes if lists and n["role"] == "list item" and inside(n, lists[0])]

    def selected_item(self):
        selected = [n["name"] for n in self.list_items() if "selected" in n["states"]]
        return selected[0] if len(selected) == 1 else None

    @staticmethod
    def alert():
        """The open message box: its title, label texts and button names, or None."""
        nodes = snapshot()
        for alert in (n for n in nodes if n["role"] == "alert"):
            inner = [n for n in nodes if inside(n, alert)]
            return {"title": alert["name"],
                    "labels": [n["name"] for n in inner if n["role"] == "label" and n["name"]],
                    "buttons": [n["name"] for n in inner if n["role"] == "push button"]}
        return None


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    samples = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        HERE, "..", "..", "..", "tools", "lumahost-demo", "samples")
    work = tempfile.mkdtemp(prefix="lumadesk-e2e-a11y-")
    desktop = Desktop()
    server = None
    try:
        if not bus_reachable():
            print("skipped: the accessibility bus cannot be reached")
            return SKIPPED
        served = os.path.join(work, "server")
        os.makedirs(served)
        for name in sorted(os.listdir(samples)):
            if name.lower().endswith((".jpg", ".bmp", ".gif")):
                shutil.copy(os.path.join(samples, name), served)
        program = install_panel(bin_dir, work)
        program_folder = os.path.dirname(program)
        server, port = start_demo_server(bin_dir, served)

        panel = KeyboardPanel(desktop, program)

        # Every control by the name a screen reader announces; picture buttons by their tooltip.
        def all_named():
            nodes = snapshot()
            missing = [(role, name) for role, names in NAMED.items() for name in names
                       if not any(n["name"] == name and role in (None, n["role"]) for n in nodes)]
            return nodes if not missing else None
        poll("every control on the accessibility bus", all_named, timeout=60, step=0.5)

        # Tab runs once round the window in the designed order.
        poll("the first focus", panel.focused, step=0.1)
        panel.tab_to(LIST)
        seen = [panel.tab() for _ in FOCUS_ORDER]
        check(seen == FOCUS_ORDER[1:] + [LIST], f"focus order {seen}")

        # Options open by Enter on their button; the port is typed into its field.
        panel.tab_to(OPTIONS)
        closed_height = desktop.geometry(panel.window)[3]
        panel.key("Return")
        poll("the open options area", lambda: desktop.geometry(panel.window)[3] >= 411)
        check(closed_height < 298, f"closed client height {closed_height}")
        panel.tab_to("Porta")
        panel.key("ctrl+a")
        desktop.type_text(str(port))

        # A scan's reply goes into the log, out of the focus (and, with the options area closed,
        # out of view): it is announced as a notification that shows up, which screen readers
        # speak wherever the focus is.
        listener, heard = listen("object:state-changed")
        try:
            # The bridge learns of a new listener a little later: wait until a focus change
            # reaches it.
            def focus_heard():
                panel.key("shift+Tab")
                panel.key("Tab")
                time.sleep(0.5)
                return any(e["kind"] == "object:state-changed:focused" for e in heard)

            poll("the listener to hear the panel", focus_heard)
            panel.tab_to(SCAN)
            before = set(os.listdir(served))
            panel.key("Return")

            def announced():
                return [e["name"] for e in heard if e["kind"] == "object:state-changed:showing"
                        and e["role"] == "notification" and e["detail1"] == 1]
            poll("the reply announced", announced, timeout=60)
            new_files = set(os.listdir(served)) - before
            check(len(announced()) == 1 and any(f in announced()[0] for f in new_files),
                  f"announcements {announced()} for the new files {new_files}")
        finally:
            listener.terminate()
            listener.wait()

        # Fetching with nothing selected: the information box, closed by Enter.
        panel.tab_to(FETCH)
        panel.key("space")
        box = poll("the information box", panel.alert, step=0.2)
        check(box["title"] == "Information" and NO_SELECTION in box["labels"]
              and box["buttons"] == ["OK"], f"information box {box}")
        panel.key("Return")
        poll("the information box to close", lambda: panel.alert() is None, step=0.2)

        # Refresh by Enter: the list holds the server's images.
        poll("the focus back on the fetch button", lambda: panel.focused() == FETCH, step=0.1)
        panel.tab_to(REFRESH)
        panel.key("Return")
        items = poll("the image list", lambda: [n["name"] for n in panel.list_items()], step=0.2)
        check(sorted(items) == sorted(os.listdir(served)), f"listed {items}")
        check(panel.selected_item() is None, "nothing selected after a refresh")

        # Arrow keys select; space on the fetch button stores that image in the program folder.
        panel.tab_to(LIST)
        panel.key("Down")
        first = poll("a selected entry", panel.selected_item, step=0.1)
        panel.key("Down")
        chosen = poll("the next entry", lambda: (lambda s: s if s != first else None)(
            panel.selected_item()), step=0.1)
        check(items.index(chosen) == items.index(first) + 1, f"Down went {first} -> {chosen}")
        panel.tab_to(FETCH)
        panel.key("space")
        poll("the fetched image in the program folder",
             lambda: os.path.exists(os.path.join(program_folder, chosen)))
        with open(os.path.join(served, chosen), "rb") as a, \
                open(os.path.join(program_folder, chosen), "rb") as b:
            check(a.read() == b.read(), "the fetched file is the server's")
        check(panel.alert() is None, "no box after a good fetch")

        # The preview opens the zoom window through its press action, which names the zoom
        # key, and by that key; Enter on the selected entry fetches it again.
        zoom_title = f"Lumadesk - Anteprima {chosen}"
        key = press_action(PREVIEW)
        check(key == "Ctrl++", f"the action's key {key!r}")
        desktop.window_named(zoom_title)

        def close_zoom():
            subprocess.run(["wmctrl", "-c", zoom_title], check=True)
            poll("the zoom window to close", lambda: not desktop.windows_named(zoom_title))
            subprocess.run(["xdotool", "windowactivate", "--sync", str(panel.window)], check=True)

        close_zoom()
        desktop.key("ctrl+plus")
        desktop.window_named(zoom_title)
        close_zoom()
        os.remove(os.path.join(program_folder, chosen))
        panel.tab_to(LIST)
        panel.key("Return")
        poll("the image fetched by Enter",
             lambda: os.path.exists(os.path.join(program_folder, chosen)))

        # Exit: an alert with its question and buttons; Escape keeps the panel, Enter ends it.
        panel.tab_to(EXIT)
        panel.key("Return")
        box = poll("the exit question", panel.alert, step=0.2)
        check(box["title"] == "Information" and EXIT_QUESTION in box["labels"]
              and box["buttons"] == ["No", "OK"], f"exit box {box}")
        panel.key("Escape")
        poll("the exit question to close", lambda: panel.alert() is None, step=0.2)
        check(panel.process.poll() is None, "Escape keeps the panel running")
        poll("the focus back on the exit button", lambda: panel.focused() == EXIT, step=0.1)
        panel.key("Return")
        poll("the exit question again", panel.alert, step=0.2)
        panel.key("Return")
        check(panel.process.wait(30) == 0, "the panel ends after Enter on OK")
        print("accessibility e2e: all checks passed")
        return 0
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get("LUMADESK_E2E_INSIDE") != "1":
        sys.exit(run_inside_desktop([sys.executable, os.path.abspath(__file__), *sys.argv[1:]]))
    sys.exit(main())
