#!/usr/bin/env python3
"""Writes the held-readers-*.docx files, one construct each, that the side
readers are held to: a table of eight columns and thirteen rows, a table whose
first paragraph starts a new page, lists that continue and nest with a
heading level that shows no number, notes in the file's own note style, text
frames that grow with their text (with a border, a fill and a place of their
own), table cells with padding, a date field kept as it was typed, a linked
picture whose file is missing, a table of contents of fifty entries and
sections of one, two and three columns. A report whose title stands in a
section of its own is written as flat OpenDocument instead. With --convert,
the office suite then makes the .doc, .odt and .rtf of each (and of the
report its .docx too).

    python3 held_readers.py [--convert] [NAME...]   (in the folder the files go to)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"')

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
    """cell_margin: the padding of every cell as (top, left, bottom, right) in twips."""
    width = 9000 // cols
    margins = ""
    if cell_margin is not None:
        margins = ('<w:tblCellMar><w:top w:w="%d" w:type="dxa"/><w:left w:w="%d" w:type="dxa"/>'
                   '<w:bottom w:w="%d" w:type="dxa"/><w:right w:w="%d" w:type="dxa"/></w:tblCellMar>'
                   % cell_margin)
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


def page_frame(n, width, x, y, lines):
    """A frame of `width` twips placed on the page: `x` is its place across
    (an offset or an alignment), y twips from the page's top edge."""
    text = " ".join("Rámeček na stránce %d, řádek %d: %s." % (n + 1, i + 1, WORDS.split(".")[i % 2].strip())
                    for i in range(lines))
    sides = "".join('<w:%s w:val="single" w:sz="8" w:space="4" w:color="1F4E79"/>' % side
                    for side in ("top", "left", "bottom", "right"))
    return para(run(text), None,
                '<w:framePr w:w="%d" w:hAnchor="page" %s w:vAnchor="page" w:y="%d" w:wrap="around"/>'
                '<w:pBdr>%s</w:pBdr><w:shd w:val="clear" w:color="auto" w:fill="DDEBF7"/>' % (width, x, y, sides))


