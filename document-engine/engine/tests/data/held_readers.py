#!/usr/bin/env python3
"""Writes the held-readers-*.docx files, one construct each, that the side
readers are held to: a table of eight columns and thirteen rows, a table whose
first paragraph starts a new page, lists that continue and nest with a
heading level that shows no number, notes in the file's own note style, text
frames that grow with their text (with a border, a fill and a place of their
own), table cells with padding, and a date field kept as it was typed. With
--convert, the office suite then makes the .doc, .odt and .rtf of each.

    python3 held_readers.py [--convert]   (in the folder the files go to)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')

WORDS = ("Výsledky čtvrtletí ukazují stálý růst tržeb ve všech regionech, kde společnost působí. "
         "Náklady zůstaly pod plánem a zásoby se snížily o desetinu proti loňsku. ")


def run(text, rpr=""):
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % ("<w:rPr>%s</w:rPr>" % rpr if rpr else "", text)


def para(content, style=None, ppr=""):
    inner = ('<w:pStyle w:val="%s"/>' % style if style else "") + ppr
    return "<w:p>%s%s</w:p>" % ("<w:pPr>%s</w:pPr>" % inner if inner else "", content)


def numbered(content, num, level, style=None):
    return para(content, style, '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (level, num))


BORDERS = ('<w:tblBorders>' + "".join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % side
                                      for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
           + '</w:tblBorders>')


def table(rows, cols, text, first_ppr="", cell_margin=None):
    width = 9000 // cols
    margins = ""
    if cell_margin is not None:
        margins = ('<w:tblCellMar><w:top w:w="%d" w:type="dxa"/><w:left w:w="%d" w:type="dxa"/>'
                   '<w:bottom w:w="%d" w:type="dxa"/><w:right w:w="%d" w:type="dxa"/></w:tblCellMar>'
                   % ((cell_margin,) * 4))
    out = ['<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/>%s%s<w:tblLayout w:type="fixed"/></w:tblPr>'
           '<w:tblGrid>%s</w:tblGrid>' % (BORDERS, margins, "".join('<w:gridCol w:w="%d"/>' % width
                                                                    for _ in range(cols)))]
    for r in range(rows):
        out.append("<w:tr>")
        for c in range(cols):
            ppr = first_ppr if r == 0 and c == 0 else ""
            out.append('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>'
                       % (width, para(run(text(r, c)), None, ppr)))
        out.append("</w:tr>")
    out.append("</w:tbl>")
    return "".join(out)


def frame(n, x_twips, lines):
    """A paragraph in a frame of its own: 4000 twips wide, as tall as its text,
    with a red border and a yellow fill, set off x_twips from the column."""
    text = " ".join("Rámeček %d, řádek %d: %s." % (n + 1, i + 1, WORDS.split(".")[i % 2].strip()) for i in range(lines))
    sides = "".join('<w:%s w:val="single" w:sz="8" w:space="4" w:color="C00000"/>' % side
                    for side in ("top", "left", "bottom", "right"))
    return para(run(text), None,
                '<w:framePr w:w="4000" w:hAnchor="text" w:x="%d" w:y="1" w:wrap="around" w:vAnchor="text"/>'
                '<w:pBdr>%s</w:pBdr><w:shd w:val="clear" w:color="auto" w:fill="FFF2CC"/>' % (x_twips, sides))


def field(instr, cached, lock=False):
    return ('<w:r><w:fldChar w:fldCharType="begin"%s/></w:r><w:r><w:instrText xml:space="preserve"> %s </w:instrText>'
            '</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>%s<w:r><w:fldChar w:fldCharType="end"/></w:r>'
            % (' w:fldLock="1"' if lock else "", instr, run(cached)))


def note_ref(n):
    return '<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="%d"/></w:r>' % n


def body_of(name):
    """The body paragraphs of one construct, and its footnotes' texts."""
    notes = []
    if name == "wide-table":
        return [para(run("Tabulka o osmi sloupcích.")),
                table(13, 8, lambda r, c: "%s%d" % ("ABCDEFGH"[c], r + 1)),
                para(run("Za tabulkou následuje text."))], notes
    if name == "table-break":
        return [para(run("Úvod na první straně. " + WORDS)),
                table(3, 3, lambda r, c: "Buňka %d-%d" % (r + 1, c + 1), first_ppr="<w:pageBreakBefore/>"),
                para(run("Za tabulkou."))], notes
    if name == "lists":
        out = [numbered(run("Přehled"), 2, 0, "Heading1")]
        for i in range(6):
            out.append(numbered(run("Bod %d prvního seznamu." % (i + 1)), 1, 0))
            if i == 1:
                out.append(numbered(run("Podbod pod druhým bodem."), 1, 1))
                out.append(numbered(run("Další podbod pod druhým bodem."), 1, 1))
        out.append(para(run("Odstavec mezi částmi seznamu. " + WORDS)))
        out.append(numbered(run("Výhled"), 2, 0, "Heading1"))
        for i in range(2):
            out.append(numbered(run("Bod pokračuje po přerušení."), 1, 0))
        out.append(numbered(run("Podbod v pokračování."), 1, 1))
        return out, notes
    if name == "notes-style":
        out = []
        for i in range(4):
            notes.append("Poznámka %d ve vlastním stylu souboru. %s" % (i + 1, WORDS))
            out.append(para(run("%d. %s" % (i + 1, WORDS)) + note_ref(i + 1)))
        return out, notes
    if name == "frames":
        out = []
        for i in range(6):
            out.append(frame(i, 600 * (i % 3), 3 + i % 3))
            out.append(para(run("Odstavec %d za rámečkem. %s" % (i + 1, WORDS))))
        return out, notes
    if name == "cell-padding":
        return [para(run("Tabulka s odsazením v buňkách.")),
                table(24, 3, lambda r, c: "Řádek %d, sloupec %d" % (r + 1, c + 1), cell_margin=283),
                para(run("Za tabulkou."))], notes
    if name == "date-field":
        return [para(run("Datum podpisu: ") + field('DATE \\@ "M/d/yy"', "12/31/25", lock=True) + run(" platí.")),
                para(run(WORDS))], notes
    raise ValueError(name)


