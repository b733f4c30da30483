// The file readers against LibreOffice, one small file a rule, each made
// here: OpenDocument packages by hand, RTF by hand, Word files by
// python-docx with a font table of the test's own and the .doc LibreOffice
// makes of others. Our session (the test host, with a font configuration of
// its own) and LibreOffice lay out every file,
// and both must show the same pages, each starting and ending with the same
// words; where the rule is the face the text is set in, both PDFs name the
// same faces, and where it is where a frame stands, the picture is where
// LibreOffice draws it. Both programs see the same fonts; LibreOffice and
// poppler run as black boxes.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "core_base/number.hpp"
#include "pages_peer.hpp"

namespace readers_peer {

using namespace pages_peer;

// Writes the files into the folder given.
constexpr std::string_view WRITE = R"(import sys, zipfile, zlib, struct, io, shutil
from docx import Document
from docx.shared import Pt
out = sys.argv[1] + "/"
W = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau "
LONG = "".join("<text:p>P%d %s%s</text:p>" % (i, W, W) for i in range(14))

def png(w, h, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))
    ch = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + ch(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            ch(b"IDAT", zlib.compress(raw)) + ch(b"IEND", b""))

NS = " ".join('xmlns:%s="urn:oasis:names:tc:opendocument:xmlns:%s"' % p for p in (
    ("office", "office:1.0"), ("style", "style:1.0"), ("text", "text:1.0"), ("fo", "xsl-fo-compatible:1.0"),
    ("draw", "drawing:1.0"), ("svg", "svg-compatible:1.0"), ("table", "table:1.0"))) + \
    ' xmlns:xlink="http://www.w3.org/1999/xlink"'

def odt(name, body, styles="", auto="", master="", layout="", standard="", defaults="", settings=None):
    z = zipfile.ZipFile(out + name, "w")
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
    z.writestr("META-INF/manifest.xml", '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest='
               '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry '
               'manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
               '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
               '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
               '<manifest:file-entry manifest:full-path="Pictures/p.png" manifest:media-type="image/png"/>' +
               ('<manifest:file-entry manifest:full-path="settings.xml" manifest:media-type="text/xml"/>'
                if settings is not None else '') + '</manifest:manifest>')
    if settings is not None:
        # settings: (name, value) pairs of the configuration settings
        z.writestr("settings.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-settings '
                   'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:config='
                   '"urn:oasis:names:tc:opendocument:xmlns:config:1.0" xmlns:ooo="http://openoffice.org/2004/office" '
                   'office:version="1.2"><office:settings>'
                   '<config:config-item-set config:name="ooo:configuration-settings">' + "".join(
                   '<config:config-item config:name="%s" config:type="boolean">%s</config:config-item>' % kv
                   for kv in settings) + '</config:config-item-set></office:settings></office:document-settings>')
    z.writestr("styles.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s office:version="1.2">'
               '<office:styles><style:default-style style:family="paragraph">%s<style:text-properties '
               'fo:font-family="\'Liberation Serif\'" fo:font-size="12pt" fo:language="en" fo:country="US"/>'
               '</style:default-style><style:style style:name="Standard" style:family="paragraph">%s</style:style>%s'
               '</office:styles>'
               '<office:automatic-styles><style:page-layout style:name="pm"><style:page-layout-properties '
               'fo:page-width="300pt" fo:page-height="300pt" fo:margin-top="36pt" fo:margin-bottom="36pt" '
               'fo:margin-left="36pt" fo:margin-right="36pt"%s/></style:page-layout></office:automatic-styles>'
               '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm">%s'
               '</style:master-page></office:master-styles></office:document-styles>' % (NS, defaults, standard, styles, layout, master))
    z.writestr("content.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-content %s office:version="1.2">'
               '<office:automatic-styles>%s</office:automatic-styles><office:body><office:text>%s</office:text>'
               '</office:body></office:document-content>' % (NS, auto, body))
    z.writestr("Pictures/p.png", png(40, 40, (200, 30, 30)))
    z.close()

# A fixed-pitch face the file names, in a span, a paragraph style and the
# preformatted style, is the face it is set in.
odt("mono-span.odt", '<text:p>Plain words, then <text:span text:style-name="T1">fixed pitch words</text:span> '
    'and plain again.</text:p>' + LONG, auto='<style:style style:name="T1" style:family="text"><style:text-properties '
    'fo:font-family="\'DejaVu Sans Mono\'" style:font-family-generic="modern" style:font-pitch="fixed"/></style:style>')
odt("mono-style.odt", '<text:p text:style-name="Listing">int main() { return 0; }</text:p>' + LONG,
    styles='<style:style style:name="Listing" style:family="paragraph"><style:text-properties '
    'fo:font-family="\'JetBrains Mono\'" style:font-pitch="fixed" fo:font-size="10pt"/></style:style>')
odt("mono-preformatted.odt", '<text:p text:style-name="Preformatted_20_Text">for each line: print it</text:p>' + LONG,
    styles='<style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" '
    'style:family="paragraph"><style:text-properties fo:font-family="\'DejaVu Sans Mono\'" '
    'style:font-pitch="fixed" fo:font-size="10pt"/></style:style>')

# Frames: a picture aligned in the page's end margin; a text frame and a
# picture whose styles say nothing of wrapping.
def frame(style, inner, w, h):
    return ('<draw:frame draw:style-name="%s" draw:name="f" text:anchor-type="paragraph" svg:width="%s" '
            'svg:height="%s">%s</draw:frame>' % (style, w, h, inner))
IMG = '<draw:image xlink:href="Pictures/p.png" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>'
def graphic(props):
    return '<style:style style:name="fr" style:family="graphic"><style:graphic-properties %s/></style:style>' % props
odt("frame-margin.odt", "<text:p>A " + frame("fr", IMG, "20pt", "20pt") + W + W + "</text:p>" + LONG,
    auto=graphic('style:wrap="parallel" style:horizontal-pos="center" style:horizontal-rel="page-end-margin" '
                 'style:vertical-pos="top" style:vertical-rel="paragraph"'))
odt("frame-unwrapped.odt", "<text:p>A " + frame("fr", "<draw:text-box><text:p>Boxed words</text:p></draw:text-box>",
                                               "80pt", "120pt") + W + W + "</text:p>" + LONG,
    auto=graphic('style:horizontal-pos="right" style:horizontal-rel="paragraph"'))
# Text frames boxed and padded by the style they are based on, as the
# office suite writes them, without a least height of their own: the box
# is as wide as the frame, its rules and padding round the text, and it
# keeps its margins' distance from the text round it; one centred over the
# text under a heading kept with the next, one at the start with text
# beside it.
FRAME = ('<style:style style:name="Frame" style:family="graphic"><style:graphic-properties fo:margin-left="0.201cm" '
         'fo:margin-right="0.201cm" fo:margin-top="0.201cm" fo:margin-bottom="0.201cm" style:wrap="parallel" '
         'fo:padding="0.15cm" fo:border="0.06pt solid #000000"/></style:style>')
def boxed_frame(name, props, width):
    odt(name, "".join("<text:p>Filler %d end%d</text:p>" % (i, i) for i in range(6)) +
        '<text:p text:style-name="H">Heading kept</text:p><text:p>' + frame("fr", "<draw:text-box><text:p>Inside the "
        "frame %s</text:p><text:p>Second %s</text:p></draw:text-box>" % (W[:50], W[:30]), width, "").replace(' svg:height=""', "") +
        "After the frame %s</text:p>" % W + "".join("<text:p>Tail %d end%d</text:p>" % (i, i) for i in range(20)),
        styles=FRAME, auto='<style:style style:name="H" style:family="paragraph"><style:paragraph-properties '
        'fo:keep-with-next="always"/></style:style><style:style style:name="fr" style:family="graphic" '
        'style:parent-style-name="Frame"><style:graphic-properties style:vertical-pos="top" style:vertical-rel="paragraph" '
        '%s/></style:style>' % props)
boxed_frame("frame-boxed.odt", 'style:wrap="none" style:horizontal-pos="center" style:horizontal-rel="paragraph"', "160pt")
boxed_frame("frame-boxed-beside.odt", 'style:horizontal-pos="left" style:horizontal-rel="paragraph"', "120pt")
odt("picture-unwrapped.odt", "<text:p>A " + frame("fr", IMG, "60pt", "120pt") + W + W + "</text:p>" + LONG,
    auto=graphic('style:horizontal-pos="left" style:horizontal-rel="paragraph"'))

# RTF: a style's look, then the words after \s.
HEAD = (r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Sans;}{\f2 DejaVu Serif;}"
        r"{\f3 DejaVu Sans Mono;}}{\stylesheet{\s0 Normal;}{\s1\sbasedon0 heading 1;}"
        r"{\s33\sbasedon0\f1\fs28\b\i heading 2;}}\paperw6000\paperh6000\margl720\margr720\margt720\margb720")
