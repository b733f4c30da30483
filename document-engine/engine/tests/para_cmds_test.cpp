// Paragraph formatting commands as typed scripts: alignment by direction,
// indents and spacing with their clamps, the flags, outline level, reset,
// "para.set" and the dialog request. Every changing step is undone and redone
// by the runner.
#include "jsonkit/write.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "script_support.hpp"

using scribola_doc::Document;
using scribola_engine::session::Session;

namespace {

// Covers both two-letter paragraphs that the tests build from "ab\ncd", from the start of block 0
// to offset 2, the end of block 1. The runner shows the result as "0:0-1:2".
constexpr const char* SELECT_BOTH =
    R"({"anchor": {"block": 0, "off": 0}, "focus": {"block": 1, "off": 2}})";

} // namespace

// The stored alignment is relative to the reading direction: in a right-to-left paragraph "left"
// means the start edge, which is the right side of the page. So alignRight under `bidi` stores
// "left" and stays there, while alignLeft stores "right" and a second press goes back to "left".
// Toggling off writes an explicit "left" instead of removing the property, as the second
// alignCenter shows. "end" needs no mirroring and stores "right" for either direction.
TEST(ParaFmt, AlignmentTogglesAndFollowsDirection) {
    // The caret starts at 0:0, so until the range is selected only "ab" changes and "cd" stays
    // bare. The steps share this session, so each expected text also holds what the earlier steps
    // left behind, and moving or removing a step changes the ones after it.
    Session s(Document::from_text("ab\ncd"));
    script::run(
        s,
        {
            {.id = "para.alignCenter", .doc = R"({"align":"center"}ab | cd)", .sel = "0:0"},
            {.id = "para.alignCenter", .doc = R"({"align":"left"}ab | cd)", .sel = "0:0"},
            {.id = "para.justify", .doc = R"({"align":"justify"}ab | cd)"},
            {.id = "para.distribute", .doc = R"({"align":"distribute"}ab | cd)"},
            {.id = "para.alignRight", .doc = R"({"align":"right"}ab | cd)"},
            {.id = "para.alignRight", .doc = R"({"align":"left"}ab | cd)"},
            // Right to left: right is the start edge and never toggles.
            {.id = "para.rtl", .doc = R"({"align":"left","bidi":true}ab | cd)"},
            {.id = "para.alignRight", .doc = R"({"align":"left","bidi":true}ab | cd)"},
            {.id = "para.alignLeft", .doc = R"({"align":"right","bidi":true}ab | cd)"},
            {.id = "para.alignLeft", .doc = R"({"align":"left","bidi":true}ab | cd)"},
            // One paragraph each way: "left" as seen on the page.
            {.id = "select.range", .args = SELECT_BOTH, .sel = "0:0-1:2"},
            {.id = "para.align",
             .args = R"({"value": "left"})",
             .doc = R"({"align":"right","bidi":true}ab | {"align":"left"}cd)",
             .sel = "0:0-1:2"},
            {.id = "para.ltr",
             .args = R"({"value": true})",
             .doc = R"({"align":"right","bidi":false}ab | {"align":"left","bidi":false}cd)"},
            {.id = "para.align",
             .args = R"({"value": "both"})",
             .doc = R"({"align":"justify","bidi":false}ab | {"align":"justify","bidi":false}cd)"},
            {.id = "para.align",
             .args = R"({"value": "end"})",
             .doc = R"({"align":"right","bidi":false}ab | {"align":"right","bidi":false}cd)"},
            {.id = "para.align",
             .args = R"({"value": 3})",
             .error = "bad parameters: `value` (string) is required"},
            {.id = "para.align",
             .args = R"({"value": "sideways"})",
             .error = "bad parameters: unknown alignment `sideways`"},
        });
}

