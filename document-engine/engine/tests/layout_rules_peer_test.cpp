// Page layout rules against LibreOffice, a table of small files a rule: the
// test writes each file (python-docx, RTF by hand, OpenDocument packages by
// hand), lays it out and saves it as PDF, and LibreOffice makes its PDF of the
// same file; both must show the same pages, each starting and ending with the
// same words. The rules: a keep-with-next chain longer than a page, web
// addresses and paths in narrow cells and columns, the fixed columns of an RTF
// table, the edge of an RTF table and its rows kept whole, RTF paragraphs kept
// together, RTF text kerned in pairs or not, boxed OpenDocument and RTF
// paragraphs, a header without a style, footnotes of a page in columns, notes
// whose paragraphs hang or are spaced, the endnotes of an OpenDocument file,
// widows running on into a wider column, the space before a paragraph moved
// into a column that starts mid-page, a first page of a page style of its own
// without the others' header, orphans, widows and keeps and page breaks after
// a section of columns, a long chain kept with the next from the top of the
// first page, orphans and widows of more than two lines, cells merged over
// rows that a page ends among, centred cells of a row a page cuts, narrow
// tables centred or set to the right, headings numbered by the outline style,
// their labels in a text style of their own, a soft hyphen between the letters
// of a ligature. Both programs see the same few fonts; LibreOffice and poppler
// run as black boxes.
#include <gtest/gtest.h>

#include "pages_peer.hpp"
#include "support.hpp"

namespace layout_rules_peer {

using namespace pages_peer;

// The text is one Python program, joined to the shared prelude that supplies names it uses without
// defining, such as out, W, PAGE, docx and odt. The prelude must come first, as Python runs from
// top to bottom. A closing parenthesis followed directly by a double quote would end the C++ raw
// string early, so no script line may contain that pair. The RTF pages are 6000 twips (300 pt)
// square with margins of 720, which leaves 4560 twips, or 228 pt, for text; that is why full-width
// tables end at \cellx4560.
const std::string WRITE = std::string(SMALL_FILES) + R"(
# Small pages without spacing between paragraphs.
def unspaced(width=300):
    d = docx(width=width)
    pf = d.styles["Normal"].paragraph_format
    pf.space_after = Pt(0); pf.space_before = Pt(0)
    return d

# Keep with next: a chain of one-line paragraphs longer than a page, one
# inside plain text, one of paragraphs of several lines, and none.
def kept(name, n, keep, text=lambda i: "Line %d end%d" % (i, i)):
    d = unspaced()
    for i in range(n):
        d.add_paragraph(text(i)).paragraph_format.keep_with_next = keep(i)
    d.save(out + name)
kept("keep-all.docx", 60, lambda i: True)
kept("keep-none.docx", 60, lambda i: False)
kept("keep-inside.docx", 70, lambda i: 10 <= i < 50)
kept("keep-long.docx", 24, lambda i: i != 23, lambda i: "P%d %s end%d" % (i, W[:40 + 7 * (i % 5)], i))
# Headings kept with the next, with room above and below them, after
# paragraphs of several lines: where two spaces meet only the larger
# stands, so a chain near a page's foot stays there when it fits with each
# meeting counted once.
d = unspaced()
for j in range(10):
    for i in range(2 + j % 3):
        d.add_paragraph("P%d.%d %s end%d" % (j, i, W[:60 + 17 * ((i + j) % 4)], i))
    for i in range(4):
        pf = d.add_paragraph("Heading %d.%d" % (j, i)).paragraph_format
        pf.keep_with_next = True; pf.space_before = Pt(12); pf.space_after = Pt(12)
d.save(out + "keep-headings.docx")

# Code in a small sans serif face, its lines ended by breaks in the body's
# larger face, some lines empty: a break sets the height only of a line that
# holds nothing else.
def code(name, empty_every):
    d = unspaced()
    p = d.add_paragraph()
    for i in range(40):
        r = p.add_run("code %d x = %d;" % (i, i)); r.font.name = "Liberation Sans"; r.font.size = Pt(8)
        for k in range(2 if empty_every and i % empty_every == empty_every - 1 else 1):
            b = p.add_run(); b.add_break(); b.font.size = Pt(20)
    p.add_run("end").font.size = Pt(8)
    d.add_paragraph("After the code.")
    d.save(out + name)
code("breaks-code.docx", 0)
code("breaks-empty.docx", 5)

# Web addresses and paths in the narrow cells of a table and in a narrow
# page's text.
URLS = ["https://docs.example.org/alpha/beta/gamma?id=%d&part=two", "/usr/share/doc/example%d/readme.txt",
        "www.example.com/products/item%d.html", "C:\\Program Files\\Example\\tool%d.exe"]
d = unspaced()
t = d.add_table(rows=14, cols=4)
for r, row in enumerate(t.rows):
    # Rows stay whole: the page ends between rows, where their heights put it.
    row._tr.get_or_add_trPr().append(parse_xml('<w:cantSplit %s/>' % nsdecls("w")))
    for c, cell in enumerate(row.cells):
        cell.paragraphs[0].add_run(URLS[(r + c) % 4] % r)
d.add_paragraph("After the table.")
d.save(out + "url-cells.docx")
d = unspaced(width=150)
for i in range(16):
    d.add_paragraph("See %s now" % (URLS[i % 4] % i))
d.save(out + "url-narrow.docx")
d = unspaced(width=150)
for i in range(16):
    d.add_paragraph(URLS[i % 4] % i)
d.save(out + "url-lead.docx")

# An RTF table whose rows do not ask to be fitted: its columns keep the widths
# the cells give, the first narrow one wrapping its words.
RTF_ROW = r"\trowd\cellx1000\cellx2000\cellx4560 " + r"\pard\intbl\f0\fs24 %s\cell " * 3 + r"\row "
open(out + "table-fixed.rtf", "w").write(r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw6000\paperh6000"
    r"\margl720\margr720\margt720\margb720 " + "".join(RTF_ROW % ("R%d %s" % (i, W[:30]), "x%d" % i, "y%d" % i)
    for i in range(12)) + r"\pard\f0\fs24 After the table.\par}")
# Text whose letter pairs are kerned (\kerning), its lines holding the more
# words for it.
KERNED = "AVAVA VAVAV WAVAW " * 6
open(out + "kerned.rtf", "w").write(r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw6000\paperh6000"
    r"\margl720\margr720\margt720\margb720 " + "".join(r"\pard\plain\f0\fs24\kerning1 K%d %s\par " % (i, KERNED)
    for i in range(9)) + "}")
# The same text without the word, kerned as well, and with \kerning0, which
# turns the kerning off.
for name, word in (("kerned-default.rtf", ""), ("kerned-off.rtf", r"\kerning0")):
    open(out + name, "w").write(r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw6000\paperh6000"
        r"\margl720\margr720\margt720\margb720 " + "".join(r"\pard\plain\f0\fs24%s K%d %s\par " % (word, i, KERNED)
        for i in range(9)) + "}")

# Footnotes of a page set in two columns, the columns ruled; one of a
# section of columns after a title.
RTF = r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw6000\paperh6000\margl720\margr720\margt720\margb720 %s}"
# Boxed RTF paragraphs between plain ones, each kept whole: the box stands
# at the indents and the text inside its lines and their room (5 pt a side),
# which their lines break for; and
# paragraphs ruled above and below, between plain ones, whose room is given
# in twips short of a whole point (57, 2.85 pt).
def rtf_box(sides, room):
    return "".join(r"\brdr%s\brdrs\brdrw20\brsp%d" % (side, room) for side in sides)
open(out + "boxed-inset.rtf", "w").write(RTF % "".join(r"\pard\plain\keep\f0\fs24\sa120%s B%d %s %s\par " % (
    rtf_box("tlbr", 100) if i % 2 else "", i, W[:20 + 9 * (i % 5)], W) for i in range(10)))
open(out + "boxed-room.rtf", "w").write(RTF % "".join(r"\pard\plain\f0\fs24%s R%d end%d\par " % (
    rtf_box("tb", 57) if i % 2 else "", i, i) for i in range(30)))