TAIL = "".join(r"\pard\plain P%d %s%s\par" % (i, W, W) for i in range(12)) + "}"
open(out + "style-words.rtf", "w").write(HEAD + r"\pard\plain\s33\f2\b0\i0\fs24 Heading set in its own words\par" + TAIL)
open(out + "style-bold.rtf", "w").write(HEAD + r"\pard\plain\s1\b\fs40 Bold heading\par" + TAIL)
open(out + "style-hyphens.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}{\stylesheet{\s0\hyphpar0\lang1033 Normal;}"
    r"{\s5\sbasedon0 Body Text;}}\hyphauto1\paperw6000\paperh6000\margl720\margr720\margt720\margb720" +
    "".join(r"\pard\plain\s5\lang1033 P%d unquestionably extraordinary responsibilities %s%s\par" % (i, W, W)
            for i in range(12)) + "}")
# Non-breaking hyphens in faces that lack U+2011: drawn as the run's own
# hyphen, in its face, on a line no taller than the others.
open(out + "hyphens-nonbreaking.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Mono;}}"
    r"\paperw6000\paperh6000\margl720\margr720\margt720\margb720\fs25" +
    "".join(r"\pard\plain\fs25 P%d a string\_eval and {\f1\fs18 $io\_>close} end%d\par" % (i, i)
            for i in range(40)) + "}")
open(out + "mono.rtf", "w").write(HEAD + r"\pard\plain Plain then {\f3 fixed pitch words} then plain\par" + TAIL)
# Letters set wider apart in every other paragraph, by a paragraph style's
# letter spacing or the RTF words for it: the lines hold fewer words.
SPACED = "".join('<text:p text:style-name="%s">P%d %s%s</text:p>' % ("Wide" if i % 2 else "Tight", i, W, W)
                 for i in range(14))
SPACED_AUTO = ('<style:style style:name="Wide" style:family="paragraph"><style:text-properties '
               'fo:letter-spacing="1pt"/></style:style><style:style style:name="Tight" style:family="paragraph">'
               '<style:text-properties fo:letter-spacing="normal"/></style:style>')
odt("spaced.odt", SPACED, auto=SPACED_AUTO)
open(out + "spaced-rtf.rtf", "w").write(HEAD + "".join(
    r"\pard\plain%s P%d %s%s\par" % (r"\expnd4\expndtw20" if i % 2 else "", i, W, W) for i in range(14)) + "}")
# Letters narrowed by the default paragraph style, with every other
# paragraph back at the full width by its own style, or narrowed by the RTF
# words: the narrow lines hold more words.
SCALED = "".join('<text:p%s>P%d %s%s</text:p>' % (' text:style-name="Full"' if i % 2 else "", i, W, W)
                 for i in range(16))
SCALED_STANDARD = '<style:text-properties style:text-scale="80%"/>'
SCALED_AUTO = ('<style:style style:name="Full" style:family="paragraph" style:parent-style-name="Standard">'
               '<style:text-properties style:text-scale="100%"/></style:style>')
odt("scaled.odt", SCALED, auto=SCALED_AUTO, standard=SCALED_STANDARD)
open(out + "scaled-rtf.rtf", "w").write(HEAD + "".join(
    r"\pard\plain%s P%d %s%s\par" % ("" if i % 2 else r"\charscalex80", i, W, W) for i in range(16)) + "}")
# Paragraphs in capitals and in small capitals among plain ones, by a
# paragraph style, a span's style or the RTF words, a style's "none" and
# "normal" undoing its parent's: capitals are wider, the lines hold fewer
# words, and the text shows them as capitals. The small capitals' words
# start with a capital, so every line keeps the height of the full size.
CASED = ("Caps", "Plain", "Small", "Undone")
def cased_words(i):
    return W.title() if i % 4 == 2 else W
odt("cased.odt", "".join('<text:p text:style-name="%s">p%d %s<text:span text:style-name="T1">%s</text:span></text:p>'
                         % (CASED[i % 4], i, cased_words(i), cased_words(i)) for i in range(14)),
    styles='<style:style style:name="Upper" style:family="paragraph"><style:text-properties '
    'fo:text-transform="uppercase" fo:font-variant="small-caps"/></style:style>',
    auto='<style:style style:name="Caps" style:family="paragraph"><style:text-properties fo:text-transform="uppercase"/>'
    '</style:style><style:style style:name="Small" style:family="paragraph"><style:text-properties '
    'fo:font-variant="small-caps" fo:letter-spacing="0.5pt"/></style:style><style:style style:name="Undone" '
    'style:family="paragraph" style:parent-style-name="Upper"><style:text-properties fo:text-transform="none" '
    'fo:font-variant="normal"/></style:style><style:style style:name="Plain" style:family="paragraph"/>'
    '<style:style style:name="T1" style:family="text"/>')
open(out + "cased-rtf.rtf", "w").write(HEAD + "".join(
    (r"\pard\plain\caps p%d %s%s\par", r"\pard\plain p%d %s%s\par", r"\pard\plain\scaps\expnd2\expndtw10 p%d %s%s\par",
     r"\pard\plain\caps p%d %s{\caps0 %s}\par")[i % 4] % (i, cased_words(i), cased_words(i)) for i in range(14)) + "}")
# Paragraphs whose style hyphenates them among others whose own style
# keeps their words whole, and others with no style, which the default
# paragraph style leaves whole.
odt("hyphens.odt", "".join('<text:p%s>P%d unquestionably extraordinary responsibilities %s%s</text:p>'
                           % (("", ' text:style-name="Body"', ' text:style-name="Whole"')[i % 3], i, W, W)
                           for i in range(12)),
    styles='<style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:text-properties fo:hyphenate="true"/></style:style>', auto='<style:style style:name="Whole" '
    'style:family="paragraph" style:parent-style-name="Body"><style:text-properties fo:hyphenate="false"/>'
    '</style:style>')
# A footer's page number in lower-case roman numerals, where the page's own
# format is decimal: the field's format is the one it shows.
FOOTED = "".join("<text:p>P%d %s%s</text:p>" % (i, W, W) for i in range(14))
odt("page-roman.odt", FOOTED, layout=' style:num-format="1"', master='<style:footer><text:p><text:page-number '
    'style:num-format="i" text:select-page="current">1</text:page-number></text:p></style:footer>')
open(out + "page-roman-rtf.rtf", "w").write(HEAD + r"\pgndec{\footer\pard\plain\qr{\field{\*\fldinst PAGE \\* roman }"
                                        r"{\fldrslt i}}\par}" + TAIL)
# One-line paragraphs ruled above and below, or below only, by their
# automatic styles among plain ones: each rule takes its width and the
# padding between it and the text.
RULE = '<style:style style:name="%s" style:family="paragraph" style:parent-style-name="Standard">' \
       '<style:paragraph-properties fo:padding-left="0pt" fo:padding-right="0pt" fo:padding-top="%s" ' \
       'fo:padding-bottom="%s" fo:border-left="none" fo:border-right="none" fo:border-top="%s" ' \
       'fo:border-bottom="2pt solid #000000"/></style:style>'
def ruled(styles):
    return "".join('<text:p>P%d %s%s</text:p><text:p text:style-name="%s">Ruled line %d</text:p>'
                   % (i, W, W, styles[i % len(styles)], i) for i in range(12))
odt("ruled.odt", ruled(("Under", "Box")),
    auto=RULE % ("Box", "6pt", "6pt", "2pt solid #000000") + RULE % ("Under", "0pt", "6pt", "none"))
# The same with 60 pt between the rules and the text.
odt("ruled-wide.odt", ruled(("Wide",)), auto=RULE % ("Wide", "60pt", "60pt", "2pt solid #000000"))
# RTF's boxed one-line paragraphs (\box: the border words after it give all
# four sides) among plain ones.
open(out + "boxed.rtf", "w").write(HEAD + "".join(
    r"\pard\plain P%d %s%s\par\pard\plain\box\brdrs\brdrw40\brsp120 Boxed line %d\par" % (i, W, W, i)
    for i in range(12)) + "}")
# Bullet rows as the office suite writes a table of relative columns: the
# edges share 65535 among the columns, so the row is as wide as the text and
# its text column holds a few words a line, not a page's width of them.
RELATIVE = (r"\trowd\trql\ltrrow\trpaddft3\trpaddt0\trpaddfl3\trpaddl0\trpaddfb3\trpaddb0\trpaddfr3\trpaddr0"
            r"\cellx7051\cellx7789\cellx9721\cellx65535")
