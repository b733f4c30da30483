// Content-control guards: locks against deleting and editing, typing at the
// edges of choice controls, placeholders replaced and brought back.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/controls.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
using support::J;
namespace controls = scribola_engine::cmd::controls;

namespace controls_tests {

using IO = InlineObject;
using Lock = scribola_doc::control::ControlLock;
using Kind = scribola_doc::ControlKind;

// The object replacement character, three bytes long in UTF-8. A control or range marker takes one
// of these in the paragraph's text, and positions count bytes, so each marker shifts what follows
// it by 3.
#define M "\uFFFC"
#define LOCKED_TEXT "The contents of this content control can't be edited."

// "ab[cd]ef": a control with the content "cd" (markers at 2 and 7).
Document with_control(scribola_doc::ContentControl cc, std::string_view content = "cd") {
    Document d = Document::from_text("ab" + std::string(content) + "ef");
    // The start marker goes in first, which is why the end marker's offset starts from 5: two
    // bytes of "ab" plus three of the marker. With "cd" the end marker lands at 5 + 2 = 7 and the
    // paragraph is 12 bytes long: start marker 2-5, content 5-7, end marker 7-10, "ef" 10-12.
    EXPECT_TRUE(d.insert_object(Pos::body(0, 2), IO{IO::ControlStart{cc}}, {}).ok());
    EXPECT_TRUE(d.insert_object(Pos::body(0, 5 + content.size()), IO{IO::ControlEnd{}}, {}).ok());
    return d;
}

// Leaving `kind` out gives the default-constructed Kind, which the cases below treat as rich text.
scribola_doc::ContentControl control(Lock lock, Kind kind = {}) {
    scribola_doc::ContentControl cc;
    cc.lock = lock;
    cc.kind = std::move(kind);
    return cc;
}

// Calls the guard directly, without a delete command, so each row shows the decision alone. A
// content lock refuses a range that takes part of "cd" but lets the control go as a whole; the
// lock on the control refuses a range holding both markers but lets the content go; the combined
// lock refuses either.
TEST(ControlGuards, DeletionsAgainstLocks) {
    struct Case {
        Lock lock;
        // Byte offsets, with `to` excluded: 6-12 takes the "d", so a content lock refuses it,
        // while 7-12 begins after the content and passes.
        std::size_t from, to;
        const char* error; // nullptr: allowed
    } cases[] = {
        {Lock::ContentLocked, 2, 10, nullptr},
        {Lock::ContentLocked, 0, 12, nullptr},
        {Lock::ContentLocked, 5, 6, LOCKED_TEXT},
        {Lock::ContentLocked, 6, 12, LOCKED_TEXT},
        {Lock::ContentLocked, 0, 5, nullptr},  // ends at the content start
        {Lock::ContentLocked, 7, 12, nullptr}, // starts at the end marker
        {Lock::SdtLocked, 2, 10, "This content control can't be deleted."},
        {Lock::SdtLocked, 5, 7, nullptr},
        {Lock::SdtLocked, 3, 12, nullptr}, // the start marker stays
        {Lock::SdtContentLocked, 0, 11, "This content control can't be deleted."},
        {Lock::SdtContentLocked, 4, 6, LOCKED_TEXT},
        {Lock::Unlocked, 2, 10, nullptr},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A new session for each row, so that `last_error` can't hold a message from an earlier
        // one.
        Session s(with_control(control(c.lock)));
        auto r = controls::check_delete(s, Pos::body(0, c.from), Pos::body(0, c.to));
        SCOPED_TRACE(testing::Message() << int(c.lock) << " " << c.from << "-" << c.to);
        if (!c.error) {
            EXPECT_TRUE(r.ok());
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
        // The guard leaves its message in the session as well as in the result.
        EXPECT_EQ(s.last_error, c.error);
    }
    // Ends in different stories allow everything, for edits in place too.
    Session s(with_control(control(Lock::SdtContentLocked)));
    const auto part = s.document.add_part(scribola_doc::PartKind::Header, {});
    // The start of the header's first block; the other end of the range stays in the body.
    const Pos elsewhere{StoryRef::part(part), scribola_doc::Path{0}, 0};
    EXPECT_TRUE(controls::check_delete(s, Pos::body(0, 0), elsewhere).ok());
    EXPECT_TRUE(controls::check_edit(s, Pos::body(0, 0), elsewhere).ok());
    // Within one story the guard for edits in place does refuse: 6-7 is the "d" of the locked
    // content. 7-12 starts at the end marker and passes, as it does for deletions.
    EXPECT_FALSE(controls::check_edit(s, Pos::body(0, 6), Pos::body(0, 6 + 1)).ok());
    EXPECT_TRUE(controls::check_edit(s, Pos::body(0, 7), Pos::body(0, 12)).ok());
}

TEST(ControlGuards, LockedDeletionThroughTheSession) {
    Session s(with_control(control(Lock::SdtLocked)));
    // 0-12 is the whole paragraph, so both markers would go and the lock on the control refuses.
    // The later steps delete the "c" at 5-6 in the same session: this lock leaves the content
    // open, and the earlier refusal doesn't get in the way.
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 12)};
    script::run(s,
                {{.id = "text.delete",
                  .error = "This content control can't be deleted.",
                  .unchanged = true},
                 {.id = "select.range",
                  .args = R"({"anchor": {"block": 0, "off": 5}, "focus": {"block": 0, "off": 6}})",
                  .sel = "0:5-0:6"},
                 {.id = "text.delete", .doc = "ab" M "d" M "ef", .sel = "0:5"}});
}

