#!/usr/bin/python3
"""Writes the colour fixture fonts into the folder given: colr0.ttf (two
layers of glyph A, one red from the palette and one in the text colour; glyph
B names a palette entry past the end) and sbix.ttf (glyph A as a 4 x 4 PNG
strike at 16 pixels per em, half transparent red), sbix-huge.ttf (glyph A's
strike a PNG whose header asks for 20000 x 20000 pixels) and colr1.ttf (paint
graphs: A two layers in a clip box, one solid and one linear gradient; B a
composite of a radial gradient and a solid turned about a centre; C a graph
that reaches itself; D nested 70 deep, E 40 deep; F more paints than a glyph
may resolve, G a tenth of them; I a sweep from red to blue between 90 and
270 degrees about (250, 350); J a blue band kept only where a red one lies
below it; K a magenta band multiplied onto a yellow one) and colr1var.ttf (a weight
axis from 100 to 900, default 400: glyph A a red band moved right by 200
units and half faded at the heaviest weight, glyph B a gradient whose stop
and end point move with the weight, glyph C the same through a delta-set
index map, inside a clip box that grows upwards with the weight)."""
import os
import struct
import sys
import zlib
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import C_O_L_R_, C_P_A_L_, _s_b_i_x
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike


def rect(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def base(names, glyphs):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord("A"): "A", ord("B"): "B"})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (600, 0) for g in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(dict(familyName="Colour Fixture", styleName="Regular"))
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    return fb


def colr0(path):
    names = [".notdef", "A", "B", "low", "high"]
    glyphs = {".notdef": rect(0, 0, 0, 0), "A": rect(0, 0, 500, 700), "B": rect(0, 0, 500, 700),
              "low": rect(0, 0, 500, 300), "high": rect(0, 400, 500, 700)}
    fb = base(names, glyphs)
    fb.setupCOLR({"A": [("low", 0), ("high", 0xFFFF)], "B": [("low", 7)]}, version=0)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 0.5)]])
    fb.save(path)


def png(w, h, rgba):
    raw = b"".join(b"\0" + bytes(rgba) * w for _ in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def sbix(path):
    names = [".notdef", "A", "B"]
    glyphs = {".notdef": rect(0, 0, 0, 0), "A": rect(0, 0, 500, 700), "B": rect(0, 0, 500, 700)}
    fb = base(names, glyphs)
    table = newTable("sbix")
    strike = Strike(ppem=16, resolution=72)
    strike.glyphs["A"] = SbixGlyph(glyphName="A", graphicType="png ", originOffsetX=0, originOffsetY=0,
                                   imageData=png(4, 4, (255, 0, 0, 128)))
    table.strikes[16] = strike
    fb.font["sbix"] = table
    fb.save(path)


def sbix_huge(path):
    # Glyph A's strike: a PNG whose header asks for 20000 x 20000 pixels,
    # with the data of its first row only.
    names = [".notdef", "A", "B"]
    glyphs = {".notdef": rect(0, 0, 0, 0), "A": rect(0, 0, 500, 700), "B": rect(0, 0, 500, 700)}
    fb = base(names, glyphs)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    huge = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0" * 80001)) + chunk(b"IEND", b""))
    table = newTable("sbix")
    strike = Strike(ppem=16, resolution=72)
    strike.glyphs["A"] = SbixGlyph(glyphName="A", graphicType="png ", originOffsetX=0, originOffsetY=0,
                                   imageData=huge)
    table.strikes[16] = strike
    fb.font["sbix"] = table
    fb.save(path)


def colr1(path):
    from fontTools.ttLib.tables.otTables import PaintFormat as F
    names = [".notdef", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "low", "high", "mid"]
    glyphs = {n: rect(0, 0, 500, 700) for n in names}
    glyphs.update({".notdef": rect(0, 0, 0, 0), "low": rect(0, 0, 500, 300), "high": rect(0, 400, 500, 700),
                   "mid": rect(0, 200, 500, 500)})
    fb = base(names, glyphs)
    fb.setupCharacterMap({ord(n): n for n in names if len(n) == 1})

    def solid(index, alpha=1.0):
        return {"Format": F.PaintSolid, "PaletteIndex": index, "Alpha": alpha}

    def glyph(name, paint):
        return {"Format": F.PaintGlyph, "Glyph": name, "Paint": paint}

    def line(*stops):
        return {"Extend": "pad", "ColorStop": [{"StopOffset": o, "PaletteIndex": i, "Alpha": 1.0} for o, i in stops]}

    def nested(depth):
        paint = glyph("low", solid(0))
        for _ in range(depth):
            paint = {"Format": F.PaintTranslate, "dx": 1, "dy": 0, "Paint": paint}
        return paint

    linear = {"Format": F.PaintLinearGradient, "ColorLine": line((1.0, 1), (0.0, 0), (0.5, 0xFFFF)),
              "x0": 0, "y0": 0, "x1": 500, "y1": 0, "x2": 0, "y2": 500}
    radial = {"Format": F.PaintRadialGradient, "ColorLine": line((0.0, 0), (1.0, 1)),
              "x0": 250, "y0": 150, "r0": 0, "x1": 250, "y1": 150, "r1": 200}
    composite = {"Format": F.PaintComposite, "CompositeMode": "multiply",
                 "SourcePaint": glyph("high", solid(1)), "BackdropPaint": glyph("low", radial)}
    layers = lambda paints: {"Format": F.PaintColrLayers, "Layers": paints}
    sweep = {"Format": F.PaintSweepGradient, "ColorLine": line((0.0, 0), (1.0, 2)),
             "centerX": 250, "centerY": 350, "startAngle": 90, "endAngle": 270}
    kept = {"Format": F.PaintComposite, "CompositeMode": "src_in",
            "SourcePaint": glyph("high", solid(2)), "BackdropPaint": glyph("mid", solid(0))}
    mixed = {"Format": F.PaintComposite, "CompositeMode": "multiply",
             "SourcePaint": glyph("high", solid(4)), "BackdropPaint": glyph("mid", solid(3))}
    colr = {
        "A": layers([glyph("low", solid(0)), glyph("high", linear)]),
        "B": {"Format": F.PaintRotateAroundCenter, "angle": 90, "centerX": 250, "centerY": 350,
              "Paint": composite},
        "C": {"Format": F.PaintColrGlyph, "Glyph": "C"},
        "D": nested(70),
        "E": nested(40),
        "F": layers([{"Format": F.PaintColrGlyph, "Glyph": "G"} for _ in range(100)]),
        "G": layers([{"Format": F.PaintColrGlyph, "Glyph": "H"} for _ in range(100)]),
        "H": solid(0),
        "I": glyph("I", sweep),
        "J": kept,
        "K": mixed,
    }
    fb.setupCOLR(colr, version=1, clipBoxes={"A": (0, 0, 500, 700)}, allowLayerReuse=False)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 0.5), (0.0, 0.0, 1.0, 1.0), (1.0, 1.0, 0.0, 1.0),
                   (1.0, 0.0, 1.0, 1.0)]])
    fb.save(path)


