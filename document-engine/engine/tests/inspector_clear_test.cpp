// The style inspector's clearing steps, one level of formatting at a time,
// and the command that runs them on the selection.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "styles/handlers.hpp"
#include "support.hpp"

namespace {

namespace clearing = scribola_engine::cmd::clearing;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::CharProps;
using scribola_doc::props::NumRef;
using scribola_doc::props::ParaProps;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;
using support::J;

// Mixes what the clearing steps must tell apart: a style, direct formatting (indent and keep with
// next), and the numbering and change record, which neither paragraph step may remove.
ParaProps heading_props() {
    ParaProps p;
    p.style = "Heading1";
    p.indent_left = 36;
    p.keep_next = true;
    p.numbering = NumRef{3, 0};
    p.fmt_change = scribola_doc::props::PropChange<ParaProps>{7, {}};
    return p;
}

// Bold, size and kerning are the formatting to be cleared. The language, link, insertion mark,
// text direction, proofing switch and change record have to survive, so a step that simply reset
// the properties would fail.
CharProps marked_run() {
    CharProps c;
    c.style = "Strong";
    c.bold = true;
    c.size = 14;
    c.lang = "cs-CZ";
    c.link = "https://example.org/";
    c.ins = 2;
    c.rtl = true;
    c.rare.mut().no_proof = true;
    c.rare.mut().kern = 8;
    c.rare.mut().fmt_change = scribola_doc::props::PropChange<CharProps>{5, {}};
    return c;
}

} // namespace

// Calls the four steps directly on property values, without a session, and compares the complete
// result, so a property lost by mistake fails as surely as one left behind.
TEST(ClearingSteps, EachStepUnsetsItsLevelAndKeepsTheRest) {
    ParaProps para_kept;
    para_kept.style = "Heading1";
    para_kept.numbering = NumRef{3, 0};
    // The expected change record comes from the same helper as the input, so the two can't drift
    // apart.
    para_kept.fmt_change = heading_props().fmt_change;
    ParaProps para_unstyled = heading_props();
    para_unstyled.style = std::nullopt;
    // An explicit switch-off of numbering is a value, and stays.
    ParaProps numbering_off;
    numbering_off.numbering = NumRef{0, 0};
    ParaProps numbering_off_aligned = numbering_off;
    // The alignment gives the step something to clear, so this row can't pass merely because
    // nothing happened.
    numbering_off_aligned.align = scribola_doc::props::Align::Right;
    CharProps char_kept;
    char_kept.style = "Strong";
    char_kept.lang = "cs-CZ";
    char_kept.link = "https://example.org/";
    char_kept.ins = 2;
    char_kept.rtl = true;
    char_kept.rare.mut().no_proof = true;
    char_kept.rare.mut().fmt_change = marked_run().rare->fmt_change;
    CharProps char_unstyled = marked_run();
    char_unstyled.style = std::nullopt;

    using ParaStep = void (*)(ParaProps&);
    // Each row holds a name, the step, the input and the expected result. The empty rows check
    // that clearing unset properties leaves them equal to the defaults.
    const std::tuple<const char*, ParaStep, ParaProps, ParaProps> para_cases[] = {
        {"paragraph formatting", clearing::clear_paragraph_formatting, heading_props(), para_kept},
        {"paragraph style", clearing::clear_paragraph_style, heading_props(), para_unstyled},
        {"numbering off", clearing::clear_paragraph_formatting, numbering_off_aligned,
         numbering_off},
        {"empty, style", clearing::clear_paragraph_style, {}, {}},
        {"empty, formatting", clearing::clear_paragraph_formatting, {}, {}},
    };
    // The bindings are copies, so the step can change `props` while the table stays const.
    for (auto [what, step, props, want] : para_cases) {
        step(props);
        EXPECT_TRUE(props == want) << what;
    }
    using CharStep = void (*)(CharProps&);
    const std::tuple<const char*, CharStep, CharProps, CharProps> char_cases[] = {
        {"character formatting", clearing::clear_character_formatting, marked_run(), char_kept},
        {"character style", clearing::clear_character_style, marked_run(), char_unstyled},
        {"empty, style", clearing::clear_character_style, {}, {}},
        {"empty, formatting", clearing::clear_character_formatting, {}, {}},
    };
    for (auto [what, step, props, want] : char_cases) {
        step(props);
        EXPECT_TRUE(props == want) << what;
    }
}

