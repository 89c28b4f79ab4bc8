#!/usr/bin/env python3
"""The update check's notice on a real X desktop.

Outside: re-runs itself inside a private network namespace (so the update server can own
port 80 without touching the machine's) under its own Xvfb and D-Bus session. Inside: starts
openbox and trayer (a bottom taskbar of 24 px on a 1280x1024 screen), an update server on
127.0.0.1:80, and the demo program, then watches the notice with xwininfo.
"""
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
SCREEN = (1280, 1024)
WORK_BOTTOM = 1000  # trayer's 24 px strut
NOTICE = (200, 121)
NOTICE_X = SCREEN[0] - 16 - NOTICE[0]
NOTICE_BOTTOM = WORK_BOTTOM - 2
SHOT = "/tmp/notice_e2e_newer.png"

started = []


def start(args, **kw):
    proc = subprocess.Popen(args, **kw)
    started.append(proc)
    return proc


def stop_all():
    for proc in reversed(started):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def poll(what, check, timeout=20.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


def run(args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def work_area():
    m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", run(["xprop", "-root", "_NET_WORKAREA"]))
    return tuple(map(int, m.groups())) if m else None


def notice_windows():
    out = run(["xdotool", "search", "--onlyvisible", "--name", "^ORVEX Audiva$"])
    return [w for w in out.split() if w]


def read_geometry(window):
    out = run(["xwininfo", "-id", window])
    values = {}
    for key, name in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                      ("w", "Width"), ("h", "Height"), ("state", "Map State")):
        m = re.search(name + r":\s*(\S+)", out)
        if not m:
            return None
        values[key] = m.group(1) if key == "state" else int(m.group(1))
    return values


def geometry(window):
    """A geometry read twice alike: xwininfo asks for size and position in separate requests,
    so a read that straddles one step of the slide mixes two steps."""
    first = read_geometry(window)
    while True:
        second = read_geometry(window)
        if second == first:
            return second
        first = second


def pixel_at(image, x, y):
    """The red, green and blue of one pixel of a screenshot, 0 to 255."""
    text = run(["convert", image, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"])
    m = re.search(r"\((\d+),(\d+),(\d+)", text.splitlines()[-1])
    return tuple(int(v) for v in m.groups())


def serving(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def read_line_with(proc, text, timeout=60.0):
    deadline = time.monotonic() + timeout
    seen = []
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        seen.append(line.rstrip("\n"))
        if text in line:
            return line.strip(), seen
    raise AssertionError("no line with %r; got %r" % (text, seen))


def desktop():
    for attempt in range(3):
        wm = start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if poll("openbox", lambda: wm.poll() is not None or subprocess.run(
                ["wmctrl", "-m"], capture_output=True).returncode == 0) and wm.poll() is None:
            break
        print("openbox ended at start: %s" % wm.stderr.read().strip())
    else:
        raise AssertionError("openbox does not start")
    # On a loaded machine openbox now and then leaves trayer's first window unmanaged (both
    # keep running, the work area stays the whole screen); a new trayer is then managed.
    for attempt in range(3):
        tray = start(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                      "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            poll("the taskbar's work area",
                 lambda: work_area() == (0, 0, SCREEN[0], WORK_BOTTOM), timeout=10.0)
            return
        except AssertionError:
            print("attempt %d: work area %s with trayer %s, openbox %s; trayer starts again"
                  % (attempt, work_area(), "running" if tray.poll() is None else "ended",
                     "running" if wm.poll() is None else "ended"))
            tray.terminate()
            tray.wait(10)
    raise AssertionError("no taskbar work area after three trayers")


def update_server(root, version):
    page_dir = os.path.join(root, "downloads", "orvex", "updates")
    os.makedirs(page_dir, exist_ok=True)
    with open(os.path.join(page_dir, "vudovozirarar.html"), "w") as page:
        page.write('<html><head>\n<META NAME="mxProduct" CONTENT="Lumadesk">\n'
                   '<META NAME="mxVersion" CONTENT="%s">\n</head><body></body></html>\n' % version)
    server = start([sys.executable, "-m", "http.server", "80", "--bind", "127.0.0.1",
                    "--directory", root], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    poll("the update server", lambda: serving(80))
    return server


def start_demo(program, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    return start([program, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                 env=env)


CONFIGURE = re.compile(r"ConfigureNotify event, serial \d+, synthetic \w+, window 0x[0-9a-f]+,\s+"
                       r"event 0x[0-9a-f]+, window (0x[0-9a-f]+), \((-?\d+),(-?\d+)\), "
                       r"width (\d+), height (\d+)")


def wait_until_xev_listens(events):
    """Creates throwaway top-level windows until xev reports one: from then on it reports every
    window of the root. The probes are 1x1, apart from any window the watch looks for."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    root = xlib.XDefaultRootWindow(display)

    def probe_reported():
        probe = xlib.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
        xlib.XFlush(display)
        time.sleep(0.02)
        seen = any(re.search(r"window 0x%x\b" % probe, line) for line in list(events))
        xlib.XDestroyWindow(display, probe)
        xlib.XFlush(display)
        return seen

    try:
        poll("xev to report a window", probe_reported, timeout=10, interval=0)
    finally:
        xlib.XCloseDisplay(display)


def watch_top_level_windows():
    """Every move and resize of a top-level window, as X events: nothing is missed however
    slowly this script runs."""
    xev = start(["xev", "-root", "-event", "substructure"], stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, text=True)
    events = []
    reader = threading.Thread(target=lambda: events.extend(xev.stdout), daemon=True)
    reader.start()
    wait_until_xev_listens(events)

    def finish():
        xev.terminate()
        reader.join(10)
        steps = {}
        for window, x, y, w, h in CONFIGURE.findall("".join(events)):
            step = (int(x), int(y), int(w), int(h))
            if step[2] == NOTICE[0] and step[3] > 1:  # a 1x1 frame comes first
                history = steps.setdefault(window, [])
                if not history or history[-1] != step:
                    history.append(step)
        return max(steps.values(), key=len) if steps else []

    return finish


def newer_version_notice(program, root):
    server = update_server(root, "99.0.0.0")
    finish_watch = watch_top_level_windows()
    demo = start_demo(program)
    line, seen = read_line_with(demo, "check done")
    assert line == "check done notices=1", seen
    assert any(s.startswith("title ORVEX Lumadesk - ") for s in seen), seen

    window = poll("the notice window", notice_windows, timeout=10, interval=0.01)[0]
    # Fourteen steps of 25 ms: well within two seconds it is out in full, not only once the
    # window system happens to hear of its last step.
    final = poll("the notice at full size",
                 lambda: (g := geometry(window)) and g["h"] == NOTICE[1] and g, timeout=2)
    assert (final["x"], final["y"], final["w"]) == \
        (NOTICE_X, NOTICE_BOTTOM - NOTICE[1], NOTICE[0]), final
    subprocess.run(["import", "-window", "root", SHOT], check=True)
    # The gradient reaches the notice's bottom row: orange there, white at the top.
    for y, expected in ((NOTICE_BOTTOM - 1, (255, 128, 0)), (NOTICE_BOTTOM - NOTICE[1], (255,) * 3)):
        pixel = pixel_at(SHOT, NOTICE_X + 2, y)
        assert all(abs(a - b) <= 12 for a, b in zip(pixel, expected)), (y, pixel)
    # Always on top, out of the taskbar, and it never takes the keyboard focus.
    props = run(["xprop", "-id", window, "WM_HINTS", "_NET_WM_STATE"])
    assert "_NET_WM_STATE_ABOVE" in props, props
    assert "_NET_WM_STATE_SKIP_TASKBAR" in props, props
    assert "accepts input or input focus: False" in props, props
    active = re.search(r"window id # (0x[0-9a-f]+)", run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]))
    assert not active or int(active.group(1), 16) != int(window), active.group(0)

    # Ten seconds out, then it slides back into the taskbar edge, closes, and the program sees
    # no notice left.
    read_line_with(demo, "ended", timeout=30)
    assert demo.wait(10) == 0
    assert not notice_windows()
    steps = finish_watch()
    heights = [h for _, _, _, h in steps]
    grow = list(range(9, NOTICE[1], 9)) + [NOTICE[1]]
    shrink = list(range(NOTICE[1] - 9, 0, -9))
    assert heights == grow + shrink, heights
    for x, y, _, h in steps:
        # Only the height changes: the bottom stays on the taskbar edge.
        assert (x, y + h) == (NOTICE_X, NOTICE_BOTTOM), steps
    server.terminate()
    server.wait(10)
    print("newer version: notice at %d,%d %dx%d; heights %s; screenshot %s"
          % (final["x"], final["y"], final["w"], final["h"], heights, SHOT))


def refusing_server_shows_nothing(program):
    assert not serving(80)
    finish_watch = watch_top_level_windows()
    demo = start_demo(program, "1500")
    line, seen = read_line_with(demo, "check done")
    assert line == "check done notices=0", seen
    deadline = time.monotonic() + 1.0
    while time.monotonic() < deadline:
        assert not notice_windows()
        time.sleep(0.05)
    read_line_with(demo, "ended", timeout=20)
    assert demo.wait(10) == 0
    assert finish_watch() == [], "a notice-sized window appeared"
    print("refusing server: no notice")


def inside(program):
    root = tempfile.mkdtemp(prefix="notice-e2e-")
    try:
        desktop()
        newer_version_notice(program, root)
        refusing_server_shows_nothing(program)
    finally:
        stop_all()
        shutil.rmtree(root, ignore_errors=True)
    return 0


def outside(program):
    for tool in ("unshare", "ip", "xvfb-run", "dbus-run-session", "openbox", "trayer",
                 "xdotool", "xwininfo", "xprop", "wmctrl", "import", "convert"):
        if not shutil.which(tool):
            print("skipped: %s is missing" % tool)
            return SKIP
    if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
        print("skipped: no private network namespace (needs root)")
        return SKIP
    inner = "ip link set lo up && exec xvfb-run -a -s '-screen 0 %dx%dx24 -nolisten tcp' " \
            "dbus-run-session -- \"$0\" \"$1\" --inside \"$2\"" % SCREEN
    return subprocess.run(["unshare", "-n", "sh", "-c", inner, sys.executable,
                           os.path.abspath(__file__), program], timeout=170).returncode


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2]))
    sys.exit(outside(os.path.abspath(sys.argv[1])))