// A hanging indent moves the left edge by 36 points and sets the first line to -36. From left 72
// and first -36, one removal gives 36 and 0, the next 0 and 0. The same step writes zeros to the
// character-based indents, so a paragraph cannot keep two competing measures. Point values clamp
// to 1584 either way, which turns 5000 into 1584 and -5000 into -1584. The text "12" is not read
// as a number, and the first line stays at 0.
TEST(ParaFmt, IndentsAndSpacingClamp) {
    // Line spacing takes a numeric `atLeast` before `value`, but a non-numeric one is passed over:
    // {"atLeast": "x", "value": 500} becomes a multiple, capped at 132. An exact height of 0 is
    // raised to 0.7, printed as 0.699999988079071 because the float is widened to a double. Space
    // before and after has a floor of 0, so -3 gives 0 and 9999 gives 1584. The two space toggles
    // switch between 0 and a fixed amount, 12 before and 8 after.
    Session s(Document::from_text("ab"));
    script::run(
        s,
        {
            {.id = "para.hangingIndent",
             .doc =
                 R"({"indentLeft":36.0,"indentFirst":-36.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab)"},
            {.id = "para.hangingIndent",
             .doc =
                 R"({"indentLeft":72.0,"indentFirst":-36.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab)"},
            {.id = "para.removeHanging",
             .doc =
                 R"({"indentLeft":36.0,"indentFirst":0.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab)"},
            {.id = "para.removeHanging",
             .doc =
                 R"({"indentLeft":0.0,"indentFirst":0.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab)"},
            {.id = "para.indents",
             .args = R"({"left": 5000, "right": -5000, "firstLine": "12"})",
             .doc =
                 R"({"indentLeft":1584.0,"indentRight":-1584.0,"indentFirst":0.0,"indentLeftChars":0.0,)"
                 R"("indentRightChars":0.0,"indentFirstChars":0.0}ab)"},
            {.id = "para.lineSpacing",
             .args = R"({"atLeast": 12, "value": 2})",
             .doc =
                 R"({"indentLeft":1584.0,"indentRight":-1584.0,"indentFirst":0.0,"indentLeftChars":0.0,)"
                 R"("indentRightChars":0.0,"indentFirstChars":0.0,"lineSpacing":{"rule":"atLeast","value":12.0}}ab)"},
            {.id = "para.reset", .doc = "ab"},
            {.id = "para.lineSpacing",
             .args = R"({"atLeast": "x", "value": 500})",
             .doc = R"({"lineSpacing":{"rule":"multiple","value":132.0}}ab)"},
            {.id = "para.lineSpacing",
             .args = R"({"exactly": 0})",
             .doc = R"({"lineSpacing":{"rule":"exactly","value":0.699999988079071}}ab)"},
            {.id = "para.lineSpacing", .error = "bad parameters: `value` (number) is required"},
            {.id = "para.oneAndHalf",
             .doc = R"({"lineSpacing":{"rule":"multiple","value":1.5}}ab)"},
            {.id = "para.reset", .doc = "ab"},
            {.id = "para.spacing",
             .args = R"({"before": -3, "after": 9999, "afterAuto": true})",
             .doc = R"({"spaceBefore":0.0,"spaceAfter":1584.0,"spaceAfterAuto":true}ab)"},
            // An explicit space after turns the automatic spacing off.
            {.id = "para.spacing",
             .args = R"({"after": 6})",
             .doc = R"({"spaceBefore":0.0,"spaceAfter":6.0,"spaceAfterAuto":false}ab)"},
            {.id = "para.reset", .doc = "ab"},
            {.id = "para.addSpaceBefore", .doc = R"({"spaceBefore":12.0}ab)"},
            {.id = "para.addSpaceBefore", .doc = R"({"spaceBefore":0.0}ab)"},
            {.id = "para.removeSpaceAfter", .doc = R"({"spaceBefore":0.0,"spaceAfter":0.0}ab)"},
            {.id = "para.removeSpaceAfter", .doc = R"({"spaceBefore":0.0,"spaceAfter":8.0}ab)"},
        });
}

