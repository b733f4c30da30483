// The field update engine: results by field kind, the stories it visits,
// bookmark texts and the pages PAGEREF shows.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <re2/re2.h>

#include "scribola_doc/para.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "support.hpp"

using namespace scribola_engine::cmd::references;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// The result "old" and the raised dirty flag are markers: a field the update leaves alone still
// shows both, while a written one shows a new result and a cleared flag.
InlineObject field(std::string instr, std::string result = "old", bool locked = false) {
    InlineObject::Field f;
    f.instr = std::move(instr);
    f.result = std::move(result);
    f.locked = locked;
    f.dirty = true;
    return f;
}

// A paragraph of text followed by the objects.
Paragraph para_with(std::string_view text, std::vector<InlineObject> objects) {
    // The end of the text is read again for each object, since an inserted object takes a place in
    // the text. The objects therefore stand in vector order, and an index into the vector is also
    // the index field_at expects.
    Paragraph p = Paragraph::with_text(text, {});
    for (auto& o : objects)
        EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), {}));
    return p;
}

// A paragraph "pre[name]text rest" with a bookmark around `text`.
Paragraph marked(std::string_view name, std::string_view pre, std::string_view text,
                 std::string_view rest, bool with_end = true) {
    Paragraph p = Paragraph::with_text(pre, {});
    EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject::BookmarkStart{std::string(name)}, {}));
    EXPECT_TRUE(p.insert_text(p.text.size(), text, {}));
    // Without the end mark the bookmark stays open, and its text then runs on to the end of the
    // paragraph.
    if (with_end) {
        EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject::BookmarkEnd{std::string(name)}, {}));
    }
    EXPECT_TRUE(p.insert_text(p.text.size(), rest, {}));
    return p;
}

// The index counts the paragraph's objects of whatever kind, bookmark marks included, and not its
// characters. The object there must be a field, because the cast result is dereferenced unchecked.
const InlineObject::Field& field_at(const Document& d, StoryRef s, Path path, std::size_t i) {
    return *d.block(s, path)->para()->objects.at(i).as<InlineObject::Field>();
}

} // namespace

// Bookmark text is trimmed at both ends, so "  Alpha beta " gives "Alpha beta". Of two bookmarks
// with the same name the first in the body wins, and names are matched by case: "A" does not find
// "a". An unknown name gives nullopt rather than an empty string.
TEST(FieldUpdate, BookmarkTextRunsToItsEndInTheFirstParagraph) {
    Document d = Document::new_();
    d.body = {scribola_doc::para_block(marked("a", "x ", "  Alpha beta ", " tail")),
              scribola_doc::para_block(marked("b", "", "open to the end ", "", false)),
              scribola_doc::para_block(marked("a", "", "second a", ""))};
    EXPECT_EQ(bookmark_text(d, "a"), "Alpha beta");
    EXPECT_EQ(bookmark_text(d, "b"), "open to the end");
    EXPECT_EQ(bookmark_text(d, "A"), std::nullopt);
    EXPECT_EQ(bookmark_text(d, "missing"), std::nullopt);
}

