#!/usr/bin/env python3
"""Small crafted pictures that ask the player or the JPEG decoder for a lot of work, each timed
as a whole `lumadesk-cli render FILE` with its peak resident memory. Each should either draw
within a few seconds inside the 2 GiB budget or stop with what was drawn.

  bench/metafile/hostile_files.py [--bin build/bin] [--keep FOLDER] [--only NAME]"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "picture"))
from metafile_writer import Emf, bitblt_body, dib, floats32, rgndata, words16, words32  # noqa

EMR_POLYGON, EMR_SELECTOBJECT, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT = 3, 37, 38, 39
EMR_RECTANGLE, EMR_FILLRGN, EMR_EXTSELECTCLIPRGN = 43, 71, 75
EMR_STRETCHBLT, EMR_EXTCREATEFONTINDIRECTW, EMR_EXTTEXTOUTW, EMR_GRADIENTFILL = 77, 82, 84, 118


def staircase(count):
    """Columns one unit wide and apart whose tops and bottoms all differ: their union has a
    band per edge and in the middle bands a piece per column, so n rectangles make about
    n * n / 2 pieces."""
    return [(2 * i, i, 2 * i + 1, i + count) for i in range(count)]


def brush(emf, slot, colour):
    emf.record(EMR_CREATEBRUSHINDIRECT, words32(slot, 0, colour, 0))
    return emf.record(EMR_SELECTOBJECT, words32(slot))


def clip_region():
    emf = Emf(2000, 2000)
    region = rgndata(staircase(10000))
    emf.record(EMR_EXTSELECTCLIPRGN, words32(len(region), 5) + region)
    brush(emf, 1, 0x0000FF)
    for _ in range(20):
        emf.record(EMR_RECTANGLE, words32(0, 0, 2000, 2000))
    return emf.bytes()


def fill_region():
    emf = Emf(2000, 2000)
    brush(emf, 1, 0x00FF00)
    region = rgndata(staircase(10000))
    return emf.record(EMR_FILLRGN, words32(0, 0, 2000, 2000, len(region), 1) + region).bytes()


def zero_advance_text():
    emf = Emf(2000, 2000)
    face = "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0")
    logfont = words32(-2000, 0, 0, 0, 400) + bytes([0, 0, 0, 1, 0, 0, 0, 0]) + face
    emf.record(EMR_EXTCREATEFONTINDIRECTW, words32(1) + logfont + b"\0" * 228)
    emf.record(EMR_SELECTOBJECT, words32(1))
    count = 20000
    string_at = 76
    dx_at = string_at + 2 * count
    body = words32(0, 0, 2000, 2000, 1) + floats32(1, 1)
    body += words32(0, 0, count, string_at, 0, 0, 0, 0, 0, dx_at)
    body += ("W" * count).encode("utf-16-le") + words32(*([0] * count))
    return emf.record(EMR_EXTTEXTOUTW, body).bytes()


def zigzag_polygon():
    emf = Emf(2000, 2000)
    emf.record(EMR_CREATEPEN, words32(2, 0, 40, 0, 0x000000)).record(EMR_SELECTOBJECT, words32(2))
    brush(emf, 1, 0xFF0000)
    points = [(x * 2000 // 3000, 0 if x % 2 == 0 else 2000) for x in range(3000)]
    flat = [value for point in points for value in point]
    return emf.record(EMR_POLYGON, words32(0, 0, 2000, 2000, len(points), *flat)).bytes()


def every_rop():
    emf = Emf(8000, 8000)
    brush(emf, 1, 0x3080C0)
    source = dib(4, 4)
    for code in range(256):
        emf.record(EMR_STRETCHBLT,
                   bitblt_body((0, 0, 8000, 8000), (code << 16) | 0x0020, source, True, (4, 4)))
    return emf.bytes()


def triangle_gradient():
    emf = Emf(8000, 8000)
    vertices = [(0, 0, 0xFF00, 0, 0), (8000, 0, 0, 0xFF00, 0), (0, 8000, 0, 0, 0xFF00),
                (8000, 8000, 0xFF00, 0xFF00, 0)]
    body = words32(0, 0, 8000, 8000, len(vertices), 20, 2)
    for x, y, r, g, b in vertices:
        body += words32(x, y) + words16(r, g, b, 0)
    body += words32(*([0, 1, 2, 1, 2, 3] * 10))
    return emf.record(EMR_GRADIENTFILL, body).bytes()


def jpeg_segments(data):
    """(marker, start, end) of each segment; a scan's entropy-coded data belongs to its SOS."""
    at, segments = 2, []
    while at < len(data):
        assert data[at] == 0xFF, "not at a marker"
        marker = data[at + 1]
        if marker == 0xD9:
            segments.append((marker, at, at + 2))
            break
        length = struct.unpack_from(">H", data, at + 2)[0]
        end = at + 2 + length
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] not in (0x00, *range(0xD0, 0xD8))):
                end += 1
        segments.append((marker, at, end))
        at = end
    return segments


def many_scans(folder, scans=5000):
    """A progressive JPEG whose smallest scan is repeated `scans` times before its end: libjpeg
    warns about the bogus progression and decodes every one, each over the whole image."""
    ppm = os.path.join(folder, "page.ppm")
    progressive = os.path.join(folder, "page.jpg")
    subprocess.run(["convert", "-size", "1600x1600", "plasma:#4a7bb0-#e0b070", ppm], check=True)
    subprocess.run(["cjpeg", "-progressive", "-outfile", progressive, ppm], check=True)
    data = open(progressive, "rb").read()
    segments = jpeg_segments(data)
    smallest = min((s for s in segments if s[0] == 0xDA), key=lambda s: s[2] - s[1])
    scan = data[smallest[1]:smallest[2]]
    end = segments[-1][1]
    return data[:end] + scan * scans + data[end:]


FILES = {
    "clip_region.emf": clip_region,
    "fill_region.emf": fill_region,
    "zero_advance_text.emf": zero_advance_text,
    "zigzag_polygon.emf": zigzag_polygon,
    "every_rop.emf": every_rop,
    "triangle_gradient.emf": triangle_gradient,
    "many_scans.jpg": None,
}


def measure(cli, path, limit):
    """Wall seconds, peak resident MiB and exit status of one render (killed past `limit`)."""
    start = time.perf_counter()
    process = subprocess.Popen([cli, "render", path], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    killer = threading.Timer(limit, process.kill)
    killer.start()
    _, status, usage = os.wait4(process.pid, 0)
    killer.cancel()
    elapsed = time.perf_counter() - start
    return (elapsed, usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status),
            process.stderr.read().decode().strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--keep", help="write the files to this folder and keep them")
    parser.add_argument("--only", help="just this file")
    parser.add_argument("--limit", type=float, default=120, help="seconds before a kill")
    parser.add_argument("--write-only", action="store_true")
    args = parser.parse_args()
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        for name, make in FILES.items():
            if args.only and name != args.only:
                continue
            path = os.path.join(folder, name)
            data = make() if make else many_scans(scratch)
            with open(path, "wb") as out:
                out.write(data)
            if args.write_only:
                print(f"{name}: {len(data) // 1024} KiB")
                continue
            elapsed, peak, code, message = measure(os.path.join(args.bin, "lumadesk-cli"), path,
                                                   args.limit)
            print(f"{name:24} {len(data) // 1024:6} KiB {elapsed:7.1f} s {peak:7.0f} MiB "
                  f"exit {code} {message[:60]}", flush=True)


if __name__ == "__main__":
    main()
