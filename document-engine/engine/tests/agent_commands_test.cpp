// The agent commands: the document read as data (structure, story text, one
// paragraph, the selection, the pages) and its body replaced with text.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace {

using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::CharProps;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;
using support::J;

// Keeps a missing key apart from a JSON null: a null pointer gives (absent) without quotes, a null
// value gives null. A JSON string would carry its quotes, so it can't be mistaken for the marker.
std::string text_of(const jsonkit::Value* v) {
    return v ? jsonkit::to_string(*v) : std::string("(absent)");
}

// Lists the keys in the order the object iterates them, so tests that compare the whole list pin
// the order as well as the names. A value that is no object gives an empty list.
std::vector<std::string> keys_of(const jsonkit::Value& v) {
    std::vector<std::string> keys;
    if (const auto* o = v.as_object())
        for (const auto& [key, value] : *o)
            keys.push_back(key);
    return keys;
}

// A plain paragraph; a heading with a bold word and a list number; a table
// whose second row reaches two columns past its grid; a paragraph that ends
// a section; a header part.
Document mixed_document() {
    // The four lines become blocks 0 to 3. Indexes used below hold only until the table goes in at
    // 2, which moves "After the table." to 3 and "Last." to 4.
    Document d = Document::from_text("Plain words.\nHeading here\nAfter the table.\nLast.");
    {
        Paragraph& p = support::body_para(d, 1);
        p.props.style = "Heading1";
        // List id 0 is stored on purpose, to tell a paragraph that refers to no list from one with
        // no numbering property at all.
        p.props.numbering = scribola_doc::props::NumRef{0, 0};
        CharProps bold;
        bold.bold = true;
        // Run lengths have to add up to the paragraph's text: "Heading " with its space is 8,
        // "here" is 4, together the 12 of "Heading here".
        p.runs = {{8, bold}, {4, {}}};
    }
    {
        // "Last." ends with a page number.
        scribola_doc::InlineObject::Field page;
        page.instr = "PAGE";
        // The result is the text a reader sees for the field, so this paragraph reads as "Last.1"
        // although only "Last." was typed.
        page.result = "1";
        (void)support::body_para(d, 3).insert_object(5, scribola_doc::InlineObject(page), {});
    }
    {
        Paragraph& p = support::body_para(d, 0);
        p.props.numbering = scribola_doc::props::NumRef{3, 1};
    }
    scribola_doc::Table t = scribola_doc::Table::new_(2, 2, 200);
    t.props.style = "TableGrid";
    // Two cells plus two skipped grid columns make this row four columns wide, while the first row
    // stays at two.
    t.rows[1].props.grid_after = 2;
    // Three blocks with the nested table last, so inside this cell index 1 is "second line" and
    // index 2 is a table; the path tests below depend on that order.
    t.rows[0].cells[0].blocks =
        scribola_doc::Blocks{scribola_doc::para_block(Paragraph::with_text("A1", {})),
                             scribola_doc::para_block(Paragraph::with_text("second line", {})),
                             scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 50))};
    d.body.insert(2, scribola_doc::table_block(std::move(t)));
    // Has to come after the insert: index 3 is now "After the table.", where before it was
    // "Last.". The break makes two sections, the first ending at block 3.
    support::body_para(d, 3).section = scribola_doc::SectionProps{};
    scribola_doc::Blocks header{scribola_doc::para_block(Paragraph::with_text("Top line", {}))};
    // The first part added gets id 1, which the tests use to address the header story.
    d.add_part(scribola_doc::PartKind::Header, std::move(header));
    return d;
}

} // namespace