// Two kinds of toggle are told apart here. The flag commands look at the paragraph alone: keepNext
// first writes true although the style already says true. The spacing toggles look at the
// effective value: with a style that has automatic space before and 0 after, addSpaceBefore
// removes and removeSpaceAfter adds 8.
TEST(ParaFmt, StyleValuesDecideTogglesAndSpacing) {
    Session s(Document::from_text("ab"));
    // Changing the style sheet directly leaves no undo step, so the runner's undo of a command
    // cannot take these values away. A new document must already hold "Normal", because the
    // pointer is followed without a check.
    auto& normal = *s.document.styles.mut().get_mut("Normal");
    normal.para.keep_next = true;
    normal.para.space_before_auto = true;
    normal.para.space_after = 0;
    script::run(s, {
                       // The flag toggles by the paragraph's own value, not the style's.
                       {.id = "para.keepNext", .doc = R"({"keepNext":true}ab)"},
                       {.id = "para.keepNext", .doc = R"({"keepNext":false}ab)"},
                       {.id = "para.keepNext",
                        .args = R"({"value": false})",
                        .doc = R"({"keepNext":false}ab)"},
                       {.id = "para.widowControl",
                        .args = R"({"value": true})",
                        .doc = R"({"keepNext":false,"widowControl":true}ab)"},
                       {.id = "para.reset", .doc = "ab"},
                       {.id = "para.spacing",
                        .args = R"({"before": 6})",
                        .doc = R"({"spaceBefore":6.0,"spaceBeforeAuto":false}ab)"},
                       {.id = "para.reset", .doc = "ab"},
                       // Automatic spacing counts as space before: the toggle removes it.
                       {.id = "para.addSpaceBefore",
                        .doc = R"({"spaceBefore":0.0,"spaceBeforeAuto":false}ab)"},
                       {.id = "para.removeSpaceAfter",
                        .doc = R"({"spaceBefore":0.0,"spaceAfter":8.0,"spaceBeforeAuto":false}ab)"},
                   });
}

// The outline level is cut to a whole number and capped at 9: 12 gives 9 and 2.7 gives 2. A
// negative level removes the property, so the paragraph prints bare again. Reset clears direct
// formatting such as `keepLines` but keeps the style and the drop cap, which the two steps around
// it show.
TEST(ParaFmt, OutlineLevelResetAndSelectionEnd) {
    Session s(Document::from_text("ab\ncd\nef"));
    // With no space before in the style, the effective value for "cd" is 0, so the last step has
    // to add 12. A style that already gave space would make the same command remove it.
    s.document.styles.mut().get_mut("Normal")->para.space_before = 0;
    script::run(
        s,
        {
            {.id = "para.outlineLevel",
             .args = R"({"level": 12})",
             .doc = R"({"outlineLevel":9}ab | cd | ef)"},
            {.id = "para.outlineLevel",
             .args = R"({"level": 2.7})",
             .doc = R"({"outlineLevel":2}ab | cd | ef)"},
            {.id = "para.outlineLevel", .args = R"({"level": -1})", .doc = "ab | cd | ef"},
            {.id = "para.set",
             .args = R"({"props": {"style": "Heading1", "keepLines": true, "dropCap": 2}})",
             .doc = R"({"style":"Heading1","keepLines":true,"dropCap":2}ab | cd | ef)"},
            {.id = "para.reset", .doc = R"({"style":"Heading1","dropCap":2}ab | cd | ef)"},
            // A forward selection ending at the start of a paragraph leaves it alone, and
            // the toggles decide by the paragraph before it.
            {.id = "select.range",
             .args = R"({"anchor": {"block": 1, "off": 1}, "focus": {"block": 2, "off": 0}})",
             .sel = "1:1-2:0"},
            {.id = "para.alignCenter",
             .doc = R"({"style":"Heading1","dropCap":2}ab | {"align":"center"}cd | ef)",
             .sel = "1:1-2:0"},
            {.id = "para.addSpaceBefore",
             .doc =
                 R"({"style":"Heading1","dropCap":2}ab | {"align":"center","spaceBefore":12.0}cd | ef)"},
        });
}

