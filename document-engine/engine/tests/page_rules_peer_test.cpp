// Layout rules against LibreOffice, one small file a rule: the test writes
// each file (python-docx, a hand-made OpenDocument package, RTF by hand, a
// .doc LibreOffice makes of one of them), lays it out and saves it as PDF,
// and LibreOffice makes its PDF of the same file in one run; both must show
// the same pages, each starting and ending with the same words. Where a rule
// shows in how the text looks rather than where it stands, the colour of a
// word or the length of a drawn rule is held too. Both programs see the same
// few fonts; LibreOffice and poppler run as black boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>

#include "core_base/number.hpp"
#include "pages_peer.hpp"
#include "support.hpp"

namespace page_rules_peer {

using namespace pages_peer;

// Writes the files into the folder given, one per rule.
const std::string WRITE = std::string(SMALL_FILES) + R"(# Five paragraphs of three exact 14 pt lines and 12 pt after them end at the
# bottom margin, the last one's space after below it.
d = docx(height=332)
pf = d.styles["Normal"].paragraph_format
pf.space_before = Pt(0); pf.space_after = Pt(12)
pf.line_spacing = Pt(14); pf.line_spacing_rule = WD_LINE_SPACING.EXACTLY
for i in range(6):
    d.add_paragraph("P%d %s" % (i, W))
d.save(out + "foot.docx")

# A letter of its own paragraph and size, dropped over three lines.
d = docx()
d.add_paragraph("Above " + W)
p = d.add_paragraph()
p._p.get_or_add_pPr().append(parse_xml('<w:framePr %s w:dropCap="drop" w:lines="3" w:wrap="around" '
                                       'w:vAnchor="text" w:hAnchor="text"/>' % nsdecls("w")))
p.add_run("D").font.size = Pt(40)
d.add_paragraph("rop " + W + W)
d.add_paragraph("After " + W)
d.save(out + "dropcap.docx")

# Paragraphs whose style drops their first letter over three lines; the
# office suite's .doc of it keeps each letter in a frame of its own.
odt("dropcap-odt.odt", "<text:p>Above %s</text:p>" % W + "".join('<text:p text:style-name="D">Drop%d %s %s</text:p>'
    % (i, W, W[:34 + 9 * i]) for i in range(5)) + "<text:p>After %s</text:p>" % W,
    auto='<style:style style:name="D" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties '
    'fo:text-align="justify"><style:drop-cap style:lines="3" style:distance="2.9pt"/></style:paragraph-properties></style:style>')

# A horizontal rule as a VML rectangle of no width.
d = docx()
d.add_paragraph("Before the rule.")
d.add_paragraph()._p.append(parse_xml('<w:r %s xmlns:v="urn:schemas-microsoft-com:vml" '
                                      'xmlns:o="urn:schemas-microsoft-com:office:office"><w:pict><v:rect '
                                      'style="width:0;height:1.5pt" o:hralign="center" o:hrstd="t" o:hr="t"/>'
                                      '</w:pict></w:r>' % nsdecls("w")))
d.add_paragraph("After the rule.")
d.save(out + "rule.docx")

# A heading row shaded by its paragraphs' and its runs' shading, its text
# white: the office suite's .doc of it keeps the ground under the text.
d = docx()
t = d.add_table(rows=4, cols=2)
for i, row in enumerate(t.rows):
    for j, c in enumerate(row.cells):
        r = c.paragraphs[0].add_run("Head%d" % j if i == 0 else "cell %d %d" % (i, j))
        if i == 0:
            r.font.color.rgb = RGBColor(255, 255, 255)
            shd = '<w:shd %s w:val="clear" w:color="auto" w:fill="808080"/>' % nsdecls("w")
            (c.paragraphs[0]._p.get_or_add_pPr() if j == 0 else r._r.get_or_add_rPr()).append(parse_xml(shd))
d.add_paragraph("After the table.")
d.save(out + "shaded.docx")

# 20 pt below a paragraph and 30 pt above the next.
spaced = ('<style:style style:name="A" style:family="paragraph"><style:paragraph-properties fo:margin-top="0pt" '
          'fo:margin-bottom="20pt"/></style:style><style:style style:name="B" style:family="paragraph">'
          '<style:paragraph-properties fo:margin-top="30pt" fo:margin-bottom="0pt"/></style:style>')
odt("spacing.odt", "".join('<text:p text:style-name="A">A%d %s</text:p><text:p text:style-name="B">B%d %s</text:p>'
                           % (i, W, i, W) for i in range(5)), spaced)

# List items whose style takes its space below from its parent.
inherited = ('<style:style style:name="L" style:family="paragraph"><style:paragraph-properties fo:margin-top="0pt" '
             'fo:margin-bottom="14pt"/></style:style><style:style style:name="LI" style:family="paragraph" '
             'style:parent-style-name="L"/><text:list-style style:name="LS"><text:list-level-style-bullet '
             'text:level="1" text:bullet-char="*"><style:list-level-properties '
             'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
             'text:label-followed-by="listtab" text:list-tab-stop-position="36pt" fo:text-indent="-18pt" '
             'fo:margin-left="36pt"/></style:list-level-properties></text:list-level-style-bullet></text:list-style>')
odt("list-spacing.odt", '<text:list text:style-name="LS">' + "".join(
    '<text:list-item><text:p text:style-name="LI">item %d %s</text:p></text:list-item>' % (i, W) for i in range(9))
    + '</text:list>', inherited)

# A page border with padding inside it.
odt("border.odt", "".join("<text:p>P%d %s</text:p>" % (i, W) for i in range(8)),
    page=PAGE % (' fo:border="3pt solid #000000" fo:padding="20pt"', ""))

# A first page of its own, followed by the document's usual pages.
header = '<style:header-style><style:header-footer-properties fo:min-height="0pt" fo:margin-bottom="6pt"/></style:header-style>'
odt("first-page.odt", '<text:p text:style-name="P1">P0 %s</text:p>' % W +
    "".join("<text:p>P%d %s</text:p>" % (i, W) for i in range(1, 16)),
    page=PAGE % ("", header),
    masters='<style:master-page style:name="Standard" style:page-layout-name="pm"><style:header><text:p>Plain '
            'header</text:p></style:header></style:master-page><style:master-page style:name="First_20_Page" '
            'style:page-layout-name="pm" style:next-style-name="Standard"><style:header><text:p>First header</text:p>'
            '</style:header></style:master-page>',
    auto='<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard" '
         'style:master-page-name="First_20_Page"/>')


# Sections whose page numbers start again, in roman numerals and in letters,
# their form given by their page layouts.
numbered = "".join('<style:page-layout style:name="p%s"><style:page-layout-properties fo:page-width="300pt" '
                   'fo:page-height="300pt" fo:margin-top="36pt" fo:margin-bottom="36pt" fo:margin-left="36pt" '
                   'fo:margin-right="36pt" style:num-format="%s"/><style:footer-style><style:header-footer-properties '
                   'fo:min-height="0pt" fo:margin-top="6pt"/></style:footer-style></style:page-layout>' % (f, f)
                   for f in ("1", "i", "A"))
footer = '<style:footer><text:p>p. <text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>'
odt("restarts.odt", "".join('<text:p%s>S%d P%d %s</text:p>' % (' text:style-name="S%d"' % n if n and i == 0 else "", n, i, W)
                            for n in range(3) for i in range(7)),
    page=numbered,
    masters="".join('<style:master-page style:name="%s" style:page-layout-name="p%s">%s</style:master-page>'
                    % (m, f, footer) for m, f in (("Standard", "1"), ("Roman", "i"), ("Letters", "A"))),
    auto="".join('<style:style style:name="S%d" style:family="paragraph" style:master-page-name="%s">'
                 '<style:paragraph-properties style:page-number="1"/></style:style>' % (n, m)
                 for n, m in ((1, "Roman"), (2, "Letters"))))

# A file that names no font or size, with justified text, kerning pairs, a
# header whose spacing is part of its height, tab stops with leaders, and a
# bulleted list of its own style nested in a numbered one.
lists = ('<text:list-style style:name="N"><text:list-level-style-number text:level="1" style:num-suffix="." '
         'style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
         '<style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="36pt" '
         'fo:text-indent="-18pt" fo:margin-left="36pt"/></style:list-level-properties></text:list-level-style-number>'
         '</text:list-style><text:list-style style:name="B">' + "".join(
             '<text:list-level-style-bullet text:level="%d" text:bullet-char="%s"><style:list-level-properties '
             'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
             'text:label-followed-by="listtab" text:list-tab-stop-position="%dpt" fo:text-indent="-18pt" '
             'fo:margin-left="%dpt"/></style:list-level-properties></text:list-level-style-bullet>'
             % (n, c, 36 * n, 36 * n) for n, c in ((1, "*"), (2, "o"))) + '</text:list-style>'
         '<style:style style:name="J" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/>'
         '</style:style><style:style style:name="T" style:family="paragraph"><style:paragraph-properties '
         'fo:margin-left="12pt"><style:tab-stops><style:tab-stop style:position="200pt" style:type="right" '
         'style:leader-style="dotted" style:leader-text="."/></style:tab-stops></style:paragraph-properties></style:style>')
nested = ('<text:list text:style-name="N">' + "".join(
    '<text:list-item><text:p>Item %d %s</text:p>%s</text:list-item>' % (i, W[:60], '<text:list text:style-name="B">'
    '<text:list-item><text:p>inner one</text:p></text:list-item><text:list-item><text:p>inner two</text:p>'
    '</text:list-item></text:list>' if i == 1 else "") for i in range(3)) + '</text:list>')
odt("plain.odt", "".join('<text:p text:style-name="T">Entry %d<text:tab/>%d</text:p>' % (i, 3 * i) for i in range(4)) +
    nested + "".join('<text:p text:style-name="J">WAVE AVATAR %d Yes, Tomorrow. %s %s</text:p>' % (i, W, W) for i in range(8)),
    lists, page=PAGE % ("", '<style:header-style><style:header-footer-properties fo:min-height="30pt" '
                            'fo:margin-bottom="24pt" style:dynamic-spacing="true"/></style:header-style>'),
    masters='<style:master-page style:name="Standard" style:page-layout-name="pm"><style:header><text:p>Head'
            '</text:p></style:header></style:master-page>')

RTF = r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Sans;}}%s\paperw6000\paperh6000\margl720\margr720\margt720\margb720 %s}"
# Headings by their outline level alone, in the file's own look.
open(out + "outline.rtf", "w").write(RTF % ("", "".join(
    r"\pard\plain\outlinelevel0\sb240\sa120\keepn\b\f1\fs32 Heading %d\par \pard\plain\f0\fs24 %s %s\par " % (i, W, W)
    for i in range(4))))
