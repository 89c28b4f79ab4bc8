#!/usr/bin/env python3
"""Writes the small hand-made fixtures of this folder (run once; the outputs are kept).

They cover what the public suites here lack under a permissive licence: metafiles whose
drawing is known pixel for pixel, an animated cursor, and JPEG files that fail late or
claim absurd dimensions. The JPEG and cursor files are edits of Pillow's MIT test files.
"""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
PILLOW = HERE.parent / "pillow"


def wmf_record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack(f"<{len(words)}h", *words)


def square_wmf():
    # 40 x 30 pixels at 96 units per inch: a red rectangle (10,10)-(30,20), no outline.
    records = b"".join([
        wmf_record(0x02FC, 0, 0x00FF, 0x0000, 0),      # CREATEBRUSHINDIRECT solid red
        wmf_record(0x012D, 0),                          # SELECTOBJECT 0
        wmf_record(0x02FA, 5, 0, 0, 0, 0),              # CREATEPENINDIRECT PS_NULL
        wmf_record(0x012D, 1),                          # SELECTOBJECT 1
        wmf_record(0x041B, 20, 30, 10, 10),             # RECTANGLE bottom right top left
        wmf_record(0x0000),                             # EOF
    ])
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(records)) // 2, 2, 6, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 40, 30, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable[:20]):
        checksum ^= word
    placeable += struct.pack("<H", checksum)
    return placeable + header + records


def emf_record(kind, payload):
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def square_emf():
    # Reference device of 96 pixels per inch; frame 40 x 30 pixels in 0.01 mm.
    device = (960, 720)
    millimetres = (254, 190.5)
    frame = (0, 0, round(40 * 2540 / 96), round(30 * 2540 / 96))
    records = [
        emf_record(39, struct.pack("<IIII", 1, 0, 0x00FF00, 0)),  # CREATEBRUSHINDIRECT green
        emf_record(37, struct.pack("<I", 1)),                     # SELECTOBJECT 1
        emf_record(37, struct.pack("<I", 0x80000008)),            # SELECTOBJECT NULL_PEN
        emf_record(43, struct.pack("<iiii", 10, 10, 30, 20)),     # RECTANGLE
        emf_record(14, struct.pack("<III", 0, 16, 20)),           # EOF
    ]
    body = b"".join(records)
    header_size = 88
    header = struct.pack(
        "<II4i4iIIIIHHIIIii",
        1, header_size, 0, 0, 39, 29, *frame, 0x464D4520, 0x10000,
        header_size + len(body), len(records) + 1, 2, 0, 0, 0, 0, *device)
    header += struct.pack("<ii", int(millimetres[0]), int(millimetres[1]))
    return header + body


def cursor_ani():
    icon = (PILLOW / "hopper.ico").read_bytes()
    anih = struct.pack("<9I", 36, 1, 1, 0, 0, 0, 0, 10, 1)
    chunk = lambda tag, data: tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    frames = b"LIST" + struct.pack("<I", 4 + 8 + len(icon)) + b"fram" + chunk(b"icon", icon)
    body = b"ACON" + chunk(b"anih", anih) + frames
    return b"RIFF" + struct.pack("<I", len(body)) + body


def jpeg_segments(data):
    at = 2
    while at < len(data):
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        yield marker, at
        if marker == 0xDA:
            return
        at += 2 + length


def edited_jpeg(edit):
    data = bytearray((PILLOW / "hopper.jpg").read_bytes())
    for marker, at in jpeg_segments(data):
        edit(data, marker, at)
    return bytes(data)


def huge_jpeg():
    # The frame header claims 65000 x 65000 pixels.
    def edit(data, marker, at):
        if marker == 0xC0:
            data[at + 5:at + 9] = struct.pack(">HH", 65000, 65000)
    return edited_jpeg(edit)


def late_error_jpeg():
    # The scan names a Huffman table that was never defined: the header reads, the
    # decoding fails when it starts.
    def edit(data, marker, at):
        if marker == 0xDA:
            data[at + 6] = 0x33
    return edited_jpeg(edit)


FIXTURES = {
    "square.wmf": square_wmf,
    "square.emf": square_emf,
    "cursor.ani": cursor_ani,
    "huge.jpg": huge_jpeg,
    "late_error.jpg": late_error_jpeg,
}

if __name__ == "__main__":
    import subprocess
    # A progressive copy of hopper.jpg, where block smoothing takes part in decoding.
    subprocess.run(["jpegtran", "-progressive", "-outfile", str(HERE / "hopper_progressive.jpg"),
                    str(PILLOW / "hopper.jpg")], check=True)
    for name, make in FIXTURES.items():
        (HERE / name).write_bytes(make())
    (HERE / "empty.jpg").write_bytes(b"")
    (HERE / "empty.bmp").write_bytes(b"")
    (HERE / "not_a_bitmap.bmp").write_bytes(b"MB this is no bitmap")
