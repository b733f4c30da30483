// Document protection: the verdicts of the check, the editable-region guard
// on hand-made changes, and protected scripts through the real dispatcher.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/write.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Session;
using support::J;
namespace protect = scribola_engine::cmd::protect;

namespace protect_tests {

using IO = InlineObject;

// The object replacement character that stands for an inline object in a paragraph's text. It
// takes three bytes in UTF-8 and offsets count bytes, so the text after one leading marker starts
// at offset 3.
#define OBJ "\uFFFC"
// The way a rendered document shows the start of a bold run; "</>" closes the run.
#define BOLD "<{\"bold\":true,\"boldCs\":true}>"

// "one | [two | ]three": a permission range (id 7) from the start of the
// middle paragraph to the start of the last, the document protected in `mode`.
Document ranged(const char* mode, std::string group = "everyone", std::string editor = "") {
    // The paragraphs become "one", marker + "two" (6 bytes) and marker + "three" (8 bytes). The
    // default group opens the range to everyone. Passing "nobody" keeps both markers in place but
    // opens the range to no one, and an empty group leaves the decision to `editor`.
    Document d = Document::from_text("one\ntwo\nthree");
    EXPECT_TRUE(d.insert_object(Pos::body(1, 0), IO{IO::PermStart{7, group, editor}}, {}).ok());
    EXPECT_TRUE(d.insert_object(Pos::body(2, 0), IO{IO::PermEnd{7}}, {}).ok());
    // A null `mode` leaves protection unset, which is not the same as the mode "none": under
    // "none" some commands are still refused.
    if (mode)
        d.settings.mut().protection = std::string(mode);
    return d;
}

// Here only file.inspect depends on its arguments. It stays free with no list, with an empty list
// and with the string "all", and stops being free once "remove" is a list that names something.
TEST(Protect, FreeCommands) {
    struct Case {
        const char* id;
        const char* args;
        bool free;
    } cases[] = {
        {"edit.undo", "{}", true},
        {"edit.redo", "{}", true},
        {"review.restrict", "{}", true},
        {"file.protect", "{}", true},
        {"file.save", "{}", true},
        {"file.setAuthor", "{}", false},
        {"file.properties", "{}", false},
        {"file.privacyOptions", "{}", false},
        {"file.inspect", "{}", true},
        {"file.inspect", R"({"remove": []})", true},
        {"file.inspect", R"({"remove": "all"})", true},
        {"file.inspect", R"({"remove": ["comments"]})", false},
        {"text.insert", "{}", false},
        {"edit.undoTo", "{}", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(protect::allowed_when_protected(c.id, J(c.args)), c.free) << c.id << c.args;
    }
}

// The verdict of the check in one line: "free", "regions" or the error text.
std::string verdict(Session& s, const char* id, const char* args = "{}") {
    // The check has three outcomes. An error refuses the command before it runs, true lets it run
    // on condition that its changes stay inside the editable regions, and false sets no condition.
    auto r = protect::check(s, id, J(args));
    if (!r)
        return r.error().text();
    return r.value() ? "regions" : "free";
}

// The same command gets different verdicts by mode. Typing is free under "trackedChanges" and
// "none", needs an open range under "readOnly" and "comments", and is refused under "forms" even
// with a range open to everyone, since a permission range does not count there. An unknown mode
// such as "someday" does not refuse review.accept.
TEST(Protect, VerdictsByMode) {
    struct Case {
        const char* mode;
        bool range; // a range open to everyone
        const char* id;
        const char* args;
        // The full error text is compared, because the reason differs by command and mode. Under
        // "none", for instance, each refusal says what protection has to be stopped for.
        const char* expect;
    } cases[] = {
        {nullptr, false, "text.insert", "{}", "free"},
        {"readOnly", false, "text.insert", "{}",
         "not available: text.insert: the document is protected (read only)"},
        {"readOnly", true, "text.insert", "{}", "regions"},
        {"readOnly", true, "review.newComment", "{}", "regions"},
        {"readOnly", false, "review.accept", "{}",
         "not available: review.accept: the document is protected (read only)"},
        {"readOnly", true, "edit.undo", "{}", "free"},
        {"readOnly", true, "developer.properties", R"({"lockEdit": false})",
         "not available: developer.properties: stop protection before changing a content "
         "control's locks"},
        {"none", false, "developer.properties", R"({"lockDelete": true})",
         "not available: developer.properties: stop protection before changing a content "
         "control's locks"},
        {"none", false, "file.inspect", R"({"remove": ["comments"]})",
         "not available: file.inspect: stop protection before removing content with the "
         "inspector"},
        {"none", false, "file.properties", "{}",
         "not available: file.properties: stop protection before changing the document's "
         "properties"},
        {"none", false, "file.privacyOptions", "{}",
         "not available: file.privacyOptions: stop protection before changing the privacy "
         "options"},
        {"none", false, "file.setAuthor", "{}",
         "not available: file.setAuthor: stop protection before changing the user name"},
        {"comments", false, "review.newComment", "{}", "free"},
        {"comments", false, "review.reply", "{}", "free"},
        {"comments", false, "text.insert", "{}",
         "not available: text.insert: only comments are allowed in this document"},
        {"comments", true, "text.insert", "{}", "regions"},
        {"comments", false, "review.accept", "{}",
         "not available: review.accept: only comments are allowed in this document"},
        {"trackedChanges", false, "text.insert", "{}", "free"},
        {"trackedChanges", false, "review.acceptAll", "{}",
         "not available: review.acceptAll: changes to this document are tracked"},
        {"trackedChanges", false, "review.trackChanges", "{}",
         "not available: review.trackChanges: changes to this document are tracked"},
        {"forms", true, "text.insert", "{}",
         "not available: text.insert: the document is protected (read only)"},
        {"forms", false, "developer.checkBox", "{}",
         "not available: developer.checkBox: stop protection before inserting a content "
         "control"},
        {"forms", false, "developer.properties", R"({"title": "x"})",
         "not available: developer.properties: stop protection before changing a content "
         "control's properties"},
        {"forms", false, "developer.removeControl", "{}",
         "not available: developer.removeControl: stop protection before removing a content "
         "control"},
        {"none", false, "text.insert", "{}", "free"},
        {"someday", false, "review.accept", "{}", "free"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Rows without a usable range still get both markers, with the group "nobody". The two
        // kinds of row therefore differ in who may edit, not in the shape of the document.
        Session s(c.range ? ranged(c.mode) : ranged(c.mode, "nobody"));
        EXPECT_EQ(verdict(s, c.id, c.args), c.expect) << (c.mode ? c.mode : "-") << " " << c.id;
    }
}

// What opens a form is an unlocked content control. Without one, typing under "forms" is refused
// outright; with one, the verdict turns to "regions", for new comments too.
TEST(Protect, FormsModeOpensWithFillableControls) {
    Document d = Document::from_text("name: ");
    scribola_doc::ContentControl cc;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 6), IO{IO::ControlStart{cc}}, {}).ok());
    // "name: " is 6 bytes and the start marker takes 6 to 9, so the end marker goes in at 9 and
    // the control is empty. An empty control is enough to count as fillable.
    ASSERT_TRUE(d.insert_object(Pos::body(0, 9), IO{IO::ControlEnd{}}, {}).ok());
    d.settings.mut().protection = "forms";
    Session s(std::move(d));
    EXPECT_EQ(verdict(s, "text.insert"), "regions");
    EXPECT_EQ(verdict(s, "review.newComment"), "regions");
}

