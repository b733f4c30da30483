// The character formatting commands, run as typed scripts: each step's
// document and selection, and undo and redo after every change.
#include <gtest/gtest.h>

#include "scribola_doc/table.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_doc::props::CharProps;
using scribola_doc::props::Highlight;
using session::Session;

// Run property texts as the script rendering writes them.
#define FMT_B "<{\"bold\":true,\"boldCs\":true}>"
// Turning a property off stores false, which the rendering shows; a property that was never set is
// absent from it.
#define FMT_NOT_B "<{\"bold\":false,\"boldCs\":false}>"
#define FMT_I "<{\"italic\":true,\"italicCs\":true}>"

namespace {

// {"anchor": ..., "focus": ...} in the body's top-level paragraphs.
std::string fmt_range(int b0, int o0, int b1, int o1) {
    // The story is left out, so both ends lie in the body. Equal ends make a caret: fmt_range(0,
    // 3, 0, 3) stands at offset 3 of the first paragraph.
    return R"({"anchor": {"block": )" + std::to_string(b0) + R"(, "off": )" + std::to_string(o0) +
           R"(}, "focus": {"block": )" + std::to_string(b1) + R"(, "off": )" +
           std::to_string(o1) + "}}";
}

// A failed ASSERT_TRUE returns from this helper only; the calling test carries on with the failure
// recorded.
void fmt_select(Session& s, int b0, int o0, int b1, int o1) {
    ASSERT_TRUE(s.run("select.range", support::J(fmt_range(b0, o0, b1, o1))).ok());
}

// The block must be a paragraph, since para() is dereferenced unchecked. The reference points into
// the session's document, so the tests ask again after each command and don't keep it.
const scribola_doc::Paragraph& fmt_para(const Session& s, std::size_t block) {
    return *s.document.body[block]->para();
}

// The properties of the first run of a top-level paragraph.
const CharProps& fmt_first_run(const Session& s, std::size_t block = 0) {
    // The paragraph needs at least one run, so this is no use on an empty one.
    return fmt_para(s, block).runs.front().props;
}

// "ab", a table of one row with the cells "c" and "", then "ef".
Document fmt_doc_with_table() {
    // The text alone makes the blocks 0 and 1; the table goes in between, so "ef" ends up as block
    // 2.
    Document d = Document::from_text("ab\nef");
    scribola_doc::Table t = scribola_doc::Table::new_(1, 2, 400);
    t.rows[0].cells[0].blocks = {
        scribola_doc::para_block(scribola_doc::Paragraph::with_text("c", {}))};
    // The second cell holds one paragraph without runs, so only its mark can take character
    // formatting.
    t.rows[0].cells[1].blocks = {scribola_doc::para_block(scribola_doc::Paragraph())};
    // Paths into the table name its block, the row, the cell and the paragraph in the cell: {1, 0,
    // 1, 0} is the empty cell's paragraph.
    d.body.insert(1, scribola_doc::table_block(std::move(t)));
    return d;
}

} // namespace

// A caret formats a word only with word characters on both sides of it. Elsewhere the command
// changes the pending typing properties, which the next inserted text takes on.
TEST(FormatApply, WordAtCaretElseTypingProperties) {
    Session s(Document::from_text("hello world\nsecond"));
    const std::string caret_in_word = fmt_range(0, 3, 0, 3);
    // Offset 6 lies between the space and the "w": a letter on one side is not enough.
    const std::string caret_after_space = fmt_range(0, 6, 0, 6);
    // "hello world" has 11 bytes; the "x" inserted by an earlier step makes it 12, so this is the
    // paragraph's end only at that point of the script.
    const std::string caret_at_end = fmt_range(0, 12, 0, 12);
    script::run(s,
                {
                    // Between the two l's: the five letters, not the space after them.
                    {.id = "select.range", .args = caret_in_word.c_str(), .sel = "0:3"},
                    {.id = "format.bold", .doc = FMT_B "hello</> world | second", .sel = "0:3"},
                    // After a space: no word; the typing properties take it.
                    {.id = "select.range", .args = caret_after_space.c_str(), .sel = "0:6"},
                    {.id = "format.italic", .doc = FMT_B "hello</> world | second", .sel = "0:6"},
                    {.id = "text.insert",
                     .args = R"({"text": "x"})",
                     .doc = FMT_B "hello</> " FMT_I "x</>world | second",
                     .sel = "0:7"},
                    // After the last letter of a paragraph: no word either.
                    {.id = "select.range", .args = caret_at_end.c_str(), .sel = "0:12"},
                    {.id = "format.bold",
                     .doc = FMT_B "hello</> " FMT_I "x</>world | second",
                     .sel = "0:12"},
                });
    // The last step left the text as it was, so its effect can be seen only in the pending
    // properties.
    ASSERT_TRUE(s.pending_typing_props);
    EXPECT_EQ(s.pending_typing_props->bold, true);
    // A second toggle on the same caret undoes the first: explicitly off.
    ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
    // An empty optional does not equal false, so this tells an explicit off from a property that
    // was dropped.
    EXPECT_EQ(s.pending_typing_props->bold, false);
    EXPECT_EQ(s.pending_typing_props->bold_cs, false);
}

