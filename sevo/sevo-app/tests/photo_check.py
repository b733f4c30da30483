#!/usr/bin/python3
"""The photo tests' peer: pictures made and read by the imaging library.

  fixture OUT.jpg W H           a photo-like test picture, saved as a JPEG
  resize IN.raw W H TW TH OUT   RGB bytes scaled with the library's Lanczos
  upload IN.jpg REF.raw W H LEFT TOP SIDE
                                checks an uploaded picture against the
                                library's own cut and Lanczos scaling of the
                                RGB source REF.raw (W x H)
Prints what is wrong and exits 1, or exits 0.
"""
import sys

from PIL import Image, JpegImagePlugin


def fixture(out, w, h):
    # Smooth gradients, hard edges and a fine stripe pattern: enough detail
    # that a shifted cut or a wrong filter shows in the scaled result.
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            r = x * 255 // max(w - 1, 1)
            g = y * 255 // max(h - 1, 1)
            b = 255 if (x // 40 + y // 40) % 2 else 30
            if (x // 7) % 2 and y > h // 2:
                r, g, b = 250, 250, 250
            px[x, y] = (r, g, b)
    im.save(out, quality=95)


def resize(src, w, h, tw, th, out):
    im = Image.frombytes("RGB", (w, h), open(src, "rb").read())
    open(out, "wb").write(im.resize((tw, th), Image.LANCZOS).tobytes())


def segments(data):
    """The markers of a JPEG file up to its scan, with their payloads."""
    out, i = [], 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            break
        marker = data[i + 1]
        length = int.from_bytes(data[i + 2:i + 4], "big")
        out.append((marker, data[i + 4:i + 2 + length]))
        if marker == 0xDA:
            break
        i += 2 + length
    return out


def standard_tables(quality):
    scale = 5000 // quality if quality < 50 else 200 - quality * 2
    lum = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
           14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
           18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
    chrom = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
    q = lambda t: [min(max((v * scale + 50) // 100, 1), 255) for v in t]
    return q(lum), q(chrom)


def upload(path, ref, w, h, left, top, side):
    data = open(path, "rb").read()
    faults = []
    if data[:4] != b"\xff\xd8\xff\xe0" or data[6:11] != b"JFIF\0":
        faults.append("does not start with SOI and a JFIF APP0")
    segs = segments(data)
    markers = [m for m, _ in segs]
    for m, name in ((0xE1, "APP1"), (0xE2, "APP2")):
        if m in markers:
            faults.append(name + " present")
    if 0xC0 not in markers:
        faults.append("not baseline (no SOF0)")
    if markers.count(0xDB) != 2 or markers.count(0xC4) != 4:
        faults.append("DQT/DHT segments: %d/%d" % (markers.count(0xDB), markers.count(0xC4)))
    im = Image.open(path)
    if im.size != (512, 512) or im.mode != "RGB":
        faults.append("size/mode %s %s" % (im.size, im.mode))
    if JpegImagePlugin.get_sampling(im) != 0:
        faults.append("chroma subsampled")
    if im.info.get("progressive") or im.info.get("progression"):
        faults.append("progressive")
    # The library gives the tables in row order, as the standard prints them.
    want = [list(t) for t in standard_tables(88)]
    got = [list(im.quantization[k]) for k in sorted(im.quantization)]
    if got != want:
        faults.append("quantisation tables are not quality 88's")
    src = Image.frombytes("RGB", (w, h), open(ref, "rb").read())
    expect = src.crop((left, top, left + side, top + side)).resize((512, 512), Image.LANCZOS)
    a, b = im.convert("RGB").tobytes(), expect.tobytes()
    diff = [abs(x - y) for x, y in zip(a, b)]
    mean = sum(diff) / len(diff)
    if mean > 3.0:
        faults.append("pixels differ from the library's cut and scale by %.2f on average" % mean)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "fixture":
        fixture(args[0], int(args[1]), int(args[2]))
    elif cmd == "resize":
        resize(args[0], *map(int, args[1:5]), args[5])
    elif cmd == "upload":
        sys.exit(upload(args[0], args[1], *map(int, args[2:])))
    else:
        sys.exit("unknown command " + cmd)
