// The app's text field around the kit input: its own copy of the text, one
// change event per change, focus on Tab, its key contexts and its menu.
#include "sevo_app/input/field.hpp"

#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/input.hpp>
#include <kit/kit.hpp>
#include <kit/menu.hpp>
#include <gui/div.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

using sevo_app::input::Changed;
using sevo_app::input::Field;

// The order of the children is the order in which Tab walks the fields: title, pass, note.
struct Form {
    gui::Entity<Field> title, pass, note;
    gui::AnyElement render(gui::Window &, gui::Context<Form> &) {
        return gui::AnyElement(gui::div()
                                  .size_full()
                                  .flex_col()
                                  .child(gui::view(title))
                                  .child(gui::view(pass))
                                  .child(gui::view(note)));
    }
};

struct FieldFixture {
    gui::TestApp t;
    gui::Entity<Field> title, pass, note;
    int changes = 0;
    // Keeps the subscription for as long as the fixture lives, so that `changes` goes on counting.
    gui::Subscription counting;
    std::optional<gui::TestWindow> w;

    FieldFixture() {
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        auto make = [&](const char *name, const char *hint) {
            return t.app().new_entity<Field>(
                [&](gui::Context<Field> &) { return Field(name, hint); });
        };
        title = make("Title", "Název");
        pass = make("DrivePass", "Heslo");
        note = make("TeamDesc", "Popis");
        update(pass, [](Field &f, gui::Context<Field> &) { f.masked = true; });
        // Multi-line and masked at once: the mask does not hide the text of such a field, yet the
        // menu still honours it. The tests below check both halves.
        update(note, [](Field &f, gui::Context<Field> &) {
            f.multiline = true;
            f.masked = true;
            f.icon = 7;
        });
        update(title, [](Field &f, gui::Context<Field> &) { f.icon = 7; });
        // Counts the title's events alone; changes to the other two fields leave `changes` as it
        // is. The callback holds `this`, so the fixture has to stay where it was built.
        counting = t.app().subscribe<Changed>(title, [this](const Changed &, gui::App &) { ++changes; });
    }
    template <class F> void update(gui::Entity<Field> &e, F f) { (void)e.update(t.app(), f); }
    // Kept apart from the constructor so that a test can set a text while the fields have not been
    // drawn and have no kit input yet.
    void open() {
        w.emplace(t.open_window<Form>({400, 300}, [this](gui::Window &, gui::Context<Form> &) {
            return Form{title, pass, note};
        }));
    }
    const Field &read(const gui::Entity<Field> &e) { return e.read(t.app()); }
    // Follows the field's `input`, which comes into being with the first render, so call `open()`
    // before this.
    const kit::InputState &kit_of(const gui::Entity<Field> &e) {
        return read(e).input->state.read(t.app());
    }
};

TEST(Field, TextSetBeforeTheFirstRenderArrivesOnceAndTypingFollows) {
    FieldFixture f;
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_text("Plán", cx); });
    // Events are delivered when the queued work runs, so this must come before the count is read.
    f.t.run_until_parked();
    EXPECT_EQ(f.changes, 1);
    f.open();
    EXPECT_EQ(f.kit_of(f.title).value(), "Plán");
    EXPECT_EQ(f.changes, 1) << "the kit input's report of the same text is no change";

    // A text the program sets and the kit input reports back: one event.
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_text("Nový", cx); });
    // The draw hands the new text to the kit input. The replacement after it then reports a text
    // that the field already has.
    f.w->draw();
    (void)f.read(f.title).input->state.update(
        f.t.app(), [](kit::InputState &s, gui::Context<kit::InputState> &cx) {
            // The range is counted in bytes and covers the whole value: "Nový" has four letters
            // but runs from 0 to 5, as "ý" takes two bytes in UTF-8.
            s.replace({0, s.value().size()}, "Nový", cx);
        });
    f.t.run_until_parked();
    // One event for "Plán" and one for "Nový"; the kit input's report adds none.
    EXPECT_EQ(f.changes, 2);

    // Typing reaches the field's own text.
    f.w->click("Title-input");
    // The click leaves the caret wherever it hit the text, so it is moved to the end before
    // typing.
    f.w->keystrokes("end");
    f.w->type_text(" plán");
    EXPECT_EQ(f.read(f.title).text, "Nový plán");
    // The five typed characters arrive as one piece of text and count as one change, from 2 to 3.
    EXPECT_EQ(f.changes, 3);

    // A text the program sets empties the undo history: undo does not bring
    // back the typed one.
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_text("Jiný", cx); });
    // Without this draw the kit input would still hold the typed text, and the undo would run
    // before the program's text had arrived.
    f.w->draw();
    f.w->keystrokes("ctrl-z");
    EXPECT_EQ(f.kit_of(f.title).value(), "Jiný");
    EXPECT_EQ(f.read(f.title).text, "Jiný");
}

