// The insert commands for dates, symbols, fields, drop caps, the horizontal
// line and text from a file, run through the session.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/para.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/io.hpp"
#include "test_peer/support.hpp"
#include "script_support.hpp"
#include "support.hpp"

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// The block must be a paragraph, since the pointer from para() is dereferenced unchecked. The
// reference points into the session's document, so fetch it again after a command that edits the
// body.
const Paragraph& ins_para(const Session& s, std::uint32_t block) {
    return *s.document.body[block]->para();
}

// The character properties of the run holding byte `off` of the first paragraph.
const scribola_doc::props::CharProps& ins_props_at(const Session& s, std::size_t off) {
    // Offsets are bytes, not characters. `at` is the byte where the current run starts, so the
    // first run whose end lies beyond `off` holds it: with runs of 1 and 4 bytes, offset 1 falls
    // in the second.
    const Paragraph& p = ins_para(s, 0);
    std::size_t at = 0;
    for (const auto& r : p.runs) {
        if (off < at + r.len)
            return r.props;
        at += r.len;
    }
    // An offset at or past the end of the text gets the last run's properties, so the paragraph
    // must have at least one run.
    return p.runs.back().props;
}

} // namespace

// An inline object takes three bytes in the text, which is why the caret moves from 0:4 to 0:7 to
// 0:10 as the three fields go in one after another.
TEST(InsertField, ReplacesTheSelectionAndRunsTheUpdate) {
    Document d = Document::from_text("ab cd");
    // AUTHOR takes its result from the creator. With the Upper switch it becomes ANNA, which shows
    // that the passed result "x" gives way to the update, while QUOTE x keeps the result it was
    // given.
    d.core.mut().creator = "Anna";
    Session s(std::move(d));
    // Selects "b c" in "ab cd", so only "a" and "d" remain around the first field.
    s.selection = Selection{Pos::body(0, 1), Pos::body(0, 4)};
    // An overlong code is refused with the same text as a blank one. These strings are named
    // because the row holds only a c_str() pointer, which must stay valid while the script runs.
    const std::string long_code(4097, 'X');
    const std::string long_args = "{\"instr\":\"" + long_code + "\"}";
    // The rows share one session, so each expected text builds on the row before. The code is
    // trimmed before it is stored, and a code made only of spaces, the ideographic space U+3000
    // included, counts as empty. The refused rows leave the caret at 0:10.
    script::run(s, {
                       {.id = "insert.field",
                        .args = R"({"instr":"  AUTHOR \\* Upper ","result":"x"})",
                        .doc = "a«AUTHOR \\* Upper=ANNA»d",
                        .sel = "0:4"},
                       {.id = "insert.field",
                        .args = R"({"instr":"QUOTE x","result":"kept"})",
                        .doc = "a«AUTHOR \\* Upper=ANNA»«QUOTE x=kept»d",
                        .sel = "0:7"},
                       {.id = "insert.pageField",
                        .doc = "a«AUTHOR \\* Upper=ANNA»«QUOTE x=kept»«PAGE=»d",
                        .sel = "0:10"},
                       {.id = "insert.field",
                        .args = R"({"instr":" \u3000 "})",
                        .sel = "0:10",
                        .error = "bad parameters: bad field code"},
                       {.id = "insert.field",
                        .args = long_args.c_str(),
                        .sel = "0:10",
                        .error = "bad parameters: bad field code"},
                       {.id = "insert.field",
                        .args = R"({"instr":5})",
                        .sel = "0:10",
                        .error = "bad parameters: `instr` (string) is required"},
                   });
    const std::string today = scribola_engine::cmd::insert::format_date("M/d/yyyy");
    ASSERT_TRUE(s.run("insert.dateField", support::NONE).ok());
    ASSERT_TRUE(s.run("insert.timeField", support::NONE).ok());
    // Taken after both commands have run, because an insertion changes the paragraph this
    // reference points into.
    const auto& objects = ins_para(s, 0).objects;
    // Three fields from the script plus the date and the time, in text order, so the date is at
    // index 3 and the time at index 4.
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[3].as<InlineObject::Field>()->instr, "DATE");
    EXPECT_EQ(objects[3].as<InlineObject::Field>()->result, today);
    // The exact time can't be predicted, so the check only looks for the M that AM and PM share.
    EXPECT_NE(objects[4].as<InlineObject::Field>()->result.find("M"), std::string::npos);
}

