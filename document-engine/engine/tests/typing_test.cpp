// Typing through "text.insert" and the break commands: overtype, smart
// quotes, the AutoFormat rules with their undo step, and the typing report.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/numbering.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/write.hpp"
#include "support.hpp"
#include "core_base/text.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using session::Selection;
using session::Session;

namespace typing_tests {

// The "raw" key is added only when true, so ordinary calls also cover a command whose "raw"
// argument is absent.
jsonkit::Value type_args(std::string_view text, bool raw = false) {
    jsonkit::Object o{{"text", std::string(text)}};
    if (raw)
        o.push("raw", true);
    return jsonkit::Value(std::move(o));
}

// A missing paragraph gives a marker text instead of a null read, so the comparison fails with a
// readable message.
std::string text_of(const Session& s, std::uint32_t block = 0) {
    const auto* p = s.document.para_at(Pos::body(block, 0));
    return p ? p->text : "<none>";
}

// Types each character of `keys` as its own command, as a keyboard does.
void type_keys(Session& s, std::string_view keys) {
    // Steps by whole characters. The loop takes a lead byte and then its continuation bytes, so a
    // three-byte dash is sent as one command and never as broken UTF-8.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t n = 1;
        while (i + n < keys.size() && core_base::text::utf8_continuation(keys[i + n]))
            ++n;
        auto r = s.run("text.insert", type_args(keys.substr(i, n)));
        // ASSERT in a helper returns from the helper only. The calling test goes on and shows the
        // damage in its own checks.
        ASSERT_TRUE(r.ok()) << r.error().text();
        i += n;
    }
}

// The caret at the end of the first paragraph.
void to_end(Session& s) {
    // The offset is the text's size in bytes, so it also lies at the end when the text holds curly
    // quotes or dashes.
    s.selection = Selection::caret(Pos::body(0, s.document.para_at(Pos::body(0, 0))->text.size()));
}

} // namespace typing_tests

using namespace typing_tests;

// The quote's direction depends on the character before the caret: nothing, a space, an opening
// bracket, an opening quote or a dash opens, and a letter closes. Only a quote typed alone is
// changed; raw text, or a quote among other characters, goes in as it is.
TEST(TypeText, SmartQuotes) {
    struct Case {
        const char* name;
        const char* before;
        const char* typed;
        bool raw;
        const char* after;
    };
    const Case cases[] = {
        {"double at start opens", "", "\"", false, "\u201C"},
        {"double after a letter closes", "a", "\"", false, "a\u201D"},
        {"double after a parenthesis opens", "(", "\"", false, "(\u201C"},
        {"single after an opening double opens", "\u201C", "'", false, "\u201C\u2018"},
        {"single after a space opens", "x ", "'", false, "x \u2018"},
        {"apostrophe in a word closes", "don", "'", false, "don\u2019"},
        {"double after an en dash opens", "\u2013", "\"", false, "\u2013\u201C"},
        {"raw stays straight", "a", "\"", true, "a\""},
        {"with other characters stays straight", "", "\"x\"", false, "\"x\""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(c.before));
    to_end(s);
        auto r = s.run("text.insert", type_args(c.typed, c.raw));
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(text_of(s), c.after) << c.name;
        // Skips the bytes of `before` in `after`, which leaves what was really inserted, and
        // expects the report to say "automatic" exactly when that differs from what was typed.
        // After "a", the typed straight quote became a curly one, so the flag is true; in the raw
        // row both are the same, so it is false.
        EXPECT_EQ(s.typing_report.automatic, std::string(c.typed) != c.after + std::strlen(c.before))
            << c.name;
    }
    // With the option off, the same quote after a letter stays straight.
    Session off(Document::from_text("a"));
    to_end(off);
    off.autocorrect.smart_quotes = false;
    ASSERT_TRUE(off.run("text.insert", type_args("\"")).ok());
    EXPECT_EQ(text_of(off), "a\"");
}