// `onPage` names sides as seen on the page, and they are turned into start and end for each
// paragraph after `props` has been applied. In "ab" left 9000 becomes the start indent, clamped to
// 1584; in the right-to-left "cd" the same value lands in `indentRight`. In the last step `bidi`
// false comes first, so page-right is stored as "right" for both, where the old direction would
// have given "left" for "cd". Indents already stored are not swapped when the direction changes.
TEST(ParaFmt, SetReadsTheDocumentFormAndPageSides) {
    Session s(Document::from_text("ab\ncd"));
    script::run(
        s,
        {
            {.id = "para.set",
             .args = R"({"props": {}, "onPage": {"align": "up"}})",
             .error = "bad parameters: unknown alignment `up`"},
            {.id = "select.range",
             .args = R"({"anchor": {"block": 1, "off": 0}, "focus": {"block": 1, "off": 0}})"},
            {.id = "para.rtl", .doc = R"(ab | {"bidi":true}cd)"},
            {.id = "select.range", .args = SELECT_BOTH},
            // Each paragraph's own direction after `props` says which edge is its start.
            {.id = "para.set",
             .args =
                 R"({"props": {"spaceAfter": 4}, "onPage": {"align": "left", "left": 9000, "right": 7}})",
             .doc =
                 R"({"align":"left","indentLeft":1584.0,"indentRight":7.0,"spaceAfter":4.0}ab | )"
                 R"({"align":"right","indentLeft":7.0,"indentRight":1584.0,"spaceAfter":4.0,"bidi":true}cd)"},
            {.id = "para.set",
             .args = R"({"props": {"bidi": false}, "onPage": {"align": "right"}})",
             .doc =
                 R"({"align":"right","indentLeft":1584.0,"indentRight":7.0,"spaceAfter":4.0,"bidi":false}ab | )"
                 R"({"align":"right","indentLeft":7.0,"indentRight":1584.0,"spaceAfter":4.0,"bidi":false}cd)"},
        });
    // The two errors of the reader carry its message.
    auto missing = s.run("para.set", support::NONE);
    // Running without arguments is an error, not an empty change. The assertion has to stop the
    // test here, because the next line reads the error out of the result.
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, scribola_engine::cmd::CmdError::Kind::BadParams);
    auto bad = s.run("para.set", support::J(R"({"props": {"align": "sideways"}})"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, scribola_engine::cmd::CmdError::Kind::BadParams);
    // Only the offending word is searched for, so the reader can reword its message as long as it
    // still names the value it refused.
    EXPECT_NE(bad.error().detail.find("sideways"), std::string::npos) << bad.error().detail;
}

// The command hands the work to the user interface: it queues a request and returns success. A
// user who opens the dialog and cancels must find neither a changed document nor an undo step that
// does nothing.
TEST(ParaFmt, DialogQueuesOneRequestAndLeavesTheDocument) {
    Session s(Document::from_text("ab"));
    const Document before = s.document;
    ASSERT_TRUE(s.run("para.dialog", support::NONE).ok());
    EXPECT_TRUE(s.document.same_content(before));
    // An assertion and not an expectation, since `front()` on an empty queue is undefined.
    ASSERT_EQ(s.ui_requests.size(), 1u);
    EXPECT_EQ(s.ui_requests.front(), support::J(R"({"open": "paragraph"})"));
    EXPECT_TRUE(s.undo_stack.empty());
}