// Both stories hold an AUTHOR field with the stale result "old". The insertion goes into the
// header, so a changed body field would mean that the update had reached beyond the story being
// edited.
TEST(InsertField, InAHeaderOnlyThatHeaderIsUpdated) {
    Document d = Document::new_();
    Paragraph body = Paragraph::with_text("b", {});
    ASSERT_TRUE(body.insert_object(1, InlineObject::Field{"AUTHOR", "old"}, {}));
    d.body = {scribola_doc::para_block(body)};
    Paragraph head = Paragraph::with_text("h", {});
    ASSERT_TRUE(head.insert_object(0, InlineObject::Field{"AUTHOR", "old"}, {}));
    const auto header = d.add_part(scribola_doc::PartKind::Header, {scribola_doc::para_block(head)});
    d.core.mut().creator = "Anna";
    Session s(std::move(d));
    // The header's text is the three-byte object followed by "h", so byte 4 is its end and the new
    // field lands after the AUTHOR field.
    s.selection = Selection::caret(Pos{StoryRef::part(header), Path{0}, 4});
    ASSERT_TRUE(s.run("insert.field", support::J(R"({"instr":"SUBJECT"})")).ok());
    const auto& h = *s.document.parts.at(header).blocks[0]->para();
    // The existing field was refreshed from the creator although the command only inserted SUBJECT
    // beside it.
    EXPECT_EQ(h.objects[0].as<InlineObject::Field>()->result, "Anna");
    EXPECT_EQ(h.objects[1].as<InlineObject::Field>()->instr, "SUBJECT");
    // The body's field keeps its old result, even though an update would have turned it into
    // "Anna" too.
    EXPECT_EQ(ins_para(s, 0).objects[0].as<InlineObject::Field>()->result, "old");
}

// Without arguments the date goes in as plain text. Only a true `update` makes a field; the number
// 1 is not a bool and gives plain text again.
TEST(InsertDateTime, TextOrADateField) {
    Session s(Document::from_text(""));
    const std::string today = scribola_engine::cmd::insert::format_date("M/d/yyyy");
    const std::string year = scribola_engine::cmd::insert::format_date("yyyy");
    // The expected texts accumulate, because the three rows type into the same paragraph one after
    // another.
    const std::string after_one = today;
    const std::string after_two = today + "«DATE \\@ \"yyyy\"=" + year + "»";
    const std::string after_three = after_two + year;
    // The caret offset depends on how long today's date is. For a date of 8 bytes the field ends
    // at 8 + 3 = 11, and the four-digit year typed after it ends at 15.
    const std::string at_two = "0:" + std::to_string(today.size() + 3);
    const std::string at_three = "0:" + std::to_string(today.size() + 3 + year.size());
    script::run(s, {
                       {.id = "insert.dateTime", .doc = after_one.c_str()},
                       {.id = "insert.dateTime",
                        .args = R"({"format":"yyyy","update":true})",
                        .doc = after_two.c_str(),
                        .sel = at_two.c_str()},
                       {.id = "insert.dateTime",
                        .args = R"({"format":"yyyy","update":1})",
                        .doc = after_three.c_str(),
                        .sel = at_three.c_str()},
                   });
}

