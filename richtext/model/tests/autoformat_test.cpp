// Typing through the model's command runner on a real session: the block
// starts, Enter in an empty quote or code paragraph, and the emphasis marks.
#include "model_fixtures.hpp"

#include "scribola_formats/model.hpp"

namespace {

using namespace rtm;
using rtfx::text;

jsonkit::Value typed(std::string_view t) {
    return jsonkit::Value(jsonkit::Object{{"text", jsonkit::Value(t)}});
}

// The formatting of the character at a byte offset.
const scribola_doc::props::CharProps &run_props(const scribola_doc::Paragraph &p, std::size_t off) {
    std::size_t s = 0;
    for (const auto &r : p.runs) {
        if (off < s + r.len)
            return r.props;
        s += r.len;
    }
    // An offset at or past the end of the runs answers with the formatting of the paragraph mark.
    return p.mark;
}

// A paragraph without a style gives an empty string, so tests can compare it like a named one.
std::string style_of(const Model &m, std::initializer_list<std::uint32_t> path = {0}) {
    return para(m, path).props.style.value_or("");
}

// The rule applies only when the marks are all the paragraph holds: a third backtick after "``"
// gives an empty code paragraph, while after "``x" it stays text. ">>" and a space, or two
// backticks, change nothing either.
TEST(Autoformat, BlockStartsBecomeCodeAndQuoteParagraphs) {
    const struct {
        const char *before;
        const char *typed;
        const char *style; // empty: no rule
        const char *after;
    } cases[] = {
        {"``", "`", "Code", ""},  {">", " ", "Quote", ""}, {">>", " ", "", ">> "},
        {"``x", "`", "", "``x`"}, {"`", "`", "", "``"},
    };
    for (const auto &c : cases) {
        Model m = model_of({text(c.before)});
        const auto before_style = style_of(m);
        auto r = m.run("text.insert", typed(c.typed));
        ASSERT_TRUE(r.ok()) << c.before;
        EXPECT_EQ(text_of(m), c.after) << c.before;
        if (*c.style) {
            EXPECT_EQ(style_of(m), c.style) << c.before;
            EXPECT_EQ(jsonkit::to_string(*r), "{}") << c.before;
            // One undo takes back the style and brings back the marks, without the character that
            // set off the rule.
            undo(m);
            EXPECT_EQ(text_of(m), c.before) << c.before;
            EXPECT_EQ(style_of(m), before_style) << c.before;
        }
    }
}

// The same three backticks that make a code paragraph from body text stay literal in a list item.
TEST(Autoformat, ListItemsKeepTheirBlockStart) {
    Model m = model_of({rtfx::item("``", false)});
    ASSERT_TRUE(m.type_text("`").ok());
    EXPECT_EQ(text_of(m), "```");
    EXPECT_NE(style_of(m), "Code");
}

// Enter here changes the kind of the empty paragraph instead of adding another, so the body still
// has two blocks. No caret is set, so the test relies on model_of leaving it in the last
// paragraph.
TEST(Autoformat, EnterInAnEmptyQuoteOrCodeParagraphReturnsToBodyText) {
    for (auto kind : {fm::ParaKind::Quote, fm::ParaKind::Code}) {
        Model m = model_of({text("first"), rtfx::kind(text(""), kind)});
        ASSERT_TRUE(m.run("text.newParagraph", jsonkit::Value(jsonkit::Object{})).ok());
        const auto &doc = m.session().document;
        EXPECT_EQ(doc.body.size(), 2u);
        EXPECT_EQ(fm::para_kind(doc, para(m, {1})).kind, fm::ParaKind::Normal);
    }
    // A quote with text splits as usual: Enter after two bytes of "said" leaves "id" in a second
    // paragraph.
    Model full = model_of({rtfx::kind(text("said"), fm::ParaKind::Quote)});
    caret(full, at({0}, 2));
    ASSERT_TRUE(full.run("text.newParagraph", jsonkit::Value(jsonkit::Object{})).ok());
    EXPECT_EQ(full.session().document.body.size(), 2u);
    EXPECT_EQ(text_of(full, {1}), "id");
}

TEST(Autoformat, EmphasisMarksBecomeFormatting) {
    enum Look { None, Bold, Strike, Code };
    // Each row types one character after the marked text. The rows with None show what blocks the
    // rule: a letter right before the marks, a space just inside them, no letter or digit between
    // them, or a trigger such as a tab or ")". Offsets count bytes: the curly quote takes three,
    // so "so" in the row with "say" spans 7 to 9.
    const struct {
        const char *before;
        const char *typed;
        const char *after;
        Look look;
        std::size_t from, to; // the formatted bytes of `after`
    } cases[] = {
        {"**bold**", " ", "bold ", Bold, 0, 4},
        {"**bold**", ".", "bold.", Bold, 0, 4},
        {"**bold**", "?", "bold?", Bold, 0, 4},
        {"**bold**", ")", "**bold**)", None, 0, 0},
        {"** bold**", " ", "** bold** ", None, 0, 0},
        {"x**bold**", " ", "x**bold** ", None, 0, 0},
        {"**+-+**", " ", "**+-+** ", None, 0, 0},
        {"******", " ", "****** ", None, 0, 0},
        {"**123**", " ", "123 ", Bold, 0, 3},
        {"(**bold**)", " ", "(**bold**) ", None, 0, 0},
        {"(**bold**", " ", "(bold ", Bold, 1, 5},
        {"say “**so**", ",", "say “so,", Bold, 7, 9},
        {"~~gone~~", " ", "gone ", Strike, 0, 4},
        {"`a`", " ", "a ", Code, 0, 1},
        {"``a``", " ", "``a`` ", None, 0, 0},
        {"**a ~~b~~ c**", " ", "a ~~b~~ c ", Bold, 0, 9},
        {"**bold**", "\t", "**bold**\t", None, 0, 0},
    };
    for (const auto &c : cases) {
        Model m = model_of({text(c.before)});
        const std::size_t depth = undo_depth(m);
        ASSERT_TRUE(m.type_text(c.typed).ok()) << c.before;
        EXPECT_EQ(text_of(m), c.after) << c.before;
        if (c.look == None)
            continue;
        const auto &p = para(m, {0});
        // Each byte of the range is checked, so formatting that covers only part of the word
        // fails.
        for (std::size_t off = c.from; off < c.to; ++off) {
            const auto &props = run_props(p, off);
            const bool formatted = c.look == Bold     ? props.bold == true
                                   : c.look == Strike ? props.strike == true
                                                      : props.font == "Courier New";
            EXPECT_TRUE(formatted) << c.before << " at " << off;
        }
        // c.to is the offset of the trigger, which must not become bold along with the word before
        // it.
        EXPECT_NE(run_props(p, c.to).bold, std::optional<bool>(true)) << c.before;
        // The caret stands after the trigger; one undo gives the marks back
        // without the trigger.
        EXPECT_EQ(m.session().selection.focus, at({0}, std::string_view(c.after).size()));
        EXPECT_EQ(undo_depth(m), depth + 1) << c.before;
        undo(m);
        EXPECT_EQ(text_of(m), c.before) << c.before;
    }
}

// The rewrite is an undo step of its own and divides the typing around it. The three undos take
// back "now", then the rewrite together with its trigger, then the text typed before.
TEST(Autoformat, OneUndoAfterContinuousTypingGivesTheMarksBackWithoutTheTrigger) {
    Model m = model_of({text("")});
    ASSERT_TRUE(m.type_text("say **this** ").ok());
    EXPECT_EQ(text_of(m), "say this ");
    ASSERT_TRUE(m.type_text("now").ok());
    undo(m);
    EXPECT_EQ(text_of(m), "say this ");
    undo(m);
    EXPECT_EQ(text_of(m), "say **this**");
    undo(m);
    EXPECT_EQ(text_of(m), "");
}

TEST(Autoformat, AnObjectInsideTheMarksIsNeverFormatted) {
    Model m = model_of(rtfx::with_mention("**a", "5", "Eve", "b**"));
    ASSERT_TRUE(m.type_text(" ").ok());
    // The mention is one object character, U+FFFC, three bytes in UTF-8. The literal is split
    // because the "b" would otherwise be read as another hex digit of the last escape.
    EXPECT_EQ(text_of(m), "**a\xEF\xBF\xBC"
                          "b** ");
}

// Text is fed one character at a time, not one byte, so the two-byte "é" is a single insertion.
// Empty text succeeds and runs no command.
TEST(Autoformat, TypeTextRunsOneInsertionPerCharacter) {
    Model m = model_of({text("")});
    Recorder rec(m);
    ASSERT_TRUE(m.type_text("aé ").ok());
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{R"(text.insert {"text":"a"})",
                                                     R"(text.insert {"text":"é"})",
                                                     R"(text.insert {"text":" "})"}));
    EXPECT_TRUE(m.type_text("").ok());
    EXPECT_EQ(rec.lines().size(), 3u);
}

