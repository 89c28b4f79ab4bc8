"""Little EMF and WMF files written record by record (the corpus and bench scripts share it).

Logical units are picture pixels: the EMF's frame and reference device make one device unit
one pixel at 96 dpi, and the WMF is placeable at 96 units per inch."""
import struct


def words32(*values):
    return b"".join(struct.pack("<i" if v < 0 else "<I", v) for v in values)


def words16(*values):
    return b"".join(struct.pack("<h" if v < 0 else "<H", v) for v in values)


def floats32(*values):
    return struct.pack(f"<{len(values)}f", *values)


class Emf:
    DEVICE_PIXELS, DEVICE_MM = 960, 254

    def __init__(self, width, height, handles=8):
        self.width, self.height, self.handles = width, height, handles
        self.records = []

    def record(self, kind, body=b""):
        body = bytes(body)
        body += b"\0" * (-len(body) % 4)
        self.records.append(struct.pack("<II", kind, 8 + len(body)) + body)
        return self

    def bytes(self):
        end = struct.pack("<IIIII", 14, 20, 0, 16, 20)
        total = 88 + sum(len(r) for r in self.records) + len(end)
        header = words32(1, 88, 0, 0, self.width - 1, self.height - 1, 0, 0,
                         self.width * 2540 // 96, self.height * 2540 // 96, 0x464D4520,
                         0x10000, total, len(self.records) + 2)
        header += struct.pack("<HH", self.handles, 0) + words32(0, 0, 0)
        header += words32(self.DEVICE_PIXELS, self.DEVICE_PIXELS, self.DEVICE_MM, self.DEVICE_MM)
        return header + b"".join(self.records) + end


def rgndata(rects):
    """RGNDATA: a 32-byte header, then (left, top, right, bottom) rectangles."""
    body = b"".join(words32(*r) for r in rects)
    bounds = (0, 0, 0, 0)
    if rects:
        bounds = (min(r[0] for r in rects), min(r[1] for r in rects),
                  max(r[2] for r in rects), max(r[3] for r in rects))
    return words32(32, 1, len(rects), len(body)) + words32(*bounds) + body


def dib(width, height, pixel=b"\x40\x80\xc0"):
    """A 24-bit bottom-up DIB of one colour: header and bits."""
    stride = (width * 3 + 3) // 4 * 4
    header = words32(40, width, height) + words16(1, 24) + words32(0, stride * height, 0, 0, 0, 0)
    row = pixel * width + b"\0" * (stride - width * 3)
    return header, row * height


def bitblt_body(dest, rop, source=None, kind_stretch=False, source_size=(1, 1)):
    """EMR_BITBLT / EMR_STRETCHBLT: bounds, destination, ROP, source origin and transform,
    background colour and usage, then the bitmap (header and bits) when there is one."""
    left, top, width, height = dest
    body = words32(left, top, left + width - 1, top + height - 1, left, top, width, height, rop,
                   0, 0) + floats32(1, 0, 0, 1, 0, 0) + words32(0, 0)
    fixed = 8 + len(body) + 16 + (8 if kind_stretch else 0)
    if source:
        header, bits = source
        body += words32(fixed, len(header), fixed + len(header), len(bits))
    else:
        body += words32(0, 0, 0, 0)
    if kind_stretch:
        body += words32(*source_size)
    if source:
        body += source[0] + source[1]
    return body


class Wmf:
    def __init__(self, width, height, objects=8):
        self.width, self.height, self.objects = width, height, objects
        self.records = []

    def record(self, function, params=b""):
        params = bytes(params)
        params += b"\0" * (len(params) % 2)
        self.records.append(struct.pack("<IH", 3 + len(params) // 2, function) + params)
        return self

    def bytes(self):
        placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, self.width, self.height, 96, 0)
        checksum = 0
        for i in range(0, len(placeable), 2):
            checksum ^= struct.unpack_from("<H", placeable, i)[0]
        placeable += struct.pack("<H", checksum)
        words = 9 + 3 + sum(len(r) for r in self.records) // 2
        header = struct.pack("<HHHIHIH", 1, 9, 0x300, words, self.objects, 64, 0)
        return placeable + header + b"".join(self.records) + struct.pack("<IH", 3, 0)
