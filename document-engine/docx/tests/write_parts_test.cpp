/*
 * Builds small documents in the model, writes them and checks the resulting markup as text. Most
 * tests call assemble_parts, which gives a list of part names with their bytes, then pick a part
 * with part() and search it with has(). Others call a single stage directly, such as the writers
 * for styles, numbering, media names, math or the 2003 XML format. Several also send the document
 * through write_as and the reader and compare the model that comes back. A test often changes its
 * document and writes it again, so its later checks rest on the earlier edits.
 */
#include <gtest/gtest.h>

#include "scribola_docx/math.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"
#include "test_peer/warnings.hpp"
#include "write/ctx.hpp"

namespace {

using scribola_doc::CharProps;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::styles::Style;
using scribola_doc::styles::StyleKind;
using scribola_docx::Flavor;
namespace w = scribola_docx::write;

// Gives a part's bytes, or a marker starting with "<missing" when the list has no such part. A
// failed has() check then prints the missing name, and tests for absence compare the marker or its
// first eight characters. An EXPECT_FALSE on has() also holds for a missing part, so it says
// nothing about the part being there.
std::string part(const w::PartList& parts, std::string_view name) {
    for (const auto& [n, b] : parts)
        if (n == name)
            return b;
    return "<missing " + std::string(name) + ">";
}

bool has(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// Replaces whatever body a new document starts with, so tests can count on exactly one paragraph,
// "Body", in front of what they append.
Document empty_doc() {
    Document d = Document::new_();
    d.body.clear();
    d.body.push_back(scribola_doc::para_block(Paragraph::with_text("Body", {})));
    return d;
}

// Adds a story of one paragraph and returns its part id, the value that note references and
// comments hold to point at their text.
std::uint32_t add_story(Document& d, scribola_doc::PartKind kind, std::string_view text) {
    scribola_doc::Blocks blocks;
    blocks.push_back(scribola_doc::para_block(Paragraph::with_text(text, {})));
    return d.add_part(kind, std::move(blocks));
}

TEST(WriteParts, PlainDocumentHasItsPartsInOrderAndEachParses) {
    Document d = empty_doc();
    auto parts = w::assemble_parts(d, Flavor::Document);
    std::vector<std::string> names;
    for (const auto& [n, b] : parts) {
        names.push_back(n);
        EXPECT_TRUE(scribola_docx::xml::parse(b, {}, true)) << n;
    }
    // The whole list is compared, so an added, lost or moved part shows up here. A document
    // without notes, lists, comments or custom properties must not bring parts for them.
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                               "word/_rels/document.xml.rels", "word/styles.xml", "word/settings.xml",
                                               "word/theme/theme1.xml", "docProps/core.xml", "docProps/app.xml"}));
    std::string rels = part(parts, "word/_rels/document.xml.rels");
    // The main part's relationships are numbered from rId1, and the styles come first.
    EXPECT_TRUE(has(rels, R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles")"))
        << rels;
    EXPECT_TRUE(has(part(parts, "_rels/.rels"), "docProps/core.xml"));
    std::string settings = part(parts, "word/settings.xml");
    EXPECT_TRUE(has(settings, R"(<w:zoom w:percent="100"/><w:doNotTrackMoves/>)") ||
                has(settings, R"(<w:zoom w:percent="100"/>)"))
        << settings;
    EXPECT_TRUE(has(settings, R"(<w:characterSpacingControl w:val="doNotCompress"/><w:footnotePr>)")) << settings;
    EXPECT_TRUE(has(part(parts, "word/theme/theme1.xml"), R"(<a:accent1><a:srgbClr val="156082"/></a:accent1>)"));
}

// The sheet is made of styles that each need a decision: which one is the default, how a built-in
// name is spelled, what a style of its kind may hold and which values go out of range.
TEST(WriteParts, StylesDefaultsNamesAndLatentStyles) {
    scribola_doc::StyleSheet sheet = scribola_doc::StyleSheet::empty();
    auto style = [](std::string id, std::string name, StyleKind kind) {
        Style s;
        s.id = std::move(id);
        s.name = std::move(name);
        s.kind = kind;
        return s;
    };
    sheet.styles.push_back(style("Normal", "Normal", StyleKind::Paragraph));
    Style flagged = style("Body", "Body", StyleKind::Paragraph);
    // Body carries the flag, so it is written with w:default and the style called Normal is not:
    // its name gives it no claim once another paragraph style is flagged.
    flagged.default_ = true;
    sheet.styles.push_back(flagged);
    // No character style is flagged, so this one becomes the default of its kind. Its empty name
    // is filled from the id, as happens to Header below, which is then written in lower case.
    sheet.styles.push_back(style("DefaultParagraphFont", "", StyleKind::Character));
    sheet.styles.push_back(style("Header", "", StyleKind::Paragraph));
    // Not all names are respelled: "TOC 3" becomes "toc 3", while "HEADING 2" and "Heading 10" are
    // written as they stand.
    sheet.styles.push_back(style("H2", "HEADING 2", StyleKind::Paragraph));
    sheet.styles.push_back(style("H10", "Heading 10", StyleKind::Paragraph));
    sheet.styles.push_back(style("Toc", "TOC 3", StyleKind::Paragraph));
    Style chr = style("Strong", "Strong", StyleKind::Character);
    // A character style can't hold paragraph properties, so keep_next must vanish: the expected
    // text goes from the visibility flags straight to w:rPr.
    chr.para.keep_next = true;
    chr.chr.bold = true;
    chr.hidden = true;
    sheet.styles.push_back(chr);
    Style grid = style("Grid", "Grid", StyleKind::Table);
    scribola_doc::styles::TableStyleParts t;
    // Out of range on purpose: the band size is brought down to 1000 in the output.
    t.band_size = 5000;
    scribola_doc::styles::PartFormat whole;
    // Borders that are set but hold no sides still give an element, an empty w:tblBorders, rather
    // than nothing.
    whole.borders = scribola_doc::props::Borders{};
    t.set_part(scribola_doc::styles::TablePart::WholeTable, whole);
    scribola_doc::styles::PartFormat first;
    // The colour is written as two hex digits for each channel with leading zeros kept, so 0x0A,
    // 0xBC, 0x01 becomes 0ABC01.
    first.fill = scribola_doc::props::Rgb{0x0A, 0xBC, 0x01};
    t.set_part(scribola_doc::styles::TablePart::FirstRow, first);
    grid.table = t;
    sheet.styles.push_back(grid);
    sheet.latent_styles = R"(<w:latentStyles w:defQFormat="0"><w:lsdException w:name="Normal"/></w:latentStyles>)";

    std::string out = w::write_styles(sheet);
    EXPECT_TRUE(scribola_docx::xml::parse(out, {}, true)) << out;
    // w:sz counts half-points, so 22 is a default size of 11 points, written although the sheet
    // sets no size itself.
    EXPECT_TRUE(has(out, R"(<w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault>)")) << out;
    // Latent styles have a fixed place in the schema, right after the document defaults and before
    // the first style.
    EXPECT_TRUE(has(out, R"(</w:docDefaults><w:latentStyles w:defQFormat="0">)"));
    for (std::string_view want : {
             R"(<w:style w:type="paragraph" w:styleId="Normal" w:customStyle="1"><w:name w:val="Normal"/>)",
             R"(<w:style w:type="paragraph" w:styleId="Body" w:default="1" w:customStyle="1">)",
             R"(<w:style w:type="character" w:styleId="DefaultParagraphFont" w:default="1" w:customStyle="1"><w:name w:val="DefaultParagraphFont"/>)",
             R"(w:styleId="Header" w:customStyle="1"><w:name w:val="header"/>)",
             R"(<w:name w:val="HEADING 2"/>)",
             R"(<w:name w:val="Heading 10"/>)",
             R"(<w:name w:val="toc 3"/>)",
             R"(<w:name w:val="Strong"/><w:semiHidden/><w:unhideWhenUsed/><w:rPr><w:b/></w:rPr></w:style>)",
             R"(<w:tblPr><w:tblStyleRowBandSize w:val="1000"/><w:tblBorders></w:tblBorders></w:tblPr><w:tblStylePr w:type="firstRow"><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="0ABC01"/></w:tcPr></w:tblStylePr></w:style>)",
         })
        EXPECT_TRUE(has(out, want)) << want << "\n" << out;

    // Damaged latent styles would make the part unreadable: they are left out.
    for (std::string bad : {"<w:latentStyles>", "<w:latentStyles/></w:styles><w:x/>", "<x:latentStyles/>"}) {
        // The three strings are an element that isn't closed, one that closes w:styles early and
        // goes on behind it, and one with a foreign prefix. Each is dropped with one warning, and
        // the rest of the part must still parse.
        sheet.latent_styles = bad;
        test_peer::take_warnings();
        std::string written = w::write_styles(sheet);
        EXPECT_FALSE(has(written, bad)) << bad;
        EXPECT_TRUE(scribola_docx::xml::parse(written, {}, true)) << bad;
        EXPECT_EQ(test_peer::take_warnings().size(), 1u) << bad;
    }
}