// The closing marks are deleted first, at 3 to 5, so the opening ones are still at 0 to 2. After
// both deletions "b" is at 0 to 1 and takes the bold, and the caret goes to 2, behind the space.
// Path 1 shows that the steps address the focus paragraph and not the first one.
TEST(Autoformat, TheRuleRunsItsStepsInOrderOnTheFocusParagraph) {
    Model m = model_of({text("one"), text("**b**")});
    Recorder rec(m);
    ASSERT_TRUE(m.type_text(" ").ok());
    const std::string p = R"("story":"body","path":[1])";
    EXPECT_EQ(rec.lines(),
              (std::vector<std::string>{
                  R"(text.insert {"text":" "})",
                  "select.range {\"anchor\":{" + p + ",\"off\":3},\"focus\":{" + p + ",\"off\":5}}",
                  "text.delete {}",
                  "select.range {\"anchor\":{" + p + ",\"off\":0},\"focus\":{" + p + ",\"off\":2}}",
                  "text.delete {}",
                  "select.range {\"anchor\":{" + p + ",\"off\":0},\"focus\":{" + p + ",\"off\":1}}",
                  R"(format.bold {"value":true})",
                  "caret.set {\"pos\":{" + p + ",\"off\":2}}",
              }));
}

// The editor writes Czech: the English rule for a lone "i" stays out of it,
// both in a new editor and in loaded text, and still applies to text marked
// as English.
TEST(Autoformat, LoneIIsCapitalisedOnlyInEnglishText) {
    Model fresh;
    ASSERT_TRUE(fresh.type_text("já i ty a i on ").ok());
    EXPECT_EQ(text_of(fresh), "já i ty a i on ");

    Model loaded = model_of({text("")});
    ASSERT_TRUE(loaded.type_text("já i ty ").ok());
    EXPECT_EQ(text_of(loaded), "já i ty ");

    scribola_doc::props::CharProps english;
    english.lang = "en-US";
    Model marked = model_of(scribola_doc::Document::from_text(""));
    // The paragraph is still empty, so the language is given through the pending typing
    // properties, which the first typed character takes up.
    marked.session().pending_typing_props = english;
    ASSERT_TRUE(marked.type_text("so i went ").ok());
    EXPECT_EQ(text_of(marked), "so I went ");
}

} // namespace