open(out + "relative-rows.rtf", "w").write(HEAD + r"\pard\plain Items:\par " + "".join(
    RELATIVE + r"\pard\plain\intbl\cell\pard\plain\intbl\u8226\'95\cell\pard\plain\intbl\cell"
    r"\pard\plain\intbl\sa120 Item %d %s\cell\row" % (i, W) for i in range(10)) + r"\pard\plain After the list\par}")
# Rows as the office suite writes a page made from HTML: a row whose second
# cell holds a nested table, its definitions given again after that table and
# three cells more than they define, after rows whose last cell is most of the
# line wide: those keep their widths, the one row shares the line.
NEST = (r"\trowd\cellx461\cellx1220\cellx1374\pard\plain\intbl\~\cell\pard\plain\intbl\~\par"
        r"\pard\plain\intbl\itap2 x\nestcell\pard\plain\intbl\itap2 y\nestcell"
        r"{\*\nesttableprops\trowd\cellx301\cellx410\nestrow}{\nonesttables\par}\pard\plain\intbl\cell"
        r"\trowd\cellx461\cellx1220\cellx1374\pard\plain\intbl\cell\cell\cell\row")
WIDE = r"\trowd\cellx461\cellx607\cellx4560\pard\plain\intbl\~\cell\pard\plain\intbl\~\cell"
open(out + "nested-rows.rtf", "w").write(HEAD + r"\pard\plain Before\par\trowd\cellx1374\pard\plain\intbl Head\cell\row"
    + "".join(WIDE + r"\pard\plain\intbl Item %d %s\cell\row" % (i, W) for i in range(11)) + NEST
    + r"\pard\plain After the table\par}")
# Horizontal rules as the office suite writes them: empty paragraphs with a
# bottom border, their mark in 6 pt type, so each is half a line tall.
open(out + "rules-small.rtf", "w").write(HEAD + "".join(
    r"\pard\plain Line %d\par\pard\plain\sb0\sa0\brdrb\brdrdb\brdrw1\brsp0\fs12\par" % i for i in range(24)) + "}")
# A bullet list whose level names a font number the table lacks: its labels
# are set in the face the system gives a font without a name (DejaVu Sans
# here), which reaches higher than the text's Liberation Mono: each line is
# the taller for it, 28 to a page where the text alone would take 31.
open(out + "label-unnamed.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Mono;}}{\stylesheet{\s0\f0\fs17 Normal;}}{\*\listtable{\list"
    r"\listtemplateid1{\listlevel\levelnfc23\leveljc0\levelstartat1\levelfollow0{\leveltext \'01\u8226 ?;}"
    r"{\levelnumbers;}\f9\fi-283\li510}\listid1}}{\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}"
    r"\paperw6000\paperh7440\margl720\margr720\margt720\margb720 " + "".join(
    r"\pard\plain\s0\f0\fs17{\listtext\pard\plain \u8226\'95\tab}\ls1\ilvl0\li510\fi-283 Item %d end%d\par "
    % (i, i) for i in range(60)) + "}")

# Links whose results are starred groups, as some writers give them: the
# result is the text the reader sees, the only text of most lines here.
open(out + "field-result-starred.rtf", "w").write(HEAD + "".join(
    r'\pard\plain P%d {\field{\*\fldinst {HYPERLINK "#p%d"}}{\*\fldrslt{%s}}} end\par ' % (i, i, W)
    for i in range(24)) + "}")
# A listing in a style of the code kind based on a 12-point Normal, its text
# at 12 points as the style gives: drawn at the code style's 10 it took
# fewer lines and pages.
open(out + "code-style-size.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Mono;}}{\stylesheet{\s0\f0\fs24 Normal;}"
    r"{\s33\f1\sbasedon0 Plain Text;}}\paperw6000\paperh6000\margl720\margr720\margt720\margb720 " + "".join(
    r"\pard\plain\s33{\s33\f1\fs24 line_%d = call(%d)\line next_%d = other(%d)}{\s33\f1\fs24\par} " % (i, i, i, i)
    for i in range(30)) + "}")
# List items whose level names no font: the label is set in the face of the
# paragraph's mark, not in the document's default face (DejaVu Serif, taller
# than the text's Liberation Serif, so that each line stood the higher).
open(out + "label-mark-face.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Serif;}{\f1 Liberation Serif;}}{\*\listtable{\list"
    r"\listtemplateid1{\listlevel\levelnfc23\leveljc0\levelstartat1\levelfollow0{\leveltext \'01\u8226 ?;}"
    r"{\levelnumbers;}\fi-283\li510}\listid1}}{\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}"
    r"\paperw6000\paperh7600\margl720\margr720\margt720\margb720 " + "".join(
    r"{\listtext\pard\plain \u8226\'95\tab}\pard\plain\ls1\ilvl0\li510\fi-283{\f1\fs24 Item %d end%d}{\f1\fs24\par}"
    % (i, i) for i in range(60)) + "}")

# Paragraphs of a style of their own with an outline level, in a file whose
# heading style of that level asks for room above and keeping with the next:
# they keep their own style's look, not the heading's.
open(out + "outline-own-style.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Sans;}}{\stylesheet{\s0\fs24 Normal;}"
    r"{\s2\sb480\sa60\keepn\b\f1\fs28\sbasedon0 heading 2;}{\s16\qc\sa60\outlinelevel1\f1\sbasedon0 Subtitle;}}"
    r"\paperw6000\paperh6000\margl720\margr720\margt720\margb720 " + "".join(
    r"\pard\plain\s16\qc\sa60\outlinelevel1\f1 Part %d\par\pard\plain\s0\fs24 Text %d %s\par " % (i, i, W[:60])
    for i in range(30)) + "}")

# The page's size and margins in a group of the style sheet, where one
# writer puts them, and the section that starts from them.
open(out + "page-in-stylesheet.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}{\stylesheet{\fs24 Normal;}"
    r"{\paperw6000\paperh6000\margl1440\margr720\margt720\margb720\gutter0\ltrsect}{\s1\fs28 heading 1;}}\sectd " + "".join(
    r"\pard\plain\fs24 P%d %s%s\par " % (i, W, W) for i in range(12)) + "}")

# Continuous sections whose last paragraph holds nothing but a bookmark, as
# one writer ends a section: that paragraph takes no line.
open(out + "section-end-bookmark.rtf", "w").write(HEAD + "".join(
    r"\pard\plain P%d %s\par\pard\plain{\*\bkmkstart s%d}{\*\bkmkend s%d}\sect\sectd\sbknone " % (i, W[:80], i, i)
    for i in range(30)) + r"\pard\plain End\par}")

# A table one of whose rows gives its two empty cells one edge, as one
# writer makes a spacer row: the other rows keep the columns they give (an
# equal share of the row made a sliver of a column beside the first).
def edge_row(cells):
    return (r"\trowd\trgaph36\trleft0\trautofit1" + "".join(r"\cellx%d" % e for e, _ in cells) +
            "".join(r"\pard\plain\intbl %s\cell" % t for _, t in cells) + r"\row ")
open(out + "rows-edge-repeated.rtf", "w").write(HEAD + edge_row([(4560, "Table of %s" % W[:60])]) +
    edge_row([(2290, ""), (2290, "")]) + "".join(edge_row([(2290, "x%d" % i), (4560, W[:50])]) for i in range(24)) +
    r"\pard\plain After\par}")

# .docx: font tables whose class hint names a family with a stand-in.
def docx(name, face, hint):
    d = Document()
    st = d.styles["Normal"]; st.font.name = face; st.font.size = Pt(11)
    s = d.sections[0]; s.page_width = Pt(300); s.page_height = Pt(300)
    for m in ("top_margin", "bottom_margin", "left_margin", "right_margin"):
        setattr(s, m, Pt(36))
    for i in range(14):
        d.add_paragraph("P%d %s%s" % (i, W, W))
    d.save(out + name)
    z = zipfile.ZipFile(out + name)
    parts = {n: z.read(n) for n in z.namelist()}
    z.close()
    parts["word/fontTable.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:fonts xmlns:w='
        '"http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:font w:name="%s"><w:family w:val="%s"/>'
        '</w:font></w:fonts>' % (face, hint)).encode()
    z = zipfile.ZipFile(out + name, "w", zipfile.ZIP_DEFLATED)
    for n, b in parts.items():
        z.writestr(n, b)
    z.close()
docx("calibri-roman.docx", "Calibri", "roman")
docx("cambria-roman.docx", "Cambria", "roman")
docx("calibri-swiss.docx", "Calibri", "swiss")
# The office suite's list of families in one name: its first is the font.
docx("family-list.docx", "Arial;Helvetica;sans-serif", "swiss")
docx("family-list-roman.docx", "Times New Roman;serif", "roman")