// The fields stand in one paragraph in the order of the table, so row i is object i. Order matters
// among the rows: TITLE with an argument stores the title that the later DOCPROPERTY Title row
// reads.
TEST(FieldUpdate, ResultsByKind) {
    struct Case {
        const char* instr;
        const char* want; // nullptr: keeps "old"
    } cases[] = {
        {"REVNUM \\* roman", "0"},
        // The body as it stood before the run: Alpha / one Beta gamma delta /
        // the old results of the fields run together as one word.
        {"NUMWORDS", "6"},
        {"NUMWORDS \\* CardText \\* Caps", "Six"},
        {"NUMCHARS", "91"},
        {"AUTHOR \\* Upper", "ANNA"},
        {"TITLE \"Fresh title\"", "Fresh title"},
        {"DOCPROPERTY Title", "Fresh title"},
        {"DOCPROPERTY \"Last Saved By\"", "Bob"},
        {"DOCPROPERTY Revision", "0"},
        {"DOCPROPERTY Client \\* Upper", "ACME"},
        {"DOCPROPERTY Nothing", nullptr},
        {"DOCPROPERTY", nullptr},
        {"LASTSAVEDBY", "Bob"},
        {"FILENAME", "report.docx"},
        {"FILENAME \\p", "/home/u/report.docx"},
        {"REF \"two words\"", "Alpha"},
        {"REF mark\\h", "Beta"},
        {"REF mark \\p", nullptr},
        {"REF nowhere", nullptr},
        {"= 1 + 2", nullptr},
        {"INCLUDETEXT \"/etc/passwd\"", nullptr},
        {"PAGE", nullptr},
        {"KEYWORDS", ""},
    };
    Document d = Document::new_();
    d.core.mut().creator = "Anna";
    d.core.mut().last_modified_by = "Bob";
    // Stored in lower case and asked for as "Client", which shows that property names, unlike
    // bookmark names, are found whatever their case.
    d.set_custom_prop("client", "Acme");
    std::vector<InlineObject> objects;
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        objects.push_back(field(c.instr));
    }
    // These paragraphs feed the counts. NUMCHARS leaves out spaces: "Alpha" is 5, "one Beta gamma
    // delta" is 17, and 23 fields of "old" are 69, together 91. A new row in the table adds 3 to
    // that number but leaves NUMWORDS at 6, because the old results form a single word (1 + 4 +
    // 1).
    d.body = {scribola_doc::para_block(marked("two words", "", "Alpha", "")),
              scribola_doc::para_block(marked("mark", "one ", "Beta", " gamma delta")),
              scribola_doc::para_block(para_with("", std::move(objects)))};
    Session s(std::move(d));
    // FILENAME takes its answer from the session's path: the last component alone, or the whole
    // path with \p.
    s.file_path = "/home/u/report.docx";
    ASSERT_TRUE(update_fields_in(s, false));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& f = field_at(s.document, StoryRef::body(), Path{2}, i);
        // The test is for a null pointer and not for empty text, so the "" of KEYWORDS is a real
        // result that must replace "old" and clear the flag.
        EXPECT_EQ(f.result, cases[i].want ? cases[i].want : "old") << cases[i].instr;
        EXPECT_EQ(f.dirty, cases[i].want == nullptr) << cases[i].instr;
    }
    // TITLE with an argument changes the document property as well as the field's own result.
    EXPECT_EQ(s.document.core->title, "Fresh title");
}

// A locked field keeps both its result and its dirty flag. DATE without a picture and DATE with an
// empty picture both fall back to M/d/yyyy.
TEST(FieldUpdate, DatesAndLimitsOfWhatIsWritten) {
    Document d = Document::new_();
    std::string long_title(300, 'x');
    d.body = {scribola_doc::para_block(para_with("", {field("DATE", "old", true), field("DATE"),
                                                      field("TIME"), field("DATE \\@ \"\""),
                                                      field("TITLE " + long_title)}))};
    Session s(std::move(d));
    const std::string today = scribola_engine::cmd::insert::format_date("M/d/yyyy");
    ASSERT_TRUE(update_fields_in(s, true));
    const auto& doc = s.document;
    EXPECT_EQ(field_at(doc, StoryRef::body(), Path{0}, 0).result, "old");
    EXPECT_TRUE(field_at(doc, StoryRef::body(), Path{0}, 0).dirty);
    EXPECT_EQ(field_at(doc, StoryRef::body(), Path{0}, 1).result, today);
    EXPECT_FALSE(field_at(doc, StoryRef::body(), Path{0}, 1).dirty);
    // The default time is on a twelve-hour clock with no leading zero on the hour: "9:05 AM"
    // matches, "09:05 AM" and "13:05 PM" do not.
    EXPECT_TRUE(re2::RE2::FullMatch(field_at(doc, StoryRef::body(), Path{0}, 2).result,
                                    "(1[0-2]|[1-9]):[0-5][0-9] (AM|PM)"));
    EXPECT_EQ(field_at(doc, StoryRef::body(), Path{0}, 3).result, today);
    // The stored title is cut to 255 characters, here from 300.
    EXPECT_EQ(s.document.core->title, std::string(255, 'x'));
}