TEST(AgentCommands, InspectSummarisesBlocksPartsAndState) {
    Session s(mixed_document());
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 5)};
    auto r = support::run_ok(s, "document.inspect", support::NONE);
    EXPECT_EQ(keys_of(r), (std::vector<std::string>{"blocks", "parts", "selection", "pages",
                                                    "words", "sections", "comments", "trackChanges",
                                                    "properties", "canUndo", "canRedo"}));
    const auto& blocks = r.get("blocks")->get_array();
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(jsonkit::to_string(blocks[0]),
              R"({"index":0,"type":"paragraph","style":"Normal","len":12,"text":"Plain words.",)"
              R"("list":{"num":3,"level":1},"props":{"numbering":{"num":3,"level":1}}})");
    // A list id of 0 is no list; only the bold run is listed.
    EXPECT_EQ(text_of(blocks[1].get("list")), "(absent)");
    EXPECT_EQ(text_of(blocks[1].get("style")), "\"Heading1\"");
    EXPECT_EQ(text_of(blocks[1].get("runs")), R"([{"start":0,"len":8,"props":{"bold":true}}])");
    // The widest row's four columns; a nested table is passed over in cell
    // texts, not the empty paragraph that must follow it in its cell.
    EXPECT_EQ(jsonkit::to_string(blocks[2]),
              R"({"index":2,"type":"table","rows":2,"cols":4,"style":"TableGrid",)"
              R"("cells":[["A1\nsecond line\n",""],["",""]]})");
    EXPECT_EQ(text_of(blocks[3].get("sectionBreak")), "true");
    // A field keeps default properties: objects but no runs; its text is its result.
    EXPECT_EQ(text_of(blocks[4].get("runs")), "(absent)");
    EXPECT_EQ(text_of(blocks[4].get("text")), "\"Last.1\"");
    // "Last." takes 5 and the field 3 more, so `len` counts the object's place in the paragraph's
    // offsets and not the one character of its result.
    EXPECT_EQ(text_of(blocks[4].get("len")), "8");
    ASSERT_NE(blocks[4].get("objects"), nullptr);
    EXPECT_EQ(text_of(blocks[4].get("objects")->get(std::size_t{0})->get("instr")), "\"PAGE\"");
    EXPECT_EQ(text_of(r.get("parts")), R"([{"id":1,"kind":"header","text":"Top line"}])");
    EXPECT_EQ(text_of(r.get("selection")->get("text")), "\"Plain\"");
    // Body words, table included: 2 in "Plain words.", 2 in the heading, 3 in the cell, 3 after
    // the table and 1 for "Last.1". The header's two words are left out, or this would be 13.
    EXPECT_EQ(text_of(r.get("words")), "11");
    EXPECT_EQ(r.get("sections")->get_array().size(), 2u);
    EXPECT_EQ(text_of(r.get("sections")->get(std::size_t{0})->get("endBlock")), "3");
    EXPECT_EQ(text_of(r.get("canUndo")), "false");

    // Without texts the paragraphs lose theirs and the cells keep theirs.
    auto bare = support::run_ok(s, "document.inspect", J(R"({"text": false})"));
    const auto& bare_blocks = bare.get("blocks")->get_array();
    EXPECT_EQ(text_of(bare_blocks[0].get("text")), "(absent)");
    EXPECT_EQ(text_of(bare_blocks[2].get("cells")), R"([["A1\nsecond line\n",""],["",""]])");
    // A text that is not a bool counts as absent.
    EXPECT_EQ(text_of(support::run_ok(s, "document.inspect", J(R"({"text": "no"})"))
                          .get("blocks")
                          ->get(std::size_t{0})
                          ->get("text")),
              "\"Plain words.\"");
    // Comes last because it changes the document the earlier checks describe; one edit is enough
    // to turn `canUndo` from false to true.
    ASSERT_TRUE(s.run("text.insert", J(R"({"text": "x"})")).ok());
    EXPECT_EQ(text_of(support::run_ok(s, "document.inspect", support::NONE).get("canUndo")),
              "true");
}

TEST(AgentCommands, InspectListsAtMostTwoThousandBlocksButCountsAll) {
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += "Paragraph " + std::to_string(i) + "\n";
    // Drops the final newline so that the text holds exactly 2500 lines, with no empty one at the
    // end.
    text.pop_back();
    Session s(Document::from_text(text));
    auto r = support::run_ok(s, "document.inspect", J(R"({"text": false})"));
    const auto& blocks = r.get("blocks")->get_array();
    ASSERT_EQ(blocks.size(), 2000u);
    EXPECT_EQ(text_of(blocks.back().get("index")), "1999");
    // Two words in each of 2500 paragraphs. Counting only the listed blocks would give 4000.
    EXPECT_EQ(text_of(r.get("words")), "5000");
    EXPECT_GT(r.get("pages")->get_number().f64(), 20.0);
}