TEST(FormatApply, WordCharactersAndWordsBeyondAscii) {
    // Letters and digits of other scripts count, as do the underscore and the straight apostrophe.
    // The hyphen, the typographic apostrophe U+2019 and the no-break space end a word.
    const std::pair<char32_t, bool> chars[] = {
        {U'a', true},  {U'Z', true},  {U'7', true},      {U'_', true},  {U'\'', true},
        {U'\u00E9', true}, {U'\u0663', true}, {U'\u4E2D', true}, {U'-', false}, {U' ', false},
        {U'.', false}, {U'\u00A0', false}, {U'\u2019', false},
    };
    // The code is streamed as a number, because a narrow stream does not print a char32_t as a
    // character.
    for (const auto& [c, want] : chars)
        EXPECT_EQ(cmd::format::is_word_char(c), want) << static_cast<std::uint32_t>(c);

    // A caret between two letters of a word with a two-byte letter, before a
    // no-break space: the word's bytes and nothing after them.
    Session s(Document::from_text("na\u00EFve\u00A0x"));
    // Offsets count UTF-8 bytes: the two-byte letter fills bytes 2 and 3, so the caret stands
    // right before it and the word is bytes 0 to 6. The no-break space fills bytes 6 and 7, and
    // neither may be taken.
    const std::string caret = fmt_range(0, 2, 0, 2);
    script::run(s, {
                       {.id = "select.range", .args = caret.c_str()},
                       {.id = "format.italic", .doc = FMT_I "na\u00EFve</>\u00A0x", .sel = "0:2"},
                   });
}

// A paragraph's mark carries character properties of its own. Formatting reaches it when the
// paragraph is empty or when the selection runs to the paragraph's end.
TEST(FormatApply, ParagraphMarks) {
    Session s(Document::from_text("hello\n\nnext"));
    // A caret in an empty paragraph: typing properties and the mark, with a new stamp.
    fmt_select(s, 1, 0, 1, 0);
    // Copied before the command: an empty paragraph has no run to change, so the change of its
    // mark alone has to renew the stamp.
    const auto rev = fmt_para(s, 1).rev;
    ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
    EXPECT_EQ(fmt_para(s, 1).mark.bold, true);
    EXPECT_NE(fmt_para(s, 1).rev, rev);
    // The mark and the typing properties are both set, so text typed here next is bold as well.
    EXPECT_EQ(s.pending_typing_props->bold, true);
    // A selection to the paragraph's end from its start takes the mark too ...
    fmt_select(s, 0, 0, 0, 5);
    ASSERT_TRUE(s.run("format.italic", support::NONE).ok());
    // "hello" has five bytes, so the range 0 to 5 reaches the mark; below, 0 to 2 in "next" stops
    // short of it.
    EXPECT_EQ(fmt_para(s, 0).mark.italic, true);
    // ... one that ends inside the paragraph does not.
    fmt_select(s, 2, 0, 2, 2);
    ASSERT_TRUE(s.run("format.italic", support::NONE).ok());
    // This asks whether the property is present at all: the mark must be untouched, not merely
    // off.
    EXPECT_FALSE(fmt_para(s, 2).mark.italic);
}