// Feeds the numbering writer values beyond what the format allows and checks how they are cut,
// clamped or dropped.
TEST(WriteParts, NumberingDefinitionsAndInstances) {
    Document d = empty_doc();
    auto& n = d.numbering.mut();
    n.abstracts.clear();
    n.nums.clear();
    scribola_doc::Numbering::AbstractNum one;
    one.id = 0;
    one.nsid = "ABCD0001";
    // Word has nine list levels, 0 to 8. Of these twelve, the last three must not be written, so
    // w:ilvl="9" may not appear.
    one.levels.resize(12);
    // Not restarting wins over the restart level set next to it: w:lvlRestart is written as 0, not
    // 3.
    one.levels[0].restart = false;
    one.levels[0].restart_after = 3;
    // Ten is no level that level 1 could restart after, so no w:lvlRestart is written and
    // w:lvlText follows the number format directly.
    one.levels[1].restart_after = 10;
    // Points become twentieths: 36 * 20 = 720 for the indent. A negative hanging indent is a
    // first-line indent, so -18 gives firstLine 360. The tab would be 2000 * 20 = 40000 and is
    // held at 31680.
    one.levels[1].indent = 36;
    one.levels[1].hanging = -18;
    one.levels[1].tab = 2000;
    // An empty level text is still written as an empty w:lvlText.
    one.levels[2].text = "";
    one.levels[2].suffix = scribola_doc::Numbering::LevelSuffix::Nothing;
    scribola_doc::Numbering::AbstractNum two;
    two.id = 1;
    // The same nsid as in the first definition. It may appear once in the part, so this definition
    // goes out without one, and with its single level it becomes singleLevel.
    two.nsid = "ABCD0001";
    two.levels.resize(1);
    n.abstracts = {one, two};
    scribola_doc::Numbering::Num num;
    num.id = 1;
    num.abstract_id = 0;
    // Level 12 is brought down to 8 and meets the entry that is already there. One override comes
    // out for level 8, with start value 4 rather than 9. Level 0 comes last to show that the input
    // need not be sorted.
    num.start_overrides = {{12, 4}, {8, 9}, {0, 2}};
    // An override of a whole level wraps a complete w:lvl, unlike a start override, which holds
    // just the number.
    num.level_overrides = {{1, scribola_doc::Numbering::Level{}}};
    n.nums = {num};
    std::string out = w::write_numbering(d);
    EXPECT_TRUE(scribola_docx::xml::parse(out, {}, true)) << out;
    auto count = [&](std::string_view piece) {
        std::size_t k = 0;
        for (auto at = out.find(piece); at != std::string::npos; at = out.find(piece, at + 1))
            ++k;
        return k;
    };
    EXPECT_EQ(count(R"(<w:nsid w:val="ABCD0001"/>)"), 1u);
    EXPECT_TRUE(has(out, R"(<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="singleLevel"/>)")) << out;
    EXPECT_TRUE(has(out, R"(<w:multiLevelType w:val="multilevel"/>)"));
    EXPECT_EQ(count("<w:lvl w:ilvl=\"9\""), 0u);
    EXPECT_TRUE(has(out, R"(<w:numFmt w:val="decimal"/><w:lvlRestart w:val="0"/><w:lvlText)")) << out;
    EXPECT_TRUE(has(out, R"(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText)")) << out;
    EXPECT_TRUE(has(out, R"(<w:tabs><w:tab w:val="num" w:pos="31680"/></w:tabs><w:ind w:left="720" w:firstLine="360"/>)"));
    EXPECT_TRUE(has(out, R"(<w:suff w:val="nothing"/><w:lvlText w:val=""/>)"));
    EXPECT_TRUE(has(out, R"(<w:lvlOverride w:ilvl="0"><w:startOverride w:val="2"/></w:lvlOverride>)"));
    EXPECT_TRUE(has(out, R"(<w:lvlOverride w:ilvl="1"><w:lvl w:ilvl="1">)"));
    EXPECT_TRUE(has(out, R"(<w:lvlOverride w:ilvl="8"><w:startOverride w:val="4"/></w:lvlOverride>)")) << out;
    EXPECT_EQ(count("<w:lvlOverride w:ilvl=\"8\">"), 1u);
}

