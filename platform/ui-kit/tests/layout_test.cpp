#include "harness.hpp"
#include "kit/layout.hpp"
#include "kit/list.hpp"

#include <gtest/gtest.h>

using namespace kit;
using kit_test::Fixture;

TEST(Sidebar, CollapsesBadgesAndKeys) {
    Fixture f;
    std::vector<std::string> clicked;
    auto w = f.open(
        [&](ui::Window&, ui::App&) {
            auto pick = [&](std::string s) {
                return [&clicked, s](ui::Window&, ui::App&) { clicked.push_back(s); };
            };
            SidebarItem folders{"folders", "Složky", "folder", std::nullopt, false, {}, {}};
            folders.children = {{"work", "Práce", "", 3u, false, pick("work"), {}},
                                {"home", "Doma", "", 0u, false, pick("home"), {}}};
            std::vector<SidebarGroup> groups = {
                {"",
                 {{"inbox", "Doručená pošta", "inbox", 1200u, true, pick("inbox"), {}}, folders}},
                {"Štítky", {{"flag", "Důležité", "", std::nullopt, false, pick("flag"), {}}}},
            };
            return ui::AnyElement(Sidebar("side").groups(std::move(groups)));
        },
        {480, 400});
    EXPECT_EQ(w.text("side-inbox-badge"), "999+");
    EXPECT_EQ(w.text("side-work-badge"), "3");
    EXPECT_FALSE(w.find("side-home-badge")); // zero shows no badge
    EXPECT_EQ(w.find("side-inbox")->style.background->color, col(colors(f.t.app()).sidebar_accent));

    float flag_top = w.bounds("side-flag").top();
    EXPECT_TRUE(w.click("side-folders"));
    EXPECT_FALSE(w.find("side-work"));
    EXPECT_LT(w.bounds("side-flag").top(), flag_top);
    w.click("side-folders");
    ASSERT_TRUE(w.find("side-work"));
    EXPECT_GT(w.bounds("side-work").left() + 1, w.bounds("side-folders").left());

    // The click focused the sidebar: Left collapses, Right expands, arrows and Enter.
    w.keystrokes("left");
    EXPECT_FALSE(w.find("side-work"));
    w.keystrokes("right down enter");
    EXPECT_EQ(clicked, (std::vector<std::string>{"work"}));
    w.keystrokes("down down enter up up up up enter");
    EXPECT_EQ(clicked, (std::vector<std::string>{"work", "flag", "inbox"}));
}

TEST(PanelGroup, DraggedSizesAreKeptById) {
    Fixture f;
    bool show = true;
    auto body = [&](ui::Window&, ui::App&) {
        if (!show)
            return ui::AnyElement(ui::div());
        return ui::AnyElement(
            ui::div()
                .w(ui::px(460))
                .h(ui::px(200))
                .child(PanelGroup("mail")
                           .panel({ui::AnyElement(ui::div().id("list").size_full()), 200, 120, 300})
                           .panel({ui::AnyElement(ui::div().id("reader").size_full())})));
    };
    auto w = f.open(body);
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 200);
    ui::Point handle = w.bounds("mail-divider-0").center();
    w.drag(handle, {handle.x + 60, handle.y + 30});
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 260);
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-1").right(), w.bounds("mail").right());
    // Limits hold.
    handle = w.bounds("mail-divider-0").center();
    w.drag(handle, {handle.x + 400, handle.y});
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 300);
    // Gone and back: the size is still there.
    show = false;
    w.window().refresh();
    f.t.run_until_parked();
    EXPECT_FALSE(w.find("mail"));
    show = true;
    w.window().refresh();
    f.t.run_until_parked();
    EXPECT_FLOAT_EQ(w.bounds("mail-panel-0").size.width, 300);
    EXPECT_EQ(kept_panel_size(f.t.app(), "mail", 0), 300.f);
}

namespace {

struct Mailboxes : ListDelegate {
    std::vector<std::vector<std::string>> sections;
    std::vector<std::string> log;
    std::optional<IndexPath> selected;
    std::size_t sections_count() const override { return sections.size(); }
    std::size_t items_count(std::size_t s) const override { return sections[s].size(); }
    std::optional<std::string> section_header(std::size_t s) const override {
        return "Sekce " + std::to_string(s);
    }
    ui::AnyElement render_item(IndexPath ix, bool, ui::Window&, ui::App&) override {
        return ui::AnyElement(sections[ix.section][ix.row]);
    }
    void selection_changed(std::optional<IndexPath> ix, ui::Window&, ui::App&) override {
        selected = ix;
    }
    void confirm(IndexPath ix, ui::Window&, ui::App&) override {
        log.push_back("open " + sections[ix.section][ix.row]);
    }
    MenuBuilder context_menu(IndexPath ix) override {
        return [this, ix](PopupMenu& m, ui::Window&, ui::App&) {
            m.entry("Smazat", [this, ix](ui::Window&, ui::App&) {
                log.push_back("delete " + sections[ix.section][ix.row]);
            });
        };
    }
};

} // namespace

TEST(ListView, SectionsSelectionKeysAndMenus) {
    Fixture f;
    auto d = std::make_shared<Mailboxes>();
    d->sections = {{"a0", "a1"}, {}, {}};
    for (int i = 0; i < 500; ++i)
        d->sections[2].push_back("c" + std::to_string(i));
    auto w = f.open(
        [&](ui::Window&, ui::App&) {
            return ui::AnyElement(
                ui::div().w(ui::px(300)).h(ui::px(300)).child(ListView("mails", d).row_height(30)));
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
    w.keystrokes("up up up"); // stops at the first row
    EXPECT_EQ(d->selected, (IndexPath{0, 0}));
    w.keystrokes("end enter");
    EXPECT_EQ(d->selected, (IndexPath{2, 499}));
    ASSERT_TRUE(w.find("mails-row-2-499")); // scrolled into view
    EXPECT_EQ(d->log, (std::vector<std::string>{"open c499"}));

    w.click(w.bounds("mails-row-2-498").center(), ui::MouseButton::Right);
    ASSERT_TRUE(w.find("context-menu-mails"));
    w.keystrokes("down enter");
    EXPECT_EQ(d->log.back(), "delete c498");

    d->sections = {{}, {}, {}};
    w.window().refresh();
    f.t.run_until_parked();
    EXPECT_EQ(w.text("mails"), "Žádné položky");
}
