/*
 * Drives the sidebar, the panel group and the list view through a test window and checks what they
 * lay out, which handlers run and which state survives a redraw. Each test hands a builder to the
 * fixture's open(); the builder reads the test's locals by reference, so a test that changes them
 * from outside refreshes the window and runs it until parked before it looks again. Elements are
 * looked up by ids made from the widget's own id, such as side-work or mails-row-2-0, and a lookup
 * that finds nothing shows that a row was not built. Keys go to the focused widget, so a click
 * comes before them.
 */
#include "support.hpp"
#include "kit/layout.hpp"
#include "kit/list.hpp"

#include <gtest/gtest.h>

using namespace kit;
using support::Fixture;

TEST(Sidebar, CollapsesBadgesAndKeys) {
    Fixture f;
    std::vector<std::string> clicked;
    auto w = f.open(
        [&](gui::Window&, gui::App&) {
            // The returned handler keeps its own copy of s and a reference to the test's vector,
            // so it stays valid after the builder has returned and pick is gone.
            auto pick = [&](std::string s) {
                return [&clicked, s](gui::Window&, gui::App&) { clicked.push_back(s); };
            };
            // Built afresh on every draw and never marked as collapsed, so the collapsed state
            // checked below must be kept outside the items.
            SidebarItem folders{"folders", "Složky", "folder", std::nullopt, false, {}, {}};
            folders.children = {{"work", "Práce", "", 3u, false, pick("work"), {}},
                                {"home", "Doma", "", 0u, false, pick("home"), {}}};
            std::vector<SidebarGroup> groups = {
                {"",
                 {{"inbox", "Doručená pošta", "inbox", 1200u, true, pick("inbox"), {}}, folders}},
                {"Štítky", {{"flag", "Důležité", "", std::nullopt, false, pick("flag"), {}}}},
            };
            return gui::AnyElement(Sidebar("side").groups(std::move(groups)));
        },
        {480, 400});
    // A count of 1200 is over the three-digit limit and is cut to "999+"; 3 is shown as it is.
    EXPECT_EQ(w.text("side-inbox-badge"), "999+");
    EXPECT_EQ(w.text("side-work-badge"), "3");
    EXPECT_FALSE(w.find("side-home-badge")); // zero shows no badge
    // Of all the items only inbox has its fifth field set to true, which paints the row in the
    // accent colour.
    EXPECT_EQ(w.find("side-inbox")->style.background->color, col(colors(f.t.app()).sidebar_accent));

    // Taken while the folder is open: once its two children go, the group below must move up from
    // here.
    float flag_top = w.bounds("side-flag").top();
    EXPECT_TRUE(w.click("side-folders"));
    EXPECT_FALSE(w.find("side-work"));
    EXPECT_LT(w.bounds("side-flag").top(), flag_top);
    w.click("side-folders");
    ASSERT_TRUE(w.find("side-work"));
    // The + 1 lets the child's box share its parent's left edge; the check fails only when the
    // child starts a pixel or more further left.
    EXPECT_GT(w.bounds("side-work").left() + 1, w.bounds("side-folders").left());

    // The click focused the sidebar: Left collapses, Right expands, arrows and Enter.
    w.keystrokes("left");
    EXPECT_FALSE(w.find("side-work"));
    // Right reopens the folder with the highlight still on it, so one Down lands on its first
    // child, work.
    w.keystrokes("right down enter");
    EXPECT_EQ(clicked, (std::vector<std::string>{"work"}));
    // From work, two Downs pass home and reach flag in the next group. Four Ups then go over home,
    // work and folders to inbox, so group borders do not stop the arrows.
    w.keystrokes("down down enter up up up up enter");
    EXPECT_EQ(clicked, (std::vector<std::string>{"work", "flag", "inbox"}));
}