// One command meets four kinds of selection here: a range across a table, a column selection, a
// column selection without content and a range of cells.
TEST(FormatApply, RangesThroughTablesAndColumnSegments) {
    Session s(fmt_doc_with_table());
    // The table is block 1, so this range takes "b", both cells and "e"; "a" and "f" lie outside
    // it.
    const std::string across = R"({"anchor": {"block": 0, "off": 1}, "focus": {"block": 2, "off": 1}})";
    script::run(s, {
                       {.id = "select.range", .args = across.c_str(), .sel = "0:1-2:1"},
                       {.id = "format.bold",
                        .doc = "a" FMT_B "b</> | T[" FMT_B "c</> ; ] | " FMT_B "e</>f",
                        .sel = "0:1-2:1"},
                   });
    // The rendering shows no marks, so the mark in the empty cell is looked up by its path.
    EXPECT_EQ(s.document.para_at(Pos{{}, {1, 0, 1, 0}, 0})->mark.bold, true);

    // A column selection: only its pieces, whatever the selection spans.
    Session c(Document::from_text("abcd\nefgh"));
    // The plain selection covers both paragraphs, so formatting it by mistake would also show on
    // the outer letters.
    fmt_select(c, 0, 0, 1, 4);
    // The second piece is given backwards, from 3 to 1, and must still format "fg": the ends of a
    // piece may come in either order.
    c.block_selection = session::BlockSelection{
        c.selection, {{Pos::body(0, 1), Pos::body(0, 3)}, {Pos::body(1, 3), Pos::body(1, 1)}}};
    script::run(c, {{.id = "format.italic", .doc = "a" FMT_I "bc</>d | e" FMT_I "fg</>h"}});

    // A column selection whose lines are all empty is no column selection.
    Session e(Document::from_text("abcd"));
    fmt_select(e, 0, 1, 0, 2);
    // The only piece runs from 3 to 3 and holds nothing, so the command falls back on the plain
    // selection, 1 to 2, and formats "b".
    e.block_selection = session::BlockSelection{e.selection, {{Pos::body(0, 3), Pos::body(0, 3)}}};
    script::run(e, {{.id = "format.italic", .doc = "a" FMT_I "b</>cd"}});

    // A cell range that holds an empty cell formats that cell's mark.
    Session t(fmt_doc_with_table());
    // The starts of the two cells: c0 lies before the "c", c1 in the empty paragraph.
    const Pos c0{{}, {1, 0, 0, 0}, 0}, c1{{}, {1, 0, 1, 0}, 0};
    t.selection = {c0, c1};
    // The second piece is empty like the one above, but the cell range beside it marks these
    // pieces as cells. The empty piece therefore still counts and its paragraph's mark is
    // formatted.
    t.block_selection = session::BlockSelection{
        t.selection, {{c0, Pos{{}, {1, 0, 0, 0}, 1}}, {c1, c1}}, session::CellRange{scribola_doc::Path{1}, {}, 0, 0, 0, 1, true}};
    // Only the cells change; "ab" and "ef" around the table keep their plain text.
    script::run(t, {{.id = "format.bold", .doc = "ab | T[" FMT_B "c</> ; ] | ef"}});
    EXPECT_EQ(t.document.para_at(c1)->mark.bold, true);
}

// Only the text box object itself, selected, formats its whole story: a caret
// or a selection inside its text formats the word or the selection there.
TEST(FormatApply, OnlyASelectedTextBoxFormatsItsWholeStory) {
    struct Case {
        const char* what;
        bool in_box; // the selection lies in the box's story, else in the body
        std::size_t from, to;
        const char* story; // the box's text after format.bold
        bool whole;        // the mark of its last paragraph changes and one run is reported
    };
    // "body text" has nine bytes and the object's character U+FFFC takes three in UTF-8, so 9 to
    // 12 selects just the box. In "one two", offset 1 is inside "one", and 4 to 6 is "tw".
    const Case cases[] = {
        {"the box selected", false, 9, 12, FMT_B "one two</> | ", true},
        {"caret inside a word of its text", true, 1, 1, FMT_B "one</> two | ", false},
        {"a selection in its text", true, 4, 6, "one " FMT_B "tw</>o | ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = Document::from_text("body text");
        // The story ends in an empty paragraph, whose mark changes only when the whole story is
        // formatted; that tells this case from the other two. The returned number links the shape
        // and the positions to the story.
        const std::uint32_t box = d.add_part(
            scribola_doc::PartKind::TextBox,
            scribola_doc::Blocks{scribola_doc::para_block(scribola_doc::Paragraph::with_text("one two", {})),
                                 scribola_doc::para_block(scribola_doc::Paragraph())});
        // The shape that shows the box, after the text: a box nothing shows is
        // pruned after every command.
        scribola_doc::InlineObject::Shape shape;
        shape.story = box;
        ASSERT_TRUE(d.insert_object(Pos::body(0, 9), shape, {}).ok());
        Session s(std::move(d));
        const auto story_ref = c.in_box ? scribola_doc::StoryRef::part(box) : scribola_doc::StoryRef::body();
        // Set directly, because fmt_select can only name positions in the body.
        s.selection = {Pos{story_ref, {0}, c.from}, Pos{story_ref, {0}, c.to}};
        ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
        // The body keeps its formatting, the selection stays where it was.
        EXPECT_EQ(script::render_blocks(s.document.body), "body text\uFFFC");
        EXPECT_EQ(s.selection.focus, (Pos{story_ref, {0}, c.to}));
        const auto& story = s.document.parts.at(box).blocks;
        EXPECT_EQ(script::render_blocks(story), c.story);
        // The mark's bold may be absent; comparing it with true first makes absent and false both
        // count as unchanged.
        EXPECT_EQ(story[1]->para()->mark.bold == true, c.whole);
        // The caret case found a word, so nothing may be left waiting for typed text.
        EXPECT_FALSE(s.pending_typing_props);
        // The report has to follow the same target as the command: the box's story, the word or
        // the selection. Each is one bold run, and the empty paragraph adds none.
        const auto runs = cmd::format::resolved_runs(s);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].bold);
    }
}

