#!/usr/bin/python3
"""The photo benchmarks' peer: a camera-like test photo, and the imaging
library's own framing of a picture timed in-process.

  make OUT.jpg W H          a noisy, shaded photo saved as a 4:2:0 JPEG
  prepare IN.raw W H LEFT TOP SIDE N
                            N times: crop, resize to 512 x 512 (LANCZOS),
                            save as JPEG quality 88 without subsampling;
                            prints the mean seconds of one
"""
import io
import sys
import time

from PIL import Image, ImageChops


def make(out, w, h):
    # Gradients for the shading, noise for the sensor grain and the detail a
    # camera's file carries.
    r = Image.linear_gradient("L").resize((w, h))
    g = Image.radial_gradient("L").resize((w, h))
    noise = Image.effect_noise((w, h), 40)
    b = ImageChops.add(noise, r.transpose(Image.FLIP_LEFT_RIGHT), 2.0)
    Image.merge("RGB", (ImageChops.add(r, noise, 1.5), g, b)).save(out, quality=92)


def prepare(src, w, h, left, top, side, n):
    im = Image.frombytes("RGB", (w, h), open(src, "rb").read())
    start = time.perf_counter()
    for _ in range(n):
        out = io.BytesIO()
        im.crop((left, top, left + side, top + side)).resize(
            (512, 512), Image.LANCZOS).save(out, "JPEG", quality=88, subsampling=0)
    print((time.perf_counter() - start) / n)


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "make":
        make(args[0], int(args[1]), int(args[2]))
    elif cmd == "prepare":
        prepare(args[0], *map(int, args[1:7]))
    else:
        sys.exit("unknown command " + cmd)