# Paths whose backslashes stand before what opens a name ("<", brackets):
# their lines break after the backslashes.
PATHS = ["<storelocation>\\\\<storename>\\\\<certificatethumbprint%d>", "C:\\\\Programs(x86)\\\\(tools)\\\\[%d]\\\\tool.ini"]
open(out + "paths-open.rtf", "w").write(RTF % "".join(r"\pard\plain\f0\fs24 P%d see %s now%d\par " % (
    i, PATHS[i % 2] % i, i) for i in range(30)))
# An RTF paragraph of five lines that \keep keeps on one page, at a page's
# foot where three would fit.
open(out + "keep-lines.rtf", "w").write(RTF % ("".join(r"\pard\plain\f0\fs24 Filler %d\par " % i for i in range(13)) +
    r"\pard\plain\keep\f0\fs24 Kept %s %s end\par \pard\plain\f0\fs24 After\par" % (W, W[:80])))
# RTF tables whose edge stands at \trleft less the row's padding (at the
# margin where neither is given), the first cell's text its own padding in
# from that edge: rows padded 5 pt at \trleft, and cells padded 5 pt in rows
# of none (\clpadt gives a cell's left, as the office suites write it), each
# table the leftmost text of its page; and rows of several lines that \trkeep
# keeps whole, the one at a page's foot moving on.
TABLE_ROW = (r"\trowd%s%s\clbrdrl\brdrs\brdrw10\cellx2000%s\clbrdrl\brdrs\brdrw10\clbrdrr\brdrs\brdrw10\cellx4560 "
             r"\pard\intbl\f0\fs24 %s\cell \pard\intbl\f0\fs24 %s\cell \row ")
ROW_PAD, CELL_PAD = r"\trpaddl100\trpaddfl3\trpaddr100\trpaddfr3", r"\clpadt100\clpadft3\clpadr100\clpadfr3"
def table_rows(mark, row, cell, n=4):
    return "".join(TABLE_ROW % (row, cell, cell, "%s%d" % (mark, i), W[:20]) for i in range(n))
open(out + "table-left.rtf", "w").write(RTF % (table_rows("A", r"\trleft400" + ROW_PAD, "") + r"\pard\li3000\f0\fs24 After\par"))
open(out + "table-padded.rtf", "w").write(RTF % (table_rows("C", r"\trpaddl0\trpaddfl3", CELL_PAD) +
    r"\pard\li3000\f0\fs24 After\par"))
open(out + "rows-kept.rtf", "w").write(RTF % ("".join(r"\pard\plain\f0\fs24 Filler %d\par " % i for i in range(3)) +
    "".join(TABLE_ROW % (r"\trkeep" + ROW_PAD, "", "", "K%d %s end" % (i, W[:10 + 12 * (i % 4)]), W[:70])
            for i in range(9)) + r"\pard\f0\fs24 After\par"))
# The notes are short: each takes one line, whatever indent its number gets;
# the paragraphs say they keep widows and orphans, which is not what is tested.
NOTE = r"{\super\chftn}{\footnote\pard\plain\f0\fs20{\super\chftn} Note %d %s}"
open(out + "notes-columns.rtf", "w").write(RTF % (r"\sectd\cols2\colsx360\linebetcol " + "".join(
    r"\pard\plain\widctlpar\f0\fs24 C%d %s%s %s\par " % (i, W[:50], NOTE % (i, W[:6 + 6 * (i % 2)]), W[:60]) for i in range(12))))
open(out + "notes-section.rtf", "w").write(RTF % (r"\pard\plain\f0\fs24 A title over the page\par\sect\sectd\sbknone\cols2\colsx360 " + "".join(
    r"\pard\plain\widctlpar\f0\fs24 C%d %s%s %s\par " % (i, W[:50], NOTE % (i, W[:6 + 6 * (i % 2)]), W[:60]) for i in range(12))))

# A word too wide for its line that a soft hyphen divides between the two
# letters of a ligature (DejaVu Sans joins "ff"): each line ends "dif-", the
# next starts "ference".
open(out + "soft-hyphen-ligature.rtf", "w").write(r"{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans;}}\paperw6000"
    r"\paperh6000\margl720\margr720\margt720\margb720 " + "".join(r"\pard\plain\ri3560\f0\fs24 dif\-ference\par "
    for i in range(20)) + "}")

# A page whose columns are given inside its layout's properties.
def columns_page(columns):
    return ('<style:page-layout style:name="pm"><style:page-layout-properties fo:page-width="300pt" '
            'fo:page-height="300pt" fo:margin-top="36pt" fo:margin-bottom="36pt" fo:margin-left="36pt" '
            'fo:margin-right="36pt">%s</style:page-layout-properties></style:page-layout>' % columns)

def note(cls, i, text):
    return ('<text:note text:id="n%d" text:note-class="%s"><text:note-citation>%d</text:note-citation><text:note-body>'
            '<text:p>Note %d %s</text:p></text:note-body></text:note>' % (i, cls, i, i, text))

# Endnotes of a short file, of a file of several pages, and of many notes.
odt("endnotes-short.odt", "".join("<text:p>P%d %s%s</text:p>" % (i, W[:40], note("endnote", i, W[:30])) for i in range(3)))
odt("endnotes-pages.odt", "".join("<text:p>P%d %s %s%s</text:p>" % (i, W, W, note("endnote", i, W[:50]) if i % 3 == 0 else "")
                                  for i in range(14)))
odt("endnotes-many.odt", "".join("<text:p>P%d %s%s</text:p>" % (i, W[:30], note("endnote", i, W[:30])) for i in range(30)))
# Paragraphs boxed by their style: the text stands inside the lines and
# their padding.
odt("boxed.odt", "".join('<text:p text:style-name="%s">B%d %s</text:p>' % ("Box" if i % 2 == 0 else "Standard", i, W[:60 + 9 * (i % 4)])
                         for i in range(14)),
    auto='<style:style style:name="Box" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties '
    'fo:margin-top="6pt" fo:margin-bottom="6pt" fo:padding="4pt" fo:padding-left="9pt" fo:border="1pt solid #000000"/>'
    '</style:style>')
# A header whose page layout gives it no style: it stands at the page's
# margin and the body starts below its text.
odt("header-bare.odt", "".join("<text:p>H%d %s</text:p>" % (i, W[:30]) for i in range(40)),
    page=PAGE.replace('fo:margin-top="36pt"', 'fo:margin-top="60pt"') % ("", ""),
    masters='<style:master-page style:name="Standard" style:page-layout-name="pm"><style:header><text:p>Head</text:p>'
    '</style:header></style:master-page>')
# A header framed by a line and padding under its text: the body starts
# below the frame and the spacing after it.
odt("header-framed.odt", "".join("<text:p>F%d %s</text:p>" % (i, W[:30]) for i in range(40)),
    page=PAGE % ("", '<style:header-style><style:header-footer-properties fo:min-height="10pt" fo:margin-bottom="6pt" '
                 'fo:border-bottom="2pt solid #000000" fo:padding-top="5pt" fo:padding-bottom="12pt"/></style:header-style>'),
    masters='<style:master-page style:name="Standard" style:page-layout-name="pm"><style:header><text:p>Head</text:p>'
    '</style:header></style:master-page>')
# A first page of a page style of its own, without the header and footer
# the pages after it carry: its text fills it from its own margins.
HF = '<style:header-footer-properties fo:min-height="20pt" fo:margin-%s="10pt"/>'
odt("first-page.odt", '<text:p text:style-name="P1">Title line</text:p>' +
    "".join("<text:p>L%d end%d</text:p>" % (i, i) for i in range(60)),
    page=PAGE % ("", '<style:header-style>%s</style:header-style><style:footer-style>%s</style:footer-style>' %
                 (HF % "bottom", HF % "top")) + PAGE.replace('"pm"', '"pf"') % ("", ""),
    masters='<style:master-page style:name="Standard" style:page-layout-name="pm"><style:header><text:p>Head</text:p>'
    '</style:header><style:footer><text:p>Foot</text:p></style:footer></style:master-page><style:master-page '
    'style:name="First_20_Page" style:display-name="First Page" style:page-layout-name="pf" '
    'style:next-style-name="Standard"/>',
    auto='<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard" '
    'style:master-page-name="First_20_Page"/>')