// Covers both ends of the length range, the kinds of font argument, and which of the two font
// properties a character receives.
TEST(InsertSymbol, FontsAndLengths) {
    Session s(Document::from_text(""));
    const std::string sixty_four = "{\"char\":\"" + std::string(64, 'x') + "\"}";
    const std::string sixty_five = "{\"char\":\"" + std::string(65, 'x') + "\"}";
    // The refused rows must leave the text empty and the caret at 0:0. In the last row a font of
    // blanks counts as no font at all, so "a" goes in and the command succeeds.
    script::run(s, {
                       {.id = "insert.symbol",
                        .args = R"({"char":""})",
                        .doc = "",
                        .sel = "0:0",
                        .error = "bad parameters: char: 1\u201364 characters"},
                       {.id = "insert.symbol",
                        .args = sixty_five.c_str(),
                        .doc = "",
                        .sel = "0:0",
                        .error = "bad parameters: char: 1\u201364 characters"},
                       {.id = "insert.symbol",
                        .args = R"({"char":1})",
                        .doc = "",
                        .sel = "0:0",
                        .error = "bad parameters: `char` (string) is required"},
                       {.id = "insert.symbol",
                        .args = R"({"char":"a","font":"   "})",
                        .doc = "a",
                        .sel = "0:1"},
                   });
    const std::string long_font = "{\"char\":\"a\",\"font\":\"" + std::string(257, 'f') + "\"}";
    EXPECT_EQ(s.run("insert.symbol", support::J(long_font)).error().text(),
              "bad parameters: font: a family name");
    // One call with two kinds of character: "b" gets Arial as its ordinary font, while the private
    // use character U+F041 gets it as the symbol font. The blanks around the name are trimmed.
    ASSERT_TRUE(s.run("insert.symbol", support::J(R"({"char":"b\uF041","font":" Arial "})")).ok());
    // With the font "symbol" even a plain letter is stored through the symbol font, and its
    // ordinary font stays unset.
    ASSERT_TRUE(s.run("insert.symbol", support::J(R"({"char":"c","font":"symbol"})")).ok());
    // Text typed right after a symbol must not inherit its symbol font, which the checks at byte 6
    // confirm.
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text":"d"})")).ok());
    // U+F041 takes three bytes in UTF-8, so the offsets used below are a 0, b 1, the symbol 2, c 5
    // and d 6.
    EXPECT_EQ(ins_para(s, 0).text, "ab\uF041cd");
    EXPECT_EQ(ins_props_at(s, 0).font, std::nullopt);
    EXPECT_EQ(ins_props_at(s, 1).font, "Arial");
    EXPECT_EQ(ins_props_at(s, 1).rare->sym_font, std::nullopt);
    EXPECT_EQ(ins_props_at(s, 2).rare->sym_font, "Arial");
    EXPECT_EQ(ins_props_at(s, 5).rare->sym_font, "symbol");
    EXPECT_EQ(ins_props_at(s, 5).font, std::nullopt);
    EXPECT_EQ(ins_props_at(s, 6).font, std::nullopt);
    EXPECT_EQ(ins_props_at(s, 6).rare->sym_font, std::nullopt);
    // Exactly 64 characters are still accepted, so the upper bound is inclusive.
    ASSERT_TRUE(s.run("insert.symbol", support::J(sixty_four)).ok());
}

