// Sections, their header and footer stories, and the notes parts.
#include <gtest/gtest.h>

#include "read/story.hpp"
#include "read_support.hpp"

namespace {

using namespace read_support;
using scribola_doc::PartKind;
using scribola_doc::SectionProps;
namespace section = scribola_doc::section;

// Takes bare child markup, so each check can spell out just the elements it is about. The wrapper
// declares both the w and r prefixes, since header references carry r:id. read_sect_pr returns
// more than the properties; .first keeps the properties and drops the rest.
SectionProps sect(const std::string& inner) {
    auto el = scribola_docx::xml::parse(std::string("<w:sectPr xmlns:w=\"") + W_NS + "\" xmlns:r=\"" + R_NS + "\">" +
                                        inner + "</w:sectPr>");
    EXPECT_TRUE(el);
    return scribola_docx::read::read_sect_pr(*el).first;
}

// Joins the story's paragraphs with a bar and passes over blocks that are not paragraphs. The bar
// is added only once some text has been gathered, so a trailing empty paragraph shows ("foot" and
// an empty one give "foot|"), while leading empty ones leave no trace. An id with no story makes
// at() throw.
std::string story_text(const Document& d, std::uint32_t id) {
    std::string out;
    for (const auto& b : d.parts.at(id).blocks)
        if (const Paragraph* p = b->para())
            out += (out.empty() ? "" : "|") + p->plain_text();
    return out;
}

TEST(Sections, PageSetup) {
    // Sizes in the file are twentieths of a point: 15840 / 20 = 792 and 12240 / 20 = 612. There is
    // no w:orient here, so landscape has to follow from the width being larger than the height.
    auto wide = sect("<w:pgSz w:w=\"15840\" w:h=\"12240\"/>");
    EXPECT_EQ(wide.page_w, 792.0f);
    EXPECT_EQ(wide.page_h, 612.0f);
    EXPECT_TRUE(wide.landscape);
    // A stated orientation wins over the shape of the page.
    EXPECT_FALSE(sect("<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"portrait\"/>").landscape);
    // 200 would be a 10 point page. Such a width is not kept, and the page comes out at 612.
    EXPECT_EQ(sect("<w:pgSz w:w=\"200\"/>").page_w, 612.0f);

    // Each margin takes a different path: -1440 loses its sign (72), 100000 would be 5000 points
    // and is capped at 792, the page height when no size is given, "x" is no number and falls back
    // to 72, and 720 simply converts to 36.
    auto margins = sect("<w:pgMar w:top=\"-1440\" w:bottom=\"100000\" w:left=\"x\" w:gutter=\"720\"/>");
    EXPECT_EQ(margins.margin_top, 72.0f);
    EXPECT_EQ(margins.margin_bottom, 792.0f);
    EXPECT_EQ(margins.margin_left, 72.0f);
    EXPECT_EQ(margins.gutter, 36.0f);
    // Margins before the page size are capped by the size as read so far.
    EXPECT_EQ(sect("<w:pgMar w:top=\"20000\"/><w:pgSz w:w=\"20000\" w:h=\"20000\"/>").margin_top, 792.0f);

    // The column count is held between 1 and 45, and a negative space becomes 0.
    EXPECT_EQ(sect("<w:cols w:num=\"60\"/>").columns.count, 45u);
    EXPECT_EQ(sect("<w:cols w:num=\"0\" w:space=\"-5\"/>").columns, (section::Columns{1, 0, false, {}}));
    // The listed w:col elements decide the count, so three of them beat w:num="2". Widths and
    // spaces are converted to points (2880 is 144, 720 is 36), a missing space is 0 and the
    // negative width becomes 0.
    auto cols = sect("<w:cols w:num=\"2\" w:equalWidth=\"0\" w:sep=\"1\"><w:col w:w=\"2880\" w:space=\"720\"/>"
                     "<w:col w:w=\"1440\"/><w:col w:w=\"-10\"/></w:cols>").columns;
    EXPECT_EQ(cols.count, 3u);
    EXPECT_TRUE(cols.separator);
    EXPECT_EQ(cols.widths, (std::vector<std::pair<float, float>>{{144, 36}, {72, 0}, {0, 0}}));
    // With equal widths switched on, the listed columns are passed over and no widths are stored.
    EXPECT_TRUE(sect("<w:cols w:equalWidth=\"1\"><w:col w:w=\"2880\"/></w:cols>").columns.widths.empty());

    // w:countBy="500" is capped at 100.
    auto lines = sect("<w:lnNumType w:start=\"0\" w:countBy=\"500\" w:restart=\"newPage\"/>").line_numbers;
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (section::LineNumbering{100, 1, 0, section::LineNumberRestart::Page}));
    // page_num_set is true for an element without attributes. Once a format and a start are given
    // it stays false, and the values are found in their own fields.
    EXPECT_TRUE(sect("<w:pgNumType/>").page_num_set);
    auto roman = sect("<w:pgNumType w:fmt=\"lowerRoman\" w:start=\"3\"/>");
    EXPECT_FALSE(roman.page_num_set);
    EXPECT_EQ(roman.page_num_start, 3u);
    EXPECT_EQ(roman.page_num_format, section::NumFormat::LowerRoman);