TEST(WriteParts, NotesTakeTheirIdsAndMarks) {
    // Runs once without and once with a continuation notice. The separators take ids -1 and 0. A
    // notice takes 1 and pushes the notes themselves from 1 and 2 to 2 and 3.
    for (bool notice : {false, true}) {
        Document d = empty_doc();
        std::uint32_t a = add_story(d, scribola_doc::PartKind::Footnote, "Note A");
        std::uint32_t b = add_story(d, scribola_doc::PartKind::Footnote, "Note B");
        if (notice) {
            scribola_doc::Blocks blocks;
            blocks.push_back(scribola_doc::para_block(Paragraph::with_text("Continued", {})));
            d.footnote_separators.mut().continuation_notice = std::move(blocks);
        }
        Paragraph p = Paragraph::with_text("x", {});
        // Note B is referenced first and again at the end. Ids follow the first reference and not
        // the order in which the notes were made, so B gets the first id and A the second.
        ASSERT_TRUE(p.insert_object(1, InlineObject(InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, b, ""}), {}));
        // A mark of its own replaces the automatic number: the reference says that a custom mark
        // follows, and the "*" is written as text behind it. The position is taken from
        // p.text.size() again for each insertion, so the object lands at the end whatever the one
        // before added.
        ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, a, "*"}), {}));
        ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, b, ""}), {}));
        d.body.push_back(scribola_doc::para_block(p));
        auto parts = w::assemble_parts(d, Flavor::Document);
        std::string body = part(parts, "word/document.xml"), notes = part(parts, "word/footnotes.xml");
        std::string first = notice ? "2" : "1", second = notice ? "3" : "2";
        EXPECT_TRUE(has(body, "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"" +
                                  first + "\"/></w:r>"))
            << body;
        EXPECT_TRUE(has(body, "<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"" + second +
                                  "\"/><w:t xml:space=\"preserve\">*</w:t>"))
            << body;
        // The note's text starts with a run holding the note's own number, which the writer adds;
        // the model's paragraph has just "Note B".
        EXPECT_TRUE(has(notes, "<w:footnote w:id=\"" + first +
                                   "\"><w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>"
                                   "<w:r><w:t xml:space=\"preserve\">Note B</w:t>"))
            << notes;
        EXPECT_TRUE(has(notes, R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:r><w:separator/></w:r></w:p></w:footnote>)"));
        // The comparison with notice checks both runs at once: the entry must be there with a
        // notice and absent without one.
        EXPECT_EQ(has(notes, R"(<w:footnote w:type="continuationNotice" w:id="1">)"), notice);
        std::string settings = part(parts, "word/settings.xml");
        // The settings list the separator notes too and have to name the same ids as the notes
        // part, including the notice when there is one.
        EXPECT_TRUE(has(settings, std::string(R"(<w:footnote w:id="-1"/><w:footnote w:id="0"/>)") +
                                      (notice ? R"(<w:footnote w:id="1"/>)" : "") + "</w:footnotePr>"))
            << settings;
        // Without endnotes there is no endnotes part, so the whole marker text is expected.
        EXPECT_EQ(part(parts, "word/endnotes.xml"), "<missing word/endnotes.xml>");

        // What we wrote reads back as two notes with their texts.
        auto bytes = w::write_as(d, Flavor::Document);
        ASSERT_TRUE(bytes);
        auto back = scribola_docx::read::read(*bytes);
        ASSERT_TRUE(back) << back.error().text();
        std::vector<std::string> texts;
        for (const auto& blk : back->body)
            if (const auto* q = blk->para())
                for (const auto& o : q->objects)
                    if (const auto* r = o.as<InlineObject::NoteRef>()) {
                        // The text read back may begin with the note's own mark, so the comparison
                        // starts at the word "Note".
                        const auto& story = back->parts.at(r->id).blocks.front()->para()->plain_text();
                        texts.push_back(story.substr(story.find("Note")));
                    }
        // Three texts for two notes, because B is referenced twice and both references must lead
        // to the same story.
        EXPECT_EQ(texts, (std::vector<std::string>{"Note B", "Note A", "Note B"}));
    }
}

// Covers the four comment parts, which refer to one another by id, and then the privacy switches
// on the same document.
TEST(WriteParts, CommentsThreadsDurableIdsAndPrivacy) {
    Document d = empty_doc();
    auto& comments = d.comments.mut();
    // The first two are usable once upper-cased, stripped of the plus sign and padded to eight
    // digits. The others are zero, a value with the top bit set, no hex number, nine digits long,
    // and a repeat of the first. These five get generated ids, 10000001 to 10000005.
    const char* durable[] = {"1a2b", "+0000ABCD", "0", "80000000", "xyz", "123456789", "1a2b"};
    for (std::uint32_t i = 0; i < 7; ++i) {
        scribola_doc::CommentInfo c;
        // The first comment has no author or initials: it is written with the author "Unknown" and
        // without a w:initials attribute.
        c.author = i == 0 ? "" : "Ann Author";
        c.initials = i == 0 ? "" : "AA";
        c.date = "2024-05-01T10:00:00Z";
        c.date_utc = "2024-05-01T08:00:00Z";
        c.durable_id = durable[i];
        c.part = add_story(d, scribola_doc::PartKind::Comment, "Comment " + std::to_string(i));
        // Five is the key of the comment made for i = 0, so the second comment is a reply to the
        // first.
        if (i == 1)
            c.parent = 5;
        c.resolved = i == 1;
        // The keys run 5, 7, 9 and so on up to 17, so w:id has to come from the key and can't be a
        // running position.
        comments[i * 2 + 5] = c;
    }
    auto parts = w::assemble_parts(d, Flavor::Document);
    std::string c = part(parts, "word/comments.xml");
    EXPECT_TRUE(has(c, R"(<w:comment w:id="5" w:author="Unknown" w:date="2024-05-01T10:00:00Z">)")) << c;
    EXPECT_TRUE(has(c, R"(<w:comment w:id="7" w:author="Ann Author" w:date="2024-05-01T10:00:00Z" w:initials="AA">)"));
    EXPECT_TRUE(has(c, R"(<w:p w14:paraId="10000001" w14:textId="77777777">)")) << c;
    std::string ex = part(parts, "word/commentsExtended.xml");
    // The reply points at its parent by paragraph id, not by comment id. Paragraph ids start at
    // 10000001 with the first comment; generated durable ids start at the same value but are
    // counted on their own.
    EXPECT_TRUE(has(ex, R"(<w15:commentEx w15:paraId="10000002" w15:paraIdParent="10000001" w15:done="1"/>)")) << ex;
    std::string ids = part(parts, "word/commentsIds.xml");
    std::vector<std::string> got;
    for (auto at = ids.find("w16cid:durableId=\""); at != std::string::npos; at = ids.find("w16cid:durableId=\"", at + 1))
        got.push_back(ids.substr(at + 18, 8));
    EXPECT_EQ(got, (std::vector<std::string>{"00001A2B", "0000ABCD", "10000001", "10000002", "10000003", "10000004",
                                             "10000005"}));
    EXPECT_TRUE(has(part(parts, "word/commentsExtensible.xml"), R"(w16cex:dateUtc="2024-05-01T08:00:00Z")"));

    // Both privacy switches: no name in comments, revisions or properties, and
    // no date in comments or revisions (the document's own dates stay).
    auto& s = d.settings.mut();
    s.remove_personal_info = true;
    s.remove_date_time = true;
    d.core.mut().creator = "Ann Author";
    d.core.mut().last_modified_by = "Ann Author";
    d.core.mut().created = "2024-05-01T10:00:00Z";
    d.core.mut().modified = "2024-05-02T10:00:00Z";
    d.revisions.mut().push_back({scribola_doc::Revision::Kind::Insert, "Ann Author", "2024-05-01T10:00:00Z", std::nullopt});
    CharProps ins;
    // The character property holds an index into d.revisions, so it must be computed after the
    // revision was added.
    ins.ins = static_cast<std::uint32_t>(d.revisions->size() - 1);
    d.body.push_back(scribola_doc::para_block(Paragraph::with_text("inserted", ins)));
    for (const auto& [name, bytes] : w::assemble_parts(d, Flavor::Document)) {
        EXPECT_FALSE(has(bytes, "Ann Author")) << name;
        // One comparison covers both directions: the date prefix must appear in the core
        // properties and in no other part. It matches 2024-05-01 as well as 2024-05-02.
        EXPECT_EQ(has(bytes, "2024-05-0"), name == "docProps/core.xml") << name;
        EXPECT_FALSE(has(bytes, "w:initials=\"AA\"")) << name;
    }
}