# Notes whose paragraphs hang by their style: the number stands in the
# hanging room and the text starts at the indent, the lines as wide as the
# text under them; one line a paragraph, so the notes' lines give each page
# its share of the text.
def hanging_note(i, text):
    return ('<text:note text:id="n%d" text:note-class="footnote"><text:note-citation>%d</text:note-citation><text:note-body>'
            '<text:p text:style-name="Footnote">Note %d %s</text:p></text:note-body></text:note>' % (i, i, i, text))
odt("notes-hanging.odt", "".join("<text:p>P%d %s%s end%d</text:p>" % (i, W[:30], hanging_note(i, W[3 * (i % 4):150 + 4 * (i % 6)]), i)
                                 for i in range(24)),
    styles='<style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:paragraph-properties fo:margin-left="17pt" fo:text-indent="-17pt"/><style:text-properties fo:font-size="10pt"/>'
    '</style:style>')
# Notes spaced above and below by their style: the last note of a page
# keeps no space after at the foot of the note area, so the body's lines
# reach as far down as they would with none.
odt("notes-spaced.odt", "".join("<text:p>P%d %s%s %s end%d</text:p>" % (i, W[:40], hanging_note(i, W[:50]) if i % 4 == 1
                                                                      else "", W[:40], i) for i in range(40)),
    styles='<style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:paragraph-properties fo:margin-top="4pt" fo:margin-bottom="8pt"/><style:text-properties fo:font-size="10pt"/>'
    '</style:style>')
# Footnotes under the columns of a page.
# Footnotes of a section of columns under a title.
odt("notes-text-section.odt", '<text:p>A title over the page</text:p><text:section text:style-name="Sect" text:name="S">' +
    "".join("<text:p>C%d %s%s %s</text:p>" % (i, W[:50], note("footnote", i, W[:6 + 6 * (i % 2)]), W[:60]) for i in range(12))
    + '</text:section>', auto='<style:style style:name="Sect" style:family="section"><style:section-properties>'
    '<style:columns fo:column-count="2" fo:column-gap="18pt"/></style:section-properties></style:style>')
odt("notes-page-columns.odt", "".join("<text:p>C%d %s%s %s</text:p>" % (i, W[:50], note("footnote", i, W[:6 + 6 * (i % 2)]), W[:60])
                                 for i in range(12)),
    page=columns_page('<style:columns fo:column-count="2" fo:column-gap="18pt"><style:column-sep '
                      'style:width="0.5pt" style:color="#000000" style:height="100%"/></style:columns>'))

# Columns of their own widths: wider together than the text (the widths are
# scaled to fit it), and a 2:1 section under a title whose paragraphs run on
# from the wide column into the narrow one.
def cols_docx(name, cols, title=False):
    d = unspaced()
    if title:
        d.add_paragraph("A title over the columns")._p.get_or_add_pPr().append(parse_xml(
            '<w:sectPr %s><w:pgSz w:w="6000" w:h="6000"/><w:pgMar w:top="720" w:right="720" w:bottom="720" '
            'w:left="720" w:header="0" w:footer="0" w:gutter="0"/></w:sectPr>' % nsdecls("w")))
        d.sections[-1].start_type = 0
    for i in range(7):
        d.add_paragraph("C%d %s %s end%d" % (i, W, W[:60], i))
    sp = d.sections[-1]._sectPr
    sp.append(parse_xml('<w:cols %s w:num="%d" w:equalWidth="0">%s</w:cols>' % (nsdecls("w"), len(cols), "".join(
        '<w:col w:w="%d" w:space="%d"/>' % c for c in cols))))
    d.save(out + name)
cols_docx("cols-wide-w.docx", [(4000, 360), (2000, 0)])
cols_docx("cols-split-w.docx", [(2900, 360), (1300, 0)], title=True)
open(out + "cols-wide-r.rtf", "w").write(RTF % (r"\sectd\cols2\colno1\colw4000\colsr360\colno2\colw2000 " + "".join(
    r"\pard\plain\f0\fs24 C%d %s %s end%d\par " % (i, W, W[:60], i) for i in range(7))))
# Indented paragraphs in three columns, the first wide, the others too
# narrow beside the indent for some words: a paragraph carried on from the
# wide column is cut between letters in the narrow one as it would be laid
# out there, and takes the wide measure again where it runs on into the first
# column of the next page.
open(out + "cols-narrow-r.rtf", "w").write(RTF % (r"\sectd\cols3\colno1\colw2300\colsr200\colno2\colw1100\colsr200"
    r"\colno3\colw760 " + "".join(r"\pard\plain\li560\f0\fs24 C%d %s end%d\par " % (i, W[:40 + 23 * (i % 4)], i)
    for i in range(12))))
odt("cols-split-o.odt", '<text:p>A title over the columns</text:p><text:section text:style-name="Sect" text:name="S">' +
    "".join("<text:p>C%d %s %s end%d</text:p>" % (i, W, W[:60], i) for i in range(7)) + '</text:section>',
    auto='<style:style style:name="Sect" style:family="section"><style:section-properties><style:columns '
    'fo:column-count="2"><style:column style:rel-width="2000*" fo:start-indent="0pt" fo:end-indent="9pt"/>'
    '<style:column style:rel-width="1000*" fo:start-indent="9pt" fo:end-indent="0pt"/></style:columns>'
    '</style:section-properties></style:style>')
# Paragraphs of a 2:1 section under a title running on from the narrow
# column into the wide one of the next page, where their last lines join:
# the widows are counted at the wide measure.
for name, k in (("cols-widows-o.odt", 5), ("cols-widows-late-o.odt", 13)):
    odt(name, '<text:p>A title over the columns</text:p><text:section text:style-name="Sect" text:name="S">' +
        "".join("<text:p>C%d %s %s end%d</text:p>" % (i, W, W[:10 + 3 * k + 7 * (i % 3)], i) for i in range(9)) +
        '</text:section><text:p>After %s</text:p>' % W, auto='<style:style style:name="Sect" style:family="section">'
        '<style:section-properties><style:columns fo:column-count="2"><style:column style:rel-width="2000*" '
        'fo:start-indent="0pt" fo:end-indent="9pt"/><style:column style:rel-width="1000*" fo:start-indent="9pt" '
        'fo:end-indent="0pt"/></style:columns></style:section-properties></style:style>')

# Paragraphs spaced before, in a section of two columns under a title: one
# that moves whole into the second column keeps its space there, below the
# top of the page.
def spaced_section_docx(name, n):
    d = unspaced()
    d.add_paragraph("Title over")._p.get_or_add_pPr().append(parse_xml(
        '<w:sectPr %s><w:pgSz w:w="6000" w:h="6000"/><w:pgMar w:top="720" w:right="720" w:bottom="720" '
        'w:left="720" w:header="0" w:footer="0" w:gutter="0"/></w:sectPr>' % nsdecls("w")))
    d.sections[-1].start_type = 0
    for i in range(n):
        d.add_paragraph("C%d %s end%d" % (i, W[:40 + 9 * (i % 5)], i)).paragraph_format.space_before = Pt(10)
    d.add_paragraph("Last of columns")._p.get_or_add_pPr().append(parse_xml(
        '<w:sectPr %s><w:type w:val="continuous"/><w:pgSz w:w="6000" w:h="6000"/><w:pgMar w:top="720" '
        'w:right="720" w:bottom="720" w:left="720" w:header="0" w:footer="0" w:gutter="0"/><w:cols w:num="2" '
        'w:space="360"/></w:sectPr>' % nsdecls("w")))
    d.add_paragraph("After %s" % W)
    d.sections[-1].start_type = 0
    d.save(out + name)
spaced_section_docx("cols-spaced-w.docx", 12)
odt("cols-spaced-o.odt", '<text:p>Title</text:p><text:section text:style-name="Sect" text:name="S">' + "".join(
    '<text:p text:style-name="Sp">C%d %s end%d</text:p>' % (i, W[:40 + 9 * (i % 5)], i) for i in range(12)) +
    '</text:section><text:p>After %s</text:p>' % W, styles='<style:style style:name="Sp" style:family="paragraph" '
    'style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="14pt" fo:margin-bottom="4pt"/>'
    '</style:style>', auto='<style:style style:name="Sect" style:family="section"><style:section-properties>'
    '<style:columns fo:column-count="2" fo:column-gap="12pt"/></style:section-properties></style:style>')