TEST(Field, TabMovesOnAndTheOwnHandlePassesFocusIn) {
    FieldFixture f;
    f.open();
    gui::Window &win = f.w->window();
    // Focusing the field's own handle puts the caret into its kit input.
    f.read(f.pass).focus.focus(win);
    // The field passes the focus on to its kit input while drawing, so the check has to wait for a
    // frame.
    f.w->draw();
    EXPECT_TRUE(f.kit_of(f.pass).focus_handle().is_focused(win));

    f.w->keystrokes("tab");
    // The focused handle is the kit input's, inside the field's own, hence `contains_focused` and
    // not `is_focused`.
    EXPECT_TRUE(f.read(f.note).focus.contains_focused(win));
    f.w->keystrokes("shift-tab shift-tab");
    EXPECT_TRUE(f.read(f.title).focus.contains_focused(win));

    // The kit input's indent and outdent keys step the same way, in the
    // multi-line field as well, and put nothing into the texts.
    f.w->keystrokes("ctrl-]");
    EXPECT_TRUE(f.read(f.pass).focus.contains_focused(win));
    // From pass the steps go to note, past the last field, and back to note. If the focus stopped
    // at the last field instead, the step back would end at pass.
    f.w->keystrokes("ctrl-] ctrl-] ctrl-[");
    EXPECT_TRUE(f.read(f.note).focus.contains_focused(win));
    f.w->keystrokes("ctrl-[ ctrl-[");
    EXPECT_TRUE(f.read(f.title).focus.contains_focused(win));
    for (const auto *e : {&f.title, &f.pass, &f.note})
        EXPECT_EQ(f.kit_of(*e).value(), "");
}

TEST(Field, DeclaresFieldAndItsNameAsKeyContexts) {
    FieldFixture f;
    std::vector<std::string> seen;
    // Each key is bound in one context: f5 needs a field named Title around the focus, f6 needs
    // any field at all. The handlers below write down which binding fired.
    f.t.app().bind_keys({gui::KeyBinding::make<sevo_app::sevo::Refresh>("f5", std::string("Title")),
                         gui::KeyBinding::make<sevo_app::sevo::Keys>("f6", std::string("field"))});
    f.t.app().on_action<sevo_app::sevo::Refresh>(
        [&](const sevo_app::sevo::Refresh &, gui::App &) { seen.push_back("Title"); });
    f.t.app().on_action<sevo_app::sevo::Keys>(
        [&](const sevo_app::sevo::Keys &, gui::App &) { seen.push_back("field"); });
    f.open();
    f.w->click("Title-input");
    f.w->keystrokes("f5 f6");
    f.w->click("DrivePass-input");
    f.w->keystrokes("f5 f6");
    // Title answers both keys. DrivePass answers f6 alone, because its name is not the context f5
    // is bound in.
    EXPECT_EQ(seen, (std::vector<std::string>{"Title", "field", "field"}));
}

TEST(Field, MaskedAndMultiLineKinds) {
    FieldFixture f;
    f.open();
    EXPECT_TRUE(f.kit_of(f.pass).masked());
    EXPECT_TRUE(f.read(f.note).input->multiline);
    EXPECT_TRUE(f.kit_of(f.note).multi_line());
    EXPECT_FALSE(f.kit_of(f.note).masked()) << "a multi-line field shows its text";
}