// The received settings are merged with those of the model: the model decides on what it knows,
// and the rest stays in place and in order.
TEST(WriteParts, SettingsMergeKeepsWhatTheModelDoesNotHold) {
    const std::string root = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
    std::string kept = root +
                       R"(<w:zoom w:percent="75"/><w:proofState w:spelling="clean"/><w:trackRevisions/>)"
                       R"(<w:mailMerge><w:dataSource r:id="rId9"/></w:mailMerge><w:compat><w:useFELayout/>)"
                       R"(<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="14"/></w:compat>)"
                       R"(<w:rsids><w:rsidRoot w:val="00A1"/></w:rsids></w:settings>)";
    Document d = empty_doc();
    // The settings part as it was received is kept under this key, and assemble_parts uses it as
    // the base of the new part.
    d.passthrough["scribola:settings.orig"] = scribola_doc::Bytes(std::vector<std::uint8_t>(kept.begin(), kept.end()));
    std::string out = part(w::assemble_parts(d, Flavor::Document), "word/settings.xml");
    EXPECT_EQ(out.substr(0, root.size()), root);
    // Zoom and proofing state come from the received text. The tab stop is the model's and is put
    // in at its place in the element order.
    EXPECT_TRUE(has(out, R"(<w:zoom w:percent="75"/><w:proofState w:spelling="clean"/><w:defaultTabStop w:val="720"/>)"))
        << out;
    // The model holds change tracking, and it is off in this document, so the received switch must
    // go.
    EXPECT_FALSE(has(out, "w:trackRevisions"));
    // The mail merge refers through rId9 to a relationship of the package it came from, which has
    // no counterpart in the new one.
    EXPECT_FALSE(has(out, "mailMerge"));
    // Inside w:compat the merge works child by child: w:useFELayout stays, while the compatibility
    // mode of 14 is replaced by 15 and not written a second time.
    EXPECT_TRUE(has(out, R"(<w:compat><w:useFELayout/><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat><w:rsids>)"))
        << out;
    EXPECT_TRUE(has(out, R"(</w:endnotePr><w:compat>)"));

    // An empty self-closed w:compat has no children to keep, so the other argument comes back
    // unchanged.
    EXPECT_EQ(*w::merge_compat("<w:compat/>", R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:val="15"/></w:compat>)"),
              R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:val="15"/></w:compat>)");

    // Kept settings that do not parse, or whose root lacks a prefix the new
    // settings need, give way to the fresh settings.
    for (std::string bad : {root + R"(<w:zoom w:percent="75"/><w:docVars><w:docVar w:name="a"></w:docVars></w:settings>)",
                            std::string(R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:zoom w:percent="75"/></w:settings>)")}) {
        d.passthrough["scribola:settings.orig"] = scribola_doc::Bytes(std::vector<std::uint8_t>(bad.begin(), bad.end()));
        // Math properties are written with the m prefix, which neither of the two kept roots
        // declares. The fresh settings have to declare it for the part to parse.
        d.settings.mut().math = scribola_doc::math::MathProps{};
        std::string written = part(w::assemble_parts(d, Flavor::Document), "word/settings.xml");
        EXPECT_TRUE(scribola_docx::xml::parse(written, {}, true)) << written;
        // 100 instead of the received 75 shows that nothing of the damaged settings was used.
        EXPECT_TRUE(has(written, R"(<w:zoom w:percent="100"/>)")) << written;
        EXPECT_TRUE(has(written, "<m:mathPr>")) << written;
    }
}

TEST(WriteParts, DocumentProperties) {
    Document d = empty_doc();
    auto& core = d.core.mut();
    core.title = "A & B";
    core.revision = 7;
    // The property without a name is skipped and takes no pid, so Raw gets the first one, 2.
    // Broken and NotText are dropped, one for its missing end tag and one for a byte that isn't
    // UTF-8, but they use up 3 and 4: Count has 5 and Flag 6. The type "Int" isn't recognised, so
    // its value is written as a string.
    d.custom_props = {{"", "lpwstr", "skipped"},
                      {"Raw", "raw", "<vt:lpwstr>ok</vt:lpwstr>"},
                      {"Broken", "raw", "<vt:lpwstr>"},
                      {"NotText", "raw", "<vt:lpwstr><![CDATA[\xff]]></vt:lpwstr>"},
                      {"Count", "Int", "3"},
                      {"Flag", "bool", "true"}};
    // One property to a line, name and value split by a tab. The second company is the same name
    // in another case and is ignored, and the line without a tab gives nothing. HyperlinkBase
    // stands on the ninth line and is not written, so the output ends after Manager.
    std::string kept = "Company\tA&B\ncompany\tlower\nManager\tM\nX\n\n\n\n\nHyperlinkBase\tninth";
    d.passthrough["scribola:app.kept"] = scribola_doc::Bytes(std::vector<std::uint8_t>(kept.begin(), kept.end()));
    auto parts = w::assemble_parts(d, Flavor::Document);
    std::string c = part(parts, "docProps/core.xml"), app = part(parts, "docProps/app.xml"),
                custom = part(parts, "docProps/custom.xml");
    EXPECT_TRUE(has(c, "<dc:title>A &amp; B</dc:title><cp:revision>7</cp:revision>")) << c;
    // The closing tag is part of the expected text, which proves that nothing follows Manager.
    EXPECT_TRUE(has(app, "<Company>A&amp;B</Company><Manager>M</Manager></Properties>")) << app;
    EXPECT_TRUE(has(custom, R"(pid="2" name="Raw"><vt:lpwstr>ok</vt:lpwstr></property>)")) << custom;
    EXPECT_FALSE(has(custom, "Broken"));
    EXPECT_FALSE(has(custom, "NotText")) << custom;
    EXPECT_TRUE(has(custom, R"(pid="5" name="Count"><vt:lpwstr>3</vt:lpwstr>)")) << custom;
    EXPECT_TRUE(has(custom, R"(pid="6" name="Flag"><vt:bool>true</vt:bool>)"));
    // An optional part also needs its entry in the content types, or a reader couldn't tell what
    // it is.
    EXPECT_TRUE(has(part(parts, "[Content_Types].xml"), R"(<Override PartName="/docProps/custom.xml")"));

    // Removing personal data and dates leaves the document's own dates.
    core.creator = "Ann";
    core.created = "2024-01-02T03:04:05Z";
    core.modified = "2024-02-03T04:05:06Z";
    auto& settings = d.settings.mut();
    settings.remove_personal_info = settings.remove_date_time = true;
    c = part(w::assemble_parts(d, Flavor::Document), "docProps/core.xml");
    // The creator is personal and goes, while the two dates below are facts about the document and
    // stay even with remove_date_time set.
    EXPECT_FALSE(has(c, "Ann")) << c;
    EXPECT_TRUE(has(c, R"(<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-02T03:04:05Z</dcterms:created>)"
                       R"(<dcterms:modified xsi:type="dcterms:W3CDTF">2024-02-03T04:05:06Z</dcterms:modified>)"))
        << c;
}

} // namespace