TEST(FieldUpdate, CaretStoryAloneOrEveryStory) {
    Document d = Document::new_();
    d.body = {scribola_doc::para_block(para_with("body", {field("AUTHOR")}))};
    d.core.mut().creator = "Anna";
    const auto header = d.add_part(scribola_doc::PartKind::Header,
                                   {scribola_doc::para_block(para_with("h", {field("AUTHOR")}))});
    const auto footer = d.add_part(scribola_doc::PartKind::Footer,
                                   {scribola_doc::para_block(para_with("f", {field("AUTHOR")}))});
    Session s(std::move(d));
    // A handle to the block from before the run. Comparing identity afterwards shows that the body
    // was not even rewritten with equal content, which comparing results could not tell.
    const auto body_block = s.document.body[0];
    s.selection = Selection::caret(Pos{StoryRef::part(header), Path{0}, 0});
    ASSERT_TRUE(update_fields_in(s, false));
    EXPECT_EQ(field_at(s.document, StoryRef::part(header), Path{0}, 0).result, "Anna");
    EXPECT_EQ(field_at(s.document, StoryRef::part(footer), Path{0}, 0).result, "old");
    EXPECT_TRUE(s.document.body[0].same(body_block));
    // The caret is still in the header; the flag alone now widens the run to the footer and the
    // body.
    ASSERT_TRUE(update_fields_in(s, true));
    EXPECT_EQ(field_at(s.document, StoryRef::part(footer), Path{0}, 0).result, "Anna");
    EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 0).result, "Anna");
}

// The refresh works on a bare document without a session. It reaches headers too, accepts the
// field name in lower case, and passes over locked fields and kinds other than dates and times.
// Unlike an update it leaves dirty raised, so a later update still finds the field pending.
TEST(FieldUpdate, RefreshDateFieldsKeepsDirtyFlags) {
    Document d = Document::new_();
    d.body = {scribola_doc::para_block(para_with("", {field("DATE \\@ yyyy"), field("AUTHOR"),
                                                      field("TIME", "old", true)}))};
    const auto header = d.add_part(scribola_doc::PartKind::Header,
                                   {scribola_doc::para_block(para_with("", {field("time \\@ HH")}))});
    const auto rev = d.body[0]->para()->rev;
    refresh_date_fields(d);
    EXPECT_EQ(field_at(d, StoryRef::body(), Path{0}, 0).result,
              scribola_engine::cmd::insert::format_date("yyyy"));
    EXPECT_TRUE(field_at(d, StoryRef::body(), Path{0}, 0).dirty);
    EXPECT_EQ(field_at(d, StoryRef::body(), Path{0}, 1).result, "old");
    EXPECT_EQ(field_at(d, StoryRef::body(), Path{0}, 2).result, "old");
    // HH pads the hour to two digits, so the length can be checked without knowing the time.
    EXPECT_EQ(field_at(d, StoryRef::part(header), Path{0}, 0).result.size(), 2u);
    // New result text must give the paragraph a new rev, even though its dirty flags did not
    // change.
    EXPECT_NE(d.body[0]->para()->rev, rev);
}