// The author's name is trimmed and both names are compared without regard to case. An editor text
// with a leading space can therefore never match, because the author's own space is cut off first.
// An empty editor does not match an empty author.
TEST(Protect, EditorNamesAreTrimmedAndCaseFolded) {
    struct Case {
        const char* editor;
        const char* author;
        bool open;
    } cases[] = {
        {"Eva Novak", "  eva NOVAK \t", true},
        {"Eva Novak", "Eva Novakova", false},
        {" Eva Novak", "Eva Novak", false}, // the editor text is not trimmed
        {"", "", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The group is left empty so that the editor name alone decides whether the range is open.
        Session s(ranged("readOnly", "", c.editor));
        s.prefs.author = c.author;
        EXPECT_EQ(verdict(s, "text.insert") == "regions", c.open) << c.editor << "/" << c.author;
        // The second part of the result must agree with the verdict. If the two used different
        // name rules, a command could be let through with no place to edit, or refused with one.
        EXPECT_EQ(protect::editable_places(s).second, c.open);
    }
    // The group name is matched without regard to case as well, and no author has to be set for
    // it.
    Session any(ranged("readOnly", "EveryOne"));
    EXPECT_EQ(verdict(any, "text.insert"), "regions");
}

// With formatting limited, applying a style passes unless that style is locked, and direct
// formatting is refused. Commands that only sound like formatting, such as format.changeCase and
// para.sort, stay free.
TEST(Protect, FormattingLimits) {
    // The mode "none" turns protection on without restricting typing, so the refusals in the table
    // come from the formatting limit alone.
    Document d = ranged("none");
    d.settings.mut().protect_formatting = true;
    // Works on a copy of the style; the lock takes effect only when `upsert` puts the copy back in
    // place of the old one.
    auto heading = *d.styles->get("Heading2");
    heading.locked = true;
    d.styles.mut().upsert(heading);
    Session s(std::move(d));
    // A style can be named by its display name: "heading 2" finds the locked Heading2, and the
    // message repeats the name as it was given. para.style with no style is refused. For
    // tools.attachTemplate only a true boolean in "update" counts, so "yes" leaves it free.
    struct Case {
        const char* id;
        const char* args;
        const char* expect;
    } cases[] = {
        {"para.heading1", "{}", "free"},
        {"para.heading2", "{}",
         "not available: para.heading2: the style Heading2 is locked in this document"},
        {"para.style", R"({"style": "heading 2"})",
         "not available: para.style: the style heading 2 is locked in this document"},
        {"para.style", R"({"style": "Normal"})", "free"},
        {"para.style", "{}",
         "not available: para.style: formatting is limited to the document's styles"},
        {"table.style", "{}", "free"},
        {"format.bold", "{}",
         "not available: format.bold: formatting is limited to the document's styles"},
        {"format.changeCase", "{}", "free"},
        {"para.sort", "{}", "free"},
        {"styles.updateToMatch", "{}",
         "not available: styles.updateToMatch: formatting is limited to the document's styles"},
        {"table.shading", "{}",
         "not available: table.shading: formatting is limited to the document's styles"},
        {"tools.attachTemplate", R"({"update": "yes"})", "free"},
        {"tools.attachTemplate", R"({"update": true})",
         "not available: tools.attachTemplate: formatting is limited to the document's styles"},
        {"text.insert", "{}", "free"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(verdict(s, c.id, c.args), c.expect) << c.id << c.args;
    }

    // The mode's rules come first.
    s.document.settings.mut().protection = "readOnly";
    s.prefs.author = "Somebody";
    // The range is open to everyone, so the mode would answer "regions" for any author. The
    // formatting limit still applies on top of that and refuses the command with its own message,
    // while plain typing keeps the "regions" verdict.
    EXPECT_EQ(verdict(s, "format.bold"),
              "not available: format.bold: formatting is limited to the document's styles");
    EXPECT_EQ(verdict(s, "text.insert"), "regions");
    // With no open range the mode refuses first, so the message speaks of read only and not of
    // formatting.
    Session closed(ranged("readOnly", "nobody"));
    closed.document.settings.mut().protect_formatting = true;
    EXPECT_EQ(verdict(closed, "format.bold"),
              "not available: format.bold: the document is protected (read only)");
}

// The formatting limit does nothing by itself: with protection unset it is ignored. Each of the
// three commands is refused in another test, by the formatting limit, by "none" and by "forms" in
// turn.
TEST(Protect, UnprotectedDocumentRefusesNothing) {
    Document d = ranged(nullptr);
    d.settings.mut().protect_formatting = true;
    Session s(std::move(d));
    for (const char* id : {"format.bold", "file.setAuthor", "developer.removeControl"})
        EXPECT_EQ(verdict(s, id, R"({"lockEdit": true})"), "free") << id;
}

TEST(Protect, State) {
    Document d = ranged("readOnly");
    d.settings.mut().protect_formatting = true;
    // The state reports only that a password record is present, as a boolean; the value itself
    // does not appear in the reply.
    d.settings.mut().protect_hash = {{"w:hashValue", "abc"}};
    auto normal = *d.styles->get("Normal");
    normal.locked = true;
    d.styles.mut().upsert(normal);
    Session s(std::move(d));
    // The region starts at offset 3, just after the start marker, and ends at offset 0 of the last
    // paragraph, just before the end marker. The markers themselves are not part of it.
    EXPECT_EQ(jsonkit::to_string(protect::state(s)),
              R"({"protection":"readOnly","formatting":true,"password":true,"lockedStyles":)"
              R"(["Normal"],"exceptions":1,"regions":[{"start":)" +
                  jsonkit::to_string(cmd::pos_json(Pos::body(1, 3))) + R"(,"end":)" +
                  jsonkit::to_string(cmd::pos_json(Pos::body(2, 0))) + R"(}],"formFields":0})");
    // Unset protection is reported as null and not as the text "none", and the lists are empty
    // rather than absent.
    Session plain(Document::from_text("x"));
    EXPECT_EQ(jsonkit::to_string(protect::state(plain)),
              R"({"protection":null,"formatting":false,"password":false,"lockedStyles":[],)"
              R"("exceptions":0,"regions":[],"formFields":0})");
}

// ---- the guard on hand-made changes ----

// Applies `change` to a copy of the session's document and asks the guard.
template <class F> bool kept_after(Session& s, F change) {
    // The change is made directly on the document, past the dispatcher, so the guard is tested
    // alone. Putting the copy back afterwards lets each probe start from the same document,
    // however many a test makes.
    const Document before = s.document;
    change(s.document);
    const bool ok = protect::regions_kept(s, before);
    s.document = before;
    return ok;
}

// Returns a reference into the document, so it must be fetched again after `kept_after` has put
// the old document back. `value()` requires that the block exists and is a paragraph.
scribola_doc::Paragraph& para(Document& d, std::uint32_t block) {
    return *d.para_mut(StoryRef::body(), scribola_doc::Path{block}).value();
}

TEST(Protect, GuardComparesOnlyOutsideTheRegions) {
    Session s(ranged("readOnly"));
    // Inside the range (after the start marker), and before the start marker.
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        ASSERT_TRUE(d.insert_text(Pos::body(1, 3), "X", {}).ok());
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        // Inserting at offset 0 of the paragraph puts the text before the start marker, hence
        // outside, although the paragraph is the one that holds the range's text.
        ASSERT_TRUE(para(d, 1).insert_text(0, "X", {}).ok());
    }));
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        // Offset 0 of the last paragraph is still before the end marker, so the insert counts as
        // inside. Offset 5 in the next probe lies past the marker, after "th", and is outside.
        ASSERT_TRUE(d.insert_text(Pos::body(2, 0), "X", {}).ok());
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        ASSERT_TRUE(d.insert_text(Pos::body(2, 5), "X", {}).ok());
    }));
    // The paragraph whose end lies in the range may change its properties.
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        // The range runs on into the next paragraph and so covers the end of this one, which is
        // what decides about paragraph properties. Paragraph 0 ends before the range starts, so
        // the same change fails there.
        para(d, 1).props.align = scribola_doc::props::Align::Center;
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        para(d, 0).props.align = scribola_doc::props::Align::Center;
    }));
    // Character formatting outside, and document-wide records.
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        ASSERT_TRUE(d.format_range(Pos::body(2, 3), Pos::body(2, 5),
                                   [](scribola_doc::CharProps& p) { p.bold = true; })
                        .ok());
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { d.settings.mut().default_tab = 10; }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { d.last_section.mut().title_page = true; }));
    // Changing an existing style would alter text outside the range without touching it, so it
    // fails. The next probe adds a style that nothing uses yet, and that passes.
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        auto st = *d.styles->get("Normal");
        st.chr.bold = true;
        d.styles.mut().upsert(st);
    }));
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        scribola_doc::styles::Style st;
        st.id = st.name = "Fresh";
        d.styles.mut().upsert(st);
    }));
    // Moving the range's end marker out over the last paragraph's text.
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        // Deletes the three-byte marker and inserts it again after the 5 bytes of "three". No
        // letter changes, yet the whole word would become editable, so the guard has to compare
        // where the markers stand as well as the text.
        ASSERT_TRUE(para(d, 2).delete_(0, 3).ok());
        ASSERT_TRUE(para(d, 2).insert_object(5, IO{IO::PermEnd{7}}, {}).ok());
    }));
}