// Overtype replaces as many characters as are typed, but stops at the paragraph's end. With "cat"
// and the caret at 2, typing "xyz" replaces only the "t" and adds the rest, which gives "caxyz"
// and a caret at 5.
TEST(TypeText, OvertypeAndKeepingTheSelection) {
    struct Case {
        const char* name;
        const char* before;
        std::size_t caret;
        const char* typed;
        const char* after;
        std::size_t caret_after;
    };
    const Case cases[] = {
        {"two over a three-letter word", "cat", 0, "xy", "xyt", 2},
        {"at the end nothing is replaced", "cat", 3, "s", "cats", 4},
        {"fewer when the paragraph ends", "cat", 2, "xyz", "caxyz", 5},
        {"a paragraph break never overtypes", "cat", 0, "x\ry", "x", 0},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(c.before));
        s.prefs.overtype = true;
        s.selection = Selection::caret(Pos::body(0, c.caret));
        ASSERT_TRUE(s.run("text.insert", type_args(c.typed)).ok()) << c.name;
        EXPECT_EQ(text_of(s), c.after) << c.name;
        // caret_after is an offset in the first paragraph, so it is compared only for rows whose
        // text stays there. The row with a paragraph break has no use for its 0.
        if (std::string_view(c.typed).find('\r') == std::string_view::npos) {
            EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, c.caret_after))) << c.name;
        }
    }
    // Overtype stops before an inline object.
    Document d = Document::from_text("ab");
    // The object sits between "a" and "b" and shows in the text as U+FFFC. Three characters typed
    // at the start replace only the "a", since the object ends the overtyped stretch, and the rest
    // is inserted before it.
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), InlineObject(InlineObject::Image{}), {}).ok());
    Session obj(std::move(d));
    obj.prefs.overtype = true;
    ASSERT_TRUE(obj.run("text.insert", type_args("xyz")).ok());
    EXPECT_EQ(text_of(obj), "xyz\uFFFCb");

    // Without "typing replaces selection" the text goes in front of the selection.
    Session keep(Document::from_text("hello"));
    keep.prefs.typing_replaces_selection = false;
    // The ends are given in reverse, 4 before 1, to show that the text goes in at the lower offset
    // whichever end comes first. The selected letters stay, and the caret ends at 2, after the
    // "X".
    keep.selection = Selection{Pos::body(0, 4), Pos::body(0, 1)};
    ASSERT_TRUE(keep.run("text.insert", type_args("X")).ok());
    EXPECT_EQ(text_of(keep), "hXello");
    EXPECT_EQ(keep.selection, Selection::caret(Pos::body(0, 2)));
}

