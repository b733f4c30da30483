// The app's actions and key bindings, matched the way a keyboard layout
// delivers keys.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"

#include "gui/app.hpp"
#include "gui/headless.hpp"

#include "test_peer/rows.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace field = sevo_app::field;
namespace keymap = sevo_app::keymap;
namespace mac = sevo_app::mac;
namespace popout = sevo_app::popout;
namespace sevo = sevo_app::sevo;
namespace toast = sevo_app::toast;
namespace vstup = sevo_app::vstup;
using sevo_app::register_actions;

// Each stroke of a sequence is rewritten on its own, and the results are joined by one plain space
// whatever parted them. So "  ctrl-k \t ctrl-b " loses its outer blanks, splits into two strokes
// and comes back as "cmd-k cmd-b". In "ctrl--" the last dash is the key itself and must survive
// the split at dashes; an empty binding stays empty.
TEST(Keymap, ForMacRewritesEveryStroke) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"ctrl-shift-e", "cmd-shift-e"},
        {"alt-down", "alt-down"},
        {"ctrl-k ctrl-b", "cmd-k cmd-b"},
        {"  ctrl-k \t ctrl-b ", "cmd-k cmd-b"},
        // Any Unicode white space parts two strokes, a no-break space too.
        {"ctrl-k\u00A0ctrl-b", "cmd-k cmd-b"},
        {"ctrl-k\u2003ctrl-b\u3000", "cmd-k cmd-b"},
        {"ctrl--", "cmd--"},
        {"", ""},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(keymap::for_mac(c.in), c.out) << c.in;
    }
}

// A context that names no single key context stops the program at once,
// as a keystroke that does not read does.
TEST(Keymap, AContextThatDoesNotReadStopsTheProgram) {
    // The four break the rule in different ways: a blank inside, no character at all, a digit in
    // front, a punctuation mark. EXPECT_DEATH runs its statement in a child process, so the loop
    // outlives each stop.
    for (const char *context : {"Composer Channel", "", "1Title", "field!"}) {
        SCOPED_TRACE(context);
        // A substring, not a regular expression: the program links
        // Oniguruma, whose POSIX names stand in for the C library's, and
        // under the sanitizers a pattern is compiled by the one and run by
        // the other (a pattern that matches all then matches nothing, or
        // never returns).
        EXPECT_DEATH(gui::KeyBinding::make<sevo::Send>("enter", std::string(context)),
                     ::testing::HasSubstr("invalid key context"));
    }
    // The counterpart to the loop above, which a check refusing every context would also pass:
    // capitals, an underscore and a digit after the first character are accepted, and the name is
    // kept as written.
    EXPECT_EQ(gui::KeyBinding::make<sevo::Send>("enter", std::string("Rich_Text2")).context,
              "Rich_Text2");
}

TEST(Actions, AllRegisteredByNameWithTheirDocs) {
    gui::TestApp t;
    register_actions(t.app());
    auto names = t.app().actions().names();
    // An exact count, so registering or dropping an action means changing this number too.
    EXPECT_EQ(names.size(), 67u);
    for (const char *name : {"sevo::Send", "sevo::Domain5", "mac::BringAllToFront",
                             "field::PreviousField", "vstup::Odeslat", "toast::ToastSend",
                             "popout::PopSend"})
        EXPECT_TRUE(std::count(names.begin(), names.end(), name)) << name;
    // The lookup by name can fail, hence the ASSERT before the result is dereferenced. The two
    // comparisons after it show that equality tells one action type from another.
    auto built = t.app().actions().build("sevo::Send");
    ASSERT_TRUE(built.ok());
    EXPECT_TRUE((*built)->equals(sevo::Send{}));
    EXPECT_FALSE((*built)->equals(sevo::SendNow{}));
    EXPECT_EQ(t.app().actions().doc("sevo::SendNow"),
              "Ctrl+Enter in a composer: sends when Enter makes new lines.");
    // An action without a doc gives no value at all, not an empty string.
    EXPECT_EQ(t.app().actions().doc("sevo::Send"), std::nullopt);
}