// "head " takes 5 bytes and the marker 5 to 8, so "tail" starts at 8. There is no end marker, and
// the range stays open through the end of the paragraph, which is why the alignment may change
// while the text before the marker may not.
TEST(Protect, GuardTextBeforeARangeStartingMidParagraph) {
    Document d = Document::from_text("head tail");
    ASSERT_TRUE(d.insert_object(Pos::body(0, 5), IO{IO::PermStart{1, "everyone", ""}}, {}).ok());
    d.settings.mut().protection = "readOnly";
    Session s(std::move(d));
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        para(d, 0).props.align = scribola_doc::props::Align::Right;
        ASSERT_TRUE(d.insert_text(Pos::body(0, 9), "!", {}).ok());
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        ASSERT_TRUE(d.insert_text(Pos::body(0, 1), "!", {}).ok());
    }));
}

TEST(Protect, GuardNestedRangesOfOneId) {
    Document d = Document::from_text("abc");
    auto& p = para(d, 0);
    // [7 a [7 b ]7 c ]7 with the text "z" after the outer end.
    ASSERT_TRUE(p.insert_object(0, IO{IO::PermStart{7, "everyone", ""}}, {}).ok());
    // Each offset counts the markers already inserted: outer start 0 to 3, "a" at 3, inner start 4
    // to 7, "b" at 7, inner end 8 to 11, "c" at 11, outer end 12 to 15, "z" at 15. Inserting in
    // another order would need other offsets.
    ASSERT_TRUE(p.insert_object(4, IO{IO::PermStart{7, "everyone", ""}}, {}).ok());
    ASSERT_TRUE(p.insert_object(8, IO{IO::PermEnd{7}}, {}).ok());
    ASSERT_TRUE(p.insert_object(12, IO{IO::PermEnd{7}}, {}).ok());
    ASSERT_TRUE(p.insert_text(15, "z", {}).ok());
    d.settings.mut().protection = "readOnly";
    Session s(std::move(d));
    // After the inner end the outer range is still open.
    EXPECT_TRUE(kept_after(s, [](Document& d) { ASSERT_TRUE(para(d, 0).insert_text(11, "!", {}).ok()); }));
    // Offset 16 is after "z" and past both ends. Starts and ends of one id have to be paired by
    // depth: if the first end closed everything, the insert at 11 above would fail too.
    EXPECT_FALSE(kept_after(s, [](Document& d) { ASSERT_TRUE(para(d, 0).insert_text(16, "!", {}).ok()); }));
}