// PAGEREF shows the page the layout puts the bookmark on, in its section's format.
TEST(FieldUpdate, PageRefMatchesTheLaidOutPages) {
    // Line breaks, and with them page numbers, depend on the fonts, so these are chosen before
    // anything is laid out.
    support::use_test_fonts("sevo-engine-fonts");
    Document d = Document::new_();
    // A plain PAGEREF follows this format. A \* switch on the field overrides it, so page 4 would
    // show as "iv", "4" with Arabic, and "IV" with roman and Upper.
    d.last_section.mut().page_num_format = scribola_doc::NumFormat::LowerRoman;
    d.body = {scribola_doc::para_block(para_with("", {field("PAGEREF first"), field("PAGEREF middle"),
                                                      field("PAGEREF last \\* Arabic"),
                                                      field("PAGEREF last \\* roman \\* Upper"),
                                                      field("PAGEREF missing")}))};
    const std::string line = "A line of plain text that fills some of the page width.";
    // Enough paragraphs to spread the three bookmarks over different pages. The fields' paragraph
    // comes first, so paragraph i of this loop is body block i + 1.
    for (int i = 0; i < 150; ++i) {
        if (i == 1)
            d.body.push_back(scribola_doc::para_block(marked("first", "", "here", "")));
        else if (i == 70)
            d.body.push_back(scribola_doc::para_block(marked("middle", "a ", "b", " c")));
        else if (i == 149)
            d.body.push_back(scribola_doc::para_block(marked("last", line, "end", "")));
        else
            d.body.push_back(scribola_doc::para_block(Paragraph::with_text(line, {})));
    }
    Session s(std::move(d));
    ASSERT_TRUE(update_fields_in(s, true));
    // The layout is kept in a variable for as long as the pages pointer taken from it is in use.
    const auto held = s.layout();
    const auto* pages = scribola_engine::session::pages_of(*held);
    ASSERT_NE(pages, nullptr);
    // Finds the expected number independently of the field code: the caret at the bookmark gives
    // an index into the pages, and that page's number is the one shown. An unknown name gives 0.
    auto page_of = [&](std::string_view name) {
        for (const auto& [n, pos] : s.document.bookmarks())
            if (n == name)
                return pages->pages.at(pages->caret_on(pos, 0)->page).number;
        return 0u;
    };
    const auto middle = page_of("middle"), last = page_of("last");
    // The pages must differ strictly, or a PAGEREF that gave the same page for each bookmark could
    // still pass.
    ASSERT_GT(last, middle);
    ASSERT_GT(middle, page_of("first"));
    auto roman = [](std::uint32_t n) { return scribola_doc::section::format(scribola_doc::NumFormat::LowerRoman, n); };
    EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 0).result, roman(page_of("first")));
    EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 1).result, roman(middle));
    EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 2).result, std::to_string(last));
    EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 3).result,
              scribola_doc::section::format(scribola_doc::NumFormat::UpperRoman, last));
    EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 4).result, "old");
}

// A count field counts the body as the run has written it so far: results
// of earlier paragraphs are part of the text a later count sees.
TEST(FieldUpdate, CountsSeeTheResultsWrittenBeforeThem) {
    struct Case {
        const char* count;
        const char* first;
        const char* last;
    };
    // p0 holds the count, p1 a title of three words, p2 the count again.
    const std::vector<Case> cases = {{"NUMWORDS", "0", "4"}, {"NUMCHARS", "0", "15"}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::new_();
        // The results start empty here, since the usual "old" would itself be counted as text. The
        // first count therefore sees an empty body and gives 0.
        d.body = {scribola_doc::para_block(para_with("", {field(c.count, "")})),
                  scribola_doc::para_block(para_with("", {field("TITLE \"alpha beta gamma\"", "")})),
                  scribola_doc::para_block(para_with("", {field(c.count, "")}))};
        Session s(std::move(d));
        ASSERT_TRUE(update_fields_in(s, false));
        EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{0}, 0).result, c.first);
        // By now the first paragraph reads "0" and the second "alpha beta gamma". That makes 1 + 3
        // = 4 words, and 1 + 5 + 4 + 5 = 15 characters without the spaces.
        EXPECT_EQ(field_at(s.document, StoryRef::body(), Path{2}, 0).result, c.last);
    }
}