# A contents list of right-aligned dotted tab stops, its paragraphs of the
# Normal style without the spacing the style gives, then justified text.
open(out + "contents.rtf", "w").write((RTF % ("", "".join(
    r"\pard\plain\s0\f0\fs24\tqr\tldot\tx4000 Entry %d\tab %d\par " % (i, 3 * i) for i in range(14)) + "".join(
    r"\pard\plain\s0\sa120\qj\f0\fs24 %s %s\par " % (W, W) for i in range(6)))).replace(
    "{\\fonttbl", "{\\stylesheet{\\s0\\sa240\\f0\\fs24 Normal;}}{\\fonttbl"))
# A title page, then two columns 20 pt apart: the office suite's .doc and
# .odt of it keep the columns (the .odt's in a section whose first paragraph
# takes a page style of its own).
open(out + "columns.rtf", "w").write(RTF % ("", r"\titlepg\pard\plain\qc\f0\fs48 A title page\par\sect\sectd\cols2\colsx400 "
    + "".join(r"\pard\plain\sa120\qj\f0\fs22 C%d %s %s %s\par " % (i, W, W, W) for i in range(14))))
# Automatic hyphenation of long words in justified lines, but for the
# paragraphs that turn it off.
open(out + "hyphens.rtf", "w").write(RTF % (r"\hyphauto1", "".join(
    r"\pard\plain\lang1033\f0\fs24\qj%s Extraordinarily comprehensive documentation characteristically "
    r"accompanies internationalization, notwithstanding considerations %d.\par "
    % (r"\hyphpar0" if i % 3 == 2 else "", i) for i in range(6))))

