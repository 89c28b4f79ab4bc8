#!/usr/bin/env python3
"""Writes one small starter per record kind the metafile player handles into the EMF and WMF
corpora (records_*.emf, records_*.wmf), plus the crafted files that once ended the player.

A mutation of a whole picture rarely lands on a rare record with its fields in range; a starter
per record gives the fuzzer each drawing path from its first second.

  fuzz/picture/make_record_corpus.py [corpus folder, default fuzz/picture/corpus]"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metafile_writer import Emf, Wmf, dib, floats32, rgndata, words16, words32  # noqa: E402

SQUARE = [(5, 5), (35, 5), (35, 35), (5, 35)]
BOUNDS = words32(0, 0, 40, 40)


def mono_dib():
    """An 8 x 8 one-bit DIB of alternate rows, with its two-colour table."""
    header = words32(40, 8, 8) + words16(1, 1) + words32(0, 32, 0, 0, 2, 0)
    header += words32(0x000000, 0xFFFFFF)
    return header, b"\xff\0\0\0\0\0\0\0" * 4


def points32(points):
    return b"".join(words32(x, y) for x, y in points)


def points16(points):
    return b"".join(words16(x, y) for x, y in points)


def with_bitmaps(fixed, fields, descriptors, bitmap=None):
    """A record body of `fixed` bytes (offsets count from the record's start, so the body
    starts at 8) with `fields` {offset: bytes}, and the bitmap appended for each descriptor
    (header offset, header size, bits offset, bits size) at the given offsets."""
    body = bytearray(fixed - 8)
    for at, value in fields.items():
        body[at - 8:at - 8 + len(value)] = value
    for descriptor in descriptors:
        header, bits = bitmap or dib(4, 4)
        at = 8 + len(body)
        body[descriptor - 8:descriptor + 8] = words32(at, len(header), at + len(header), len(bits))
        body += header + bits
    return bytes(body)


def blit(fixed, rop_at=40, rop=0x00CC0020, descriptors=(84,), extra=None):
    fields = {24: words32(5, 5, 30, 30), rop_at: words32(rop), 52: floats32(1, 0, 0, 1, 0, 0)}
    fields.update(extra or {})
    return with_bitmaps(fixed, fields, descriptors)


def emr_text(reference, count, string_at, dx_at, options=0):
    return words32(*reference, count, string_at, options, 0, 0, 40, 40, dx_at)


def ext_text_out(wide, options=0x6):
    """ETO_OPAQUE | ETO_CLIPPED by default: the opaque box is the whole picture."""
    chars = "Lumadesk"
    encoded = chars.encode("utf-16-le" if wide else "latin-1")
    string_at = 76
    dx_at = string_at + (len(encoded) + 3) // 4 * 4
    body = BOUNDS + words32(1) + floats32(1, 1)
    body += emr_text((5, 30), len(chars), string_at, dx_at, options)
    body += encoded.ljust(dx_at - string_at, b"\0") + words32(*([4] * len(chars)))
    return body


def poly_text_out(wide):
    chars = "Ab"
    encoded = chars.encode("utf-16-le" if wide else "latin-1").ljust(4, b"\0")
    first, second = 40 + 2 * 40, 40 + 2 * 40 + 4
    body = BOUNDS + words32(1) + floats32(1, 1) + words32(2)
    body += emr_text((5, 10), 2, first + 8, 0) + emr_text((5, 30), 2, second + 8, 0)
    return body + encoded + encoded


def font():
    face = "Liberation Sans".encode("utf-16-le").ljust(64, b"\0")
    logfont = words32(-14, 0, 0, 0, 700) + bytes([1, 1, 1, 0, 0, 0, 0, 0]) + face
    return words32(3) + logfont + b"\0" * 228


def gradient(mode):
    vertices = [(0, 0, 0xFF00, 0, 0), (40, 20, 0, 0xFF00, 0), (10, 40, 0, 0, 0xFF00)]
    body = BOUNDS + words32(3, 1, mode)
    for x, y, r, g, b in vertices:
        body += words32(x, y) + words16(r, g, b, 0)
    return body + (words32(0, 1, 2) if mode == 2 else words32(0, 1))


SHAPE = {
    2: BOUNDS + words32(4) + points32(SQUARE),  # POLYBEZIER
    3: BOUNDS + words32(4) + points32(SQUARE),  # POLYGON
    4: BOUNDS + words32(4) + points32(SQUARE),  # POLYLINE
    5: BOUNDS + words32(3) + points32(SQUARE[1:]),  # POLYBEZIERTO
    6: BOUNDS + words32(4) + points32(SQUARE),  # POLYLINETO
    7: BOUNDS + words32(2, 6, 3, 3) + points32(SQUARE[:3] + SQUARE[1:]),  # POLYPOLYLINE
    8: BOUNDS + words32(2, 6, 3, 3) + points32(SQUARE[:3] + SQUARE[1:]),  # POLYPOLYGON
    41: words32(20, 20, 10) + floats32(30, 200),  # ANGLEARC
    42: words32(5, 5, 35, 30),  # ELLIPSE
    43: words32(5, 5, 35, 30),  # RECTANGLE
    44: words32(5, 5, 35, 30, 10, 8),  # ROUNDRECT
    45: words32(5, 5, 35, 35, 35, 20, 5, 20),  # ARC
    46: words32(5, 5, 35, 35, 35, 20, 5, 20),  # CHORD
    47: words32(5, 5, 35, 35, 35, 20, 5, 20),  # PIE
    54: words32(30, 35),  # LINETO
    55: words32(5, 5, 35, 35, 35, 20, 5, 20),  # ARCTO
    56: BOUNDS + words32(4) + points32(SQUARE) + bytes([6, 2, 2, 3]),  # POLYDRAW
    85: BOUNDS + words32(4) + points16(SQUARE),  # POLYBEZIER16
    86: BOUNDS + words32(4) + points16(SQUARE),  # POLYGON16
    87: BOUNDS + words32(4) + points16(SQUARE),  # POLYLINE16
    88: BOUNDS + words32(3) + points16(SQUARE[1:]),  # POLYBEZIERTO16
    89: BOUNDS + words32(4) + points16(SQUARE),  # POLYLINETO16
    90: BOUNDS + words32(2, 6, 3, 3) + points16(SQUARE[:3] + SQUARE[1:]),  # POLYPOLYLINE16
    91: BOUNDS + words32(2, 6, 3, 3) + points16(SQUARE[:3] + SQUARE[1:]),  # POLYPOLYGON16
    92: BOUNDS + words32(4) + points16(SQUARE) + bytes([6, 4, 4, 5]),  # POLYDRAW16
}

REGION = rgndata([(5, 5, 20, 20), (15, 10, 35, 30)])

EMF_RECORDS = {
    "setwindowextex": (9, words32(80, 80)),
    "setwindoworgex": (10, words32(-5, -5)),
    "setviewportextex": (11, words32(40, -40)),
    "setviewportorgex": (12, words32(4, 6)),
    "setpixelv": (15, words32(20, 20, 0x0000FF)),
    "setmapmode": (17, words32(8)),
    "setbkmode": (18, words32(1)),
    "setpolyfillmode": (19, words32(2)),
    "setrop2": (20, words32(7)),
    "settextalign": (22, words32(24 | 6)),
    "settextcolor": (24, words32(0x00FF00)),
    "setbkcolor": (25, words32(0x808080)),
    "offsetcliprgn": (26, words32(7, 3)),
    "movetoex": (27, words32(30, 5)),
    "excludecliprect": (29, words32(10, 10, 30, 30)),
    "intersectcliprect": (30, words32(10, 10, 30, 30)),
    "scaleviewportextex": (31, words32(2, 1, 3, 2)),
    "scalewindowextex": (32, words32(1, 2, 2, 3)),
    "savedc": (33, b""),
    "restoredc": (34, words32(0xFFFFFFFF)),
    "setworldtransform": (35, floats32(0.8, 0.6, -0.6, 0.8, 20, 0)),
    "modifyworldtransform": (36, floats32(1, 0, 0.5, 1, 0, 0) + words32(2)),
    "deleteobject": (40, words32(2)),
    "setarcdirection": (57, words32(2)),
    "fillrgn": (71, BOUNDS + words32(len(REGION), 2) + REGION),
    "framergn": (72, BOUNDS + words32(len(REGION), 2, 3, 2) + REGION),
    "invertrgn": (73, BOUNDS + words32(len(REGION)) + REGION),
    "paintrgn": (74, BOUNDS + words32(len(REGION)) + REGION),
    "extselectcliprgn": (75, words32(len(REGION), 1) + REGION),
    "bitblt": (76, blit(100, rop=0x00660046)),
    "stretchblt": (77, blit(108, rop=0x008800C6, extra={100: words32(4, 4)})),
    "maskblt": (78, blit(128, rop=0xAACC0020, descriptors=(84, 112))),
    "plgblt": (79, with_bitmaps(140, {24: words32(5, 5, 35, 10, 10, 35, 0, 0, 4, 4),
                                      64: floats32(1, 0, 0, 1, 0, 0)}, (96,))),
    "setdibitstodevice": (80, with_bitmaps(76, {24: words32(5, 5, 0, 0, 4, 4),
                                                68: words32(0, 4)}, (48,))),
    "stretchdibits": (81, with_bitmaps(80, {24: words32(5, 5, 0, 0, 4, 4),
                                            68: words32(0x00CC0020, 30, 30)}, (48,))),
    "exttextouta": (83, ext_text_out(False)),
    "exttextoutw": (84, ext_text_out(True)),
    "createmonobrush": (93, with_bitmaps(32, {8: words32(2, 0)}, (16,), mono_dib())),
    "createdibpatternbrushpt": (94, with_bitmaps(32, {8: words32(2, 0)}, (16,))),
    "extcreatepen": (95, words32(1, 0, 0, 0, 0, 0x00012201, 6, 0, 0x00FF0000, 0, 0)),
    "polytextouta": (96, poly_text_out(False)),
    "polytextoutw": (97, poly_text_out(True)),
    "smalltextout": (108, words32(5, 30, 4, 0x300, 1) + floats32(1, 1) + b"Luma"),
    "alphablend": (114, blit(108, rop=0x01800000, extra={100: words32(4, 4)})),
    "transparentblt": (116, blit(108, rop=0x00C08040, extra={100: words32(4, 4)})),
    "gradientfill_rect": (118, gradient(0)),
    "gradientfill_triangle": (118, gradient(2)),
}

PATH_ENDS = {"fillpath": 62, "strokeandfillpath": 63, "strokepath": 64}


def emf_starter(*records):
    """A 40 x 40 picture with a wide pen, a hatched brush and a bold font selected, then the
    records, then a rectangle and a text through whatever state they left. The text is not
    opaque: its box would cover what the records drew."""
    emf = Emf(40, 40)
    emf.record(38, words32(1, 0, 3, 0, 0x0000FF)).record(37, words32(1))
    emf.record(39, words32(2, 2, 0x00FF00, 3)).record(37, words32(2))
    emf.record(82, font()).record(37, words32(3))
    for kind, body in records:
        emf.record(kind, body)
    emf.record(43, words32(8, 8, 32, 32)).record(84, ext_text_out(True, options=0x4))
    return emf.bytes()


def emf_starters():
    starters = {f"records_{name}.emf": emf_starter((kind, body))
             for name, (kind, body) in EMF_RECORDS.items()}
    for kind, body in SHAPE.items():
        starters[f"records_shape{kind}.emf"] = emf_starter((27, words32(5, 35)), (kind, body))
    figure = [(59, b""), (27, words32(5, 5)), (6, SHAPE[6]), (61, b""),
              (60, b"")]
    for name, kind in PATH_ENDS.items():
        starters[f"records_path_{name}.emf"] = emf_starter(*figure, (kind, BOUNDS))
    starters["records_path_selectclippath.emf"] = emf_starter(*figure, (67, words32(1)),
                                                        (43, words32(0, 0, 40, 40)))
    starters["records_path_abortpath.emf"] = emf_starter(*figure[:3], (68, b""), (43, SHAPE[43]))
    # Files that once ended the player: an arc of zero radius, a region at the int32 limits.
    starters["regression_anglearc_zero_radius.emf"] = emf_starter(
        (27, words32(4, 4)), (41, words32(30, 30, 0) + floats32(0, 90)))
    limits = rgndata([(-2**31, -2**31, 2**31 - 1, 2**31 - 1)])
    starters["regression_region_int_limits.emf"] = emf_starter(
        (75, words32(len(limits), 5) + limits), (71, BOUNDS + words32(len(limits), 2) + limits))
    return starters


WMF_DIB = b"".join(dib(4, 4))
# nextInChain, ObjectType, ObjectCount (32 bits), RegionSize, ScanCount, maxScan, bounds,
# then the scans (count, top, bottom, the x pairs, count again).
WMF_REGION = words16(0, 6, 0, 0, 46, 2, 2, 5, 5, 35, 35) + words16(2, 5, 20, 5, 20, 2) + \
    words16(2, 20, 35, 15, 35, 2)

WMF_RECORDS = {
    "savedc": (0x001E, b""),
    "realizepalette": (0x0035, b""),
    "setbkcolor": (0x0201, words32(0x808080)),
    "setbkmode": (0x0102, words16(1)),
    "setmapmode": (0x0103, words16(8)),
    "setrop2": (0x0104, words16(7)),
    "setpolyfillmode": (0x0106, words16(2)),
    "invertregion": (0x012A, words16(3)),
    "paintregion": (0x012B, words16(3)),
    "selectclipregion": (0x012C, words16(3)),
    "settextalign": (0x012E, words16(24)),
    "restoredc": (0x0127, words16(0xFFFF)),
    "dibcreatepatternbrush": (0x0142, words16(5, 0) + WMF_DIB),
    "deleteobject": (0x01F0, words16(1)),
    "settextcolor": (0x0209, words32(0x00FF00)),
    "setwindoworg": (0x020B, words16(0xFFFB, 0xFFFB)),
    "setwindowext": (0x020C, words16(80, 80)),
    "setviewportorg": (0x020D, words16(40, 0)),
    "setviewportext": (0x020E, words16(0xFFD8, 40)),
    "offsetwindoworg": (0x020F, words16(3, 7)),
    "offsetviewportorg": (0x0211, words16(3, 7)),
    "offsetcliprgn": (0x0220, words16(3, 7)),
    "fillregion": (0x0228, words16(3, 1)),
    "lineto": (0x0213, words16(35, 30)),
    "moveto": (0x0214, words16(5, 30)),
    "createpalette": (0x00F7, words16(0x300, 2) + words32(0x0000FF, 0x00FF00)),
    "polygon": (0x0324, words16(4) + points16([(y, x) for x, y in SQUARE])),
    "polyline": (0x0325, words16(4) + points16(SQUARE)),
    "scalewindowext": (0x0410, words16(3, 2, 2, 1)),
    "scaleviewportext": (0x0412, words16(3, 2, 2, 1)),
    "excludecliprect": (0x0415, words16(30, 30, 10, 10)),
    "intersectcliprect": (0x0416, words16(30, 30, 10, 10)),
    "setpixel": (0x041F, words32(0x0000FF) + words16(20, 20)),
    "frameregion": (0x0429, words16(3, 1, 2, 3)),
    "patblt": (0x061D, words32(0x005A0049) + words16(20, 30, 5, 5)),
    "ellipse": (0x0418, words16(30, 35, 5, 5)),
    "rectangle": (0x041B, words16(30, 35, 5, 5)),
    "textout": (0x0521, words16(4) + b"Luma" + words16(20, 5)),
    "polypolygon": (0x0538, words16(2, 3, 3) + points16(SQUARE[:3] + SQUARE[1:])),
    "roundrect": (0x061C, words16(8, 10, 30, 35, 5, 5)),
    "arc": (0x0817, words16(20, 5, 20, 35, 35, 35, 5, 5)),
    "pie": (0x081A, words16(20, 5, 20, 35, 35, 35, 5, 5)),
    "chord": (0x0830, words16(20, 5, 20, 35, 35, 35, 5, 5)),
    "dibbitblt": (0x0940, words32(0x00660046) + words16(0, 0, 4, 4, 5, 5) + WMF_DIB),
    "exttextout": (0x0A32, words16(30, 5, 4, 6, 5, 5, 35, 35) + b"Luma" + words16(5, 5, 5, 5)),
    "dibstretchblt": (0x0B41, words32(0x008800C6) + words16(4, 4, 0, 0, 30, 30, 5, 5) + WMF_DIB),
    "setdibtodev": (0x0D33, words16(0, 4, 0, 0, 0, 4, 4, 5, 5) + WMF_DIB),
    "stretchdib": (0x0F43, words32(0x00CC0020) + words16(0, 4, 4, 0, 0, 30, 30, 5, 5) + WMF_DIB),
}


def wmf_starter(*records):
    """A 40 x 40 placeable picture with a pen, a hatched brush, a font and a region made
    (objects 0 to 3), then the records, then a rectangle and a text through their state."""
    wmf = Wmf(40, 40)
    wmf.record(0x02FA, words16(0, 3, 0) + words32(0x0000FF)).record(0x012D, words16(0))
    wmf.record(0x02FC, words16(2) + words32(0x00FF00) + words16(3)).record(0x012D, words16(1))
    face = b"Liberation Serif".ljust(32, b"\0")
    wmf.record(0x02FB, words16(0xFFF2, 0, 0, 0, 400, 0x0101, 0x0001, 0, 0) + face)
    wmf.record(0x012D, words16(2))
    wmf.record(0x06FF, WMF_REGION)
    for function, params in records:
        wmf.record(function, params)
    wmf.record(0x041B, words16(32, 32, 8, 8)).record(0x0521, words16(4) + b"Luma" + words16(20, 5))
    return wmf.bytes()


def wmf_starters():
    starters = {f"records_{name}.wmf": wmf_starter((function, params))
             for name, (function, params) in WMF_RECORDS.items()}
    # A clip offset far past the pixel range once overflowed its conversion to whole pixels.
    starters["regression_clip_offset_overflow.wmf"] = wmf_starter(
        (0x0103, words16(8)), (0x020C, words16(40, 40)), (0x0416, words16(40, 40, 0, 0)),
        (0x0410, words16(32767, 1, 32767, 1)), (0x0410, words16(32767, 1, 32767, 1)),
        (0x0220, words16(32767, 32767)),
        (0x041B, words16(40, 40, 0, 0)))
    return starters


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(
        os.path.abspath(__file__)), "corpus")
    for kind, starters in (("emf", emf_starters()), ("wmf", wmf_starters())):
        for name, data in starters.items():
            with open(os.path.join(corpus, kind, name), "wb") as out:
                out.write(data)
        print(f"{kind}: {len(starters)} starters, {sum(map(len, starters.values()))} bytes")


if __name__ == "__main__":
    main()