    auto grid = sect("<w:docGrid w:type=\"lines\" w:linePitch=\"360\"/>").doc_grid;
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->type, section::DocGridType::Lines);
    EXPECT_EQ(grid->line_pitch, 18.0f);
    // An unknown grid type does not discard the grid: it is still present, with the default type.
    EXPECT_EQ(sect("<w:docGrid w:type=\"odd\" w:linePitch=\"0\"/>").doc_grid->type, section::DocGridType::Default);

    // Note numbering starts are clamped at both ends: 0 rises to 1 and 99999 drops to 32767.
    auto notes = sect("<w:footnotePr><w:numStart w:val=\"0\"/><w:numRestart w:val=\"eachPage\"/>"
                      "<w:numFmt w:val=\"upperRoman\"/><w:pos w:val=\"beneathText\"/></w:footnotePr>"
                      "<w:endnotePr><w:numStart w:val=\"99999\"/></w:endnotePr>");
    EXPECT_EQ(notes.footnote_pr.num_start, 1u);
    EXPECT_EQ(notes.footnote_pr.num_restart, section::NoteRestart::EachPage);
    EXPECT_EQ(notes.footnote_pr.num_fmt, section::NumFormat::UpperRoman);
    EXPECT_EQ(notes.footnote_pr.pos, section::NotePosition::BeneathText);
    EXPECT_EQ(notes.endnote_pr.num_start, 32767u);
    // The same number format that a section's footnotePr yields above is left unset when the
    // element is read on its own with false as the second argument. A change to that flag's
    // handling has to keep both results.
    auto el = scribola_docx::xml::parse(std::string("<w:footnotePr xmlns:w=\"") + W_NS +
                                        "\"><w:numFmt w:val=\"upperRoman\"/></w:footnotePr>");
    EXPECT_FALSE(scribola_docx::read::read_note_props(*el, false).num_fmt);

    auto misc = sect("<w:type w:val=\"oddPage\"/><w:vAlign w:val=\"both\"/><w:titlePg/><w:formProt w:val=\"0\"/>"
                     "<w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"double\"/></w:pgBorders>");
    EXPECT_EQ(misc.start, section::SectionStart::OddPage);
    EXPECT_EQ(misc.valign, section::SectionVAlign::Justify);
    EXPECT_TRUE(misc.title_page);
    // An explicit 0 reads as false, whereas titlePg above has no value and counts as on.
    EXPECT_EQ(misc.form_prot, false);
    ASSERT_TRUE(misc.page_borders);
    EXPECT_TRUE(misc.page_borders->borders.top);
}