// The space completes the marker. The rule then removes the typed marker, gives the paragraph the
// list style and a level 0 numbering, and leaves the caret at 0. This happens as a step of its
// own, which is why one Undo can bring back the marker with its space and no list.
TEST(TypeText, ListMarkersStartLists) {
    struct Case {
        const char* keys;
        scribola_doc::numbering::ListKind kind;
    };
    using K = scribola_doc::numbering::ListKind;
    // Each row pairs the keys with the list kind they must produce. Bullets that are not the plain
    // one carry their character as a code point, so "-> " and "=> " give different kinds.
    const Case cases[] = {
        {"* ", K(K::Bullet)},           {"- ", K(K::BulletChar, U'-')},
        {"> ", K(K::BulletChar, 0x27A2)}, {"-> ", K(K::BulletChar, 0x2794)},
        {"=> ", K(K::BulletChar, 0x21E8)}, {"1. ", K(K::Numbered)},
        {"1) ", K(K::NumberedParen)},    {"a. ", K(K::LowerLetterDot)},
        {"a) ", K(K::LowerLetter)},      {"A. ", K(K::UpperLetter)},
        {"i. ", K(K::LowerRoman)},       {"I. ", K(K::Outline)},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(""));
        // "i" and "a" stay as typed: only the list rule is looked at here.
        s.autocorrect.replace_text = false;
        s.autocorrect.cap_sentences = false;
        type_keys(s, c.keys);
        const auto& p = *s.document.para_at(Pos::body(0, 0));
        EXPECT_EQ(p.text, "") << c.keys;
        EXPECT_EQ(p.props.style, "ListParagraph") << c.keys;
        ASSERT_TRUE(p.props.numbering) << c.keys;
        EXPECT_EQ(p.props.numbering->level, 0) << c.keys;
        // Looks up the list by its kind and compares its number with the paragraph's. This proves
        // the right sort of list was made, not just that the paragraph has some numbering.
        EXPECT_EQ(s.document.numbering->find_kind(c.kind), p.props.numbering->num) << c.keys;
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 0))) << c.keys;
        EXPECT_TRUE(s.typing_report.automatic) << c.keys;
        // One Undo gives back the marker as typed.
        ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
        EXPECT_EQ(text_of(s), c.keys) << c.keys;
        EXPECT_FALSE(s.document.para_at(Pos::body(0, 0))->props.numbering) << c.keys;
        // The restored caret stands after the space, at 2 for "* " and at 3 for "1. ".
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, std::strlen(c.keys)))) << c.keys;
    }

    // A second bulleted paragraph reuses the first bullet list; numbers always start anew.
    Session two(Document::from_text("\n"));
    type_keys(two, "* ");
    two.selection = Selection::caret(Pos::body(1, 0));
    type_keys(two, "* ");
    EXPECT_EQ(two.document.para_at(Pos::body(0, 0))->props.numbering,
              two.document.para_at(Pos::body(1, 0))->props.numbering);

    // Not the whole text before the caret, already numbered, or switched off: nothing happens.
    Session after_text(Document::from_text("ab"));
    // The marker must be all the text before the caret; with "ab" in front, "1. " stays plain
    // text.
    to_end(after_text);
    type_keys(after_text, "1. ");
    EXPECT_EQ(text_of(after_text), "ab1. ");
    Session numbered(Document::from_text(""));
    type_keys(numbered, "1. ");
    // The first marker was taken out and made the paragraph a list item. The second finds
    // numbering already there, so it remains as text.
    type_keys(numbered, "1. ");
    EXPECT_EQ(text_of(numbered), "1. ");
    Session off(Document::from_text(""));
    off.autocorrect.numbering = false;
    type_keys(off, "1. ");
    EXPECT_EQ(text_of(off), "1. ");
    EXPECT_FALSE(off.document.para_at(Pos::body(0, 0))->props.numbering);
}

// The typed space sets off these rules by ending the word after the hyphens or by following
// another space. Carets are in bytes, and both dashes take three: "a – b " is 1 + 1 + 3 + 1 + 1 +
// 1 = 8, while the closed-up form with the longer dash is 6.
TEST(TypeText, DashesAndTheDoubleSpacePeriod) {
    struct Case {
        const char* name;
        const char* before;
        bool double_space;
        const char* after;
        std::size_t caret;
    };
    // The rows that change nothing mark the limits: a hyphen with more than one word after it,
    // hyphens with a space on one side only, and a second space after a period or comma instead of
    // a letter or closing quote.
    const Case cases[] = {
        {"spaced double hyphen", "a -- b", false, "a \u2013 b ", 8},
        {"spaced hyphen", "a - b", false, "a \u2013 b ", 8},
        {"double hyphen between words", "a--b", false, "a\u2014b ", 6},
        {"text after the hyphen has a space", "a - b c", false, "a - b c ", 8},
        {"double hyphen after a space is left", "a --b", false, "a --b ", 6},
        {"second space after a letter", "word ", true, "word. ", 6},
        {"second space after a quote", "\u201Dword\u201D ", true, "\u201Dword\u201D. ", 12},
        {"second space after a period", "end. ", true, "end.  ", 6},
        {"second space after a comma", "so, ", true, "so,  ", 5},
        {"option off", "word ", false, "word  ", 6},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(c.before));
    to_end(s);
        s.autocorrect.cap_sentences = false; // the first word stays as typed
        s.autocorrect.double_space_period = c.double_space;
        ASSERT_TRUE(s.run("text.insert", type_args(" ")).ok()) << c.name;
        EXPECT_EQ(text_of(s), c.after) << c.name;
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, c.caret))) << c.name;
    }

    // A second space typed over a selection adds no period.
    Session sel(Document::from_text("word x"));
    sel.autocorrect.double_space_period = true;
    // The selection covers the "x", so the typed space lands after "word " and the text looks like
    // a double space. Replacing a selection must still not count as one.
    sel.selection = Selection{Pos::body(0, 5), Pos::body(0, 6)};
    ASSERT_TRUE(sel.run("text.insert", type_args(" ")).ok());
    EXPECT_EQ(text_of(sel), "word  ");

    // The dash keeps the hyphens' formatting, without their revision marks.
    Document d = Document::from_text("");
    scribola_doc::props::CharProps bold;
    bold.bold = true;
    // Only "x --" is bold and the following " y" is plain, so the dash can only get its bold from
    // the hyphens it replaces.
    ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "x --", bold).ok());
    ASSERT_TRUE(d.insert_text(Pos::body(0, 4), " y", {}).ok());
    Session fmt(std::move(d));
    fmt.selection = Selection::caret(Pos::body(0, 6));
    ASSERT_TRUE(fmt.run("text.insert", type_args(" ")).ok());
    const auto& p = *fmt.document.para_at(Pos::body(0, 0));
    EXPECT_EQ(p.text, "x \u2013 y ");
    // The dash fills bytes 2 to 4 of "x – y ", so offset 3 lies inside it and reads its
    // formatting, not that of a neighbour.
    EXPECT_EQ(p.props_at(3).bold, std::optional<bool>(true));

    // One Undo takes back the dash only; a second one the typed space.
    Session undo(Document::from_text("a -- b"));
    to_end(undo);
    ASSERT_TRUE(undo.run("text.insert", type_args(" ")).ok());
    ASSERT_TRUE(undo.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_of(undo), "a -- b ");
    // The text with hyphens and the typed space is 7 bytes long, one less than with the dash, so
    // the caret has to be restored with the text.
    EXPECT_EQ(undo.selection, Selection::caret(Pos::body(0, 7)));
    ASSERT_TRUE(undo.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_of(undo), "a -- b");

    // Typing on after the automatic change is undone on its own first.
    Session more(Document::from_text(""));
    more.autocorrect.cap_sentences = false;
    // The dash is made by the space after "b", one key before the end. The "c" must open a new
    // step rather than join the typing before the dash, or the first Undo would take away both.
    type_keys(more, "a -- b c");
    EXPECT_EQ(text_of(more), "a \u2013 b c");
    ASSERT_TRUE(more.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_of(more), "a \u2013 b ");
    ASSERT_TRUE(more.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_of(more), "a -- b ");
}