TEST(Protect, GuardTablesNumberingAndComments) {
    // "a", a table wholly inside the range, a table whose second cell is
    // outside it, "b": the range runs from "a" to that second cell.
    Document d = Document::from_text("a\nb");
    ASSERT_TRUE(d.insert_block(StoryRef::body(), scribola_doc::Path{1},
                               scribola_doc::Table::new_(1, 2, 200))
                    .ok());
    ASSERT_TRUE(d.insert_block(StoryRef::body(), scribola_doc::Path{2},
                               scribola_doc::Table::new_(1, 2, 200))
                    .ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), IO{IO::PermStart{1, "everyone", ""}}, {}).ok());
    // The path reads block 2, row 0, cell 1, block 0 of that cell. The blocks are now "a", the
    // first table, the second table and "b", so the range ends inside the second table.
    ASSERT_TRUE(d.insert_object(Pos{StoryRef::body(), scribola_doc::Path{2, 0, 1, 0}, 0},
                                IO{IO::PermEnd{1}}, {})
                    .ok());
    d.settings.mut().protection = "readOnly";
    scribola_doc::CommentInfo ci;
    // Comment 4 has to be there before the session starts, so that resolving and removing it later
    // are changes to an existing comment.
    d.comments.mut()[4] = ci;
    Session s(std::move(d));
    auto shade = [](std::uint32_t t, std::uint32_t cell) {
        // Captures by value, because the returned function runs after the numbers passed to
        // `shade` have gone out of scope.
        return [=](Document& d) {
            d.table_mut(StoryRef::body(), scribola_doc::Path{t}).value()->rows[0].cells[cell]
                .props.shading = scribola_doc::props::Rgb{1, 2, 3};
        };
    };
    // The first table lies wholly inside the range, so its cells and its own properties may both
    // change.
    EXPECT_TRUE(kept_after(s, shade(1, 1)));
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        d.table_mut(StoryRef::body(), scribola_doc::Path{1}).value()->props.align =
            scribola_doc::props::Align::Center;
    }));
    // In the second table only the first cell is covered. The second cell holds the end marker and
    // so ends outside the range; the same goes for the row and the table around it, whose
    // properties must stay as they were.
    EXPECT_TRUE(kept_after(s, shade(2, 0)));
    EXPECT_FALSE(kept_after(s, shade(2, 1)));
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        d.table_mut(StoryRef::body(), scribola_doc::Path{2}).value()->props.align =
            scribola_doc::props::Align::Center;
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        d.table_mut(StoryRef::body(), scribola_doc::Path{2}).value()->rows[0].props.header = true;
    }));

    // New list definitions may come, old ones stay as they were.
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        ASSERT_TRUE(d.numbering.mut().try_add_levels(std::nullopt, {{}}).ok());
    }));
    Document with_list = s.document;
    ASSERT_TRUE(with_list.numbering.mut().try_add_levels(std::nullopt, {{}}).ok());
    // Makes the document with a list the new baseline. The two probes that follow need an existing
    // definition to alter and existing entries to remove.
    s.document = with_list;
    EXPECT_FALSE(kept_after(s, [](Document& d) {
        d.numbering.mut().abstracts[0].levels[0].start = 5;
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { d.numbering.mut().nums.clear(); }));

    // Comments: a new one with its own text passes; resolving or removing one fails.
    EXPECT_TRUE(kept_after(s, [](Document& d) {
        // The comment's text is a part of its own, and the new entry refers to it. Both additions
        // have to pass together, or commenting in a protected document would fail.
        const auto part = d.add_part(scribola_doc::PartKind::Comment,
                                     scribola_doc::Blocks{scribola_doc::para_block(
                                         scribola_doc::Paragraph::with_text("note", {}))});
        scribola_doc::CommentInfo c;
        c.part = part;
        d.comments.mut()[9] = c;
    }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { d.comments.mut()[4].resolved = true; }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { d.comments.mut().erase(4); }));
}