// Random scripts of the paragraph, list, Tab and Enter commands with lenient
// arguments: no command crashes, a failing one changes nothing, and undoing
// every step gives back the first document.
TEST(ParaFmt, RandomScriptsFailCleanlyAndUndoFully) {
    // Undo and redo are in the list so that histories are cut and regrown in the middle of a run.
    // The typing, Tab and caret commands change the text and the position that the paragraph
    // commands then work on.
    const char* ids[] = {"para.alignLeft",
                         "para.alignCenter",
                         "para.alignRight",
                         "para.justify",
                         "para.align",
                         "para.rtl",
                         "para.ltr",
                         "para.hangingIndent",
                         "para.removeHanging",
                         "para.indents",
                         "para.lineSpacing",
                         "para.spacing",
                         "para.addSpaceBefore",
                         "para.removeSpaceAfter",
                         "para.reset",
                         "para.keepNext",
                         "para.outlineLevel",
                         "para.set",
                         "para.dialog",
                         "para.bullets",
                         "para.numbering",
                         "para.multilevel",
                         "para.listLevel",
                         "para.restartNumbering",
                         "para.indent",
                         "para.outdent",
                         "text.tab",
                         "text.backTab",
                         "text.insertTab",
                         "text.newParagraph",
                         "text.backspace",
                         "text.insert",
                         "select.all",
                         "edit.undo",
                         "edit.redo",
                         "caret.right"};
    // Arguments are paired with commands at random, so most of them do not fit: wrong JSON types,
    // missing keys, and numbers such as 1e40 that are too large for a float. The `~` delimiter is
    // needed where the text itself contains a closing parenthesis followed by a quote, which would
    // end a plain raw string.
    const char* args[] = {
        "{}",
        "null",
        "[]",
        R"({"value":"left"})",
        R"({"value":true})",
        R"({"value":1e300})",
        R"({"level":-5})",
        R"({"level":3.5})",
        R"({"kind":"-"})",
        R"({"kind":"outline"})",
        R"({"off":true})",
        R"({"props":{"align":"center","bidi":true},"onPage":{"align":"left","left":1e40}})",
        R"({"props":null})",
        R"({"text":"---"})",
        R"({"text":"+--+-+"})",
        R"~({"text":"=rand(2,2)"})~",
        R"({"text":"Title"})",
        R"({"left":-99999,"firstLine":1e39})",
        R"({"atLeast":-1})",
        R"({"before":5,"afterAuto":true})",
        R"({"text":"ab\u2029cd"})"};
    // A fixed seed makes each run draw the same sequence, so a failure can be repeated. It lives
    // outside the round loop; rounds therefore continue the sequence and get different scripts.
    std::uint32_t seed = 7;
    const auto next = [&seed](std::size_t n) {
        // The 32-bit unsigned product wraps modulo 2^32, which the language defines, so the
        // numbers do not depend on the platform.
        seed = seed * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after very few draws, so they are shifted
        // out before the remainder is taken. Seed 7 becomes 3429651764, shifted 13397077, and
        // modulo the 36 commands that is 1: the first command is "para.alignCenter". `n` must not
        // be 0.
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Session s(Document::from_text("one\ntwo\n\nthree"));
        // The remainders by 2 and 3 together give all four combinations of the two options within
        // six rounds: round 0 has headings only, round 1 Tab only, round 2 neither and round 3
        // both.
        s.autocorrect.tab_indent = round % 2 == 1;
        s.autocorrect.heading_styles = round % 3 == 0;
        ASSERT_TRUE(s.document
                        .insert_block(scribola_doc::StoryRef::body(), scribola_doc::Path{1},
                                      scribola_doc::Block(scribola_doc::Table::new_(2, 2, 200)))
                        .ok());
        // Taken after the table is inserted. That insertion goes straight to the document and not
        // through a command, so undoing cannot remove it and the starting point must include it.
        const Document first = s.document;
        for (int i = 0; i < 150; ++i) {
            const char* id = ids[next(std::size(ids))];
            // Drawn in a statement of its own. As two arguments of one call the draws could happen
            // in either order, and the scripts would differ between compilers.
            const char* a = args[next(std::size(args))];
            const Document before = s.document;
            if (!s.run(id, support::J(a)).ok()) {
                EXPECT_TRUE(s.document.same_content(before))
                    << id << " " << a;
            }
            if (next(5) == 0) {
                const auto paths = s.document.para_paths(scribola_doc::StoryRef::body());
                // The paths are read again each time because the commands add and remove
                // paragraphs, and an old path might no longer lead to one. The list must not be
                // empty, or the remainder in `next` would divide by zero.
                const auto& path = paths[next(paths.size())];
                s.selection = scribola_engine::session::Selection::caret(
                    scribola_doc::Pos{scribola_doc::StoryRef::body(), path, 0});
            }
        }
        // The loop body is empty on purpose: `undo()` does the work and returns false once nothing
        // is left.
        while (s.undo()) {
        }
        EXPECT_TRUE(s.document.same_content(first))
            << script::render(s.document);
    }
}