# An automatic paragraph style's own size over its parent's: a title's,
# and code examples' over the preformatted style's.
odt("title-size.odt", '<text:p text:style-name="P1">A title set in large letters over the page</text:p>' + LONG,
    styles='<style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard" '
    'style:class="chapter"><style:paragraph-properties fo:text-align="center"/><style:text-properties '
    'fo:font-size="28pt" fo:font-weight="bold"/></style:style>',
    auto='<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Title">'
    '<style:text-properties fo:font-size="40pt"/></style:style>')
# A heading in the title's style is as large as the title.
odt("title-heading.odt", '<text:h text:style-name="Title" text:outline-level="1">A title heading over the page</text:h>' +
    LONG)
# Tabs in a fixed-pitch face, each line holding on one line or wrapping by
# them alone: the default stops stand as far apart as the default paragraph
# style says, and the space the file writes after a tab or a line break is
# its own.
def mono(right):
    return ('<style:style style:name="M" style:family="paragraph"><style:paragraph-properties fo:margin-right="%s"/>'
            '<style:text-properties fo:font-family="\'Liberation Mono\'" style:font-pitch="fixed" fo:font-size="10pt"/>'
            '</style:style>' % right)
def stops(distance):
    return '<style:paragraph-properties style:tab-stop-distance="%s"/>' % distance
odt("tab-distance.odt", "".join('<text:p text:style-name="M">Tab%03d<text:tab/>abcdef<text:tab/>abcdef<text:tab/>xy'
    '</text:p>' % i for i in range(24)) + LONG, styles=mono("2pt"), defaults=stops("0.4925in"))
odt("tab-space.odt", "".join('<text:p text:style-name="M">S%03d<text:tab/> xy<text:tab/> xy<text:tab/> xy<text:tab/> '
    'xy<text:tab/> xy<text:tab/> z</text:p><text:p text:style-name="M">L%03d<text:line-break/> abcdefghijklmnopqrstuvwxyz '
    '0123456789</text:p>' % (i, i) for i in range(12)) + LONG, styles=mono("3pt"), defaults=stops("36pt"))
open(out + "tab-distance-rtf.rtf", "w").write(r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Mono;}}"
    r"\deftab709\paperw6000\paperh6000\margl720\margr720\margt720\margb720" + "".join(
    r"\pard\plain\ri40\f1\fs20 Tab%03d\tab abcdef\tab abcdef\tab xy\par" % i for i in range(24)) + "".join(
    r"\pard\plain P%d %s%s\par" % (i, W, W) for i in range(12)) + "}")
odt("preformatted-size.odt", "<text:p>Examples:</text:p>" + "".join(
    '<text:p text:style-name="P2">example %d: value = compute(alpha, beta);</text:p>' % i for i in range(40)),
    styles='<style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" '
    'style:family="paragraph" style:parent-style-name="Standard" style:class="html"><style:paragraph-properties '
    'fo:margin-top="0pt" fo:margin-bottom="0pt"/><style:text-properties fo:font-family="\'DejaVu Sans Mono\'" '
    'style:font-pitch="fixed" fo:font-size="10pt"/></style:style>',
    auto='<style:style style:name="P2" style:family="paragraph" style:parent-style-name="Preformatted_20_Text">'
    '<style:text-properties fo:font-size="8pt"/></style:style>')

# An item's later paragraphs: code lines of a small preformatted style with
# room after them and a text paragraph with its own room, each at the item's
# text, and the next item numbered on.
ITEM_ODT = ('<style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" '
    'style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0pt" '
    'fo:margin-bottom="0pt"/><style:text-properties fo:font-family="\'DejaVu Sans Mono\'" style:font-pitch="fixed" '
    'fo:font-size="10pt"/></style:style><style:style style:name="Text_20_body" style:display-name="Text body" '
    'style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0pt" '
    'fo:margin-bottom="9pt"/></style:style>')
ITEM_AUTO = ('<text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-suffix="." '
    'style:num-format="1"><style:list-level-properties text:space-before="20pt" text:min-label-width="16pt"/>'
    '</text:list-level-style-number></text:list-style><style:style style:name="P4" style:family="paragraph" '
    'style:parent-style-name="Preformatted_20_Text"><style:paragraph-properties fo:margin-bottom="12pt"/>'
    '</style:style>')
odt("list-item-paragraphs.odt", '<text:list text:style-name="L1">' + "".join(
    '<text:list-item><text:p text:style-name="Text_20_body">Item %d %s</text:p>'
    '<text:p text:style-name="Preformatted_20_Text">code %d: value = compute(alpha, beta);</text:p>'
    '<text:p text:style-name="P4">print(value) # %d</text:p>'
    '<text:p text:style-name="Text_20_body">Then %d %s</text:p></text:list-item>' % (i, W[:60], i, i, i, W[:40])
    for i in range(12)) + '</text:list>' + LONG, styles=ITEM_ODT, auto=ITEM_AUTO)

# List headers between a numbered list's items: their paragraphs show no
# label, stand at the items' text and take no number.
odt("list-header.odt", '<text:list text:style-name="LH">' + "".join(
    '<text:list-header><text:p>Header %d %s</text:p></text:list-header>'
    '<text:list-item><text:p>Item %s</text:p></text:list-item>'
    '<text:list-item><text:p>Item %s</text:p></text:list-item>' % (i, W[:70], W[:30], W[:20])
    for i in range(10)) + '</text:list>' + LONG,
    auto='<text:list-style style:name="LH"><text:list-level-style-number text:level="1" style:num-suffix="." '
    'style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
    '<style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="36pt" '
    'fo:text-indent="-18pt" fo:margin-left="36pt"/></style:list-level-properties></text:list-level-style-number>'
    '</text:list-style>')

# Settings that leave the faces' line gap out of the line heights: external
# leading forced to nothing, as the templates of an older office suite ask,
# or turned off; with both as a new file has them the gap counts.
LINES = "".join("<text:p>Line %d %s</text:p>" % (i, W[:50]) for i in range(40)) + LONG
odt("line-gap-forced.odt", LINES, settings=[("AddExternalLeading", "true"), ("UnxForceZeroExtLeading", "true")])
odt("line-gap-off.odt", LINES, settings=[("AddExternalLeading", "false")])
odt("line-gap-kept.odt", LINES, settings=[("AddExternalLeading", "true"), ("UnxForceZeroExtLeading", "false")])

# The same in OpenDocument: a cell that ends with its inner table (the
# reader closes it with an empty paragraph), one that ends with the empty
# paragraph the office suite writes there, and one with two.
INNER = ('<table:table table:name="I%d"><table:table-column table:number-columns-repeated="2"/>' +
         '<table:table-row><table:table-cell><text:p>in%d</text:p></table:table-cell><table:table-cell>'
         '<text:p>in%d</text:p></table:table-cell></table:table-row>' * 2 + '</table:table>')
odt("nested-cell-end.odt", "".join(
    '<text:p>Before %d %s</text:p><table:table table:name="T%d"><table:table-column/><table:table-row>'
    '<table:table-cell><text:p>Cell %d</text:p>%s%s</table:table-cell></table:table-row></table:table>'
    % (i, W[:30], i, i, INNER % ((i,) * 5), ("", "<text:p/>", "<text:p/><text:p/>")[i % 3]) for i in range(12)) +
    "<text:p>After the tables.</text:p>")

# Page breaks before that named styles give, a heading's and another's, and
# an automatic style over one of them that says there is none; a table's
# cells, whose paragraphs start no page whatever their styles say.
CELLS = ('<table:table table:name="T"><table:table-column table:number-columns-repeated="2"/><table:table-row>' +
         '<table:table-cell><text:p text:style-name="Brk">Cell %s</text:p></table:table-cell>' * 2 +
         '</table:table-row></table:table>')
odt("break-named.odt", "".join('<text:h text:style-name="Heading_20_1" text:outline-level="1">Part %d</text:h>'
    '<text:p>P%d %s</text:p><text:p text:style-name="Brk">Broken %d</text:p><text:p text:style-name="P1">'
    'Unbroken %d</text:p>' % (i, i, W, i, i) + CELLS % (i, i) for i in range(4)),
    styles='<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph">'
    '<style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-size="16pt" '
    'fo:font-weight="bold"/></style:style><style:style style:name="Brk" style:family="paragraph">'
    '<style:paragraph-properties fo:break-before="page"/></style:style>',
    auto='<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Brk">'
    '<style:paragraph-properties fo:break-before="auto"/></style:style>')