// The markers stand at 3 and 6 for the open control and at 12 and 15 for the locked one, each
// taking three bytes. Offset 6 is therefore inside the open control, 15 inside the locked one and
// 0 outside both; only the first may change.
TEST(Protect, GuardInFormsFollowsControlLocks) {
    Document d = Document::from_text("a: b: ");
    scribola_doc::ContentControl open, shut;
    shut.lock = scribola_doc::control::ControlLock::ContentLocked;
    auto& p = para(d, 0);
    ASSERT_TRUE(p.insert_object(3, IO{IO::ControlStart{open}}, {}).ok());
    ASSERT_TRUE(p.insert_object(6, IO{IO::ControlEnd{}}, {}).ok());
    ASSERT_TRUE(p.insert_object(12, IO{IO::ControlStart{shut}}, {}).ok());
    ASSERT_TRUE(p.insert_object(15, IO{IO::ControlEnd{}}, {}).ok());
    d.settings.mut().protection = "forms";
    Session s(std::move(d));
    s.prefs.author = "anyone";
    EXPECT_TRUE(kept_after(s, [](Document& d) { ASSERT_TRUE(para(d, 0).insert_text(6, "x", {}).ok()); }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { ASSERT_TRUE(para(d, 0).insert_text(15, "x", {}).ok()); }));
    EXPECT_FALSE(kept_after(s, [](Document& d) { ASSERT_TRUE(para(d, 0).insert_text(0, "x", {}).ok()); }));
}

