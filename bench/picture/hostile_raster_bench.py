#!/usr/bin/env python3
"""The preview (`lumadesk-cli render FILE`) of small raster files that declare a large canvas:
a 35-byte GIF whose logical screen is 23000 x 23000 around one pixel, and an RLE4 bitmap of
127 x 327,744 pixels that runs a few rows and ends. Prints each process's CPU time and peak
memory, with --before for another build's lumadesk-cli beside it. Target: 1 s of CPU and
300 MiB each."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile


def huge_screen_gif():
    screen = struct.pack("<6sHHBBB", b"GIF89a", 23000, 23000, 0x80, 1, 0)
    colours = bytes([255, 0, 0, 0, 0, 255])
    frame = b"\x2c" + struct.pack("<HHHHB", 5, 5, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    return screen + colours + frame + b"\x3b"


def tall_rle4_bitmap():
    width, height = 127, 327744
    palette = b"".join(bytes([i * 16, 255 - i * 16, i * 7 % 256, 0]) for i in range(16))
    runs = b"".join(bytes([127, 0x12, 0, 0]) for _ in range(100))[:505] + b"\x00\x01"
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(runs), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 2, len(runs), 2835, 2835, 16, 0)
    return header + info + palette + runs


def run(cli, path):
    """CPU seconds (user + system) and peak resident MiB of one `render FILE`."""
    process = subprocess.Popen([cli, "render", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    out = process.stdout.read().decode().strip() or process.stderr.read().decode().strip()
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", default="build/bin", help="folder holding lumadesk-cli")
    parser.add_argument("--before", help="folder holding the lumadesk-cli to compare with")
    args = parser.parse_args()
    builds = {"after": os.path.join(args.bin, "lumadesk-cli")}
    if args.before:
        builds["before"] = os.path.join(args.before, "lumadesk-cli")
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    with tempfile.TemporaryDirectory() as folder:
        files = {"GIF, 23000x23000 screen": ("screen.gif", huge_screen_gif()),
                 "RLE4 BMP, 127x327744": ("tall.bmp", tall_rle4_bitmap())}
        print("hostile_raster_bench: preview of each file (target <= 1 s CPU, <= 300 MiB)")
        for label, (name, data) in files.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as file:
                file.write(data)
            results = []
            for build, cli in builds.items():
                cpu, peak, out = run(cli, path)
                results.append(f"{build} {cpu:.2f} s, {peak:.0f} MiB ({out})")
            print(f"{label} ({len(data)} B): " + " | ".join(results))


if __name__ == "__main__":
    sys.exit(main())