// resolved_runs gives the properties as they take effect, inherited values included, for the text
// that a formatting command would change.
TEST(FormatApply, ResolvedRunsFollowTheTarget) {
    Session s(Document::from_text("ab cd"));
    fmt_select(s, 0, 0, 0, 1);
    // This splits the paragraph into "a" at size 20 and "b cd" without a direct size.
    ASSERT_TRUE(s.run("format.size", support::J(R"({"size": 20})")).ok());
    // A run that only touches the range's end is not part of it.
    fmt_select(s, 0, 1, 0, 4);
    auto runs = cmd::format::resolved_runs(s);
    ASSERT_EQ(runs.size(), 1u);
    // The run has no size of its own; 12 is what it inherits. A 20 here would mean that "a", which
    // ends where the range starts, was counted.
    EXPECT_EQ(runs[0].size, 12);
    fmt_select(s, 0, 0, 0, 4);
    runs = cmd::format::resolved_runs(s);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size, 20);
    // A caret outside a word reports the typing properties.
    fmt_select(s, 0, 3, 0, 3);
    // The pending properties may be absent, so an empty record is put there before a field is set.
    s.pending_typing_props = CharProps{};
    s.pending_typing_props->size = 9;
    runs = cmd::format::resolved_runs(s);
    ASSERT_EQ(runs.size(), 1u);
    // Offset 3 lies between the space and the "c", so there is no word and the pending size is
    // reported instead of that of the text nearby.
    EXPECT_EQ(runs[0].size, 9);
}

// A toggle looks at the whole target: it turns the property off only if all of it is on, otherwise
// on. An explicit "value" overrides that decision, so giving true twice changes nothing the second
// time.
TEST(FormatCommands, OnOffToggles) {
    Session s(Document::from_text("bold plain"));
    const std::string first = fmt_range(0, 0, 0, 4), all = fmt_range(0, 0, 0, 10);
    // The steps build on each other, so each expected text carries what the earlier steps left; an
    // inserted or moved step changes the expectations after it.
    script::run(
        s,
        {
            {.id = "select.range", .args = first.c_str()},
            {.id = "format.bold", .doc = FMT_B "bold</> plain"},
            // Partly bold becomes wholly bold; wholly bold loses it.
            {.id = "select.range", .args = all.c_str()},
            {.id = "format.bold", .doc = FMT_B "bold plain</>"},
            {.id = "format.bold", .doc = FMT_NOT_B "bold plain</>"},
            {.id = "format.bold", .args = R"({"value": false})", .doc = FMT_NOT_B "bold plain</>"},
            {.id = "format.bold", .args = R"({"value": true})", .doc = FMT_B "bold plain</>"},
            {.id = "format.bold", .args = R"({"value": true})", .doc = FMT_B "bold plain</>"},
            // Sub- and superscript replace each other; a second subscript is baseline.
            {.id = "format.superscript",
             .doc = R"(<{"bold":true,"vertAlign":"superscript","boldCs":true}>bold plain</>)"},
            {.id = "format.subscript",
             .doc = R"(<{"bold":true,"vertAlign":"subscript","boldCs":true}>bold plain</>)"},
            {.id = "format.subscript",
             .doc = R"(<{"bold":true,"vertAlign":"baseline","boldCs":true}>bold plain</>)"},
            // A border off leaves no direct border at all.
            {.id = "format.border",
             .doc =
                 R"(<{"bold":true,"border":{"style":"single","width":0.5,"color":null,"space":0.0},"vertAlign":"baseline","boldCs":true}>bold plain</>)"},
            {.id = "format.border",
             .doc = R"(<{"bold":true,"vertAlign":"baseline","boldCs":true}>bold plain</>)"},
        });
    // The effects that share the toggle: each sets its own field only.
    using Field = std::optional<bool> (*)(const CharProps&);
    // Some of these fields live in the record behind "rare". The readers dereference it unchecked,
    // so they may run only after the command has set such a field.
    const std::pair<const char*, Field> effects[] = {
        {"format.strikethrough", [](const CharProps& c) { return c.strike; }},
        {"format.doubleStrikethrough", [](const CharProps& c) { return c.rare->double_strike; }},
        {"format.allCaps", [](const CharProps& c) { return c.caps; }},
        {"format.smallCaps", [](const CharProps& c) { return c.small_caps; }},
        {"format.hidden", [](const CharProps& c) { return c.hidden; }},
        {"format.outline", [](const CharProps& c) { return c.rare->outline; }},
        {"format.shadow", [](const CharProps& c) { return c.rare->shadow; }},
        {"format.emboss", [](const CharProps& c) { return c.rare->emboss; }},
        {"format.engrave", [](const CharProps& c) { return c.rare->engrave; }},
        {"format.italic", [](const CharProps& c) { return c.italic; }},
    };
    for (const auto& [id, field] : effects) {
        SCOPED_TRACE(id);
        // A new session for each effect keeps one effect's properties from hiding in the result of
        // the next.
        Session e(Document::from_text("xy"));
        fmt_select(e, 0, 0, 0, 2);
        ASSERT_TRUE(e.run(id, support::NONE).ok());
        EXPECT_EQ(field(fmt_first_run(e)), true);
        ASSERT_TRUE(e.run(id, support::NONE).ok());
        // The second run must store false, as an absent field would not equal it.
        EXPECT_EQ(field(fmt_first_run(e)), false);
        // No effect may touch bold on the way, neither turning it on nor storing an off.
        EXPECT_FALSE(fmt_first_run(e).bold);
    }
}