TEST(Field, MenuEntriesFollowSelectionMaskAndClipboard) {
    FieldFixture f;
    f.open();
    // Builds the menu without opening it and writes one mark per row: "+" can be chosen, "-"
    // cannot, "|" is the separator. The rows are cut, copy, paste, separator, select all.
    auto entries = [&](const gui::Entity<Field> &e) {
        kit::PopupMenu menu;
        sevo_app::input::field_menu(menu, f.read(e).input->state, f.read(e).masked,
                                    f.w->window(), f.t.app());
        // The rows are the app's own (their labels are read where they are
        // drawn, below): here whether each can be chosen.
        std::string out;
        for (auto &item : menu.items)
            out += item.kind == kit::MenuItem::Kind::Separator ? "| "
                   : item.selectable()                         ? "+ "
                                                               : "- ";
        return out;
    };
    auto select_all = [&](gui::Entity<Field> &e, const char *text) {
        f.update(e, [&](Field &fd, gui::Context<Field> &cx) { fd.set_text(text, cx); });
        // The text reaches the kit input at a draw; without one, the selection below would cover
        // the old text.
        f.w->draw();
        (void)f.read(e).input->state.update(
            f.t.app(), [](kit::InputState &s, gui::Context<kit::InputState> &cx) { s.select_all(cx); });
    };

    // No text, no selection and an empty clipboard leave nothing to choose, not even select all.
    EXPECT_EQ(entries(f.title), "- - - | - ");
    select_all(f.title, "text");
    f.t.platform().clipboard = gui::ClipboardItem{"x", {}, {}, {}};
    EXPECT_EQ(entries(f.title), "+ + + | + ");
    // The clipboard now has HTML but no plain text, so paste turns grey for the fields that
    // follow.
    f.t.platform().clipboard = gui::ClipboardItem{"", "<b>x</b>", {}, {}};
    select_all(f.pass, "tajné");
    // Cut and copy are grey despite the selection because the field is masked; select all gives
    // nothing away and stays.
    EXPECT_EQ(entries(f.pass), "- - - | + ");
    select_all(f.note, "popis");
    EXPECT_EQ(entries(f.note), "- - - | + ")
        << "a multi-line masked field still keeps its text to itself";
}

// The right button opens the menu at the pointer: the rows that cannot act
// are grey and stay when clicked; an entry that can acts on the field's kit
// input and closes the menu.
TEST(Field, RightClickOpensTheMenu) {
    FieldFixture f;
    f.open();
    // Text but no selection, and nothing on the clipboard: of the four entries, only select all
    // can act.
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_text("text", cx); });
    f.w->draw();
    EXPECT_FALSE(f.w->find("context-menu-context-menu-Title"));
    ASSERT_TRUE(f.w->click("Title-input", gui::MouseButton::Right));
    ASSERT_TRUE(f.w->find("context-menu-context-menu-Title"));
    EXPECT_FALSE(f.w->find("context-menu-context-menu-DrivePass"));
    const std::string item = "context-menu-context-menu-Title-item-";
    std::vector<std::string> labels;
    // The separator takes a number too, so select all is item 4 and the empty label at 3 is the
    // line between.
    for (int i = 0; i < 5; ++i)
        labels.push_back(f.w->text(item + std::to_string(i)));
    EXPECT_EQ(labels, (std::vector<std::string>{"Vyjmout", "Kopírovat", "Vložit", "", "Vybrat vše"}));
    // The painted colour of each label.
    std::map<std::string, gui::Hsla> ink;
    // A label may carry its colour in its first text run, which then counts before the colour of
    // the primitive. The map is keyed by the text, so for a text painted twice the later one
    // stays.
    for (auto &p : f.w->window().scene().primitives)
        if (auto *t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->layout)
                ink[t->layout->text] = t->layout->runs.empty() ? t->color : t->layout->runs[0].color;
    using sevo_app::ui::style::c;
    for (const char *grey : {"Vyjmout", "Kopírovat", "Vložit"})
        EXPECT_EQ(ink[grey], c(0x616061)) << grey;
    EXPECT_EQ(ink["Vybrat vše"], c(0x1D1C1D));
    // The click reports that it hit the row, which is true of a grey one as well; that the menu is
    // still open shows that nothing was done.
    ASSERT_TRUE(f.w->click(item + "0"));
    EXPECT_TRUE(f.w->find("context-menu-context-menu-Title")) << "a grey row does nothing";
    ASSERT_TRUE(f.w->click(item + "4"));
    EXPECT_FALSE(f.w->find("context-menu-context-menu-Title"));
    // Select all reached the field's kit input: 0 to 4 is the whole of "text".
    EXPECT_EQ(f.kit_of(f.title).selected_range(), (kit::TextRange{0, 4}));
}

} // namespace