TEST(InsertDropCap, RefusalsAndArguments) {
    // The two line breaks give three paragraphs: "Drop", one that starts with a tab, and an empty
    // one. The table then goes in as block 3, behind them.
    Document d = Document::from_text("Drop\n\tTab\n");
    scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 200);
    t.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("c", {}))};
    d.body.insert(3, scribola_doc::table_block(std::move(t)));
    Session s(std::move(d));
    // Returns an empty string when the command succeeds, so a refusal that fails to happen shows
    // up as a mismatch with the expected text.
    auto refused = [&](Pos at) {
        s.selection = Selection::caret(at);
        auto r = s.run("insert.dropCap", support::NONE);
        return r.ok() ? std::string() : r.error().text();
    };
    // The path reads block 3, row 0, cell 0, and the first block inside that cell.
    EXPECT_EQ(refused(Pos{StoryRef::body(), Path{3, 0, 0, 0}, 0}),
              "not available: insert.dropCap: drop caps can't go in a table");
    // The paragraph starts with a tab, which is refused as a space.
    EXPECT_EQ(refused(Pos::body(1, 0)), "not available: insert.dropCap: the paragraph starts with a space");
    EXPECT_EQ(refused(Pos::body(2, 0)), "not available: insert.dropCap: the paragraph is empty");

    // The expected properties after each call, where nullopt means unset. The rows run on the same
    // paragraph, so they also show that a call replaces the earlier drop cap: the third row must
    // lose the margin, distance and font that the second one set.
    struct Case {
        const char* args;
        std::optional<std::uint8_t> lines;
        std::optional<bool> margin;
        std::optional<float> distance;
        std::optional<std::string> font;
    } cases[] = {
        {"{}", 3, std::nullopt, std::nullopt, std::nullopt},
        {R"({"lines":25,"position":"margin","distance":2000,"font":" Serif "})", 10, true, 1584.0f, " Serif "},
        {R"({"lines":0.4,"position":"odd","distance":-5})", 1, std::nullopt, std::nullopt, std::nullopt},
        {R"({"lines":0,"position":"margin"})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {R"({"lines":4,"distance":12.5})", 4, std::nullopt, 12.5f, std::nullopt},
        {R"({"position":"none","lines":5})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    s.selection = Selection::caret(Pos::body(0, 2));
    // Out-of-range values are mostly clamped: 25 lines become 10, 0.4 becomes 1 and a distance of
    // 2000 becomes 1584. A distance of -5 is left unset, and an unknown position counts as none
    // given. Zero lines or the position "none" remove the drop cap, whatever else is passed.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        ASSERT_TRUE(s.run("insert.dropCap", support::J(c.args)).ok()) << c.args;
        const auto& pp = ins_para(s, 0).props;
        EXPECT_EQ(pp.drop_cap, c.lines) << c.args;
        EXPECT_EQ(pp.drop_cap_margin, c.margin) << c.args;
        EXPECT_EQ(pp.drop_cap_distance, c.distance) << c.args;
        EXPECT_EQ(pp.drop_cap_font, c.font) << c.args;
    }
    const std::string long_font = "{\"font\":\"" + std::string(70, 'f') + "\"}";
    ASSERT_TRUE(s.run("insert.dropCap", support::J(long_font)).ok());
    // An overlong font name is cut to 64 characters here, where insert.symbol refuses one.
    EXPECT_EQ(ins_para(s, 0).props.drop_cap_font, std::string(64, 'f'));
}

TEST(InsertHorizontalLine, LeavesOnlyTheBottomBorder) {
    Document d = Document::from_text("boxed\nplain");
    scribola_doc::props::Border box{scribola_doc::props::BorderStyle::Double, 3, scribola_doc::props::Rgb{1, 2, 3}, 4};
    // The first paragraph starts with a border in all six places and the second with none, so one
    // run covers both replacing borders and adding them.
    d.body[0].make_mut().para()->props.borders = scribola_doc::props::Borders{box, box, box, box, box, box};
    Session s(std::move(d));
    // The selection begins and ends in the middle of a paragraph, yet both paragraphs get the line
    // across their whole width.
    s.selection = Selection{Pos::body(0, 1), Pos::body(1, 1)};
    script::run(s, {
                       {.id = "insert.horizontalLine", .sel = "0:1-1:1"},
                   });
    const scribola_doc::props::Border want{scribola_doc::props::BorderStyle::Single, 1.5f,
                                           std::nullopt, 0};
    // Comparing the whole set, not just the bottom border, proves that nothing of the double box
    // is left.
    for (std::uint32_t i : {0u, 1u})
        EXPECT_EQ(ins_para(s, i).props.borders, std::optional(scribola_doc::props::Borders{std::nullopt, std::nullopt, want}));
}

// The session keeps its default for host paths. A missing `path` is reported as such, and one that
// is given is refused without changing the document.
TEST(InsertTextFromFile, PathsOnlyWhereTheHostAllowsThem) {
    Session s(Document::from_text("x"));
    script::run(s, {
                       {.id = "insert.textFromFile",
                        .doc = "x",
                        .sel = "0:0",
                        .error = "bad parameters: `path` (string) is required"},
                       {.id = "insert.textFromFile",
                        .args = R"({"path":"/etc/hostname"})",
                        .doc = "x",
                        .sel = "0:0",
                        .error = "bad parameters: `path` can't be used here"},
                   });
}

// The file's body comes in at the caret without its headers and footers; a
// file the road can't open fails with the road's own text.
TEST(InsertTextFromFile, PastesTheFilesBodyWithoutItsHeaders) {
    test_peer::TempDir dir("text-from-file");
    Document src = Document::from_text("one\ntwo");
    const auto head = src.try_add_part(scribola_doc::PartKind::Header, Document::from_text("Running head").body);
    ASSERT_TRUE(head.ok());
    {
        // The braces end the use of the mutable paragraph before the source document is changed
        // further and saved.
        auto first = src.para_mut(StoryRef::body(), Path{0});
        ASSERT_TRUE(first.ok());
        scribola_doc::section::SectionProps sec;
        sec.headers.default_ = head.value();
        sec.title_page = true;
        (*first)->section = sec;
    }
    // Both sections of the source, the one ending at its first paragraph and the last one, refer
    // to the header, so neither may bring it along.
    src.last_section.mut().headers.default_ = head.value();
    const std::string path = (dir.path() / "source.json").string();
    ASSERT_TRUE(scribola_engine::io::save_path_with(path, src, std::nullopt, {}).ok());

    Session s(Document::from_text("ab"));
    s.allow_host_paths = true;
    s.selection = Selection::caret(Pos::body(0, 1));
    auto r = s.run("insert.textFromFile", jsonkit::Value(jsonkit::Object{{"path", path}}));
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The first and last paragraphs of the file merge with the text on either side of the caret:
    // "a" joins "one" and "two" joins "b".
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "aone\ntwob");
    // The caret ends up behind the inserted text, after "two" and before "b".
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(1, 3)));
    for (const auto& [id, part] : s.document.parts)
        EXPECT_NE(part.kind, scribola_doc::PartKind::Header) << id;
    // A section break may come along with its paragraph, but then without the header reference and
    // the title page setting.
    for (const auto& b : s.document.body)
        if (const Paragraph* p = b->para(); p && p->section) {
            EXPECT_FALSE(p->section->headers.default_);
            EXPECT_FALSE(p->section->title_page);
        }

    const std::string missing = (dir.path() / "missing.docx").string();
    // Opening the same missing path directly yields the expected text, so the test doesn't depend
    // on its wording.
    const auto road = scribola_engine::io::open_path(missing);
    ASSERT_FALSE(road.ok());
    auto gone = s.run("insert.textFromFile", jsonkit::Value(jsonkit::Object{{"path", missing}}));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().text(), road.error());
    // The failed call leaves the document as the first insertion made it.
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "aone\ntwob");
}