# Faces of TeX's fonts from a folder only the font configuration names, by
# their families and by a face's own family name.
odt("tex-faces.odt", '<text:p>Roman <text:span text:style-name="T1">words in LM Roman</text:span> and '
    '<text:span text:style-name="T2">words in Termes</text:span></text:p>' + "".join(
        '<text:p text:style-name="Lm">P%d %s%s</text:p>' % (i, W, W) for i in range(10)),
    styles='<style:style style:name="Lm" style:family="paragraph"><style:text-properties '
    'fo:font-family="\'Latin Modern Mono\'"/></style:style>',
    auto='<style:style style:name="T1" style:family="text"><style:text-properties fo:font-family="\'LM Roman 10\'"/>'
    '</style:style><style:style style:name="T2" style:family="text"><style:text-properties '
    'fo:font-family="\'TeX Gyre Termes Math\'"/></style:style>')

# Word files the office suite makes a .doc of (in src/, the .doc beside
# the others): a table one of whose cells holds a table, and a section of
# columns of unequal widths.
import os
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
os.makedirs(out + "src", exist_ok=True)
def plain_docx():
    d = Document()
    st = d.styles["Normal"]; st.font.name = "Liberation Serif"; st.font.size = Pt(12)
    pf = st.paragraph_format; pf.space_before = Pt(0); pf.space_after = Pt(0); pf.line_spacing = 1.0
    s = d.sections[0]; s.page_width = Pt(300); s.page_height = Pt(300)
    for m in ("top_margin", "bottom_margin", "left_margin", "right_margin"):
        setattr(s, m, Pt(36))
    return d
d = plain_docx()
t = d.add_table(rows=24, cols=2)
for r, row in enumerate(t.rows):
    row.cells[0].paragraphs[0].add_run("Row%d first" % r)
    row.cells[1].paragraphs[0].add_run("Row%d second" % r)
# The row is as tall as its first cell's text: the empty paragraph that ends
# the cell after the inner table is not what this row holds to.
t.rows[4].cells[0].paragraphs[0].add_run(" " + W[:70])
inner = t.rows[4].cells[1].add_table(rows=2, cols=2)
for r, row in enumerate(inner.rows):
    for c, cell in enumerate(row.cells):
        cell.paragraphs[0].add_run("in%d%d" % (r, c))
d.add_paragraph("After the table.")
d.save(out + "src/nested-table.docx")
# A cell that ends with a table closes with an empty paragraph that the
# format needs and nobody wrote: the office suite gives it no room. One the
# file adds after it (every third cell here) keeps its line.
d = plain_docx()
for i in range(12):
    d.add_paragraph("Before %d %s" % (i, W[:30]))
    cell = d.add_table(rows=1, cols=1).rows[0].cells[0]
    cell.paragraphs[0].add_run("Cell %d" % i)
    inner = cell.add_table(rows=2, cols=2)
    for r, row in enumerate(inner.rows):
        for c, ic in enumerate(row.cells):
            ic.paragraphs[0].add_run("in%d%d%d" % (i, r, c))
    if i % 3 == 2:
        cell.add_paragraph("")
d.add_paragraph("After the tables.")
d.save(out + "nested-closing.docx")
d = plain_docx()
for i in range(24):
    d.add_paragraph("P%d %s" % (i, W[:60]))
sect = d.sections[0]._sectPr
cols = parse_xml('<w:cols %s w:num="2" w:space="360" w:equalWidth="0"><w:col w:w="3000" w:space="360"/>'
                 '<w:col w:w="1200"/></w:cols>' % nsdecls("w"))
old = sect.find(qn("w:cols"))
old.addprevious(cols)
sect.remove(old)
d.save(out + "src/columns-unequal.docx")
# A section of columns from under a title to the text's end: the office
# suite's .doc of it closes the text with a section that holds nothing.
odt("src/section-to-end.odt", '<text:p>A title over the columns</text:p><text:section text:style-name="Sect" '
    'text:name="S">' + "".join("<text:p>C%d %s %s end%d</text:p>" % (i, W, W[:40], i) for i in range(12)) +
    '</text:section>', auto='<style:style style:name="Sect" style:family="section"><style:section-properties>'
    '<style:columns fo:column-count="2"><style:column style:rel-width="2000*" fo:start-indent="0pt" '
    'fo:end-indent="9pt"/><style:column style:rel-width="1000*" fo:start-indent="9pt" fo:end-indent="0pt"/>'
    '</style:columns></style:section-properties></style:style>')
# The letter-spaced paragraphs again, for the office suite's .doc of them.
odt("src/spaced-doc.odt", SPACED, auto=SPACED_AUTO)
odt("src/scaled-doc.odt", SCALED, auto=SCALED_AUTO, standard=SCALED_STANDARD)
# One-line paragraphs of a style with room above and below that it drops
# between paragraphs of its own style, among others of a style that keeps
# it: the office suite's .doc of them.
odt("src/contextual-doc.odt", "".join('<text:p text:style-name="%s">C%d %s</text:p>'
                                      % ("Keep" if i % 5 == 4 else "Ctx", i, W[:40]) for i in range(40)),
    styles="".join('<style:style style:name="%s" style:family="paragraph" style:parent-style-name="Standard">'
                   '<style:paragraph-properties fo:margin-top="8pt" fo:margin-bottom="8pt" '
                   'style:contextual-spacing="%s"/></style:style>' % n for n in (("Ctx", "true"), ("Keep", "false"))))
# Letters spaced 1 pt apart by the "Standard" style, which every paragraph
# inherits, these with no style of their own too.
odt("spaced-standard.odt", "".join('<text:p%s>P%d %s%s</text:p>' % ("" if i % 2 else ' text:style-name="Standard"', i, W, W)
                                   for i in range(12)), standard='<style:text-properties fo:letter-spacing="1pt"/>')
# One-line numbered and bulleted items of two list styles that each leave
# out the room between their own paragraphs, in runs of three: between a
# run and the next the room stands, since the two styles are not one.
LISTS_ODT = ('<text:list-style style:name="LN"><text:list-level-style-number text:level="1" style:num-suffix="." '
             'style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
             '<style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="36pt" '
             'fo:text-indent="-18pt" fo:margin-left="36pt"/></style:list-level-properties></text:list-level-style-number>'
             '</text:list-style><text:list-style style:name="LB"><text:list-level-style-bullet text:level="1" '
             'text:bullet-char="*"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
             '<style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="36pt" '
             'fo:text-indent="-18pt" fo:margin-left="36pt"/></style:list-level-properties></text:list-level-style-bullet>'
             '</text:list-style>' + "".join('<style:style style:name="%s" style:display-name="%s" style:family="paragraph" '
             'style:parent-style-name="Standard" style:list-style-name="%s"><style:paragraph-properties '
             'fo:margin-top="0pt" fo:margin-bottom="10pt" style:contextual-spacing="true"/></style:style>' % n
             for n in (("List_20_Number", "List Number", "LN"), ("List_20_Bullet", "List Bullet", "LB"))))
def list_run(r):
    style, lst = ("List_20_Number", "LN") if r % 2 == 0 else ("List_20_Bullet", "LB")
    return '<text:list text:style-name="%s">%s</text:list>' % (lst, "".join(
        '<text:list-item><text:p text:style-name="%s">Item %d %s</text:p></text:list-item>' % (style, 3 * r + k, W[:24])
        for k in range(3)))