TEST(Protect, GuardDumpsTablesNestedTooDeep) {
    // A table nested 18 levels deep: the innermost block lists are compared whole.
    scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 100);
    for (int i = 0; i < 18; ++i) {
        scribola_doc::Table outer = scribola_doc::Table::new_(1, 1, 100);
        // Each turn puts the table built so far into the single cell of a new one, so 18 turns
        // leave 19 tables inside one another.
        outer.rows[0].cells[0].blocks = scribola_doc::Blocks{scribola_doc::table_block(t)};
        t = std::move(outer);
    }
    Document d = Document::from_text("x");
    ASSERT_TRUE(d.insert_block(StoryRef::body(), scribola_doc::Path{0}, t).ok());
    d.settings.mut().protection = "readOnly";
    const auto pieces = protect::editable_only(d, "me");
    ASSERT_FALSE(pieces.empty());
    // At least one piece has to be a dump, which shows that the nesting really went past the depth
    // the guard takes apart piece by piece.
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [](const protect::Piece& p) {
        return std::holds_alternative<protect::Piece::Dump>(p.v);
    }));
    // Taking the pieces again from a copy must give equal ones. If a dump depended on anything but
    // content, an untouched document would look changed and each edit in it would be refused.
    EXPECT_TRUE(pieces == protect::editable_only(Document(d), "me"));
}

// ---- protected scripts through the dispatcher ----

TEST(Protect, ReadOnlyScriptRollsBackOutsideEdits) {
    Session s(ranged("readOnly"));
    // An entry placed here by hand must outlive the script. The count at the end shows that
    // neither the edits nor the refused commands added or dropped one.
    s.editable_ranges["shown"] = jsonkit::Value(true);
    // This is the refusal for a command that was let through and then changed something outside
    // the regions. When no region is open at all, the message says instead that the document is
    // protected.
    constexpr const char* OUTSIDE =
        "not available: text.insert: only the editable regions of this protected document can "
        "change";
    // The caret may go anywhere; only edits are limited. After "X" the range's text is "Xtwo" at 3
    // to 7, so a new paragraph at offset 5 splits it into "Xt" and "wo" and moves "three" to block
    // 3. There offset 3 is past the end marker and the delete is refused, while offset 0 is before
    // it and the insert passes.
    const std::vector<script::Step> steps = {
        {.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 3}})", .sel = "1:3"},
        {.id = "text.insert",
         .args = R"({"text": "X"})",
         .doc = "one | " OBJ "Xtwo | " OBJ "three",
         .sel = "1:4"},
        {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 3}})", .sel = "0:3"},
        {.id = "text.insert", .args = R"({"text": "Y"})", .error = OUTSIDE, .unchanged = true},
        {.id = "text.newParagraph",
         .error = "not available: text.newParagraph: only the editable regions of this protected "
                  "document can change",
         .unchanged = true},
        {.id = "select.range",
         .args = R"({"anchor": {"block": 2, "off": 3}, "focus": {"block": 2, "off": 8}})",
         .sel = "2:3-2:8"},
        {.id = "format.bold",
         .error =
             "not available: format.bold: only the editable regions of this protected document can "
             "change",
         .unchanged = true},
        {.id = "select.range",
         .args = R"({"anchor": {"block": 1, "off": 3}, "focus": {"block": 1, "off": 7}})",
         .sel = "1:3-1:7"},
        {.id = "format.bold", .doc = "one | " OBJ BOLD "Xtwo</> | " OBJ "three", .sel = "1:3-1:7"},
        {.id = "para.align",
         .args = R"({"value": "center"})",
         .doc = "one | {\"align\":\"center\"}" OBJ BOLD "Xtwo</> | " OBJ "three"},
        {.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 5}})", .sel = "1:5"},
        {.id = "text.newParagraph",
         .doc = "one | {\"align\":\"center\"}" OBJ BOLD "Xt</> | {\"align\":\"center\"}" BOLD
                "wo</> | " OBJ "three",
         .sel = "2:0"},
        {.id = "caret.set", .args = R"({"pos": {"block": 3, "off": 3}})", .sel = "3:3"},
        {.id = "text.delete",
         .error =
             "not available: text.delete: only the editable regions of this protected document can "
             "change",
         .unchanged = true},
        {.id = "caret.set", .args = R"({"pos": {"block": 3, "off": 0}})", .sel = "3:0"},
        {.id = "text.insert", .args = R"({"text": "Z"})", .sel = "3:1"},
    };
    script::run(s, steps);
    EXPECT_EQ(s.editable_ranges.size(), 1u);
}