TEST(FormatCommands, Underline) {
    Session s(Document::from_text("text"));
    const std::string all = fmt_range(0, 0, 0, 4);
    // Without arguments the command switches between single and none. An unknown style counts as
    // single, "wavyDouble" is another name for doubleWave, and a "value" of false wins over any
    // style given with it. The commands for double and word underline set their style, and
    // repeating the double one keeps it. The colour "auto" removes the stored colour, while a
    // colour name is refused and leaves the text alone.
    script::run(s,
                {
                    {.id = "select.range", .args = all.c_str()},
                    {.id = "format.underline", .doc = R"(<{"underline":"single"}>text</>)"},
                    {.id = "format.underline", .doc = R"(<{"underline":"none"}>text</>)"},
                    // A named style turns that underline on, never off.
                    {.id = "format.underline",
                     .args = R"({"style": "wave"})",
                     .doc = R"(<{"underline":"wave"}>text</>)"},
                    {.id = "format.underline",
                     .args = R"({"style": "wave"})",
                     .doc = R"(<{"underline":"wave"}>text</>)"},
                    {.id = "format.underline",
                     .args = R"({"style": "bogus"})",
                     .doc = R"(<{"underline":"single"}>text</>)"},
                    {.id = "format.underline",
                     .args = R"({"style": "wavyDouble"})",
                     .doc = R"(<{"underline":"doubleWave"}>text</>)"},
                    {.id = "format.underline",
                     .args = R"({"value": false, "style": "double"})",
                     .doc = R"(<{"underline":"none"}>text</>)"},
                    {.id = "format.underline",
                     .args = R"({"value": true, "style": "thick"})",
                     .doc = R"(<{"underline":"thick"}>text</>)"},
                    {.id = "format.doubleUnderline", .doc = R"(<{"underline":"double"}>text</>)"},
                    {.id = "format.doubleUnderline", .doc = R"(<{"underline":"double"}>text</>)"},
                    {.id = "format.wordUnderline", .doc = R"(<{"underline":"words"}>text</>)"},
                    {.id = "format.underlineColor",
                     .args = R"({"color": "#FF0000"})",
                     .doc = R"(<{"underline":"words","underlineColor":[255,0,0]}>text</>)"},
                    {.id = "format.underlineColor",
                     .args = R"({"color": "auto"})",
                     .doc = R"(<{"underline":"words"}>text</>)"},
                    {.id = "format.underlineColor",
                     .args = R"({"color": "red"})",
                     .error = "bad parameters: color must be RRGGBB or auto"},
                });
}