NAMES = ("wide-table", "table-break", "lists", "notes-style", "frames", "cell-padding", "date-field")

NUMBERING = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:numbering %s>
<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>
<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>
<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%%1.%%2."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="1440" w:hanging="540"/></w:pPr></w:lvl>
</w:abstractNum>
<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="multilevel"/>
<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="none"/><w:lvlText w:val=""/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="0" w:firstLine="0"/></w:pPr></w:lvl>
</w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>
</w:numbering>''' % W

STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles %s>
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif" w:eastAsia="Liberation Serif"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="cs-CZ"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="120"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:rPr><w:sz w:val="24"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>
</w:styles>''' % W


def footnotes(texts):
    single = '<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
    out = ['<w:footnote w:type="separator" w:id="-1"><w:p>%s<w:r><w:separator/></w:r></w:p></w:footnote>' % single,
           '<w:footnote w:type="continuationSeparator" w:id="0"><w:p>%s<w:r><w:continuationSeparator/></w:r></w:p>'
           '</w:footnote>' % single]
    for n, text in enumerate(texts, 1):
        out.append('<w:footnote w:id="%d">%s</w:footnote>' % (
            n, para('<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r>' + run(" " + text),
                    "FootnoteText")))
    return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:footnotes %s>%s</w:footnotes>' % (
        W, "".join(out))


CONTENT_TYPES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>
<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>
</Types>'''

RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>'''

DOC_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rIdNumbering" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>
<Relationship Id="rIdFoot" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>
</Relationships>'''


def write_docx(name):
    body, notes = body_of(name)
    sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="709" '
            'w:footer="709" w:gutter="0"/></w:sectPr>')
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s%s</w:body>'
           '</w:document>') % (W, "".join(body), sect)
    path = "held-readers-%s.docx" % name
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
                           ("word/_rels/document.xml.rels", DOC_RELS), ("word/document.xml", doc),
                           ("word/styles.xml", STYLES), ("word/numbering.xml", NUMBERING),
                           ("word/footnotes.xml", footnotes(notes))):
            z.writestr(zipfile.ZipInfo(part, (2024, 1, 1, 0, 0, 0)), data.encode("utf-8"))
    return path


def main():
    paths = [write_docx(name) for name in NAMES]
    if "--convert" in sys.argv:
        profile = tempfile.mkdtemp(prefix="held-readers-profile")
        try:
            for fmt in ("doc", "odt", "rtf"):
                subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                "--convert-to", fmt, "--outdir", os.getcwd()] + paths,
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