# A style that gives only its space above gives no space below, not the
# space its parent gives; a style of no parent stands on the format's
# defaults, not on "Standard", whose indents reach the paragraphs that
# stand on it.
standard = ('<style:style style:name="Standard" style:family="paragraph"><style:paragraph-properties '
            'fo:margin-bottom="30pt" fo:margin-left="40pt" fo:text-indent="30pt" fo:line-height="130%"/>'
            '<style:text-properties fo:font-size="16pt"/></style:style>')
odt("styles.odt", "".join('<text:p text:style-name="%s">%s%d %s</text:p>' % (s, s, i, W[:(60 + 25 * i) % 140])
                          for i in range(5) for s in ("Above", "Loose")),
    standard + '<style:style style:name="Above" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:paragraph-properties fo:margin-top="2pt"/></style:style><style:style style:name="Loose" '
    'style:family="paragraph"><style:paragraph-properties fo:margin-top="4pt"/></style:style>')

# Lists of the older form, their places standing in from the paragraph's
# own indents (a paragraph style of a first-line indent, one of a right
# indent only), and lists of the newer form whose paragraph style's indents
# give way to the list's.
def old_list(name, letters):
    return ('<text:list-style style:name="%s"><text:list-level-style-number text:level="1" style:num-format="%s" '
            'style:num-suffix="."><style:list-level-properties text:space-before="18pt" text:min-label-width="18pt"/>'
            '</text:list-level-style-number></text:list-style>' % (name, "a" if letters else "1"))
