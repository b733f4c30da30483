#!/usr/bin/python3
"""Writes a font into the file given whose Unicode character map holds the
private code U+F041 but not "A", and "B" itself, with advances that are not
half its em: 600 for the missing-glyph box, 700 for U+F041, 300 for "B"
(1000 units per em)."""
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((250, 700)); pen.lineTo((250, 0))
    pen.closePath()
    return pen.glyph()


def main(path):
    glyphs = [".notdef", "private_a", "b"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({0xF041: "private_a", 0x42: "b"})
    fb.setupGlyf({g: box() for g in glyphs})
    fb.setupHorizontalMetrics({".notdef": (600, 50), "private_a": (700, 50), "b": (300, 50)})
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable(dict(familyName="Fixture Private", styleName="Regular"))
    fb.setupOS2(usWeightClass=400, sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0,
                usWinAscent=800, usWinDescent=200, version=4)
    fb.setupPost()
    fb.font.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