namespace {

// The 2003 format is one XML file instead of a package. The writer has to fold notes, comments,
// numbering and properties into it and give many elements their older names.
TEST(WriteWordml2003, ConvertsTheAssembledParts) {
    Document d = empty_doc();
    // The spaces around the title are there to be trimmed: the output holds "Report".
    d.core.mut().title = "  Report  ";
    d.core.mut().revision = 7;
    CharProps bold;
    bold.bold = true;
    // Twelve points are 24 half-points, written as w:sz-cs, the older name of w:szCs.
    bold.size_cs = 12;
    Paragraph p = Paragraph::with_text("Bold", bold);
    std::uint32_t note = add_story(d, scribola_doc::PartKind::Footnote, "The note");
    // Both references lead to the same note. In this format the note text sits at the reference
    // itself, so one of them carries the text and the other gets an empty w:footnote.
    ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, note, ""}), {}));
    ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, note, ""}), {}));
    // Number 1 at level 0 becomes w:ilfo 1 and w:ilvl 0, and the w:list written for the instance
    // must carry the same 1.
    p.props.numbering = scribola_doc::props::NumRef{1, 0};
    d.body.push_back(scribola_doc::para_block(p));
    scribola_doc::CommentInfo c;
    c.author = "Ann";
    c.part = add_story(d, scribola_doc::PartKind::Comment, "A remark");
    // The comment is stored under key 3 but written with aml:id 0: annotations get numbers of
    // their own here.
    d.comments.mut()[3] = c;
    Paragraph q = Paragraph::with_text("seen", {});
    ASSERT_TRUE(q.insert_object(0, InlineObject(InlineObject::CommentStart{3}), {}));
    ASSERT_TRUE(q.insert_object(q.text.size(), InlineObject(InlineObject::CommentEnd{3}), {}));
    d.body.push_back(scribola_doc::para_block(q));
    auto& n = d.numbering.mut();
    n.abstracts.clear();
    n.nums.clear();
    scribola_doc::Numbering::AbstractNum a;
    a.levels.resize(1);
    // Formats are written as numbers in this version, and lower-case letters are 4.
    a.levels[0].format = scribola_doc::NumFormat::LowerLetter;
    n.abstracts.push_back(a);
    n.nums.push_back({1, 0, {}, {}});

    auto out = scribola_docx::wordml2003_write::write(d);
    ASSERT_TRUE(out) << out.error().text();
    const std::string& x = *out;
    // The 99 bytes are the XML declaration, 56 with its newline, and the mso-application
    // instruction, 43 with its newline. Windows uses the latter to open the file in Word and not
    // as plain XML.
    EXPECT_EQ(x.substr(0, 99), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<?mso-application progid=\"Word.Document\"?>\n");
    EXPECT_TRUE(scribola_docx::xml::parse(x, {}, true)) << x;
    for (std::string_view want : {
             "<o:DocumentProperties><o:Title>Report</o:Title><o:Revision>7</o:Revision>",
             "<w:b/><w:sz-cs w:val=\"24\"/>",
             "<w:listPr><w:ilvl w:val=\"0\"/><w:ilfo w:val=\"1\"/></w:listPr>",
             "<w:listDef w:listDefId=\"0\"><w:plt w:val=\"SingleLevel\"/>",
             "<w:nfc w:val=\"4\"/>",
             "<w:list w:ilfo=\"1\"><w:ilst w:val=\"0\"/></w:list>",
             "The note</w:t>",
             "<w:footnote/></w:r>",
             "w:type=\"Word.Comment.Start\"",
             "<aml:annotation aml:id=\"0\" w:type=\"Word.Comment.End\"/>",
             "aml:author=\"Ann\" w:type=\"Word.Comment\"><aml:content>",
             "<w:docPr><w:view w:val=\"print\"/><w:zoom w:percent=\"100\"/></w:docPr><w:body><wx:sect>",
             "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>",
         })
        EXPECT_TRUE(has(x, want)) << want << "\n" << x;
    // These belong to the newer format and must not leak through the conversion.
    for (std::string_view gone : {"w14:", "w:docDefaults", "<w:sectPr><w:footnotePr"})
        EXPECT_FALSE(has(x, gone)) << gone;
    // The comment is placed once though its range has two markers.
    std::size_t comments = 0;
    // The closing quote is part of the search text, so Word.Comment.Start and Word.Comment.End
    // don't count.
    for (auto at = x.find("Word.Comment\""); at != std::string::npos; at = x.find("Word.Comment\"", at + 1))
        ++comments;
    EXPECT_EQ(comments, 1u);
}

} // namespace