// The first table covers setting a size, the second the steps up and down; both also run against
// the limits 1 and 1638.
TEST(FormatCommands, SizesAndSteps) {
    // format.size: rounded to half points, or refused.
    const struct {
        // Sizes go to the nearest half point, halves upward: 10.2 doubled is 20.4, so 20 and back
        // to 10; 10.25 doubled is 20.5, so 21 and 10.5. 1e300 is beyond a float and is refused as
        // if no number had been given.
        const char* args;
        float want;
        // Null where the command must succeed; where a text is given, "want" is not read.
        const char* error;
    } sizes[] = {
        {R"({"size": 10.3})", 10.5f, nullptr},
        {R"({"size": 10.2})", 10, nullptr},
        {R"({"size": 10.25})", 10.5f, nullptr},
        {R"({"size": 1638})", 1638, nullptr},
        {R"({"size": 0.5})", 0, "bad parameters: size must be between 1 and 1638"},
        {R"({"size": 1638.5})", 0, "bad parameters: size must be between 1 and 1638"},
        {R"({"size": "12"})", 0, "bad parameters: `size` (number) is required"},
        {R"({"size": 1e300})", 0, "bad parameters: `size` (number) is required"},
        {"[]", 0, "bad parameters: `size` (number) is required"},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.args);
        Session s(Document::from_text("ab"));
        fmt_select(s, 0, 0, 0, 2);
        auto r = s.run("format.size", support::J(c.args));
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().text(), c.error);
            // A refused size must leave the run without any property.
            EXPECT_TRUE(fmt_para(s, 0).runs.front().props.is_empty());
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(fmt_first_run(s).size, c.want);
        // The complex-script size follows the plain one and gets the same rounded value.
        EXPECT_EQ(fmt_first_run(s).size_cs, c.want);
    }
    // The steps decide from the first run's size; the whole target gets the result.
    const struct {
        // growFont and shrinkFont go to the next size of a list, in tens above 72 when growing: 75
        // becomes 80. 10.49 counts as 10.5 and so grows to 11. Shrinking 100 gives 72, and 8 falls
        // straight to 1. growFont1 and shrinkFont1 add or take one point and stop at the limits,
        // so 1637.5 becomes 1638 and 1.5 becomes 1.
        const char* id;
        float from, want;
    } steps[] = {
        {"format.growFont", 10, 10.5f},       {"format.growFont", 10.5f, 11},
        {"format.growFont", 10.49f, 11},      {"format.growFont", 72, 80},
        {"format.growFont", 75, 80},          {"format.growFont", 1638, 1638},
        {"format.shrinkFont", 9, 8},          {"format.shrinkFont", 8, 1},
        {"format.shrinkFont", 72, 48},        {"format.shrinkFont", 100, 72},
        {"format.shrinkFont", 10.5f, 10},     {"format.growFont1", 1637.5f, 1638},
        {"format.growFont1", 10.5f, 11.5f},   {"format.shrinkFont1", 1.5f, 1},
        {"format.shrinkFont1", 12, 11},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(testing::Message() << c.id << " from " << c.from);
        Session s(Document::from_text("ab"));
        fmt_select(s, 0, 0, 0, 2);
        // Set through format.set because format.size rounds and would turn 10.49 into 10.5 before
        // the step is tried.
        const std::string props = R"({"props": {"size": )" + support::number(c.from) + "}}";
        ASSERT_TRUE(s.run("format.set", support::J(props)).ok());
        ASSERT_TRUE(s.run(c.id, support::NONE).ok());
        // Both letters must still share one run: the step gives the whole target one size.
        ASSERT_EQ(fmt_para(s, 0).runs.size(), 1u);
        EXPECT_FLOAT_EQ(*fmt_first_run(s).size, c.want);
    }
}

TEST(FormatCommands, ColoursShadingAndAdvanced) {
    Session s(Document::from_text("ab"));
    const std::string all = fmt_range(0, 0, 0, 2);
    // A colour may have blanks around it, a leading # and digits in either case, but needs exactly
    // six; "auto" is taken in any case. Numbers out of range are clamped, not refused: spacing 250
    // to 100, scale 0 to 1, position -2000 to -1584. A number given as a string is refused. Failed
    // steps change nothing, so the next expected text continues from the last successful one.
    script::run(
        s,
        {
            {.id = "select.range", .args = all.c_str()},
            {.id = "format.color",
             .args = R"({"color": "AUTO"})",
             .doc = R"(<{"color":"Auto"}>ab</>)"},
            {.id = "format.color",
             .args = R"({"color": " #00ff7f "})",
             .doc = R"(<{"color":{"Rgb":[0,255,127]}}>ab</>)"},
            {.id = "format.color",
             .args = R"({"color": "00ff7"})",
             .error = "bad parameters: color must be RRGGBB or auto"},
            {.id = "format.color",
             .args = R"({"color": 7})",
             .error = "bad parameters: `color` (string) is required"},
            {.id = "format.shading",
             .args = R"({"color": "102030"})",
             .doc = R"(<{"color":{"Rgb":[0,255,127]},"shading":[16,32,48]}>ab</>)"},
            // Anything that is not a colour clears the shading.
            {.id = "format.shading",
             .args = R"({"color": "grey"})",
             .doc = R"(<{"color":{"Rgb":[0,255,127]}}>ab</>)"},
            {.id = "format.spacing",
             .args = R"({"points": 250})",
             .doc = R"(<{"color":{"Rgb":[0,255,127]},"spacing":100.0}>ab</>)"},
            {.id = "format.scale",
             .args = R"({"percent": 0})",
             .doc = R"(<{"color":{"Rgb":[0,255,127]},"spacing":100.0,"scale":1.0}>ab</>)"},
            {.id = "format.position",
             .args = R"({"points": -2000})",
             .doc =
                 R"(<{"color":{"Rgb":[0,255,127]},"spacing":100.0,"scale":1.0,"position":-1584.0}>ab</>)"},
            {.id = "format.spacing",
             .args = R"({"points": "1"})",
             .error = "bad parameters: `points` (number) is required"},
            {.id = "format.scale", .error = "bad parameters: `percent` (number) is required"},
        });
}