TEST(Sections, BreaksHeadersAndFooters) {
    // The root is w:hdr even where this builds the footer part below. The story still has to come
    // out as a footer, so its kind can't be taken from the root element's name.
    auto header = [](const std::string& body) {
        return std::string("<w:hdr xmlns:w=\"") + W_NS + "\" xmlns:r=\"" + R_NS + "\">" + body + "</w:hdr>";
    };
    // h1 and h2 point at the same part, which lets the test see whether one part yields one story.
    // "bad" leads to a part that can't be parsed and "ext" to a target outside the package.
    std::string rels = rels_xml({{"h1", "header", "header1.xml"},
                                 {"h2", "header", "header1.xml"},
                                 {"h3", "header", "header2.xml"},
                                 {"f1", "footer", "footer1.xml"},
                                 {"bad", "header", "broken.xml"},
                                 {"ext", "header", "http://example.com/h.xml", "External"}});
    // In the first section "odd" stands for the default header, and the later default reference,
    // having no r:id, must not displace it. The last section names two defaults, h3 and then h2.
    // The sectPrChange holds no earlier properties.
    std::string body =
        "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"odd\" r:id=\"h1\"/><w:headerReference w:type=\"first\" "
        "r:id=\"bad\"/><w:headerReference w:type=\"even\" r:id=\"ext\"/><w:headerReference w:type=\"default\"/>"
        "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:sectPrChange w:id=\"9\" w:author=\"A\"/></w:sectPr></w:pPr>" +
        run("letter") + "</w:p><w:p>" + run("a4") + "</w:p>"
        "<w:sectPr><w:headerReference r:id=\"h3\"/><w:headerReference r:id=\"h2\"/><w:footerReference "
        "w:type=\"first\" r:id=\"f1\"/><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/></w:sectPr>";
    // footer1 contains a section whose footer reference leads back to footer1 through its own
    // relationships. Reading must end there and add no further story, which the count of four at
    // the end confirms.
    auto d = read_parts({{"word/document.xml", document_xml(body)},
                         {"word/_rels/document.xml.rels", rels},
                         {"word/header1.xml", header("<w:p>" + run("shared") + "</w:p>")},
                         {"word/header2.xml", header("<w:p>" + run("second") + "</w:p>")},
                         {"word/footer1.xml", header("<w:p>" + run("foot") + "</w:p><w:p><w:pPr><w:sectPr>"
                                                     "<w:footerReference r:id=\"self\"/></w:sectPr></w:pPr></w:p>")},
                         {"word/_rels/footer1.xml.rels", rels_xml({{"self", "footer", "footer1.xml"}})},
                         {"word/broken.xml", "<w:hdr"}});
    ASSERT_TRUE(d) << d.error().text();
    const auto& first = para(*d, 0);
    ASSERT_TRUE(first.section);
    const SectionProps& s1 = *first.section;
    EXPECT_EQ(s1.page_w, 612.0f);
    ASSERT_TRUE(s1.headers.default_ && s1.headers.first);
    // The even header is external, so there is nothing to read and no story is made.
    EXPECT_FALSE(s1.headers.even);
    EXPECT_EQ(story_text(*d, *s1.headers.default_), "shared");
    EXPECT_EQ(story_text(*d, *s1.headers.first), ""); // an unreadable part still gives a story
    ASSERT_TRUE(s1.fmt_change);
    // With no old sectPr inside the change, the earlier state is the default properties.
    EXPECT_EQ(s1.fmt_change->old, SectionProps{});

    const SectionProps& last = *d->last_section;
    EXPECT_TRUE(last.landscape);
    // 16838 / 20 = 841.9, which has no exact float value, hence the tolerance.
    EXPECT_NEAR(last.page_w, 841.9f, 0.01);
    // The later default reference wins; it shares the first section's story.
    EXPECT_EQ(last.headers.default_, s1.headers.default_);
    ASSERT_TRUE(last.footers.first);
    // The bar comes from the second footer paragraph, which holds section properties and no text.
    EXPECT_EQ(story_text(*d, *last.footers.first), "foot|");
    EXPECT_EQ(d->parts.at(*last.footers.first).kind, PartKind::Footer);
    // header1 (once), broken, header2, footer1: four stories.
    EXPECT_EQ(d->parts.size(), 4u);
}

