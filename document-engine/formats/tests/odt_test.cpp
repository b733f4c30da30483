// The ODT reader: package checks, lengths, styles, the body converter
// (text, paragraphs, lists, tables, frames, sections, tracked changes),
// master pages with headers and footers, metadata; and the writer.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <map>
#include <optional>

#include "core_zip/zip.hpp"
#include "formats_fixtures.hpp"
#include "odt/odt_reader.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_formats/odt.hpp"

using namespace scribola_formats;
using namespace scribola_formats::model;
namespace sd = scribola_doc;

namespace {

// Both arguments go in as raw XML, so a case escapes its own ampersands and must balance its own
// tags. The root declares no namespaces: these cases rest on the reader taking the usual prefixes
// as they stand, and NamespacesOfOtherPrefixesAreReadByTheirNames covers a file that binds others.
std::string content_xml(std::string_view body, std::string_view automatic = "") {
    return "<?xml version=\"1.0\"?><office:document-content><office:automatic-styles>" +
           std::string(automatic) + "</office:automatic-styles><office:body><office:text>" +
           std::string(body) + "</office:text></office:body></office:document-content>";
}

// The second argument lands among the automatic styles of the styles part, which is where the page
// layouts go; the master pages in the third name those layouts. A case that sets only masters
// therefore leaves its pages without a layout to find.
std::string styles_xml(std::string_view styles, std::string_view automatic = "",
                       std::string_view masters = "") {
    return "<office:document-styles><office:styles>" + std::string(styles) +
           "</office:styles><office:automatic-styles>" + std::string(automatic) +
           "</office:automatic-styles><office:master-styles>" + std::string(masters) +
           "</office:master-styles></office:document-styles>";
}

struct Entry {
    std::string name, data;
};

// The entries are written in the order given, which matters to a case that wants the mimetype
// first. The checks are EXPECT and not ASSERT because an ASSERT needs a function that returns
// nothing; after a failed add the function still returns the bytes the writer holds.
std::string zip_of(const std::vector<Entry> &entries) {
    core_zip::Writer w;
    for (const auto &e : entries)
        EXPECT_TRUE(w.add(e.name, e.data).ok()) << e.name;
    EXPECT_TRUE(w.finish().ok());
    return w.take();
}

// Puts the mimetype first and content.xml second, then the optional parts. An empty styles
// argument leaves styles.xml out of the package altogether instead of adding an empty entry, so
// the cases about a missing styles part just omit it.
std::string package(std::string content, std::string styles = "", std::vector<Entry> more = {}) {
    std::vector<Entry> e{{"mimetype", "application/vnd.oasis.opendocument.text"},
                         {"content.xml", std::move(content)}};
    if (!styles.empty())
        e.push_back({"styles.xml", std::move(styles)});
    for (auto &m : more)
        e.push_back(std::move(m));
    return zip_of(e);
}

// A failed import is recorded as a test failure and gives a default Document, so the caller goes
// on running. That document may not have the blocks a case expects, which is why callers that
// index the body check its size with an ASSERT first where the count matters.
sd::Document imported(const std::string &bytes) {
    auto r = odt::import(bytes);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : sd::Document{};
}

// The body converter alone over a content.xml, styles from both parts.
std::vector<FBlock> converted(std::string_view content, std::string_view styles = "") {
    // One style table is filled by two passes: the named styles of the styles part first, then
    // those of content.xml. The last argument tells read_styles which part it is reading, false
    // for the styles part and true for content.xml, and a definition met later replaces an earlier
    // one of the same name.
    odt::Styles st;
    if (!styles.empty())
        odt::read_styles(st, styles, false);
    odt::read_styles(st, content, true);
    // With no picture loader the converter has no package to take images or formula objects from.
    // Cases about those go through imported(), or build a loader over an open archive themselves
    // as FormulaObjectsCountAgainstThePictureBudget does.
    odt::Conv conv(st, std::nullopt, nullptr);
    // The events are pushed one at a time into the converter, and finish() is asked for the blocks
    // only after the last of them. The style table is complete before the first event, so a
    // paragraph's style can be looked up as soon as its start tag comes.
    odt::pump(content, [&](const odt::Ev &ev) { conv.feed(ev); });
    return conv.finish();
}

std::vector<std::string> texts(const std::vector<FBlock> &blocks) {
    // The fixture helper takes a whole document, so the blocks are copied into a bare one.
    FDoc d;
    d.blocks = blocks;
    return ffx::texts(d);
}

// The index counts paragraphs only: tables among the blocks are skipped, so index 2 may be the
// fourth block. An index past the end gives a shared empty paragraph in place of a crash. The
// reference points into the vector passed in, so that vector must be held in a variable, not
// passed as a temporary.
const Para &para(const std::vector<FBlock> &blocks, std::size_t i) {
    static const Para none;
    std::size_t n = 0;
    for (const auto &b : blocks)
        if (auto *p = b.para()) {
            // The count is compared before it is raised. For index 1 the first paragraph compares
            // 0 and raises the count to 1, and the second compares 1 and is returned.
            if (n++ == i)
                return *p;
        }
    return none;
}

TEST(OdtPackage, RefusalsAndWhatIsAccepted) {
    const std::string body = content_xml("<text:p>x</text:p>");
    // The two accepted rows mark how far the mimetype check bends: white space around the type and
    // the template type both pass, and a package with no mimetype entry at all is read for its
    // content.xml. A spreadsheet's type is refused by name, and a missing content.xml is refused
    // even when the type is right.
    struct Case {
        std::string bytes;
        std::string error; // empty: accepted
    } cases[] = {
        {"not a zip", "ODT: not a valid package ("},
        {zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", body}}),
         "ODT: not a text document (application/vnd.oasis.opendocument.spreadsheet)"},
        {zip_of({{"mimetype", " application/vnd.oasis.opendocument.text-template\n"}, {"content.xml", body}}),
         ""},
        {zip_of({{"content.xml", body}}), ""},
        {zip_of({{"mimetype", "application/vnd.oasis.opendocument.text"}}),
         "ODT: content.xml is missing"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto r = odt::import(c.bytes);
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        } else {
            // This has to be an ASSERT: the next line asks for the error, which only a failed
            // result holds.
            ASSERT_FALSE(r.ok());
            // Only as many characters as the row gives are compared. The row for a file that is no
            // zip ends at the open bracket, 26 characters in, so the reason that follows it in the
            // message is free to change.
            EXPECT_EQ(r.error().substr(0, c.error.size()), c.error);
        }
    }
}

TEST(OdtPackage, WithoutStylesALetterPageAndOneEmptyParagraph) {
    sd::Document d = imported(package(content_xml("")));
    const auto &s = *d.last_section;
    EXPECT_EQ(s.page_w, 612);
    EXPECT_EQ(s.page_h, 792);
    EXPECT_EQ(s.margin_left, 72);
    EXPECT_FALSE(s.headers.default_);
    // Text of no font or size is set as the office suite sets it.
    EXPECT_EQ(d.styles->default_chr.font, std::optional<std::string>("Liberation Serif"));
    EXPECT_EQ(d.styles->default_chr.size, 12.0f);
    ASSERT_EQ(d.body.size(), 1u);
    // Turning the document back into blocks neither drops the single empty paragraph nor adds
    // another.
    EXPECT_EQ(from_doc(d, false).blocks.size(), 1u);
}

// A content.xml that is there but cannot be read whole is refused with what
// is wrong with it: its XML cut short or changed, its entry broken, in a
// compression method the reader lacks, or declared past the limit.
// A content.xml that cannot be read counts as missing; one whose XML breaks
// keeps the blocks read before the break, and so does a broken styles.xml
// its styles.
TEST(OdtPackage, AnUnreadableContentIsMissingAndBrokenXmlKeepsWhatCameBefore) {
    const std::string body = content_xml("<text:p>one</text:p><text:p>two</text:p><text:p>three</text:p>");
    // The undamaged package. Each damaged one below is made from a fresh copy of it, so one case's
    // damage does not leak into the next.
    const std::string whole = package(body);
    std::size_t central = 0; // content.xml's directory entry
    // Each search starts one byte past the last hit and stops at the central directory header
    // whose name is content.xml. The name stands 46 bytes into such a header and is 11 characters
    // long. The test for npos comes first, since comparing at an offset from npos would be
    // meaningless.
    while ((central = whole.find("PK\x01\x02", central + 1)) != std::string::npos &&
           whole.compare(central + 46, 11, "content.xml") != 0) {
    }
    ASSERT_NE(central, std::string::npos);
    // Copies the package and writes the low bytes of v over it, lowest first, at an offset from
    // the directory entry. 268,435,457 is 10000001 in hex, so it goes in as 01 00 00 10. Only the
    // directory entry changes; the local header in front of the data keeps its values.
    auto with = [&](std::size_t at, std::uint32_t v, int bytes) {
        std::string z = whole;
        for (int k = 0; k < bytes; ++k)
            z[central + at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
        return z;
    };
    struct Unreadable {
        const char *what;
        std::string bytes;
    };
    // The offsets are fields of a zip directory header: 10 is the compression method, 16 the
    // checksum and 24 the uncompressed size. Flipping the lowest bit of the checksum makes certain
    // that it differs from the right one, and the size is one byte more than 256 MiB, the smallest
    // that passes the limit.
    for (const Unreadable &c : std::vector<Unreadable>{
             {"a failed checksum", with(16, static_cast<unsigned char>(whole[central + 16] ^ 1), 1)},
             {"bzip2", with(10, 12, 2)},
             {"declared past 256 MiB", with(24, 268'435'457, 4)},
         }) {
        auto r = odt::import(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        // All three kinds of damage give the same message as a package with no content.xml, so the
        // message alone does not tell them apart.
        EXPECT_EQ(r.error(), "ODT: content.xml is missing") << c.what;
    }
    std::string changed = body;
    // Finds the first end tag after the word two and swaps it for another of the same nine
    // characters, so everything after it keeps its place and the mismatch of names is the only
    // damage.
    changed.replace(changed.find("</text:p>", changed.find("two")), 9, "</text:q>");
    struct Broken {
        const char *what;
        std::string bytes;
        std::vector<std::string> texts;
    };
    // What survives differs by where the break is. Cut after thr, the open paragraph is kept with
    // the text it had; with a wrong end tag the paragraph two is kept and three is lost. The
    // styles part cut at 40 characters holds its two opening tags, 39 characters, and a single
    // opening bracket, and the body is read in full all the same.
    for (const Broken &c : std::vector<Broken>{
             {"cut short", package(body.substr(0, body.find("thr") + 3)), {"one", "two", "thr"}},
             {"a changed end tag", package(changed), {"one", "two"}},
             {"styles cut short", package(body, styles_xml("<style:style").substr(0, 40)), {"one", "two", "three"}},
         }) {
        sd::Document d = imported(c.bytes);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < d.body.size(); ++i)
            got.push_back(d.body[i]->para()->text);
        EXPECT_EQ(got, c.texts) << c.what;
    }
}

// Sets the uncompressed size that both headers of the only entry declare.
void declare_size(std::string &zip, std::uint32_t size) {
    // Writes the size as four bytes, lowest first, so 10 becomes 0A 00 00 00. The string must
    // already hold a complete zip, since the bytes are overwritten in place and nothing is
    // inserted.
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    put(22);                              // local file header
    put(zip.find("PK\x01\x02") + 24);  // central directory entry
}

// The cap is tested twice, once against the size the entry declares and once against the bytes
// that really come out, because a file can declare less than it holds. In both cases the entry
// counts as absent; a shortened entry would look like a whole one to the code that reads it.
TEST(OdtPackage, AnEntryWhoseBytesPassTheCapIsAbsentNotCut) {
    const std::string data(100, 'x');
    core_zip::Writer w;
    ASSERT_TRUE(w.add("big", data).ok());
    ASSERT_TRUE(w.finish().ok());
    std::string zip = w.take();
    std::string why;
    {
        // This archive lives in a block of its own, so that it is gone before declare_size changes
        // the bytes of the string it was opened on.
        auto a = odt::Archive::open(zip, why);
        ASSERT_TRUE(a);
        // A cap equal to the size lets the entry through: 100 bytes under a cap of 100 are read
        // whole.
        EXPECT_EQ(odt::read_entry(*a, "big", 100), data);
        EXPECT_FALSE(odt::read_entry(*a, "big", 99)); // declared too large
        EXPECT_FALSE(odt::read_entry(*a, "none", 100));
    }
    // It declares 10 bytes, under the cap, but 100 come out of it.
    declare_size(zip, 10);
    auto a = odt::Archive::open(zip, why);
    ASSERT_TRUE(a) << why;
    // The declared 10 bytes pass the cap of 50, so this refusal can come only from the 100 bytes
    // that unpack.
    EXPECT_FALSE(odt::read_entry(*a, "big", 50));
    // Here the declared 10 bytes are themselves over the cap of 9, so the declaration is enough to
    // refuse the entry.
    EXPECT_FALSE(odt::read_entry(*a, "big", 9));
}

// Every unit is turned into points: 2.54 cm, 25.4 mm, 6 picas and 96 pixels are all one inch, 72
// pt. A bare number is taken as points, and spaces, capitals and a plus sign are allowed. Relative
// units, percentages, words and a number too large to hold give no value rather than 0.
TEST(OdtLengths, Units) {
    struct Case {
        const char *in;
        std::optional<float> pt;
    } cases[] = {
        {"2.54cm", 72}, {"1in", 72},  {"25.4mm", 72},      {"6pc", 72},
        {"96px", 72},   {"72", 72},   {" 12 PT ", 12},     {"12em", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"50%", std::nullopt}, {"auto", std::nullopt},
        {"+3pt", 3},    {"1e400pt", std::nullopt},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto v = odt::parse_len(c.in);
        // Whether there is a value is settled first, with an ASSERT, because the lines below take
        // the value out of both optionals.
        ASSERT_EQ(v.has_value(), c.pt.has_value()) << c.in;
        if (v) {
            EXPECT_NEAR(*v, *c.pt, 0.01) << c.in;
        }
    }
    // Negative lengths are kept, as hanging indents need them: 72 divided by 2.54 is 28.35.
    EXPECT_NEAR(*odt::parse_len("-1cm"), -28.35, 0.01);
}

TEST(OdtBody, TextAndWhiteSpace) {
    // Runs of white space in the text fold to one space and vanish at a paragraph's ends, while
    // spaces written as elements stay. A count of 0 or one that is no number still gives one
    // space. Text in an unknown element is read through, but text in a drawn rectangle outside a
    // paragraph is dropped.
    struct Case {
        const char *body, *want; // paragraphs joined by "|"
    } cases[] = {
        {"<text:p>  a   b  </text:p>", "a b"},
        {"<text:p>a<text:s text:c=\"3\"/>b</text:p>", "a   b"},
        {"<text:p>a<text:s text:c=\"0\"/>b<text:s text:c=\"x\"/>c<text:s/>d</text:p>", "a b c d"},
        // The space after a space, tab or line break written as an element
        // is the file's own, as the one after the text's own is not.
        {"<text:p>a <text:s text:c=\"2\"/> b</text:p>", "a    b"},
        {"<text:p>a<text:tab/> b<text:line-break/>  c</text:p>", "a\t b\n c"},
        {"<text:p>a <text:span> b</text:span></text:p>", "a b"},
        {"<text:tab/><text:line-break/><text:p>x</text:p>", "x"},
        {"<text:p>a<text:tab/>b<text:line-break/>c</text:p>", "a\tb\nc"},
        {"<text:p>a&amp;b &#x263A;</text:p>", "a&b \xE2\x98\xBA"},
        {"<text:p>x<text:note><text:note-body><text:p>n</text:p></text:note-body></text:note>y</text:p>",
         "xy"},
        {"<draw:rect><text:p>r</text:p></draw:rect><other:rect><text:p>k</text:p></other:rect>", "k"},
        {"<text:p>b   </text:p><text:p>c<text:s/></text:p>", "b|c "},
        {"<table:table><table:table-row><table:table-cell>loose<text:p>in</text:p>"
         "</table:table-cell></table:table-row></table:table>",
         ""},
        {"<text:p>a<text:bookmark text:name=\"m\"/> b</text:p>", "a b"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        std::string got;
        // The bar goes in only once something has been gathered, so two paragraphs b and c with a
        // kept space read as b, bar, c, space. An empty first paragraph would leave no bar.
        for (const auto &t : texts(converted(content_xml(c.body))))
            got += (got.empty() ? "" : "|") + t;
        EXPECT_EQ(got, c.want) << c.body;
    }
    // One element may ask for any number of spaces, so the count is capped at 1000: with a and b
    // around them the text is 1002 bytes. The second count does not fit in 32 bits and must end at
    // the same cap, not wrap round to a small number.
    for (const char *count : {"5000", "5000000000"}) {
        auto many = texts(converted(content_xml(std::string("<text:p>a<text:s text:c=\"") + count +
                                                "\"/>b</text:p>")));
        ASSERT_EQ(many.size(), 1u);
        EXPECT_EQ(many[0].size(), 1002u) << count;
    }
    // Outside office:text nothing counts.
    EXPECT_TRUE(converted("<office:document-content><text:p>out</text:p><office:body>"
                          "<office:text/></office:body></office:document-content>")
                    .empty());
}

// The fixture helper writes a paragraph's contents as text. Square brackets hold a note, n for a
// footnote and e for an endnote, or a box with its size in points, and paragraphs inside are
// joined by a bar. An f after the size marks a box that is not in the line of text; boxes anchored
// as a character have none.
TEST(OdtBody, NotesTextBoxesAndPageFieldsKeepWhatTheyHold) {
    const std::string note = "<text:note text:id=\"ftn1\" text:note-class=\"footnote\"><text:note-citation>1"
                             "</text:note-citation><text:note-body><text:p><text:s/>n</text:p><text:p>m</text:p>"
                             "</text:note-body></text:note>";
    // Sizes show where a box's height comes from: 2 by 1 inch gives 144x72, a frame without a
    // height takes the text box's least height, half an inch or 36, and one with neither gives 0.
    // The number a file cites a note by is left out, while the page fields keep the value last
    // shown beside their kind.
    struct Case {
        std::string body;
        const char *want;
    } cases[] = {
        {"<text:p>x" + note + " y</text:p>", "x[n: n|m] y"},
        {"<text:h text:outline-level=\"1\">x<text:note text:note-class=\"endnote\"><text:note-citation>i"
         "</text:note-citation><text:note-body><text:p>e</text:p></text:note-body></text:note></text:h>",
         "x[e:e]"},
        // A note inside a note is not a thing a file may hold: it goes.
        {"<text:p><text:note><text:note-body><text:p>a" + note + "</text:p></text:note-body></text:note></text:p>",
         "[n:a]"},
        {"<text:p><draw:frame text:anchor-type=\"paragraph\" svg:width=\"2in\" svg:height=\"1in\"><draw:text-box>"
         "<text:p>b</text:p><text:p>c" + note + "</text:p></draw:text-box></draw:frame>a</text:p>",
         "[box 144x72f:b|c[n: n|m]]a"},
        {"<text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"1in\"><draw:text-box><text:p>b</text:p>"
         "</draw:text-box></draw:frame></text:p>",
         "[box 72x0:b]"},
        {"<draw:frame text:anchor-type=\"page\" svg:width=\"1in\"><draw:text-box fo:min-height=\"0.5in\"><text:p>b</text:p>"
         "</draw:text-box></draw:frame>",
         "[box 72x36f:b]"},
        {"<text:p>a<draw:custom-shape text:anchor-type=\"char\" svg:width=\"3in\" svg:height=\"1in\"><text:p>s</text:p>"
         "<draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape></text:p>",
         "a[box 216x72f:s]"},
        // A shape without text is a drawing, which this reader does not keep.
        {"<text:p>a<draw:custom-shape svg:width=\"3in\"><draw:enhanced-geometry/></draw:custom-shape>b</text:p>", "ab"},
        {"<text:p>Strana <text:page-number text:select-page=\"current\">3</text:page-number> z "
         "<text:page-count>4</text:page-count></text:p>",
         "Strana {PAGE=3} z {NUMPAGES=4}"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(ffx::items(converted(content_xml(c.body))), c.want) << c.body;
    }
    // Each note becomes a part of the document: past 100,000 they go.
    std::string many = "<text:p>";
    // One note more than the cap, so that the count below shows exactly where the notes stop.
    for (int i = 0; i < 100'001; ++i)
        many += "<text:note><text:note-body/></text:note>";
    const auto blocks = converted(content_xml(many + "</text:p>"));
    EXPECT_EQ(blocks.at(0).para()->inlines.size(), 100'000u);
}

TEST(OdtBody, AFramesGraphicStyleGivesItsBoxItsLookAndWrap) {
    using W = scribola_doc::wrap::WrapMode;
    // The rows tie the file's wrap words to the wrap modes: none puts text above and below only,
    // parallel puts it round the box, and run-through lies behind or in front of the text
    // according to a second attribute. The last two rows name no fill or line, and the box has
    // neither.
    struct Case {
        const char *graphic;
        W wrap;
        bool filled, stroked;
    } cases[] = {
        {"draw:fill=\"solid\" draw:fill-color=\"#ffff00\" draw:stroke=\"solid\" svg:stroke-color=\"#ff0000\" "
         "svg:stroke-width=\"2pt\" style:wrap=\"none\"",
         W::TopAndBottom, true, true},
        {"draw:fill=\"none\" draw:stroke=\"none\" style:wrap=\"parallel\"", W::Square, false, false},
        {"style:wrap=\"run-through\" style:run-through=\"background\"", W::BehindText, false, false},
        {"style:wrap=\"run-through\" style:run-through=\"foreground\"", W::InFrontOfText, false, false},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const std::string automatic = std::string("<style:style style:name=\"gr1\" style:family=\"graphic\">"
                                                  "<style:graphic-properties ") +
                                      c.graphic + "/></style:style>";
        auto blocks = converted(content_xml("<text:p><draw:frame draw:style-name=\"gr1\" text:anchor-type=\"char\" "
                                            "svg:width=\"1in\" svg:height=\"1in\"><draw:text-box><text:p>b</text:p>"
                                            "</draw:text-box></draw:frame></text:p>",
                                            automatic));
        ASSERT_EQ(blocks.size(), 1u);
        // The box must be the paragraph's first inline. The access throws on an empty paragraph,
        // and the pointer is null when the inline is of another kind, so the ASSERT that follows
        // covers a wrong kind.
        const auto *box = std::get_if<TextBox>(&blocks[0].para()->inlines.at(0));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->wrap, c.wrap);
        EXPECT_EQ(box->fill.has_value(), c.filled);
        EXPECT_EQ(box->stroke.has_value(), c.stroked);
        // Colours and width are compared only in the row that gives them; in the others there is
        // no value to compare.
        if (c.stroked) {
            EXPECT_EQ(box->stroke, (Rgb{255, 0, 0}));
            EXPECT_EQ(box->stroke_width, 2.0f);
            EXPECT_EQ(box->fill, (Rgb{255, 255, 0}));
        }
    }
}

TEST(OdtImport, AFrameThatGrowsWithItsTextIsAFrameOfTheDocument) {
    // Each style drives one rule below. The first has a white fill that cannot be seen, fully
    // transparent by both ways of saying so, and a border; the second has a fill and no border;
    // the third lets a drawn shape grow; the last places its frame by alignment words and no
    // offsets.
    const std::string automatic =
        "<style:style style:name=\"fr1\" style:family=\"graphic\" style:parent-style-name=\"Frame\">"
        "<style:graphic-properties style:wrap=\"parallel\" fo:background-color=\"#ffffff\" "
        "style:background-transparency=\"100%\" draw:fill=\"solid\" draw:fill-color=\"#ffffff\" draw:opacity=\"0%\" "
        "fo:padding=\"4pt\" fo:border=\"0.99pt solid #c00000\"/></style:style>"
        "<style:style style:name=\"fr2\" style:family=\"graphic\"><style:graphic-properties "
        "fo:background-color=\"#fff2cc\" fo:border=\"none\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:background-color=\"#fff2cc\"/></style:style>"
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties "
        "draw:auto-grow-height=\"true\"/></style:style>"
        "<style:style style:name=\"fr3\" style:family=\"graphic\"><style:graphic-properties "
        "style:horizontal-pos=\"center\" style:horizontal-rel=\"page-content\" style:vertical-pos=\"bottom\" "
        "style:vertical-rel=\"page\"/></style:style>";
    // Six anchoring paragraphs, each with one frame or shape. What becomes of the frame depends on
    // three things: whether it has a fixed height, whether its least height is zero, and whether
    // it stands in the line or beside the text.
    const std::string frames =
        // Set to grow: as tall as its three paragraphs.
        "<text:p><draw:frame draw:style-name=\"fr1\" text:anchor-type=\"paragraph\" svg:x=\"0.5in\" svg:y=\"1pt\" "
        "svg:width=\"200pt\"><draw:text-box fo:min-height=\"0in\"><text:p text:style-name=\"P1\">a</text:p>"
        "<text:p>b</text:p><text:p>c</text:p></draw:text-box></draw:frame>After one.</text:p>"
        // A least height, a fill of its own and no border: a box of that
        // height whose text may grow out of it.
        "<text:p><draw:frame draw:style-name=\"fr2\" text:anchor-type=\"paragraph\" svg:width=\"1in\">"
        "<draw:text-box fo:min-height=\"1in\"><text:p>d</text:p></draw:text-box></draw:frame>After two.</text:p>"
        // A frame of a fixed height stays a box of that height.
        "<text:p><draw:frame text:anchor-type=\"paragraph\" svg:width=\"1in\" svg:height=\"0.5in\"><draw:text-box>"
        "<text:p>e</text:p></draw:text-box></draw:frame>After three.</text:p>"
        // In the line, a growing box takes the height of its text.
        "<text:p>f<draw:frame text:anchor-type=\"as-char\" svg:width=\"1in\"><draw:text-box fo:min-height=\"0in\">"
        "<text:p>g</text:p></draw:text-box></draw:frame></text:p>"
        // A drawn shape that grows with its text stays a shape.
        "<text:p>h<draw:custom-shape draw:style-name=\"gr1\" text:anchor-type=\"paragraph\" svg:width=\"2in\" "
        "svg:height=\"0.5in\"><text:p>i</text:p><draw:enhanced-geometry/></draw:custom-shape></text:p>"
        // Aligned against the text area across and the page down.
        "<text:p><draw:frame draw:style-name=\"fr3\" text:anchor-type=\"paragraph\" svg:width=\"1in\">"
        "<draw:text-box fo:min-height=\"0in\"><text:p>j</text:p></draw:text-box></draw:frame>After four.</text:p>";
    sd::Document d = imported(package(content_xml(frames, automatic)));
    std::vector<std::string> got;
    for (std::size_t i = 0; i < d.body.size(); ++i)
        got.push_back(d.body[i]->para()->text);
    // Frames that grow from nothing turn into body paragraphs of their own ahead of the paragraph
    // that anchored them: a, b, c and j. The others leave an object character, bytes EF BF BC, in
    // the text. The literals are split after BC because a hex escape would go on into the A and f
    // of After, which are hex digits too.
    ASSERT_EQ(got, (std::vector<std::string>{"a", "b", "c", "After one.", "\xEF\xBF\xBC" "After two.",
                                             "\xEF\xBF\xBC" "After three.", "f\xEF\xBF\xBC",
                                             "h\xEF\xBF\xBC", "j", "After four."}));
    // A frame has no block of its own in the body: each of its three paragraphs carries the same
    // frame settings, and paragraphs that carry them one after another make up the frame.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &props = d.body[i]->para()->props;
        ASSERT_TRUE(props.frame);
        EXPECT_EQ(props.frame->w, 200.0f);
        // The frame has a width but no height, since it takes its height from its paragraphs; the
        // half inch across becomes 36 pt.
        EXPECT_FALSE(props.frame->h);
        EXPECT_EQ(props.frame->x, 36.0f);
        EXPECT_EQ(props.frame->y, 1.0f);
        // The style says nothing of what the offsets count from, so a frame anchored to a
        // paragraph is placed from the text in both directions.
        EXPECT_EQ(props.frame->h_anchor, "text");
        EXPECT_EQ(props.frame->v_anchor, "text");
        EXPECT_EQ(props.frame->wrap, "around");
        ASSERT_TRUE(props.borders);
        // All four sides come from the one border setting. 0.99 pt is 19.8 twips, which rounds to
        // 20, or 1 pt, and the 4 pt of padding becomes the room between line and text.
        for (const auto &side : {props.borders->top, props.borders->left, props.borders->bottom, props.borders->right}) {
            ASSERT_TRUE(side);
            EXPECT_EQ(side->style, sd::props::BorderStyle::Single);
            // The file's 0.99 pt, in whole twips.
            EXPECT_EQ(side->width, 1.0f);
            EXPECT_EQ(side->color, (Rgb{0xc0, 0, 0}));
            EXPECT_EQ(side->space, 4.0f);
        }
        // The see-through fill of the frame is none; the paragraph's own background stays.
        EXPECT_EQ(props.shading, i == 0 ? std::optional(Rgb{0xff, 0xf2, 0xcc}) : std::nullopt);
    }
    // The paragraph that held the frame in the file stands after it and must not become part of
    // it.
    EXPECT_FALSE(d.body[3]->para()->props.frame);
    // Gives the shape a paragraph holds, or null when it holds no object or its first is of
    // another kind. The test for no objects comes before the first is taken, and callers ASSERT on
    // the pointer before they use it.
    auto shape_in = [&](std::size_t i) -> const sd::InlineObject::Shape * {
        const auto &p = *d.body[i]->para();
        return p.objects.empty() ? nullptr : p.objects[0].as<sd::InlineObject::Shape>();
    };
    const auto *least = shape_in(4);
    ASSERT_TRUE(least);
    // A least height above zero keeps the frame a floating box: one inch by one inch, 72 by 72 pt,
    // marked to fit its text, where a growing frame of no least height becomes paragraphs.
    EXPECT_FALSE(d.body[4]->para()->props.frame);
    EXPECT_EQ(least->w, 72.0f);
    EXPECT_EQ(least->h, 72.0f);
    EXPECT_NE(least->float_.wrap, sd::para::WrapMode::Inline);
    // The colour comes from the frame's background setting, and the border set to none leaves the
    // shape without a line.
    EXPECT_EQ(least->fill, (sd::drawing::Fill{sd::fill::SolidFill{Rgb{0xff, 0xf2, 0xcc}, 0}}));
    EXPECT_FALSE(least->stroke);
    EXPECT_TRUE(d.parts.at(*least->story).auto_fit);
    // A frame's text starts at its edge where its style gives no padding.
    EXPECT_EQ(d.parts.at(*least->story).inset, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    const auto *fixed = shape_in(5);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->h, 36.0f);
    // A height given on the frame itself is fixed: the box is half an inch, 36 pt, and is not
    // marked to grow.
    EXPECT_FALSE(d.parts.at(*fixed->story).auto_fit);
    const auto *in_line = shape_in(6);
    ASSERT_TRUE(in_line);
    // In the line the box keeps a height of 0 and the mark to fit its text, so its real height is
    // left to layout.
    EXPECT_EQ(in_line->h, 0.0f);
    EXPECT_TRUE(d.parts.at(*in_line->story).auto_fit);
    const auto *drawn = shape_in(7);
    ASSERT_TRUE(drawn);
    // A drawn shape keeps both its own height of 36 pt and the mark to grow from its style; it
    // does not turn into paragraphs as a text frame does.
    EXPECT_EQ(drawn->h, 36.0f);
    EXPECT_TRUE(d.parts.at(*drawn->story).auto_fit);
    // The paragraph j at index 8 is the whole frame. Its place is given by words in place of
    // offsets: the page's content area becomes the margin and the page stays the page.
    const auto &aligned = d.body[8]->para()->props;
    ASSERT_TRUE(aligned.frame);
    EXPECT_EQ(aligned.frame->h_anchor, "margin");
    EXPECT_EQ(aligned.frame->v_anchor, "page");
    EXPECT_EQ(aligned.frame->x_align, "center");
    EXPECT_EQ(aligned.frame->y_align, "bottom");
}

// Widow and orphan control as the file's line counts: each count from the
// nearest style that gives it, else the file's defaults; control is off
// where neither asks for two lines. A saved package gives them back.
TEST(OdtImport, WidowsAndOrphansKeepTheirLineCounts) {
    // The file's default paragraph style gives both counts, 2 and 3. The named style gives none,
    // so a paragraph that uses it directly falls through to the defaults.
    const std::string styles = styles_xml(
        "<style:default-style style:family=\"paragraph\"><style:paragraph-properties "
        "fo:orphans=\"2\" fo:widows=\"3\"/></style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>");
    std::string automatic, body;
    struct Row {
        const char *props;
        bool control;
        std::uint8_t orphans, widows;
    };
    // Each count is found on its own. Four orphans with no widows given keep the default of 3; no
    // widows with the default of 2 orphans become 1, and control stays on because orphans still
    // ask for two lines; 0 and 1 become 1 and 1 with control off. 300 is held at 255, the most the
    // field can store.
    const Row rows[] = {
        {nullptr, true, 2, 3},
        {"fo:orphans=\"4\"", true, 4, 3},
        {"fo:orphans=\"0\" fo:widows=\"1\"", false, 1, 1},
        {"fo:widows=\"0\"", true, 2, 1},
        {"fo:orphans=\"300\" fo:widows=\"5\"", true, 255, 5},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string name = "P" + std::to_string(i);
        // The row without properties gets no automatic style; its paragraph names the shared style
        // directly, which tests the fall to the defaults.
        if (rows[i].props)
            automatic += "<style:style style:name=\"" + name +
                         "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
                         "<style:paragraph-properties " + rows[i].props + "/></style:style>";
        const std::string style = rows[i].props ? name : std::string("Standard");
        body += "<text:p text:style-name=\"" + style + "\">p</text:p>";
    }
    const sd::Document read = imported(package(content_xml(body, automatic), styles));
    // The document is written and read again, and both are held to the same rows, so a count lost
    // or changed by the writer fails as surely as one the reader misses.
    auto saved = odt::export_(read);
    ASSERT_TRUE(saved.ok());
    const sd::Document back = imported(saved.value());
    for (const sd::Document *d : {&read, &back}) {
        SCOPED_TRACE(d == &read ? "read" : "read back");
        std::size_t i = 0;
        // Only paragraphs are counted, and the loop stops comparing when the rows run out, so an
        // extra paragraph at the end does no harm. The check after the loop makes sure that no row
        // was skipped.
        for (const auto &block : d->body)
            if (const auto *p = block->para(); p && i < std::size(rows)) {
                SCOPED_TRACE(i);
                // The counts are read after resolving the paragraph over its styles, so the test
                // does not depend on whether a count is stored on the paragraph, on its style or
                // in the defaults.
                const auto r = d->styles->resolve_para_in(p->props);
                EXPECT_EQ(r.widow_control, rows[i].control);
                EXPECT_EQ(r.orphans, rows[i].orphans);
                EXPECT_EQ(r.widows, rows[i].widows);
                ++i;
            }
        EXPECT_EQ(i, std::size(rows));
    }
}

// The faces' line gap counts in line heights unless the settings turn
// external leading off or force it to nothing, as older templates do; the
// choice is written back.
TEST(OdtImport, SettingsThatLeaveTheLineGapOut) {
    auto item = [](const char *name, const char *value) {
        return std::string("<config:config-item config:name=\"") + name + "\" config:type=\"boolean\">" + value +
               "</config:config-item>";
    };
    // The optional separates two cases that look alike: no settings part at all, and a settings
    // part that holds no items. Both keep the line gap.
    struct Row {
        std::optional<std::string> items; // no settings.xml without
        bool no_gap;
    };
    // Either setting is enough to drop the gap: external leading turned off, or its removal forced
    // even while leading is on. A missing item counts as the choice that keeps the gap, and spaces
    // round the value are ignored.
    const Row rows[] = {
        {std::nullopt, false},
        {"", false},
        {item("AddExternalLeading", "true") + item("UnxForceZeroExtLeading", "false"), false},
        {item("AddExternalLeading", "true") + item("UnxForceZeroExtLeading", " true "), true},
        {item("AddExternalLeading", "false"), true},
        {item("UnxForceZeroExtLeading", "true"), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.items.value_or("(none)"));
        std::vector<Entry> more;
        if (row.items)
            more.push_back({"settings.xml", "<office:document-settings><office:settings><config:config-item-set "
                                            "config:name=\"ooo:configuration-settings\">" + *row.items +
                                                "</config:config-item-set></office:settings></office:document-settings>"});
        const sd::Document read = imported(package(content_xml("<text:p>p</text:p>"), "", std::move(more)));
        EXPECT_EQ(read.settings->no_line_gap, row.no_gap);
        auto saved = odt::export_(read);
        ASSERT_TRUE(saved.ok());
        // The saved package must give the same choice in both directions, so a document that keeps
        // the gap does not come back without it.
        EXPECT_EQ(imported(saved.value()).settings->no_line_gap, row.no_gap);
    }
}

// A letter of the office suite's templates: its frames stand on the page
// before its first paragraph, whose style names the first page's master
// page. The frames are boxes at their place with the text running over
// them, held by that paragraph; the first page is the master page's, with
// no page before it; the empty paragraphs after keep their lines.
TEST(OdtImport, ATemplatesFramesOnThePageStandOnItsFirstPage) {
    auto png = ffx::png_header(40, 20);
    const std::string automatic =
        "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties "
        "style:run-through=\"foreground\" style:wrap=\"run-through\" style:vertical-rel=\"page\" "
        "style:horizontal-rel=\"page\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"First\"/>";
    // Both frames stand directly in the text body, ahead of the first paragraph, so they have no
    // paragraph of their own. The second holds another frame with two pictures of the same logo,
    // one after the other.
    const std::string body =
        "<draw:frame draw:style-name=\"fr1\" text:anchor-type=\"page\" text:anchor-page-number=\"1\" svg:x=\"1in\" "
        "svg:y=\"2in\" svg:width=\"3in\"><draw:text-box fo:min-height=\"1in\"><text:p>Adresa</text:p>"
        "</draw:text-box></draw:frame>"
        "<draw:frame text:anchor-type=\"page\" svg:x=\"4in\" svg:y=\"1in\" svg:width=\"1in\" svg:height=\"1in\">"
        "<draw:text-box><text:p><draw:frame text:anchor-type=\"paragraph\" svg:width=\"0.5in\" "
        "svg:height=\"0.5in\"><draw:image xlink:href=\"Pictures/logo.wmf\"/><draw:image "
        "xlink:href=\"Pictures/logo.png\"/></draw:frame></text:p></draw:text-box></draw:frame>"
        "<text:p text:style-name=\"P1\"/><text:p/><text:p>Text</text:p>";
    // The two layouts differ only in their top margin, one inch against two, which is enough to
    // tell which master page the first page took.
    const std::string styles = styles_xml(
        "", "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:margin-top=\"1in\"/>"
            "</style:page-layout><style:page-layout style:name=\"pm2\"><style:page-layout-properties "
            "fo:margin-top=\"2in\"/></style:page-layout>",
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
        "<style:master-page style:name=\"First\" style:page-layout-name=\"pm2\"/>");
    sd::Document d = imported(package(content_xml(body, automatic), styles,
                                      {{"Pictures/logo.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + "metafile"},
                                       {"Pictures/logo.png", std::string(png.begin(), png.end())}}));
    // Three paragraphs and no more: the frames add none of their own to hold them.
    ASSERT_EQ(d.body.size(), 3u);
    // Two inches, 144 pt, is the margin of the master page that the first paragraph's style names;
    // the other would give 72.
    EXPECT_EQ(d.last_section->margin_top, 144.0f);
    const auto &first = *d.body[0]->para();
    // No section ends on the first paragraph. Had the switch of master page been taken as a break,
    // an empty page would come before the letter.
    EXPECT_FALSE(first.section);
    EXPECT_FALSE(first.props.frame);
    // Both page frames hang on the first paragraph in the order of the file, so index 0 is the
    // address and index 1 the logo.
    ASSERT_EQ(first.objects.size(), 2u);
    EXPECT_EQ(d.body[2]->para()->text, "Text");
    const auto *address = first.objects[0].as<sd::InlineObject::Shape>();
    ASSERT_TRUE(address && address->story);
    // Three inches wide, 216 pt, and as high as the text box's least height of one inch; the box
    // also keeps the mark to grow with its text.
    EXPECT_EQ(address->w, 216.0f);
    EXPECT_EQ(address->h, 72.0f);
    EXPECT_EQ(address->float_.wrap, sd::para::WrapMode::InFrontOfText);
    EXPECT_EQ(address->float_.h_rel, sd::para::RelativeFrom::Page);
    // The offsets of 1 and 2 inches become 72 and 144 pt, measured from the page as the style
    // asks.
    EXPECT_EQ(address->float_.x, 72.0f);
    EXPECT_EQ(address->float_.y, 144.0f);
    const auto &story = d.parts.at(*address->story);
    EXPECT_TRUE(story.auto_fit);
    EXPECT_EQ(story.blocks[0]->para()->text, "Adresa");
    // The logo's metafile gives way to the picture written after it.
    const auto *logo = first.objects[1].as<sd::InlineObject::Shape>();
    // The logo's frame is found through its story: the outer shape holds a part, that part's first
    // paragraph holds the picture.
    ASSERT_TRUE(logo && logo->story);
    const auto &logo_para = *d.parts.at(*logo->story).blocks[0]->para();
    ASSERT_EQ(logo_para.objects.size(), 1u);
    const auto *picture = logo_para.objects[0].as<sd::InlineObject::Image>();
    ASSERT_TRUE(picture);
    // A PNG file begins with the byte 89 hex, so the kept picture is the PNG and not the metafile
    // written before it.
    EXPECT_EQ(d.media.at(picture->media)->front(), 0x89);
}

// A tag's attributes past the 128th are passed over on the way in from a
// package: a span's style named after 128 others is not its style.
// A file that binds the format's namespaces to prefixes of its own, as an
// XML library writes them, is read by its namespaces: its styles, text and
// spacing are the same as with the usual prefixes.
TEST(OdtImport, NamespacesOfOtherPrefixesAreReadByTheirNames) {
    // The letters o, s, t and f are bound to the namespaces that usually go by office, style, text
    // and fo. None of the usual prefixes appears in the part, so a reader that matched names by
    // prefix would find no style and no paragraph in it.
    const std::string ns = " xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:s=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                           "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "xmlns:f=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";
    const std::string content =
        "<?xml version=\"1.0\"?><o:document-content" + ns + "><o:automatic-styles><s:style s:name=\"P1\" "
        "s:family=\"paragraph\"><s:paragraph-properties f:margin-top=\"10pt\"/><s:text-properties "
        "f:font-size=\"9pt\"/></s:style></o:automatic-styles><o:body><o:text><t:p t:style-name=\"P1\">One</t:p>"
        "<t:p>Two<t:line-break/>three</t:p></o:text></o:body></o:document-content>";
    sd::Document d = imported(package(content));
    ASSERT_EQ(d.body.size(), 2u);
    const auto *one = d.body[0]->para();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->text, "One");
    EXPECT_EQ(one->props.space_before, std::optional<float>(10.0f));
    ASSERT_FALSE(one->runs.empty());
    // The 9 pt size belongs to the paragraph style's text properties and arrives on the run
    // itself.
    EXPECT_EQ(one->runs[0].props.size, std::optional<float>(9.0f));
    EXPECT_EQ(d.body[1]->para()->text, "Two\nthree");
}

TEST(OdtImport, ATagsAttributesPastThe128thArePassedOver) {
    const std::string automatic = "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties "
                                  "fo:font-weight=\"bold\"/></style:style>";
    // The style name stands after the filler attributes. With 127 before it, it is the 128th and
    // the span is bold; with 128 before it, it is the 129th and the span loses its style but keeps
    // its text.
    for (int before : {127, 128}) {
        SCOPED_TRACE(before);
        std::string span = "<text:span";
        for (int i = 0; i < before; ++i)
            span += " x:a" + std::to_string(i) + "=\"1\"";
        span += " text:style-name=\"B\">bold</text:span>";
        sd::Document d = imported(package(content_xml("<text:p>" + span + "</text:p>", automatic)));
        ASSERT_FALSE(d.body.empty());
        const auto &runs = d.body[0]->para()->runs;
        ASSERT_FALSE(runs.empty());
        // The run's bold is optional. Comparing it with true gives false both when it is unset and
        // when it is set to false, so the row past the limit accepts either.
        EXPECT_EQ(runs.front().props.bold == true, before < 128);
    }
}

// A "Standard" style in a fixed-pitch family sets the document's text in
// that face; a horizontal line is drawn with the file's own double line and the
// room the style leaves below it.
TEST(OdtImport, TheFilesStandardFontAndHorizontalLine) {
    // Two styles name a font: the default paragraph style a serif face and the one named Standard
    // a fixed-pitch face. The line's style is based on Standard and gives a double border together
    // with the widths of its three strokes.
    const std::string styles = styles_xml(
        "<style:default-style style:family=\"paragraph\"><style:text-properties "
        "style:font-name=\"Liberation Serif\"/></style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"><style:text-properties "
        "style:font-name=\"Liberation Mono\" fo:font-family=\"'Liberation Mono'\" style:font-pitch=\"fixed\"/>"
        "</style:style>"
        "<style:style style:name=\"Horizontal_20_Line\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Standard\"><style:paragraph-properties "
        "style:border-line-width-bottom=\"0.0008in 0.0016in 0.0008in\" fo:padding=\"0in\" "
        "fo:border-bottom=\"0.14pt double #808080\"/></style:style>");
    sd::Document d = imported(package(content_xml("<text:p>a</text:p><text:p text:style-name=\"Horizontal_20_Line\"/>"),
                                      styles));
    // The face of the style named Standard wins over the one of the default style beneath it.
    EXPECT_EQ(d.styles->default_chr.font, std::optional<std::string>("Liberation Mono"));
    ASSERT_EQ(d.body.size(), 2u);
    const auto &rule = d.body[1]->para()->props;
    ASSERT_TRUE(rule.borders && rule.borders->bottom);
    EXPECT_EQ(rule.borders->bottom->style, sd::props::BorderStyle::Double);
    // The width is the sum of the two strokes and the gap between them: 0.0008, 0.0016 and 0.0008
    // inch make 0.0032, which is 0.2304 pt. The 0.14 pt in the border setting itself gives way to
    // it.
    EXPECT_NEAR(rule.borders->bottom->width, 0.2304, 0.001);
    EXPECT_EQ(rule.borders->bottom->color, (Rgb{0x80, 0x80, 0x80}));
    EXPECT_EQ(rule.borders->bottom->space, 0.0f);
    EXPECT_FALSE(d.body[0]->para()->props.borders);
}

TEST(OdtImport, NotesBecomeNotePartsAndHeadersKeepTheirMasterPages) {
    const std::string note = "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                             "<text:note-body><text:p><text:s/>n</text:p></text:note-body></text:note>";
    // One footnote, one endnote and a footer with a page number are imported together, because
    // they all become parts in one numbered set and could be taken for one another.
    auto doc = imported(package(
        content_xml("<text:p>x" + note + "</text:p><text:p>y<text:note text:note-class=\"endnote\"><text:note-body>"
                    "<text:p>e</text:p></text:note-body></text:note></text:p>"),
        styles_xml("", "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\"/>"
                   "</style:page-layout>",
                   "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:footer>"
                   "<text:p><text:page-number>1</text:page-number></text:p></style:footer></style:master-page>")));
    // Groups the ids of the parts by kind. Asking for a kind that is missing creates an empty
    // list, so the size checks below fail cleanly instead of throwing.
    std::map<sd::PartKind, std::vector<std::uint32_t>> by_kind;
    for (const auto &[id, part] : doc.parts)
        by_kind[part.kind].push_back(id);
    ASSERT_EQ(by_kind[sd::PartKind::Footnote].size(), 1u);
    ASSERT_EQ(by_kind[sd::PartKind::Endnote].size(), 1u);
    ASSERT_EQ(by_kind[sd::PartKind::Footer].size(), 1u);
    // The footer the page shows is the footer part, not a note.
    EXPECT_EQ(doc.last_section->footers.default_, by_kind[sd::PartKind::Footer].front());
    const auto &footer = doc.parts.at(by_kind[sd::PartKind::Footer].front()).blocks;
    ASSERT_EQ(footer[0]->para()->objects.size(), 1u);
    // The page number in the footer arrives as a field with an instruction, not as the text 1 that
    // the file held.
    EXPECT_EQ(footer[0]->para()->objects[0].as<sd::InlineObject::Field>()->instr, "PAGE");
    // The body cites each note; the note starts with its mark, in the note styles.
    const auto foot = by_kind[sd::PartKind::Footnote].front();
    const auto &x = *doc.body[0]->para();
    // The citation is the paragraph's single object, and its id is the id of the footnote part;
    // this link is how the note's text is found from the body.
    ASSERT_EQ(x.objects.size(), 1u);
    EXPECT_EQ(x.objects[0].as<sd::InlineObject::NoteRef>()->id, foot);
    EXPECT_EQ(x.runs.back().props.style, std::optional<std::string>("FootnoteReference"));
    const auto &n = *doc.parts.at(foot).blocks[0]->para();
    // The note's text starts with an object character for its own mark, then the space the file
    // wrote as an element, which is kept, then the letter n.
    EXPECT_EQ(n.text, std::string(sd::para::OBJ) + " n");
    EXPECT_EQ(n.props.style, std::optional<std::string>("FootnoteText"));
    // The mark inside the note refers to the part it stands in, so body and note point at the same
    // id.
    EXPECT_EQ(n.objects[0].as<sd::InlineObject::NoteRef>()->id, foot);
    const auto &e = *doc.parts.at(by_kind[sd::PartKind::Endnote].front()).blocks[0]->para();
    EXPECT_EQ(e.props.style, std::optional<std::string>("EndnoteText"));
    EXPECT_EQ(e.objects[0].as<sd::InlineObject::NoteRef>()->kind, sd::para::NoteKind::Endnote);
    // Styles that give no spacing leave the format's own: none, single lines.
    EXPECT_EQ(doc.styles->default_para.space_after, 0.0f);
    EXPECT_EQ(doc.styles->default_para.line_spacing, sd::props::LineSpacing::multiple(1.0f));
}

TEST(OdtImport, TheFilesStylesAndDefaultsReplaceTheBuiltInOnes) {
    // The styles form chains that the checks below follow: Heading 1 and Heading 2 rest on
    // Heading, which rests on Standard, and the default paragraph style lies under them all. Each
    // level sets a few properties so that a lost or doubled step of a chain shows up in a number.
    const std::string styles = styles_xml(
        "<style:default-style style:family=\"paragraph\"><style:paragraph-properties fo:margin-bottom=\"4pt\" "
        "style:tab-stop-distance=\"1.25cm\"/>"
        "<style:text-properties style:font-name=\"Liberation Serif\" fo:font-size=\"11pt\"/></style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-top=\"0in\" fo:margin-bottom=\"0.111in\" fo:line-height=\"108%\"/></style:style>"
        "<style:style style:name=\"Heading\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
        "<style:paragraph-properties fo:margin-top=\"12pt\" fo:keep-with-next=\"always\"/>"
        "<style:text-properties fo:font-family=\"'Liberation Sans'\" fo:font-size=\"14pt\"/></style:style>"
        "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Heading\"><style:paragraph-properties fo:margin-bottom=\"6pt\"/>"
        "<style:text-properties fo:color=\"#1f3864\" fo:font-size=\"24pt\" fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"Title\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
        "<style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-size=\"32pt\"/>"
        "</style:style>"
        "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Heading\"><style:text-properties fo:font-size=\"115%\"/></style:style>"
        "<style:style style:name=\"Text_20_body\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
        "<style:paragraph-properties fo:margin-bottom=\"7pt\" fo:line-height=\"115%\"/></style:style>");
    const std::string body = "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">H</text:h>"
                             "<text:p text:style-name=\"Title\">T</text:p>"
                             "<text:p text:style-name=\"Text_20_body\">b</text:p><text:p text:style-name=\"P1\"/>"
                             "<text:p text:style-name=\"P2\">c</text:p>";
    sd::Document d = imported(package(
        content_xml(body, "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
                          "<style:text-properties fo:font-size=\"20pt\"/></style:style>"
                          "<style:style style:name=\"P2\" style:family=\"paragraph\" style:parent-style-name=\"Text_20_body\">"
                          "<style:text-properties fo:font-size=\"200%\"/></style:style>"),
        styles));
    const auto &sheet = *d.styles;
    // Its tab stop distance spaces the document's default stops.
    EXPECT_NEAR(d.settings->default_tab, 35.43, 0.01);
    // The default paragraph style with "Standard" over it is what every paragraph starts from.
    EXPECT_EQ(sheet.default_chr.size, 11.0f);
    EXPECT_EQ(sheet.default_chr.font, std::optional<std::string>("Liberation Serif"));
    // The 0.111 inch of Standard is 7.99 pt and replaces the 4 pt that the default style gives.
    EXPECT_NEAR(*sheet.default_para.space_after, 7.99, 0.01);
    EXPECT_EQ(sheet.default_para.space_before, 0.0f);
    ASSERT_TRUE(sheet.default_para.line_spacing);
    // A line height given as a percentage becomes a multiple of single spacing: 108% is 1.08.
    EXPECT_NEAR(sheet.default_para.line_spacing->value, 1.08, 0.001);
    // The heading takes the file's look whole: no built-in font or colour is left.
    const auto *h1 = sheet.get("Heading1");
    ASSERT_TRUE(h1);
    EXPECT_EQ(h1->name, "Heading 1");
    // The heading's own 24 pt beats the 14 pt of its parent, while the sans face two lines below
    // comes from the parent, as the heading names no face.
    EXPECT_EQ(h1->chr.size, 24.0f);
    EXPECT_EQ(h1->chr.bold, true);
    EXPECT_EQ(h1->chr.font, std::optional<std::string>("Liberation Sans"));
    EXPECT_EQ(h1->chr.color, sd::props::TextColor::of(Rgb{0x1f, 0x38, 0x64}));
    // Its style gives the space below and so the space above too, as none:
    // the two are one setting, not the parent's 12 pt above.
    EXPECT_EQ(h1->para.space_before, 0.0f);
    EXPECT_EQ(h1->para.space_after, 6.0f);
    EXPECT_EQ(h1->para.keep_next, true);
    // Outline levels count from 0 in the document, so Heading 1 has level 0.
    EXPECT_EQ(h1->para.outline_level, std::optional<std::uint8_t>(0));
    const auto *title = sheet.get("Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->chr.size, 32.0f);
    EXPECT_FALSE(title->chr.bold);
    EXPECT_EQ(title->para.align, Align::Center);
    // A size given as a share is of the parent style's size: 115% of 14 pt.
    EXPECT_NEAR(*sheet.get("Heading2")->chr.size, 16.1, 0.001);
    // A heading level the file leaves alone keeps its built-in look.
    EXPECT_EQ(sheet.get("Heading3")->chr.size, 14.0f);
    // Body paragraphs take their style's spacing; an empty one the size of its style's text.
    const auto &b = *d.body[2]->para();
    // The paragraph's 7 pt comes from the body style, over the 7.99 pt of Standard beneath it.
    EXPECT_EQ(b.props.space_after, 7.0f);
    EXPECT_NEAR(b.props.line_spacing->value, 1.15, 0.001);
    // An empty paragraph has no run to carry a size, so the 20 pt of its style sits on the
    // paragraph mark.
    EXPECT_EQ(d.body[3]->para()->mark.size, 20.0f);
    // A share where no style up the chain gives a size is of the default size.
    const auto &c = *d.body[4]->para();
    // P2 asks for 200%, neither of the styles above it gives a size, and the default is 11 pt, so
    // the text is 22 pt. The run is resolved over its styles first, so it does not matter where
    // the size is stored.
    EXPECT_EQ(sheet.resolve_char_in(c.props.style, nullptr, c.runs.front().props).size, 22.0f);
}

TEST(OdtBody, ElementsPastTheDepthLimitAreIgnoredButTheirTextAndWhatFollowsStay) {
    // office:document-content, office:body, office:text and the outer
    // paragraph stand above the wrappers, so the inner paragraph stands at
    // the wrappers' count plus 5: read at 305 and 512, ignored at 513, where
    // its text lands in the paragraph around it.
    auto nested = [](int wrappers) {
        // Builds a paragraph that holds the wrappers, with a second paragraph inside them and a
        // third after the first. Unknown wrapper elements carry no meaning of their own and serve
        // only to add depth.
        std::string body = "<text:p>x</text:p><text:p>y";
        for (int i = 0; i < wrappers; ++i)
            body += "<e>";
        body += "<text:p>deep</text:p>";
        for (int i = 0; i < wrappers; ++i)
            body += "</e>";
        return body + "</text:p><text:p>after</text:p>";
    };
    // A paragraph inside a paragraph stands as one of its own, so y and deep are separate until
    // the limit makes the reader pass over the inner start tag. The last paragraph must come
    // through in both cases, which shows that the depth is counted back down correctly.
    const std::vector<std::string> read{"x", "y", "deep", "after"};
    EXPECT_EQ(texts(converted(content_xml(nested(300)))), read);
    EXPECT_EQ(texts(converted(content_xml(nested(507)))), read);
    EXPECT_EQ(texts(converted(content_xml(nested(508)))), (std::vector<std::string>{"x", "ydeep", "after"}));
}

// Shared by several tests, so a change here moves them all. The names try the heading rules: an
// escaped space in a name, a display name, levels 9 and 0, a name with a letter after the digit,
// and a level given by an attribute. The rest give one style each for quotations, code, rules and
// strong text.
const char *kStyles =
    "<style:default-style style:family=\"paragraph\"><style:text-properties "
    "fo:font-family=\"'Liberation Serif'\"/></style:default-style>"
    "<style:style style:name=\"Standard\"><style:text-properties fo:font-family=\"Carlito\" "
    "fo:color=\"#ff0000\"/></style:style>"
    "<style:style style:name=\"Heading_20_1\" style:parent-style-name=\"Standard\">"
    "<style:text-properties fo:font-weight=\"bold\" fo:font-size=\"20pt\"/></style:style>"
    "<style:style style:name=\"Heading_20_2\"/>"
    "<style:style style:name=\"H9\" style:display-name=\"Heading 9\"/>"
    "<style:style style:name=\"H0\" style:display-name=\"Heading 0\"/>"
    "<style:style style:name=\"H2x\" style:display-name=\"Heading 2x\"/>"
    "<style:style style:name=\"Outline\" style:default-outline-level=\"3\"/>"
    "<style:style style:name=\"Quotations\"/>"
    "<style:style style:name=\"Preformatted_20_Text\"><style:text-properties "
    "fo:font-family=\"'Courier New'\" fo:font-size=\"9pt\"/></style:style>"
    "<style:style style:name=\"Rule\"><style:paragraph-properties "
    "fo:border-bottom=\"0.5pt solid #000\" fo:break-before=\"page\"/></style:style>"
    "<style:style style:name=\"Strong\"><style:text-properties fo:font-weight=\"700\" "
    "fo:font-style=\"oblique\" style:text-underline-style=\"solid\" "
    "style:text-position=\"super 58%\"/></style:style>";

TEST(OdtBody, ParagraphKindsAndFormattingFromStyleChains) {
    // P1 is built on a heading style and sets its own slant and size but no weight, which
    // separates what a run takes from its automatic style and what stays with the named style. P2
    // is built on the rule style but will hold text.
    const std::string automatic =
        "<style:style style:name=\"P1\" style:parent-style-name=\"Heading_20_1\">"
        "<style:text-properties fo:font-style=\"italic\" fo:font-size=\"30pt\"/>"
        "<style:paragraph-properties fo:text-align=\"END\"/></style:style>"
        "<style:style style:name=\"P2\" style:parent-style-name=\"Rule\">"
        "<style:paragraph-properties fo:break-before=\"page\" fo:keep-with-next=\"always\"/>"
        "</style:style>"
        "<style:style style:name=\"T1\" style:parent-style-name=\"Strong\">"
        "<style:text-properties fo:color=\"#00ff00\"/></style:style>";
    const std::string body =
        "<text:p text:style-name=\"P1\">h1</text:p>"
        "<text:p text:style-name=\"Heading_20_2\">h2</text:p>"
        "<text:p text:style-name=\"H9\">h6</text:p>"
        "<text:p text:style-name=\"H0\">h0</text:p>"
        "<text:p text:style-name=\"H2x\">plain</text:p>"
        "<text:p text:style-name=\"Outline\">o3</text:p>"
        "<text:h text:outline-level=\"9\">hx</text:h>"
        "<text:p text:style-name=\"Quotations\">q</text:p>"
        "<text:p text:style-name=\"Preformatted_20_Text\">code </text:p>"
        "<text:p text:style-name=\"Rule\"/>"
        "<text:p text:style-name=\"P2\">ruled text</text:p>"
        "<text:p text:style-name=\"Standard\">a<text:span text:style-name=\"T1\">b</text:span></text:p>";
    auto b = converted(content_xml(body, automatic), styles_xml(kStyles));
    // Levels are held between 1 and 6: display names for 9 and 0 give 6 and 1, and a heading
    // element of level 9 gives 6. A name with a trailing letter after its digit is no heading. The
    // bordered style makes a rule only for the empty paragraph; P2, with text, stays a normal one.
    struct Want {
        ParaKind kind;
        int level;
    } want[] = {{ParaKind::Heading, 1}, {ParaKind::Heading, 2}, {ParaKind::Heading, 6},
                {ParaKind::Heading, 1}, {ParaKind::Normal, 0},  {ParaKind::Heading, 3},
                {ParaKind::Heading, 6}, {ParaKind::Quote, 0},   {ParaKind::Code, 0},
                {ParaKind::Rule, 0},    {ParaKind::Normal, 0},  {ParaKind::Normal, 0}};
    ASSERT_EQ(b.size(), std::size(want));
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(para(b, i).kind, want[i].kind) << i;
        if (want[i].kind == ParaKind::Heading) {
            EXPECT_EQ(para(b, i).level, want[i].level) << i;
        }
    }
    // The automatic style's own italic and size, none of the heading
    // style's bold.
    const Fmt &h1 = ffx::run(para(b, 0), 0)->fmt;
    EXPECT_TRUE(h1.italic);
    EXPECT_FALSE(h1.bold);
    // The paragraph's own 30 pt, not the 20 pt of the heading style it is based on.
    EXPECT_EQ(h1.size, 30.0f);
    // The value is written in capitals in the file, so the match does not depend on case; end is
    // the right side here.
    EXPECT_EQ(para(b, 0).align, Align::Right);
    // Code keeps its trailing space and the fixed-pitch face its style
    // names.
    EXPECT_EQ(para(b, 8).text(), "code ");
    EXPECT_EQ(ffx::run(para(b, 8), 0)->fmt.font, "Courier New");
    // The style's name marks the text as code, and the face is kept beside that mark, so neither
    // stands in for the other.
    EXPECT_TRUE(ffx::run(para(b, 8), 0)->fmt.code);
    // A page break from the nearest style that says, a named style's too.
    EXPECT_TRUE(para(b, 9).page_break_before);
    EXPECT_TRUE(para(b, 10).page_break_before);
    EXPECT_FALSE(para(b, 11).page_break_before);
    EXPECT_TRUE(para(b, 10).keep_next);
    // "Standard" from the styles part gives no base formatting; a span's
    // chain lays its own properties over it.
    const Para &last = para(b, 11);
    // The red of the style named Standard is not copied onto the run.
    EXPECT_FALSE(ffx::run(last, 0)->fmt.color);
    const Fmt &span = ffx::run(last, 1)->fmt;
    // The span's style sets only a colour. Bold comes from a weight of 700, italic from oblique,
    // underline and raised position from the style it is based on, and the green of the nearer
    // style wins over the whole chain.
    EXPECT_TRUE(span.bold && span.italic && span.underline && span.sup);
    EXPECT_EQ(span.color, (Rgb{0, 255, 0}));
}

// An automatic paragraph style's own size and face win over those of the
// style it is made from, whatever kind of paragraph that style makes.
TEST(OdtBody, AnAutomaticStylesOwnTextPropertiesWinOverItsParents) {
    const std::string styles = std::string(kStyles) +
                               "<style:style style:name=\"Title\" style:parent-style-name=\"Standard\">"
                               "<style:text-properties fo:font-size=\"28pt\"/></style:style>";
    // One parent for each kind of paragraph. Three of them give a size of their own, 28, 9 and 20
    // pt, and a fourth a face, so a kind whose built-in path put the parent's values back would
    // show it.
    const struct {
        const char *parent;
        ParaKind kind;
    } rows[] = {{"Title", ParaKind::Title},
                {"Preformatted_20_Text", ParaKind::Code},
                {"Heading_20_1", ParaKind::Heading},
                {"Quotations", ParaKind::Quote},
                {"Standard", ParaKind::Normal}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.parent);
        const std::string automatic =
            std::string("<style:style style:name=\"P1\" style:parent-style-name=\"") + r.parent +
            "\"><style:text-properties fo:font-size=\"40pt\" fo:font-family=\"'Liberation Sans'\"/></style:style>"
            "<style:style style:name=\"T1\"><style:text-properties fo:font-size=\"8pt\"/></style:style>";
        // The paragraph holds two runs, one directly in it and one in a span, so the order of
        // three layers is tested: parent style, automatic style, span.
        auto b = converted(content_xml("<text:p text:style-name=\"P1\">big <text:span text:style-name=\"T1\">small"
                                       "</text:span></text:p>",
                                       automatic),
                           styles_xml(styles));
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(para(b, 0).kind, r.kind);
        const Fmt &own = ffx::run(para(b, 0), 0)->fmt;
        EXPECT_EQ(own.size, 40.0f);
        EXPECT_EQ(own.font, "Liberation Sans");
        // The span's 8 pt lies over the paragraph's 40 pt, as the nearest setting counts.
        EXPECT_EQ(ffx::run(para(b, 0), 1)->fmt.size, 8.0f);
    }
}

TEST(OdtStyles, TextPropertyValues) {
    // A weight is bold from 600 up, so 550 is not; a plus sign is allowed and a negative number is
    // not bold. The weight for complex scripts counts only where no plain weight is given. Sizes
    // of 0.5 and 2000 pt are out of range and are left unset, not moved to the nearest allowed
    // size.
    struct Case {
        const char *props;
        bool bold, italic, mono;
        std::optional<float> size;
    } cases[] = {
        {"fo:font-weight=\"600\"", true, false, false, {}},
        {"fo:font-weight=\"550\"", false, false, false, {}},
        {"fo:font-weight=\"+700\"", true, false, false, {}},
        {"fo:font-weight=\"-700\"", false, false, false, {}},
        {"fo:font-weight=\"bolder\"", false, false, false, {}},
        {"style:font-weight-complex=\"bold\"", true, false, false, {}},
        {"fo:font-weight=\"normal\" style:font-weight-complex=\"bold\"", false, false, false, {}},
        {"fo:font-style=\"OBLIQUE\"", false, true, false, {}},
        {"fo:font-family=\"'Courier New', serif\"", false, false, true, {}},
        {"fo:font-family=\"Arial\" style:font-pitch=\"fixed\"", false, false, true, {}},
        {"fo:font-size=\"0.5pt\"", false, false, false, {}},
        {"fo:font-size=\"2000pt\"", false, false, false, {}},
        {"fo:font-size=\"1in\"", false, false, false, 72.0f},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        odt::Styles st;
        odt::read_styles(st,
                         std::string("<s><style:style style:name=\"S\"><style:text-properties ") +
                             c.props + "/></style:style></s>",
                         false);
        const auto &s = st.styles.at("S");
        // Unset and false are treated alike here, so a row does not say whether a refused value
        // was dropped or stored as false.
        EXPECT_EQ(s.bold.value_or(false), c.bold) << c.props;
        EXPECT_EQ(s.italic.value_or(false), c.italic) << c.props;
        EXPECT_EQ(s.mono.value_or(false), c.mono) << c.props;
        EXPECT_EQ(s.size, c.size) << c.props;
        // A fixed-pitch family is kept by name beside the mark.
        if (c.mono) {
            EXPECT_TRUE(s.font == "Courier New" || s.font == "Arial") << c.props;
        }
    }
    // The 128th attribute of a tag counts, one after it not; a position's
    // first word ends at any white space.
    std::string many;
    // 126 fillers leave two places under the limit of 128. Each use below decides which attributes
    // take them.
    for (int i = 0; i < 126; ++i)
        many += " x:a" + std::to_string(i) + "=\"1\"";
    {
        odt::Styles st;
        odt::read_styles(st, "<s><style:style style:name=\"S\"><style:text-properties" + many +
                                 " x:b=\"1\" style:text-position=\"super\" fo:font-weight=\"bold\"/></style:style></s>",
                         false);
        // With one more filler the position is the 128th attribute and counts; the weight is the
        // 129th and is dropped.
        EXPECT_TRUE(st.styles.at("S").sup.value_or(false));
        EXPECT_FALSE(st.styles.at("S").bold);
    }
    // In the first row weight and position are the 127th and 128th attributes, so both count. The
    // two values end the word super with a no-break space and a wide space, which are several
    // bytes each in UTF-8, so a test for the plain ASCII space would not find the end of the word.
    for (const std::string &props :
         {many + " fo:font-weight=\"bold\" style:text-position=\"super\u00A058%\"",
          std::string(" style:text-position=\"super\u3000x\" fo:font-weight=\"bold\"")}) {
        odt::Styles st;
        odt::read_styles(st, "<s><style:style style:name=\"S\"><style:text-properties" + props +
                                 "/></style:style></s>", false);
        EXPECT_TRUE(st.styles.at("S").bold.value_or(false)) << props.substr(props.size() - 60);
        EXPECT_TRUE(st.styles.at("S").sup.value_or(false)) << props.substr(props.size() - 60);
    }
    odt::Styles st;
    // Several edge cases in one part: a setting repeated with another value, a page number and a
    // list level that are too large, a level with an empty number format, and a style whose end
    // tag never comes.
    odt::read_styles(st,
                     "<s><style:style style:name=\"C\"><style:table-cell-properties "
                     "style:vertical-align=\"top\"/><style:table-cell-properties "
                     "style:vertical-align=\"automatic\"/><style:paragraph-properties "
                     "style:page-number=\"40000\"/></style:style>"
                     "<text:list-style style:name=\"L\"><text:list-level-style-number "
                     "text:level=\"12\" style:num-format=\"1\"/><text:list-level-style-number "
                     "style:num-format=\"\"/></text:list-style>"
                     "<style:style style:name=\"Never\"><style:style style:name=\"Next\"/></s>",
                     false);
    // The second cell setting says automatic, which takes back the top of the first one and leaves
    // none.
    EXPECT_FALSE(st.styles.at("C").cell_valign);
    // 40,000 is held at 32,767 and not dropped.
    EXPECT_EQ(st.styles.at("C").page_number.value, 32767u);
    // Level 12 is held at the tenth level, index 9, and is a numbered one. A level that is not
    // given counts as the first, index 0, and its empty number format makes it one without
    // numbers.
    EXPECT_TRUE(st.list_styles.at("L")[9]);
    EXPECT_FALSE(st.list_styles.at("L")[0]);
    // A style enters the table only when its end tag is read, so one the XML breaks off inside
    // leaves nothing behind, not even its name.
    EXPECT_FALSE(st.styles.count("Never"));
}

// A style table of 100,000 entries takes no more definitions, not even one
// that would replace a style it holds; below that a definition replaces.
TEST(OdtStyles, AFullStyleTableTakesNoRedefinition) {
    const std::string bold = "<s><style:style style:name=\"s5\"><style:text-properties "
                             "fo:font-weight=\"bold\"/></style:style></s>";
    // One entry under the limit and exactly at it. The table already holds the style s5 both
    // times, so no case adds a name.
    for (std::size_t held : {std::size_t{99'999}, std::size_t{100'000}}) {
        odt::Styles st;
        for (std::size_t k = 0; k < held; ++k)
            st.styles.emplace("s" + std::to_string(k), odt::StyleInfo{});
        odt::read_styles(st, bold, false);
        // The size stays the same in both cases: replacing a style adds none, and the full table
        // refuses.
        EXPECT_EQ(st.styles.size(), held);
        EXPECT_EQ(st.styles.at("s5").bold.value_or(false), held < 100'000) << held;
    }
}

TEST(OdtStyles, ChainsStopAtLoopsAndSixteen) {
    // The style table is built by hand, since looking up a name with square brackets creates its
    // entry. It holds a style that is its own parent, a chain of twenty, and a cell style that
    // inherits its background.
    odt::StyleMap m;
    m["self"].parent = "self";
    m["self"].column_width = 5;
    for (int i = 1; i <= 20; ++i)
        m["s" + std::to_string(i)].parent = "s" + std::to_string(i + 1);
    m["s20"].column_width = 9;
    // The loop gave the last style a parent too, one that does not exist; clearing it ends the
    // chain at s20.
    m["s20"].parent.reset();
    m["child"].parent = "cellparent";
    m["cellparent"].cell_background = Rgb{1, 2, 3};
    // A style that names itself is visited once, and its own width is still found. Without the
    // check the walk would not end.
    EXPECT_EQ(odt::style_chain(m, "self").size(), 1u);
    EXPECT_EQ(odt::chain_column_width(m, "self"), 5.0f);
    // The walk from s1 covers s1 to s16, so the width that s20 holds is out of reach and the
    // lookup gives none.
    EXPECT_EQ(odt::style_chain(m, "s1").size(), 16u);
    EXPECT_FALSE(odt::chain_column_width(m, "s1"));
    EXPECT_EQ(odt::chain_cell_background(m, "child"), (Rgb{1, 2, 3}));
    EXPECT_TRUE(odt::style_chain(m, "missing").empty());
}

// An item's second and later paragraphs, before and after a list nested in
// it, and a list header's show no label and do not count: each keeps its own
// style and stands where the item's text starts, or at its own indents where
// it gives them.
TEST(OdtBody, ListsNestAndItemsKeepTheirLaterParagraphs) {
    // The first level is numbered with its text at 40 pt and its label 15 pt to the left of that;
    // the second is a bullet with no position, so the built-in one must be used. The paragraph
    // styles add one with settings but no indents, and one with indents of its own.
    const std::string automatic =
        "<text:list-style style:name=\"N\"><text:list-level-style-number text:level=\"1\" style:num-format=\"1\">"
        "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
        "<style:list-level-label-alignment fo:margin-left=\"40pt\" fo:text-indent=\"-15pt\"/>"
        "</style:list-level-properties></text:list-level-style-number><text:list-level-style-bullet "
        "text:level=\"2\"/></text:list-style>"
        "<style:style style:name=\"Preformatted_20_Text\" style:family=\"paragraph\"/>"
        "<style:style style:name=\"Ex\" style:family=\"paragraph\" style:parent-style-name=\"Preformatted_20_Text\">"
        "<style:paragraph-properties fo:margin-bottom=\"9pt\" fo:text-align=\"center\"/></style:style>"
        "<style:style style:name=\"Own\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-left=\"10pt\" fo:text-indent=\"5pt\"/></style:style>";
    // The outer item holds a second paragraph, a nested list with two paragraphs, and a paragraph
    // after that list, and a list header stands between the second and third items. Everything but
    // the first paragraph of an item has to come out without a label.
    const std::string body =
        "<text:list text:style-name=\"N\"><text:list-item><text:p>one</text:p>"
        "<text:p text:style-name=\"Ex\">more</text:p>"
        "<text:list><text:list-item><text:p>inner</text:p><text:p>inner more</text:p></text:list-item></text:list>"
        "<text:p text:style-name=\"Own\">tail</text:p></text:list-item>"
        "<text:list-item><text:p>two</text:p></text:list-item>"
        "<text:list-header><text:p>head</text:p></text:list-header>"
        "<text:list-item><text:p>three</text:p></text:list-item></text:list>"
        "<text:p>after</text:p>";
    auto b = converted(content_xml(body, automatic));
    ASSERT_EQ(b.size(), 9u);
    EXPECT_EQ(texts(b), (std::vector<std::string>{"one", "more", "inner", "inner more", "tail", "two", "head",
                                                  "three", "after"}));
    ASSERT_TRUE(para(b, 0).list);
    EXPECT_TRUE(para(b, 0).list->ordered);
    EXPECT_EQ(para(b, 0).list->level, 0);
    const Para &more = para(b, 1);
    EXPECT_FALSE(more.list);
    // The kind follows from the parent style's name even inside a list.
    EXPECT_EQ(more.kind, ParaKind::Code);
    EXPECT_EQ(more.space_after, 9.0f);
    EXPECT_EQ(more.align, Align::Center);
    // The paragraph starts at 40 pt, level with the item's text, and its first line is not pulled
    // back by the 15 pt that make room for a label.
    EXPECT_EQ(more.indent_left, 40.0f);
    EXPECT_EQ(more.indent_first, 0.0f);
    ASSERT_TRUE(para(b, 2).list);
    EXPECT_EQ(para(b, 2).list->level, 1);
    EXPECT_FALSE(para(b, 2).list->ordered); // the inner list takes the outer style
    // The level the file leaves unplaced stands where the built-in one puts
    // its text.
    EXPECT_FALSE(para(b, 3).list);
    EXPECT_EQ(para(b, 3).indent_left,
              sd::numbering::levels_for(sd::numbering::ListKind::Bullet).at(1).indent);
    EXPECT_EQ(para(b, 3).indent_first, 0.0f);
    EXPECT_FALSE(para(b, 4).list);
    // Indents the paragraph's own style gives win over the place its list item would give it.
    EXPECT_EQ(para(b, 4).indent_left, 10.0f);
    EXPECT_EQ(para(b, 4).indent_first, 5.0f);
    ASSERT_TRUE(para(b, 5).list);
    // Both items carry the same list id though a nested list and two paragraphs without labels
    // stand between them; a new id would start the count again.
    EXPECT_EQ(para(b, 5).list->list, para(b, 0).list->list);
    EXPECT_FALSE(para(b, 6).list);
    EXPECT_EQ(para(b, 6).indent_left, 40.0f);
    EXPECT_EQ(para(b, 6).indent_first, 0.0f);
    ASSERT_TRUE(para(b, 7).list);
    EXPECT_FALSE(para(b, 8).list);

    // In the document the later paragraphs and the header take no number:
    // the next items show 2 and 3.
    const sd::Document d = imported(package(content_xml(body, automatic)));
    ASSERT_EQ(d.body.size(), 9u);
    // Walks the body in order and collects text and label of each numbered paragraph. The counters
    // move on with every call, so each paragraph must be asked once and in order. The label is cut
    // at its first dot, so 1. gives 1; a bullet has no dot and is kept whole.
    const auto labels_of = [](const sd::Document &doc) {
        sd::numbering::Counters counters;
        std::vector<std::string> out;
        for (const auto &blk : doc.body)
            if (const auto &n = blk->para()->props.numbering)
                if (auto l = counters.next_label(*doc.numbering, n->num, n->level))
                    out.push_back(blk->para()->text + "=" + l->first.substr(0, l->first.find('.')));
        return out;
    };
    EXPECT_EQ(labels_of(d), (std::vector<std::string>{"one=1", "inner=\xE2\x80\xA2", "two=2", "three=3"}));
    // The indent of the paragraph without a label survives into the document, not only into the
    // converter's blocks.
    EXPECT_EQ(d.body[1]->para()->props.indent_left, 40.0f);
    // Saved, the list goes on past the paragraphs without a label.
    auto saved = odt::export_(d);
    ASSERT_TRUE(saved.ok());
    const sd::Document back = imported(saved.value());
    ASSERT_EQ(back.body.size(), 9u);
    // Leaves the nested bullet out of the comparison, so that only the numbers of the outer list
    // are held against the saved copy.
    const auto numbers = [&](const sd::Document &doc) {
        auto all = labels_of(doc);
        std::erase_if(all, [](const std::string &l) { return l.starts_with("inner="); });
        return all;
    };
    EXPECT_EQ(numbers(back), numbers(d));

    // The older form places the text past the label's room from the
    // paragraph's indents, and a paragraph without a label there too.
    const auto old = converted(content_xml(
        "<text:list text:style-name=\"O\"><text:list-item><text:p>a</text:p><text:p>b</text:p></text:list-item>"
        "</text:list>",
        "<text:list-style style:name=\"O\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"*\">"
        "<style:list-level-properties text:space-before=\"20pt\" text:min-label-width=\"16pt\"/>"
        "</text:list-level-style-bullet></text:list-style>"));
    ASSERT_EQ(old.size(), 2u);
    // The room before the label and the label's own width add up, 20 and 16 pt, to put the text at
    // 36 pt; the first line goes back 16 pt, so the label starts at 20.
    EXPECT_EQ(para(old, 0).indent_left, 36.0f);
    EXPECT_EQ(para(old, 0).indent_first, -16.0f);
    EXPECT_FALSE(para(old, 1).list);
    EXPECT_EQ(para(old, 1).indent_left, 36.0f);
    // An unset first-line indent and one of 0 mean the same here, so either is accepted.
    EXPECT_EQ(para(old, 1).indent_first.value_or(0.0f), 0.0f);
    // A 65th nested list goes with its content.
    std::string deep;
    for (int i = 0; i < 65; ++i)
        deep += "<text:list><text:list-item>";
    deep += "<text:p>gone</text:p>";
    for (int i = 0; i < 65; ++i)
        deep += "</text:list-item></text:list>";
    // The paragraph stands 65 lists deep, one past the limit, and nothing is left of it: neither
    // its text nor an empty item of the 64 lists round it.
    EXPECT_TRUE(converted(content_xml(deep)).empty());
}

// An item with a start value begins its list again from that number; a list
// that continues the numbering goes on from the restarted one, and only from
// the list just before it.
TEST(OdtBody, AnItemsStartValueRestartsItsList) {
    const std::string automatic =
        "<text:list-style style:name=\"N\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"1\"/></text:list-style>";
    // Four items with a start value on the third, a plain paragraph, and then a second list that
    // asks to go on from the one before.
    const std::string body =
        "<text:list text:style-name=\"N\"><text:list-item><text:p>a</text:p></text:list-item>"
        "<text:list-item><text:p>b</text:p></text:list-item>"
        "<text:list-item text:start-value=\"5\"><text:p>c</text:p></text:list-item>"
        "<text:list-item><text:p>d</text:p></text:list-item></text:list><text:p>between</text:p>"
        "<text:list text:style-name=\"N\" text:continue-numbering=\"true\"><text:list-item><text:p>e</text:p>"
        "</text:list-item></text:list>";
    auto b = converted(content_xml(body, automatic));
    ASSERT_EQ(b.size(), 6u);
    // Gives the id of the list a paragraph belongs to. A paragraph that is in no list makes it
    // throw, so the test fails there instead of comparing ids that do not exist.
    const auto id = [&](std::size_t i) { return para(b, i).list.value().list; };
    EXPECT_EQ(id(0), id(1));
    // The start value gives the third item a new list id, and the fourth item stays with it. The
    // later list, a fifth item in all, takes the id of the restarted part and not the one the
    // first two items had.
    EXPECT_NE(id(1), id(2));
    EXPECT_EQ(id(2), id(3));
    EXPECT_EQ(id(5), id(2));
    // Only the item that carries the start value is marked with it; a mark on the next item would
    // restart the count there again.
    EXPECT_EQ(para(b, 2).list->restart, std::optional<std::uint32_t>(5));
    EXPECT_FALSE(para(b, 3).list->restart);
    // In the document the restarted list is an instance of its own that
    // counts from 5.
    const sd::Document d = imported(package(content_xml(body, automatic)));
    ASSERT_GE(d.body.size(), 6u);
    const auto num = [&](std::size_t i) { return d.body[i]->para()->props.numbering.value().num; };
    EXPECT_EQ(num(0), num(1));
    EXPECT_NE(num(1), num(2));
    EXPECT_EQ(num(2), num(5));
    const auto &numbering = *d.numbering;
    // The start number lies two steps from the paragraph: its number names an instance, the
    // instance names an abstract list, and the abstract list's first level holds where to begin.
    // Each search is checked before its result is used.
    const auto inst = std::find_if(numbering.nums.begin(), numbering.nums.end(),
                                   [&](const auto &n) { return n.id == num(2); });
    ASSERT_NE(inst, numbering.nums.end());
    const auto abs = std::find_if(numbering.abstracts.begin(), numbering.abstracts.end(),
                                  [&](const auto &a) { return a.id == inst->abstract_id; });
    ASSERT_NE(abs, numbering.abstracts.end());
    EXPECT_EQ(abs->levels.at(0).start, 5u);

    // A list continues the numbering of the list just before it alone: with
    // a list of another style between, it starts anew.
    const std::string two =
        automatic + "<text:list-style style:name=\"B\"><text:list-level-style-bullet text:level=\"1\" "
                    "text:bullet-char=\"*\"/></text:list-style>";
    const auto after_bullets = converted(content_xml(
        "<text:list text:style-name=\"N\"><text:list-item><text:p>a</text:p></text:list-item></text:list>"
        "<text:list text:style-name=\"B\"><text:list-item><text:p>b</text:p></text:list-item></text:list>"
        "<text:list text:style-name=\"N\" text:continue-numbering=\"true\"><text:list-item><text:p>c</text:p>"
        "</text:list-item></text:list>",
        two));
    ASSERT_EQ(after_bullets.size(), 3u);
    // The third list asks to continue, but the list just before it is the bulleted one, so it gets
    // an id of its own and does not join the first.
    EXPECT_NE(para(after_bullets, 2).list.value().list, para(after_bullets, 0).list.value().list);
}

// A style's box: each side's line with the padding as its room, the text
// set in from the indents by the lines and the padding; a style whose sides
// are all none draws none, whatever its parent's.
TEST(OdtBody, AStylesBoxStandsRoundItsText) {
    // The general padding and border come with a setting for one side each: the left padding is 9
    // pt in place of 4, and the right line is taken away. The second style inherits all of it and
    // only turns the border off.
    const std::string automatic =
        "<style:style style:name=\"Box\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-left=\"10pt\" "
        "fo:padding=\"4pt\" fo:padding-left=\"9pt\" fo:border=\"1pt solid #ff0000\" fo:border-right=\"none\"/></style:style>"
        "<style:style style:name=\"Open\" style:family=\"paragraph\" style:parent-style-name=\"Box\">"
        "<style:paragraph-properties fo:border=\"none\"/></style:style>";
    auto b = converted(content_xml("<text:p text:style-name=\"Box\">a</text:p><text:p text:style-name=\"Open\">b</text:p>",
                                   automatic));
    ASSERT_EQ(b.size(), 2u);
    const Para &boxed = para(b, 0);
    ASSERT_TRUE(boxed.borders);
    ASSERT_TRUE(boxed.borders->left && boxed.borders->top && boxed.borders->bottom);
    EXPECT_FALSE(boxed.borders->right);
    EXPECT_EQ(boxed.borders->left->width, 1.0f);
    EXPECT_EQ(boxed.borders->left->space, 9.0f);
    EXPECT_EQ(boxed.borders->top->space, 4.0f);
    EXPECT_EQ(boxed.borders->top->color, (Rgb{255, 0, 0}));
    // The margin of 10 pt, the line of 1 and the left padding of 9 add up to 20, so the text
    // stands clear of the line and the line stands at the margin.
    EXPECT_EQ(boxed.indent_left, 20.0f);
    // The right side has padding but no line, and so its text is not set in at all.
    EXPECT_EQ(boxed.indent_right.value_or(0.0f), 0.0f);
    EXPECT_FALSE(para(b, 1).borders);
    // Without lines the inherited padding sets nothing in either; what is left is the inherited
    // margin of 10 pt.
    EXPECT_EQ(para(b, 1).indent_left, 10.0f);
}

TEST(OdtBody, TablesWithSpansHeadersAndWidths) {
    // One column style gives a width and the other none, and the cell style carries a background
    // and a vertical place. Names are enough for the lookup here; the styles give no family.
    const std::string automatic =
        "<style:style style:name=\"A\"><style:table-column-properties style:column-width=\"1in\"/>"
        "</style:style><style:style style:name=\"Z\"/>"
        "<style:style style:name=\"C1\"><style:table-cell-properties fo:background-color=\"#0000ff\" "
        "style:vertical-align=\"middle\"/></style:style>";
    // Four tables in one body: a full one inside a list item, one that begins with a covered cell
    // holding text, one with a column but no row, and one whose column has no width.
    const std::string body =
        "<text:list><text:list-item><text:p>before</text:p>"
        "<table:table><table:table-column table:style-name=\"A\" table:number-columns-repeated=\"3\"/>"
        "<table:table-header-rows><table:table-row><table:table-cell table:number-columns-spanned=\"3\">"
        "<text:p>wide</text:p></table:table-cell><table:covered-table-cell/><table:covered-table-cell/>"
        "</table:table-row></table:table-header-rows>"
        "<table:table-row><table:table-cell table:number-rows-spanned=\"2\" table:style-name=\"C1\">"
        "<text:list><text:list-item><text:p>in cell</text:p></text:list-item></text:list>"
        "</table:table-cell><table:table-cell table:number-columns-spanned=\"100\"/></table:table-row>"
        "<table:table-row><table:covered-table-cell/><table:table-cell/></table:table-row>"
        "</table:table><text:p>after</text:p></text:list-item></text:list>"
        "<table:table><table:table-row><table:covered-table-cell><text:p>stray</text:p>"
        "</table:covered-table-cell><table:table-cell/></table:table-row></table:table>"
        "<table:table><table:table-column table:style-name=\"Z\"/></table:table>"
        "<table:table><table:table-column table:style-name=\"Z\"/><table:table-row><table:table-cell/>"
        "</table:table-row></table:table>";
    auto b = converted(content_xml(body, automatic));
    // A list open around a table goes on after it; a covered cell's
    // paragraph lands ahead of its table; a table without rows is dropped.
    ASSERT_EQ(b.size(), 6u);
    // The blocks run: the item's paragraph, its table, the paragraph after it, the stray text,
    // then the second and fourth tables. The third has no rows and leaves no block.
    EXPECT_EQ(b[0].para()->text(), "before");
    // The item's paragraph after the table is not its first: no label.
    ASSERT_TRUE(b[2].para());
    EXPECT_FALSE(b[2].para()->list);
    EXPECT_EQ(b[2].para()->text(), "after");
    EXPECT_EQ(b[3].para()->text(), "stray");
    ASSERT_TRUE(b[4].table());
    EXPECT_TRUE(b[4].table()->rows[0][0].covered);
    const FTable *t = b[1].table();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 3u);
    // The two cells covered by the wide one in the same row are not kept, as the span already
    // accounts for them. A cell covered from the row above is kept and marked, as the third row
    // shows further down.
    ASSERT_EQ(t->rows[0].size(), 1u);
    EXPECT_EQ(t->rows[0][0].colspan, 3u);
    EXPECT_TRUE(t->rows[0][0].header);
    EXPECT_FALSE(t->rows[1][0].header);
    EXPECT_EQ(t->rows[1][0].rowspan, 2u);
    EXPECT_EQ(t->rows[1][0].shading, (Rgb{0, 0, 255}));
    EXPECT_EQ(t->rows[1][0].valign, VAlign::Center);
    // A span of 100 columns is held at 63.
    EXPECT_EQ(t->rows[1][1].colspan, 63u);
    ASSERT_EQ(t->rows[1][0].blocks.size(), 1u);
    ASSERT_TRUE(t->rows[1][0].blocks[0].para()->list);
    EXPECT_EQ(t->rows[1][0].blocks[0].para()->list->level, 0); // a fresh list context
    EXPECT_TRUE(t->rows[2][0].covered);
    // One column element repeated three times gives three widths of one inch.
    EXPECT_EQ(t->widths, (std::vector<float>{72, 72, 72}));
    EXPECT_TRUE(b[5].table()->widths.empty()); // a width of 0 drops them all
}

TEST(OdtBody, FramesGivePicturesWithTheirTexts) {
    auto png = ffx::png_header(40, 20);
    const std::string pic(png.begin(), png.end());
    // The frames try the ways a picture can be named or replaced: one outside any paragraph with a
    // title and description, an object with a picture beside it, a path that leads out of the
    // package, and a frame inside another frame, each with its own picture.
    std::string body =
        "<draw:frame svg:width=\"1in\" svg:height=\"0.5in\"><draw:image xlink:href=\"./Pictures/a.png\"/>"
        "<svg:title>Ti</svg:title><svg:desc>De<text:p>x</text:p></svg:desc></draw:frame>"
        "<text:p>t<draw:frame><draw:object xlink:href=\"./Object 1/\"/>"
        "<draw:image xlink:href=\"Pictures/a.png\"/></draw:frame></text:p>"
        "<text:p><draw:frame><draw:image xlink:href=\"../outside.png\"/></draw:frame>"
        "<draw:frame><draw:image xlink:href=\"Pictures/a.png\"/><draw:frame>"
        "<draw:image xlink:href=\"Pictures/b.png\"/></draw:frame></draw:frame></text:p>";
    sd::Document d = imported(package(content_xml(body), "",
                                      {{"Pictures/a.png", pic},
                                       {"Pictures/b.png", pic},
                                       {"Object 1/content.xml", "<office:document><chart/></office:document>"}}));
    FDoc f = from_doc(d, false);
    // The pointers lead into the document held in f, which must stay alive as long as they are
    // used.
    std::vector<const Picture *> pics;
    for (auto *p : ffx::paras(f))
        for (const auto &i : p->inlines)
            if (auto *x = std::get_if<Picture>(&i))
                pics.push_back(x);
    // The page-anchored frame, the object's replacement, the inner frame.
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_EQ(pics[0]->alt, "TiDex"); // a paragraph inside gives its text too
    // The first picture takes the inch by half inch its frame gives, 72 by 36 pt.
    EXPECT_NEAR(pics[0]->width, 72, 0.01);
    EXPECT_NEAR(pics[0]->height, 36, 0.01);
    EXPECT_NEAR(pics[1]->width, 30, 0.01); // from its pixels
}

// A formula object's MathML becomes the equation; its replacement picture
// stands in only where the object holds no readable math.
TEST(OdtBody, FormulaObjectsAreReadAsEquations) {
    auto png = ffx::png_header(40, 20);
    const std::string pic(png.begin(), png.end());
    // The object is named first and its replacement picture second, the order in which a formula
    // and its fallback stand in one frame.
    std::string body = "<text:p>a<draw:frame><draw:object xlink:href=\"./Object 1/\"/>"
                       "<draw:image xlink:href=\"Pictures/a.png\"/></draw:frame>b</text:p>";
    sd::Document d = imported(package(
        content_xml(body), "",
        {{"Pictures/a.png", pic},
         {"Object 1/content.xml",
          "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mrow><msup><mi>x</mi><mn>2</mn></msup>"
          "</mrow><annotation encoding=\"StarMath 5.0\">x^2</annotation></semantics></math>"}}));
    FDoc f = from_doc(d, false);
    std::vector<const Equation *> eqs;
    std::size_t pictures = 0;
    for (auto *p : ffx::paras(f))
        for (const auto &i : p->inlines) {
            if (auto *e = std::get_if<Equation>(&i))
                eqs.push_back(e);
            // A true adds 1 and a false 0, so this counts pictures among the inlines.
            pictures += std::holds_alternative<Picture>(i);
        }
    ASSERT_EQ(eqs.size(), 1u);
    EXPECT_NE(eqs[0]->linear.find("x^2"), std::string::npos) << eqs[0]->linear;
    // A replacement picture kept beside the equation would show the formula twice.
    EXPECT_EQ(pictures, 0u);
}

// A formula object's content is loaded as a picture is: pictures that use
// up the budget leave none for it, and each showing of it is charged.
TEST(OdtBody, FormulaObjectsCountAgainstThePictureBudget) {
    // 16 MiB. Seventeen showings of this one entry come to 272 MiB, which is more than the budget
    // lets through, because every showing is charged and not just the first.
    const std::string big(16u << 20, 'p');
    const std::string math = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi></math>";
    std::string frames;
    for (int i = 0; i < 17; ++i)
        frames += "<draw:frame><draw:image xlink:href=\"Pictures/big.bin\"/></draw:frame>";
    const std::string body = "<text:p>" + frames +
                             "<draw:frame><draw:object xlink:href=\"./Object 1/\"/></draw:frame></text:p>";
    // The package has neither a mimetype nor a content.xml: the converter is run by hand over a
    // string, and the archive only serves the pictures and the formula.
    const std::string zip = zip_of({{"Pictures/big.bin", big}, {"Object 1/content.xml", math}});
    std::string why;
    auto a = odt::Archive::open(zip, why);
    ASSERT_TRUE(a) << why;
    // The loader works on the open archive, which is declared before it and outlives it. One
    // loader serves the whole conversion, so its budget is shared by all frames.
    odt::PictureLoader loader(*a);
    odt::Styles st;
    const std::string content = content_xml(body);
    odt::read_styles(st, content, true);
    odt::Conv conv(st, std::nullopt, &loader);
    odt::pump(content, [&](const odt::Ev &ev) { conv.feed(ev); });
    const auto blocks = conv.finish();
    // The budget has to end at exactly nothing; a remainder large enough for the short formula
    // would let it through and hide the rule.
    EXPECT_EQ(loader.budget(), 0u);
    std::size_t equations = 0;
    for (const auto &b : blocks)
        if (auto *p = b.para())
            for (const auto &i : p->inlines)
                equations += std::holds_alternative<Equation>(i);
    EXPECT_EQ(equations, 0u);

    odt::PictureLoader fresh(*a);
    // The same formula is asked for twice from a new loader. Both succeed, and the budget falls by
    // twice the formula's length, so showing it again is not free.
    EXPECT_TRUE(fresh.formula("Object 1/content.xml"));
    EXPECT_TRUE(fresh.formula("Object 1/content.xml"));
    EXPECT_EQ(fresh.budget(), odt::ENTRY_LIMIT - 2 * math.size());
}

TEST(OdtPictures, LoaderCachesAndKeepsItsBudget) {
    const std::string pic(1000, 'p');
    std::string zip = zip_of({{"a", pic}, {"b", std::string(10, 'b')}});
    std::string why;
    auto a = odt::Archive::open(zip, why);
    ASSERT_TRUE(a);
    odt::PictureLoader loader(*a);
    // The budget is read before the first load, so that the check does not rest on what its full
    // value is.
    auto before = loader.budget();
    EXPECT_TRUE(loader.load_picture("a"));
    EXPECT_TRUE(loader.load_picture("a"));
    EXPECT_EQ(loader.budget(), before - 2000); // charged on every use
    // A missing entry gives nothing, and the load after it still works, so one bad name does not
    // stop the pictures that follow.
    EXPECT_FALSE(loader.load_picture("missing"));
    EXPECT_TRUE(loader.load_picture("b"));
}

TEST(OdtBody, TrackedChanges) {
    // The regions try the edges: an id used twice with different authors, a format change that is
    // neither insertion nor deletion, an author's name of 300 letters, a deletion holding a
    // picture and a table among its text, and one that spans the end of a paragraph and runs into
    // a heading.
    const std::string regions =
        "<text:tracked-changes text:track-changes=\"FALSE\">"
        "<text:changed-region text:id=\"i1\"><text:insertion><office:change-info>"
        "<dc:creator> Ann </dc:creator><dc:date>2024-01-02T03:04:05</dc:date></office:change-info>"
        "</text:insertion></text:changed-region>"
        "<text:changed-region text:id=\"i1\"><text:insertion><office:change-info><dc:creator>Dup"
        "</dc:creator></office:change-info></text:insertion></text:changed-region>"
        "<text:changed-region text:id=\"f1\"><text:format-change/></text:changed-region>"
        "<text:changed-region text:id=\"d1\"><text:deletion><office:change-info><dc:creator>" +
        std::string(300, 'c') +
        "</dc:creator></office:change-info><text:p>gone <draw:frame/>words</text:p>"
        "<table:table><table:table-row><table:table-cell><text:p>tbl</text:p></table:table-cell>"
        "</table:table-row></table:table></text:deletion></text:changed-region>"
        "<text:changed-region text:id=\"d2\"><text:deletion><text:p text:style-name=\"x\">end"
        "</text:p><text:h text:outline-level=\"2\">start</text:h></text:deletion></text:changed-region>"
        "</text:tracked-changes>";
    // Insertions are marked in the text by a start and an end, deletions by a single point whose
    // words lie in the region. The second paragraph points at the same deletion twice, and the
    // format change is opened and never closed.
    const std::string body =
        regions +
        "<text:p>a<text:change-start text:change-id=\"i1\"/>ins<text:change-end text:change-id=\"i1\"/>"
        "b<text:change-start text:change-id=\"f1\"/>f</text:p>"
        "<text:p>x<text:change text:change-id=\"d1\"/>y<text:change text:change-id=\"d1\"/></text:p>"
        "<text:p>p<text:change text:change-id=\"d2\"/>q</text:p>";
    // The converter is driven by hand here, because its answer about whether changes are tracked
    // is not among the blocks that converted() returns.
    odt::Styles st;
    odt::Conv conv(st, std::nullopt, nullptr);
    odt::pump(content_xml(body), [&](const odt::Ev &ev) { conv.feed(ev); });
    auto b = conv.finish();
    EXPECT_EQ(conv.track_changes(), std::optional<bool>(true)); // only "false" turns it off
    // Three paragraphs stand in the body; the deletion across a paragraph end makes a fourth.
    ASSERT_EQ(b.size(), 4u);
    const Para &p0 = *b[0].para();
    ASSERT_GE(p0.inlines.size(), 3u);
    EXPECT_FALSE(ffx::run(p0, 0)->fmt.ins);
    const auto &ins = ffx::run(p0, 1)->fmt.ins;
    ASSERT_TRUE(ins);
    // The spaces round the name are trimmed, and the second region of the same id does not replace
    // the first.
    EXPECT_EQ(ins->author, "Ann");
    EXPECT_EQ(ins->date, "2024-01-02T03:04:05");
    EXPECT_EQ(ins->id, 0u);
    EXPECT_EQ(ffx::run(p0, 1)->text, "ins");
    EXPECT_EQ(p0.text(), "ainsbf");
    // After the end mark the text is plain again, and the format change that opens later does not
    // mark it as inserted.
    EXPECT_FALSE(ffx::run(p0, 2)->fmt.ins);
    // The deletion put back once, its picture and table dropped.
    const Para &p1 = *b[1].para();
    // The deleted words stand where the first mark points. The second mark of the same deletion
    // adds nothing, or the words would show twice.
    EXPECT_EQ(p1.text(), "xgone wordsy");
    const auto &del = ffx::run(p1, 1)->fmt.del;
    ASSERT_TRUE(del);
    // The name of 300 letters is cut to its first 256.
    EXPECT_EQ(del->author, std::string(256, 'c'));
    // A deletion across a paragraph end splits the paragraph.
    EXPECT_EQ(b[2].para()->text(), "pend");
    // The mark on the paragraph itself says that its end was deleted, so accepting the change
    // would join it to the next one.
    EXPECT_TRUE(b[2].para()->del);
    EXPECT_EQ(b[3].para()->text(), "startq");
    // The second half takes the kind of the deletion's last paragraph, a heading, and not that of
    // the paragraph the mark stands in.
    EXPECT_EQ(b[3].para()->kind, ParaKind::Heading);
    EXPECT_FALSE(b[3].para()->del);
}

// The first layout is complete but has a left margin of 50 inches, wider than its page; the second
// gives a width without a height; the third has no name, so no master page can ask for it. Each
// leads to a rule about sizes checked in the pages test.
const char *kPages =
    "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"30cm\" "
    "fo:page-height=\"21cm\" fo:margin-left=\"50in\" fo:margin-top=\"1in\">"
    "<style:columns fo:column-count=\"2\" fo:column-gap=\"1cm\"><style:column-sep style:style=\"none\"/>"
    "</style:columns></style:page-layout-properties></style:page-layout>"
    "<style:page-layout style:name=\"pm2\"><style:page-layout-properties fo:page-width=\"21cm\"/>"
    "</style:page-layout>"
    "<style:page-layout><style:page-layout-properties fo:page-width=\"1in\" fo:page-height=\"1in\"/>"
    "</style:page-layout>";

// The first master page has two headers, a header for left pages and a footer that is switched
// off. The second has a layout and nothing else, and the third names a layout that does not exist.
const char *kMasters =
    "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
    "<style:header><text:p>Head <text:span>A</text:span></text:p></style:header>"
    "<style:header><text:p>second</text:p></style:header>"
    "<style:header-left><text:p>Left</text:p></style:header-left>"
    "<style:footer style:display=\"false\"><text:p>hidden</text:p></style:footer>"
    "</style:master-page>"
    "<style:master-page style:name=\"Other\" style:page-layout-name=\"pm2\"/>"
    "<style:master-page style:name=\"Lost\" style:page-layout-name=\"nope\">"
    "<style:header><text:p>never</text:p></style:header></style:master-page>";

TEST(OdtPages, LayoutsMasterPagesHeadersAndFooters) {
    // The second paragraph's style names another master page and a page number, which makes the
    // importer end one section and begin the next between the two paragraphs.
    const std::string styles = styles_xml(
        std::string(kStyles) + "<style:style style:name=\"Other\" style:master-page-name=\"Other\"><style:paragraph-properties "
        "style:page-number=\"5\"/></style:style>",
        kPages, kMasters);
    const std::string body = "<text:p>one</text:p><text:p text:style-name=\"Other\">two</text:p>";
    sd::Document d = imported(package(content_xml(body), styles));
    // The first section ends on the paragraph before the style's master page.
    const auto *first = d.body[0]->para();
    ASSERT_TRUE(first && first->section);
    const auto &s1 = *first->section;
    // 30 cm is 850.39 pt and 21 cm is 595.28 pt. The page is wider than it is high, which is what
    // marks it as landscape.
    EXPECT_NEAR(s1.page_w, 850.39, 0.01);
    EXPECT_NEAR(s1.page_h, 595.28, 0.01);
    EXPECT_TRUE(s1.landscape);
    // 50 inches would be 3600 pt, so the margin is held at 850.39, the page's longer side.
    EXPECT_NEAR(s1.margin_left, 850.39, 0.01); // capped at the longer side
    // A header whose layout gives it no style starts at the page's margin,
    // and the body below its line of text (12 pt text, 13.8 pt high).
    EXPECT_EQ(s1.header, 72);
    EXPECT_NEAR(s1.margin_top, 72 + 13.8, 0.01);
    EXPECT_EQ(s1.columns.count, 2u);
    EXPECT_NEAR(s1.columns.space, 28.35, 0.01);
    // The separator is present in the layout but its style is none, so no line is drawn between
    // the columns.
    EXPECT_FALSE(s1.columns.separator);
    // The ordinary header goes to all pages and the one for left pages to the even ones.
    ASSERT_TRUE(s1.headers.default_ && s1.headers.even);
    EXPECT_FALSE(s1.footers.default_); // a hidden footer gives none
    const auto &s2 = *d.last_section;
    // A page size counts only as a pair: without a height the width of 21 cm is passed over, and
    // the page keeps the 612 pt of the default.
    EXPECT_EQ(s2.page_w, 612); // a width without a height is not taken
    EXPECT_EQ(s2.page_num_start, 5u);
    // The second master page gets a new empty header, used for even pages too.
    ASSERT_TRUE(s2.headers.default_);
    // The second section must not point at the first one's header, or that header would go on
    // showing on pages whose master page has none.
    EXPECT_NE(*s2.headers.default_, *s1.headers.default_);
    EXPECT_EQ(s2.headers.even, s2.headers.default_);
    EXPECT_TRUE(d.settings->even_odd_headers);
    // Three parts in all: the header and the left header of the first master page and the empty
    // header of the second. The hidden footer and the second header element make none.
    ASSERT_EQ(d.parts.size(), 3u);
    // Joins the text of the paragraphs of one part. An empty header gives an empty string, as does
    // a part that holds nothing but tables, so the count of parts above is what shows the header
    // exists.
    auto part_text = [&](std::uint32_t n) {
        std::string out;
        for (const auto &b : story_blocks(d, d.parts.at(n).blocks, false))
            if (auto *p = b.para())
                out += p->text();
        return out;
    };
    EXPECT_EQ(part_text(*s1.headers.default_), "Head A");
    EXPECT_EQ(part_text(*s1.headers.even), "Left");
    EXPECT_EQ(part_text(*s2.headers.default_), "");
    // "Standard" of the styles part names the font before the default style.
    EXPECT_EQ(d.styles->default_chr.font, std::optional<std::string>("Carlito"));
}

// A page layout keeps the attributes of its tag up to the 128th.
TEST(OdtPages, LayoutsKeepTheirTagsFirst128Attributes) {
    // 127 fillers leave one place under the limit, which the page width takes; the height after it
    // is the 129th attribute and is dropped.
    std::string props;
    for (int i = 0; i < 127; ++i)
        props += " x:a" + std::to_string(i) + "=\"1\"";
    odt::PageLayouts state;
    // The events go straight to the function that reads layouts and master pages, as an import
    // would turn a width without a height back into the default and hide what was kept.
    odt::pump("<s><style:page-layout style:name=\"pm\"><style:page-layout-properties" + props +
                  " fo:page-width=\"10cm\" fo:page-height=\"5cm\"/></style:page-layout></s>",
              [&](const odt::Ev &ev) { odt::read_master_pages(state, ev); });
    const auto &attrs = state.layouts.at("pm").attrs;
    ASSERT_EQ(attrs.size(), 128u);
    EXPECT_EQ(attrs.back(), (std::pair<std::string, std::string>{"fo:page-width", "10cm"}));
}

TEST(OdtPages, TextSectionsWithColumnsBreakContinuously) {
    // One section style asks for two columns and the other for one with a gap. Only the first
    // changes the layout of the text.
    const std::string automatic =
        "<style:style style:name=\"Sect1\"><style:section-properties><style:columns "
        "fo:column-count=\"2\"/></style:section-properties></style:style>"
        "<style:style style:name=\"Sect0\"><style:section-properties><style:columns "
        "fo:column-count=\"1\" fo:column-gap=\"20pt\"/></style:section-properties></style:style>";
    const std::string body =
        "<text:p>a</text:p><text:section text:style-name=\"Sect1\"><text:p>b</text:p></text:section>"
        "<text:section text:style-name=\"Sect0\"><text:p>c</text:p></text:section><text:p>d</text:p>";
    sd::Document d = imported(package(content_xml(body, automatic)));
    // A section's settings hang on the paragraph that ends it, so walking the body gives all
    // sections but the last, which the document holds apart.
    std::vector<std::uint32_t> counts;
    std::vector<sd::section::SectionStart> starts;
    for (const auto &b : d.body)
        if (auto *p = b->para(); p && p->section) {
            counts.push_back(p->section->columns.count);
            starts.push_back(p->section->start);
        }
    // The first section is the page's; the one-column section adds no break.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2}));
    // The two-column section starts on the page where the text before it stops. Its one-column
    // neighbour has the same layout as the page and needs no break, so c and d share the last
    // section.
    EXPECT_EQ(starts, (std::vector{sd::section::SectionStart::NextPage,
                                   sd::section::SectionStart::Continuous}));
    EXPECT_EQ(d.last_section->columns.count, 1u);
}

TEST(OdtMeta, DatesAndKeywords) {
    struct Case {
        const char *in, *want;
    } dates[] = {
        {"2023-01-02T03:04:05.678", "2023-01-02T03:04:05Z"},
        {"2023-01-02T03:04:05+02:00", "2023-01-02T03:04:05+02:00"},
        {"2023-01-02T03:04:05Z", "2023-01-02T03:04:05Z"},
        {"2023-01-02T03:04:05-05:00", "2023-01-02T03:04:05-05:00"},
        {"2023-01-02", "2023-01-02Z"},
        {" ", ""},
    };
    for (const auto &c : dates) {
        TEST_ROW(dates, c);
        // The title has a foreign element in its middle and the subject has a prefix the reader
        // does not know, so the part also shows that names count in full and not by their last
        // word.
        std::string meta = std::string("<office:document-meta><office:meta><meta:creation-date>") +
                           c.in + "</meta:creation-date><meta:keyword>x</meta:keyword>"
                                  "<meta:keyword>y&amp;z</meta:keyword><dc:creator>C</dc:creator>"
                                  "<dc:title>T<b>lost</b>kept</dc:title><x:subject>no</x:subject>"
                                  "</office:meta></office:document-meta>";
        sd::Document d = imported(package(content_xml(""), "", {{"meta.xml", meta}}));
        FMeta m = from_doc(d, false).meta;
        EXPECT_EQ(m.created, c.want) << c.in;
        // The two keyword elements are joined with a comma and a space, and the escaped ampersand
        // is read as one character.
        EXPECT_EQ(m.keywords, "x, y&z");
        EXPECT_EQ(m.author, "C");
        // The text inside another element is not the title's; after it ends
        // the title is the innermost open element again.
        EXPECT_EQ(m.title, "Tkept");
        EXPECT_EQ(m.subject, "");
    }
}

} // namespace

// ---- the writer ----------------------------------------------------------------

#include "odt/odt_writer.hpp"

namespace {

// Without a format the run is plain, which in the writer's output means text with no span round
// it.
Para text_para(std::string t, Fmt f = {}) {
    Para p;
    p.push_text(t, f);
    return p;
}

// The package's entries in order, with their methods.
std::vector<std::pair<std::string, std::uint16_t>> entries_of(const std::string &zip) {
    // The names and methods are copied out before the reader goes out of scope. A package that
    // cannot be opened is recorded as a failure and gives an empty list.
    std::vector<std::pair<std::string, std::uint16_t>> out;
    auto r = core_zip::Reader::open(zip);
    EXPECT_TRUE(r.ok());
    if (r.ok())
        for (const auto &e : r.value().entries())
            out.emplace_back(e.name, e.method);
    return out;
}

// A missing entry and an archive that does not open both give an empty string, so a search in the
// result fails at the caller's own check.
std::string entry(const std::string &zip, std::string_view name) {
    std::string why;
    auto a = odt::Archive::open(zip, why);
    EXPECT_TRUE(a) << why;
    return a ? odt::read_entry(*a, name).value_or("") : "";
}

// Whether the XML reads to its end.
bool well_formed(std::string_view xml) {
    // Reads event after event and looks only for the two that end the text: the end of input
    // passes and an error fails, with the reader's own message added to the test output.
    xml::Reader r(xml);
    for (;;) {
        auto e = r.next();
        if (e == xml::Event::Eof)
            return true;
        if (e == xml::Event::Error) {
            ADD_FAILURE() << r.error();
            return false;
        }
    }
}

// Builds the document with the given last section and saves it. A failed export is recorded and
// gives an empty string, so callers that index the package check the number of entries first.
std::string exported(const FDoc &f, SectionProps last = {}) {
    sd::Document d = to_doc_in(f, last);
    auto r = odt::export_(d);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : "";
}

TEST(OdtWriterHelpers, EscapesPointsAndColumns) {
    // The five markup characters are escaped. A vertical tab, U+FFFE, U+0085 and the delete
    // character are left out altogether, while a tab, a line feed and letters beyond ASCII go
    // through unchanged.
    EXPECT_EQ(odt::xml_esc("<a & 'b' \"c\">\v\xEF\xBF\xBE\xC2\x85\x7F\t\n\xC3\xA9"),
              "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;\t\n\xC3\xA9");
    // Points are written without needless digits after the dot, but the zeros of a whole number
    // stay: 100 must not shrink to 1.
    EXPECT_EQ(odt::pt(36), "36pt");
    EXPECT_EQ(odt::pt(0.5f), "0.5pt");
    EXPECT_EQ(odt::pt(12.25f), "12.25pt");
    EXPECT_EQ(odt::pt(100), "100pt");
    scribola_doc::section::Columns c;
    // A count of 0 is written as 1 and a count of 50 as 45, so the package never asks for a number
    // of columns outside that range.
    c.count = 0;
    EXPECT_NE(odt::columns_xml(c).find("fo:column-count=\"1\""), std::string::npos);
    c.count = 50;
    c.separator = true;
    EXPECT_NE(odt::columns_xml(c).find("fo:column-count=\"45\""), std::string::npos);
    EXPECT_NE(odt::columns_xml(c).find("style:column-sep"), std::string::npos);
    // Columns of their own widths come back from the .odt as they went.
    {
        sd::Document d = sd::Document::new_();
        auto& cols = d.last_section.mut().columns;
        cols.count = 2;
        cols.widths = {{300, 28}, {140, 0}};
        // The text width is the page less both side margins. The second column is then given what
        // the first one of 300 pt and the gap of 28 leave, so the widths fill the line exactly and
        // can come back unchanged.
        const float text = d.last_section->page_w - d.last_section->margin_left - d.last_section->margin_right;
        cols.widths[1].first = text - 328;
        auto bytes = odt::export_(d);
        ASSERT_TRUE(bytes.ok());
        const auto back = imported(bytes.value()).last_section->columns.widths;
        ASSERT_EQ(back.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // A tenth of a point is allowed because the widths pass through text on the way out
            // and in again.
            EXPECT_NEAR(back[i].first, d.last_section->columns.widths[i].first, 0.1) << i;
            EXPECT_NEAR(back[i].second, d.last_section->columns.widths[i].second, 0.1) << i;
        }
    }
    std::optional<odt::OpenRegion> none;
    std::string out;
    // Closing when no insertion is open writes nothing, so the writer may call it without asking
    // first.
    odt::close_insertion(none, out);
    EXPECT_EQ(out, "");
}

TEST(OdtWriterInlines, SpacesTabsSpansAndLinks) {
    Fmt bold;
    bold.bold = true;
    Fmt bad, good;
    // A link of this kind is not written: the text stays and the link is dropped. The other
    // address has an ampersand, which has to be escaped inside an attribute.
    bad.link = "javascript:alert(1)";
    good.link = "https://example.org/?a=1&b=2";
    // A reader folds plain spaces, so only the first of a run stays as it is and the rest go into
    // an element with their count. At the start or end of a paragraph and after a tab even one
    // space needs the element. Equal formats share one automatic style, so a and c are both T1.
    struct Case {
        std::vector<Inline> in;
        const char *want;
    } cases[] = {
        {{Text{"a  b", {}}}, "a <text:s text:c=\"1\"/>b"},
        {{Text{"  x", {}}}, "<text:s text:c=\"2\"/>x"},
        {{Text{"x ", {}}}, "x<text:s text:c=\"1\"/>"},
        {{Text{"x\ty \tz\nw", {}}},
         "x<text:tab/>y <text:tab/>z<text:line-break/>w"},
        {{Text{"x\t y", {}}}, "x<text:tab/><text:s text:c=\"1\"/>y"},
        {{Text{"a", bold}, Text{"b", {}}, Text{"c", bold}},
         "<text:span text:style-name=\"T1\">a</text:span>b<text:span text:style-name=\"T1\">c</text:span>"},
        {{Text{"no", bad}}, "no"},
        {{Text{"yes", good}},
         "<text:a xlink:type=\"simple\" xlink:href=\"https://example.org/?a=1&amp;b=2\">yes</text:a>"},
        {{Text{"a<b", {}}, Anchor{"m&"}}, "a&lt;b<text:bookmark text:name=\"m&amp;\"/>"},
        {{Equation{"x^2", false}}, "x^2"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        // A new writer for each row, since the names of automatic styles are numbered as they are
        // first used and would otherwise run on from the row before.
        odt::Writer w;
        std::string out;
        odt::write_inlines(w, c.in, out);
        EXPECT_EQ(out, c.want);
    }
    // A picture becomes a frame with its package entry.
    odt::Writer w;
    std::string out;
    Picture pic;
    // The format name and the file ending differ: jpeg is stored as image1.jpg with the type
    // image/jpeg.
    pic.format = "jpeg";
    pic.alt = "A & B";
    pic.width = 10;
    pic.height = 20;
    odt::write_inlines(w, {pic}, out);
    ASSERT_EQ(w.pictures.size(), 1u);
    EXPECT_EQ(w.pictures[0].path, "Pictures/image1.jpg");
    EXPECT_EQ(w.pictures[0].mime, "image/jpeg");
    EXPECT_NE(out.find("svg:width=\"10pt\" svg:height=\"20pt\""), std::string::npos);
    EXPECT_NE(out.find("<svg:desc>A &amp; B</svg:desc>"), std::string::npos);
    // A linked picture's frame has a name of its own too.
    odt::Writer both;
    // Frame names and package paths are counted apart. The linked picture takes the name Image1
    // but adds no entry, so the embedded one is Image2 and still image1.jpg in the package.
    std::string frames;
    Picture linked = pic;
    linked.link = "obrazky/a.png";
    odt::write_inlines(both, {linked, pic}, frames);
    EXPECT_NE(frames.find("draw:name=\"Image1\""), std::string::npos) << frames;
    EXPECT_NE(frames.find("draw:name=\"Image2\""), std::string::npos) << frames;
    ASSERT_EQ(both.pictures.size(), 1u);
    EXPECT_EQ(both.pictures[0].path, "Pictures/image1.jpg");
}

TEST(OdtWriterBlocks, HeadingLevelsOutOfRange) {
    for (std::uint8_t level : {0, 9}) {
        Para h = text_para("h");
        h.kind = ParaKind::Heading;
        h.level = level;
        odt::Writer w;
        std::string out;
        odt::write_para(w, h, nullptr, out);
        EXPECT_EQ(out, std::string("<text:h text:style-name=\"Heading_20_6\" text:outline-level=\"") +
                           (level ? "6" : "1") + "\">h</text:h>");
    }
}

TEST(OdtWriterBlocks, ListsNestAndSplitByKind) {
    // All items share list id 1, so the cases differ only in level and kind; the last but one case
    // sets another id to test how lists go on.
    auto item = [](std::string t, std::uint8_t level, bool ordered) {
        Para p = text_para(std::move(t));
        p.list = ListInfo{1, level, ordered};
        return FBlock(std::move(p));
    };
    {
        odt::Writer w;
        std::string out;
        std::vector<FBlock> b{item("a", 0, false), item("b", 1, false), item("c", 0, false)};
        odt::write_blocks(w, b, out, 0);
        // The item b opens a list inside the item of a, which is closed only after b, so c follows
        // as the second item of the outer list. The inner list names no style, as it takes the
        // outer one's.
        EXPECT_NE(out.find("<text:list xml:id=\"lst1\" text:style-name=\"L1\"><text:list-item>"
                           "<text:p text:style-name=\"Standard\">a</text:p><text:list><text:list-item>"
                           "<text:p text:style-name=\"Standard\">b</text:p></text:list-item></text:list>"
                           "</text:list-item><text:list-item><text:p text:style-name=\"Standard\">c"
                           "</text:p></text:list-item></text:list>"),
                  std::string::npos)
            << out;
        ASSERT_EQ(w.list_styles.size(), 1u);
        // Nine levels, all false, which means bullets throughout.
        EXPECT_EQ(w.list_styles[0], (std::array<bool, 9>{}));
    }
    {
        odt::Writer w;
        std::string out;
        std::vector<FBlock> b{item("1", 0, true), item("x", 0, false)};
        odt::write_blocks(w, b, out, 0);
        // The level is the same but the kind changes, and one level of one style cannot be both
        // numbered and bulleted, so a second style is needed.
        EXPECT_EQ(w.list_styles.size(), 2u);
    }
    {
        odt::Writer w;
        std::string out;
        std::vector<FBlock> b{item("1", 0, true), item("x", 1, false)};
        odt::write_blocks(w, b, out, 0);
        ASSERT_EQ(w.list_styles.size(), 1u);
        // A change of kind at a deeper level fits in the same style: only index 1 is a bullet. The
        // levels no item uses follow the kind of the first.
        EXPECT_EQ(w.list_styles[0], (std::array<bool, 9>{true, false, true, true, true, true, true,
                                                         true, true}));
    }
    {
        // The document's one list interrupted by a paragraph goes on in its
        // style; a run of it whose first level is of the other kind starts
        // a list of its own.
        auto of_list = [&](std::string t, bool ordered) {
            // Takes the usual item and moves it to list 7, so that runs parted by ordinary
            // paragraphs can be told to belong together.
            FBlock b = item(std::move(t), 0, ordered);
            std::get<Para>(b.v).list->list = 7;
            return b;
        };
        odt::Writer w;
        std::string out;
        std::vector<FBlock> b{of_list("one", true), FBlock(text_para("between")), of_list("two", true),
                              FBlock(text_para("again")), of_list("dot", false)};
        odt::write_blocks(w, b, out, 0);
        // The second run names the first as the list it continues, so its number goes on from
        // there; it keeps the style L1 as well.
        EXPECT_NE(out.find("<text:list xml:id=\"lst2\" text:style-name=\"L1\" text:continue-list=\"lst1\">"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("<text:list xml:id=\"lst3\" text:style-name=\"L2\">"), std::string::npos) << out;
        // The bulleted run has the same list id but another kind, so it must not claim to continue
        // the numbered one.
        EXPECT_EQ(out.find("continue-list=\"lst2\""), std::string::npos) << out;
    }
    {
        odt::Writer w;
        std::string out;
        // An item that begins at the third level has no items above it, so the writer opens two
        // lists whose items hold nothing but the next list.
        std::vector<FBlock> b{item("deep", 2, false)};
        odt::write_blocks(w, b, out, 0);
        EXPECT_NE(out.find("<text:list xml:id=\"lst1\" text:style-name=\"L1\"><text:list-item><text:list>"
                           "<text:list-item><text:list><text:list-item><text:p"),
                  std::string::npos)
            << out;
    }
}

TEST(OdtWriterBlocks, TablesPadSpanAndMarkHeaders) {
    // The three rows all stand for three columns in different ways: one cell across all three, a
    // cell beside a covered one that counts for two, and a single cell that has to be padded.
    FTable t;
    Cell wide;
    wide.colspan = 3;
    wide.header = true;
    wide.blocks.push_back(text_para("w"));
    Cell covered;
    covered.covered = true;
    covered.colspan = 2;
    Cell plain;
    plain.blocks.push_back(text_para("p"));
    t.rows = {{wide}, {plain, covered}, {plain}};
    t.widths = {1, 2}; // does not match three columns
    odt::Writer w;
    std::string out;
    odt::write_blocks(w, std::vector<FBlock>{t}, out, 0);
    // Two widths cannot serve three columns, so they are set aside and the columns get equal
    // shares of 468 pt, 156 each.
    EXPECT_EQ(w.table_widths[0], (std::vector<float>{156, 156, 156}));
    EXPECT_NE(out.find("<table:table-header-rows><table:table-row><table:table-cell table:style-name="
                       "\"Cell1\" office:value-type=\"string\" table:number-columns-spanned=\"3\">"),
              std::string::npos);
    EXPECT_NE(out.find("</table:table-cell><table:covered-table-cell/><table:covered-table-cell/>"
                       "</table:table-row></table:table-header-rows>"),
              std::string::npos);
    // The covered cell with a span of 2 is written as two covered elements, so the row still
    // counts three columns.
    EXPECT_NE(out.find("<table:covered-table-cell/><table:covered-table-cell/></table:table-row>"
                       "<table:table-row>"),
              std::string::npos);
    // The short last row is padded to the column count.
    EXPECT_NE(out.find("<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>"
                       "<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>"
                       "</table:table-row></table:table>"),
              std::string::npos);
    // Tables nest up to the eighth level.
    FTable inner;
    Cell holder;
    holder.blocks.push_back(text_para("in"));
    inner.rows = {{holder}};
    // Each round copies the table so far into the one cell of a new one, so nine rounds make ten
    // tables in all.
    for (int i = 0; i < 9; ++i) {
        FTable outer;
        Cell c;
        c.blocks.emplace_back(inner);
        outer.rows = {{c}};
        inner = outer;
    }
    odt::Writer w2;
    std::string nested;
    odt::write_blocks(w2, std::vector<FBlock>{inner}, nested, 0);
    // Eight tables are written. The text sits in the tenth, so it goes together with the two
    // innermost tables.
    EXPECT_EQ(w2.table_widths.size(), 8u);
    EXPECT_EQ(nested.find(">in<"), std::string::npos);
}

TEST(OdtWriterPackage, EntriesStylesAndSections) {
    FDoc f;
    Para h = text_para("Title");
    h.kind = ParaKind::Heading;
    h.level = 0;
    f.blocks.push_back(h);
    // The section settings on a paragraph belong to the section which that paragraph ends. The
    // heading and first form one section, second forms the next, and third falls to the last
    // section passed in on its own.
    Para end1 = text_para("first");
    SectionProps s1;
    s1.page_num_start = 5;
    end1.section = s1;
    f.blocks.push_back(end1);
    Para end2 = text_para("second");
    SectionProps s2;
    s2.start = sd::section::SectionStart::Continuous;
    s2.columns.count = 2;
    end2.section = s2;
    f.blocks.push_back(end2);
    f.blocks.push_back(text_para("third"));
    // Semicolons and commas both part the keywords, empty ones are dropped and spaces trimmed, so
    // this string gives three.
    f.meta.keywords = "a; b,,c ";
    f.meta.created = "2024-05-01T10:00:00Z";
    SectionProps last;
    last.page_w = 842;
    last.page_h = 595;
    const std::string zip = exported(f, last);
    auto names = entries_of(zip);
    ASSERT_GE(names.size(), 5u);
    // The mimetype must be the first entry and stored without compression, method 0, so that a
    // program can tell the type from the raw bytes. The other entries may be compressed; 8 is
    // deflate.
    EXPECT_EQ(names[0], (std::pair<std::string, std::uint16_t>{"mimetype", 0}));
    EXPECT_EQ(names[1].first, "META-INF/manifest.xml");
    EXPECT_EQ(names[1].second, 8);
    // A local zip header is 30 bytes long and the name follows it. With 8 characters of name the
    // content begins at 38, which holds only if the header carries no extra field, and the type is
    // 39 characters long.
    EXPECT_EQ(zip.substr(30, 8), "mimetype");
    EXPECT_EQ(zip.substr(38, 39), "application/vnd.oasis.opendocument.text");
    const std::string content = entry(zip, "content.xml"), styles = entry(zip, "styles.xml"),
                      meta = entry(zip, "meta.xml");
    // The searches below look for pieces of text only, so each part is first read to its end as
    // XML.
    for (const auto *x : {&content, &styles, &meta})
        EXPECT_TRUE(well_formed(*x));
    EXPECT_TRUE(well_formed(entry(zip, "META-INF/manifest.xml")));
    // The first block of a section that restarts numbering names its page.
    EXPECT_NE(content.find("style:parent-style-name=\"Heading_20_1\" "
                           "style:master-page-name=\"Standard\"><style:paragraph-properties "
                           "style:page-number=\"5\"/>"),
              std::string::npos)
        << content;
    // The second section starts a page, the third is continuous with
    // two columns on a one-column page.
    EXPECT_NE(styles.find("<style:master-page style:name=\"Page2\" style:page-layout-name=\"pm2\"/>"),
              std::string::npos);
    EXPECT_NE(content.find("<text:section text:style-name=\"Sect1\" text:name=\"Section1\">"),
              std::string::npos);
    // The last section is 842 by 595 pt, wider than high.
    EXPECT_NE(styles.find("style:print-orientation=\"landscape\""), std::string::npos);
    EXPECT_NE(meta.find("<meta:keyword>a</meta:keyword><meta:keyword>b</meta:keyword>"
                        "<meta:keyword>c</meta:keyword>"),
              std::string::npos);
    // The date loses its final Z on the way into the file; the reader adds one again to a time
    // without an offset, as the metadata test shows.
    EXPECT_NE(meta.find("<meta:creation-date>2024-05-01T10:00:00</meta:creation-date>"),
              std::string::npos);
}

TEST(OdtWriterChanges, RegionsForInsertionsAndDeletions) {
    // One mark has a date and the other none, and neither has an id. Marks are compared by what
    // they hold, so the two runs by Ann count as one change.
    RevMark ann{"Ann", "2024-01-01T00:00:00Z", std::nullopt};
    RevMark bob{"Bob", "", std::nullopt};
    Fmt ia, ib, da;
    ia.ins = ann;
    ib.ins = bob;
    da.del = ann;
    Para p;
    p.push_text("x", {});
    p.push_text("one", ia);
    // The run is added directly to the inlines so that there are two runs of one mark side by
    // side.
    p.inlines.push_back(Text{" two", ia});
    p.push_text("bob", ib);
    p.push_text("gone", da);
    p.push_text("y", {});
    odt::Writer w;
    std::string out;
    odt::write_para(w, p, nullptr, out);
    // Runs of one mark share a region; another author opens a new one.
    ASSERT_EQ(w.regions.size(), 3u);
    // A deletion leaves the open insertion region alone.
    EXPECT_NE(out.find("x<text:change-start text:change-id=\"ct1\"/>one two<text:change-end "
                       "text:change-id=\"ct1\"/><text:change-start text:change-id=\"ct2\"/>bob"
                       "<text:change text:change-id=\"ct3\"/><text:change-end "
                       "text:change-id=\"ct2\"/>y"),
              std::string::npos)
        << out;
    // The deleted words leave the body and are stored in the region, with their author, date and
    // paragraph style; the body keeps just the point where they stood.
    EXPECT_NE(w.regions[2].find("<text:deletion><office:change-info><dc:creator>Ann</dc:creator>"
                                "<dc:date>2024-01-01T00:00:00Z</dc:date></office:change-info>"
                                "<text:p text:style-name=\"Standard\">gone</text:p></text:deletion>"),
              std::string::npos);
    // Without a date, the current time.
    EXPECT_NE(w.regions[1].find("<dc:date>20"), std::string::npos);
    // The exact time cannot be known, so the check is that the date begins with 20 and ends with
    // Z.
    EXPECT_NE(w.regions[1].find("Z</dc:date>"), std::string::npos);
}

TEST(OdtWriterChanges, ADeletedParagraphMarkJoinsItsParagraphs) {
    RevMark ann{"Ann", "2024-01-01T00:00:00Z", std::nullopt};
    Para first = text_para("one");
    // This marks the paragraph's end as deleted and not its text.
    first.del = ann;
    Para second = text_para("two");
    Para third = text_para("three");
    odt::Writer w;
    std::string out;
    odt::write_blocks(w, std::vector<FBlock>{first, second, third}, out, 0);
    // The file format shows text as it stands after the change, so the two paragraphs are written
    // as one with a mark at the join. The third is untouched.
    EXPECT_EQ(out, "<text:p text:style-name=\"Standard\">one<text:change text:change-id=\"ct1\"/>two"
                   "</text:p>\n<text:p text:style-name=\"Standard\">three</text:p>\n");
    ASSERT_EQ(w.regions.size(), 1u);
    // Two empty paragraphs in the region stand for one deleted paragraph end: the break between
    // them is what was deleted.
    EXPECT_NE(w.regions[0].find("<text:p text:style-name=\"Standard\"></text:p><text:p "
                                "text:style-name=\"Standard\"></text:p></text:deletion>"),
              std::string::npos)
        << w.regions[0];
    // Read back, the deleted mark splits the paragraph again.
    const std::string content =
        content_xml("<text:tracked-changes>" + w.regions[0] + "</text:tracked-changes>" + out);
    auto b = converted(content);
    // The region and the body from the writer are put together into a part by hand and read, which
    // tests that the writer and the converter agree on this form. The break returns with its mark,
    // and the text on both sides is whole.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].para()->text(), "one");
    EXPECT_TRUE(b[0].para()->del);
    EXPECT_EQ(b[1].para()->text(), "two");
    EXPECT_FALSE(b[1].para()->del);
}

TEST(OdtRoundTrip, AStylesDropCapDropsItsFirstLetterAndIsWrittenBack) {
    // Its lines and distance, the letter's face from its text style; a
    // child inherits it, one line drops none, a word drops its first letter.
    const std::string automatic =
        "<style:style style:name=\"Big\" style:family=\"text\"><style:text-properties fo:font-family=\"Caladea\"/>"
        "</style:style><style:style style:name=\"Drop\" style:family=\"paragraph\"><style:paragraph-properties>"
        "<style:drop-cap style:lines=\"3\" style:distance=\"0.125in\" style:style-name=\"Big\"/>"
        "</style:paragraph-properties></style:style><style:style style:name=\"Kid\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Drop\"/><style:style style:name=\"One\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Drop\"><style:paragraph-properties><style:drop-cap style:lines=\"1\"/>"
        "</style:paragraph-properties></style:style><style:style style:name=\"Word\" style:family=\"paragraph\">"
        "<style:paragraph-properties><style:drop-cap style:lines=\"2\" style:length=\"word\"/>"
        "</style:paragraph-properties></style:style>";
    const std::string body = "<text:p text:style-name=\"Drop\">Drop</text:p><text:p text:style-name=\"Kid\">Kid</text:p>"
                             "<text:p text:style-name=\"One\">One</text:p><text:p text:style-name=\"Word\">Word</text:p>";
    // Kid has no drop cap of its own and takes its parent's. One overrides it with a single line,
    // which drops nothing, so the nearest setting counts even where it turns the feature off.
    const auto b = converted(content_xml(body, automatic));
    // The distance of 0.125 inch is 9 pt, and the face comes from the text style the drop cap
    // names. The second gives neither a distance nor a style, so it has 0 and no face.
    const DropCap big{3, 9, "Caladea"}, word{2, 0, std::nullopt};
    ASSERT_TRUE(para(b, 0).drop_cap && para(b, 1).drop_cap && para(b, 3).drop_cap);
    EXPECT_EQ(*para(b, 0).drop_cap, big);
    EXPECT_EQ(*para(b, 1).drop_cap, big);
    EXPECT_FALSE(para(b, 2).drop_cap);
    EXPECT_EQ(*para(b, 3).drop_cap, word);

    // Our own package of the document reads back with the same drop caps.
    auto saved = odt::export_(imported(package(content_xml(body, automatic))));
    ASSERT_TRUE(saved.ok());
    // The paragraphs fetched on the next line are pointers into this document, so it needs a name
    // and must live to the end of the test.
    const FDoc read = from_doc(imported(saved.value()), false);
    const auto back = ffx::paras(read);
    ASSERT_EQ(back.size(), 4u);
    ASSERT_TRUE(back[0]->drop_cap && back[1]->drop_cap && back[3]->drop_cap);
    EXPECT_EQ(*back[0]->drop_cap, big);
    EXPECT_EQ(*back[1]->drop_cap, big);
    EXPECT_FALSE(back[2]->drop_cap);
    EXPECT_EQ(*back[3]->drop_cap, word);
}

TEST(OdtRoundTrip, OurPackageReadsBackAsWritten) {
    FDoc f;
    Para h = text_para("Heading two");
    h.kind = ParaKind::Heading;
    h.level = 2;
    f.blocks.push_back(h);
    Fmt bold, link, caps, small_caps;
    bold.bold = true;
    link.link = "https://example.org/";
    caps.caps = true;
    small_caps.small_caps = true;
    // The two spaces at the end stand before another run. The writer has to store them so that the
    // reader does not fold them, and the whole line is compared further down.
    Para body = text_para("plain  ");
    body.push_text("bold", bold);
    body.push_text(" link", link);
    body.push_text(" Caps", caps);
    body.push_text(" Small", small_caps);
    body.align = Align::Center;
    f.blocks.push_back(body);
    // The middle item is one level deeper and bulleted inside a numbered list, so the level, the
    // kind and the return to the outer list are all tested at once.
    for (auto [t, lvl, ord] : {std::tuple{"n1", 0, true}, {"n2", 1, false}, {"n3", 0, true}}) {
        Para li = text_para(t);
        li.list = ListInfo{1, static_cast<std::uint8_t>(lvl), ord};
        f.blocks.push_back(li);
    }
    FTable t;
    Cell a, b;
    a.colspan = 2;
    a.blocks.push_back(text_para("span"));
    b.blocks.push_back(text_para("b"));
    a.shading = Rgb{0x12, 0x34, 0x56};
    t.rows = {{a}, {b, b}};
    // The columns add up to 300 pt, less than the width of the text, so the table's alignment can
    // be seen and has to be kept.
    t.widths = {150, 150};
    t.align = Align::Center;
    f.blocks.push_back(t);
    auto png = ffx::png_header(8, 8);
    Para withpic = text_para("pic");
    Picture pic;
    pic.format = "png";
    pic.data = PictureBytes(std::vector<std::uint8_t>(png.begin(), png.end()));
    // 8 pixels at 96 to the inch are 6 pt.
    pic.width = 6;
    pic.height = 6;
    withpic.inlines.push_back(pic);
    f.blocks.push_back(withpic);
    RevMark ann{"Ann", "2024-01-01T00:00:00Z", std::nullopt};
    Fmt ins, del;
    ins.ins = ann;
    del.del = ann;
    Para tracked = text_para("keep ");
    tracked.push_text("added", ins);
    tracked.push_text("removed", del);
    f.blocks.push_back(tracked);
    f.meta.title = "T & t";
    // Headers and footers go into the master page.
    sd::Document doc = to_doc_in(f, {});
    // The part must be added to the document that will hold it before the section can refer to it;
    // the id it gets is then set as the default header.
    auto head = doc.try_add_part(sd::PartKind::Header,
                                 part_blocks(doc, {FBlock(text_para("Head text"))}));
    ASSERT_TRUE(head.ok());
    doc.last_section.mut().headers.default_ = head.value();
    auto saved = odt::export_(doc);
    ASSERT_TRUE(saved.ok());
    const std::string styles = entry(saved.value(), "styles.xml");
    EXPECT_TRUE(well_formed(styles));
    EXPECT_NE(styles.find("<style:header><text:p text:style-name=\"Standard\">Head text</text:p>"),
              std::string::npos)
        << styles;

    sd::Document back = imported(saved.value());
    ASSERT_TRUE(back.last_section->headers.default_);
    EXPECT_EQ(story_blocks(back, back.parts.at(*back.last_section->headers.default_).blocks, false)
                  .front()
                  .para()
                  ->text(),
              "Head text");
    // The document is read back from the saved bytes alone, so what is checked below has passed
    // through both the writer and the reader.
    FDoc r = from_doc(back, true);
    auto ps = ffx::paras(r);
    ASSERT_GE(ps.size(), 7u);
    EXPECT_EQ(ps[0]->kind, ParaKind::Heading);
    EXPECT_EQ(ps[0]->level, 2);
    EXPECT_EQ(ps[1]->text(), "plain  bold link Caps Small");
    EXPECT_EQ(ps[1]->align, Align::Center);
    // The runs are searched for by their text and format and not by position, so it does not
    // matter if the reader divides the line into other runs.
    bool saw_bold = false, saw_link = false, saw_caps = false, saw_small_caps = false;
    for (const auto &i : ps[1]->inlines)
        if (auto *x = std::get_if<Text>(&i)) {
            saw_bold = saw_bold || (x->text == "bold" && x->fmt.bold);
            saw_link = saw_link || x->fmt.link == std::optional<std::string>("https://example.org/");
            // Each kind of capitals must come back without the other, and the letters must be as
            // they were typed, not raised.
            saw_caps = saw_caps || (x->text == " Caps" && x->fmt.caps && !x->fmt.small_caps);
            saw_small_caps = saw_small_caps || (x->text == " Small" && x->fmt.small_caps && !x->fmt.caps);
        }
    EXPECT_TRUE(saw_bold);
    EXPECT_TRUE(saw_link);
    // Capitals are the letters' look, not their text: saving keeps them.
    EXPECT_TRUE(saw_caps);
    EXPECT_TRUE(saw_small_caps);
    ASSERT_TRUE(ps[2]->list && ps[3]->list && ps[4]->list);
    EXPECT_TRUE(ps[2]->list->ordered);
    // The nested item returns one level down and with bullets, though it shares the writer's list
    // style with the numbered items round it.
    EXPECT_EQ(ps[3]->list->level, 1);
    EXPECT_FALSE(ps[3]->list->ordered);
    const FTable *rt = nullptr;
    for (const auto &blk : r.blocks)
        if (blk.table())
            rt = blk.table();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->rows[0][0].colspan, 2u);
    EXPECT_EQ(rt->rows[0][0].shading, (Rgb{0x12, 0x34, 0x56}));
    // A table narrower than the text keeps where it stands.
    EXPECT_EQ(rt->align, Align::Center);
    // The second row keeps two cells of its own, while the first has one cell spanning both
    // columns.
    EXPECT_EQ(rt->rows[1].size(), 2u);
    std::size_t pictures = 0;
    const Para *tp = nullptr;
    for (auto *p : ps) {
        for (const auto &i : p->inlines)
            pictures += std::holds_alternative<Picture>(i);
        // The tracked paragraph is found by how its text begins, as its index depends on how many
        // paragraphs the table cells add.
        if (p->text().find("keep") == 0)
            tp = p;
    }
    EXPECT_EQ(pictures, 1u);
    ASSERT_TRUE(tp);
    // Inserted and deleted words both stand in the text; only the marks on their runs tell them
    // apart.
    EXPECT_EQ(tp->text(), "keep addedremoved");
    bool ins_seen = false, del_seen = false;
    for (const auto &i : tp->inlines)
        if (auto *x = std::get_if<Text>(&i)) {
            ins_seen = ins_seen || (x->text == "added" && x->fmt.ins && x->fmt.ins->author == "Ann");
            del_seen = del_seen || (x->text == "removed" && x->fmt.del);
        }
    EXPECT_TRUE(ins_seen);
    EXPECT_TRUE(del_seen);
    EXPECT_EQ(r.meta.title, "T & t");
}

} // namespace

#include "scribola_formats/dispatch.hpp"

namespace {

TEST(OdtDispatch, ExtensionRows) {
    FDoc f;
    f.blocks.push_back(text_para("hello"));
    sd::Document d = to_doc_in(f, {});
    // The extension is given with its dot and in capitals here, and plain below; both lead to the
    // same format.
    auto out = export_with(".ODT", d, WITH_COMMENTS);
    // There are two layers to check: the outer value says that the extension is one the table
    // knows, and the result in it whether the work succeeded.
    ASSERT_TRUE(out && out->ok());
    // A zip package begins with these two letters.
    EXPECT_EQ(out->value().substr(0, 2), "PK");
    SectionProps wide;
    // A page 1000 pt wide is offered as the page to import on. The package gives a page of its
    // own, which wins, so both imports end with the same width.
    wide.page_w = 1000;
    auto a = import("odt", out->value());
    auto b = import_on("odt", out->value(), wide);
    ASSERT_TRUE(a && a->ok() && b && b->ok());
    EXPECT_EQ(a->value().last_section->page_w, b->value().last_section->page_w);
    EXPECT_EQ(ffx::texts(from_doc(b->value(), false)), std::vector<std::string>{"hello"});
    auto bad = import("odt", "junk");
    // The format is known, so there is an answer, and the answer is an error: the bytes are no
    // package.
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->ok());
}

} // namespace