namespace {

// The table of contents: the model holds its field in the heading paragraph;
// the file opens the field at the first entry and closes it after the last,
// inside a document-part control, and reads back as it was.
TEST(WriteParts, TableOfContentsFieldSpansItsEntries) {
    // Builds a heading that ends in the field, followed by two entries. It returns a value, so the
    // insertion is checked with EXPECT and not with ASSERT, which needs a function returning void.
    auto toc = [](std::string_view heading_text) {
        scribola_doc::Blocks blocks;
        Paragraph heading = Paragraph::with_text(heading_text, {});
        heading.props.style = "TOCHeading";
        InlineObject field(InlineObject::Field{"TOC \\o \"1-3\" \\h", "", false, true, false, ""});
        EXPECT_TRUE(heading.insert_object(heading.text.size(), field, {}));
        blocks.push_back(scribola_doc::para_block(heading));
        for (const char* entry : {"One", "Two"}) {
            Paragraph p = Paragraph::with_text(entry, {});
            p.props.style = "TOC1";
            blocks.push_back(scribola_doc::para_block(p));
        }
        return blocks;
    };
    Document d = empty_doc();
    d.body = toc("Contents");
    d.body.push_back(scribola_doc::para_block(Paragraph::with_text("Body", {})));
    // The same contents go into a header, this time with an empty heading, to compare the
    // treatment outside the main text.
    std::uint32_t header = d.add_part(scribola_doc::PartKind::Header, toc(""));
    d.last_section.mut().headers.default_ = header;

    auto parts = w::assemble_parts(d, Flavor::Document);
    std::string x = part(parts, "word/document.xml");
    const std::string sdt = "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
                            "<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>";
    auto at = [&](std::string_view what) { return x.find(what); };
    // find gives npos, the largest size_t, for missing text. A less-than check with such a value
    // on its right would pass, so the control and the heading are checked for presence first.
    ASSERT_NE(at(sdt), std::string::npos) << x;
    ASSERT_NE(at("Contents"), std::string::npos);
    // Nothing of the field in the heading; its opening leads the first entry,
    // its end closes the last, and the control ends before the body goes on.
    EXPECT_LT(at(sdt), at("Contents"));
    EXPECT_LT(at("Contents"), at("w:fldCharType=\"begin\""));
    EXPECT_LT(at("w:fldCharType=\"begin\""), at(">One<"));
    EXPECT_LT(at("w:fldCharType=\"separate\""), at(">One<"));
    EXPECT_TRUE(has(x, "<w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r>")) << x;
    // The end of the field goes into the last entry's own paragraph, behind its text, and the
    // control closes right after that paragraph.
    EXPECT_TRUE(has(x, ">Two</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:sdtContent></w:sdt>"))
        << x;
    EXPECT_LT(at("</w:sdt>"), at(">Body<"));
    // A header's table of contents keeps its field where it is, unwrapped.
    std::string h = part(parts, "word/header1.xml");
    EXPECT_FALSE(has(h, "docPartObj")) << h;
    // In the header the field's end comes before the first entry, so the whole field stays in the
    // heading paragraph.
    EXPECT_LT(h.find("w:fldCharType=\"end\""), h.find(">One<")) << h;

    auto bytes = w::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    // Heading, two entries and "Body": the control adds no block of its own when it is read back.
    ASSERT_EQ(back->body.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Paragraph* want = d.body[i]->para();
        const Paragraph* got = back->body[i]->para();
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(got->text, want->text) << i;
        EXPECT_EQ(got->props.style, want->props.style) << i;
        // Equal objects mean that the field has moved back into the heading and that the entries
        // hold nothing of it.
        EXPECT_EQ(got->objects, want->objects) << i;
    }
}

TEST(WriteParts, BibliographySources) {
    Document d = empty_doc();
    // The style name is trimmed to "Chicago 16". The file name in SelectedStyle also loses the
    // inner space and becomes \Chicago16.XSL.
    d.settings.mut().bib_style = "  Chicago 16  ";
    scribola_doc::Source a;
    a.tag = "Nov24";
    // Journal is written as JournalArticle. A kind the writer doesn't know, like the podcast
    // below, becomes Book.
    a.kind = "Journal";
    // Semicolons separate people and a comma splits off the last name. Of the given names the
    // first word is b:First and the others go together into b:Middle. Without a comma, as for the
    // second person, the whole name is the last name.
    a.author = "Nováková, Ivana Marie Anna; Dvořák";
    a.title = "A & B";
    // The date is split into year, month and day and also kept whole in b:Accessed. The partial
    // 2024/5 of the other source gives a year and a month, without a padding zero and without a
    // day.
    a.accessed = "2024-05-06";
    // The DOI is written twice, as b:DOI and as b:StandardNumber.
    a.doi = "10.1000/x";
    scribola_doc::Source b;
    b.tag = "Ed";
    b.kind = "podcast";
    // Separators with nothing between them give no people, but the editor element is still
    // written, with an empty name list.
    b.editor = " ; ; ";
    b.accessed = "2024/5";
    d.sources = {a, b};
    auto parts = w::assemble_parts(d, Flavor::Document);
    std::string x = part(parts, "customXml/item1.xml");
    for (std::string_view want : {
             R"(<b:Sources SelectedStyle="\Chicago16.XSL" StyleName="Chicago 16" xmlns:b=)",
             "<b:Tag>Nov24</b:Tag><b:SourceType>JournalArticle</b:SourceType><b:Author><b:Author><b:NameList>"
             "<b:Person><b:Last>Nováková</b:Last><b:First>Ivana</b:First><b:Middle>Marie Anna</b:Middle></b:Person>"
             "<b:Person><b:Last>Dvořák</b:Last></b:Person></b:NameList></b:Author></b:Author><b:Title>A &amp; B</b:Title>",
             "<b:YearAccessed>2024</b:YearAccessed><b:MonthAccessed>05</b:MonthAccessed><b:DayAccessed>06</b:DayAccessed>"
             "<b:Accessed>2024-05-06</b:Accessed><b:DOI>10.1000/x</b:DOI><b:StandardNumber>10.1000/x</b:StandardNumber>",
             "<b:SourceType>Book</b:SourceType><b:Author><b:Editor><b:NameList></b:NameList></b:Editor></b:Author>"
             "<b:YearAccessed>2024</b:YearAccessed><b:MonthAccessed>5</b:MonthAccessed><b:Accessed>",
         })
        EXPECT_TRUE(has(x, want)) << want << "\n" << x;
    EXPECT_TRUE(has(part(parts, "customXml/_rels/item1.xml.rels"), R"(Target="itemProps1.xml")"));
    // The sources hang on the package root, not on the main document part.
    EXPECT_TRUE(has(part(parts, "_rels/.rels"), R"(Target="customXml/item1.xml")"));
    // The sources read back as they were written.
    auto bytes = w::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    ASSERT_EQ(back->sources.size(), 2u);
    EXPECT_EQ(back->sources[0].title, "A & B");
    EXPECT_EQ(back->sources[0].doi, "10.1000/x");
    EXPECT_EQ(back->sources[1].tag, "Ed");
    // A document without sources must not get an empty customXml part.
    EXPECT_FALSE(has(part(w::assemble_parts(empty_doc(), Flavor::Document), "_rels/.rels"), "customXml"));
}

} // namespace