# A paragraph of two lines under a section of columns, where only its first
# line would fit: it moves whole, as at any other place on the page.
# Under it, a paragraph kept together and a heading kept with the next
# move to the next page as they would from anywhere on the page.
def after_section(name, n, after, auto=""):
    odt(name, '<text:section text:style-name="Sect" text:name="S">' + "".join(
        "<text:p>C%d %s end%d</text:p>" % (i, W[:40 + 9 * (i % 5)], i) for i in range(n)) + '</text:section>' + after,
        auto='<style:style style:name="Sect" style:family="section"><style:section-properties><style:columns '
        'fo:column-count="2" fo:column-gap="12pt"/></style:section-properties></style:style>' + auto)
after_section("after-section-o.odt", 8, '<text:p>After %s</text:p>' % W)
after_section("kept-after-section-o.odt", 7, '<text:p text:style-name="K">Kept %s %s end</text:p><text:p>After</text:p>'
              % (W, W[:60]), '<style:style style:name="K" style:family="paragraph"><style:paragraph-properties '
              'fo:keep-together="always"/></style:style>')
after_section("heading-after-section-o.odt", 8, '<text:p text:style-name="H">Heading kept</text:p><text:p>Next %s %s '
              'end</text:p>' % (W, W[:60]), '<style:style style:name="H" style:family="paragraph">'
              '<style:paragraph-properties fo:keep-with-next="always"/></style:style>')

# A paragraph that breaks the page before it, right after a section of
# columns that ends mid-page: the page's text stands above it, so it opens
# the next page; as an .odt section and as a .docx's continuous sections.
after_section("break-after-section-o.odt", 12, '<text:p text:style-name="PB">After the break</text:p><text:p>Next '
              '%s</text:p>' % W, '<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties '
              'fo:break-before="page"/></style:style>')
d = unspaced()
for i in range(12):
    d.add_paragraph("C%d %s end%d" % (i, W[:40 + 9 * (i % 5)], i))
d.add_paragraph("Last of columns")._p.get_or_add_pPr().append(parse_xml(
    '<w:sectPr %s><w:type w:val="continuous"/><w:pgSz w:w="6000" w:h="6000"/><w:pgMar w:top="720" w:right="720" '
    'w:bottom="720" w:left="720" w:header="0" w:footer="0" w:gutter="0"/><w:cols w:num="2" w:space="360"/></w:sectPr>'
    % nsdecls("w")))
d.add_paragraph("After the break").paragraph_format.page_break_before = True
d.add_paragraph("Next %s" % W)
d.sections[-1].start_type = 0
d.save(out + "break-after-section-w.docx")

# A paragraph of five lines kept with the next that ends a section, the
# next section starting a page: under a heading kept with it where the two
# fit the page's foot, and alone where it fits only in part.
def keep_at_section(name, fillers, heading):
    d = unspaced()
    for i in range(fillers):
        d.add_paragraph("Filler %d end%d" % (i, i))
    d.add_paragraph("Heading kept").paragraph_format.keep_with_next = heading
    last = d.add_paragraph("Kept %s %s end" % (W, W[:80]))
    last.paragraph_format.keep_with_next = True
    last._p.get_or_add_pPr().append(parse_xml('<w:sectPr %s><w:pgSz w:w="6000" w:h="6000"/><w:pgMar w:top="720" '
        'w:right="720" w:bottom="720" w:left="720" w:header="0" w:footer="0" w:gutter="0"/></w:sectPr>' % nsdecls("w")))
    d.add_paragraph("Next section %s" % W)
    d.save(out + name)
keep_at_section("keep-section-fits.docx", 8, True)
keep_at_section("keep-section-moves.docx", 9, False)

# A heading kept with a paragraph of five lines kept together, at the foot
# of a page where the heading and the paragraph's first lines would fit.
odt("keep-together.odt", "".join("<text:p>Filler %d end%d</text:p>" % (i, i) for i in range(12)) +
    '<text:p text:style-name="H">Heading kept</text:p><text:p text:style-name="K">Kept %s %s end</text:p>'
    '<text:p>After %s</text:p>' % (W, W[:80], W), auto='<style:style style:name="H" style:family="paragraph">'
    '<style:paragraph-properties fo:keep-with-next="always"/></style:style><style:style style:name="K" '
    'style:family="paragraph"><style:paragraph-properties fo:keep-together="always"/></style:style>')

# A chain kept with the next longer than a page whose first paragraph has
# space before it, at the top of the first page: it starts there.
odt("keep-spaced.odt", '<text:p text:style-name="S">Spaced first</text:p>' +
    "".join('<text:p text:style-name="N">Line %d end%d</text:p>' % (i, i) for i in range(60)),
    auto='<style:style style:name="S" style:family="paragraph"><style:paragraph-properties '
    'fo:margin-top="0.5cm" fo:keep-with-next="always"/></style:style><style:style style:name="N" '
    'style:family="paragraph"><style:paragraph-properties fo:keep-with-next="always"/></style:style>')

# Orphans and widows of more than two lines: a paragraph of seven lines
# whose first three would fit at a page's foot, one of which five would fit
# leaving two, and one under a heading kept with it.
def counted(name, fillers, props, heading=False):
    odt(name, "".join("<text:p>Filler %d end%d</text:p>" % (i, i) for i in range(fillers)) +
        ('<text:p text:style-name="H">Heading kept</text:p>' if heading else "") +
        '<text:p text:style-name="C">Counted %s %s %s end</text:p><text:p>After %s</text:p>' % (W, W, W[:120], W),
        auto='<style:style style:name="H" style:family="paragraph"><style:paragraph-properties '
        'fo:keep-with-next="always"/></style:style><style:style style:name="C" style:family="paragraph" '
        'style:parent-style-name="Standard"><style:paragraph-properties %s/></style:style>' % props)
counted("orphans-four.odt", 13, 'fo:orphans="4"')
counted("widows-three.odt", 11, 'fo:widows="3"')
counted("orphans-kept.odt", 12, 'fo:orphans="4"', heading=True)
# The same counts in a table's cell, where they hold no more lines than
# two: the row splits as it does without them.
def counted_cell(name, fillers, props):
    odt(name, "".join("<text:p>Filler %d end%d</text:p>" % (i, i) for i in range(fillers)) +
        '<table:table><table:table-column/><table:table-row><table:table-cell><text:p text:style-name="C">'
        'Counted %s %s %s end</text:p></table:table-cell></table:table-row></table:table><text:p>After %s</text:p>'
        % (W, W, W[:120], W), auto='<style:style style:name="C" style:family="paragraph" '
        'style:parent-style-name="Standard"><style:paragraph-properties %s/></style:style>' % props)
counted_cell("cell-orphans.odt", 13, 'fo:orphans="4"')
counted_cell("cell-widows.odt", 11, 'fo:widows="3"')
# A paragraph ruled below at a page's foot: its line would fit there, the
# rule and the room above it would not.
odt("rule-foot.odt", "".join("<text:p>Line %d end%d</text:p>" % (i, i) for i in range(15)) +
    '<text:p text:style-name="Under">Ruled end</text:p>' +
    "".join("<text:p>After %d end%d</text:p>" % (i, i) for i in range(20)),
    auto='<style:style style:name="Under" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:paragraph-properties fo:border-bottom="2pt solid #000000" fo:padding-bottom="10pt"/></style:style>')

# Cells merged over three rows, a line of the merged cell to each row, where
# a page ends inside a group of them: as many of the cell's lines stay as its
# rows on that page hold, the rest going on at the top of its rows on the
# next page. Written as OpenDocument row spans, Word vertical merges and RTF
# merged cells.
def merged_rows(name, fillers, groups=3, lines=3):
    rows = []
    for g in range(groups):
        for k in range(3):
            first = ('<table:table-cell table:number-rows-spanned="3">%s</table:table-cell>' % "".join(
                "<text:p>G%d L%d</text:p>" % (g, i) for i in range(lines))) if k == 0 else "<table:covered-table-cell/>"
            rows.append("<table:table-row>%s<table:table-cell><text:p>R%d.%d</text:p></table:table-cell>"
                        "</table:table-row>" % (first, g, k))
    odt(name, "".join("<text:p>Filler %d end%d</text:p>" % (i, i) for i in range(fillers)) +
        '<table:table><table:table-column table:number-columns-repeated="2"/>%s</table:table>'
        "<text:p>After end</text:p>" % "".join(rows))