TEST(Sidebar, TextSuffixesAndInertRows) {
    Fixture f;
    std::vector<std::string> clicked;
    auto item = [&](std::string id, std::string label) {
        // id is copied here, not moved, because the click handler below still needs it.
        SidebarItem it;
        it.id = id;
        it.label = std::move(label);
        it.on_click = [&clicked, id](gui::Window&, gui::App&) { clicked.push_back(id); };
        return it;
    };
    SidebarItem inbox = item("inbox", "Doručená pošta"), off = item("off", "Odpojeno"),
                drafts = item("drafts", "Koncepty");
    // The suffixes and the inert flag have to be set before the items go into top.children, which
    // takes copies; a later change to these locals would not reach the sidebar.
    inbox.suffix = SidebarSuffix{"12", true};
    off.inert = true;
    drafts.suffix = SidebarSuffix{"[3]", false};
    SidebarItem top = item("top", "Účet");
    top.children = {inbox, off, drafts};
    auto w = f.open([&](gui::Window&, gui::App&) { return gui::AnyElement(Sidebar("side").groups({{"", {top}}})); },
                    {480, 400});
    EXPECT_EQ(w.text("side-drafts-suffix"), "[3]");
    EXPECT_EQ(w.text("side-inbox-suffix"), "12");
    // The flag in the suffix decides its look: true gives weight 600 and another text colour,
    // false leaves the plain style.
    EXPECT_EQ(w.find("side-inbox-suffix")->style.text.weight, 600.f);
    EXPECT_NE(w.find("side-drafts-suffix")->style.text.weight, 600.f);
    EXPECT_NE(w.find("side-inbox-suffix")->style.text.color, w.find("side-drafts-suffix")->style.text.color);

    // The inert row takes no click, and the arrows step over it.
    w.click("side-off");
    EXPECT_TRUE(clicked.empty());
    w.click("side-inbox");
    // Off stands between inbox and drafts, so a single Down that ends on drafts proves the inert
    // row was skipped.
    w.keystrokes("down enter");
    EXPECT_EQ(clicked, (std::vector<std::string>{"inbox", "drafts"}));
}

// A long sidebar builds only the rows near its view; the arrows bring the
// highlighted row into view, and the scrolled place stays through a refresh.
TEST(Sidebar, ALongSidebarBuildsTheRowsInViewAndFollowsTheHighlight) {
    Fixture f;
    std::vector<std::string> clicked;
    SidebarItem account;
    account.id = "account";
    account.label = "Účet";
    for (int i = 0; i < 300; ++i) {
        SidebarItem folder;
        folder.id = "f" + std::to_string(i);
        folder.label = "Složka " + std::to_string(i);
        // The handler copies the id while folder is still whole; the next statement moves folder
        // away.
        folder.on_click = [&clicked, id = folder.id](gui::Window&, gui::App&) { clicked.push_back(id); };
        account.children.push_back(std::move(folder));
    }
    auto w = f.open([&](gui::Window&, gui::App&) { return gui::AnyElement(Sidebar("side").groups({{"", {account}}})); },
                    {480, 400});
    ASSERT_TRUE(w.find("side-f0"));
    EXPECT_FALSE(w.find("side-f100"));
    EXPECT_FALSE(w.find("side-f299"));

    // Down from the top: the highlight leaves the first screenful and the rows follow it.
    w.click("side-f0");
    // Forty steps from f0 end on f40, well below what a 400 pixel window can show at the start.
    for (int i = 0; i < 40; ++i)
        w.keystrokes("down");
    w.keystrokes("enter");
    EXPECT_EQ(clicked, (std::vector<std::string>{"f0", "f40"}));
    ASSERT_TRUE(w.find("side-f40"));
    EXPECT_LE(w.bounds("side-f40").bottom(), w.bounds("side").bottom());
    EXPECT_FALSE(w.find("side-f0"));

    // The wheel scrolls to the end; a refresh keeps the place.
    w.scroll(w.bounds("side").center(), {0, -100000});
    // The wheel distance is far more than the content is high, so the scroll has to stop at the
    // end and leave the last row inside the view.
    ASSERT_TRUE(w.find("side-f299"));
    const float bottom = w.bounds("side-f299").bottom();
    EXPECT_LE(bottom, w.bounds("side").bottom());
    w.window().refresh();
    f.t.run_until_parked();
    ASSERT_TRUE(w.find("side-f299"));
    EXPECT_FLOAT_EQ(w.bounds("side-f299").bottom(), bottom);
    w.click("side-f299");
    EXPECT_EQ(clicked.back(), "f299");
}

