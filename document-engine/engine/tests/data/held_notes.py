#!/usr/bin/env python3
"""Writes held-notes.docx: a three-page report with footnotes, an endnote, a
text box, "Strana PAGE z NUMPAGES" in the footer (the cached results say 1),
its own Title and Heading 1 styles and 11 pt defaults. With --convert, the
office suite then makes held-notes.odt and held-notes.rtf of it, and pandoc
makes held-notes-pandoc.docx, .odt and .rtf of held-notes.md: the copies
that the side-format tests read against the .docx.

    python3 held_notes.py [--convert]   (in the folder the files go to)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
DRAWING_NS = ('xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
              'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
              'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')

WORDS = ("Výsledky čtvrtletí ukazují stálý růst tržeb ve všech regionech, kde společnost působí. "
         "Náklady zůstaly pod plánem a zásoby se snížily o desetinu proti loňsku. "
         "Oddělení prodeje navrhuje rozšířit nabídku služeb a posílit podporu zákazníků. ")


def run(text, extra=""):
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (extra, text)


def para(content, style=None):
    ppr = '<w:pPr><w:pStyle w:val="%s"/></w:pPr>' % style if style else ""
    return "<w:p>%s%s</w:p>" % (ppr, content)


def note_ref(kind, n):
    tag = "footnoteReference" if kind == "footnote" else "endnoteReference"
    style = "FootnoteReference" if kind == "footnote" else "EndnoteReference"
    return '<w:r><w:rPr><w:rStyle w:val="%s"/></w:rPr><w:%s w:id="%d"/></w:r>' % (style, tag, n)


def text_box():
    emu = 12700
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
            'relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/>'
            '<wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
            '<wp:wrapTopAndBottom/><wp:docPr id="1" name="Rámeček 1"/><wp:cNvGraphicFramePr/>'
            '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
            '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>'
            '<a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
            '<wps:txbx><w:txbxContent>%s%s</w:txbxContent></wps:txbx>'
            '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" '
            'anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic>'
            '</wp:anchor></w:drawing></w:r>') % (
                300 * emu, 72 * emu, 300 * emu, 72 * emu,
                para(run("Shrnutí v rámečku: tržby vzrostly o osm procent.")),
                para(run("Druhý řádek rámečku.")))


def document():
    body = [para(run("Zpráva o čtvrtletí"), "Title"), para(run("Úvod"), "Heading1")]
    note = 0
    for i in range(14):
        content = run("%d. %s" % (i + 1, WORDS * 2))
        if i % 3 == 0:
            note += 1
            content += note_ref("footnote", note) + run(" Další věta po poznámce.")
        if i == 6:
            content += note_ref("endnote", 1)
        body.append(para(content))
        if i == 4:
            body.append(para(text_box() + run("Odstavec s rámečkem.")))
            body.append(para(""))
            body.append(para(""))
            body.append(para(run("Výhled"), "Heading1"))
    sect = ('<w:sectPr><w:footerReference w:type="default" r:id="rIdFooter"/>'
            '<w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" '
            'w:footer="720" w:gutter="0"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s %s><w:body>%s%s</w:body>'
            '</w:document>') % (W, DRAWING_NS, "".join(body), sect), note


def field(instr, cached):
    return ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> %s </w:instrText>'
            '</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>%s<w:r><w:fldChar w:fldCharType="end"/></w:r>'
            % (instr, run(cached)))


def footer():
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:ftr %s>%s</w:ftr>'
            % (W, para(run("Strana ") + field("PAGE", "1") + run(" z ") + field("NUMPAGES", "1"), "Footer")))


def notes(kind, count):
    tag = kind
    ref = "footnoteRef" if kind == "footnote" else "endnoteRef"
    text_style = "FootnoteText" if kind == "footnote" else "EndnoteText"
    ref_style = "FootnoteReference" if kind == "footnote" else "EndnoteReference"
    single = '<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
    out = ['<w:%s w:type="separator" w:id="-1"><w:p>%s<w:r><w:separator/></w:r></w:p></w:%s>' % (tag, single, tag),
           '<w:%s w:type="continuationSeparator" w:id="0"><w:p>%s<w:r><w:continuationSeparator/></w:r></w:p></w:%s>'
           % (tag, single, tag)]
    for n in range(1, count + 1):
        words = ("Poznámka číslo %d vysvětluje, odkud čísla pocházejí a jak byla spočtena. " % n) * (1 + n % 2)
        out.append('<w:%s w:id="%d">%s</w:%s>' % (
            tag, n, para('<w:r><w:rPr><w:rStyle w:val="%s"/></w:rPr><w:%s/></w:r>' % (ref_style, ref) +
                         run(" " + words.strip()), text_style), tag))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:%ss %s>%s</w:%ss>'
            % (tag, W, "".join(out), tag))


STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles %s>
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif" w:eastAsia="Liberation Serif"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="cs-CZ"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="480" w:after="120"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:color w:val="1F3864"/><w:sz w:val="48"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:spacing w:after="240"/><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="64"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0"/><w:jc w:val="center"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:rPr><w:sz w:val="20"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="EndnoteText"><w:name w:val="endnote text"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:rPr><w:sz w:val="20"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="EndnoteReference"><w:name w:val="endnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>
</w:styles>''' % W

CONTENT_TYPES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>
<Override PartName="/word/endnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml"/>
<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>
</Types>'''

RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>'''

DOC_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rIdFoot" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>
<Relationship Id="rIdEnd" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes" Target="endnotes.xml"/>
<Relationship Id="rIdFooter" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>
</Relationships>'''


def write_docx(path):
    doc, footnotes = document()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
                           ("word/_rels/document.xml.rels", DOC_RELS), ("word/document.xml", doc),
                           ("word/styles.xml", STYLES), ("word/footnotes.xml", notes("footnote", footnotes)),
                           ("word/endnotes.xml", notes("endnote", 1)), ("word/footer1.xml", footer())):
            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data.encode("utf-8"))


def main():
    write_docx("held-notes.docx")
    if "--convert" in sys.argv:
        profile = tempfile.mkdtemp(prefix="held-notes-profile")
        try:
            for fmt in ("odt", "rtf"):
                subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                "--convert-to", fmt, "--outdir", os.getcwd(), "held-notes.docx"],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        for fmt in ("docx", "odt", "rtf"):
            subprocess.run(["pandoc", "-s", "held-notes.md", "-o", "held-notes-pandoc." + fmt], check=True)


if __name__ == "__main__":
    main()
