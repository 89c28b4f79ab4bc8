#!/usr/bin/env python3
"""What the preview of a metafile costs: small crafted files that declare or draw far more than
the preview shows, each drawn by `lumadesk-cli render FILE` (the preview's 258 x 170 centre) as
a whole process, with its CPU time (user and system) and peak resident memory. Give two builds
to see them side by side, before and after a change:

  bench/metafile/preview_cost.py [--bin build/bin] [--before /work/main/build/bin]
                                 [--keep FOLDER] [--only NAME] [--cpu-limit 20]

Targets: every file within 1 s of CPU and 300 MiB; the big chart within 0.3 s and 150 MiB.
A run past the CPU limit is killed and shown as such."""
import argparse
import math
import os
import resource
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "picture"))
from metafile_writer import Emf, floats32, words16, words32  # noqa: E402

EMR_POLYGON16, EMR_POLYLINE16 = 86, 87
EMR_SAVEDC, EMR_RESTOREDC = 33, 34
EMR_SELECTOBJECT, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT = 37, 38, 39
EMR_RECTANGLE, EMR_ELLIPSE = 43, 42
EMR_BEGINPATH, EMR_ENDPATH, EMR_SELECTCLIPPATH = 59, 60, 67
EMR_EXTCREATEFONTINDIRECTW, EMR_EXTTEXTOUTW = 82, 84
RGN_AND, RGN_COPY = 1, 5


def brush(emf, slot, colour):
    emf.record(EMR_CREATEBRUSHINDIRECT, words32(slot, 0, colour, 0))
    return emf.record(EMR_SELECTOBJECT, words32(slot))