TEST(PanelGroup, DraggedSizesAreKeptById) {
    Fixture f;
    bool show = true;
    auto body = [&](gui::Window&, gui::App&) {
        if (!show)
            return gui::AnyElement(gui::div());
        // The first panel starts 200 wide and may grow to 300. The second names no size and fills
        // what is left up to the group's right edge.
        return gui::AnyElement(
            gui::div()
                .w(gui::px(460))
                .h(gui::px(200))
                .child(PanelGroup("mail")
                           .panel({gui::AnyElement(gui::div().id("list").size_full()), 200, 120, 300})
                           .panel({gui::AnyElement(gui::div().id("reader").size_full())})));
    };
    auto w = f.open(body);
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 200);
    gui::Point handle = w.bounds("mail-divider-0").center();
    // Only the 60 pixels across count, 200 + 60 = 260; the 30 down must not change the width.
    w.drag(handle, {handle.x + 60, handle.y + 30});
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 260);
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-1").right(), w.bounds("mail").right());
    // Limits hold.
    handle = w.bounds("mail-divider-0").center();
    // The divider moved with the first drag, so its place is read again before this one. 260 + 400
    // would be 660, which is cut to the upper limit of 300.
    w.drag(handle, {handle.x + 400, handle.y});
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 300);
    // Gone and back: the size is still there.
    show = false;
    // show is a plain bool that the window does not watch, so without a refresh the old tree would
    // stay.
    w.window().refresh();
    f.t.run_until_parked();
    EXPECT_FALSE(w.find("mail"));
    show = true;
    w.window().refresh();
    f.t.run_until_parked();
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 300);
    // The size is kept in the app under the group's id and the panel's index, which is why it
    // outlives the panel group's own elements.
    EXPECT_EQ(kept_panel_size(f.t.app(), "mail", 0), 300.f);
}

namespace {

// List data held in plain vectors that tests may change between refreshes. Selections and
// confirmed rows are recorded for the checks. An empty section keeps its number, so the rows after
// it are not renumbered.
struct Mailboxes : ListDelegate {
    std::vector<std::vector<std::string>> sections;
    std::vector<std::string> log;
    std::optional<IndexPath> selected;
    std::size_t sections_count() const override { return sections.size(); }
    std::size_t items_count(std::size_t s) const override { return sections[s].size(); }
    // Left empty, the delegate names no header height of its own; the tests that need one set it
    // before the window opens.
    std::optional<float> header = std::nullopt;
    std::optional<std::string> section_header(std::size_t s) const override {
        return "Sekce " + std::to_string(s);
    }
    std::optional<float> header_height(std::size_t) const override { return header; }
    gui::AnyElement render_item(IndexPath ix, bool, gui::Window&, gui::App&) override {
        return gui::AnyElement(sections[ix.section][ix.row]);
    }
    void selection_changed(std::optional<IndexPath> ix, gui::Window&, gui::App&) override {
        selected = ix;
    }
    void confirm(IndexPath ix, gui::Window&, gui::App&) override {
        log.push_back("open " + sections[ix.section][ix.row]);
    }
    // The entry's handler captures the delegate and the index, not the text, so it looks the row
    // up when chosen; the sections must still hold that row then. It only logs the deletion and
    // removes nothing.
    MenuBuilder context_menu(IndexPath ix) override {
        return [this, ix](PopupMenu& m, gui::Window&, gui::App&) {
            m.entry("Smazat", [this, ix](gui::Window&, gui::App&) {
                log.push_back("delete " + sections[ix.section][ix.row]);
            });
        };
    }
};

} // namespace