def colr1var(path):
    from fontTools.ttLib.tables import otTables as ot
    from fontTools.ttLib.tables.otTables import PaintFormat as F
    from fontTools.varLib import builder as vb
    names = [".notdef", "A", "B", "C", "low"]
    glyphs = {n: rect(0, 0, 500, 700) for n in names}
    glyphs.update({".notdef": rect(0, 0, 0, 0), "low": rect(0, 0, 500, 300)})
    fb = base(names, glyphs)
    fb.setupCharacterMap({ord(n): n for n in names if len(n) == 1})
    fb.setupFvar([("wght", 100, 400, 900, "Weight")], [])
    # One region: from the default to the heaviest weight. Rows: dx +200,
    # dy 0, alpha -0.5 (in 2.14 units), the stop's offset +0.25 and alpha 0,
    # the end point's x -300 and the other five points 0, the clip box's
    # y max +100.
    regions = vb.buildVarRegionList([{"wght": (0, 1.0, 1.0)}], ["wght"])
    rows = [[200], [0], [-8192], [4096], [0], [0], [0], [-300], [0], [0], [0], [0], [0], [0], [100]]
    store = vb.buildVarStore(regions, [vb.buildVarData([0], rows, optimize=False)])
    moved = {"Format": F.PaintVarTranslate, "dx": 0, "dy": 0, "VarIndexBase": 0,
             "Paint": {"Format": F.PaintGlyph, "Glyph": "low",
                       "Paint": {"Format": F.PaintVarSolid, "PaletteIndex": 0, "Alpha": 1.0, "VarIndexBase": 2}}}

    def gradient(base):
        line = {"Extend": "pad", "ColorStop": [
            {"StopOffset": 0.5, "PaletteIndex": 0, "Alpha": 1.0, "VarIndexBase": base},
            {"StopOffset": 1.0, "PaletteIndex": 1, "Alpha": 1.0, "VarIndexBase": 0xFFFFFFFF}]}
        return {"Format": F.PaintGlyph, "Glyph": "low",
                "Paint": {"Format": F.PaintVarLinearGradient, "ColorLine": line, "x0": 0, "y0": 0,
                          "x1": 500, "y1": 0, "x2": 0, "y2": 500, "VarIndexBase": base + 2}}
    # Every index goes through the map: entries 0 to 14 name the rows of the
    # same number, glyph C's entries 15 to 22 rows 3 to 10 (those of B) and
    # its clip box's entries 23 to 26 rows 11 to 14.
    index_map = ot.DeltaSetIndexMap()
    index_map.Format = 0
    index_map.mapping = list(range(15)) + list(range(3, 15))
    colr = {"A": moved, "B": gradient(3), "C": gradient(15)}
    fb.setupCOLR(colr, version=1, varStore=store, varIndexMap=index_map, allowLayerReuse=False)
    # The clip box is variable: format 2 with its deltas from map entry 23.
    clip = fb.font["COLR"].table.ClipList
    if clip is None:
        clip = ot.ClipList()
        clip.Format = 1
        clip.clips = {}
        fb.font["COLR"].table.ClipList = clip
    box = ot.ClipBox()
    box.Format = 2
    box.xMin, box.yMin, box.xMax, box.yMax = 0, 0, 500, 700
    box.VarIndexBase = 23
    clip.clips["C"] = box
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    fb.save(path)


if __name__ == "__main__":
    out = sys.argv[1]
    colr0(os.path.join(out, "colr0.ttf"))
    sbix(os.path.join(out, "sbix.ttf"))
    sbix_huge(os.path.join(out, "sbix-huge.ttf"))
    colr1(os.path.join(out, "colr1.ttf"))
    colr1var(os.path.join(out, "colr1var.ttf"))