// The correction service is called after the typed character is in the text, once a space or
// punctuation mark ends a word. The command then puts the correction in an undo step of its own
// and ties the record to it, so that Undo can take back the correction and leave the typing.
TEST(TypeText, AutoCorrectRunsAfterSpacesAndPunctuation) {
    // A stand-in AutoCorrect: "teh" before the caret becomes "the", with a record.
    struct Calls {
        int count = 0;
        bool fail = false;
    };
    // Static, so the lambda can use it without a capture. Static data outlives one run of the
    // test, which is why it is cleared before use.
    static Calls calls;
    calls = {};
    auto fix = [](Session& s, bool at_end) -> core_base::Result<void, CmdError> {
        ++calls.count;
        EXPECT_FALSE(at_end);
        if (calls.fail) {
            // Leaves a record behind before failing, so the check further down shows that the
            // command clears it.
            s.autocorrect_undo = session::LastAutocorrect{};
            return core_base::err(CmdError::failed("no dictionary"));
        }
        const Pos at = s.selection.focus;
        auto pm = s.document.para_mut(at.story, at.path);
        auto& text = pm.value()->text;
        // Takes the last "teh" in the paragraph. Without one, it returns success and leaves no
        // record, as when a word needs no correction.
        const auto k = text.rfind("teh");
        if (k == std::string::npos)
            return core_base::ok;
        text.replace(k, 3, "the");
        pm.value()->touch();
        // The record is made without an undo position. The typing command has to fill that in,
        // because the step for the correction is not known here.
        s.autocorrect_undo = session::LastAutocorrect{};
        return core_base::ok;
    };

    Session s(Document::from_text(""));
    s.services.autocorrect_word = fix;
    type_keys(s, "teh");
    // Letters alone do not end a word, so three keystrokes make no call; the comma then makes
    // exactly one.
    EXPECT_EQ(calls.count, 0);
    type_keys(s, ",");
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(text_of(s), "the,");
    ASSERT_TRUE(s.autocorrect_undo);
    // The record must point at the newest step. Undo compares this position with the current mark
    // to tell whether the correction is what is being taken back.
    EXPECT_EQ(s.autocorrect_undo->undo_position, s.undo_mark());
    EXPECT_EQ(s.undo_stack.back()->label, "AutoFormat");
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_of(s), "teh,");

    // A keystroke that corrected nothing drops a record left without a step.
    Session none(Document::from_text("ok"));
    to_end(none);
    // Sets a record but changes no text, so there is no correction step the record could belong
    // to.
    none.services.autocorrect_word = [](Session& s, bool) -> core_base::Result<void, CmdError> {
        s.autocorrect_undo = session::LastAutocorrect{};
        return core_base::ok;
    };
    ASSERT_TRUE(none.run("text.insert", type_args(".")).ok());
    EXPECT_FALSE(none.autocorrect_undo);

    // An AutoCorrect error fails the command and clears the record.
    Session bad(Document::from_text("x"));
    to_end(bad);
    bad.services.autocorrect_word = fix;
    calls.fail = true;
    auto r = bad.run("text.insert", type_args(" "));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no dictionary");
    EXPECT_FALSE(bad.autocorrect_undo);

    // Raw text sets nothing off.
    calls = {};
    Session raw(Document::from_text("teh"));
    to_end(raw);
    raw.services.autocorrect_word = fix;
    ASSERT_TRUE(raw.run("text.insert", type_args(" ", true)).ok());
    EXPECT_EQ(calls.count, 0);
}