items = lambda style: "".join('<text:list-item><text:p text:style-name="%s">item %d %s %s</text:p></text:list-item>'
                              % (style, i, W, W[:60]) for i in range(4))
odt("older-lists.odt", '<text:list text:style-name="O">' + items("Indented") + '</text:list><text:list text:style-name="S">'
    + items("Narrow") + '</text:list><text:list text:style-name="N">' + items("Margin") + '</text:list>',
    old_list("O", False) + old_list("S", True) + '<text:list-style style:name="N"><text:list-level-style-bullet '
    'text:level="1" text:bullet-char="-"><style:list-level-properties text:list-level-position-and-space-mode='
    '"label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position='
    '"36pt" fo:text-indent="-18pt" fo:margin-left="36pt"/></style:list-level-properties></text:list-level-style-bullet>'
    '</text:list-style>' + "".join('<style:style style:name="%s" style:family="paragraph"><style:paragraph-properties '
                                   '%s/></style:style>' % p for p in (("Indented", 'fo:margin-left="20pt" fo:text-indent="10pt"'),
                                   ("Narrow", 'fo:margin-right="60pt"'), ("Margin", 'fo:margin-left="0pt" fo:margin-right="80pt"'))))

# Rows of cells of their own borders, the format's default border model:
# each row holds its cells' top and bottom borders.
cells = "".join('<table:table-row>%s</table:table-row>' % "".join(
    '<table:table-cell table:style-name="C"><text:p>r%d c%d</text:p></table:table-cell>' % (r, c) for c in range(3))
    for r in range(36))
odt("cell-borders.odt", '<table:table table:style-name="T"><table:table-column table:number-columns-repeated="3"/>'
    + cells + '</table:table><text:p>After the table.</text:p>',
    auto='<style:style style:name="T" style:family="table"><style:table-properties style:width="228pt"/></style:style>'
         '<style:style style:name="C" style:family="table-cell"><style:table-cell-properties fo:padding="2pt" '
         'fo:border="2pt solid #000000"/></style:style>')

# The office suite's own title and a heading whose style the file leaves
# out: the title takes its look, the heading its paragraph's.
odt("office-styles.odt", '<text:p text:style-name="Title">A title of its own look %s</text:p>' % W[:40] + "".join(
    '<text:h text:style-name="Heading_20_%d" text:outline-level="%d">Heading %d</text:h><text:p>%s %s</text:p>'
    % (n, n, n, W, W) for n in (1, 2, 1, 2)))

# A hyphen after a space may end a line before the letters it leads: the
# page ends at "-" of "-plugin" (the paragraphs keep no lines together).
narrow = ('<style:page-layout style:name="pm"><style:page-layout-properties fo:page-width="150pt" '
          'fo:page-height="%dpt" fo:margin-top="36pt" fo:margin-bottom="36pt" fo:margin-left="36pt" '
          'fo:margin-right="36pt"/></style:page-layout>')
odt("option.odt", "".join('<text:p text:style-name="Free">mmmmmm -plugin tail %d</text:p>' % i for i in range(6)),
    page=narrow % (72 + 69), auto='<style:style style:name="Free" style:family="paragraph"><style:paragraph-properties '
                                  'fo:orphans="0" fo:widows="0"/></style:style>')

# A page whose footnote separator takes 10 pt above its rule, the 1 pt rule
# and 6 pt below it: the body gives the notes that room, a line more than
# the usual separator's, and page 2 starts a line earlier.
note = ('<text:note text:id="n%d" text:note-class="footnote"><text:note-citation>%d</text:note-citation>'
        '<text:note-body><text:p>Note %d</text:p></text:note-body></text:note>')
