#!/usr/bin/env python3
"""The panel with a 600 dpi colour page (4960 x 7016) in the preview and in the zoom window,
on Xvfb with openbox and trayer, served by lumahost-demo:

- peak resident memory against (panel at rest + the page's 24-bit bitmap), target <= 1.15;
- whether the main window answers an expose while the page is loaded: a window of a known
  colour is put over the main window and taken away right after the fetched file is complete;
  the time until the panel has painted that place again, and whether the load was still running
  then (the panel had its worker thread).

    python3 bench/panel/panel_bench.py --bin build/bin [--runs 3] [--page FILE]

The page is generated with ImageMagick once and kept in the build's bench folder."""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "panel"))

CAPTION = "ORVEX Lumadesk - 1.0.0.32"
WIDTH, HEIGHT = 4960, 7016
BITMAP_BYTES = WIDTH * HEIGHT * 3
BITBTN6 = (8, 235, 58, 42)
BITBTN2 = (72, 235, 50, 41)
BITBTN3 = (264, 235, 49, 41)
PORT_FIELD = (8 + 84, 301 + 47, 37, 21)
FIRST_ENTRY = (8 + 40, 24 + 8)
PREVIEW = (325, 29, 258, 170)
# Over the list and the label above it: painted by the window itself, never by the picture.
PROBE = (10, 100, 120, 60)
MAGENTA = 0xFF00FF


def make_page(path):
    if os.path.exists(path):
        return
    print(f"generating the {WIDTH}x{HEIGHT} page (once) ...", flush=True)
    subprocess.run(
        ["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:#f3efe6", "-attenuate", "0.4", "+noise",
         "Gaussian", "(", "-size", "3200x1800", "plasma:#4a7bb0-#e0b070", "-blur", "0x2", ")",
         "-geometry", "+880+800", "-composite", "-fill", "#202020",
         "-draw", "rectangle 600,3000 4360,3060", "-draw", "rectangle 600,3200 4000,3260",
         "-draw", "rectangle 600,3400 4200,3460", "-fill", "none", "-stroke", "#c03030",
         "-strokewidth", "24", "-draw", "circle 3800,6000 3800,5500",
         "-quality", "90", "-sampling-factor", "2x2", path + ".tmp.jpg"], check=True)
    os.replace(path + ".tmp.jpg", path)


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


class Xlib:
    def __init__(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                              ctypes.c_void_p]
        for name in ("XMapRaised", "XUnmapWindow", "XDestroyWindow"):
            getattr(x, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XDestroyImage = None
        self.x = x
        self.display = x.XOpenDisplay(None)
        self.root = x.XDefaultRootWindow(self.display)

    def cover(self, left, top, width, height):
        """Maps an override-redirect window of MAGENTA over the place and takes it away: the
        windows under it get an expose and must paint it again."""

        class Attributes(ctypes.Structure):
            _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                        ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                        ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                        ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                        ("cursor", ctypes.c_ulong)]

        x = self.x
        window = x.XCreateSimpleWindow(self.display, self.root, left, top, width, height, 0, 0,
                                       MAGENTA)
        attributes = Attributes(override_redirect=1)
        x.XChangeWindowAttributes(self.display, window, 1 << 9, ctypes.byref(attributes))
        x.XMapRaised(self.display, window)
        x.XSync(self.display, 0)
        time.sleep(0.02)
        x.XUnmapWindow(self.display, window)
        x.XDestroyWindow(self.display, window)
        x.XSync(self.display, 0)

    def pixel(self, px, py):
        image = self.x.XGetImage(self.display, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)
        value = self.x.XGetPixel(image, 0, 0) & 0xFFFFFF
        # XDestroyImage is a macro; the few bytes of a 1x1 image are left to the process's end.
        return value


def settled_rss(pid, quiet=0.5):
    """Resident memory once it has stayed within 1 MiB for quiet seconds."""
    last, since = status_kib(pid, "VmRSS"), time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(0.05)
        now = status_kib(pid, "VmRSS")
        if abs(now - last) > 1024:
            last, since = now, time.monotonic()
    return last