TEST(Keymap, KeysMatchByLayoutAndContext) {
    gui::Keymap map;
    auto bindings = keymap::bindings();
    // Counted before the next line moves the vector away.
    EXPECT_EQ(bindings.size(), 93u);
    map.add(std::move(bindings));

    // The flags are positional: control, alt, shift.
    const gui::Modifiers none{}, ctrl{true}, shift{false, false, true},
        ctrl_shift{true, false, true}, alt{false, true};
    // Each is one level of the context path; the rows list the levels from the outside in.
    // Ctrl+Shift+E gives sevo::CallShare under main alone but sevo::Fence under {main, composer},
    // so the inner level wins.
    const std::vector<std::string> main{"Sevo"}, composer{"Composer"}, find{"Find"},
        sign_in{"SignIn"};
    struct Case {
        const char *what;
        gui::Modifiers held;
        const char *key; // what the key types with the held Shift
        bool letter;
        // What the same key types without Shift, empty for named keys such as enter. A binding may
        // match by either text: US Ctrl+Shift+8 types "*" and reaches sevo::Bullet through "8",
        // while the Czech + key with Shift types "1" and gives sevo::Domain1, not the zoom of its
        // unshifted "+".
        const char *unshifted;
        std::vector<std::vector<std::string>> contexts;
        const char *action; // "" = nothing bound
    } cases[] = {
        {"US Ctrl+Shift+8", ctrl_shift, "*", false, "8", {main, composer}, "sevo::Bullet"},
        {"US Ctrl+Shift+.", ctrl_shift, ">", false, ".", {main, composer}, "sevo::Quote"},
        {"US Ctrl+Shift+7", ctrl_shift, "&", false, "7", {main, composer}, "sevo::Numbered"},
        {"US Ctrl+Shift+/ binds nothing", ctrl_shift, "?", false, "/", {main}, ""},
        {"US Ctrl+Shift+=", ctrl_shift, "+", false, "=", {main}, "sevo::ZoomIn"},
        {"Czech Ctrl+Shift on +", ctrl_shift, "1", false, "+", {main}, "sevo::Domain1"},
        {"Czech Ctrl on +", ctrl, "+", false, "+", {main}, "sevo::ZoomIn"},
        {"Czech Ctrl on ě", ctrl, "ě", true, "ě", {main}, ""},
        {"Czech Ctrl+Shift on ě", ctrl_shift, "2", false, "ě", {main}, "sevo::Domain2"},
        {"Ctrl+- zooms out", ctrl, "-", false, "-", {main}, "sevo::ZoomOut"},
        {"Ctrl+Shift+E in a composer", ctrl_shift, "E", true, "e", {main, composer}, "sevo::Fence"},
        {"Ctrl+Shift+E elsewhere", ctrl_shift, "E", true, "e", {main}, "sevo::CallShare"},
        {"Ctrl+K in a composer", ctrl, "k", true, "k", {main, composer}, "sevo::Link"},
        {"Ctrl+K elsewhere", ctrl, "k", true, "k", {main}, "sevo::FocusFinder"},
        {"Ctrl+F", ctrl, "f", true, "f", {main}, "sevo::Find"},
        {"Ctrl+Shift+S", ctrl_shift, "S", true, "s", {main}, "sevo::GoSaved"},
        {"Enter signs in", none, "enter", false, "", {{"Vstup"}, sign_in}, "vstup::Odeslat"},
        {"Enter sends", none, "enter", false, "", {main, composer}, "sevo::Send"},
        {"Enter names", none, "enter", false, "", {main, {"Title"}}, "sevo::StartThread"},
        {"Enter in the tab dialog's address", none, "enter", false, "", {main, {"TabUrl"}}, ""},
        {"Shift+Enter steps back", shift, "enter", false, "", {main, find}, "sevo::FindPrev"},
        {"Shift+Tab", shift, "tab", false, "", {sign_in}, "field::PreviousField"},
        {"Alt+Down", alt, "down", false, "", {}, "sevo::NextRow"},
        {"Up outside a composer", none, "up", false, "", {main}, ""},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        gui::Keystroke k = gui::layout_keystroke(c.held, c.key, c.letter, c.unshifted);
        auto m = map.match({k}, c.contexts);
        // With no match the action is null, so it is tested before its name is read; the empty
        // string then equals the "" of rows that bind nothing.
        EXPECT_EQ(m.action ? std::string(m.action->name()) : std::string(), c.action) << c.what;
    }
}

} // namespace
