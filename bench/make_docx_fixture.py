#!/usr/bin/python3
"""Makes the long benchmark document: about 300 pages of headings, bulleted and
numbered lists and body text taken from the licence texts on this machine,
formatted as documents are: paragraph and character styles of its own, tables
with merged cells, sections of both orientations with their own headers and
footers, footnotes and comments.

python3-docx writes the document (the notes and comments as parts of their
own), then the office suite opens it headless and saves it again as .docx and
as Word 2003 XML, so the files carry a word processor's markup (styles,
settings, run properties, revision ids) and not only python-docx's.

    make_docx_fixture.py OUT.docx

Beside OUT.docx it writes OUT.xml, the same document as Word 2003 XML. The
result is cached: OUT.docx.stamp holds a hash of this script, and while it
matches and both files exist nothing is made again.  Exit status 0 means both
are ready.
"""
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

PARAGRAPHS = 3600  # about 300 Letter pages at the default styles
TABLE_EVERY = 60  # paragraphs between tables
SECTION_EVERY = 600  # paragraphs between section breaks
NOTE_EVERY = 50  # paragraphs between footnotes
COMMENT_EVERY = 70  # paragraphs between comments

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def script_hash():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def licence_paragraphs():
    out = []
    for path in sorted(glob.glob("/usr/share/common-licenses/*")):
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        # Control characters (form feeds in some licences) are not XML text.
        text = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", text)
        for block in text.split("\n\n"):
            block = " ".join(block.split())
            if block:
                out.append(block)
    return out


def add_styles(d):
    from docx.enum.style import WD_STYLE_TYPE
    from docx.shared import Pt, RGBColor

    body = d.styles.add_style("Bench Body", WD_STYLE_TYPE.PARAGRAPH)
    body.base_style = d.styles["Normal"]
    body.font.name = "DejaVu Serif"
    body.font.size = Pt(10.5)
    body.paragraph_format.space_after = Pt(4)
    body.paragraph_format.first_line_indent = Pt(12)
    strong = d.styles.add_style("Bench Strong", WD_STYLE_TYPE.CHARACTER)
    strong.font.bold = True
    strong.font.color.rgb = RGBColor(0x1F, 0x3A, 0x70)


def add_table(d, words, n):
    t = d.add_table(rows=4, cols=3)
    t.style = d.styles["Table Grid"]
    for r, row in enumerate(t.rows):
        for c, cell in enumerate(row.cells):
            cell.text = " ".join(words[(r * 3 + c) * 2:(r * 3 + c) * 2 + 2]) or str(n)
    t.cell(0, 0).merge(t.cell(0, 1))
    t.cell(1, 2).merge(t.cell(2, 2))


def add_section(d, n):
    from docx.enum.section import WD_ORIENT, WD_SECTION
    from docx.shared import Inches

    s = d.add_section(WD_SECTION.NEW_PAGE)
    wide = n % 2 == 1
    s.orientation = WD_ORIENT.LANDSCAPE if wide else WD_ORIENT.PORTRAIT
    s.page_width, s.page_height = (Inches(11), Inches(8.5)) if wide else (Inches(8.5), Inches(11))
    s.header.is_linked_to_previous = False
    s.header.paragraphs[0].text = "Section %d header" % (n + 1)
    s.footer.is_linked_to_previous = False
    s.footer.paragraphs[0].text = "Section %d footer" % (n + 1)


def add_story_parts(d, notes, comments):
    """The footnotes and comments parts, with the main part's relationships to them."""
    from docx.opc.constants import CONTENT_TYPE as CT, RELATIONSHIP_TYPE as RT
    from docx.opc.packuri import PackURI
    from docx.opc.part import Part
    from xml.sax.saxutils import escape

    def para(text):
        return '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % escape(text)

    xml = ['<w:footnotes xmlns:w="%s">' % W,
           '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>',
           '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
           '</w:footnote>']
    for i, text in notes:
        xml.append('<w:footnote w:id="%d">%s</w:footnote>' % (i, para(text)))
    xml.append("</w:footnotes>")
    part = Part(PackURI("/word/footnotes.xml"), CT.WML_FOOTNOTES, "".join(xml).encode(), d.part.package)
    d.part.relate_to(part, RT.FOOTNOTES)
    xml = ['<w:comments xmlns:w="%s">' % W]
    for i, text in comments:
        xml.append('<w:comment w:id="%d" w:author="Reviewer %d" w:initials="R%d" w:date="2024-05-01T10:00:00Z">%s'
                   '</w:comment>' % (i, i % 3, i % 3, para(text)))
    xml.append("</w:comments>")
    part = Part(PackURI("/word/comments.xml"), CT.WML_COMMENTS, "".join(xml).encode(), d.part.package)
    d.part.relate_to(part, RT.COMMENTS)