odt("note-sep.odt", '<text:p>First%s line</text:p>' % (note % (1, 1, 1)) + "".join("<text:p>Line%d</text:p>" % i
                                                                                   for i in range(2, 24)),
    page=PAGE.replace("%s/>%s", "%s>%s</style:page-layout-properties>") % ("", '<style:footnote-sep style:width="1pt" '
         'style:distance-before-sep="10pt" style:distance-after-sep="6pt" style:line-style="solid" style:rel-width="25%"/>'))

# RTF: the spaces above and below paragraphs add up without \htmautsp; a
# list item keeps the space below it; the older numbering (\pn) numbers
# items on through the document, bullets beside them.
open(out + "sums.rtf", "w").write(RTF % ("", "".join(
    r"\pard\plain\sb400\sa600\f0\fs24 P%d %s\par " % (i, W) for i in range(6))))
open(out + "list-space.rtf", "w").write((RTF % ("", "".join(
    r"\pard\plain\s15\sa240\fs24\ls1\ilvl0\li680\fi-340 item %d %s\par " % (i, W[:50]) for i in range(10)))).replace(
    "{\\fonttbl", "{\\stylesheet{\\s15\\sa240 J;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
    "\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext \\'02\\'00);}{\\levelnumbers\\'01;}\\fi-340\\li680}"
    "\\listid1}}{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}{\\fonttbl"))
numbered = r"\pard\plain\fi-360\li720\sa60\f0\fs24{\pntext\f0 %d.\tab}{\*\pn\pnlvlbody\pndec\pnstart1\pnindent360{\pntxta .}}%s\par "
bullet = r"\pard\plain\fi-360\li720\sa60\f0\fs24{\pntext\f0\'95\tab}{\*\pn\pnlvlblt{\pntxtb\'95}}%s\par "
open(out + "old-numbers.rtf", "w").write(RTF % ("", "".join(
    r"\pard\plain\sb120\sa60\b\f1\fs28 Part %d\par " % c + "".join(numbered % (i + 1, W[:70]) for i in range(3))
    + bullet % W[:50] for c in range(3))))
)";

// The box of a word's first showing on page 1: (x, y, width, height).
std::optional<std::array<int, 4>> word_box(const fs::path& pdf, const std::string& word) {
    // The output is kept in a named string because the regex iterator below only points into it
    // and must not outlive it. Only page 1 is read, so a word that first shows on a later page
    // counts as not found.
    const std::string xml = file_support::shell("pdftotext -bbox -f 1 -l 1 " + in_quotes(pdf) + " - 2>/dev/null");
    // Groups 1 to 4 are the edges in points, measured from the page's top left corner, and group 5
    // is the word itself. The pattern is compiled once and shared by later calls.
    static const std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), re), end; it != end; ++it) {
        // The whole word must match, punctuation included: "Before" is found in "Before the
        // rule.", but "rule" is not, because pdftotext gives that word as "rule." with its full
        // stop.
        if ((*it)[5].str() != word) continue;
        // Each edge is rounded by itself, and the width and height are taken between rounded
        // edges. With xMin 36.4 and xMax 80.6 the box starts at 36 and is 81 - 36 = 45 wide, not
        // 44. Whole numbers are needed because the box becomes pdftoppm's crop, where one point is
        // one pixel at 72 dpi.
        auto at = [&](int i) { return int(std::lround(core_base::number::read_prefix<float>((*it)[i].str()).value)); };
        return std::array{at(1), at(2), at(3) - at(1), at(4) - at(2)};
    }
    // Empty output from pdftotext ends here as well, so callers can't tell a missing word from a
    // PDF that could not be read.
    return std::nullopt;
}