odt("lists-two-styles.odt", "".join(list_run(r) for r in range(14)), styles=LISTS_ODT)
open(out + "lists-two-styles-rtf.rtf", "w").write(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}{\stylesheet{\s0 Normal;}"
    r"{\s1\sbasedon0\sa200\contextualspace List Number;}{\s2\sbasedon0\sa200\contextualspace List Bullet;}}"
    r"{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\leveljc0\levelstartat1\levelfollow0"
    r"{\leveltext \'02\'00.;}{\levelnumbers \'01;}\fi-360\li720}\listid1}{\list\listtemplateid2{\listlevel"
    r"\levelnfc23\leveljc0\levelstartat1\levelfollow0{\leveltext \'01*;}{\levelnumbers;}\fi-360\li720}\listid2}}"
    r"{\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}{\listoverride\listid2\listoverridecount0\ls2}}"
    r"\paperw6000\paperh6000\margl720\margr720\margt720\margb720 " + "".join(
    r"\pard\plain\s%d\sa200\contextualspace\ls%d\ilvl0\li720\fi-360 Item %d %s\par " % (
        1 + (i // 3) % 2, 1 + (i // 3) % 2, i, W[:24]) for i in range(42)) + "}")
# Lines each holding a word lowered at a smaller size and one raised: the
# office suite's .doc gives the lowered word a half-point raise beside its
# size, and the raised one the superscript word. The lowered word reaches
# below the line and makes it the taller.
odt("src/lowered-doc.odt", "".join(
    '<text:p>L%d alpha <text:span text:style-name="Lo">lowered</text:span> beta <text:span '
    'text:style-name="Up">raised</text:span> gamma</text:p>' % i for i in range(30)),
    auto='<style:style style:name="Lo" style:family="text"><style:text-properties style:text-position="-33% 58%"/>'
    '</style:style><style:style style:name="Up" style:family="text"><style:text-properties '
    'style:text-position="super 58%"/></style:style>')
)";

// The faces the test's fonts give: the two office families' stand-ins,
// fixed-pitch faces and the families the files name.
constexpr const char* FACES[] = {
    "liberation2/LiberationSerif-Regular.ttf", "liberation2/LiberationSerif-Bold.ttf",
    "liberation2/LiberationSerif-Italic.ttf",  "liberation2/LiberationSerif-BoldItalic.ttf",
    "liberation2/LiberationSans-Regular.ttf",  "liberation2/LiberationSans-Bold.ttf",
    "liberation2/LiberationSans-Italic.ttf",   "liberation2/LiberationSans-BoldItalic.ttf",
    "liberation2/LiberationMono-Regular.ttf",  "dejavu/DejaVuSans.ttf",
    "dejavu/DejaVuSerif.ttf",                  "dejavu/DejaVuSerif-Bold.ttf",
    "dejavu/DejaVuSerif-Italic.ttf",           "dejavu/DejaVuSerif-BoldItalic.ttf",
    "dejavu/DejaVuSansMono.ttf",               "jetbrains-mono/JetBrainsMono-Regular.ttf",
    "crosextra/Carlito-Regular.ttf",           "crosextra/Caladea-Regular.ttf"};

// The faces a PDF's text is set in, without their subset tags.
std::set<std::string> faces_of(const fs::path& pdf) {
    // pdffonts prints its table on standard output, a line for each font of the PDF. What it says
    // on the error stream is dropped, so that only the table is parsed here and a warning can't be
    // taken for the name of a face.
    std::istringstream in(file_support::shell("pdffonts " + in_quotes(pdf) + " 2>/dev/null"));
    // A set, since a PDF may embed one face in several subsets, each with a line of its own, and
    // the two programs may list their fonts in different orders. Kept as a set, the names come out
    // once each and sorted, so two PDFs with the same faces compare equal however they embed them.
    std::set<std::string> out;
    std::string line;
    // The table starts with two lines that name no font: the column titles and a row of dashes.
    // The counter is tested before the read: the other way round, the third read would be done
    // before the loop found that it had its two lines, and the first font would be lost. Output
    // shorter than two lines just ends the loop.
    for (int header = 0; header < 2 && std::getline(in, line); ++header)
        continue;
    while (std::getline(in, line)) {
        // The name is the first column and ends at the first space. The columns after it, such as
        // the font's type and its object number, depend on how a program writes its PDF, so they
        // stay out of the comparison. On a line with no space, find gives npos and substr takes
        // the whole line.
        std::string name = line.substr(0, line.find(' '));
        // A subset's name starts with a tag of six letters and a plus, which each program makes up
        // for itself. In "BAAAAA+LiberationSerif" the plus is at 6, so seven characters go and
        // "LiberationSerif" is left. A name with no plus, as a face embedded whole has, stays as
        // it is.
        if (auto plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
        // A blank line, or one that starts with a space, gives an empty name, which is no face and
        // must not count as one.
        if (!name.empty()) out.insert(name);
    }
    return out;
}

// Puts the names on one line, so that the test can compare two sets of faces as strings and a
// failure shows both lists whole. The set is sorted, so equal sets give equal strings:
// DejaVuSansMono and LiberationSerif become "DejaVuSansMono LiberationSerif", whichever of them
// the PDF used first. An empty set gives an empty string.
std::string joined(const std::set<std::string>& s) {
    std::string out;
    // The space goes before every name but the first, told by the result still being empty, so
    // none stands at either end. The parentheses are needed: the choice between the two literals
    // is made first, and the name is joined to its result.
    for (const auto& f : s) out += (out.empty() ? "" : " ") + f;
    return out;
}

// How many lines of a PDF end in a hyphen.
int line_end_hyphens(const fs::path& pdf) {
    // With -bbox, pdftotext writes a small XHTML page in which each word is an element on a line
    // of its own, with its box in the attributes and its text before the closing tag. The lone "-"
    // sends that to standard output instead of to a file beside the PDF.
    std::istringstream in(file_support::shell("pdftotext -bbox " + in_quotes(pdf) + " - 2>/dev/null"));
    int n = 0;
    // A word broken by hyphenation is written as two words, the first with its hyphen:
    // "unquestion-</word>" adds one. A hyphen inside a word, as in "string-eval</word>", adds
    // nothing, since the tag has to follow it at once. The result of ends_with is a bool, which
    // adds 1 or 0. Only the plain ASCII hyphen is looked for.
    for (std::string l; std::getline(in, l);)
        n += l.ends_with("-</word>");
    return n;
}

// The left edge of the first picture poppler finds in a PDF, if any.
std::optional<float> picture_left(const fs::path& pdf, const fs::path& scratch) {
    // With -xml, pdftohtml writes a list of the pages' texts and pictures, adding ".xml" to the
    // name it is given, and puts the pictures it takes out beside it. At zoom 1 a unit is a point,
    // where the default zoom would scale every position up by half. The caller's scratch name must
    // differ from one PDF to the next, or a second run would write over the first one's list.
    file_support::shell("pdftohtml -q -xml -zoom 1 " + in_quotes(pdf) + " " + in_quotes(scratch) + " >/dev/null 2>&1");
    // If pdftohtml wrote nothing, this stream fails to open, the loop below never runs and the
    // caller gets no value: a tool that failed looks the same as a PDF with no picture.
    std::ifstream in(scratch.string() + ".xml");
    // Matches an image element by its first two attributes, in the order pdftohtml writes them,
    // and captures the left edge. The minus sign is allowed because a picture can start left of
    // the page's edge. It is static so that the pattern is compiled once, not at every call.
    static const std::regex img("<image top=\"[-0-9.]+\" left=\"([-0-9.]+)\"");
    // The XML gives the pages in order and each element on its own line, so the first match is a
    // picture of the earliest page that has one. Later pictures are not read, so a file tested
    // this way should hold a single one.
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        // The match points into the line just read, so the captured text is copied out with str()
        // before it is turned into a number.
        if (std::regex_search(l, m, img)) return core_base::number::read_prefix<float>(m[1].str()).value;
    }
    // No value, rather than a zero, which would be a real position: the test can then tell a
    // picture at the page's left edge from a picture that is not there.
    return std::nullopt;
}

} // namespace readers_peer

// Sets up a folder with the fonts, a font configuration and the files WRITE makes, has LibreOffice
// turn some of them into .doc files and then every row's file into a PDF, has our host do the same
// for every row in one run, and at the end compares the two PDFs of each row. The expected results
// are not written down here: LibreOffice's PDF is the measure, so a row's outcome can change with
// the LibreOffice that is installed. The steps depend on one another in this order.
TEST(PeerReaders, FacesFramesAndStyleWordsAsTheOfficeSuiteSetsThem) {
    using namespace readers_peer;
    // A machine without the tools skips the test instead of failing it. The conditions are tried
    // from left to right, so Python is started only when the four programs are there. Importing
    // docx is tried by itself because WRITE imports it in its second line: without the module not
    // even the OpenDocument and RTF files would be written.
    if (!on_path("soffice") || !on_path("pdftotext") || !on_path("pdffonts") || !on_path("pdftohtml") ||
        !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python-docx writes the Word files, LibreOffice makes its PDFs, poppler reads both";
    // Everything the test makes goes in this one folder: fonts, configuration, sources, both sets
    // of PDFs, the command file and the lists of pictures. Names must therefore not clash across
    // those uses.
    test_peer::TempDir dir("readers-peer");
    // The faces are picked one by one instead of naming the system's font folder: a face that
    // happens to be installed could otherwise stand in for one a file names, and the line breaks
    // would depend on the machine.
    const fs::path fonts = dir.path() / "fonts";
    fs::create_directories(fonts);
    for (const char* f : FACES) {
        // FACES holds paths relative to this folder, laid out as Debian and its relatives lay out
        // their font packages. Where the same fonts are kept elsewhere the test skips.
        const fs::path file = fs::path("/usr/share/fonts/truetype") / f;
        // One missing face skips the whole test, not just the rows that use it: every row is laid
        // out with the same set of fonts, and without one of them a program would choose another
        // face with other widths, so the pages would end elsewhere. GTEST_SKIP returns from the
        // test at once, before any document is made.
        if (!fs::exists(file)) GTEST_SKIP() << file << " is not installed";
        // The links lie side by side under their bare file names: "dejavu/DejaVuSans.ttf" becomes
        // "fonts/DejaVuSans.ttf". Two entries of FACES with the same file name in different
        // folders would clash, and create_symlink throws when the link is already there. Links do
        // instead of copies because the fonts are only read.
        fs::create_symlink(file, fonts / file.filename());
    }
    // Faces of TeX's font tree in a folder of their own, which both programs
    // find through the font configuration alone. One design size of each
    // family: among faces that differ in nothing else, the office suite's
    // choice is its own.
    const fs::path tex = dir.path() / "tex";
    fs::create_directories(tex);
    // The tex-faces.odt file asks for these by the names "Latin Modern Mono", "LM Roman 10" and
    // "TeX Gyre Termes Math". They are OpenType files from the TeX tree, which is why they have a
    // base folder of their own below and are not in FACES.
    for (const char* f : {"lm/lmmono10-regular.otf", "lm/lmroman10-regular.otf", "tex-gyre-math/texgyretermes-math.otf"}) {
        const fs::path file = fs::path("/usr/share/texmf/fonts/opentype/public") / f;
        // As with FACES, a face that isn't installed skips all the rows, also those that have
        // nothing to do with TeX's fonts.
        if (!fs::exists(file)) GTEST_SKIP() << file << " is not installed";
        // Linked into the second folder, not the first: if these lay among the other faces, the
        // row could pass without showing that each folder the configuration names is searched.
        fs::create_symlink(file, tex / file.filename());
    }
    // The configuration names the two folders and includes nothing else, so a program that reads
    // it gets neither the system's fonts nor the system's rules for replacing one family by
    // another. What stands in for Calibri or Cambria is then up to the programs themselves, which
    // the font table rows rely on. The cache has its own folder here, so that the run neither
    // reads nor fills the user's. The paths go into the XML as they are.
    test_peer::write_file(dir.path() / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.string() +
                                                         "</dir><dir>" + tex.string() + "</dir><cachedir>" +
                                                         (dir.path() / "fccache").string() +
                                                         "</cachedir></fontconfig>\n");
    // The script gets the folder as its only argument and writes the rows' files there, and the
    // sources of the .doc rows in src/. It is held in a raw string, so the backslashes of RTF and
    // of Python reach the interpreter untouched; in return, a closing parenthesis directly
    // followed by a double quote would end the string early, so an addition to the script must
    // avoid that pair.
    const auto wrote = test_peer::python(WRITE, {dir.path().string()});
    // The script writes its files one after another and stops at its first error, so after a
    // failure some rows would have no file. Nothing below makes sense then, and the script's own
    // output is shown as the reason.
    ASSERT_TRUE(wrote.ok) << wrote.out;

    // A row is one file and the rule it stands for. Each row gets the page and hyphen comparisons;
    // the two flags add others. To add a row, write its file in WRITE under the same name, make it
    // run past one page and give it an entry here. A .doc row also needs its source in src/ and an
    // entry in the list of files converted first.
    struct Row {
        // The file's name in the test's folder. Its stem must be unlike every other row's,
        // whatever the extension, because both PDFs are named by the stem alone: a spaced.rtf
        // beside spaced.odt would have its spaced.pdf written over the other's, so that file is
        // called spaced-rtf.rtf.
        const char* name;
        // Not compared with anything: it goes into the messages of this row's failures, to tell
        // what broke in words.
        const char* rule;
        // Needed where a wrong face could go unnoticed: the page comparison looks at words, and a
        // few words in another face, like the span in mono-span.odt, can leave each page starting
        // and ending where it did.
        bool faces;   // the faces of the text are the rule
        // Adds a check of the left edge of the file's first picture, and of nothing else about it:
        // neither its height on the page nor its size is compared. The file must hold a picture
        // that poppler finds in both PDFs, or the row fails.
        bool picture; // where the picture stands is the rule
    } rows[] = {
        {"mono-span.odt", "a fixed-pitch face a span's style names is its face", true, false},
        {"mono-style.odt", "a fixed-pitch face a paragraph style names is its face", true, false},
        {"mono-preformatted.odt", "the preformatted style's fixed-pitch face is its face", true, false},
        {"mono.rtf", "a fixed-pitch face of the font table is its face", true, false},
        {"hyphens-nonbreaking.rtf", "a non-breaking hyphen is the hyphen of its run's own face", true, false},
        {"label-unnamed.rtf", "a list label whose font the table lacks takes the system's face for no name", true, false},
        {"calibri-roman.docx", "a font table's serif hint gives way to the family's own stand-in", true, false},
        {"cambria-roman.docx", "a serif family with a serif hint keeps its stand-in", true, false},
        {"calibri-swiss.docx", "a sans family with a sans hint keeps its stand-in", true, false},
        {"family-list.docx", "a name listing families with semicolons is its first family", true, false},
        {"family-list-roman.docx", "a listed serif family is its first family, not the table's serif stand-in", true,
         false},
        {"style-words.rtf", "the words after \\s change its style's face, weight and slant", true, false},
        {"style-bold.rtf", "a heading's own bold and size stand where its style gives none", true, false},
        {"style-hyphens.rtf", "a style that turns hyphenation off keeps its paragraphs' words whole", false, false},
        {"frame-margin.odt", "a picture aligned in the page's end margin stands in it", false, true},
        {"frame-unwrapped.odt", "a text frame whose style says nothing of wrapping has text beside it", false, false},
        {"frame-boxed.odt", "a boxed frame holds its rules and padding and keeps its distance from the text", false,
         false},
        {"frame-boxed-beside.odt", "a boxed frame at the start has the text beside it past its distance", false, false},
        {"picture-unwrapped.odt", "a picture whose style says nothing of wrapping has text beside it", false, false},
        {"title-size.odt", "an automatic style's own size wins over the title style's", false, false},
        {"preformatted-size.odt", "an automatic style's own size wins over the preformatted style's", false, false},
        {"list-item-paragraphs.odt", "the later paragraphs of a list item keep their own style at the item's text indent",
         false, false},
        {"list-header.odt", "a list header's paragraphs show no label and take no number", false, false},
        {"line-gap-forced.odt", "external leading forced to nothing leaves the faces' line gap out", false, false},
        {"line-gap-off.odt", "external leading turned off leaves the faces' line gap out", false, false},
        {"line-gap-kept.odt", "with external leading on the faces' line gap counts", false, false},
        {"title-heading.odt", "a heading in the title's style has the title's size", false, false},
        {"tab-distance.odt", "tabs go to the default stops the default paragraph style spaces", false, false},
        {"tab-space.odt", "the space after a tab or a line break stands", false, false},
        {"tab-distance-rtf.rtf", "RTF tabs go to the default stops \\deftab spaces", false, false},
        {"tex-faces.odt", "faces of folders the font configuration adds are the faces", true, false},
        {"break-named.odt", "a named style's page break stands, not over a nearer none nor in a cell", false, false},
        {"nested-table.doc", "a table one of whose cells holds a table keeps its rows and cells", false, false},
        {"nested-closing.docx", "the empty paragraph closing a cell after its inner table takes no room", false,
         false},
        {"nested-cell-end.odt", "a cell that ends with its inner table ends there; a second empty paragraph stands",
         false, false},
        {"columns-unequal.doc", "columns of unequal widths stand at the widths the section gives", false, false},
        {"section-to-end.doc", "the last section is the one that reaches the text's end", false, false},
        {"spaced.odt", "letters a style spaces apart stand as far apart as it says", false, false},
        {"spaced-doc.doc", "letters a .doc spaces apart stand as far apart as it says", false, false},
        {"lowered-doc.doc", "a .doc's half-point raise moves the baseline and keeps the size it gives", false, false},
        {"spaced-rtf.rtf", "letters RTF spaces apart stand as far apart as it says", false, false},
        {"scaled.odt", "letters a style narrows, the default paragraph style's included, are as narrow as it says",
         false, false},
        {"scaled-doc.doc", "letters a .doc narrows are as narrow as it says", false, false},
        {"scaled-rtf.rtf", "letters RTF narrows are as narrow as it says", false, false},
        {"contextual-doc.doc", "a .doc's paragraphs of one style drop the room between them where it says", false,
         false},
        {"spaced-standard.odt", "the letters of every paragraph are as far apart as the \"Standard\" style says",
         false, false},
        {"lists-two-styles.odt", "list items of two styles keep the room between a run of one and of the other",
         false, false},
        {"lists-two-styles-rtf.rtf", "RTF list items of two styles keep the room between a run of one and of the other",
         false, false},
        {"ruled.odt", "a paragraph with text that its style rules above and below keeps its rules", false, false},
        {"ruled-wide.odt", "a rule stands as far from the text as the padding says, past 31 pt too", false, false},
        {"boxed.rtf", "the border words after \\box give the paragraph's four sides", false, false},
        {"cased.odt", "capitals and small capitals a style gives are drawn so, its \"none\" undoes them", false, false},
        {"cased-rtf.rtf", "capitals and small capitals the RTF words give are drawn so", false, false},
        {"hyphens.odt", "a paragraph hyphenates as its nearest style that says, and not by default", false, false},
        {"page-roman.odt", "a page number's own numerals win over its page's", false, false},
        {"page-roman-rtf.rtf", "a page number field's roman switch gives its numerals", false, false},
        {"relative-rows.rtf", "a row wider than 32767 twips shares the text width among its cells", false, false},
        {"rules-small.rtf", "a horizontal rule is as tall as the type its mark is set in", false, false},
        {"nested-rows.rtf", "a row with more cells than definitions leaves the other rows their widths", false, false},
        {"field-result-starred.rtf", "a field's result in a starred group is its text", false, false},
        {"code-style-size.rtf", "a code paragraph's text keeps the size its style gives", false, false},
        {"label-mark-face.rtf", "a list label whose level names no font is set in its mark's face", true, false},
        {"section-end-bookmark.rtf", "a paragraph holding only a bookmark that ends a section takes no line", false,
         false},
        {"rows-edge-repeated.rtf", "a row whose cells share one edge leaves the other rows their columns", false,
         false},
        {"page-in-stylesheet.rtf", "a page size and margins in the style sheet are where its sections start from",
         false, false},
        {"outline-own-style.rtf", "a paragraph of its own style with an outline level keeps that style's look", false,
         false},
    };
    // The office suite makes the .doc rows of other files first.
    ASSERT_TRUE(soffice(dir.path(), {dir.path() / "src" / "nested-table.docx", dir.path() / "src" / "columns-unequal.docx",
                                     dir.path() / "src" / "section-to-end.odt", dir.path() / "src" / "spaced-doc.odt",
                                     dir.path() / "src" / "lowered-doc.odt", dir.path() / "src" / "scaled-doc.odt",
                                     dir.path() / "src" / "contextual-doc.odt"},
                        "'doc:MS Word 97'"));
    // Seven rows name .doc files that don't come from the script but from the conversion just
    // above, so this list can be handed to LibreOffice only after that one has succeeded. The
    // sources lie in src/ and their results here, under the same stems: src/nested-table.docx
    // gives nested-table.doc.
    std::vector<fs::path> files;
    for (const auto& r : rows) files.push_back(dir.path() / r.name);
    // One call for all the files, since starting LibreOffice takes far longer than converting a
    // page or two. The PDFs are looked for below in the test's folder, each under its file's stem.
    ASSERT_TRUE(soffice(dir.path(), files, "pdf"));

    // Our session lays out every file with only the test's fonts.
    const fs::path host = fs::read_symlink("/proc/self/exe").parent_path() / "scribola-test-host";
    // The host is expected in the same folder as the running test program, which /proc/self/exe
    // links to, so the working directory doesn't matter. A missing host fails the test rather than
    // skipping it: unlike LibreOffice or the fonts it belongs to this project and is built with
    // it.
    ASSERT_TRUE(fs::exists(host)) << host;
    // All the rows go to one run of the host, two commands a row: open the file, then save it as a
    // PDF. Nothing closes a file between rows, so they also share one session, and a failure that
    // shows up in the whole test but not for a file alone may come from the files opened before
    // it.
    std::string commands;
    for (const auto& r : rows) {
        const fs::path file = dir.path() / r.name;
        // For mono.rtf this adds one line that opens the folder's mono.rtf and one that saves
        // mono.ours.pdf. The ".ours" keeps our PDF from overwriting mono.pdf, which LibreOffice
        // has already written to the same folder. A command ends at its line's end, and the paths
        // stand in the JSON without escapes, so a row's name must have no quote, backslash or line
        // break in it.
        commands += "file.open {\"path\":\"" + file.string() + "\"}\nfile.saveAs {\"path\":\"" +
                    (dir.path() / (file.stem().string() + ".ours.pdf")).string() + "\"}\n";
    }
    // The commands go through a file, which the shell gives the host as its standard input: with
    // two long lines for every row they would make an unwieldy command line, and their quotes
    // would need quoting again.
    test_peer::write_file(dir.path() / "commands", commands);
    // The host gets the test's fonts alone: FONTCONFIG_FILE replaces the system's configuration by
    // the one written above, and SCRIBOLA_FONT_DIRS is removed from the environment, so that a
    // setting on the developer's machine can't reach this run. Both changes hold for this one
    // process. The error stream is joined to the answers, so a message the host prints there is
    // searched and shown as well.
    const std::string answers =
        file_support::shell("env -u SCRIBOLA_FONT_DIRS FONTCONFIG_FILE=" + in_quotes(dir.path() / "fonts.conf") + " " +
                            in_quotes(host) + " < " + in_quotes(dir.path() / "commands") + " 2>&1");
    // Looks for the bare word anywhere in what the host printed, whichever command it answers; on
    // failure the whole output is shown. It is an EXPECT, so the rows are still compared after it:
    // the output tells what the host complained of, and the rows below tell which files suffered.
    EXPECT_EQ(answers.find("error"), std::string::npos) << answers;

    // The rows are compared only now, when both programs have finished with all of them. An EXPECT
    // that fails lets the row and the loop go on, so one run can report several broken rules; an
    // ASSERT that fails leaves the test, and the rows after it are not looked at.
    for (const auto& r : rows) {
        TEST_ROW(rows, r);
        // Adds the rule's words to every failure reported until the end of this turn of the loop,
        // also those from the checks under the two flags.
        SCOPED_TRACE(r.rule);
        const fs::path file = dir.path() / r.name, theirs = dir.path() / (file.stem().string() + ".pdf"),
                       ours = dir.path() / (file.stem().string() + ".ours.pdf");
        // Without both PDFs there is nothing to compare. Their being there is also what gives
        // meaning to the helpers' empty results: they run poppler with its messages dropped, so a
        // missing file would look like one with no faces, no hyphens or no picture.
        ASSERT_TRUE(fs::exists(ours) && fs::exists(theirs));
        // A file of one page would test next to nothing, as the comparison rests on where pages
        // break. The files are made for this: a page of 300 pt with 36 pt margins leaves 228 pt,
        // at most 19 lines of 12 pt type, and the 14 paragraphs of LONG take two lines or more
        // each, so at least 28. The RTF files' 6000 and 720 twips are the same 300 and 36 pt.
        // LibreOffice's count is the one asked about, as it is the measure.
        ASSERT_GT(page_count(theirs), 1);
        // An empty string means that no page differs; otherwise the string says what does. Small
        // errors add up to a visible one over a page: in label-unnamed.rtf a page holds 28 items,
        // numbered from 0, so the second starts with "Item 28". With the label's taller face left
        // out of the line height, 31 would fit and it would start with "Item 31".
        EXPECT_EQ(pages_differ(ours, theirs), "");
        // Words can be broken differently inside a page that still starts and ends with the same
        // words, so the hyphens are counted too. The count is over the whole PDF and asked of
        // every row, and it matters most in style-hyphens.rtf, where the document turns
        // hyphenation on and the style turns it off, and in hyphens.odt, where paragraphs of both
        // kinds alternate.
        EXPECT_EQ(line_end_hyphens(ours), line_end_hyphens(theirs));
        // Checked only where the face is the rule. In the other rows the two PDFs may name
        // different faces for something the row isn't about, and that would fail it for the wrong
        // reason.
        if (r.faces) {
            // The whole sets must agree, so a face too many fails the row as much as a missing
            // one. In hyphens-nonbreaking.rtf, a hyphen taken from some other face because its own
            // lacks U+2011 would add that face's name to our list. The names are those inside the
            // PDFs: a file that asks for Calibri is compared by the face that stood in for it.
            EXPECT_EQ(joined(faces_of(ours)), joined(faces_of(theirs)));
        }
        if (r.picture) {
            // Each PDF has a scratch name of its own, so that the second list doesn't replace the
            // first. Neither may end up as a name some row uses: the names end in "-ours-boxes"
            // and "-boxes", which no row's stem does.
            const auto a = picture_left(ours, dir.path() / (file.stem().string() + "-ours-boxes")),
                       b = picture_left(theirs, dir.path() / (file.stem().string() + "-boxes"));
            // Both positions must be there before they are read, since taking the value of an
            // empty optional is undefined. A picture that one program leaves out therefore fails
            // here, and not as a wrong distance.
            ASSERT_TRUE(a && b);
            // In points, with room for small differences in how the two programs place and round.
            // In frame-margin.odt the picture is 20 pt wide and centred in the right margin, which
            // runs from 264 to 300 pt, so its left edge belongs at 264 + (36 - 20) / 2 = 272, and
            // 266 to 278 would pass. Centred in the text instead, it would stand at 36 + (228 -
            // 20) / 2 = 140, and at the text's right edge at 244: both are far outside the
            // tolerance.
            EXPECT_NEAR(*a, *b, 6);
        }
    }
}