def zigzag(count, width, height, upright=False):
    """Points across the whole picture, alternately at its top and its bottom (or, upright,
    down the picture, alternately at its left and its right)."""
    if upright:
        return [((0 if i % 2 == 0 else width - 1), i * height // count) for i in range(count)]
    return [(i * width // count, (0 if i % 2 == 0 else height - 1)) for i in range(count)]


def polygon16(points, kind=EMR_POLYGON16):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    flat = [value for point in points for value in point]
    return kind, words32(min(xs), min(ys), max(xs), max(ys), len(points)) + words16(*flat)


def clip_path(emf, points, mode):
    kind, body = polygon16(points)
    emf.record(EMR_BEGINPATH).record(kind, body).record(EMR_ENDPATH)
    return emf.record(EMR_SELECTCLIPPATH, words32(mode))


def fill_everything(emf, width, height, colour=0x3060C0):
    brush(emf, 1, colour)
    return emf.record(EMR_RECTANGLE, words32(0, 0, width, height))


def clip_zigzag(points):
    def make():
        side = 4000
        emf = Emf(side, side)
        clip_path(emf, zigzag(points, side, side), RGN_COPY)
        return fill_everything(emf, side, side).bytes()
    return make


def clip_restored():
    side = 4000
    emf = Emf(side, side)
    clip_path(emf, zigzag(100, side, side), RGN_COPY)
    brush(emf, 1, 0x3060C0)
    for _ in range(200):
        emf.record(EMR_SAVEDC).record(EMR_RESTOREDC, words32(0xFFFFFFFF))
    return emf.record(EMR_RECTANGLE, words32(0, 0, side, side)).bytes()


def clip_and():
    side = 4000
    emf = Emf(side, side)
    clip_path(emf, zigzag(300, side, side), RGN_COPY)
    # Every edge of one crosses every edge of the other.
    clip_path(emf, zigzag(300, side, side, upright=True), RGN_AND)
    return fill_everything(emf, side, side).bytes()


def font(emf, slot, height):
    face = "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0")
    logfont = words32(height, 0, 0, 0, 400) + bytes([0, 0, 0, 1, 0, 0, 0, 0]) + face
    emf.record(EMR_EXTCREATEFONTINDIRECTW, words32(slot) + logfont + b"\0" * 228)
    return emf.record(EMR_SELECTOBJECT, words32(slot))


def text(emf, x, y, string, advances):
    count = len(string)
    string_at = 76
    dx_at = string_at + 2 * count + (2 * count) % 4
    body = words32(0, 0, 0, 0, 1) + floats32(1, 1)
    body += words32(x, y, count, string_at, 0, 0, 0, 0, 0, dx_at)
    body += string.encode("utf-16-le") + b"\0" * ((2 * count) % 4) + words32(*advances)
    return emf.record(EMR_EXTTEXTOUTW, body)


def glyphs(count, pixels, advance, side):
    def make():
        emf = Emf(side, side)
        font(emf, 2, -pixels)
        start = side // 2 - count * advance // 2 - pixels // 4
        return text(emf, start, side // 2 - pixels // 2, "W" * count, [advance] * count).bytes()
    return make


def empty_frame():
    return Emf(23000, 23000).bytes()


def wmf_window():
    """A WMF without placeable header: its window, 8196 x 6904, is its size."""
    records = []

    def record(function, *params):
        body = words16(*params)
        records.append(struct.pack("<IH", 3 + len(body) // 2, function) + body)

    record(0x020B, 0, 0)  # SETWINDOWORG
    record(0x020C, 6904, 8196)  # SETWINDOWEXT (y, x)
    record(0x02FC, 0, 0x30, 0xC0, 0)  # CREATEBRUSHINDIRECT
    record(0x012D, 0)  # SELECTOBJECT
    for i in range(20):
        record(0x041B, 6904 - i * 300, 8196 - i * 300, i * 100, i * 100)  # RECTANGLE
    record(0x0418, 5000, 6000, 1000, 2000)  # ELLIPSE
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, 4, 16, 0)
    return header + body


def big_chart():
    """A chart on a 12047 x 15591 frame: axes, grid, a few hundred bars, lines and labels."""
    width, height = 12047, 15591
    emf = Emf(width, height)
    emf.record(EMR_CREATEPEN, words32(3, 0, 3, 0, 0x404040)).record(EMR_SELECTOBJECT, words32(3))
    for y in range(600, height - 600, 500):
        emf.record(EMR_POLYLINE16, polygon16([(600, y), (width - 600, y)], EMR_POLYLINE16)[1])
    for i in range(300):
        brush(emf, 1, [0x3060C0, 0x30A060, 0xC06030][i % 3])
        x = 700 + i * 35
        top = 1000 + int(6000 * (1 + math.sin(i / 9)))
        emf.record(EMR_RECTANGLE, words32(x, top, x + 30, height - 700))
    line = [(700 + i * 35, 2000 + int(3000 * math.cos(i / 13))) for i in range(300)]
    emf.record(EMR_POLYLINE16, polygon16(line, EMR_POLYLINE16)[1])
    font(emf, 2, -120)
    for i in range(60):
        text(emf, 600 + i * 190, height - 500, f"{2000 + i}", [60] * 4)
    for i in range(40):
        emf.record(EMR_ELLIPSE, words32(800 + i * 280, 900, 1000 + i * 280, 1100))
    return emf.bytes()


FILES = {
    "clip_zigzag_4000.emf": clip_zigzag(4000),
    "clip_zigzag_1000.emf": clip_zigzag(1000),
    "clip_saved_restored.emf": clip_restored,
    "clip_and_of_two.emf": clip_and,
    "glyphs_400px_6000.emf": glyphs(6000, 400, 0, 2000),
    "glyphs_2040px_230.emf": glyphs(230, 2040, 8, 4000),
    "frame_23000.emf": empty_frame,
    "window_8196x6904.wmf": wmf_window,
    "big_chart.emf": big_chart,
}


def measure(cli, path, cpu_limit):
    """CPU seconds, peak resident MiB and exit code of one preview render."""
    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_limit, cpu_limit + 1))
    process = subprocess.Popen([cli, "render", path], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=limit)
    _, status, usage = os.wait4(process.pid, 0)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status)


def shown(result):
    cpu, peak, code = result
    killed = " killed" if code < 0 else (f" exit {code}" if code else "")
    return f"{cpu:6.2f} s {peak:6.0f} MiB{killed}"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default="build/bin", help="the build to measure")
    parser.add_argument("--before", help="another build's bin folder, measured beside it")
    parser.add_argument("--keep", help="write the files to this folder and keep them")
    parser.add_argument("--only", help="just this file")
    parser.add_argument("--cpu-limit", type=int, default=20, help="CPU seconds before a kill")
    args = parser.parse_args()
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    builds = ([("before", args.before)] if args.before else []) + [("after", args.bin)]
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        print(f"{'file':26} {'bytes':>7}  " + "  ".join(f"{name:>22}" for name, _ in builds))
        for name, make in FILES.items():
            if args.only and name != args.only:
                continue
            path = os.path.join(folder, name)
            data = make()
            with open(path, "wb") as out:
                out.write(data)
            results = [measure(os.path.join(folder_, "lumadesk-cli"), path, args.cpu_limit)
                       for _, folder_ in builds]
            print(f"{name:26} {len(data):7}  " + "  ".join(f"{shown(r):>22}" for r in results),
                  flush=True)


if __name__ == "__main__":
    main()