TEST(TypeText, ArgumentsAndReport) {
    Session s(Document::from_text("ab"));
    // A missing key, a value of the wrong type and arguments that are no object all give the same
    // message. The text checked afterwards still holds the plain "ab", so the failed calls
    // inserted nothing.
    for (const char* bad : {R"({})", R"({"text": 5})", R"([])"}) {
        auto r = s.run("text.insert", support::J(bad));
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().text(), "bad parameters: `text` (string) is required") << bad;
    }
    // A "raw" that is no boolean counts as false.
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": "\"", "raw": 1})")).ok());
    EXPECT_EQ(text_of(s), "\u201Cab");
    EXPECT_EQ(s.typing_report, (session::TypingReport{true, true, true, true}));
    auto r = s.run("text.insert", type_args("x"));
    ASSERT_TRUE(r.ok());
    // The offset is 4 because the curly quote takes three bytes and the "x" one.
    EXPECT_EQ(jsonkit::to_string(r.value()),
              R"({"anchor":{"story":"body","path":[0],"off":4},"focus":{"story":"body","path":[0],"off":4}})");
    // Only the last flag differs from the report before: the quote was changed on its way in, the
    // "x" was not.
    EXPECT_EQ(s.typing_report, (session::TypingReport{true, true, true, false}));
    // A command that types nothing sets the report back to its defaults, so an old report is not
    // mistaken for news about this command.
    ASSERT_TRUE(s.run("select.range", support::J(R"({"anchor": {"block": 0, "off": 0}, "focus": {"block": 0, "off": 0}})")).ok());
    EXPECT_EQ(s.typing_report, session::TypingReport{});
}

// Both preferences are set against the expected result. The break replaces "bc" although typing
// would keep the selection, and "d" survives although overtype is on. Each break is one byte
// inside the paragraph, so the document keeps one block and the caret moves from 1 to 2.
TEST(Breaks, ReplaceTheSelectionAndStayInTheParagraph) {
    struct Case {
        const char* id;
        const char* ch;
    };
    for (const Case& c : {Case{"text.lineBreak", "\n"}, Case{"text.pageBreak", "\f"},
                          Case{"text.columnBreak", "\x0E"}}) {
        Session s(Document::from_text("abcd"));
        s.prefs.typing_replaces_selection = false;
        s.prefs.overtype = true;
        s.selection = Selection{Pos::body(0, 1), Pos::body(0, 3)};
        ASSERT_TRUE(s.run(c.id, support::NONE).ok()) << c.id;
        EXPECT_EQ(text_of(s), std::string("a") + c.ch + "d") << c.id;
        EXPECT_EQ(s.document.body.size(), 1u) << c.id;
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 2))) << c.id;
    }
}