namespace {

TEST(Field, TwoSetsInAFrameLeaveTheSecondAndAnEmptySetStillTells) {
    FieldFixture f;
    f.open();
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) {
        fd.set_text("první", cx);
        fd.set_text("druhý", cx);
    });
    // `pending` holds the text until the next draw hands it to the kit input. There is room for
    // one, so the second set replaces the first.
    EXPECT_EQ(f.read(f.title).pending, "druhý");
    f.t.run_until_parked();
    f.w->draw();
    EXPECT_EQ(f.kit_of(f.title).value(), "druhý");
    const int before = f.changes;
    // An empty text has to count as waiting too. Were it taken for "nothing to hand over", the kit
    // input would keep "druhý".
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_text("", cx); });
    f.t.run_until_parked();
    f.w->draw();
    EXPECT_EQ(f.changes, before + 1);
    EXPECT_EQ(f.kit_of(f.title).value(), "");
    EXPECT_EQ(f.read(f.title).text, "");
    // A new placeholder shows at the next frame, the text unchanged.
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_placeholder("Jiný", cx); });
    f.t.run_until_parked();
    f.w->draw();
    EXPECT_EQ(f.kit_of(f.title).placeholder(), "Jiný");
    // A placeholder is not the field's text, so it sends no change event.
    EXPECT_EQ(f.changes, before + 1);
}

} // namespace

namespace {

TEST(Field, AnInsertedTextReplacesTheSelectionAndLeavesTheCaretAfterIt) {
    FieldFixture f;
    // No kit input yet, so no selection: the text goes at the end.
    f.update(f.title, [](Field &fd, gui::Context<Field> &cx) {
        fd.set_text("ahoj", cx);
        fd.insert_text(" svete", cx);
    });
    f.t.run_until_parked();
    EXPECT_EQ(f.read(f.title).text, "ahoj svete");
    f.open();
    EXPECT_EQ(f.kit_of(f.title).value(), "ahoj svete");

    const struct {
        kit::TextRange selection;
        const char *inserted, *result;
        // The caret expected afterwards, in bytes: the start of the selection plus the length of
        // the inserted text. "světe" takes 6 bytes, so 5 + 6 = 11; "Nazdar, " takes 8, so 0 + 8 =
        // 8.
        std::size_t caret;
    } cases[] = {
        {{5, 10}, "světe", "ahoj světe", 11},   // a selection is replaced
        {{0, 0}, "Nazdar, ", "Nazdar, ahoj svete", 8}, // a caret only inserts
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        // Both cases start from the same text, whatever the one before left behind. The run and
        // the draw after it bring the text into the kit input, so that the selection falls on the
        // right bytes.
        f.update(f.title, [](Field &fd, gui::Context<Field> &cx) { fd.set_text("ahoj svete", cx); });
        f.t.run_until_parked();
        f.w->draw();
        (void)f.read(f.title).input->state.update(
            f.t.app(), [&](kit::InputState &s, gui::Context<kit::InputState> &cx) {
                s.select(c.selection, false, cx);
            });
        // Read after the reset, so the event of that `set_text` is not counted with the insertion.
        const int before = f.changes;
        f.update(f.title, [&](Field &fd, gui::Context<Field> &cx) { fd.insert_text(c.inserted, cx); });
        f.t.run_until_parked();
        f.w->draw();
        // The draw may make the kit input report the text back. A second run delivers that report,
        // so a doubled event would show in the count below.
        f.t.run_until_parked();
        EXPECT_EQ(f.kit_of(f.title).value(), c.result);
        EXPECT_EQ(f.read(f.title).text, c.result);
        // A range with equal ends is a bare caret: the inserted text is not left selected.
        EXPECT_EQ(f.kit_of(f.title).selected_range(), (kit::TextRange{c.caret, c.caret}));
        EXPECT_EQ(f.changes, before + 1);
    }
}

} // namespace