// The file's pictures keep their size, even where they are wider than the text.
TEST(InsertTextFromFile, PicturesKeepTheirSize) {
    test_peer::TempDir dir("text-from-file-picture");
    Document src = Document::from_text("one");
    InlineObject::Image img;
    img.media = "image1.png";
    img.w = 1000;
    img.h = 500;
    ASSERT_TRUE(src.insert_object(Pos::body(0, 3), img, {}).ok());
    // The three bytes are no real picture, so the size checked below can only come from the
    // object's own width and height.
    src.media["image1.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>{1, 2, 3});
    const std::string path = (dir.path() / "source.json").string();
    ASSERT_TRUE(scribola_engine::io::save_path_with(path, src, std::nullopt, {}).ok());

    Session s(Document::from_text("ab"));
    s.allow_host_paths = true;
    s.selection = Selection::caret(Pos::body(0, 1));
    // The path goes into the JSON unescaped, so it must not contain quotes or backslashes.
    const std::string args = R"({"path":")" + path + R"("})";
    script::run(s, {{.id = "insert.textFromFile", .args = args.c_str(), .doc = "aone\uFFFCb"}});
    const auto* placed = s.document.body[0]->para()->objects.at(0).as<InlineObject::Image>();
    // as() gives a null pointer for an object of another kind, so this must hold before the size
    // is read.
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->w, 1000.0f);
    EXPECT_EQ(placed->h, 500.0f);
}

TEST(InsertField, TrackedLikeTypedText) {
    Document d = Document::from_text("ab");
    d.settings.mut().track_changes = true;
    Session s(std::move(d));
    s.selection = Selection::caret(Pos::body(0, 1));
    script::run(
        s, {{.id = "insert.field", .args = R"({"instr":"QUOTE q","result":"r"})", .sel = "0:4"}});
    // Byte 1 is the field, which carries the insertion mark, while the "a" before it stays
    // unmarked.
    EXPECT_TRUE(ins_props_at(s, 1).ins.has_value());
    EXPECT_FALSE(ins_props_at(s, 0).ins.has_value());
}
