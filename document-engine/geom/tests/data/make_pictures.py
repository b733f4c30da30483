#!/usr/bin/python3
"""Writes the fixture pictures of the picture tests, each with PIL's own RGBA
decoding of it beside (name.rgba), into the folder given."""
import sys, os
from PIL import Image


def pattern(mode, w=37, h=23):
    im = Image.new("RGBA", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256,
                        255 if mode != "RGBA" else (x * 13 + y) % 256)
    return im.convert(mode)


def save(out, name, im, **kw):
    path = os.path.join(out, name)
    im.save(path, **kw)
    with Image.open(path) as back:
        back.load()
        with open(path + ".rgba", "wb") as f:
            f.write(back.convert("RGBA").tobytes())


def main(out):
    os.makedirs(out, exist_ok=True)
    save(out, "rgba.png", pattern("RGBA"))
    save(out, "grey.png", pattern("L"))
    save(out, "palette.png", pattern("RGB").convert("P"))
    save(out, "interlaced.png", pattern("RGB"), interlace=1)
    save(out, "wide.png", pattern("L").convert("I"))
    save(out, "base.jpg", pattern("RGB"), quality=95)
    save(out, "progressive.jpg", pattern("RGB"), quality=95, progressive=True)
    save(out, "grey.jpg", pattern("L"), quality=95)
    save(out, "pic.gif", pattern("RGB").convert("P"))
    save(out, "lossless.webp", pattern("RGBA"), lossless=True)
    save(out, "rgb.bmp", pattern("RGB"))
    for comp in ["raw", "tiff_lzw", "tiff_adobe_deflate", "packbits"]:
        save(out, f"{comp}.tif", pattern("RGB"), compression=comp)
    save(out, "group4.tif", pattern("L").point(lambda v: 255 if v > 100 else 0).convert("1"),
         compression="group4")
    pattern("RGB").save(os.path.join(out, "jpeg.tif"), compression="jpeg")


if __name__ == "__main__":
    main(sys.argv[1])