TEST(AgentCommands, InspectListsAParagraphsFirstFiftyFormattedRuns) {
    // Sixty one-letter runs, bold and italic by turns so none merge.
    Document d = Document::from_text(std::string(60, 'x'));
    Paragraph& p = support::body_para(d, 0);
    // The paragraph starts with a run over its whole text; leaving it in would make the run
    // lengths total 120 for 60 letters.
    p.runs.clear();
    for (int i = 0; i < 60; ++i) {
        CharProps c;
        (i % 2 ? c.italic : c.bold) = true;
        p.runs.push_back({1, c});
    }
    Session s(std::move(d));
    auto r = support::run_ok(s, "document.inspect", support::NONE);
    const auto& runs = r.get("blocks")->get(std::size_t{0})->get("runs")->get_array();
    ASSERT_EQ(runs.size(), 50u);
    // The fiftieth run has i = 49, which is odd and so italic, and 49 one-letter runs come before
    // it.
    EXPECT_EQ(jsonkit::to_string(runs.back()), R"({"start":49,"len":1,"props":{"italic":true}})");
}

TEST(AgentCommands, TextOfAStoryLeavesOutTrackedDeletions) {
    Document d = mixed_document();
    {
        Paragraph& p = support::body_para(d, 0);
        CharProps deleted;
        // Zero still marks the run as deleted, since what counts is that the field is set. The
        // expected texts lose "words." and keep the space before it.
        deleted.del = 0;
        p.runs = {{6, {}}, {6, deleted}};
    }
    Session s(std::move(d));
    // With the caret in the header, falling back to the caret's story would give "Top line" and
    // fail the rows that expect the body.
    s.selection = Selection::caret(Pos{scribola_doc::StoryRef::part(1), scribola_doc::Path{0}, 0});
    struct Case {
        const char* args;
        const char* text;
    };
    // Here a cell's paragraphs are joined by a space, cells by a tab, and rows end with a newline,
    // so the empty second row is a lone tab. An unknown part reads as empty text, not as an error.
    const Case cases[] = {
        {"{}", R"("Plain \nHeading here\nA1 second line\t\n\t\nAfter the table.\nLast.1")"},
        {R"({"story": {"part": 1}})", R"("Top line")"},
        {R"({"story": {"part": 99}})", R"("")"},
        // No story that reads is the body, not the story the caret is in.
        {R"({"story": "header"})", R"("Plain \nHeading here\nA1 second line\t\n\t\nAfter the table.\nLast.1")"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_of(support::run_ok(s, "document.text", J(c.args)).get("text")), c.text)
            << c.args;
    }
}