TEST(ListView, SectionsSelectionKeysAndMenus) {
    Fixture f;
    auto d = std::make_shared<Mailboxes>();
    // The empty section in the middle is there to show that headers and arrow keys pass over it.
    d->sections = {{"a0", "a1"}, {}, {}};
    for (int i = 0; i < 500; ++i)
        d->sections[2].push_back("c" + std::to_string(i));
    auto w = f.open(
        [&](gui::Window&, gui::App&) {
            return gui::AnyElement(
                gui::div().w(gui::px(300)).h(gui::px(300)).child(ListView("mails", d).row_height(30)));
        },
        {480, 400});
    EXPECT_EQ(w.text("mails-header-0"), "Sekce 0");
    EXPECT_FALSE(w.find("mails-header-1")); // an empty section has no header
    EXPECT_EQ(w.text("mails-row-2-0"), "c0");
    EXPECT_FALSE(w.find("mails-row-2-400")); // virtual: far rows are not built

    EXPECT_TRUE(w.click("mails-row-0-1"));
    EXPECT_EQ(d->selected, (IndexPath{0, 1}));
    w.keystrokes("down"); // over the header of section 2
    EXPECT_EQ(d->selected, (IndexPath{2, 0}));
    // Two Ups lead from 2-0 over 0-1 to 0-0; the third has nowhere to go and must not wrap round
    // to the end.
    w.keystrokes("up up up"); // stops at the first row
    EXPECT_EQ(d->selected, (IndexPath{0, 0}));
    w.keystrokes("end enter");
    EXPECT_EQ(d->selected, (IndexPath{2, 499}));
    ASSERT_TRUE(w.find("mails-row-2-499")); // scrolled into view
    EXPECT_EQ(d->log, (std::vector<std::string>{"open c499"}));

    // The right click is on 498 while 499 is selected, so the log shows that the menu acts on the
    // row under the pointer. The open menu then takes the keys.
    w.click(w.bounds("mails-row-2-498").center(), gui::MouseButton::Right);
    ASSERT_TRUE(w.find("context-menu-mails"));
    w.keystrokes("down enter");
    EXPECT_EQ(d->log.back(), "delete c498");

    // The row selected before no longer exists, so the list must also cope with a selection that
    // points at nothing.
    d->sections = {{}, {}, {}};
    w.window().refresh();
    f.t.run_until_parked();
    EXPECT_EQ(w.text("mails"), "Žádné položky");
}

// Headers of their own height among rows of another: every row sits where
// the heights above it add up to, also after scrolling far down and back.
TEST(ListView, HeadersHaveTheirOwnHeight) {
    Fixture f;
    auto d = std::make_shared<Mailboxes>();
    d->header = 20;
    d->sections.resize(3);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 40; ++i)
            d->sections[std::size_t(s)].push_back(std::to_string(s) + "-" + std::to_string(i));
    auto w = f.open(
        [&](gui::Window&, gui::App&) {
            return gui::AnyElement(
                gui::div().w(gui::px(300)).h(gui::px(300)).child(ListView("mails", d).row_height(30)));
        },
        {480, 400});
    const float top = w.bounds("mails").top();
    // The top of item `row` of section `s` within the content.
    auto content_top = [](std::size_t s, std::size_t row) {
        // Above a row stand its own header and those before it, 20 each, and 40 rows of 30 for
        // each earlier section. Row 5 of section 1 starts at 2 * 20 + 45 * 30 = 1390.
        return float(s + 1) * 20 + float(s * 40 + row) * 30;
    };
    EXPECT_FLOAT_EQ(w.bounds("mails-header-0").size.height, 20);
    EXPECT_FLOAT_EQ(w.bounds("mails-row-0-0").size.height, 30);
    EXPECT_FLOAT_EQ(w.bounds("mails-row-0-3").top() - top, content_top(0, 3));
    w.scroll(w.bounds("mails").center(), {0, -1200}); // the second header comes into view
    ASSERT_TRUE(w.find("mails-header-1"));
    // Row 0-39 starts at 1190 in the content and ends at 1220, so after scrolling by 1200 its last
    // 20 pixels still show and it can be measured. Its height and the next header make up the 50.
    EXPECT_FLOAT_EQ(w.bounds("mails-row-1-0").top() - w.bounds("mails-row-0-39").top(), 30 + 20);
    EXPECT_FLOAT_EQ(w.bounds("mails-row-1-5").top() - top + 1200, content_top(1, 5));

    // Down to the last row: it ends exactly at the list's bottom.
    EXPECT_TRUE(w.click("mails-row-1-0"));
    w.keystrokes("end");
    ASSERT_TRUE(w.find("mails-row-2-39"));
    EXPECT_FLOAT_EQ(w.bounds("mails-row-2-39").bottom(), w.bounds("mails").bottom());
    // The 300 pixel view holds exactly ten rows of 30 here, 2-30 to 2-39, with the first of them
    // at the top edge.
    EXPECT_FLOAT_EQ(w.bounds("mails-row-2-30").top(), w.bounds("mails").bottom() - 10 * 30);
    EXPECT_FALSE(w.find("mails-row-1-0")); // far above: not built

    // Up into the middle section: its rows stay where the heights put them.
    w.click(w.bounds("mails-row-2-39").center());
    // 39 Ups reach row 2-0, the 40th crosses to 1-39 and four more end on 1-35.
    for (int i = 0; i < 44; ++i) // over the last section's header
        w.keystrokes("up");
    EXPECT_EQ(d->selected, (IndexPath{1, 35}));
    gui::Bounds sel = w.bounds("mails-row-1-35");
    EXPECT_FLOAT_EQ(sel.top(), top); // revealed at the top edge
    ASSERT_TRUE(w.find("mails-row-1-36"));
    EXPECT_FLOAT_EQ(w.bounds("mails-row-1-36").top(), top + 30);

    // A wheel scroll moves every row by the same amount.
    w.scroll(w.bounds("mails").center(), {0, -45});
    // The row is now at -15, half out of view but still built. Four rows, 1-36 to 1-39, lie
    // between its top and the next header.
    EXPECT_FLOAT_EQ(w.bounds("mails-row-1-36").top(), top + 30 - 45);
    EXPECT_FLOAT_EQ(w.bounds("mails-header-2").top(), w.bounds("mails-row-1-36").top() + 4 * 30);
    EXPECT_FLOAT_EQ(w.bounds("mails-row-2-0").top(), w.bounds("mails-header-2").top() + 20);
}