// The style survives the reset, while the keep-lines flag and the record of a numbering change
// both go. The properties are set directly on the paragraph, so they are in place before the
// script's first undo step.
TEST(ParaFmt, ResetDropsRevisionRecords) {
    Session s(Document::from_text("ab"));
    {
        auto p = s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0});
        ASSERT_TRUE(p.ok());
        p.value()->props.style = "Heading1";
        p.value()->props.num_change = scribola_doc::props::NumChange{0, "1."};
        p.value()->props.keep_lines = true;
    }
    script::run(s, {{.id = "para.reset", .doc = R"({"style":"Heading1"}ab)"}});
}

TEST(ParaFmt, AsianTypographySetsOnlyTheFlagsGivenAndAnswersTheEffectiveOnes) {
    Session s(Document::from_text("ab\ncd"));
    // The stamp tells whether the paragraph was touched at all, which comparing properties alone
    // would miss if a command wrote back equal values.
    const std::uint64_t stamp = s.document.body[0]->para()->rev;
    const auto plain = support::run_ok(s, "para.asianTypography", support::NONE);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *plain.as_object())
        keys.push_back(k);
    // The keys are compared as an ordered list, so this fixes their order in the answer as well as
    // their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"anchor", "focus", "asianTypography"}));
    EXPECT_EQ(jsonkit::to_string(*plain.get("asianTypography")),
              R"({"kinsoku":true,"wordWrap":true,"overflowPunct":true,"topLinePunct":false,"autoSpaceDE":true,"autoSpaceDN":true})");
    EXPECT_EQ(s.document.body[0]->para()->rev, stamp);  // nothing given: nothing touched
    EXPECT_EQ(s.document.body[0]->para()->props, scribola_doc::props::ParaProps{});

    s.selection = scribola_engine::session::Selection{scribola_doc::Pos::body(0, 0), scribola_doc::Pos::body(1, 2)};
    // `wordWrap` is given as a number and must be ignored without failing the command or holding
    // back the two valid flags. In the answer it is still true, the effective value from the first
    // call.
    const auto set = support::run_ok(s, "para.asianTypography",
                                     support::J(R"({"kinsoku": false, "wordWrap": 3, "topLinePunct": true})"));
    EXPECT_EQ(jsonkit::to_string(*set.get("asianTypography")),
              R"({"kinsoku":false,"wordWrap":true,"overflowPunct":true,"topLinePunct":true,"autoSpaceDE":true,"autoSpaceDN":true})");
    for (std::uint32_t b : {0u, 1u}) {
        const auto& props = s.document.body[b]->para()->props;
        // Comparing with a filled optional separates a stored false from no value at all, which a
        // plain truth test would treat alike in a careless reading.
        EXPECT_EQ(props.kinsoku, std::optional<bool>(false)) << b;
        EXPECT_EQ(props.top_line_punct, std::optional<bool>(true)) << b;
        EXPECT_FALSE(props.word_wrap) << b;  // not a boolean: left as it was
    }
}