merged_rows("merged-mid-o.odt", 12)
merged_rows("merged-late-o.odt", 14)
# Five lines to a cell over three rows, which makes the last row higher: that
# row is cut at the page's foot with the cell's text, though its own fits.
merged_rows("merged-grown-o.odt", 7, lines=5)
merged_rows("merged-grown-top-o.odt", 12, lines=5)
def merged_rows_w(name, fillers, groups=3, ruled=False):
    d = unspaced()
    for i in range(fillers):
        d.add_paragraph("Filler %d end%d" % (i, i))
    t = d.add_table(rows=3 * groups, cols=2)
    if ruled:
        t._tbl.tblPr.append(parse_xml('<w:tblCellMar %s><w:top w:w="55" w:type="dxa"/><w:bottom w:w="55" '
                                      'w:type="dxa"/></w:tblCellMar>' % nsdecls("w")))
        for c in t._tbl.iter("{%s}tc" % t._tbl.nsmap["w"]):
            c.get_or_add_tcPr().append(parse_xml('<w:tcBorders %s><w:bottom w:val="single" w:sz="4" w:space="0" '
                                                 'w:color="000000"/></w:tcBorders>' % nsdecls("w")))
    for g in range(groups):
        cell = t.cell(3 * g, 0).merge(t.cell(3 * g + 2, 0))
        cell.paragraphs[0].text = "G%d L0" % g
        for i in (1, 2):
            cell.add_paragraph("G%d L%d" % (g, i))
        for k in range(3):
            t.cell(3 * g + k, 1).paragraphs[0].text = "R%d.%d" % (g, k)
    d.add_paragraph("After end")
    d.save(out + name)
merged_rows_w("merged-mid-w.docx", 10)
# Its rows ruled below and padded above and below: a line stays when it ends
# above the bottom padding of the rows on the page.
merged_rows_w("merged-ruled-w.docx", 8, ruled=True)
MERGED_ROW = r"\trowd\trgaph100%s\cellx2000\cellx4560 \pard\intbl\f0\fs24 %s\cell \pard\intbl\f0\fs24 %s\cell \row "
open(out + "merged-mid-r.rtf", "w").write(RTF % ("".join(r"\pard\plain\f0\fs24 Filler %d end%d\par " % (i, i)
    for i in range(12)) + "".join(MERGED_ROW % (r"\clvmgf" if k == 0 else r"\clvmrg", r"\par ".join(
    "G%d L%d" % (g, i) for i in range(3)) if k == 0 else "", "R%d.%d" % (g, k)) for g in range(3) for k in range(3)) +
    r"\pard\f0\fs24 After end\par"))

# Rows whose cells are centred or set at the bottom, one of them cut by the
# page's foot: there its cells' text stands from their tops, the short cells'
# words staying on the page; the rest of the long cell goes on, the short
# cells' lines that did not fit aligned in the rest's own height. (Without
# widows and orphans, as a table's paragraphs have them by default.)
def aligned_rows(name, fillers, align):
    cell = '<table:table-cell table:style-name="A"><text:p text:style-name="C">%s</text:p></table:table-cell>'
    rows = "".join("<table:table-row>%s%s%s</table:table-row>" % (cell % ("Tag%d" % r),
        cell % ("Long%d %s end%d" % (r, (W * 3)[:54 + 110 * r], r)), cell % ("Side%d %s" % (r, W[:8 + 14 * r])))
        for r in range(3))
    odt(name, "".join("<text:p>Filler %d end%d</text:p>" % (i, i) for i in range(fillers)) +
        '<table:table table:style-name="T"><table:table-column table:style-name="N"/><table:table-column '
        'table:style-name="W"/><table:table-column table:style-name="N"/>%s</table:table>'
        '<text:p>After end</text:p>' % rows,
        auto='<style:style style:name="T" style:family="table"><style:table-properties style:width="228pt" '
        'table:align="left"/></style:style><style:style style:name="A" style:family="table-cell">'
        '<style:table-cell-properties style:vertical-align="%s" fo:padding="2pt"/></style:style>'
        '<style:style style:name="N" style:family="table-column">'
        '<style:table-column-properties style:column-width="50pt"/></style:style><style:style style:name="W" '
        'style:family="table-column"><style:table-column-properties style:column-width="128pt"/></style:style>'
        '<style:style style:name="C" style:family="paragraph" style:parent-style-name="Standard">'
        '<style:paragraph-properties fo:orphans="0" fo:widows="0"/></style:style>' % align)
aligned_rows("aligned-centre.odt", 8, "middle")
aligned_rows("aligned-bottom.odt", 8, "bottom")

# Tables narrower than the text, centred and set to the right, alone on
# their pages: their text stands where the alignment puts the table.
CELL_TEXT = "<table:table-cell><text:p>%s</text:p></table:table-cell>"
for name, align in (("table-centred.odt", "center"), ("table-right.odt", "right")):
    odt(name, '<table:table table:style-name="T"><table:table-column table:style-name="C" '
        'table:number-columns-repeated="2"/>%s</table:table>' % "".join("<table:table-row>%s%s</table:table-row>" % (
        CELL_TEXT % ("Row%d" % r), CELL_TEXT % ("Cell%d" % r)) for r in range(4)),
        auto='<style:style style:name="T" style:family="table"><style:table-properties style:width="120pt" '
        'table:align="%s"/></style:style><style:style style:name="C" style:family="table-column">'
        '<style:table-column-properties style:column-width="60pt"/></style:style>' % align)
for name, align in (("table-centred-r.rtf", r"\trqc"), ("table-right-r.rtf", r"\trqr")):
    open(out + name, "w").write(RTF % "".join(r"\trowd%s\cellx1200\cellx2400 \pard\intbl\f0\fs24 Row%d\cell "
        r"\pard\intbl\f0\fs24 Cell%d\cell \row " % (align, r, r) for r in range(4)))

# Headings numbered by the document's outline style, each starting a page:
# the second level shows its parent's number too; the label stands at the
# margin, the level giving no indents. The text under
# them stands in, so the labels are the pages' leftmost words.
OUTLINE = ('<text:outline-style style:name="Outline">' + "".join(
    '<text:outline-level-style text:level="%d" style:num-suffix=" " style:num-format="%s"%s><style:list-level-properties '
    'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
    'text:label-followed-by="listtab"/></style:list-level-properties></text:outline-level-style>' % (n, f, shown)
    for n, f, shown in ((1, "1", ""), (2, "1", ' text:display-levels="2"'), (3, "", ""))) + "</text:outline-style>")
HEADINGS = "".join('<style:style style:name="Heading_20_%d" style:display-name="Heading %d" style:family="paragraph" '
    'style:default-outline-level="%d"><style:text-properties fo:font-weight="bold"/></style:style>' % (n, n, n)
    for n in (1, 2, 3)) + ('<style:style style:name="In" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:paragraph-properties fo:margin-left="20pt"/></style:style>')
PAGED = "".join('<style:style style:name="H%d" style:family="paragraph" style:parent-style-name="Heading_20_%d">'
    '<style:paragraph-properties fo:break-before="page"/></style:style>' % (n, n) for n in (1, 2, 3))
def outlined(name):
    odt(name, "".join('<text:h text:style-name="H%d" text:outline-level="%d">Part %s</text:h>'
        '<text:p text:style-name="In">Under %s %s end</text:p>' % (n, n, t, t, W[:60]) for n, t in (
        (1, "one"), (2, "one.one"), (2, "one.two"), (1, "two"), (2, "two.one"))),
        styles=OUTLINE + HEADINGS, auto=PAGED)