namespace {

// Draws its own headers and tells whether it is loading.
struct OwnHeaders : Mailboxes {
    bool busy = false;
    bool loading() const override { return busy; }
    // Takes the place of the "Sekce" text that the base class still returns from section_header().
    std::optional<gui::AnyElement> render_header(std::size_t s, gui::Window&, gui::App&) override {
        return gui::AnyElement(gui::div().id("own-" + std::to_string(s)).child(gui::text("Vlastní " + std::to_string(s))));
    }
};

} // namespace

// The owner's selection: it is selected and scrolled into view at the next
// layout, and a click writes it back; the delegate's headers and the
// loading bar.
TEST(ListView, OwnersSelectionOwnHeadersAndLoading) {
    Fixture f;
    auto d = std::make_shared<OwnHeaders>();
    d->header = 20;
    d->sections = {{}, {}};
    for (int i = 0; i < 200; ++i)
        d->sections[1].push_back("m" + std::to_string(i));
    // Held by the test and the list together, so either side can change the selection and the
    // other sees it.
    auto shared = std::make_shared<ListSelection>();
    auto w = f.open(
        [&](gui::Window&, gui::App&) {
            return gui::AnyElement(gui::div().w(gui::px(300)).h(gui::px(300)).child(
                ListView("mails", d).row_height(30).selection(shared)));
        },
        {480, 400});
    EXPECT_EQ(w.text("mails-header-1"), "Vlastní 1");
    EXPECT_FALSE(w.find("mails-header-0")) << "a section without items has no header";
    EXPECT_FALSE(w.find("mails-loading"));

    // Only leaves a request in the shared object; nothing scrolls until the refresh below lays the
    // list out.
    shared->select_and_reveal({1, 150});
    d->busy = true;
    w.window().refresh();
    f.t.run_until_parked();
    ASSERT_TRUE(w.find("mails-row-1-150")) << "revealed";
    // The list clears the request once it has scrolled.
    EXPECT_FALSE(shared->reveal);
    EXPECT_TRUE(w.find("mails-loading"));
    // A click has to reach both places, the owner's shared selection and the delegate's
    // selection_changed().
    EXPECT_TRUE(w.click("mails-row-1-149"));
    EXPECT_EQ(shared->selected, (IndexPath{1, 149}));
    EXPECT_EQ(d->selected, (IndexPath{1, 149}));
    w.keystrokes("down");
    EXPECT_EQ(shared->selected, (IndexPath{1, 150})) << "keys go on from the owner's row";
}
