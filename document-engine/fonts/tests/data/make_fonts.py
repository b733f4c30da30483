#!/usr/bin/python3
"""Writes the small fixture fonts of the font tests into the folder given."""
import sys, os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.ttCollection import TTCollection


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def make(path, family, style, cmap, upem=1000, os2=None, names=None, symbol=False,
         fvar=None, weight=400, hhea=None, instances=None, extra_names=None):
    glyphs = [".notdef"] + ["g%d" % i for i in range(1, len(set(cmap.values())) + 1)]
    fb = FontBuilder(upem if upem else 1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({g: box() for g in glyphs})
    fb.setupHorizontalMetrics({g: (500 + 10 * i, 50) for i, g in enumerate(glyphs)})
    h = dict(ascent=800, descent=-200)
    if hhea: h.update(hhea)
    fb.setupHorizontalHeader(**h)
    nm = dict(familyName=family, styleName=style)
    if names: nm.update(names)
    fb.setupNameTable(nm)
    o = dict(usWeightClass=weight, sTypoAscender=750, sTypoDescender=-250, usWinAscent=900,
             usWinDescent=300, sxHeight=500, sCapHeight=700, version=4)
    if os2: o.update(os2)
    fb.setupOS2(**o)
    fb.setupPost()
    if fvar:
        fb.setupFvar(fvar, instances or [])
    font = fb.font
    if extra_names:
        for (nid, text, plat, enc, lang) in extra_names:
            font["name"].setName(text, nid, plat, enc, lang)
    if symbol:
        # Only a Windows Symbol subtable, mapping U+F0xx.
        from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
        sub = cmap_format_4(4)
        sub.platformID, sub.platEncID, sub.language = 3, 0, 0
        sub.cmap = {cp: n for cp, n in font.getBestCmap().items()}
        font["cmap"].tables = [sub]
    if upem == 0:
        font["head"].unitsPerEm = 0
    font.save(path)
    return path


def main(out):
    os.makedirs(out, exist_ok=True)
    latin = {c: "g%d" % (i + 1) for i, c in enumerate(range(0x41, 0x5B))}
    make(f"{out}/plain.ttf", "Fixture Plain", "Regular", latin)
    make(f"{out}/plain-bold.ttf", "Fixture Plain", "Bold", latin, weight=700)
    make(f"{out}/symbol.ttf", "Fixture Symbol", "Regular",
         {0xF020 + i: "g%d" % (i + 1) for i in range(0xE0)}, symbol=True)
    make(f"{out}/latin1.ttf", "Fixture CodePage", "Regular",
         {0x4E2D: "g1", 0x56FD: "g2", 0x65E5: "g3"}, os2=dict(version=1, ulCodePageRange1=1))
    make(f"{out}/nocp.ttf", "Fixture NoCodePage", "Regular",
         {0x4E2D: "g1", 0x56FD: "g2", 0x65E5: "g3"}, os2=dict(version=1, ulCodePageRange1=0))
    make(f"{out}/jp-bit.ttf", "Fixture JapaneseBit", "Regular", latin,
         os2=dict(version=1, ulCodePageRange1=1 << 17))
    make(f"{out}/upem0.ttf", "Fixture Zero", "Regular", latin, upem=0)
    make(f"{out}/os2v1.ttf", "Fixture OldOS2", "Regular", latin, os2=dict(version=1))
    make(f"{out}/black.ttf", "Fixture Heavy", "Regular", latin, weight=400,
         names=dict(familyName="Fixture Heavy Black", typographicFamily="Fixture Heavy",
                    typographicSubfamily="Regular"))
    make(f"{out}/gap.ttf", "Fixture Gap", "Regular", latin,
         hhea=dict(ascent=800, descent=-200, lineGap=-100))
    make(f"{out}/tall.ttf", "Fixture Tall", "Regular", latin, upem=1024,
         hhea=dict(ascent=1800, descent=-249), os2=dict(usWinAscent=900, usWinDescent=200))
    make(f"{out}/local.ttf", "Fixture Local", "Regular", latin,
         extra_names=[(1, "Fikstura", 3, 1, 0x0405), (1, "Fixture Local", 3, 1, 0x0407)])
    make(f"{out}/var.ttf", "Fixture Var", "Regular", latin,
         fvar=[("wght", 100, 400, 900, "Weight"), ("wdth", 50, 100, 100, "Width")],
         instances=[dict(stylename="Regular", location=dict(wght=400, wdth=100)),
                    dict(stylename="Bold", location=dict(wght=700, wdth=100)),
                    dict(stylename="bold", location=dict(wght=800, wdth=100)),
                    dict(stylename="SemiBold Condensed", location=dict(wght=600, wdth=75))])
    # A collection of two faces.
    c = TTCollection()
    c.fonts = [TTFont(f"{out}/plain.ttf"), TTFont(f"{out}/os2v1.ttf")]
    c.save(f"{out}/pair.ttc")


if __name__ == "__main__":
    main(sys.argv[1])