# Chapter numbers in a text style of 60 pt that the outline style names for
# its labels: each heading's line is as tall as its label.
odt("outline-big-label.odt", "".join('<text:h text:style-name="Chapter" text:outline-level="1">Chapter %d</text:h>%s' % (
    c, "".join("<text:p>Body %d.%d %s</text:p>" % (c, k, W[:40]) for k in range(5))) for c in range(1, 5)),
    styles='<style:style style:name="Big" style:family="text"><style:text-properties fo:font-size="60pt"/></style:style>'
    '<style:style style:name="Chapter" style:family="paragraph" style:default-outline-level="1"><style:text-properties '
    'fo:font-size="16pt"/></style:style><text:outline-style style:name="Outline"><text:outline-level-style text:level="1" '
    'style:num-format="1" text:style-name="Big"><style:list-level-properties '
    'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
    'text:label-followed-by="space" fo:text-indent="0pt" fo:margin-left="0pt"/></style:list-level-properties>'
    '</text:outline-level-style></text:outline-style>')
outlined("outline-numbered.odt")
# The office suite's .doc of it, its outline levels then keeping their
# number format without their text: they show no number.
outlined("outline-bare.odt")
)";

// Empties the text of every level of the lists of the .doc it is given, in
// place, as a .doc whose list levels keep their number format without the
// text that shows it.
const std::string UNLABEL = R"(import struct, sys
# Empties the text of every level of the lists of a .doc in place: the levels
# move up, the room they leave stays at the end of their run, which the file
# finds by its offsets.
path = sys.argv[1]
d = bytearray(open(path, "rb").read())
u16 = lambda b, o: struct.unpack_from("<H", b, o)[0]
u32 = lambda b, o: struct.unpack_from("<I", b, o)[0]
ss = 1 << u16(d, 30)
nfat = u32(d, 44)
fat = []
for s in struct.unpack_from("<109I", d, 76)[:nfat]:
    fat += struct.unpack_from("<%dI" % (ss // 4), d, 512 + s * ss)
def sectors(i):
    out = []
    while i < 0xFFFFFFFA:
        out.append(i); i = fat[i]
    return out
def read(secs):
    return b"".join(d[512 + s * ss:512 + (s + 1) * ss] for s in secs)
dirs = read(sectors(u32(d, 48)))
ents = {}
for k in range(len(dirs) // 128):
    e = dirs[k * 128:(k + 1) * 128]
    ents[e[:u16(e, 64)].decode("utf-16le").rstrip("\0")] = (u32(e, 116), u32(e, 120))
cut = u32(d, 56)
mini = read(sectors(u32(d, 60)))
minifat = list(struct.unpack("<%dI" % (len(mini) // 4), mini))
root = sectors(ents["Root Entry"][0])
# Where each byte of a stream lies in the file.
def places(name):
    start, size = ents[name]
    out = []
    if size >= cut:
        for s in sectors(start):
            out += range(512 + s * ss, 512 + (s + 1) * ss)
    else:
        i = start
        while i < 0xFFFFFFFA:
            for b in range(i * 64, (i + 1) * 64):
                s = root[b // ss]
                out.append(512 + s * ss + b % ss)
            i = minifat[i]
    return out[:size]
wd = bytes(d[p] for p in places("WordDocument"))
at = places("1Table" if u16(wd, 10) & 0x200 else "0Table")
t = bytearray(d[p] for p in at)
off = 32; off += 2 + 2 * u16(wd, off); off += 2 + 4 * u16(wd, off); off += 2
fc = u32(wd, off + 146 * 4)
n = u16(t, fc)
pos = start = fc + 2 + 28 * n
levels = []
for k in range(n):
    for l in range(1 if t[fc + 2 + 28 * k + 26] & 1 else 9):
        q = pos + 28 + t[pos + 24] + t[pos + 25]
        end = q + 2 + 2 * u16(t, q)
        levels.append(bytes(t[pos:q]) + b"\0\0")
        pos = end
packed = b"".join(levels)
t[start:pos] = packed + bytes(pos - start - len(packed))
for p, b in zip(at, t):
    d[p] = b
open(path, "wb").write(bytes(d))
)";

// The .doc files whose list levels lose their texts before both programs
// read them.
const char* const UNLABELLED[] = {"outline-bare.doc"};

// A row is filled by position, so a later flag needs the earlier ones spelled out: the table rows
// that hold the left edge give false, false, true. The page and word comparison runs for every
// row; the flags only loosen it (marks_aside) or add to it (right_edge and left_edge). A new rule
// needs both a file written by the script and a row here, because the conversions and the checks
// are driven by the rows.
struct Case {
    // The name inside the temporary folder, and it decides two things. The extension ".doc" makes
    // the test have LibreOffice produce the file from the .odt of the same stem, so the script has
    // to write that .odt. The stem names both PDFs, so it must be unique among the rows:
    // "cols-split-w.docx" and "cols-split-o.odt" would both claim cols-split.pdf without their
    // last letters.
    const char* file;
    // Used only as text in the trace of a failure. Nothing is derived from it, so several rows can
    // share one sentence, as the merged cells in their three formats do.
    const char* rule;
    // The notes' own marks are left out of the words compared: the office
    // suite sets a note's number before its text at the text's size, where
    // it is raised here, and poppler reads a raised mark out of order.
    bool marks_aside = false;
    // Where the text of each page ends on the right is held too.
    bool right_edge = false;
    // And where it starts on the left.
    bool left_edge = false;
};

// A note mark of the default numberings: digits, or small roman numerals.
bool note_mark(const std::string& w) {
    // The test for an empty word is needed because find_first_not_of also gives npos when there is
    // nothing to search, which would make an empty word a mark. "12" and "iv" are marks; "12." and
    // "1a" are not, as each has a character outside both sets. Only the characters are looked at,
    // not their order, so "iix" counts as well. Capital numerals do not. The function is handed to
    // the page comparison only for rows that set marks_aside.
    return !w.empty() && (w.find_first_not_of("0123456789") == std::string::npos ||
                          w.find_first_not_of("ivxlc") == std::string::npos);
}

// Every file with the rule it shows.
const Case CASES[] = {
    {"keep-all.docx", "a chain of kept paragraphs longer than a page fills each page"},
    {"keep-none.docx", "without keeps the pages fill alike"},
    {"keep-inside.docx", "a long chain inside plain text fills its pages"},
    {"keep-long.docx", "a long chain of paragraphs of several lines fills its pages"},
    {"keep-headings.docx", "a chain of headings counts each meeting of their spaces once, as the page sets it"},
    {"breaks-code.docx", "a line's break in a larger face leaves the line its text's height"},
    {"breaks-empty.docx", "a line holding only a break takes the break's height"},
    {"url-cells.docx", "addresses and paths in narrow cells break after their slashes and backslashes"},
    {"paths-open.rtf", "paths break after their backslashes before a bracket or a name's \"<\""},
    {"url-lead.docx", "addresses and paths that open their paragraphs break after their slashes"},
    {"url-narrow.docx", "addresses after other words fill their first line, paths break after their backslashes"},
    {"table-fixed.rtf", "the columns of an RTF table keep their widths unless its rows ask to be fitted"},
    {"table-left.rtf", "an RTF table padded as its rows has its text at the rows' left", false, false, true},
    {"table-padded.rtf", "an RTF table's cell text stands its own padding in from the table's edge", false, false, true},
    {"rows-kept.rtf", "an RTF row kept whole moves on to the next page"},
    {"keep-lines.rtf", "an RTF paragraph kept together moves on whole"},
    {"kerned.rtf", "RTF text kerned in pairs takes the room its kerning leaves"},
    {"kerned-default.rtf", "RTF text is kerned in pairs where no word says otherwise"},
    {"kerned-off.rtf", "RTF text that turns kerning off takes its letters' full room"},
    {"boxed.odt", "an OpenDocument paragraph's box takes its lines and padding round the text"},
    {"boxed-inset.rtf", "an RTF paragraph's box stands at its indents, the text inside its lines and room", false, true},
    {"boxed-room.rtf", "an RTF border's room is kept in whole points"},
    {"header-bare.odt", "a header without a style of its own takes its text's height from the top margin"},
    {"header-framed.odt", "a header's padding and line under it push the body down"},
    {"first-page.odt", "a first page of a style of its own without a header keeps its own margins"},
    {"notes-columns.rtf", "footnotes stand under their column of a ruled page", true},
    {"notes-section.rtf", "footnotes stand under their column in a section of columns", true},
    {"notes-text-section.odt", "footnotes of a section of columns under a title", true},
    {"notes-page-columns.odt", "footnotes stand under their column of an OpenDocument page", true},
    {"notes-hanging.odt", "a note's number hangs before its text when its paragraph hangs", true},
    {"notes-spaced.odt", "the last note of a page keeps no space after at the note area's foot", true},
    {"endnotes-short.odt", "the endnotes of an OpenDocument file start a page", true},
    {"endnotes-pages.odt", "the endnotes after several pages start a page", true},
    {"endnotes-many.odt", "many endnotes run on over pages of their own", true},
    {"cols-wide-w.docx", "column widths wider together than the text are scaled to fit it", false, true},
    {"cols-wide-r.rtf", "column widths wider together than the text are scaled to fit it", false, true},
    {"cols-narrow-r.rtf", "a paragraph carried into a column too narrow for its words is cut in that column", false,
     true},
    {"cols-split-w.docx", "a paragraph running on into a narrower column takes its measure", false, true},
    {"cols-split-o.odt", "a paragraph running on into a narrower column takes its measure", false, true},
    {"cols-widows-o.odt", "widows running on into a wider column are counted at its measure"},
    {"cols-widows-late-o.odt", "widows running on into a wider column are counted at its measure"},
    {"cols-spaced-w.docx", "a paragraph moved into a column that starts mid-page keeps its space before"},
    {"cols-spaced-o.odt", "a paragraph moved into a column that starts mid-page keeps its space before"},
    {"after-section-o.odt", "a paragraph after a section of columns keeps its orphans and widows"},
    {"kept-after-section-o.odt", "a paragraph kept together after a section of columns moves whole"},
    {"heading-after-section-o.odt", "a heading kept with the next after a section of columns moves with it"},
    {"break-after-section-o.odt", "a page break right after a section of columns that ends mid-page opens a page"},
    {"break-after-section-w.docx", "a page break right after a section of columns that ends mid-page opens a page"},
    {"keep-section-fits.docx", "a chain kept with the next ends where its section ends before a new page"},
    {"keep-section-moves.docx", "a paragraph kept with the next section's is kept whole"},
    {"keep-together.odt", "a chain whose last paragraph is kept together moves whole"},
    {"keep-spaced.odt", "a long chain whose first paragraph has space before it starts on the first page"},
    {"orphans-four.odt", "a paragraph keeps as many lines at a page's foot as its orphans ask, or moves"},
    {"widows-three.odt", "a paragraph takes as many lines to the next page as its widows ask"},
    {"orphans-kept.odt", "a heading kept with the next needs room for as many lines as the orphans ask"},
    {"cell-orphans.odt", "a cell's paragraph leaves three lines at a page's foot whatever orphans it asks"},
    {"cell-widows.odt", "a cell's paragraph takes two lines to the next page whatever widows it asks"},
    {"rule-foot.odt", "a paragraph's last line and its bottom rule fit at a page's foot together, or move on"},
    {"merged-mid-o.odt", "a cell merged over rows split by a page keeps there the lines its rows hold"},
    {"merged-late-o.odt", "a cell merged over rows split by a page keeps there the lines its rows hold"},
    {"merged-grown-o.odt", "a merge's last row, higher for its cell, is cut at the page's foot with it"},
    {"merged-grown-top-o.odt", "a merge's last row, higher for its cell, is cut at the page's foot with it"},
    {"merged-mid-w.docx", "a cell merged over rows split by a page keeps there the lines its rows hold"},
    {"merged-ruled-w.docx", "a merged cell's line stays above the bottom padding of its rows on the page"},
    {"merged-mid-r.rtf", "a cell merged over rows split by a page keeps there the lines its rows hold"},
    {"aligned-centre.odt", "a centred row cut by a page sets its cells from their tops there"},
    {"aligned-bottom.odt", "a row set at the bottom cut by a page sets its cells from their tops there"},
    {"table-centred.odt", "a narrow table centred stands in the middle of the text", false, false, true},
    {"table-right.odt", "a narrow table set to the right ends at the right margin", false, false, true},
    {"table-centred-r.rtf", "a narrow RTF table centred stands in the middle of the text", false, false, true},
    {"table-right-r.rtf", "a narrow RTF table set to the right ends at the right margin", false, false, true},
    {"outline-numbered.odt", "headings show the numbers of the outline style, from the margin", false, false, true},
    {"outline-big-label.odt", "a heading's number in the text style its outline level names is drawn at that size"},
    {"outline-bare.doc", "a list level without text shows no label, whatever its number format"},
    {"soft-hyphen-ligature.rtf", "a soft hyphen between a ligature's letters divides the word there"},
};

// The right edge of each page's rightmost word, as poppler reads it (a line
// set wider than its column runs past where the office suite's text ends),
// or the left edge of its leftmost word.
std::vector<double> page_edges(const fs::path& pdf, bool left) {
    // One entry is added for each page, in page order, so index 0 is page 1. The test pairs the
    // entries of two PDFs by index, which is why a page without words must still add its entry.
    std::vector<double> out;
    // With -bbox, pdftotext writes each word as an element with the attributes xMin, yMin, xMax
    // and yMax. The key takes in the equals sign and the opening quote, so the number starts right
    // after it and the key's length is all that has to be skipped.
    const std::string key = left ? "xMin=\"" : "xMax=\"";
    // Poppler numbers pages from 1, so the loop runs from 1 up to and including n. The count is
    // read once, before the first page. A PDF for which the count is 0 gives an empty list.
    for (int p = 1, n = page_count(pdf); p <= n; ++p) {
        // Giving the same number to -f and -l limits the run to one page, so every word found
        // belongs to page p and the output needs no splitting into pages. The single dash sends
        // the result to standard output, where shell picks it up. Messages of the tool are
        // dropped. The path passes through in_quotes because the command is a line of text for the
        // shell, which would otherwise split a path at its blanks.
        const std::string words = file_support::shell("pdftotext -q -bbox -f " + std::to_string(p) + " -l " +
                                                      std::to_string(p) + " " + in_quotes(pdf) + " - 2>/dev/null");
        // The starting value loses against any real coordinate: 1e9 lies far to the right of a
        // page for the search of the smallest, 0 at its left edge for the search of the largest. A
        // page without words keeps this value. Two blank pages therefore compare as equal, while
        // for the left edge a blank page against one with text differs by about 1e9 and fails.
        double most = left ? 1e9 : 0;
        // Each search starts one character after the last match, so the loop moves on through the
        // output and ends when find gives npos. Other attributes are passed over, since the key
        // holds the full attribute name.
        for (auto at = words.find(key); at != std::string::npos; at = words.find(key, at + 1)) {
            // Reading starts behind the opening quote and atof stops at the first character that
            // can't belong to a number, here the closing quote: xMax="263.8" gives 263.8. The
            // values are in points, the unit of the tolerances in the test.
            const double x = std::atof(words.c_str() + at + key.size());
            // Keeps the outermost word of the page. Words ending at 250.1, 263.8 and 90 leave
            // 263.8 for the right edge; words starting at 56, 36 and 120 leave 36 for the left
            // edge. A single word that sticks out is enough to move the result, so one line set
            // too wide shows up even when the rest of the page agrees.
            most = left ? std::min(most, x) : std::max(most, x);
        }
        out.push_back(most);
    }
    return out;
}

} // namespace layout_rules_peer

// The steps depend on each other: the script writes the files, LibreOffice makes the .doc files
// from their .odt sources, the list levels of some are emptied, and only then are the PDFs made
// and compared. LibreOffice is called once for a whole list of files rather than once for each.
// Everything up to the PDFs uses ASSERT, because a step that fails leaves nothing for the next one
// to read; the comparisons themselves use EXPECT, so that one wrong rule does not hide the others.
TEST(PeerLayoutRules, SmallFilesPageAsTheOfficeSuitePagesThem) {
    using namespace layout_rules_peer;
    // The tools are asked for before anything is written. On a machine without one of them the
    // test counts as skipped, with the reason shown, and not as failed.
    if (!small_file_peers())
        GTEST_SKIP() << "python-docx writes the files, LibreOffice makes its PDFs, poppler reads both";
    // This comes before the first file is laid out or converted. Where lines break and pages end
    // follows from the widths and heights of the letters, so the two programs can agree only if
    // they pick the same faces. The numbers in the script rest on it as well: a 12 pt line of
    // Liberation Serif is about 13.8 pt high, so 228 pt hold 16 lines, and 13 filler lines leave
    // room for three.
    support::use_test_fonts("layout-rules-peer-fonts");
    // All files of the test share this folder: the written documents, the .doc files derived from
    // them and both PDFs of each. The steps find each other's results by file name alone.
    test_peer::TempDir dir("layout-rules-peer");
    // An empty string means success; anything else is the reason, and comparing with "" prints it
    // on failure. The line counts in the script place each case at a page's foot:
    // "orphans-four.odt" has 13 fillers, so three lines of its paragraph would fit where four are
    // asked for, and "widows-three.odt" has 11, so five of seven lines would fit and leave two
    // where three are asked for. A change of font size, margins or spacing moves these places, and
    // a case may then pass without touching its rule.
    ASSERT_EQ(write_small_files(dir.path(), WRITE), "");
    // The .doc files are the office suite's of the OpenDocument ones of
    // their names.
    std::vector<fs::path> paths, docs;
    // Goes through the rows once to collect two lists: every file that needs a PDF, and the .odt
    // sources of those that are .doc files.
    for (const auto& c : CASES) {
        // The .doc files are listed here before they exist. That works because the list is used
        // only after they have been made.
        paths.push_back(dir.path() / c.file);
        // The source path is built from a copy, since replace_extension changes the path it is
        // called on. Called on the list's own entry it would turn "outline-bare.doc" into
        // "outline-bare.odt" in the list of PDFs as well, and the .doc would not be converted. The
        // copy gives the .odt, and the .doc stays in its place.
        if (paths.back().extension() == ".doc")
            docs.push_back(fs::path(paths.back()).replace_extension(".odt"));
    }
    // With no .doc row in the table there is nothing to convert, and LibreOffice is not started
    // for an empty list.
    if (!docs.empty()) {
        // The argument names the output format and, after the colon, the export filter. The
        // filter's name has blanks in it, so single quotes are part of the string and keep it
        // together as one argument. The results land beside their sources, where the paths
        // collected above expect them.
        ASSERT_TRUE(soffice(dir.path(), docs, "'doc:MS Word 97'"));
    }
    // This has to stand between the two conversions. Earlier there is no .doc to edit; later the
    // PDF of the office suite would already show the labels, and the two programs would be reading
    // different files.
    for (const char* f : UNLABELLED) {
        // The script rewrites the file in place without changing its size. Each level keeps its
        // leading bytes and gets a text length of zero; the levels are then packed together and
        // the room gained is filled with zeros at the end of the run. A level text of three
        // characters took 2 + 6 bytes and now takes 2, which leaves 6 bytes for the end. Because
        // the run keeps its length, whatever follows it in the stream stays at its offset.
        const auto unlabelled = test_peer::python(UNLABEL, {(dir.path() / f).string()});
        // Prints what the script wrote, which for a Python error is the only hint at the step that
        // failed.
        ASSERT_TRUE(unlabelled.ok) << unlabelled.out;
    }
    // All documents are converted in one call, now that every .doc has its final content. Each PDF
    // takes the stem of its document, which is the name the loop below looks for.
    ASSERT_TRUE(soffice(dir.path(), paths, "pdf"));
    // Runs over the rows again and not over the paths, because the flags and the rule are needed
    // for each file. The ASSERT checks inside the loop leave the whole test, so a file that can't
    // be saved or has no pages ends the run for the rows after it; a mere difference between pages
    // is reported and the loop goes on.
    for (const auto& c : CASES) {
        // Adds the file and its rule to every failure reported until the end of this pass. The
        // checks below print page numbers and coordinates, which mean little without the name of
        // the file.
        SCOPED_TRACE(std::string(c.file) + ": " + c.rule);
        // For "keep-all.docx" these are keep-all.pdf from LibreOffice and keep-all.ours.pdf from
        // the engine. The extra ".ours" keeps the engine from writing over the PDF it is to be
        // compared with, as both lie in the same folder. The stem loses only the last extension,
        // so the dashes and letters of the name stay.
        const fs::path file = dir.path() / c.file, theirs = dir.path() / (file.stem().string() + ".pdf"),
                       ours = dir.path() / (file.stem().string() + ".ours.pdf");
        // Opens the document itself, not the other program's PDF, and gives back an empty string
        // on success or the reason as text. It must succeed before any comparison, since ours does
        // not exist until then.
        ASSERT_EQ(save_pdf_of(file, ours), "");
        // Makes sure there is something to compare with. The conversion above answers for the
        // whole list at once; this check is the one that speaks for the single file, and it keeps
        // an unreadable or empty PDF from being taken for a peer that has no pages.
        ASSERT_GT(page_count(theirs), 0);
        // An empty result means that the pages agree; otherwise the text tells the difference.
        // With marks_aside the words that note_mark accepts are left out of the comparison; for
        // other rows the null pointer stands for no filter, so numbers count there like any other
        // word. That matters for rows such as the numbered headings, where the numbers are what is
        // tested.
        EXPECT_EQ(pages_differ(ours, theirs, c.marks_aside ? note_mark : nullptr), "");
        // Both lists stay empty when the row does not hold the right edge. The loop below then has
        // nothing to do, and pdftotext is not run once a page for files that do not need it.
        const auto edges = c.right_edge ? page_edges(ours, false) : std::vector<double>{},
                   theirs_edges = c.right_edge ? page_edges(theirs, false) : std::vector<double>{};
        // The shorter list sets the end, so neither index runs past its list when the PDFs differ
        // in their number of pages. The check is one-sided with 3 pt to spare: if the office
        // suite's text ends at 264, ours may end at 266.5 but not at 267.5, and ending further
        // left is accepted. It catches lines set for a wider column or box than the one they stand
        // in, even when pages start and end with the same words.
        for (std::size_t p = 0; p < std::min(edges.size(), theirs_edges.size()); ++p)
            EXPECT_LE(edges[p], theirs_edges[p] + 3) << "the text of page " << p + 1 << " reaches further right";
        // Handled like the right edge: read only where the row asks for it, otherwise two empty
        // lists. The files of these rows are built so that the text in question is the leftmost on
        // its page. In "table-left.rtf", for instance, the paragraph after the table is indented
        // by 3000 twips, 150 pt, and so can't hide where the table starts.
        const auto lefts = c.left_edge ? page_edges(ours, true) : std::vector<double>{},
                   theirs_lefts = c.left_edge ? page_edges(theirs, true) : std::vector<double>{};
        // Here the difference counts in both directions, with 1 pt of room: against a left edge of
        // 36, anything from 35 to 37 passes. A table or label that stands too far left is as wrong
        // as one too far right, and the page comparison would not notice either, as the words stay
        // the same.
        for (std::size_t p = 0; p < std::min(lefts.size(), theirs_lefts.size()); ++p)
            EXPECT_NEAR(lefts[p], theirs_lefts[p], 1) << "the text of page " << p + 1 << " starts elsewhere";
        // Setting this variable to a folder keeps the files of each row for a look at them side by
        // side. The folder must already exist: copy_file does not create it, and this form of the
        // call throws on an error, which fails the test. The copying comes after the comparisons,
        // which do not stop the loop, so the files of a row that differs are kept as well. A row
        // stopped by an ASSERT is not copied.
        if (const char* keep = std::getenv("LAYOUT_RULES_KEEP")) {
            // Without the overwrite option a second run into the same folder would throw at the
            // first file that is already there.
            fs::copy_file(ours, fs::path(keep) / ours.filename(), fs::copy_options::overwrite_existing);
            // The two PDFs keep their different names, so they stand next to each other in the
            // folder and sort together by stem.
            fs::copy_file(theirs, fs::path(keep) / theirs.filename(), fs::copy_options::overwrite_existing);
            // The document goes along with its PDFs so that it can be opened in either program.
            // For "outline-bare.doc" this is the file after its levels were emptied, the same
            // bytes that both programs read.
            fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
        }
    }
}
