"""A desktop for one end-to-end test inside the X display that xvfb-run made: openbox for the
frames and the work area, trayer for the notification area, and helpers to look at windows and
click them. Only the processes started here are ended, by PID."""

import ctypes
import os
import re
import shutil
import socket
import subprocess
import time


def poll(what, check, timeout=30.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def install_panel(bin_dir, work):
    """The panel copied into a program folder of its own, as an installation has it."""
    program_folder = os.path.join(work, "panel")
    os.makedirs(program_folder)
    return shutil.copy(os.path.join(bin_dir, "lumadesk"), program_folder)


def start_demo_server(bin_dir, served, *options):
    """lumahost-demo serving the folder on a free port, once it listens: (process, port)."""
    port = free_port()
    server = subprocess.Popen([os.path.join(bin_dir, "lumahost-demo"), "--port", str(port),
                               "--dir", served, *options], stdout=subprocess.PIPE, text=True)
    poll("lumahost-demo", lambda: "listening" in server.stdout.readline())
    return server, port


def _tray_owned():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    try:
        atom = xlib.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)
        return xlib.XGetSelectionOwner(display, atom) != 0
    finally:
        xlib.XCloseDisplay(display)


def _work_area_shortened():
    """Whether the work area ends above the screen's bottom: trayer's strut is applied."""
    text = run("xprop", "-root", "_NET_WORKAREA", "_NET_DESKTOP_GEOMETRY")
    area = re.search(r"_NET_WORKAREA\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)", text)
    screen = re.search(r"_NET_DESKTOP_GEOMETRY\(CARDINAL\) = (\d+), (\d+)", text)
    return bool(area and screen and int(area.group(2)) + int(area.group(4)) < int(screen.group(2)))


def run_inside_desktop(inner, screen="1280x1024x24"):
    """Runs the command INNER in an X display and a session bus of its own, in a private
    network where one can be made (so nothing answers on port 80); returns its exit status.
    INNER sees LUMADESK_E2E_INSIDE=1."""
    display = ["xvfb-run", "-a", "-s", f"-screen 0 {screen} -nolisten tcp",
               "dbus-run-session", "--", *inner]
    env = dict(os.environ, LUMADESK_E2E_INSIDE="1")
    if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode == 0:
        display = ["unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$@\"", "sh", *display]
    else:
        print("note: no private network; the update check may reach port 80 here")
    return subprocess.run(display, env=env).returncode


class Desktop:
    def __init__(self, tray=True):
        self.processes = []
        self._start_window_manager()
        if tray:
            self._start_tray()

    def _start_tray(self, attempts=3):
        # On a loaded machine openbox now and then leaves trayer's first window unmanaged (both
        # run on; the tray is owned but never shown, the work area stays the whole screen); a
        # new trayer is then managed.
        for attempt in range(attempts):
            trayer = self.start("trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                "request", "--height", "24", "--SetDockType", "true",
                                "--SetPartialStrut", "true")
            try:
                poll("the notification area", _tray_owned)
                poll("the taskbar's work area", _work_area_shortened, timeout=10.0)
                return
            except AssertionError:
                print(f"attempt {attempt}: trayer not managed; it starts again")
                trayer.terminate()
                trayer.wait(10)
        raise AssertionError("no taskbar after three trayers")

    def _start_window_manager(self, attempts=3):
        # Now and then openbox ends or hangs right at its start on a fresh Xvfb; a new one
        # then comes up normally.
        for _ in range(attempts):
            openbox = self.start("openbox")
            try:
                poll("openbox", lambda: openbox.poll() is not None or "openbox" in run("wmctrl", "-m").lower(),
                     timeout=15.0)
            except AssertionError:
                pass
            if openbox.poll() is None and "openbox" in run("wmctrl", "-m").lower():
                return
            openbox.kill()
            openbox.wait()
        raise AssertionError("openbox does not start")

    def start(self, *args, **kwargs):
        process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # Windows

    @staticmethod
    def windows_named(name):
        return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}$").split()]

    def window_named(self, name, timeout=30.0):
        return poll(f"a window named {name!r}", lambda: self.windows_named(name), timeout)[0]

    @staticmethod
    def geometry(window):
        """Client area: x, y, width, height in root coordinates."""
        info = run("xwininfo", "-id", str(window))
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"))

    @staticmethod
    def frame_extents(window):
        text = run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
        numbers = re.findall(r"\d+", text.split("=", 1)[1]) if "=" in text else []
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else None

    @staticmethod
    def property_text(window, name):
        return run("xprop", "-id", str(window), name)

    @staticmethod
    def is_viewable(window):
        return "IsViewable" in run("xwininfo", "-id", str(window))

    @staticmethod
    def click(x, y, button=1):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)

    @staticmethod
    def key(*keys):
        subprocess.run(["xdotool", "key", *keys], check=True)

    @staticmethod
    def type_text(text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    @staticmethod
    def move_window(window, x, y):
        subprocess.run(["xdotool", "windowmove", str(window), str(x), str(y)], check=True)

    @classmethod
    def tray_icons(cls):
        """Centres of the viewable 22x22 windows: the icons docked in trayer."""
        tree = run("xwininfo", "-root", "-tree")
        icons = []
        for match in re.finditer(r"^\s*(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$",
                                 tree, re.MULTILINE):
            window = int(match.group(1), 16)
            width, height, x, y = map(int, match.groups()[1:])
            if (width, height) == (22, 22) and cls.is_viewable(window):
                icons.append((x + width // 2, y + height // 2))
        return icons

    @staticmethod
    def screenshot(path):
        subprocess.run(["import", "-window", "root", path], check=True)


_ACCESSIBLE_TREE = r"""
import json, pyatspi, sys
def walk(node, depth):
    if node is None or depth > 6:
        return None
    return {"role": node.getRoleName(), "name": node.name,
            "children": [c for c in (walk(child, depth + 1) for child in node) if c]}
desktop = pyatspi.Registry.getDesktop(0)
print(json.dumps([walk(app, 0) for app in desktop if app is not None and app.name == sys.argv[1]]))
"""


def accessible_nodes(application):
    """(role, name) of every node the application shows on the accessibility bus. Debian's
    pyatspi belongs to the system's Python, whatever python3 runs this test."""
    import json
    result = subprocess.run(["/usr/bin/python3", "-c", _ACCESSIBLE_TREE, application],
                            capture_output=True, text=True, timeout=60)
    nodes = []

    def flatten(node):
        nodes.append((node["role"], node["name"]))
        for child in node["children"]:
            flatten(child)

    for tree in json.loads(result.stdout or "[]"):
        flatten(tree)
    return nodes