namespace {

using scribola_doc::math::MNode;

// write_omml appends to its first argument, so the helper starts from an empty string. The
// defaults stand for an inline equation with no run colour and no linear text.
std::string omml(const scribola_doc::math::Math& m, bool display = false,
                 std::optional<scribola_doc::props::Rgb> color = std::nullopt, std::string_view linear = "") {
    std::string out;
    scribola_docx::math::write_omml(out, linear, display, m, color);
    return out;
}

// Covers both ways an equation is written, from its nodes or by splicing in the markup it was read
// with, and the conditions that force the first.
TEST(WriteMath, GeneratedAndKeptMarkup) {
    constexpr std::string_view CTRL =
        "<m:ctrlPr><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/><w:i/></w:rPr></m:ctrlPr>";
    scribola_doc::math::Math m;
    MNode::Delim d;
    // These are the format's own defaults, so none of them is written and m:dPr holds just the
    // control properties.
    d.beg = U'(';
    d.end = U')';
    d.sep = U'|';
    d.grow = true;
    d.elems = {{MNode::run("x")}};
    m.nodes.push_back(d);
    MNode::Nary n;
    // The limits are left unset: they still need their slots, as empty m:sub and m:sup, and the
    // default operator character is not written.
    n.e = {MNode::run("y")};
    m.nodes.push_back(n);
    MNode::Matrix mx;
    // The rows have two and three cells. The widest row sets the column count, so three m:mc are
    // expected, and the first row is filled up with an empty m:e.
    mx.rows = {{{MNode::run("a")}, {MNode::run("b")}}, {{MNode::run("c")}, {}, {MNode::run("d")}}};
    m.nodes.push_back(mx);
    MNode::Acc acc;
    // No Unicode character has this value, so the accent is written with an empty m:val.
    acc.chr = 0xFFFFFFFF;
    m.nodes.push_back(acc);
    scribola_doc::math::MRun sized;
    sized.text = "z";
    // Twice 10.25 is 20.5 half-points, which is rounded up to 21.
    sized.size = 10.25f;
    m.nodes.push_back(MNode::run(sized));
    std::string out = omml(m);
    // The generated markup uses its prefixes without declaring them, so it needs the root from
    // wrap_fragment before it can be parsed.
    EXPECT_TRUE(scribola_docx::xml::parse(scribola_docx::math::wrap_fragment(out), {}, true)) << out;
    for (std::string want : {
             "<m:oMath><m:d><m:dPr>" + std::string(CTRL) + "</m:dPr><m:e>",
             "<m:nary><m:naryPr>" + std::string(CTRL) + "</m:naryPr><m:sub/><m:sup/><m:e>",
             std::string("<m:mcs>") + "<m:mc><m:mcPr><m:count m:val=\"1\"/><m:mcJc m:val=\"center\"/></m:mcPr></m:mc>",
             std::string("</m:e><m:e/></m:mr><m:mr>"),
             std::string("<m:accPr><m:chr m:val=\"\"/>"),
             std::string("<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"),
         })
        EXPECT_TRUE(has(out, want)) << want << "\n" << out;
    std::size_t mcs = 0;
    for (auto at = out.find("<m:mc>"); at != std::string::npos; at = out.find("<m:mc>", at + 1))
        ++mcs;
    EXPECT_EQ(mcs, 3u);

    // Kept markup goes back byte for byte while the colours agree; a display
    // equation stands in its own paragraph of math.
    scribola_doc::math::Math kept;
    // The nodes and the kept markup say the same thing, so the output shows which of the two was
    // used.
    kept.nodes = {MNode::run("k")};
    kept.omml = "<m:oMath><m:r><m:t>k</m:t></m:r></m:oMath>";
    EXPECT_EQ(omml(kept, true), "<m:oMathPara>" + kept.omml + "</m:oMathPara>");
    // A run colour the kept runs lack regenerates it, coloured.
    std::string red = omml(kept, false, scribola_doc::props::Rgb{255, 0, 0});
    EXPECT_TRUE(has(red, "<w:color w:val=\"FF0000\"/>")) << red;
    // Kept markup with anything beside the equation is not spliced.
    kept.omml = "<m:oMath><m:r><m:t>k</m:t></m:r></m:oMath><w:p/>";
    EXPECT_FALSE(has(omml(kept), "<w:p/>"));
    kept.omml = "<m:oMath><m:r><m:t>k</m:t></m:r></m:oMath>stray";
    EXPECT_FALSE(has(omml(kept), "stray"));
    // Without nodes the linear text gives them.
    EXPECT_TRUE(has(omml(scribola_doc::math::Math{}, false, std::nullopt, "a/b"), "<m:f>"));

    // Nesting is cut below 64 argument levels: the slot at the limit keeps
    // its tags with nothing between them.
    scribola_doc::math::Nodes inner = {MNode::run("x")};
    // Wraps x in 66 fractions, two more than the limit. Each turn moves the nodes so far into the
    // numerator and makes the new fraction the content of the next.
    for (int i = 0; i < 66; ++i) {
        MNode::Frac f;
        f.num = std::move(inner);
        inner = {MNode(std::move(f))};
    }
    scribola_doc::math::Math deep;
    deep.nodes = std::move(inner);
    const std::string cut = omml(deep);
    EXPECT_TRUE(has(cut, "<m:num></m:num>")) << cut.substr(cut.size() - 400);
    EXPECT_FALSE(has(cut, "<m:num/>"));
    // The innermost run lies below the cut and is lost, while the markup above it stays well
    // formed.
    EXPECT_FALSE(has(cut, "<m:t>x</m:t>"));
}

} // namespace

namespace {

TEST(WriteParts, GlossaryWrittenOrCarriedOver) {
    Document d = empty_doc();
    scribola_doc::BuildingBlock b;
    b.name = "Sign-off";
    // Types are matched without regard to case, written once and dropped when unknown, so the
    // three give a single "normal". The unknown behaviour below leaves nothing to write, and the
    // w:behaviors element itself is omitted.
    b.types = {"Normal", "normal", "bogus"};
    b.behaviors = {"x"};
    d.glossary.push_back(b);
    scribola_doc::BuildingBlock c;
    // The first block has neither category nor content and gets "General" and an empty paragraph;
    // this one has both and must keep them.
    c.name = "Letterhead";
    c.category = "Mine";
    c.blocks.push_back(scribola_doc::para_block(Paragraph::with_text("Head text", {})));
    d.glossary.push_back(c);
    auto parts = w::assemble_parts(d, Flavor::Document);
    std::string g = part(parts, "word/glossary1.xml");
    for (std::string_view want : {
             "<w:glossaryDocument ",
             R"(<w:docPart><w:docPartPr><w:name w:val="Sign-off"/><w:category><w:name w:val="General"/><w:gallery w:val="docParts"/></w:category><w:types><w:type w:val="normal"/></w:types></w:docPartPr><w:docPartBody><w:p/></w:docPartBody></w:docPart>)",
             R"(<w:name w:val="Mine"/>)",
             "Head text",
         })
        EXPECT_TRUE(has(g, want)) << want << "\n" << g;
    EXPECT_FALSE(has(g, "w:behaviors"));
    // The glossary has a styles part of its own, reached through its own relationships. No
    // numbering part comes with it for these two blocks, neither of which has a list.
    EXPECT_TRUE(has(part(parts, "word/_rels/glossary1.xml.rels"), R"(Target="glossaryStyles1.xml")"));
    EXPECT_EQ(part(parts, "word/glossaryNumbering1.xml").substr(0, 8), "<missing") ;
    EXPECT_TRUE(has(part(parts, "word/_rels/document.xml.rels"), R"(Target="glossary1.xml")"));

    // The glossary read back has its building blocks.
    auto bytes = w::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    ASSERT_EQ(back->glossary.size(), 2u);
    EXPECT_EQ(back->glossary[1].name, "Letterhead");
    EXPECT_EQ(back->glossary[1].category, "Mine");
    // The reader keeps the fingerprint of what it read, so the glossary counts
    // as unchanged and goes back as it came; an edit anywhere makes it written anew.
    auto read_print = back->passthrough.find("scribola:glossary.read");
    // The iterator is dereferenced two lines down, so the test has to stop here if the reader left
    // no fingerprint.
    ASSERT_NE(read_print, back->passthrough.end());
    std::string fingerprint = w::glossary_fingerprint(*back);
    EXPECT_EQ(std::string(read_print->second->begin(), read_print->second->end()), fingerprint);
    auto again = w::assemble_parts(*back, Flavor::Document);
    EXPECT_TRUE(has(part(again, "word/glossary1.xml"), "Head text"));
    Document edited = *back;
    // Changing one indent inside a building block is enough to change the fingerprint, so it
    // covers the blocks' formatting and not just their names.
    edited.glossary[1].blocks[0].make_mut().para()->props.indent_left = 0.25f;
    EXPECT_NE(w::glossary_fingerprint(edited), fingerprint);
    // No glossary relationship: no fingerprint, and nothing to write.
    auto plain = scribola_docx::read::read(*w::write_as(empty_doc(), Flavor::Document));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->passthrough.count("scribola:glossary.read"));
    EXPECT_EQ(part(w::assemble_parts(*plain, Flavor::Document), "word/glossary1.xml").substr(0, 8), "<missing");