// Replace All checks every hit against the controls before it replaces any:
// one refused hit leaves the whole text as it was.
TEST(ControlGuards, ReplaceAllAgainstLocks) {
    // With the markers in place "a" occurs at 0 and 5, the second time inside the content, and "e"
    // once, at 10, past the end marker. So a content lock stops the replacement of "a" but not
    // that of "e".
    struct Case {
        Lock lock;
        const char* find;
        const char* error; // nullptr: replaced
    } cases[] = {
        {Lock::ContentLocked, "a", LOCKED_TEXT},
        {Lock::SdtLocked, "a", nullptr},
        {Lock::SdtContentLocked, "a", LOCKED_TEXT},
        {Lock::ContentLocked, "e", nullptr},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // "ab[ad]ef": the first "a" stands outside the control.
        Session s(with_control(control(c.lock), "ad"));
        // Kept in a named string because the step is given its c_str() pointer: the text has to
        // outlive the run.
        const std::string args = std::string(R"({"text": ")") + c.find + R"(", "with": "x"})";
        if (!c.error) {
            script::run(s, {{.id = "edit.replaceAll", .args = args.c_str()}});
            // The replacement "x" holds neither "a" nor "e", so a hit that was passed over would
            // still be found here.
            EXPECT_EQ(s.document.body[0]->para()->text.find(c.find), std::string::npos);
            continue;
        }
        script::run(s, {{.id = "edit.replaceAll", .args = args.c_str(), .error = c.error, .unchanged = true}});
    }
}

// At the edges of a check box the typed text goes outside: from the content end (7) the X lands
// behind the end marker, at 10, and from the content start (5) it lands before the start marker,
// at 2. Unlocked rich text takes the X where the caret is, between "c" and "d".
TEST(ControlGuards, TypingAtTheEdgesOfChoiceControls) {
    Kind box{Kind::CheckBox{}};
    struct Case {
        const char* name;
        scribola_doc::ContentControl cc;
        const char* before; // the caret or selection, as select.range arguments
        const char* doc;    // nullptr: refused with `error`
        const char* error;
    } cases[] = {
        {"check box, caret at the content end", control(Lock::Unlocked, box),
         R"({"anchor": {"block": 0, "off": 7}, "focus": {"block": 0, "off": 7}})",
         "ab" M "cd" M "Xef", nullptr},
        {"check box, caret at the content start", control(Lock::Unlocked, box),
         R"({"anchor": {"block": 0, "off": 5}, "focus": {"block": 0, "off": 5}})",
         "abX" M "cd" M "ef", nullptr},
        {"check box, caret inside", control(Lock::Unlocked, box),
         R"({"anchor": {"block": 0, "off": 6}, "focus": {"block": 0, "off": 6}})", nullptr,
         "Click the check box (or use Toggle Check Box) to change it."},
        {"check box, selection from inside", control(Lock::Unlocked, box),
         R"({"anchor": {"block": 0, "off": 6}, "focus": {"block": 0, "off": 11}})", nullptr,
         "Click the check box (or use Toggle Check Box) to change it."},
        {"drop-down", control(Lock::Unlocked, Kind{Kind::DropDown{}}),
         R"({"anchor": {"block": 0, "off": 6}, "focus": {"block": 0, "off": 6}})", nullptr,
         "Choose an entry from the list."},
        {"picture", control(Lock::Unlocked, Kind{Kind::Picture{}}),
         R"({"anchor": {"block": 0, "off": 6}, "focus": {"block": 0, "off": 6}})", nullptr,
         "This content control holds a picture."},
        {"locked rich text", control(Lock::ContentLocked),
         R"({"anchor": {"block": 0, "off": 6}, "focus": {"block": 0, "off": 6}})", nullptr,
         LOCKED_TEXT},
        {"rich text", control(Lock::Unlocked),
         R"({"anchor": {"block": 0, "off": 6}, "focus": {"block": 0, "off": 6}})",
         "ab" M "cXd" M "ef", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(with_control(c.cc));
        // Selecting succeeds in every row; it is the insert that may be refused. `unchanged` is
        // asked for on a refusal, where `doc` is null and gives no text to compare with.
        script::run(s, {{.id = "select.range", .args = c.before},
                        {.id = "text.insert",
                         .args = R"({"text": "X"})",
                         .doc = c.doc,
                         .error = c.error,
                         .unchanged = c.error != nullptr}});
        if (c.error) {
            EXPECT_EQ(s.last_error, c.error);
        }
    }
}

TEST(ControlGuards, NestedLockedControlsAreLeftOneLevelPerStep) {
    // Three locked controls whose starts follow each other: "a[[[x]]]".
    Document d = Document::from_text("ax");
    // Each start marker goes in right behind the one before, 3 bytes on: at 1, 4 and 7. This
    // pushes the "x" from 1 to 10, so the end markers below follow at 11, 14 and 17.
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(d.insert_object(Pos::body(0, 1 + 3 * i),
                                    IO{IO::ControlStart{control(Lock::ContentLocked)}}, {})
                        .ok());
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(d.insert_object(Pos::body(0, 11 + 3 * i), IO{IO::ControlEnd{}}, {}).ok());
    Session s(std::move(d));
    s.selection = Selection::caret(Pos::body(0, 10));
    // The caret at 10 is at the innermost content start. Stepping before that marker gives 7,
    // which is the content start of the next control, then 4, then 1. One call has to pass all
    // three levels: stopping earlier would leave the caret in a control that is locked too.
    ASSERT_TRUE(controls::prepare_edit(s).ok());
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 1)));
}