TEST(AgentCommands, ParagraphGivesRunsAndTheEffectiveFormatting) {
    Session s(mixed_document());
    // No path: the first block.
    auto first = support::run_ok(s, "document.paragraph", support::NONE);
    // `paragraph` holds only what is stored on the paragraph itself, so no style appears here,
    // although document.inspect reports "Normal" for the same block.
    EXPECT_EQ(text_of(first.get("paragraph")), R"({"text":"Plain words.","runs":[{"len":12}],)"
                                               R"("props":{"numbering":{"num":3,"level":1}}})");
    auto heading = support::run_ok(s, "document.paragraph", J(R"({"path": [1]})"));
    EXPECT_EQ(text_of(heading.get("paragraph")->get("runs")),
              R"([{"len":8,"props":{"bold":true}},{"len":4}])");
    const jsonkit::Value* resolved = heading.get("resolved");
    ASSERT_NE(resolved, nullptr);
    const auto keys = keys_of(*resolved);
    // The count and the positions are pinned together: index 33 is the last but one of 35 keys. A
    // property added to the resolved set has to be added here too.
    ASSERT_EQ(keys.size(), 35u);
    EXPECT_EQ(keys.front(), "style");
    EXPECT_EQ(keys[33], "snapToGrid");
    EXPECT_EQ(keys.back(), "indentChars");
    EXPECT_EQ(text_of(resolved->get("style")), "\"Heading1\"");
    // The fixture never sets this on the paragraph; it shows that `resolved` also takes in
    // formatting from beyond the paragraph's own properties.
    EXPECT_EQ(text_of(resolved->get("keepNext")), "true");
    // List id 0 switches numbering off: no list.
    EXPECT_EQ(text_of(resolved->get("numbering")), "null");
    EXPECT_EQ(text_of(resolved->get("indentChars")), "[0.0,0.0,0.0]");
    EXPECT_EQ(text_of(support::run_ok(s, "document.paragraph", J(R"({"path": [3]})"))
                          .get("paragraph")
                          ->get("section")
                          ->get("pageW")),
              "612.0");
    EXPECT_EQ(text_of(support::run_ok(s, "document.paragraph",
                                      J(R"({"path": [0], "story": {"part": 1}})"))
                          .get("paragraph")
                          ->get("text")),
              "\"Top line\"");

    struct Case {
        const char* args;
        const char* error;
    };
    // In turn: block 2 is the table, 40 is past the five blocks, the long path ends on the nested
    // table, and part 99 doesn't exist. Unlike document.text, an unknown part is an error here.
    const Case cases[] = {
        {R"({"path": [2]})", "bad parameters: no paragraph there"},
        {R"({"path": [40]})", "bad parameters: no paragraph there"},
        {R"({"path": [2, 0, 0, 2]})", "bad parameters: no paragraph there"},
        {R"({"path": [0], "story": {"part": 99}})", "bad parameters: no paragraph there"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto r = s.run("document.paragraph", J(c.args));
        EXPECT_EQ(r.ok() ? "ok" : r.error().text(), c.error) << c.args;
    }
    // A path of the wrong type is refused and not taken as missing, which would have given the
    // first block.
    auto bad = s.run("document.paragraph", J(R"({"path": "first"})"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, scribola_engine::cmd::CmdError::Kind::BadParams);
    // A paragraph inside a table cell.
    EXPECT_EQ(text_of(support::run_ok(s, "document.paragraph", J(R"({"path": [2, 0, 0, 1]})"))
                          .get("paragraph")
                          ->get("text")),
              "\"second line\"");
}

TEST(AgentCommands, SelectionAndLayout) {
    Session s(mixed_document());
    s.selection = Selection{Pos::body(1, 0), Pos::body(1, 7)};
    auto sel = support::run_ok(s, "document.selection", support::NONE);
    EXPECT_EQ(keys_of(sel), (std::vector<std::string>{"anchor", "focus", "text", "format"}));
    EXPECT_EQ(text_of(sel.get("text")), "\"Heading\"");
    EXPECT_EQ(text_of(sel.get("format")->get("bold")), "true");
    EXPECT_EQ(text_of(sel.get("format")->get("style")), "\"Heading1\"");

    auto layout = support::run_ok(s, "document.layout", support::NONE);
    EXPECT_EQ(keys_of(layout), (std::vector<std::string>{"pages", "caret", "ms"}));
    const auto& pages = layout.get("pages")->get_array();
    ASSERT_GE(pages.size(), 2u); // the section break starts a page
    EXPECT_EQ(keys_of(pages[0]), (std::vector<std::string>{"number", "w", "h", "section", "lines",
                                                           "firstBlock", "header", "footer"}));
    EXPECT_EQ(text_of(pages[0].get("number")), "1");
    EXPECT_EQ(text_of(pages[0].get("w")), "612.0");
    EXPECT_EQ(text_of(pages[0].get("firstBlock")), "0");
    EXPECT_GE(pages[0].get("lines")->get_number().f64(), 3.0);
    EXPECT_EQ(text_of(pages.back().get("section")), "1");
    EXPECT_EQ(text_of(pages[0].get("footer")), "null");
    const jsonkit::Value* caret = layout.get("caret");
    ASSERT_TRUE(caret && caret->is_object());
    // Counted from 0, whereas the `number` of that same first page is 1.
    EXPECT_EQ(text_of(caret->get("page")), "0");
    EXPECT_GT(caret->get("h")->get_number().f64(), 0.0);
}

TEST(AgentCommands, SetTextReplacesOnlyTheBody) {
    Session s(mixed_document());
    // Block 3 is gone once the body has three blocks, 0 to 2, so the old caret can't stand; the
    // answer shows it moved to the start of the body.
    s.selection = Selection::caret(Pos::body(3, 4));
    auto r = support::run_ok(s, "document.setText", J(R"({"text": "One\nTwo\nThree"})"));
    EXPECT_EQ(jsonkit::to_string(r), R"({"anchor":{"story":"body","path":[0],"off":0},)"
                                     R"("focus":{"story":"body","path":[0],"off":0}})");
    EXPECT_EQ(s.document.body.size(), 3u);
    EXPECT_EQ(s.document.plain_text(scribola_doc::StoryRef::body()), "One\nTwo\nThree");
    // The header part outlives the replacement, though the table and the section break go with the
    // old body.
    EXPECT_EQ(s.document.parts.size(), 1u);
    EXPECT_TRUE(s.modified);
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    // A single undo brings back all five blocks, so the whole replacement has to be recorded as
    // one step.
    EXPECT_EQ(s.document.body.size(), 5u);

    for (const char* args : {"{}", R"({"text": 3})"}) {
        auto bad = s.run("document.setText", J(args));
        EXPECT_EQ(bad.ok() ? "ok" : bad.error().text(),
                  "bad parameters: `text` (string) is required")
            << args;
    }
}
