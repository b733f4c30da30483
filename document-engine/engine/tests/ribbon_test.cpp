// The ribbon overlay: reading, the canonical tab list, the edits and the toolbar.
#include <gtest/gtest.h>

#include <limits>

#include "scribola_engine/ribbon.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace {

using scribola_engine::ribbon::RibbonLayout;
using scribola_engine::ribbon::TabEntry;
using support::J;

std::vector<std::string> ribbon_names(const std::vector<TabEntry>& tabs) {
    std::vector<std::string> out;
    for (const TabEntry& t : tabs)
        out.push_back(t.name);
    return out;
}

// `at` may equal the list's size, which appends: 12 puts the name after Help.
std::vector<std::string> ribbon_with(std::vector<std::string> v, std::size_t at, std::string x) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(x));
    return v;
}

const std::vector<std::string> RIBBON_BUILTIN{"Home",       "Insert",    "Draw",   "Design",
                                       "Layout",     "References", "Mailings", "Review",
                                       "View",       "Developer", "Zotero", "Help"};

// Built on the first call and kept to the end, so string views into its specs stay valid.
const scribola_engine::Registry& ribbon_table() {
    static const scribola_engine::Registry r = scribola_engine::cmd::registry();
    return r;
}

TEST(Ribbon, DefaultTabsAreFreshCopies) {
    auto a = scribola_engine::ribbon::default_tabs();
    EXPECT_EQ(ribbon_names(a), RIBBON_BUILTIN);
    for (const TabEntry& t : a)
        EXPECT_TRUE(!t.custom && !t.hidden && t.groups.empty()) << t.name;
    a[0].name = "changed";
    EXPECT_EQ(scribola_engine::ribbon::default_tabs()[0].name, "Home");
    // A new session's layout is the built-in one.
    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    // An empty `tabs` stands for the built-in list, and an unset `qat_ids` makes qat() answer with
    // the three default commands.
    EXPECT_TRUE(s.ribbon.tabs.empty());
    EXPECT_EQ(s.ribbon.qat(), (std::vector<std::string>{"file.save", "edit.undo", "edit.redo"}));
}

TEST(Ribbon, ReadingMakesTheCanonicalList) {
    const struct {
        const char* json;
        std::vector<std::string> want; // empty: the built-in ribbon
    } cases[] = {
        {R"({"tabs": []})", {}},
        {R"([1, 2])", {}},
        {R"({"tabs": [{"name": "Mine", "custom": true}]})", ribbon_with(RIBBON_BUILTIN, 12, "Mine")},
        {R"({"tabs": [{"name": "Home"}, {"name": "Mine", "custom": true}, {"name": "Insert"}]})",
         ribbon_with(RIBBON_BUILTIN, 1, "Mine")},
        {R"({"tabs": [{"name": "help", "custom": true}, {"name": "Table Design", "custom": true}]})",
         {}},
        {R"({"tabs": [{"name": "home"}, {"name": "Tools", "custom": true},
                      {"name": "TOOLS", "custom": true}]})",
         ribbon_with(RIBBON_BUILTIN, 12, "Tools")},
        {R"({"tabs": [{"name": "  \u0007Mine\t ", "custom": true}, {"name": " ", "custom": true}]})",
         ribbon_with(RIBBON_BUILTIN, 12, "Mine")},
    };
    // Built-in tabs the input leaves out are filled in, and a custom tab keeps its place after its
    // neighbour: Home, Mine, Insert puts Mine at index 1. Custom tabs called `help` or `Table
    // Design` are dropped because those names are taken, which leaves the built-in ribbon and so
    // an empty `tabs`. `TOOLS` goes as a repeat of `Tools`, and so does a name that is blank once
    // cleaned.
    for (const auto& c : cases) {
        RibbonLayout l = RibbonLayout::from_value(J(c.json));
        EXPECT_EQ(ribbon_names(l.tabs), c.want) << c.json;
        EXPECT_FALSE(l.qat_ids) << c.json;
    }
    // Groups: a second one of the same name goes with its commands; ids of 1
    // to 128 bytes are kept, once each.
    const std::string long_id(129, 'x'), ok_id(128, 'y');
    RibbonLayout l = RibbonLayout::from_value(J(
        R"({"tabs": [{"name": "Mine", "custom": true, "groups": [)"
        R"({"name": "Extras", "commands": ["a", "", "a", ")" + ok_id + R"(", ")" + long_id + R"("]},)"
        R"({"name": "extras", "commands": ["b"]}]}], "qat": []})"));
    // `Extras` and `extras` count as the same name, so the second group is lost along with its
    // `b`. Of the first group's five ids, the empty one, the repeated `a` and the 129-byte one go.
    ASSERT_EQ(l.tabs.back().groups.size(), 1u);
    EXPECT_EQ(l.tabs.back().groups[0].commands, (std::vector<std::string>{"a", ok_id}));
    ASSERT_TRUE(l.qat_ids);
    // A stored empty list gives an empty toolbar; it does not fall back to the defaults.
    EXPECT_TRUE(l.qat().empty());
    // What it writes reads back the same.
    EXPECT_EQ(RibbonLayout::from_value(l.to_value()), l);
    // Reading keeps ids that no command has; this separate step drops them. The group itself
    // stays, with nothing in it.
    l.retain_known(ribbon_table());
    EXPECT_TRUE(l.tabs.back().groups[0].commands.empty());
}

