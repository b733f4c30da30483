#!/usr/bin/python3
"""Writes a font with round metrics into the folder given: 1000 units per em,
ascent 800, descent 200, no line gap, and one advance (500) for every glyph of
printable ASCII, so that tests compute line and page breaks by hand."""
import os
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def main(out):
    os.makedirs(out, exist_ok=True)
    codes = list(range(0x20, 0x7F))
    glyphs = [".notdef"] + ["g%d" % c for c in codes]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({c: "g%d" % c for c in codes})
    fb.setupGlyf({g: box() for g in glyphs})
    fb.setupHorizontalMetrics({g: (500, 50) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable(dict(familyName="Fixture Round", styleName="Regular"))
    fb.setupOS2(usWeightClass=400, sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0,
                usWinAscent=800, usWinDescent=200, sxHeight=500, sCapHeight=700, version=4)
    fb.setupPost()
    fb.font.save(os.path.join(out, "FixtureRound.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