def linked_picture(n, width_in, height_in):
    cx, cy = int(width_in * 914400), int(height_in * 914400)
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%d" cy="%d"/>'
            '<wp:docPr id="%d" name="Obrázek %d"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:nvPicPr><pic:cNvPr id="%d" name="chybi.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:link="rIdLink%d"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
            '</wp:inline></w:drawing></w:r>' % (cx, cy, n, n, n, n, cx, cy))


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
        # Three levels that go down and up again, a top-level item after
        # deeper ones (it numbers on), a second level that starts again under
        # each new top-level item, and a list broken by a paragraph that
        # numbers on.
        out = [numbered(run("Přehled"), 2, 0, "Heading1")]
        for i in range(5):
            out.append(numbered(run("Bod %d prvního seznamu." % (i + 1)), 1, 0))
            if i in (1, 3):
                out.append(numbered(run("Podbod pod bodem %d zde." % (i + 1)), 1, 1))
                out.append(numbered(run("Další podbod pod bodem %d zde." % (i + 1)), 1, 1))
            if i == 1:
                out.append(numbered(run("Třetí úroveň, první."), 1, 2))
                out.append(numbered(run("Třetí úroveň, druhá."), 1, 2))
                out.append(numbered(run("Zpět na druhé úrovni."), 1, 1))
        out.append(para(run("Odstavec mezi částmi seznamu. " + WORDS)))
        out.append(numbered(run("Výhled"), 2, 0, "Heading1"))
        for i in range(2):
            out.append(numbered(run("Bod pokračuje po přerušení."), 1, 0))
        out.append(numbered(run("Podbod v pokračování."), 1, 1))
        return out, notes
    if name == "lists-restart":
        # A second instance of a list, which starts again at 1 where the
        # first one numbers on.
        out = [numbered(run("Bod %d prvního seznamu." % (i + 1)), 1, 0) for i in range(3)]
        out.append(numbered(run("Podbod prvního seznamu."), 1, 1))
        out.append(para(run("Nový seznam začíná znovu od jedné.")))
        for i in range(3):
            out.append(numbered(run("Bod %d nového seznamu." % (i + 1)), 3, 0))
        out.append(numbered(run("Podbod nového seznamu."), 3, 1))
        return out, notes
    if name == "notes-style":
        out = []
        for i in range(4):
            notes.append("Poznámka %d ve vlastním stylu souboru. %s" % (i + 1, WORDS))
            out.append(para(run("%d. %s" % (i + 1, WORDS)) + note_ref(i + 1)))
        return out, notes
    if name == "notes-base":
        out = []
        for i in range(3):
            notes.append("Poznámka %d bere velikost ze stylu Normální. %s" % (i + 1, WORDS))
            out.append(para(run("%d. %s" % (i + 1, WORDS)) + note_ref(i + 1)))
        return out, notes
    if name == "frames-page":
        # Frames placed on the page rather than at their paragraph: one at
        # the right edge at a height of its own, the text running round it,
        # and a narrow one at the left margin further down; the body keeps
        # its place on page 1 beside them.
        out = [page_frame(0, 3200, 'w:xAlign="right"', 1700, 6),
               page_frame(1, 2400, 'w:x="1134"', 9000, 4)]
        for i in range(9):
            out.append(para(run("Odstavec %d vedle rámečků. %s" % (i + 1, WORDS))))
        return out, notes
    if name == "linked-picture":
        # A picture the file links to rather than holds, whose file is not
        # there: its frame still takes its room on the page.
        out = [para(run("Obrázek propojený se souborem, který chybí:"))]
        out.append(para(linked_picture(1, 3.0, 4.0)))
        for i in range(16):
            out.append(para(run("Odstavec %d pod obrázkem. %s" % (i + 1, WORDS))))
        return out, notes
    if name == "frames":
        out = []
        for i in range(6):
            out.append(frame(i, 600 * (i % 3), 3 + i % 3))
            out.append(para(run("Odstavec %d za rámečkem. %s" % (i + 1, WORDS))))
        return out, notes
    if name == "cell-padding":
        return [para(run("Tabulka s odsazením v buňkách.")),
                table(24, 3, lambda r, c: "Řádek %d, sloupec %d" % (r + 1, c + 1), cell_margin=(57, 624, 170, 340)),
                para(run("Za tabulkou."))], notes
    if name == "date-field":
        return [para(run("Datum podpisu: ") + field('DATE \\@ "M/d/yy"', "12/31/25", lock=True) + run(" platí.")),
                para(run(WORDS))], notes
    if name == "toc":
        # A table of contents as word processors write it: one field over
        # fifty entries, each entry a link to its heading's bookmark with
        # the page number a field of its own, then the headings.
        out = [para(run("Obsah"), "TOCHeading")]
        for i in range(50):
            entry = ('<w:hyperlink w:anchor="_Toc%d" w:history="1">%s<w:r><w:tab/></w:r>%s</w:hyperlink>'
                     % (i + 1, run("Kapitola %d" % (i + 1)),
                        field("PAGEREF _Toc%d \\h" % (i + 1), str(2 + i // 6))))
            if i == 0:
                entry = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">'
                         ' TOC \\o "1-3" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/>'
                         '</w:r>' + entry)
            if i == 49:
                entry += '<w:r><w:fldChar w:fldCharType="end"/></w:r>'
            out.append(para(entry, "TOC1", '<w:tabs><w:tab w:val="right" w:leader="dot" w:pos="9628"/></w:tabs>'))
        for i in range(50):
            heading = ('<w:bookmarkStart w:id="%d" w:name="_Toc%d"/>%s<w:bookmarkEnd w:id="%d"/>'
                       % (i, i + 1, run("Kapitola %d" % (i + 1)), i))
            out.append(para(heading, "Heading1", '<w:pageBreakBefore/>' if i % 6 == 0 else ""))
            out.append(para(run(WORDS)))
        return out, notes
    if name == "columns":
        # Sections of one, two, three, two and one column, each after a
        # continuous break; the two-column ones have a rule between their
        # columns, the second of them columns of unequal widths.
        layouts = ['<w:cols w:space="720"/>',
                   '<w:cols w:num="2" w:space="720" w:sep="1"/>',
                   '<w:cols w:num="3" w:space="567"/>',
                   '<w:cols w:num="2" w:space="567" w:sep="1" w:equalWidth="0">'
                   '<w:col w:w="6000" w:space="567"/><w:col w:w="3071"/></w:cols>']
        out = []
        for k, cols in enumerate(layouts):
            for i in range(3 + 2 * k):
                out.append(para(run("Oddíl %d, odstavec %d. %s" % (k + 1, i + 1, WORDS))))
            out[-1] = out[-1].replace("<w:p>", "<w:p><w:pPr><w:sectPr>%s%s%s</w:sectPr></w:pPr>" % (
                "" if k == 0 else '<w:type w:val="continuous"/>', PAGE, cols), 1)
        for i in range(3):
            out.append(para(run("Oddíl 5, odstavec %d. %s" % (i + 1, WORDS))))
        return out, notes
    raise ValueError(name)


PAGE = ('<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" '
        'w:header="709" w:footer="709" w:gutter="0"/>')
# The last section of a construct, where it is not the plain page.
LAST_SECTION = {"columns": '<w:sectPr><w:type w:val="continuous"/>%s</w:sectPr>' % PAGE}


def report_fodt():
    """A report as the office suite's own templates make one: the page's
    header and footer, and the title in a section of its own at the start,
    which the .doc writer ends with a continuous section break."""
    body = ('<text:section text:style-name="Sect1" text:name="Titul"><text:p text:style-name="P1">'
            'Zpráva o hospodaření</text:p><text:p>Úvod zprávy.</text:p></text:section>')
    body += "".join("<text:p>Odstavec %d zprávy. %s%s</text:p>" % (i + 1, WORDS, WORDS) for i in range(40))
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Sect1" style:family="section"><style:section-properties text:dont-balance-text-columns="false"/></style:style>
<style:style style:name="P1" style:family="paragraph"><style:text-properties fo:font-size="20pt" fo:font-weight="bold"/></style:style>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1cm" fo:margin-bottom="1cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.5cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.5cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Záhlaví zprávy</text:p></style:header><style:footer><text:p>Zápatí zprávy</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>%s</office:text></office:body></office:document>
""" % body


# Constructs written as flat OpenDocument, whose .docx the office suite
# makes too.
FLAT_SOURCES = {"headers": report_fodt}


NAMES = ("wide-table", "table-break", "lists", "lists-restart", "notes-style", "notes-base", "frames", "frames-page",
         "cell-padding", "date-field", "linked-picture", "toc", "columns")

NUMBERING = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:numbering %s>
<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>
<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>
<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%%1.%%2."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="1440" w:hanging="540"/></w:pPr></w:lvl>
<w:lvl w:ilvl="2"><w:start w:val="1"/><w:numFmt w:val="lowerRoman"/><w:lvlText w:val="%%3)"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="2160" w:hanging="360"/></w:pPr></w:lvl>
</w:abstractNum>
<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="multilevel"/>
<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="none"/><w:lvlText w:val=""/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="0" w:firstLine="0"/></w:pPr></w:lvl>
</w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>
<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>
</w:numbering>''' % W

STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles %s>
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif" w:eastAsia="Liberation Serif"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="cs-CZ"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>%s</w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="120"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>%s</w:style>
<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>
</w:styles>'''


TOC_STYLES = '''<w:style w:type="paragraph" w:styleId="TOCHeading"><w:name w:val="TOC Heading"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:spacing w:after="40"/></w:pPr></w:style>
'''


def styles(name):
    """The styles of one construct: the notes of notes-base take their size
    from Normal, those of the others from their own style; a table of
    contents has the styles of its heading and entries."""
    if name == "notes-base":
        return STYLES % (W, '<w:rPr><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr>', "")
    out = STYLES % (W, "", '<w:rPr><w:sz w:val="24"/></w:rPr>')
    if name == "toc":
        out = out.replace("</w:styles>", TOC_STYLES + "</w:styles>")
    return out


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
<Relationship Id="rIdLink1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="chybi/obrazek.png" TargetMode="External"/>
</Relationships>'''


def write_docx(name):
    body, notes = body_of(name)
    sect = LAST_SECTION.get(name, '<w:sectPr>%s</w:sectPr>' % PAGE)
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s%s</w:body>'
           '</w:document>') % (W, "".join(body), sect)
    path = "held-readers-%s.docx" % name
    parts = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
             ("word/_rels/document.xml.rels", DOC_RELS), ("word/document.xml", doc),
             ("word/styles.xml", styles(name)), ("word/numbering.xml", NUMBERING),
             ("word/footnotes.xml", footnotes(notes))]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in parts:
            z.writestr(zipfile.ZipInfo(part, (2024, 1, 1, 0, 0, 0)), data.encode("utf-8"))
    return path


def main():
    # Names given after the options write and convert those constructs alone.
    chosen = [a for a in sys.argv[1:] if not a.startswith("--")] or NAMES + tuple(FLAT_SOURCES)
    paths = [write_docx(name) for name in chosen if name not in FLAT_SOURCES]
    flat = []
    for name in chosen:
        if name in FLAT_SOURCES:
            flat.append("held-readers-%s.fodt" % name)
            with open(flat[-1], "w", encoding="utf-8") as f:
                f.write(FLAT_SOURCES[name]())
    if "--convert" in sys.argv:
        profile = tempfile.mkdtemp(prefix="held-readers-profile")
        try:
            # A flat source is the source of every copy, its .docx included.
            for fmt in ("docx", "doc", "odt", "rtf") if flat else ():
                subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                "--convert-to", fmt, "--outdir", os.getcwd()] + flat,
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for fmt in ("doc", "odt", "rtf") if paths else ():
                subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                "--convert-to", fmt, "--outdir", os.getcwd()] + paths,
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if "date-field" in chosen:
                subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                "--convert-to", "fodt", "--outdir", os.getcwd(), "held-readers-date-field.docx"],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        other_writers(chosen)


def rewrite_odt(source, target, change, more=()):
    """A copy of an .odt whose content.xml and styles.xml `change` rewrites,
    with the (name, bytes) entries of `more` added."""
    with zipfile.ZipFile(source) as z_in, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z_out:
        for info in z_in.infolist():
            data = z_in.read(info)
            if info.filename in ("content.xml", "styles.xml"):
                data = change(data.decode("utf-8")).encode("utf-8")
            elif info.filename == "META-INF/manifest.xml" and more:
                data = data.decode("utf-8").replace("</manifest:manifest>", "".join(
                    '<manifest:file-entry manifest:full-path="%s" manifest:media-type="image/png"/>' % name
                    for name, _ in more) + "</manifest:manifest>").encode("utf-8")
            z_out.writestr(info, data, zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED)
        for name, data in more:
            z_out.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data)


def page_anchored(xml):
    """The frames of the first paragraph anchored to page 1 instead, standing
    before the body's first paragraph as writers of that form put them."""
    xml = re.sub(r' style:(vertical|horizontal)-(pos|rel)="[a-z-]*"', "", xml)
    if "<office:text>" not in xml:
        return xml
    frames = re.findall(r"<draw:frame .*?</draw:frame>", xml)
    for f in frames:
        xml = xml.replace(f, "", 1)
    frames = [f.replace('text:anchor-type="paragraph"', 'text:anchor-type="page" text:anchor-page-number="1"')
              for f in frames]
    # Such writers place a frame by its offsets from the page alone: the
    # frame at the right edge gets the offset its alignment gives.
    frames = [f if "svg:x=" in f else f.replace(' svg:y=', ' svg:x="%.4fin" svg:y=' % (11906 / 1440 - float(
        re.search(r'svg:width="([0-9.]+)in"', f).group(1))), 1) for f in frames]
    return xml.replace("</text:sequence-decls>", "</text:sequence-decls>" + "".join(frames), 1)


def grey_png(side=8):
    """A grey square picture of `side` pixels."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\xa0" * side for _ in range(side))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def page_anchored_through(xml):
    """As `page_anchored`, but the frames keep their place against the page
    and let the text run through them, as writers of that form give them,
    and a picture as large as most of the page lies behind the text."""
    xml = xml.replace('style:wrap="parallel"', 'style:wrap="run-through" style:run-through="foreground"')
    if "<office:text>" not in xml:
        return xml
    xml = xml.replace("</office:automatic-styles>",
                      '<style:style style:name="frBehind" style:family="graphic"><style:graphic-properties '
                      'style:wrap="run-through" style:run-through="background" style:vertical-pos="from-top" '
                      'style:vertical-rel="page" style:horizontal-pos="from-left" style:horizontal-rel="page"/>'
                      '</style:style></office:automatic-styles>', 1)
    xml = xml.replace("</text:sequence-decls>",
                      '</text:sequence-decls><draw:frame draw:style-name="frBehind" draw:name="Hlavicka" '
                      'text:anchor-type="page" text:anchor-page-number="1" svg:x="0.5in" svg:y="0.5in" '
                      'svg:width="7in" svg:height="9in" draw:z-index="0"><draw:image xlink:href="Pictures/hlavicka.png" '
                      'xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame>', 1)
    frames = re.findall(r"<draw:frame .*?</draw:frame>", xml)
    for f in frames:
        xml = xml.replace(f, "", 1)
    frames = [f.replace('text:anchor-type="paragraph"', 'text:anchor-type="page" text:anchor-page-number="1"')
              for f in frames]
    return xml.replace("</text:sequence-decls>", "</text:sequence-decls>" + "".join(frames), 1)


def older_list_levels(xml):
    """List levels in the older form: the label's room and its distance from
    the margin (text:min-label-width, text:space-before) in place of the
    label alignment's indent and hanging."""
    def level(m):
        hanging = float(m.group(1))
        indent = float(m.group(2))
        return ('<style:list-level-properties text:space-before="%.4fin" text:min-label-width="%.4fin"/>'
                % (indent - hanging, hanging))
    return re.sub(r'<style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
                  r'<style:list-level-label-alignment [^>]*?fo:text-indent="-([0-9.]+)in" fo:margin-left="([0-9.]+)in"/>'
                  r'</style:list-level-properties>', level, xml)


def other_writers(chosen):
    """The forms other writers give the same constructs, made from the office
    suite's copies: frames anchored to the page, list levels of the older
    form, and a note style that gives no size and takes Normal's."""
    if "frames-page" in chosen:
        rewrite_odt("held-readers-frames-page.odt", "held-readers-frames-page.page.odt", page_anchored)
        rewrite_odt("held-readers-frames-page.odt", "held-readers-frames-page.through.odt", page_anchored_through,
                    [("Pictures/hlavicka.png", grey_png())])
    if "lists" in chosen:
        rewrite_odt("held-readers-lists.odt", "held-readers-lists.older.odt", older_list_levels)
    if "notes-base" not in chosen:
        return
    with open("held-readers-notes-base.rtf", encoding="latin-1") as f:
        rtf = f.read()
    note = re.search(r"\\s(\d+)\\sbasedon0[^;{}]*? Footnote;", rtf)
    number = note.group(1)
    style = re.sub(r"\\fs\d+", "", note.group(0)).replace("\\s%s\\" % number, "\\s258\\", 1)
    rtf = rtf.replace(note.group(0), style).replace("\\s%s\\" % number, "\\s258\\")
    # and the notes' paragraphs give no size of their own either
    rtf = re.sub(r"(\\footnote \\chftn\\pard\\plain \\s258[^{]*?)\\fs\d+", r"\1", rtf)
    with open("held-readers-notes-base.based.rtf", "w", encoding="latin-1") as f:
        f.write(rtf)


if __name__ == "__main__":
    main()