TEST(FormatCommands, HighlightNamesAndTheRememberedColour) {
    // Case, blanks and hyphens in a name make no difference, and a number picks a colour by its
    // index. Two names cross over: "green" is BrightGreen while "darkGreen" is Green, so the names
    // of the enum are no guide to the accepted words.
    const struct {
        const char* color;
        Highlight want;
    } names[] = {
        {"Gray-25%", Highlight::Gray25}, {"gray25", Highlight::Gray25},
        {"lightGray", Highlight::Gray25}, {"green", Highlight::BrightGreen},
        {"Bright Green", Highlight::BrightGreen}, {"darkGreen", Highlight::Green},
        {"9", Highlight::Green},         {"NONE", Highlight::None},
        {"cyan", Highlight::Turquoise},  {"16", Highlight::White},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.color);
        Session s(Document::from_text("ab"));
        fmt_select(s, 0, 0, 0, 2);
        // The name is pasted into the JSON unescaped, so the table must not hold quotes or
        // backslashes.
        const std::string args = std::string(R"({"color": ")") + c.color + "\"}";
        ASSERT_TRUE(s.run("format.highlight", support::J(args)).ok());
        EXPECT_EQ(fmt_first_run(s).highlight, c.want);
        // Every explicit colour is remembered for later toggles, None included.
        EXPECT_EQ(s.remembered_highlight, c.want);
    }

    Session s(Document::from_text("ab cd"));
    const std::string all = fmt_range(0, 0, 0, 5), first = fmt_range(0, 0, 0, 2);
    // The three refused colours come first and leave the remembered one at its initial yellow,
    // which the first toggle then uses. Toggling off writes none into the text but keeps the
    // remembered colour, so red comes back on the next toggle. Only an explicit "none" replaces
    // it, and from then on both toggles write none.
    script::run(s, {
                       {.id = "format.highlight",
                        .args = R"({"color": ""})",
                        .error = "bad parameters: unknown highlight colour ``"},
                       {.id = "format.highlight",
                        .args = R"({"color": "17"})",
                        .error = "bad parameters: unknown highlight colour `17`"},
                       {.id = "format.highlight",
                        .args = R"({"color": null})",
                        .error = "bad parameters: `color` (string) is required"},
                       // Without a colour: on unless everything shows the remembered one.
                       {.id = "select.range", .args = first.c_str()},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"yellow"}>ab</> cd)"},
                       {.id = "select.range", .args = all.c_str()},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"yellow"}>ab cd</>)"},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"none"}>ab cd</>)"},
                       {.id = "format.highlight",
                        .args = R"({"color": "red"})",
                        .doc = R"(<{"highlight":"red"}>ab cd</>)"},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"none"}>ab cd</>)"},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"red"}>ab cd</>)"},
                       // After an explicit none a toggle can only remove highlights.
                       {.id = "select.range", .args = first.c_str()},
                       {.id = "format.highlight",
                        .args = R"({"color": "none"})",
                        .doc = R"(<{"highlight":"none"}>ab</><{"highlight":"red"}> cd</>)"},
                       {.id = "select.range", .args = all.c_str()},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"none"}>ab cd</>)"},
                       {.id = "format.highlight", .doc = R"(<{"highlight":"none"}>ab cd</>)"},
                   });
    EXPECT_EQ(s.remembered_highlight, Highlight::None);
    // A failed explicit colour leaves the remembered one alone.
    EXPECT_FALSE(s.run("format.highlight", support::J(R"({"color": "plaid"})")).ok());
    // The colour is remembered only once its name has been recognised.
    EXPECT_EQ(s.remembered_highlight, Highlight::None);
}

// "name" sets the plain and the complex-script font together, "eastAsia" only its own. Names are
// trimmed first, and one that is then empty is refused.
TEST(FormatCommands, FontNames) {
    Session s(Document::from_text("ab"));
    const std::string all = fmt_range(0, 0, 0, 2);
    // One character over the limit; the name below with 128 is the longest accepted.
    const std::string long_name = R"({"name": ")" + std::string(129, 'x') + "\"}";
    const std::string longest = R"({"eastAsia": ")" + std::string(128, 'y') + "\"}";
    // Only the East Asian font was given, so the other two still hold the face set by the first
    // step.
    const std::string longest_doc =
        R"(<{"font":"Some Face","fontCs":"Some Face","fontEa":")" + std::string(128, 'y') +
        R"("}>ab</>)";
    // In the step with the name "A" and a number for "eastAsia", one bad name refuses the whole
    // command: "A" is not applied either, as the last step shows by still having "Some Face".
    script::run(s, {
                       {.id = "select.range", .args = all.c_str()},
                       {.id = "format.font",
                        .args = R"({"name": "  Some Face\t"})",
                        .doc = R"(<{"font":"Some Face","fontCs":"Some Face"}>ab</>)"},
                       {.id = "format.font",
                        .args = long_name.c_str(),
                        .error = "bad parameters: bad font name `name`"},
                       {.id = "format.font",
                        .args = R"({"name": "   "})",
                        .error = "bad parameters: bad font name `name`"},
                       {.id = "format.font",
                        .args = R"({"name": "A", "eastAsia": 3})",
                        .error = "bad parameters: bad font name `eastAsia`"},
                       {.id = "format.font",
                        .error = "bad parameters: `name` or `eastAsia` (string) is required"},
                       {.id = "format.font", .args = longest.c_str(), .doc = longest_doc.c_str()},
                   });
}