TEST(Ribbon, TabEdits) {
    RibbonLayout l;
    ASSERT_TRUE(l.set_hidden("View", true).ok());
    // Hiding a tab writes out the full list, so View can be read at index 8. Showing it again
    // makes the list equal to the built-in one, and it is emptied.
    EXPECT_TRUE(l.tabs[8].hidden);
    ASSERT_TRUE(l.set_hidden("View", false).ok());
    EXPECT_TRUE(l.tabs.empty());
    EXPECT_EQ(l.set_hidden("Nope", true).error(), "no tab `Nope`");

    // A missing name becomes `New Tab`, and a taken one gets a number. The comparison ignores
    // case, so `view` collides with View and becomes `view 2`, in the caller's spelling.
    EXPECT_EQ(l.new_tab(std::nullopt).value(), "New Tab");
    EXPECT_EQ(l.new_tab(std::nullopt, "Home").value(), "New Tab 2");
    EXPECT_EQ(l.new_tab("view").value(), "view 2");
    EXPECT_EQ(l.new_tab(" \t").error(), "a tab needs a name");
    EXPECT_EQ(l.new_tab("x", "Nope").error(), "no tab `Nope`");
    EXPECT_EQ(ribbon_names(l.tabs)[1], "New Tab 2");
    ASSERT_EQ(l.tabs[1].groups.size(), 1u);
    EXPECT_EQ(l.tabs[1].groups[0].name, "New Group");

    // A new tab starts with a group called `New Group`, so the next unnamed one is numbered 2.
    EXPECT_EQ(l.new_group("New Tab", std::nullopt).value(), "New Group 2");
    EXPECT_EQ(l.new_group("Home", "Extras").value(), "Extras");
    // A change of case alone is accepted: the group does not clash with its own old name.
    EXPECT_EQ(l.rename("Home", "Extras", "EXTRAS").value(), "EXTRAS");
    EXPECT_EQ(l.rename("Home", "EXTRAS", "").error(), "the new name is empty");
    EXPECT_EQ(l.rename("Home", std::nullopt, "Start").error(), "`Home` is a built-in tab and keeps its name");
    EXPECT_EQ(l.rename("New Tab", std::nullopt, "new tab 2").error(),
              "there is already a tab named `new tab 2`");
    EXPECT_EQ(l.rename("New Tab", std::nullopt, "Insert").error(), "there is already a tab named `Insert`");
    EXPECT_EQ(l.rename("New Tab", "Missing", "x").error(), "tab `New Tab` has no custom group `Missing`");

    EXPECT_TRUE(l.add(ribbon_table(), "Home", "EXTRAS", "edit.undo").value());
    // `nope` is not in the group, so the command is appended. Putting edit.redo after edit.undo
    // then gives undo, redo, save, and adding edit.undo again returns false without moving it.
    EXPECT_TRUE(l.add(ribbon_table(), "Home", "EXTRAS", "file.save", "nope").value());
    EXPECT_TRUE(l.add(ribbon_table(), "Home", "EXTRAS", "edit.redo", "edit.undo").value());
    EXPECT_FALSE(l.add(ribbon_table(), "Home", "EXTRAS", "edit.undo").value());
    EXPECT_EQ(l.add(ribbon_table(), "Home", "EXTRAS", "no.such").error(), "unknown command `no.such`");
    EXPECT_EQ(l.tabs[0].groups[0].commands,
              (std::vector<std::string>{"edit.undo", "edit.redo", "file.save"}));
    ASSERT_TRUE(l.move_by("Home", "EXTRAS", "file.save", -1000).ok());
    EXPECT_EQ(l.tabs[0].groups[0].commands.front(), "file.save");
    // The largest int64 checks that the offset is clamped without overflowing when combined with
    // the tab's index.
    ASSERT_TRUE(l.move_by("Home", std::nullopt, std::nullopt, std::numeric_limits<std::int64_t>::max()).ok());
    EXPECT_EQ(l.tabs.back().name, "Home");
    EXPECT_EQ(l.move_by("Home", "EXTRAS", "edit.cut", 1).error(), "`EXTRAS` doesn't have `edit.cut`");

    EXPECT_EQ(l.remove("Home").error(), "`Home` is a built-in tab: hide it instead");
    // With no group given, the command is ignored and the whole tab goes. The final check relies
    // on this, since `view 2` is not removed anywhere else.
    ASSERT_TRUE(l.remove("view 2", std::nullopt, "edit.undo").ok());
    ASSERT_TRUE(l.remove("Home", "EXTRAS", "edit.undo").ok());
    ASSERT_TRUE(l.remove("Home", "EXTRAS").ok());
    ASSERT_TRUE(l.remove("New Tab").ok());
    ASSERT_TRUE(l.remove("New Tab 2").ok());
    // Home stays where it was moved, so the list is still customised.
    EXPECT_EQ(ribbon_names(l.tabs).back(), "Home");
    ASSERT_TRUE(l.move_by("Home", std::nullopt, std::nullopt, -1000).ok());
    EXPECT_TRUE(l.tabs.empty());
}