TEST(ControlGuards, PlaceholdersAreReplacedAndComeBack) {
    // A rich-text control showing "Type here." in the placeholder style,
    // between bold text.
    scribola_doc::ContentControl cc;
    cc.showing_placeholder = true;
    Document d = with_control(cc, "Type here.");
    // "Type here." is 10 bytes, so the content is 5-15, the end marker 15-18 and "ef" 18-20: this
    // covers the whole paragraph, markers included.
    ASSERT_TRUE(d.format_range(Pos::body(0, 0), Pos::body(0, 20),
                               [](scribola_doc::CharProps& p) { p.bold = true; })
                    .ok());
    // Sets `style` and leaves the bold from the step before, so the placeholder carries both.
    ASSERT_TRUE(d.format_range(Pos::body(0, 5), Pos::body(0, 15),
                               [](scribola_doc::CharProps& p) { p.style = "PlaceholderText"; })
                    .ok());
    // The text names this style but the document doesn't define it yet; the definition checked
    // further down must therefore come from the commands in between.
    EXPECT_EQ(d.styles->get("PlaceholderText"), nullptr);
    Session s(std::move(d));
    constexpr const char* B = "<{\"bold\":true}>";
    // The caret at 8 is in the middle of the placeholder, yet typing replaces all of it: the Q
    // becomes the whole content, bold like its neighbours and without the placeholder style.
    // Deleting the Q empties the control, so the prompt returns in its style and the caret goes to
    // the content start at 5.
    script::run(s, {{.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 8}})", .sel = "0:8"},
                    {.id = "text.insert",
                     .args = R"({"text": "Q"})",
                     .doc = (std::string(B) + "ab" M "Q" M "ef</>").c_str(),
                     .sel = "0:6"},
                    {.id = "text.backspace",
                     .doc = (std::string(B) +
                             "ab" M "</><{\"style\":\"PlaceholderText\",\"bold\":true}>Type "
                             "here.</>" +
                             B + M "ef</>")
                                .c_str(),
                     .sel = "0:5"}});
    const auto* style = s.document.styles->get("PlaceholderText");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->name, "Placeholder Text");
    EXPECT_EQ(style->chr.color, scribola_doc::props::TextColor::of({0x66, 0x66, 0x66}));
    auto at = s.document.control_at(Pos::body(0, 5));
    ASSERT_TRUE(at.has_value());
    // The flag is on again as well, so the control counts as showing its prompt and not as holding
    // typed text.
    EXPECT_TRUE(at->control.showing_placeholder);

    // The control's own run properties win over the surrounding text's.
    scribola_doc::ContentControl own;
    own.showing_placeholder = true;
    scribola_doc::CharProps italic;
    italic.italic = true;
    // The control's own properties name the placeholder style too. It must not reach the typed
    // text, so the properties handed back keep the italic and drop the style.
    italic.style = "PlaceholderText";
    own.run_props = italic;
    Session t(with_control(own, "Pick"));
    t.selection = Selection::caret(Pos::body(0, 6));
    // Answers the properties for the text about to be typed and widens the selection: the caret at
    // 6 becomes 5-9, all of "Pick", so that an insert replaces the placeholder as a whole.
    auto handed = controls::prepare_edit(t);
    ASSERT_TRUE(handed.ok());
    ASSERT_TRUE(handed.value().has_value());
    EXPECT_EQ(handed.value()->italic, std::optional<bool>(true));
    EXPECT_FALSE(handed.value()->style.has_value());
    EXPECT_EQ(t.selection, (Selection{Pos::body(0, 5), Pos::body(0, 9)}));
}

