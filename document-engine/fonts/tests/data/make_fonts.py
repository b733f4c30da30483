#!/usr/bin/python3
"""Writes the small fixture fonts of the font tests into the folder given."""
import os
import struct
import sys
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
         fvar=None, weight=400, hhea=None, instances=None, extra_names=None, widen=0):
    glyphs = [".notdef"] + ["g%d" % i for i in range(1, len(set(cmap.values())) + 1)]
    fb = FontBuilder(upem if upem else 1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({g: box() for g in glyphs})
    fb.setupHorizontalMetrics({g: (500 + 10 * i + widen, 50) for i, g in enumerate(glyphs)})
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
    if path is None:
        return font
    font.save(path)
    return path


def variable(path, latin):
    """A variable face built from two masters by fontTools' own variation
    builder: a weight axis 100-400-900 whose avar maps 650 half-way to a
    quarter of the way, MVAR deltas for the typographic ascender (+100),
    descender (-40), x height (+40) and cap height (+60) at 900, and HVAR
    advances 100 units wider at 900."""
    from fontTools.designspaceLib import DesignSpaceDocument, AxisDescriptor, SourceDescriptor, InstanceDescriptor
    from fontTools import varLib
    light = make(None, "Fixture Axes", "Regular", latin)
    heavy = make(None, "Fixture Axes", "Black", latin, weight=900, widen=100,
                 os2=dict(sTypoAscender=850, sTypoDescender=-290, sxHeight=540, sCapHeight=760))
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.tag, axis.name = "wght", "Weight"
    axis.minimum, axis.default, axis.maximum = 100, 400, 900
    axis.map = [(100, 100), (400, 400), (650, 525), (900, 900)]
    doc.addAxis(axis)
    for font, wght in ((light, 400), (heavy, 900)):
        src = SourceDescriptor()
        src.font = font
        src.location = dict(Weight=wght)
        doc.addSource(src)
    for name, wght in (("Regular", 400), ("Bold", 700), ("Black", 900)):
        inst = InstanceDescriptor()
        inst.styleName = name
        inst.familyName = "Fixture Axes"
        inst.userLocation = dict(Weight=wght)
        doc.addInstance(inst)
    vf, _, _ = varLib.build(doc, exclude=["STAT"])
    vf.save(path)


def sfnt_tables(data, offset=0):
    """The (tag, bytes) tables of the face whose directory is at offset."""
    count = struct.unpack_from(">H", data, offset + 4)[0]
    out = []
    for i in range(count):
        tag, _, off, length = struct.unpack_from(">4sIII", data, offset + 12 + 16 * i)
        out.append((tag, data[off:off + length]))
    return out


def directory(tables, start):
    """A table directory for tables laid out from start, and their bytes."""
    head = struct.pack(">IHHHH", 0x00010000, len(tables), 0, 0, 0)
    body = b""
    records = b""
    for tag, blob in tables:
        records += struct.pack(">4sIII", tag, 0, start + len(body), len(blob))
        body += blob + b"\0" * (-len(blob) % 4)
    return head + records, body


def rewrite(src, dst, change):
    """Copies a font with one table's bytes changed: change(tag, bytes) gives
    the new bytes, or None to leave the table out."""
    with open(src, "rb") as f:
        data = f.read()
    tables = []
    for tag, blob in sfnt_tables(data):
        new = change(tag.decode("latin-1"), blob)
        if new is not None:
            tables.append((tag, new))
    dir_bytes, body = directory(tables, 12 + 16 * len(tables))
    with open(dst, "wb") as f:
        f.write(dir_bytes + body)


def collection(dst, faces):
    """A collection of the given font files, one face each, in order; each
    distinct file's tables are stored once and shared by its faces."""
    files = {}
    for f in faces:
        if f not in files:
            with open(f, "rb") as h:
                files[f] = sfnt_tables(h.read())
    header_len = 12 + 4 * len(faces)
    dir_lens = [12 + 16 * len(files[f]) for f in faces]
    start = header_len + sum(dir_lens)
    blobs = b""
    placed = {}
    for f, tables in files.items():
        placed[f] = start + len(blobs)
        _, body = directory(tables, placed[f])
        blobs += body
    out = b"ttcf" + struct.pack(">HHI", 1, 0, len(faces))
    offset = header_len
    dirs = b""
    for f, n in zip(faces, dir_lens):
        out += struct.pack(">I", offset)
        d, _ = directory(files[f], placed[f])
        dirs += d
        offset += n
    with open(dst, "wb") as h:
        h.write(out + dirs + blobs)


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
    make(f"{out}/linegap.ttf", "Fixture LineGap", "Regular", latin,
         hhea=dict(ascent=800, descent=-200, lineGap=150))
    make(f"{out}/tall.ttf", "Fixture Tall", "Regular", latin, upem=1024,
         hhea=dict(ascent=1800, descent=-249), os2=dict(usWinAscent=900, usWinDescent=200))
    make(f"{out}/local.ttf", "Fixture Local", "Regular", latin,
         extra_names=[(1, "Fikstura", 3, 1, 0x0405), (1, "Fixture Local", 3, 1, 0x0407)])
    # A family of its own (name ID 16) beside a legacy one (name ID 1) that a
    # German record repeats, a Czech name, and seventy-two names more in other
    # languages (Czech, German and Hungarian of every sublanguage).
    many = [(1, "Fixture Wide %d-%d" % (primary, k), 3, 1, (k << 10) | primary)
            for primary in (0x05, 0x07, 0x0E) for k in range(1, 25)]
    make(f"{out}/local-legacy.ttf", "Fixture Wide Heavy", "Regular", latin,
         names=dict(typographicFamily="Fixture Wide", typographicSubfamily="Heavy"),
         extra_names=[(1, "Fixture Wide Heavy", 3, 1, 0x0407), (16, "Široké", 3, 1, 0x0405)] + many)
    make(f"{out}/var.ttf", "Fixture Var", "Regular", latin,
         fvar=[("wght", 100, 400, 900, "Weight"), ("wdth", 50, 100, 100, "Width")],
         instances=[dict(stylename="Regular", location=dict(wght=400, wdth=100)),
                    dict(stylename="Bold", location=dict(wght=700, wdth=100)),
                    dict(stylename="bold", location=dict(wght=800, wdth=100)),
                    dict(stylename="SemiBold Condensed", location=dict(wght=600, wdth=75))])
    # A variable face without named instances, found by its full name too.
    make(f"{out}/var-unnamed.ttf", "Fixture Axes", "Regular", latin,
         names=dict(fullName="Fixture Axes Regular", psName="FixtureAxes-Regular"),
         fvar=[("wght", 100, 400, 900, "Weight")])
    # A collection of two faces.
    c = TTCollection()
    c.fonts = [TTFont(f"{out}/plain.ttf"), TTFont(f"{out}/os2v1.ttf")]
    c.save(f"{out}/pair.ttc")

    variable(f"{out}/axes.ttf", latin)

    # Web fonts of the plain face (fontTools packs them), and a face whose
    # only mapping leads to the missing-glyph box.
    for flavor in ("woff", "woff2"):
        web = TTFont(f"{out}/plain.ttf")
        web.flavor = flavor
        web.save(f"{out}/plain.{flavor}")
    make(f"{out}/blank-map.ttf", "Fixture Blank", "Regular", {0x41: ".notdef"})
    make(f"{out}/user.ttf", "Fixture User", "Regular", latin,
         names=dict(psName="FixtureUser-Regular"))
    # Collections at the face limit of an added font and one past it.
    make(f"{out}/many.ttf", "Fixture Many", "Regular", latin)
    collection(f"{out}/many-256.ttc", [f"{out}/many.ttf"] * 256)
    collection(f"{out}/many-257.ttc", [f"{out}/many.ttf"] * 257)

    # Damaged tables: an OS/2 too short to read, an hhea too short to read, a
    # character map whose only subtable lies past the table's end, and a name
    # table cut in its records (so no family name).
    rewrite(f"{out}/plain.ttf", f"{out}/short-os2.ttf", lambda t, b: b[:60] if t == "OS/2" else b)
    rewrite(f"{out}/plain.ttf", f"{out}/short-hhea.ttf", lambda t, b: b[:20] if t == "hhea" else b)
    rewrite(f"{out}/plain.ttf", f"{out}/bad-cmap.ttf",
            lambda t, b: b[:4] + struct.pack(">HHI", 3, 1, 0xFFF0) if t == "cmap" else b)
    rewrite(f"{out}/plain.ttf", f"{out}/bad-name.ttf", lambda t, b: b[:10] if t == "name" else b)

    # A collection of 300 faces: Latin faces up to index 254, index 255 maps
    # U+2C81 and the 44 faces behind it map U+2C80.
    make(f"{out}/coptic-last.ttf", "Fixture Many Last", "Regular", {0x2C81: "g1"})
    make(f"{out}/coptic-late.ttf", "Fixture Many Late", "Regular", {0x2C80: "g1"})
    collection(f"{out}/many.ttc", [f"{out}/plain.ttf"] * 255 + [f"{out}/coptic-last.ttf"] +
               [f"{out}/coptic-late.ttf"] * 44)
    os.remove(f"{out}/coptic-last.ttf")
    os.remove(f"{out}/coptic-late.ttf")

    # A face that calls itself Times New Roman, with the black circle.
    make(f"{out}/black-circle.ttf", "Times New Roman", "Regular", {0x25CF: "g1", 0x41: "g2"})
    # A run of a Coptic letter and an ideographic space: the lone face has the
    # letter only, each face of the two-file family has both.
    make(f"{out}/run-a-lone.ttf", "Fixture Lone", "Regular", {0x2C83: "g1"})
    make(f"{out}/run-duo-bold.ttf", "Fixture Duo", "Bold", {0x2C83: "g1", 0x3000: "g2"},
         weight=700)
    make(f"{out}/run-duo.ttf", "Fixture Duo", "Regular", {0x2C83: "g1", 0x3000: "g2"})


if __name__ == "__main__":
    main(sys.argv[1])