// The pixels of page 1 within a box, drawn at 72 dpi: rows of RGB triples.
std::vector<std::vector<std::array<int, 3>>> pixels(const fs::path& pdf, std::array<int, 4> box) {
    // The crop lies beside the PDF and is named after it, so "rule.pdf" and "rule.ours.pdf" get
    // separate crops. A second call for the same PDF writes over the first one's file, which does
    // no harm as the file is read before the call returns; two calls at once for one PDF would
    // clash.
    const fs::path out = pdf.parent_path() / (pdf.stem().string() + "-crop");
    // -singlefile makes pdftoppm write exactly the given name plus ".ppm". Without it a page
    // number would be added to the name and the read below would miss the file. At -r 72 a pixel
    // is a point, so the box from word_box goes in unscaled.
    file_support::shell("pdftoppm -r 72 -f 1 -l 1 -singlefile -x " + std::to_string(box[0]) + " -y " +
                        std::to_string(box[1]) + " -W " + std::to_string(box[2]) + " -H " + std::to_string(box[3]) +
                        " " + in_quotes(pdf) + " " + in_quotes(out) + " 2>/dev/null");
    const std::string ppm = test_peer::read_file(out.string() + ".ppm");
    // "P6\n<w> <h>\n255\n" and then the bytes.
    std::istringstream head(ppm);
    std::string magic;
    int w = 0, h = 0, most = 0;
    // The picture's size is taken from its own header, not from the box asked for, so the loops
    // below follow what was really drawn.
    head >> magic >> w >> h >> most;
    // One whitespace byte parts the header from the pixels. For "P6\n45 14\n255\n" the stream
    // stands at 12 after reading 255, so the pixels start at 13. It must be a fixed step of one:
    // skipping all whitespace could swallow pixel bytes that happen to have the value of a space
    // or a newline. On empty input tellg gives -1, start wraps to 0, and the check on the magic
    // word below turns the file down.
    const std::size_t start = std::size_t(head.tellg()) + 1;
    std::vector<std::vector<std::array<int, 3>>> rows;
    // The size is checked before any pixel is read, so a file cut short gives no rows instead of a
    // read past its end. A 45 by 14 picture needs 45 * 14 * 3 = 1890 bytes after the header.
    // Callers get the empty result and report it as no colour or a length of 0.
    if (magic != "P6" || w <= 0 || h <= 0 || ppm.size() < start + std::size_t(w * h * 3)) return rows;
    // Read as unsigned, since plain char may be signed and would then turn a white channel of 255
    // into -1, upsetting the sums compared by the callers.
    const auto* b = reinterpret_cast<const unsigned char*>(ppm.data() + start);
    for (int y = 0; y < h; ++y) {
        // The reference stays good through the inner loop because rows grows only when the next
        // row begins.
        auto& row = rows.emplace_back();
        // The pointer runs on through the whole picture and is never reset: binary PPM rows follow
        // each other with no padding, so the end of one row is the start of the next.
        for (int x = 0; x < w; ++x, b += 3) row.push_back({b[0], b[1], b[2]});
    }
    return rows;
}

