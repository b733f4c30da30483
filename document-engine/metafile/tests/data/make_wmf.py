#!/usr/bin/python3
"""Writes the WMF fixtures of the metafile tests into the folder given.

Each file is written record by record from the published WMF layout, so that
the interpreter is checked against files it did not write itself:
  shapes.wmf     a plain WMF: mapping mode 8 over a 1000 x 500 window, one
                 rectangle and one ellipse (the proportions the tests check)
  drawing.wmf    a placeable WMF with every shape record the interpreter
                 draws, pens and brushes from the object table, and a bitmap
"""
import os
import struct
import sys


def record(fn, *params, body=b""):
    """A record: its size in 16-bit words, its function, its 16-bit parameters
    (as GDI stores them: the call's arguments in reverse order) and a body."""
    data = struct.pack("<%dh" % len(params), *params) + body
    if len(data) % 2:
        data += b"\0"
    return struct.pack("<IH", 3 + len(data) // 2, fn) + data


def metafile(records, placeable=None, objects=0):
    body = b"".join(records) + struct.pack("<IH", 3, 0)  # META_EOF
    largest = max(struct.unpack_from("<I", r)[0] for r in records + [struct.pack("<IH", 3, 0)])
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, objects, largest, 0)
    out = header + body
    if placeable:
        left, top, right, bottom, inch = placeable
        words = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, left, top, right, bottom, inch, 0)
        checksum = 0
        for (w,) in struct.iter_unpack("<H", words):
            checksum ^= w
        out = words + struct.pack("<H", checksum) + out
    return out


def colorref(r, g, b):
    return struct.pack("<I", r | (g << 8) | (b << 16))


def pen(style, width, rgb):
    # style, width (x, y), colour
    return record(0x02FA, style, width, 0, body=colorref(*rgb))


def brush(style, rgb, hatch=0):
    return record(0x02FC, style, body=colorref(*rgb) + struct.pack("<H", hatch))


def points(pts):
    return b"".join(struct.pack("<hh", x, y) for x, y in pts)


def dib(width, height):
    """A 24-bit bottom-up DIB: header and pixels."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    stride = (width * 3 + 3) // 4 * 4
    rows = b""
    for y in range(height):
        row = b"".join(bytes(((x * 40) % 256, (y * 60) % 256, 200)) for x in range(width))
        rows += row + b"\0" * (stride - len(row))
    return header + rows


def shapes():
    return metafile([
        record(0x0103, 8),                 # SETMAPMODE anisotropic
        record(0x020C, 500, 1000),         # SETWINDOWEXT 1000 x 500
        record(0x041B, 100, 300, 10, 20),  # RECTANGLE 20,10 - 300,100
        record(0x0418, 400, 900, 200, 500),  # ELLIPSE 500,200 - 900,400
    ])


def drawing():
    w, h = 8, 6
    bitmap = dib(w, h)
    recs = [
        pen(0, 3, (200, 0, 0)),           # object 0
        brush(0, (0, 0, 255)),            # object 1
        brush(1, (0, 0, 0)),              # object 2: a hollow brush
        record(0x012D, 0),
        record(0x012D, 1),
        record(0x041B, 300, 400, 100, 100),            # RECTANGLE
        record(0x0418, 700, 1200, 500, 800),           # ELLIPSE
        record(0x061C, 40, 60, 1000, 1900, 800, 1400),  # ROUNDRECT
        record(0x0324, 3, body=points([(100, 900), (400, 900), (250, 1100)])),  # POLYGON
        record(0x0538, 2, 4, 3,
               body=points([(500, 900), (700, 900), (700, 1100), (500, 1100),
                            (550, 950), (650, 950), (600, 1050)])),  # POLYPOLYGON
        record(0x081A, 1300, 1600, 1300, 1900, 1400, 1900, 1100, 1600),  # PIE
        record(0x012D, 2),
        record(0x0325, 4, body=points([(100, 1300), (300, 1400), (500, 1300), (700, 1400)])),  # POLYLINE
        record(0x0817, 1500, 1100, 1500, 1400, 1600, 1400, 1300, 1100),  # ARC
        # STRETCHDIB: rop SRCCOPY, usage, source h, w, y, x, destination h, w, y, x
        record(0x0F43, 0x0020, 0x00CC, 0, h, w, 0, 0, 200, 300, 1500, 1600, body=bitmap),
        record(0x01F0, 2),                # DELETEOBJECT
    ]
    return metafile(recs, placeable=(0, 0, 2000, 2000, 1000), objects=3)


def main(out):
    os.makedirs(out, exist_ok=True)
    for name, data in (("shapes.wmf", shapes()), ("drawing.wmf", drawing())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
