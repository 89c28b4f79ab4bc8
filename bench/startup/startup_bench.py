#!/usr/bin/env python3
"""Start-up of the panel until its main window is mapped, against a minimal Qt widget program,
both on one Xvfb without a window manager, in a private network so the update check finds
nothing on port 80 (as on a machine whose update server is unreachable at once).

    python3 bench/startup/startup_bench.py --bin build/bin [--runs 7] [--baseline OTHER/bin]

Prints the median times, their ratios (target: within 1.2x the window with one line of text)
and the panel's peak resident memory."""

import argparse
import ctypes
import os
import signal
import statistics
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


def xlib():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    return lib


def time_to_map(x, display, command, title_prefix, env):
    """Seconds from the start of command to the mapping of its window titled title_prefix...,
    and the process's peak resident set in KiB."""
    root = x.XDefaultRootWindow(display)
    x.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    x.XFlush(display)
    while x.XPending(display):
        x.XNextEvent(display, ctypes.byref(XEvent()))
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = None
    deadline = start + 120
    while mapped is None and time.perf_counter() < deadline:
        if not x.XPending(display):
            time.sleep(0.0005)
            continue
        event = XEvent()
        x.XNextEvent(display, ctypes.byref(event))
        if event.type != MAP_NOTIFY:
            continue
        window = ctypes.cast(ctypes.byref(event), ctypes.POINTER(XMapEvent)).contents.window
        name = ctypes.c_char_p()
        if x.XFetchName(display, window, ctypes.byref(name)) and name.value and \
                name.value.decode(errors="replace").startswith(title_prefix):
            mapped = time.perf_counter() - start
    process.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(process.pid, 0)
    if mapped is None:
        sys.exit(f"{command[0]} mapped no window titled {title_prefix!r}")
    return mapped, usage.ru_maxrss


def measure(args):
    x = xlib()
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    panel = os.path.join(args.bin, "lumadesk")
    minimal = os.path.join(args.bin, "startup_minimal_window")
    # One warm-up each, so both find the libraries in the page cache.
    time_to_map(x, display, [minimal], "minimal window", env)
    time_to_map(x, display, [panel], "ORVEX Lumadesk", env)
    baseline = os.path.join(args.baseline, "lumadesk") if args.baseline else None
    panel_times, minimal_times, labelled_times, panel_rss, baseline_times = [], [], [], [], []
    for _ in range(args.runs):
        seconds, _ = time_to_map(x, display, [minimal], "minimal window", env)
        minimal_times.append(seconds)
        seconds, _ = time_to_map(x, display, [minimal, "--label"], "minimal window", env)
        labelled_times.append(seconds)
        seconds, rss = time_to_map(x, display, [panel], "ORVEX Lumadesk", env)
        panel_times.append(seconds)
        panel_rss.append(rss)
        if baseline:
            seconds, _ = time_to_map(x, display, [baseline], "ORVEX Lumadesk", env)
            baseline_times.append(seconds)
    panel_median = statistics.median(panel_times)
    minimal_median = statistics.median(minimal_times)
    labelled_median = statistics.median(labelled_times)
    print(f"minimal Qt window mapped after       {minimal_median * 1000:7.1f} ms (median of {args.runs})")
    print(f"same with one line of text           {labelled_median * 1000:7.1f} ms")
    print(f"panel main window mapped after       {panel_median * 1000:7.1f} ms")
    print(f"ratio panel / minimal                {panel_median / minimal_median:7.2f}")
    print(f"ratio panel / minimal with text      {panel_median / labelled_median:7.2f}  (target <= 1.2)")
    print(f"panel peak resident memory           {max(panel_rss) / 1024:7.1f} MiB")
    if baseline:
        baseline_median = statistics.median(baseline_times)
        print(f"baseline panel ({args.baseline}) mapped after {baseline_median * 1000:7.1f} ms")
        print(f"ratio baseline / minimal with text   {baseline_median / labelled_median:7.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--baseline", help="another build's bin folder, measured alternately")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    if os.environ.get("LUMADESK_BENCH_INSIDE") == "1":
        measure(args)
        return
    inner = [sys.executable, os.path.abspath(__file__), "--bin", args.bin, "--runs", str(args.runs)]
    if args.baseline:
        inner += ["--baseline", args.baseline]
    # A desktop session has its bus: without one, D-Bus clients in Qt start dbus-launch.
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
               "dbus-run-session", "--", *inner]
    if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode == 0:
        command = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", *command]
    else:
        print("note: no private network; make sure nothing listens on localhost:80")
    env = dict(os.environ, LUMADESK_BENCH_INSIDE="1")
    sys.exit(subprocess.run(command, env=env).returncode)


if __name__ == "__main__":
    main()