TEST(FormatCommands, CharacterStylesRecordsAndClearing) {
    Session s(Document::from_text("ab cd"));
    const std::string all = fmt_range(0, 0, 0, 5);
    // format.set adds its fields to the run and keeps the style that is already there. Bold
    // without a twin also sets boldCs, but the given sizeCs of 10 stands beside the size of 14.
    // Leaving out "props" is refused like a record of the wrong type, and neither failure changes
    // the text.
    script::run(
        s,
        {
            {.id = "select.range", .args = all.c_str()},
            // By display name in another letter case: the style's id is stored.
            {.id = "format.charStyle",
             .args = R"({"style": "subtle EMPHASIS"})",
             .doc = R"(<{"style":"SubtleEmphasis"}>ab cd</>)"},
            {.id = "format.charStyle",
             .args = R"({"style": "Nope"})",
             .error = "bad parameters: no style `Nope`"},
            {.id = "format.charStyle", .error = "bad parameters: `style` (string) is required"},
            // A whole record: the complex-script twins follow unless given.
            {.id = "format.set",
             .args = R"({"props": {"bold": true, "size": 14, "sizeCs": 10}})",
             .doc =
                 R"(<{"style":"SubtleEmphasis","size":14.0,"bold":true,"sizeCs":10.0,"boldCs":true}>ab cd</>)"},
            {.id = "format.set",
             .args = R"({"props": {"bold": 3}})",
             .error = "bad parameters: invalid type: integer `3`, expected a boolean"},
            {.id = "format.set",
             .error = "bad parameters: invalid type: unit value, expected struct CharProps"},
            // Reset keeps the character style; clear takes it too.
            {.id = "format.resetChar", .doc = R"(<{"style":"SubtleEmphasis"}>ab cd</>)"},
            {.id = "format.clear", .doc = "ab cd"},
        });
    // Outside a word both leave the typing properties empty.
    fmt_select(s, 0, 5, 0, 5);
    // This puts something into the typing properties first, so that the reset has something to
    // remove.
    ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
    ASSERT_TRUE(s.run("format.resetChar", support::NONE).ok());
    // The properties must be present and empty: an absent optional does not equal an empty record.
    EXPECT_EQ(s.pending_typing_props, CharProps{});
}

// format.clear also resets the properties of the paragraph it works in, whether or not the caret
// is in a word.
TEST(FormatCommands, ClearEmptiesParagraphProperties) {
    Document d = Document::from_text("one\ntwo");
    // Both paragraphs get the same properties, so the one without the caret shows that clearing
    // stays within its own paragraph.
    for (std::size_t i = 0; i < 2; ++i) {
        // make_mut gives write access to the block; this is done while the test still holds the
        // document, before the session takes it over.
        auto& p = *d.body[i].make_mut().para();
        p.props.style = "Heading1";
        p.props.indent_left = 36;
    }
    Session s(std::move(d));
    // Offset 1 is inside "two", so this first clear has a word to work on.
    const std::string caret = fmt_range(1, 1, 1, 1);
    script::run(s, {
                       {.id = "select.range", .args = caret.c_str()},
                       // The word at the caret loses its formatting, its paragraph everything.
                       {.id = "format.clear",
                        .doc = R"({"style":"Heading1","indentLeft":36.0}one | two)",
                        .sel = "1:1"},
                   });
    // Emptied here so that the record found at the end can only come from the second clear.
    s.pending_typing_props.reset();
    fmt_select(s, 0, 3, 0, 3);
    // Offset 3 is the end of "one", where no word is found: the paragraph still loses its style
    // and indent.
    script::run(s, {{.id = "format.clear", .doc = "one | two", .sel = "0:3"}});
    EXPECT_EQ(s.pending_typing_props, CharProps{});
}

// The command opens nothing itself but queues a request for the host to answer.
TEST(FormatCommands, FontDialogIsAHostRequest) {
    Session s(Document::from_text("ab"));
    ASSERT_TRUE(s.run("format.fontDialog", support::NONE).ok());
    // An assertion, not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(s.ui_requests.empty());
    EXPECT_EQ(s.ui_requests.back(), support::J(R"({"open": "font"})"));
    // Asking for a dialog changes no document, so it must not leave a step to undo.
    EXPECT_TRUE(s.undo_stack.empty());
}

#undef FMT_B
#undef FMT_NOT_B
#undef FMT_I
