// Ribbon and keyboard customisation through their commands.
#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace {

using scribola_engine::session::Session;
using support::J;

std::string customize_json(const jsonkit::Value* v) {
    return v ? jsonkit::to_string(*v) : "<none>";
}

// Arguments without a step ask the user interface to open the dialog and answer the present state.
// Calls that carry steps change the ribbon and add no such request, so the count of 1 still holds
// after them.
TEST(CustomizeRibbon, StepsResultsAndTheDialog) {
    Session s(scribola_doc::Document::from_text(""));
    auto r = support::run_ok(s, "tools.customizeRibbon", J("{}"));
    ASSERT_EQ(s.ui_requests.size(), 1u);
    EXPECT_EQ(jsonkit::to_string(s.ui_requests.back()), R"({"open":"customizeRibbon"})");
    EXPECT_EQ(r.get("tabs")->as_array()->size(), 12u);
    EXPECT_EQ(customize_json(r.get("qat")), R"(["file.save","edit.undo","edit.redo"])");

    // The steps of one call build on each other: the group needs the new tab, and the added
    // command needs the new group.
    r = support::run_ok(s, "tools.customizeRibbon",
                        J(R"({"hide": "Draw", "newTab": {"name": "Mine", "after": "Home"},)"
                          R"( "newGroup": {"tab": "Mine", "name": "Extras"},)"
                          R"( "add": {"tab": "Mine", "group": "Extras", "command": "edit.undo"},)"
                          R"( "qatRemove": "edit.redo"})"));
    EXPECT_EQ(customize_json(r.get("tab")), R"("Mine")");
    EXPECT_EQ(customize_json(r.get("group")), R"("Extras")");
    EXPECT_EQ(customize_json(r.get("added")), "true");
    EXPECT_EQ(customize_json(r.get("removed")), "true");
    // Refers into `r`, so `r` must not be assigned again while `tabs` is in use.
    const jsonkit::Array& tabs = *r.get("tabs")->as_array();
    // "Mine" follows "Home" at index 1 and moves "Draw" to 3. A new tab brings a "New Group" of
    // its own, which makes "Extras" the second group.
    EXPECT_EQ(customize_json(&tabs[1]),
              R"({"name":"Mine","custom":true,"groups":[{"name":"New Group","commands":[]},)"
              R"({"name":"Extras","commands":["edit.undo"]}]})");
    EXPECT_EQ(customize_json(&tabs[3]), R"({"name":"Draw","hidden":true})");
    EXPECT_EQ(s.ui_requests.size(), 1u);

    // A failing step ends the command; the steps before it stay done.
    EXPECT_EQ(support::run_error(s, "tools.customizeRibbon", J(R"({"show": "Draw", "newGroup": {}})")),
              "bad parameters: `tab` (string) is required");
    // "Draw" shows again, although the same call failed on its `newGroup` step.
    EXPECT_FALSE(s.ribbon.tabs[3].hidden);
    // The string "1" is refused and not converted to a number.
    EXPECT_EQ(support::run_error(s, "tools.customizeRibbon", J(R"({"move": {"tab": "Mine", "by": "1"}})")),
              "bad parameters: `by` (integer, e.g. -1 or 1) is required");
    EXPECT_EQ(support::run_error(s, "tools.customizeRibbon", J(R"({"rename": {"tab": "Home", "to": "Start"}})")),
              "`Home` is a built-in tab and keeps its name");
    EXPECT_EQ(support::run_error(s, "tools.customizeRibbon", J(R"({"reset": false})")),
              "bad parameters: `reset` is true, \"ribbon\" or \"qat\"");

    // Resets: the toolbar alone, then the tabs alone.
    support::run_ok(s, "tools.customizeRibbon", J(R"({"reset": "qat"})"));
    EXPECT_FALSE(s.ribbon.qat_ids);
    EXPECT_FALSE(s.ribbon.tabs.empty());
    // Removing one command starts from the default toolbar, since the reset above left no list of
    // its own. The ribbon reset in the same call clears the tabs and leaves that removal in place.
    support::run_ok(s, "tools.customizeRibbon", J(R"({"qatRemove": "file.save", "reset": "ribbon"})"));
    EXPECT_TRUE(s.ribbon.tabs.empty());
    EXPECT_EQ(s.ribbon.qat(), (std::vector<std::string>{"edit.undo", "edit.redo"}));

    // A whole layout: unknown command ids are dropped.
    support::run_ok(s, "tools.customizeRibbon",
                    J(R"({"layout": {"tabs": [{"name": "Mine", "custom": true, "groups": [)"
                      R"({"name": "G", "commands": ["no.such", "edit.cut"]}]}], "qat": ["no.such"]}})"));
    EXPECT_EQ(s.ribbon.tabs.back().groups[0].commands, (std::vector<std::string>{"edit.cut"}));
    // An empty list is a layout too: the toolbar stays empty and doesn't fall back to the default
    // commands.
    EXPECT_TRUE(s.ribbon.qat().empty());
}

TEST(CustomizeKeyboard, AssignRemoveAndLookUp) {
    Session s(scribola_doc::Document::from_text(""));
    // Here `reset` may be false, unlike in the ribbon command: it counts as no step, so the dialog
    // is requested.
    auto r = support::run_ok(s, "tools.customizeKeyboard", J(R"({"reset": false})"));
    EXPECT_EQ(customize_json(r.get("custom")), R"({"assigned":{},"removed":[]})");
    EXPECT_EQ(s.ui_requests.size(), 1u);

    // Assigning comes before the lookup, which already answers the new command. The chord is
    // stored in one fixed spelling, whatever order and case it was typed in; `replaced` is null
    // because no command had it.
    r = support::run_ok(s, "tools.customizeKeyboard",
                        J(R"({"assign": {"command": "edit.undo", "key": "shift+alt+ctrl+q"}, "key": "Ctrl+Alt+Shift+Q"})"));
    EXPECT_EQ(customize_json(r.get("replaced")), "null");
    EXPECT_EQ(customize_json(r.get("assignedTo")), R"("edit.undo")");
    EXPECT_EQ(customize_json(r.get("key")), R"("Ctrl+Alt+Shift+Q")");
    // Taking a built-in chord from its command answers that command.
    r = support::run_ok(s, "tools.customizeKeyboard",
                        J(R"({"assign": {"command": "edit.undo", "key": "Mod+S"}, "command": "file.save"})"));
    EXPECT_EQ(customize_json(r.get("replaced")), R"("file.save")");
    EXPECT_EQ(customize_json(r.get("keys")), R"(["Shift+F12","Alt+Shift+F2"])");
    EXPECT_EQ(customize_json(r.get("custom")),
              R"({"assigned":{"Ctrl+Alt+Shift+Q":"edit.undo","Mod+S":"edit.undo"},"removed":["Mod+S"]})");
    r = support::run_ok(s, "tools.customizeKeyboard", J(R"({"remove": {"command": "edit.undo", "key": "Ctrl+Alt+Shift+Q"}})"));
    EXPECT_EQ(customize_json(r.get("removed")), "true");

    EXPECT_EQ(support::run_error(s, "tools.customizeKeyboard", J(R"({"command": "no.such"})")),
              "unknown command `no.such`");
    // A modifier with no key after it is refused.
    EXPECT_EQ(support::run_error(s, "tools.customizeKeyboard", J(R"({"key": "Mod+"})")),
              "`Mod+` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)");
    support::run_ok(s, "tools.customizeKeyboard", J(R"({"reset": true})"));
    EXPECT_TRUE(s.key_map.assigned.empty() && s.key_map.cleared.empty());
}

} // namespace