// The average colour of a word's ink (its pixels that are not white).
std::optional<std::array<int, 3>> ink_of(const fs::path& pdf, const std::string& word) {
    // Works on the box of the word's first showing on page 1, so a word that comes up again
    // further down has no say in the colour. Anything else drawn within that box is averaged in
    // with the letters.
    const auto box = word_box(pdf, word);
    if (!box) return std::nullopt;
    std::array<long, 3> sum{};
    long n = 0;
    // A pixel counts as ink when its three channels add up to less than 600, where white is 765. A
    // grey of 199 (597) counts and one of 200 (600) does not. This leaves out the ground and the
    // palest edge pixels of the letters, which would pull the average towards white. Text as pale
    // as that has no ink by this measure.
    for (const auto& row : pixels(pdf, *box))
        for (const auto& px : row)
            if (px[0] + px[1] + px[2] < 600) {
                for (int c = 0; c < 3; ++c) sum[c] += px[c];
                ++n;
            }
    // Comes before the division, as n is 0 both when the crop could not be read and when nothing
    // in the box is dark enough.
    if (n == 0) return std::nullopt;
    return std::array{int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
}

// The colour most of a word's box shows: the ground it stands on.
std::optional<std::array<int, 3>> ground_of(const fs::path& pdf, const std::string& word) {
    // The ground is found by counting, without knowing its colour beforehand. It relies on the
    // letters covering less of their box than any one ground colour does. Smoothed letter edges
    // spread over many shades, so each of those gets a small count.
    const auto box = word_box(pdf, word);
    if (!box) return std::nullopt;
    std::map<std::array<int, 3>, int> seen;
    // Colours are counted by their exact triple, so (128, 128, 128) and (129, 128, 128) are two
    // entries. An evenly filled ground gathers under one key, but a shaded or patterned one would
    // be split over several.
    for (const auto& row : pixels(pdf, *box))
        for (const auto& px : row) ++seen[px];
    // max_element on an empty map returns end(), which must not be read, so an unreadable crop
    // leaves here.
    if (seen.empty()) return std::nullopt;
    // Compares the counts, not the colours. When two colours have the same count the first in map
    // order wins, which is the one with the lower red, then green, then blue.
    return std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The longest dark stretch of any row between the foot of one word and the
// head of another, across the page: a drawn rule's length.
int rule_between(const fs::path& pdf, const std::string& above, const std::string& below) {
    // Both words are looked up on page 1 only, so the two words and the rule between them have to
    // stand on that page.
    const auto a = word_box(pdf, above), b = word_box(pdf, below);
    // The strip runs from the foot of the upper word to the head of the lower one. A word at y 36
    // that is 13 high ends at 49, and with the next at 70 the strip is 70 - 36 - 13 = 21 rows.
    // Returning here when the words touch or stand in the wrong order keeps that height at 1 or
    // more. The 0 returned then is the same as for a strip with no rule in it.
    if (!a || !b || (*b)[1] <= (*a)[1] + (*a)[3]) return 0;
    int longest = 0;
    // The strip starts at the page's left edge and asks for 300 pixels, which are 300 pt at this
    // scale. A rule reaching further right would be measured as cut off there.
    for (const auto& row : pixels(pdf, {0, (*a)[1] + (*a)[3], 300, (*b)[1] - (*a)[1] - (*a)[3]})) {
        // Starts again for each row, so a dark stretch at the end of one row is not joined to one
        // at the start of the next. A thick rule fills several rows but still gives its length,
        // not its area.
        int run = 0;
        for (const auto& px : row) {
            // Dark means a channel sum below 450, a stricter bound than the one for ink: a grey of
            // 149 (447) carries the run on and one of 150 (450) ends it. A single lighter pixel
            // splits a rule, and then only its longer part counts, so a dotted line measures
            // short.
            run = px[0] + px[1] + px[2] < 450 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

} // namespace page_rules_peer

// Runs in stages, each leaning on the one before: the script writes the small files, LibreOffice
// turns some of them into .doc and .odt, the results move in beside their sources, LibreOffice
// makes a PDF of every listed file, and then the engine saves its own PDF of each and the two are
// compared. Three files get a further check of colour or length, since the comparison of pages
// alone would not show a wrong heading colour, a lost ground or a short rule.
TEST(PeerPageRules, SmallFilesPageAsTheOfficeSuitePagesThem) {
    using namespace page_rules_peer;
    // pdftoppm is asked for here because the pixel checks near the end need it. A machine without
    // the tools skips the test and does not fail it.
    if (!small_file_peers() || !on_path("pdftoppm"))
        GTEST_SKIP() << "python-docx writes the files, LibreOffice makes its PDFs, poppler reads both";
    support::use_test_fonts("page-rules-peer-fonts");
    test_peer::TempDir dir("page-rules-peer");
    // An empty string means the script succeeded. Anything else is shown by the assertion, and the
    // test stops since all later steps need these files.
    ASSERT_EQ(write_small_files(dir.path(), WRITE), "");
    // The office suite's own .doc of the spaced paragraphs keeps their
    // spacing adding up, as its .odt does, its .doc of the sections their
    // page numbers, its .doc of the plain file the lines of its text, its
    // .doc and .odt of the columns their columns, and its .doc of the
    // dropped letters their drop caps.
    const fs::path made = dir.path() / "made";
    // Converted files go into a folder of their own at first, because they keep the stem of their
    // source: columns.rtf gives both columns.doc and columns.odt. They get their final names only
    // when they move out of it.
    fs::create_directories(made);
    font_config(made);
    ASSERT_TRUE(soffice(made,
                        {dir.path() / "spacing.odt", dir.path() / "restarts.odt", dir.path() / "plain.odt",
                         dir.path() / "columns.rtf", dir.path() / "shaded.docx", dir.path() / "dropcap-odt.odt"},
                        "doc"));
    // Needs a run of its own, as each soffice call takes one target format.
    ASSERT_TRUE(soffice(made, {dir.path() / "columns.rtf"}, "odt"));
    // The new name keeps the PDFs apart: spacing.odt leads to spacing.pdf and spacing-office.doc
    // to spacing-office.pdf. Under the old stem both would be written to spacing.pdf and one of
    // the two would be compared with the wrong pages. A file that was not converted makes
    // fs::rename throw, so it is noticed here.
    for (const char* stem : {"spacing", "restarts", "plain", "shaded"})
        fs::rename(made / (std::string(stem) + ".doc"), dir.path() / (std::string(stem) + "-office.doc"));
    // Each under a stem of its own: one stem would give both one PDF.
    fs::rename(made / "dropcap-odt.doc", dir.path() / "dropcap-office.doc");
    // The .doc and the .odt come from one source, so "-office" is not enough to part them and the
    // .odt gets "-office-odt" as well.
    fs::rename(made / "columns.doc", dir.path() / "columns-office.doc");
    fs::rename(made / "columns.odt", dir.path() / "columns-office-odt.odt");

    // Only files named here are compared, so a file added to the script or to the conversions must
    // be listed too. Their stems must all differ, since both PDFs are named by the stem.
    // shaded.docx is left out as such: it serves as the source of shaded-office.doc, which is
    // listed.
    const std::vector<std::string> files = {"foot.docx",       "dropcap.docx",    "rule.docx",   "spacing.odt",
                                            "spacing-office.doc", "list-spacing.odt", "border.odt", "first-page.odt",
                                            "outline.rtf",     "hyphens.rtf",
                                            "restarts.odt",    "restarts-office.doc", "plain.odt",
                                            "plain-office.doc", "contents.rtf",  "columns.rtf",
                                            "columns-office.doc", "columns-office-odt.odt", "styles.odt",
                                            "older-lists.odt", "cell-borders.odt", "office-styles.odt",
                                            "option.odt", "sums.rtf", "list-space.rtf", "old-numbers.rtf",
                                            "shaded-office.doc", "dropcap-odt.odt", "dropcap-office.doc",
                                            "note-sep.odt"};
    std::vector<fs::path> paths;
    for (const auto& f : files) paths.push_back(dir.path() / f);
    // All the PDFs to compare with are made before the loop, so a failed conversion ends the test
    // before any file is compared.
    ASSERT_TRUE(soffice(dir.path(), paths, "pdf"));
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        // LibreOffice names its PDF after the source's stem, so for foot.docx theirs is foot.pdf.
        // The engine's goes to foot.ours.pdf in the same folder and so can't overwrite it.
        const fs::path file = dir.path() / f, theirs = dir.path() / (file.stem().string() + ".pdf"),
                       ours = dir.path() / (file.stem().string() + ".ours.pdf");
        // A file the engine can't save ends the whole test, leaving the files after it untried,
        // while a difference in pages below is only recorded and the loop goes on to the next
        // file.
        ASSERT_EQ(save_pdf_of(file, ours), "");
        // Makes sure there is something to compare with, so a missing page count shows up as such
        // and not as a difference in layout.
        ASSERT_GT(page_count(theirs), 0);
        EXPECT_EQ(pages_differ(ours, theirs), "");
        if (f == "outline.rtf") {
            // The heading's ink is the file's black, not a heading colour.
            const auto a = ink_of(ours, "Heading"), b = ink_of(theirs, "Heading");
            // Both colours must be there before they are read through the optionals: either is
            // empty when "Heading" is not on page 1 or has no dark enough pixel.
            ASSERT_TRUE(a && b);
            // The tolerance allows for the two PDFs smoothing their letters differently, which
            // shifts the average. With theirs at 50, ours may lie up to 110 in each channel, while
            // a heading with a blue of 180 would fail on channel 2.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR((*a)[c], (*b)[c], 60) << "channel " << c;
        }
        if (f == "shaded-office.doc")
            // The paragraph's and the run's grey stay under the white text.
            for (const char* word : {"Head0", "Head1"}) {
                // Head0 stands on shading set on its paragraph and Head1 on shading set on its
                // run, so the two words test the two ways apart. The fill 808080 is 128 in each
                // channel. If the ground were lost, the box would be white at 255, which is 127
                // away and well past the 40 allowed.
                const auto a = ground_of(ours, word), b = ground_of(theirs, word);
                ASSERT_TRUE(a && b) << word;
                for (int c = 0; c < 3; ++c) EXPECT_NEAR((*a)[c], (*b)[c], 40) << word << " channel " << c;
            }
        if (f == "rule.docx") {
            // The rule runs across the column, as long as the office suite's.
            const int a = rule_between(ours, "Before", "After"), b = rule_between(theirs, "Before", "After");
            // rule_between gives 0 both for a missing word and for a missing rule, so two zeros
            // would pass the comparison below. Asking for more than 200 here makes sure a real
            // rule was measured in LibreOffice's PDF.
            EXPECT_GT(b, 200);
            // The lengths are in pixels at 72 dpi, so 12 is 12 pt. If theirs is 228, ours passes
            // from 216 to 240, and a rule drawn at the shape's own width of 0 fails.
            EXPECT_NEAR(a, b, 12);
        }
    }
}