def mark_note(p, i):
    from docx.oxml import parse_xml

    p._p.append(parse_xml('<w:r xmlns:w="%s"><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                          '<w:footnoteReference w:id="%d"/></w:r>' % (W, i)))


def mark_comment(p, i):
    from docx.oxml import parse_xml

    p._p.insert(1 if p._p.pPr is not None else 0, parse_xml('<w:commentRangeStart xmlns:w="%s" w:id="%d"/>' % (W, i)))
    p._p.append(parse_xml('<w:commentRangeEnd xmlns:w="%s" w:id="%d"/>' % (W, i)))
    p._p.append(parse_xml('<w:r xmlns:w="%s"><w:commentReference w:id="%d"/></w:r>' % (W, i)))


def write_source(path):
    import docx

    paras = licence_paragraphs()
    if not paras:
        raise SystemExit("no licence texts under /usr/share/common-licenses")
    d = docx.Document()
    d.core_properties.title = "Licence texts"
    add_styles(d)
    d.sections[0].header.paragraphs[0].text = "Section 1 header"
    d.sections[0].footer.paragraphs[0].text = "Section 1 footer"
    notes, comments = [], []
    n = 0
    while n < PARAGRAPHS:
        for i, text in enumerate(paras):
            if n >= PARAGRAPHS:
                break
            if n and n % SECTION_EVERY == 0:
                add_section(d, n // SECTION_EVERY)
            if n and n % TABLE_EVERY == 0:
                add_table(d, text.split(" "), n)
            if i % 40 == 0:
                p = d.add_heading(text[:70], 1)
            elif i % 13 == 0:
                p = d.add_heading(text[:70], 2 + (i // 13) % 2)
            elif i % 5 == 0:
                p = d.add_paragraph(text[:240], style="List Bullet")
            elif i % 11 == 0:
                p = d.add_paragraph(text[:240], style="List Number")
            elif i % 9 == 0:
                # A paragraph of several runs: plain, bold, styled and italic words.
                p = d.add_paragraph(style="Bench Body")
                words = text.split(" ")
                third = max(1, len(words) // 3)
                p.add_run(" ".join(words[:third]) + " ")
                p.add_run(" ".join(words[third:2 * third]) + " ").bold = True
                p.add_run("(styled) ", style="Bench Strong")
                p.add_run(" ".join(words[2 * third:])).italic = True
            elif i % 2 == 0:
                p = d.add_paragraph(text, style="Bench Body")
            else:
                p = d.add_paragraph(text)
            if n % NOTE_EVERY == 7:
                notes.append((len(notes) + 1, text[:120]))
                mark_note(p, notes[-1][0])
            if n % COMMENT_EVERY == 11:
                comments.append((len(comments), text[:80]))
                mark_comment(p, comments[-1][0])
            n += 1
    add_story_parts(d, notes, comments)
    d.save(path)


def resave_with_office_suite(source, out_dir, work, to="docx"):
    profile = os.path.join(work, "profile")
    cmd = [
        "soffice",
        "-env:UserInstallation=file://" + profile,
        "--headless",
        "--convert-to",
        to,
        "--outdir",
        out_dir,
        source,
    ]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = os.path.abspath(sys.argv[1])
    stamp = out + ".stamp"
    older = os.path.splitext(out)[0] + ".xml"
    want = script_hash()
    if os.path.exists(out) and os.path.exists(older) and os.path.exists(stamp):
        with open(stamp) as f:
            if f.read().strip() == want:
                return
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sevo-docx-fixture-") as work:
        source = os.path.join(work, "long.docx")
        write_source(source)
        saved_dir = os.path.join(work, "saved")
        os.makedirs(saved_dir)
        resave_with_office_suite(source, saved_dir, work)
        saved = os.path.join(saved_dir, "long.docx")
        if not os.path.exists(saved):
            raise SystemExit("the office suite wrote no document")
        # The office suite's Word 2003 XML of its own .docx.
        older_dir = os.path.join(work, "older")
        os.makedirs(older_dir)
        resave_with_office_suite(saved, older_dir, work, "xml:MS Word 2003 XML")
        older_saved = os.path.join(older_dir, "long.xml")
        if not os.path.exists(older_saved):
            raise SystemExit("the office suite wrote no Word 2003 XML")
        shutil.move(saved, out + ".tmp")
        os.replace(out + ".tmp", out)
        shutil.move(older_saved, older + ".tmp")
        os.replace(older + ".tmp", older)
    with open(stamp, "w") as f:
        f.write(want + "\n")


if __name__ == "__main__":
    main()