TEST(Protect, ReadOnlyWithoutRangeRefusesBeforeTheHandler) {
    Session s(ranged("readOnly", "nobody"));
    // The caret stands where the same insert would pass if the range were open, so the refusal
    // comes from the closed range and not from the place.
    s.selection = session::Selection::caret(Pos::body(1, 3));
    const std::vector<script::Step> steps = {
        {.id = "text.insert",
         .args = R"({"text": "X"})",
         .error = "not available: text.insert: the document is protected (read only)",
         .unchanged = true},
        {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 1}})", .sel = "0:1"},
    };
    script::run(s, steps);
}

TEST(Protect, TrackedChangesModeSwitchesTrackingOnAndUndoKeepsProtection) {
    Session s(Document::from_text("abc"));
    ASSERT_TRUE(s.run("text.insert", J(R"({"text": "x"})")).ok());
    // Protection is set directly on the document and makes no undo step, so the one step on the
    // stack still holds an unprotected state.
    s.document.settings.mut().protection = "trackedChanges";
    // The saved state of the step before is unprotected: undo may not lift protection.
    auto undo = s.run("edit.undo", support::NONE);
    ASSERT_FALSE(undo.ok());
    EXPECT_EQ(undo.error().text(),
              "not available: edit.undo: use Stop Protection to lift the document's protection");
    // Running a command in this mode turns change tracking on by itself; nothing in the test sets
    // it.
    ASSERT_TRUE(s.run("para.align", J(R"({"value": "center"})")).ok());
    EXPECT_TRUE(s.document.settings->track_changes);
    // This step was saved while protection was already set, so undoing it does not lift protection
    // and is allowed.
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(*s.document.settings->protection, "trackedChanges");
    auto refused = s.run("review.acceptAll", support::NONE);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "not available: review.acceptAll: changes to this document are tracked");
}

} // namespace protect_tests

namespace protect_tests {

TEST(Protect, WithoutAGuardALimitedCommandFails) {
    Session s(ranged("readOnly"));
    // Without the guard function there is nothing to confirm that the change stayed inside the
    // regions. The command is then refused even though the caret is inside the open range and the
    // same insert normally passes.
    s.services.editable_regions_kept = nullptr;
    s.selection = session::Selection::caret(Pos::body(1, 3));
    auto r = s.run("text.insert", J(R"({"text": "X"})"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "not available: text.insert: only the editable regions of this "
                                "protected document can change");
    // The text must be as before, so the refusal leaves no half-done edit behind.
    EXPECT_EQ(s.document.para_at(Pos::body(1, 0))->text, OBJ "two");
}

} // namespace protect_tests

namespace protect_tests {

// Random commands in a read-only document with one open range: whatever
// succeeds, the content outside the range stays as it was, and undoing
// everything gives back the first document.
TEST(Protect, RandomScriptsNeverChangeTheOutside) {
    Document first = ranged("readOnly");
    // Gives the random commands something to delete, split and format inside the range. Paragraph
    // 1 becomes 3 + 19 + 3 = 25 bytes long.
    ASSERT_TRUE(first.insert_text(Pos::body(1, 3), "editable words here", {}).ok());
    Session s{Document(first)};
    // Taken once from the first document and compared after each step, so small drifts cannot add
    // up unnoticed.
    const auto outside = protect::editable_only(first, s.author());
    const char* commands[] = {"text.insert",     "text.delete",  "text.backspace",
                              "text.newParagraph", "format.bold", "format.italic",
                              "para.align",      "edit.undo",    "edit.redo",
                              "text.deleteWordBack", "para.bullets", "edit.cut",
                              "edit.paste"};
    // The fixed seed makes each run issue the same commands, so a failing step can be repeated.
    std::uint32_t seed = 2024;
    auto next = [&](std::uint32_t n) {
        // Unsigned arithmetic wraps around by definition, so the overflow here is intended. The
        // result uses the upper bits, shifted down by 16 and cut to 15 bits, and `n` must not be
        // zero.
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7fff) % n;
    };
    for (int i = 0; i < 400; ++i) {
        // The size is read again at each step because commands add and remove paragraphs. Offsets
        // go up to 29 and may lie past the end of a paragraph; such a call can fail, and its
        // result is dropped on purpose.
        const std::uint32_t block = next(static_cast<std::uint32_t>(s.document.body.size()));
        const std::uint32_t off = next(30);
        const std::uint32_t off2 = next(30);
        if (next(3) == 0)
            (void)s.run("select.range",
                        J(R"({"anchor": {"block": )" + std::to_string(block) + R"(, "off": )" +
                          std::to_string(off) + R"(}, "focus": {"block": )" +
                          std::to_string(block) + R"(, "off": )" + std::to_string(off2) + "}}"));
        else
            (void)s.run("caret.set", J(R"({"pos": {"block": )" + std::to_string(block) +
                                       R"(, "off": )" + std::to_string(off) + "}}"));
        const char* id = commands[next(std::size(commands))];
        const char* args = std::string_view(id) == "text.insert" ? R"({"text": "q"})"
                           : std::string_view(id) == "para.align" ? R"({"value": "right"})"
                                                                  : "{}";
        (void)s.run(id, J(args));
        ASSERT_TRUE(protect::editable_only(s.document, s.author()) == outside)
            << "after step " << i << " " << id << ": " << script::render(s.document);
    }
    // Without this check the test would also pass if all the commands had been refused.
    EXPECT_FALSE(s.document.same_content(first)) << "the range took some edits";
    // Each undo must succeed. The first document was already protected, so no saved state lacks
    // protection and none of these undos is refused for lifting it.
    while (!s.undo_stack.empty())
        ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_TRUE(s.document.same_content(first)) << script::render(s.document);
}

} // namespace protect_tests

