#!/usr/bin/python3
"""Writes the pictures the test team's group chat "Výlet" carries, into the
folder given (by default the one this script is in): two JPEG photos and a
PNG, each a smooth landscape-like drawing with a few sharp shapes, so that
a screenshot shows where a picture was scaled or cut."""
import os
import sys

from PIL import Image, ImageDraw


def scene(w, h, sky, ground, sun):
    im = Image.new("RGB", (w, h))
    px = im.load()
    horizon = h * 3 // 5
    for y in range(h):
        top, bottom = (sky, ground) if y < horizon else (ground, tuple(c // 2 for c in ground))
        t = y / horizon if y < horizon else (y - horizon) / (h - horizon)
        row = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(w):
            px[x, y] = row
    d = ImageDraw.Draw(im)
    r = h // 8
    d.ellipse((w * 3 // 4 - r, h // 5 - r, w * 3 // 4 + r, h // 5 + r), fill=sun)
    d.polygon([(0, horizon), (w // 3, h // 4), (w * 2 // 3, horizon)], fill=(90, 96, 110))
    d.rectangle((w // 10, h - h // 6, w // 10 + w // 8, h - h // 12), fill=(140, 40, 30))
    return im


def main(out):
    os.makedirs(out, exist_ok=True)
    scene(640, 420, (70, 130, 200), (60, 140, 70), (250, 220, 80)).save(
        os.path.join(out, "hory.jpg"), quality=90)
    scene(480, 320, (200, 120, 80), (40, 90, 150), (255, 245, 200)).save(
        os.path.join(out, "jezero.png"), optimize=True)
    scene(400, 300, (30, 40, 90), (80, 70, 50), (230, 230, 240)).save(
        os.path.join(out, "chata.jpg"), quality=90)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