def one_run(bin_dir, page, x):
    from desktop_session import Desktop, install_panel, poll, start_demo_server
    from panel_e2e import Panel, set_port
    work = tempfile.mkdtemp(prefix="lumadesk-bench-panel-")
    desktop = Desktop()
    server = None
    try:
        served = os.path.join(work, "server")
        os.makedirs(served)
        shutil.copy(page, os.path.join(served, "page600.jpg"))
        program = install_panel(bin_dir, work)
        program_folder = os.path.dirname(program)
        server, port = start_demo_server(bin_dir, served)

        panel = Panel(desktop, program)
        pid = panel.process.pid
        panel.click_control(*BITBTN6)
        set_port(panel, port)
        panel.click_control(*BITBTN2)
        panel.click(*FIRST_ENTRY)
        time.sleep(0.3)
        rest = settled_rss(pid)
        rest_threads = threads(pid)

        cx, cy, _, _ = panel.client()
        probe = (cx + PROBE[0] + PROBE[2] // 2, cy + PROBE[1] + PROBE[3] // 2)
        stored = os.path.join(program_folder, "page600.jpg")
        size = os.path.getsize(page)
        panel.click_control(*BITBTN3)
        poll("the fetched page", lambda: os.path.exists(stored) and os.path.getsize(stored) == size,
             step=0.002)
        x.cover(cx + PROBE[0], cy + PROBE[1], PROBE[2], PROBE[3])
        covered = time.monotonic()
        working_before = threads(pid) > rest_threads
        poll("the panel to paint the exposed place", lambda: x.pixel(*probe) != MAGENTA,
             step=0.002)
        answered = time.monotonic() - covered
        working_after = threads(pid) > rest_threads
        settled_rss(pid)
        subprocess.run(["xdotool", "mousemove", str(cx + PREVIEW[0] + PREVIEW[2] // 2),
                        str(cy + PREVIEW[1] + PREVIEW[3] // 2), "click", "--repeat", "2",
                        "--delay", "60", "1"], check=True)
        desktop.window_named("Lumadesk - Anteprima page600.jpg")
        time.sleep(0.5)
        settled_rss(pid)
        peak = status_kib(pid, "VmHWM")
        panel.process.terminate()
        panel.process.wait(30)
        return {"rest": rest, "peak": peak, "answered": answered,
                "still_loading": working_before and working_after}
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)


def measure(args):
    x = Xlib()
    if not x.display:
        sys.exit("no X display")
    results = [one_run(args.bin, args.page, x) for _ in range(args.runs)]
    rest = statistics.median(r["rest"] for r in results) / 1024
    peak = statistics.median(r["peak"] for r in results) / 1024
    bitmap = BITMAP_BYTES / 2**20
    answered = [r["answered"] * 1000 for r in results]
    print(f"page {WIDTH}x{HEIGHT} colour JPEG, {os.path.getsize(args.page) / 2**20:.1f} MiB, "
          f"24-bit bitmap {bitmap:.1f} MiB; medians of {args.runs} runs")
    print(f"panel at rest (list refreshed)        {rest:7.1f} MiB")
    print(f"peak with preview and zoom window     {peak:7.1f} MiB")
    print(f"ratio peak / (rest + 24-bit bitmap)   {peak / (rest + bitmap):7.2f}  (target <= 1.15)")
    print(f"expose answered after                 {statistics.median(answered):7.1f} ms "
          f"(runs: {', '.join(f'{a:.0f}' for a in answered)})")
    print(f"answered while the load still ran     "
          f"{sum(r['still_loading'] for r in results)} of {args.runs} runs")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--page", default=None)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    if args.page is None:
        args.page = os.path.join(args.bin, "..", "bench", "panel", "page600.jpg")
    args.page = os.path.abspath(args.page)
    if os.environ.get("LUMADESK_E2E_INSIDE") == "1":
        measure(args)
        return
    os.makedirs(os.path.dirname(args.page), exist_ok=True)
    make_page(args.page)
    from desktop_session import run_inside_desktop
    inner = [sys.executable, os.path.abspath(__file__), "--bin", args.bin, "--runs",
             str(args.runs), "--page", args.page]
    sys.exit(run_inside_desktop(inner))


if __name__ == "__main__":
    main()