namespace protect_tests {

TEST(Protect, FormsScriptFillsOnlyUnlockedControls) {
    // "name: [ ] code: [X]": an unlocked control and a content-locked one.
    Document d = Document::from_text("name:  code: X");
    scribola_doc::ContentControl open, shut;
    shut.lock = scribola_doc::control::ControlLock::ContentLocked;
    auto& p = *d.para_mut(StoryRef::body(), scribola_doc::Path{0}).value();
    // The offsets include the markers inserted before: the open control is empty between 9 and 9,
    // " code: " runs from 12 to 19, and "X" stands at 22 between the locked control's markers.
    ASSERT_TRUE(p.insert_object(6, IO{IO::ControlStart{open}}, {}).ok());
    ASSERT_TRUE(p.insert_object(9, IO{IO::ControlEnd{}}, {}).ok());
    ASSERT_TRUE(p.insert_object(19, IO{IO::ControlStart{shut}}, {}).ok());
    ASSERT_TRUE(p.insert_object(23, IO{IO::ControlEnd{}}, {}).ok());
    d.settings.mut().protection = "forms";
    Session s(std::move(d));
    // Typing "Eva" at 9 moves what follows by three bytes, so "X" is now selected at 25 to 26. The
    // two refusals differ: the locked control answers with its own message, while text outside any
    // control gets the one about editable regions.
    const std::vector<script::Step> steps = {
        {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 9}})", .sel = "0:9"},
        {.id = "text.insert",
         .args = R"({"text": "Eva"})",
         .doc = "name: " OBJ "Eva" OBJ " code: " OBJ "X" OBJ,
         .sel = "0:12"},
        {.id = "select.range",
         .args = R"({"anchor": {"block": 0, "off": 25}, "focus": {"block": 0, "off": 26}})",
         .sel = "0:25-0:26"},
        {.id = "text.insert",
         .args = R"({"text": "Y"})",
         .error = "The contents of this content control can't be edited.",
         .unchanged = true},
        {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 2}})", .sel = "0:2"},
        {.id = "text.insert",
         .args = R"({"text": "Y"})",
         .error =
             "not available: text.insert: only the editable regions of this protected document can "
             "change",
         .unchanged = true},
    };
    script::run(s, steps);
}

} // namespace protect_tests

namespace protect_tests {

TEST(ProtectPrefixes, EnclosingPositionsOfAParagraph) {
    protect::PathSet set;
    // The two numbers are the first length and the length to stop before, so 1 and 1 ask for
    // nothing and the set stays empty.
    protect::insert_prefixes(set, std::vector<std::uint32_t>{4}, 1, 1);
    EXPECT_TRUE(set.empty());
    const std::vector<std::uint32_t> nested{2, 0, 1, 0};
    // For a paragraph inside a table cell the lengths 1 to 3 give the table, its row and its cell.
    // The full path of length 4 is left out, so the paragraph does not count as enclosing itself.
    protect::insert_prefixes(set, nested, 1, 4);
    const protect::PathSet want{{2}, {2, 0}, {2, 0, 1}};
    EXPECT_EQ(set, want);
    // Adding the same path again changes nothing, so several paragraphs in one cell can share
    // their prefixes.
    protect::insert_prefixes(set, nested, 1, 4);
    EXPECT_EQ(set, want);
    // Lengths past the path are skipped; length 0 is the empty path.
    protect::PathSet other;
    protect::insert_prefixes(other, std::vector<std::uint32_t>{1, 2}, 0, 9);
    EXPECT_EQ(other, (protect::PathSet{{}, {1}, {1, 2}}));
}

} // namespace protect_tests