TEST(Ribbon, LimitsAndFailuresLeaveTheLayout) {
    RibbonLayout l;
    // The 12 built-in tabs count towards the limit, so 52 new ones bring the list to 64.
    for (int i = 12; i < 64; ++i)
        ASSERT_TRUE(l.new_tab(std::nullopt).ok());
    const RibbonLayout full = l;
    EXPECT_EQ(l.new_tab("One more").error(), "too many tabs");
    EXPECT_EQ(l, full);

    RibbonLayout g;
    ASSERT_TRUE(g.new_tab(std::nullopt).ok());
    // Starts at 1 because the new tab already has a group: 1 + 63 makes 64.
    for (int i = 1; i < 64; ++i)
        ASSERT_TRUE(g.new_group("New Tab", std::nullopt).ok());
    EXPECT_EQ(g.new_group("New Tab", std::nullopt).error(), "too many groups on this tab");
    for (std::size_t i = 0; i < 200; ++i)
        ASSERT_TRUE(g.add(ribbon_table(), "New Tab", "New Group", ribbon_table().specs()[i].id).ok());
    const std::string_view first = ribbon_table().specs()[0].id, last = ribbon_table().specs()[250].id;
    // A repeat is recognised before the size limit is applied, so a full group answers false here
    // and not an error.
    EXPECT_FALSE(g.add(ribbon_table(), "New Tab", "New Group", first).value());
    EXPECT_EQ(g.add(ribbon_table(), "New Tab", "New Group", last).error(), "too many commands in this group");
}

TEST(Ribbon, QuickAccessToolbar) {
    RibbonLayout l;
    // edit.undo is among the defaults, so nothing changes and no list is stored.
    EXPECT_FALSE(l.qat_add(ribbon_table(), "edit.undo").value());
    EXPECT_FALSE(l.qat_ids);
    // The first real change stores the defaults without the removed id; the result tells whether
    // it was there.
    EXPECT_TRUE(l.qat_remove("edit.undo"));
    EXPECT_EQ(*l.qat_ids, (std::vector<std::string>{"file.save", "edit.redo"}));
    EXPECT_FALSE(l.qat_remove("edit.undo"));
    EXPECT_TRUE(l.qat_add(ribbon_table(), "edit.undo", "file.save").value());
    EXPECT_EQ(l.qat(), (std::vector<std::string>{"file.save", "edit.undo", "edit.redo"}));
    ASSERT_TRUE(l.qat_ids); // stored even though it equals the default list
    EXPECT_EQ(l.qat_add(ribbon_table(), "no.such").error(), "unknown command `no.such`");
    ASSERT_TRUE(l.qat_move("file.save", 1000).ok());
    EXPECT_EQ(l.qat().back(), "file.save");
    EXPECT_EQ(l.qat_move("edit.cut", 1).error(), "`edit.cut` isn't on the Quick Access Toolbar");
}

TEST(Ribbon, NamesCleanedAndCompared) {
    using scribola_engine::ribbon::clean_name;
    EXPECT_EQ(clean_name("  A\u0001B\u0085C  "), "ABC");
    EXPECT_EQ(clean_name(std::string(70, 'x') + " "), std::string(64, 'x'));
    // Trimming has to follow the cut: the first 64 of these 66 characters end in a space, which
    // must go too.
    EXPECT_EQ(clean_name(std::string(63, 'x') + "  y"), std::string(63, 'x'));
    EXPECT_TRUE(scribola_engine::ribbon::same_name("Ärger", "äRGER"));
    // Reserved names go beyond the 12 built-in tabs. Spaces count, so `Home ` passes unless the
    // name is cleaned first.
    EXPECT_TRUE(scribola_engine::ribbon::is_reserved_name("smartart design"));
    EXPECT_FALSE(scribola_engine::ribbon::is_reserved_name("Tools"));
    EXPECT_TRUE(scribola_engine::ribbon::is_reserved_name("HOME"));
    EXPECT_FALSE(scribola_engine::ribbon::is_reserved_name("Home "));
}

} // namespace