TEST(ClearingSteps, TheCommandClearsTheSelectedParagraphsOrText) {
    // The flags say which property must still be there after clearing at that level. Each row has
    // exactly one false flag, so a level that also clears its neighbour's properties fails.
    struct Case {
        const char* level;
        bool style_kept, indent_kept, run_style_kept, bold_kept;
    };
    const Case cases[] = {
        {"paragraphStyle", false, true, true, true},
        {"paragraphFormatting", true, false, true, true},
        {"characterStyle", true, true, false, true},
        {"characterFormatting", true, true, true, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::from_text("one two\nthree\nuntouched");
        // All three paragraphs start out the same, so any difference afterwards comes from the
        // command. Each is a single run, so setting the first run covers the whole text.
        for (std::size_t i = 0; i < 3; ++i) {
            Paragraph& p = support::body_para(d, static_cast<std::uint32_t>(i));
            p.props = heading_props();
            p.runs[0].props = marked_run();
        }
        Session s(std::move(d));
        // The selection runs backwards, from byte 2 of the second paragraph to byte 4 of the
        // first, so the command has to put the ends in order itself.
        s.selection = Selection{Pos::body(1, 2), Pos::body(0, 4)};
        auto r = s.run("styles.inspectorClear", J(std::string(R"({"level": ")") + c.level + "\"}"));
        ASSERT_TRUE(r.ok()) << c.level << ": " << r.error().text();
        for (std::size_t i = 0; i < 2; ++i) {
            const Paragraph& p = *s.document.body[i]->para();
            // Paragraph levels act on the whole of both paragraphs, although the selection covers
            // only a part of each.
            EXPECT_EQ(p.props.style.has_value(), c.style_kept) << c.level << " " << i;
            EXPECT_EQ(p.props.indent_left.has_value(), c.indent_kept) << c.level << " " << i;
            // Numbering stays at all four levels, paragraph formatting included.
            EXPECT_EQ(p.props.numbering, std::optional(NumRef{3, 0})) << c.level << " " << i;
            // Character levels reach only the selected text: "two" and "th".
            const CharProps& selected = p.props_at(i == 0 ? 5 : 1);
            EXPECT_EQ(selected.style.has_value(), c.run_style_kept) << c.level << " " << i;
            EXPECT_EQ(selected.bold.has_value(), c.bold_kept) << c.level << " " << i;
            EXPECT_EQ(selected.lang, std::optional<std::string>("cs-CZ")) << c.level << " " << i;
        }
        // Outside the selection, byte 1 lies in "one" and byte 4 near the end of "three". Both
        // must stay bold, which shows that the runs were split at the selection's edges.
        if (c.level == std::string_view("characterFormatting")) {
            EXPECT_EQ(s.document.body[0]->para()->props_at(1).bold, std::optional(true));
            EXPECT_EQ(s.document.body[1]->para()->props_at(4).bold, std::optional(true));
        }
        // The third paragraph lies outside the selection and must keep everything at every level.
        const Paragraph& untouched = *s.document.body[2]->para();
        EXPECT_TRUE(untouched.props == heading_props()) << c.level;
        EXPECT_TRUE(untouched.runs[0].props == marked_run()) << c.level;
        // One undo step brings it all back.
        ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
        EXPECT_TRUE(s.document.body[0]->para()->props == heading_props()) << c.level;
    }
}

TEST(ClearingSteps, TheCommandRefusesABadLevel) {
    struct Case {
        const char* args;
        const char* error;
    };
    // A missing level, one of the wrong type and arguments that aren't an object share one
    // message. Only an unknown name is answered with the list of valid levels.
    const Case cases[] = {
        {"{}", "bad parameters: `level` (string) is required"},
        {R"({"level": 2})", "bad parameters: `level` (string) is required"},
        {"[]", "bad parameters: `level` (string) is required"},
        {R"({"level": "everything"})",
         "bad parameters: unknown level `everything`; expected one of paragraphStyle, "
         "paragraphFormatting, characterStyle, characterFormatting"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("text"));
        auto r = s.run("styles.inspectorClear", J(c.args));
        // A call that succeeds yields "ok", which matches none of the expected errors, so a level
        // accepted by mistake fails the row.
        EXPECT_EQ(r.ok() ? "ok" : r.error().text(), c.error) << c.args;
    }
}

// The rows share one session and depend on their order. Setting true twice keeps it true, the
// empty object turns it to false, the string "yes" turns it to true because it isn't a bool, and
// null turns it back to false.
TEST(TextPane, ABoolSetsTheSwitchAnythingElseTurnsIt) {
    Session s(Document::from_text("text"));
    struct Case {
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {R"({"value": true})", R"({"value":true})"},
        {R"({"value": true})", R"({"value":true})"},
        {"{}", R"({"value":false})"},
        {R"({"value": "yes"})", R"({"value":true})"},
        {"null", R"({"value":false})"},
        {R"({"value": false})", R"({"value":false})"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto r = s.run("smartArt.textPane", J(c.args));
        ASSERT_TRUE(r.ok()) << c.args << ": " << r.error().text();
        EXPECT_EQ(jsonkit::to_string(r.value()), c.answer) << c.args;
        // The session's view must agree with the answer, so a command that only reported the new
        // value would fail.
        EXPECT_EQ(s.view.smart_art_pane, c.answer == std::string_view(R"({"value":true})"));
    }
    // The pane is a matter of the view: after six calls the document is still unmodified and there
    // is nothing to undo.
    EXPECT_FALSE(s.modified);
    EXPECT_TRUE(s.undo_stack.empty());
}