    // Unchanged since it was read, the received glossary travels on instead.
    std::string print = w::glossary_fingerprint(d);
    // This document was never read from a file, so the state a reader would leave is put together
    // by hand: the fingerprint, the part's bytes, its catalogue line and the relationship that
    // leads to it.
    d.passthrough["scribola:glossary.read"] = scribola_doc::Bytes(std::vector<std::uint8_t>(print.begin(), print.end()));
    std::string kept = "<w:glossaryDocument xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";
    d.passthrough["word/glossary/document.xml"] = scribola_doc::Bytes(std::vector<std::uint8_t>(kept.begin(), kept.end()));
    // A tab-separated line that ties the part name to its content type.
    std::string catalogue = "P\tword/glossary/document.xml\tapplication/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml\n";
    d.passthrough["scribola:embedded.parts"] = scribola_doc::Bytes(std::vector<std::uint8_t>(catalogue.begin(), catalogue.end()));
    // A tab-separated line with the relationship type and the part it leads to.
    std::string roots = "D\thttp://schemas.openxmlformats.org/officeDocument/2006/relationships/glossaryDocument\tword/glossary/document.xml\n";
    d.passthrough["scribola:unmodelled.roots"] = scribola_doc::Bytes(std::vector<std::uint8_t>(roots.begin(), roots.end()));
    auto carried = w::assemble_parts(d, Flavor::Document);
    EXPECT_EQ(part(carried, "word/glossary/document.xml"), kept);
    // The received and the generated glossary exclude each other, here and in the opposite case
    // below.
    EXPECT_EQ(part(carried, "word/glossary1.xml").substr(0, 8), "<missing");
    // Once changed, the model's glossary is written and the received one stays out.
    d.glossary[0].name = "Changed";
    auto rewritten = w::assemble_parts(d, Flavor::Document);
    EXPECT_TRUE(has(part(rewritten, "word/glossary1.xml"), "Changed"));
    EXPECT_EQ(part(rewritten, "word/glossary/document.xml").substr(0, 8), "<missing");
}

} // namespace

namespace {

// The model's media names are free text, while a package needs distinct part names with an
// extension that fits the content.
TEST(WriteParts, MediaNamesAndTheBackgroundPicture) {
    Document d = empty_doc();
    auto bytes = [](std::string s) { return scribola_doc::Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); };
    // Starts with the PNG signature. A name without a usable extension gets one from such leading
    // bytes, which is how "chart" becomes chart.png.
    const std::string png = "\x89PNG\r\n\x1a\nrest";
    d.media["a.png"] = bytes(png);
    // Part names in a package are compared without regard to case, so this and a.png can't both
    // stay: A.PNG keeps its name and the other becomes a_2.png.
    d.media["A.PNG"] = bytes(png);
    // The space is removed while the extension keeps its upper case, giving myphoto.JPG.
    d.media["my photo.JPG"] = bytes("\xff\xd8\xff\xe0");
    d.media["chart"] = bytes(png);
    // Dots at both ends are stripped before the extension is added, so this becomes x.png.
    d.media["...x..."] = bytes(png);
    // The extension isn't a known one, so it stays as part of the name and .jpeg is added from the
    // bytes.
    d.media["photo.jpgx"] = bytes("\xff\xd8\xff");
    d.media[".png"] = bytes(png);
    // Bytes that match no known picture format give the extension .bin.
    d.media["one"] = bytes("x");
    w::WriteCtx ctx;
    ctx.doc = &d;
    w::choose_media_names(ctx);
    EXPECT_EQ(ctx.media_names, (std::map<std::string, std::string>{{"...x...", "x.png"},
                                                                   {".png", "png.png"},
                                                                   {"A.PNG", "A.PNG"},
                                                                   {"a.png", "a_2.png"},
                                                                   {"chart", "chart.png"},
                                                                   {"my photo.JPG", "myphoto.JPG"},
                                                                   {"one", "one.bin"},
                                                                   {"photo.jpgx", "photo.jpgx.jpeg"}}));
    // The chosen names are also reserved in the context, so that other parts can't take them.
    EXPECT_TRUE(ctx.taken_names.count("word/media/a_2.png"));

    // The picture is named by its key in the model. The relationship below must lead to the name
    // chosen for the package, media/myphoto.JPG.
    d.settings.mut().page_picture = scribola_doc::PagePicture{"my photo.JPG", "frame", "Paper"};
    auto parts = w::assemble_parts(d, Flavor::Document);
    std::string doc_xml = part(parts, "word/document.xml");
    EXPECT_TRUE(has(doc_xml, R"(<w:background><v:background id="_x0000_s1025" o:bwmode="white"><v:fill r:id="rId1" type="frame" o:title="Paper"/></v:background></w:background>)"))
        << doc_xml;
    EXPECT_TRUE(has(part(parts, "word/_rels/document.xml.rels"), R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/myphoto.JPG")"));
    EXPECT_EQ(part(parts, "word/media/myphoto.JPG"), "\xff\xd8\xff\xe0");
    // Media no markup showed stay out of the package.
    EXPECT_EQ(part(parts, "word/media/chart.png").substr(0, 8), "<missing");
    std::string types = part(parts, "[Content_Types].xml");
    // The extension is entered in lower case although the part is called myphoto.JPG.
    EXPECT_TRUE(has(types, R"(<Default Extension="jpg" ContentType="image/jpeg"/>)")) << types;
    // Content types are declared for what the package holds, and no PNG was shown, so there is no
    // entry for it.
    EXPECT_FALSE(has(types, R"(Extension="png")"));
}

} // namespace

namespace {

TEST(WriteMath, NumberedRowsTakeTheDocumentsNumbers) {
    using scribola_doc::math::MNode;
    // Makes an equation array whose rows end in the given marks. It also carries kept markup,
    // which would be spliced in if the rows needed no numbers.
    auto array = [](std::vector<std::string> marks) {
        MNode::EqArr arr;
        for (auto& m : marks)
            arr.rows.push_back({MNode::run("x=1"), MNode::run(m)});
        scribola_doc::math::Math math;
        math.nodes = {arr};
        math.omml = "<m:oMath><m:r><m:t>kept</m:t></m:r></m:oMath>";
        return InlineObject(InlineObject::Equation{"", true, math});
    };
    Paragraph p = Paragraph::with_text("", {});
    // The third mark has no "#" and takes no number, so the count stands at 2 when the next
    // paragraph begins.
    ASSERT_TRUE(p.insert_object(0, array({"#", "#(text)", "y"}), {}));
    Paragraph q = Paragraph::with_text("", {});
    ASSERT_TRUE(q.insert_object(0, array({"#"}), {}));
    Document d = empty_doc();
    d.body.push_back(scribola_doc::para_block(p));
    d.body.push_back(scribola_doc::para_block(q));
    std::string body = part(w::assemble_parts(d, Flavor::Document), "word/document.xml");
    // The kept markup can't know the numbers, so both equations must be generated from their
    // nodes.
    EXPECT_FALSE(has(body, "kept")) << body;
    // Row one gets 1; the row with text after its mark keeps it and uses 2; the next equation gets 3.
    EXPECT_TRUE(has(body, "<m:t xml:space=\"preserve\">#</m:t></m:r><m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr><m:t xml:space=\"preserve\">1</m:t>")) << body;
    // The 3 is in the second paragraph's equation: the count runs through the document and doesn't
    // start again with each equation.
    EXPECT_TRUE(has(body, ">3</m:t>"));
    EXPECT_FALSE(has(body, ">2</m:t>"));
}

} // namespace