// The content is the single "c" at 5, so one Delete empties the control. A date or combo box then
// shows its default prompt in the placeholder style; for the other kinds listed nothing is put in
// and the two markers stand side by side.
TEST(ControlGuards, EmptiedControlsWithoutDefaultTextStayEmpty) {
    struct Case {
        Kind kind;
        const char* doc;
    } cases[] = {
        {Kind{Kind::CheckBox{}}, "ab" M M "ef"},
        {Kind{Kind::Picture{}}, "ab" M M "ef"},
        {Kind{Kind::RepeatingSection{}}, "ab" M M "ef"},
        {Kind{Kind::Date{}}, "ab" M "<{\"style\":\"PlaceholderText\"}>Pick a date.</>" M "ef"},
        {Kind{Kind::ComboBox{}}, "ab" M "<{\"style\":\"PlaceholderText\"}>Pick an option.</>" M "ef"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(with_control(control(Lock::Unlocked, c.kind), "c"));
        s.selection = Selection::caret(Pos::body(0, 5));
        auto r = s.run("text.delete", support::NONE);
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(script::render(s.document), c.doc);
    }
}

TEST(ControlGuards, ReadOnlyTypingEntersTheUsersRange) {
    // "x[bob: y][everyone: z]": typing before either range's start marker.
    Document d = Document::from_text("x\nyz");
    // A reference into the document, so the markers have to go in before `d` is moved into the
    // session.
    auto& p = *d.para_mut(StoryRef::body(), scribola_doc::Path{1}).value();
    ASSERT_TRUE(p.insert_object(0, IO{IO::PermStart{1, "", "Bob"}}, {}).ok());
    // Offsets count the markers already inserted: "y" sits at 3-4, so range 1 closes at 4. Range 2
    // then opens at 7 and pushes the "z" to 10; it gets no end marker and still accepts typing.
    ASSERT_TRUE(p.insert_object(4, IO{IO::PermEnd{1}}, {}).ok());
    ASSERT_TRUE(p.insert_object(7, IO{IO::PermStart{2, "everyone", ""}}, {}).ok());
    d.settings.mut().protection = "readOnly";
    Session s(std::move(d));
    // At 7 the caret stands between the ranges. The insert takes it over the start marker of the
    // range open to everyone, so the Q goes in at 10 and the caret ends at 11. At 0 the range
    // ahead is granted to one user by name, so the insert is refused.
    script::run(
        s, {{.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 7}})", .sel = "1:7"},
            {.id = "text.insert",
             .args = R"({"text": "Q"})",
             .doc = "x | " M "y" M M "Qz",
             .sel = "1:11"},
            {.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 0}})", .sel = "1:0"},
            {.id = "text.insert",
             .args = R"({"text": "Q"})",
             .error = "not available: text.insert: only the editable regions of this protected "
                      "document can change",
             .unchanged = true}});
    // After the range's end marker the caret goes back inside when that range is open.
    Document e = Document::from_text("ab");
    auto& q = *e.para_mut(StoryRef::body(), scribola_doc::Path{0}).value();
    // The group has a capital here and none above; both spellings open the range.
    ASSERT_TRUE(q.insert_object(0, IO{IO::PermStart{3, "Everyone", ""}}, {}).ok());
    ASSERT_TRUE(q.insert_object(4, IO{IO::PermEnd{3}}, {}).ok());
    e.settings.mut().protection = "readOnly";
    Session t(std::move(e));
    // The text is a marker, "a" at 3, a marker at 4 and "b" at 7. The caret at 7 is past the end
    // marker, and the Q goes in at 4, behind the "a".
    t.selection = Selection::caret(Pos::body(0, 7));
    ASSERT_TRUE(t.run("text.insert", J(R"({"text": "Q"})")).ok());
    EXPECT_EQ(script::render(t.document), M "aQ" M "b");
}

} // namespace controls_tests