TEST(Notes, SeparatorsNotesAndReferences) {
    // The ids and types cover what can go wrong: a second separator, a notice with no content, an
    // unknown type, an id that is no number, "2.0", which must match a reference to 2, and two
    // notes numbered 5. The end of bookmark 4 stands after its paragraph, directly in the note.
    auto notes = std::string("<w:footnotes xmlns:w=\"") + W_NS + "\">"
                 "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                 "<w:footnote w:type=\"separator\" w:id=\"-2\"><w:p>" + run("ignored") + "</w:p></w:footnote>"
                 "<w:footnote w:type=\"continuationNotice\" w:id=\"0\"/>"
                 "<w:footnote w:type=\"strange\" w:id=\"7\"/>"
                 "<w:footnote w:id=\"x\"><w:p>" + run("no id") + "</w:p></w:footnote>"
                 "<w:footnote w:id=\"2.0\"><w:p><w:r><w:footnoteRef/></w:r><w:bookmarkStart w:id=\"4\" w:name=\"n\"/>" +
                 run(" two") + "</w:p>"
                 "<w:bookmarkEnd w:id=\"4\"/></w:footnote>"
                 "<w:footnote w:id=\"5\"><w:p>" + run("first five") + "</w:p></w:footnote>"
                 "<w:footnote w:id=\"5\"/></w:footnotes>";
    std::string body = "<w:p>" + run("text") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>"
                       "<w:r><w:footnoteReference w:id=\"5\"/></w:r></w:p>";
    // The endnotes part is cut off in its first tag. The document must still open, and the part
    // adds no stories.
    auto d = read_parts({{"word/document.xml", document_xml(body)},
                         {"word/_rels/document.xml.rels", rels_xml({{"n", "footnotes", "footnotes.xml"},
                                                                    {"e", "endnotes", "endnotes.xml"}})},
                         {"word/footnotes.xml", notes},
                         {"word/endnotes.xml", "<w:endnotes"}});
    ASSERT_TRUE(d) << d.error().text();
    const auto& seps = *d->footnote_separators;
    ASSERT_TRUE(seps.separator && seps.continuation_notice);
    EXPECT_FALSE(seps.continuation_separator);
    // A single object means the first separator was kept: the second has just a text run, which
    // would leave no object in its paragraph.
    ASSERT_EQ((*seps.separator)[0]->para()->objects.size(), 1u);
    // The notice is empty in the file but still gets one block.
    EXPECT_EQ((*seps.continuation_notice).size(), 1u);

    const Paragraph& p = para(*d, 0);
    // The references are gathered in text order, so refs[0] is note 2 and refs[1] is note 5. The
    // ids serve as keys into d->parts below.
    std::vector<std::uint32_t> refs;
    for (const auto& o : p.objects)
        if (const auto* r = o.as<InlineObject::NoteRef>())
            refs.push_back(r->id);
    ASSERT_EQ(refs.size(), 2u);
    const Paragraph& two = *d->parts.at(refs[0]).blocks[0]->para();
    // plain_text leaves out the marks of inline objects, while the raw text checked further down
    // includes them.
    EXPECT_EQ(two.plain_text(), " two");
    ASSERT_EQ(two.objects.size(), 3u);
    EXPECT_TRUE(two.objects[0].is<InlineObject::NoteRef>()); // the note's own mark
    EXPECT_TRUE(two.objects[2].is<InlineObject::BookmarkEnd>()); // met after the paragraph
    // These three bytes are U+FFFC, the object replacement character that holds an inline object's
    // place in the text. Here it is the place of the bookmark end, which was moved to the
    // paragraph's end.
    EXPECT_EQ(two.text.substr(two.text.size() - 3), "\xEF\xBF\xBC");
    // The second note 5 is the one referenced; it is empty, so one empty paragraph.
    EXPECT_EQ(story_text(*d, refs[1]), "");
    // Notes 2, first 5, second 5.
    EXPECT_EQ(d->parts.size(), 3u);
}

} // namespace
