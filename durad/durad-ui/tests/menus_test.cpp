// The mail window's menus and its "Domů" tab on the headless platform:
// entries, checks and disabled entries, the state the buttons follow, and
// clicks that land on the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kit/menu.hpp>

#include "durad_ui/actions.hpp"
#include "durad_ui/menus.hpp"
#include "durad_ui/rules.hpp"
#include "test_peer/deadline.hpp"
#include "views_fixture.hpp"

using core_mail::mail::Summary;
using durad_ui::window::MailWindow;
using views_fixture::folder_of;
using views_fixture::kLinkConnecting;
using views_fixture::kLinkReady;
using views_fixture::ViewsFixture;
using Kind = kit::MenuItem::Kind;

namespace {

// Builds a list row filed in the mailbox "in", with its id doubling as its thread id, so rows with
// different ids are different threads. Each keyword is stored as true: passing "$seen" makes a
// read row, passing nothing an unread and unflagged one. The arrival time is the same for all
// rows.
Summary listed(std::string id, std::vector<std::string> keywords = {}) {
    Summary s;
    s.id = id;
    s.thread_id = id;
    s.mailbox_ids["in"] = true;
    s.subject = "Zpráva " + id;
    s.received_at = "2025-12-18T09:00:00+01:00";
    for (auto& k : keywords)
        s.keywords[k] = true;
    return s;
}

// Writes rows, selection and pane content straight into the window's entities, so a test sets up a
// state without a server, and reads the result back from the last drawn frame. The helpers that
// change something must redraw, because disabled(), icon(), entries() and entry_checked() look
// only at what was drawn.
struct MenusFixture : ViewsFixture {
    using ListCx = gui::Context<durad_ui::messages::MessageList>;
    using PaneCx = gui::Context<durad_ui::reading::ReadingPane>;

    // Waits for the list's and the pane's background answers.
    void settle() {
        // A pane with no message id has nothing to wait for, and a failed load counts as an answer
        // too. Without the error case, a made-up message that cannot be loaded would hold the wait
        // until its time runs out.
        EXPECT_TRUE(test.run_until(
            [&] {
                const auto& p = window().reading.read(app());
                return !window().list.read(app()).loading && (!p.message_id || p.error || p.message);
            },
            test_peer::time_left()));
        redraw();
    }
    // Settles first, because an answer of the folder's own load that came later could replace the
    // rows put in here.
    void set_rows(std::vector<Summary> rows) {
        settle();
        window().list.update(app(), [&](durad_ui::messages::MessageList& l, ListCx& lc) {
            l.set_rows(std::move(rows));
            // The rows are set behind the list's normal loading, so the sections that group them
            // have to be built again by hand before the list is notified.
            l.rebuild_sections();
            lc.notify();
        });
        redraw();
    }
    // Moves only the selection. No message is opened, so the pane keeps what it held, and a test
    // can have a selected row and a different message, or none, in the pane.
    void select(std::optional<std::size_t> at) {
        change([&](MailWindow& m, MailWindow::Cx& cx) {
            m.list.update(cx.app, [&](durad_ui::messages::MessageList& l, ListCx& lc) {
                l.selected = at;
                lc.notify();
            });
        });
    }
    // The pane as it is once the message's load has come back.
    void show_in_pane(const Summary& s) {
        // An answer still under way could overwrite the message put in below, so the pane must be
        // at rest first. The pane's own message id is left as it was.
        settle();
        window().reading.update(app(), [&](durad_ui::reading::ReadingPane& p, PaneCx& pc) {
            core_mail::mail::Message m;
            m.summary = s;
            p.message = m;
            pc.notify();
        });
        redraw();
    }
    // A disabled button is told by being drawn with an opacity below 1. A missing element fails
    // the test here and returns false, so a check that a button is enabled cannot pass because the
    // button is absent.
    bool disabled(std::string_view id) {
        auto e = shown->find(id);
        EXPECT_TRUE(e) << id;
        return e && e->style.opacity < 1;
    }
    // The icon drawn inside the element.
    std::string icon(std::string_view id) {
        // Takes the first picture whose centre lies within the element's bounds. The down chevron
        // of a dropdown button is passed over, as it would otherwise be mistaken for the button's
        // own icon. The result is a path such as "icons/mail.svg", or empty when no picture is
        // found.
        const gui::Bounds b = shown->bounds(id);
        for (auto& p : shown->window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                if (b.contains(svg->bounds.center()) && svg->path != "icons/chev-down.svg")
                    return svg->path;
        return "";
    }
    // The texts of an open menu's entries, "-" for a separator.
    std::vector<std::string> entries(const std::string& menu) {
        std::vector<std::string> out;
        // Item ids are numbered from 0 and separators take a number too, so the first missing
        // number is the end of the menu. A closed menu gives an empty list.
        for (std::size_t i = 0;; ++i) {
            auto e = shown->find(menu + "-item-" + std::to_string(i));
            if (!e)
                return out;
            out.push_back(e->text.empty() ? "-" : e->text);
        }
    }
    bool entry_checked(const std::string& item) {
        // The check mark is a picture of its own and not part of the item's text, so it is matched
        // by place: its centre must fall within the item's bounds.
        const gui::Bounds b = shown->bounds(item);
        for (auto& p : shown->window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                if (svg->path == "icons/check.svg" && b.contains(svg->bounds.center()))
                    return true;
        return false;
    }
    // The handle is weak: holding it does not keep the window alive, and upgrading it fails once
    // the window is gone.
    durad_ui::window::WindowHandle handle() { return mw.downgrade(); }
    void open_inbox(const AccountHandle& a) {
        change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(a, folder_of("in", "inbox", 1, 0), cx); });
    }
};

// A menu item in a form that can be compared and written as a literal. Handlers have no equality,
// so they are reduced to whether the item would do something when chosen.
struct MenuEntry {
    Kind kind;
    std::string label, icon;
    bool checked, disabled, acts;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> menu_entries(const kit::PopupMenu& m) {
    std::vector<MenuEntry> out;
    // An item acts when it has either a handler or a submenu. A disabled placeholder is expected
    // to have neither, which the "acts" column checks apart from the disabled flag.
    for (const auto& i : m.items)
        out.push_back({i.kind, i.label, i.icon, i.checked, i.disabled, bool(i.handler) || bool(i.submenu)});
    return out;
}

const MenuEntry kMenuSeparator{Kind::Separator, "", "", false, false, false};

} // namespace

TEST(MailMenus, FollowUpCategoriesFilterAndNewItems) {
    MenusFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    v.show({a});

    kit::PopupMenu follow;
    // The menu is filled directly and never drawn, so these checks see the handlers and flags that
    // a drawn menu would not show.
    durad_ui::window::follow_up_menu(v.handle(), follow);
    EXPECT_EQ(menu_entries(follow), (std::vector<MenuEntry>{
                                 {Kind::Entry, "Dnes", "", false, true, false},
                                 {Kind::Entry, "Zítra", "", false, true, false},
                                 {Kind::Entry, "Tento týden", "", false, true, false},
                                 {Kind::Entry, "Příští týden", "", false, true, false},
                                 {Kind::Entry, "Bez data", "", false, false, true},
                                 kMenuSeparator,
                                 {Kind::Entry, "Označit jako dokončené", "", false, false, true},
                                 {Kind::Entry, "Vymazat příznak", "", false, false, true},
                             }));

    // A message in red and green: those two rows checked.
    kit::PopupMenu cats;
    // The numbers are positions in the category order: 0 is "Červená" and 3 is "Zelená", which is
    // why the loop below expects the check at those two places only.
    durad_ui::window::category_menu(v.handle(), {0, 3}, cats);
    ASSERT_EQ(cats.items.size(), 6u);
    const char* names[] = {"Červená kategorie", "Oranžová kategorie", "Žlutá kategorie",
                           "Zelená kategorie",  "Modrá kategorie",    "Fialová kategorie"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cats.items[i].label, names[i]);
        EXPECT_EQ(cats.items[i].checked, i == 0 || i == 3) << i;
        EXPECT_FALSE(cats.items[i].disabled);
    }

    kit::PopupMenu fresh;
    durad_ui::window::new_menu(v.handle(), fresh);
    EXPECT_EQ(menu_entries(fresh), (std::vector<MenuEntry>{{Kind::Entry, "E-mailová zpráva", "", false, false, true},
                                               {Kind::Entry, "Schůzka", "", false, true, false}}));

    // "S příznakem" twice: flagged mail only, then all mail again; each
    // choice empties the reading pane.
    for (bool now : {false, true}) {
        // The pane is filled again in each round. The first round's choice empties it, so without
        // this the second round's check for an empty pane would prove nothing.
        v.show_in_pane(listed("m1"));
        kit::PopupMenu filter;
        durad_ui::window::filter_menu(v.handle(), now, filter);
        EXPECT_EQ(menu_entries(filter), (std::vector<MenuEntry>{{Kind::Entry, "S příznakem", "", now, false, true},
                                                    {Kind::Entry, "Má přílohy", "", false, true, false}}));
        // The second argument given to filter_menu is the current state and the handler flips it:
        // with false the list ends up flagged only, with true it shows all mail again. The check
        // mark is therefore the state before the click.
        filter.items[0].handler(v.shown->window(), v.app());
        v.redraw();
        EXPECT_EQ(v.window().list.read(v.app()).flagged_only, !now);
        EXPECT_FALSE(v.window().reading.read(v.app()).message);
    }
}

TEST(MailMenus, SeparatorsAreNeverDoubled) {
    kit::PopupMenu m;
    // On an empty menu nothing is added, so a menu cannot begin with a separator.
    durad_ui::window::separate(m);
    EXPECT_TRUE(m.items.empty());
    m.entry("a", kit::Handler{});
    durad_ui::window::separate(m);
    // The menu already ends in a separator here, so the call changes nothing: one entry and one
    // separator make the two items expected below.
    durad_ui::window::separate(m);
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.items[1].kind, Kind::Separator);
}

TEST(MailMenus, MessageMenuSelectsItsRowAndAnswersOnlyThatMessage) {
    MenusFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0), folder_of("arch", "archive", 0, 0)});
    auto b = v.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    // The window's entity is made without show(), because it has to be placed inside a body of the
    // test's own that listens for the reply action.
    v.mw = v.mail_window({a, b});
    int replies = 0;
    v.open_body([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                   .size_full()
                                   .capture_action<durad_ui::window::Reply>(
                                       [&](const gui::Action&, gui::DispatchPhase phase, gui::Window&, gui::App&) {
                                           // The wrapper stands above the mail window, so a
                                           // dispatched Reply passes it on the way down. Adding
                                           // the comparison counts the capture phase alone, as 1,
                                           // and a call in another phase as 0.
                                           replies += phase == gui::DispatchPhase::Capture;
                                       })
                                   .child(gui::view(v.mw)));
    });
    v.set_rows({listed("r1", {"$seen"}), listed("r2")});

    // Nothing for a row that is not listed.
    kit::PopupMenu none;
    durad_ui::window::message_menu(v.handle(), "gone", none, v.app());
    EXPECT_TRUE(none.items.empty());

    kit::PopupMenu menu;
    // Building the menu is not free of side effects: it also selects the row and opens its
    // message, which the checks after the redraw rely on. The entries then speak of the row the
    // user sees as selected.
    durad_ui::window::message_menu(v.handle(), "r1", menu, v.app());
    v.redraw();
    EXPECT_EQ(v.window().list.read(v.app()).selected, 0u);
    EXPECT_EQ(v.window().reading.read(v.app()).shown(), "r1");
    auto got = menu_entries(menu);
    ASSERT_EQ(got.size(), 9u);
    // Labels and icons in order, with separators as empty pairs at 3 and 6. The row carries
    // "$seen", so entry 4 offers to mark it unread.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Odpovědět", "reply"},  {"Odpovědět všem", "reply-all"}, {"Přeposlat", "forward"},
        {"", ""},                {"Označit jako nepřečtené", "mail"}, {"Zpráva k vyřízení", "flag"},
        {"", ""},                {"Archivovat", "archive"},       {"Odstranit", "trash"}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].label, want[i].first) << i;
        EXPECT_EQ(got[i].icon, want[i].second) << i;
    }
    EXPECT_EQ(got[3].kind, Kind::Separator);
    EXPECT_EQ(got[5].kind, Kind::Submenu);
    // Account "a" has a folder with the archive role, so archiving is possible here. The account
    // without one is tried further down.
    EXPECT_FALSE(got[7].disabled);
    EXPECT_FALSE(got[8].disabled);

    // "Odpovědět" answers the menu's message only while the pane shows it.
    v.show_in_pane(listed("r1", {"$seen"}));
    menu.items[0].handler(v.shown->window(), v.app());
    EXPECT_EQ(replies, 1);
    // The menu built for "r1" is kept while selection and pane move on to "r2". Its handler must
    // then do nothing, so the count stays at 1 and no reply goes to the wrong message.
    v.select(1);
    v.show_in_pane(listed("r2"));
    menu.items[0].handler(v.shown->window(), v.app());
    EXPECT_EQ(replies, 1);

    // A right click on a row selects and opens it and shows its menu.
    ASSERT_TRUE(v.shown->click("msg-r1", gui::MouseButton::Right));
    v.redraw();
    EXPECT_EQ(v.window().list.read(v.app()).selected, 0u);
    EXPECT_EQ(v.window().reading.read(v.app()).shown(), "r1");
    EXPECT_EQ(v.entries("context-menu-message-list-rows"),
              (std::vector<std::string>{"Odpovědět", "Odpovědět všem", "Přeposlat", "-", "Označit jako nepřečtené",
                                        "Zpráva k vyřízení", "-", "Archivovat", "Odstranit"}));
    v.shown->keystrokes("escape");
    v.redraw();

    // An unread row offers the other read state.
    kit::PopupMenu unread;
    durad_ui::window::message_menu(v.handle(), "r2", unread, v.app());
    ASSERT_EQ(unread.items.size(), 9u);
    EXPECT_EQ(unread.items[4].label, "Označit jako přečtené");
    EXPECT_EQ(unread.items[4].icon, "mail-open");

    // An account without an archive folder: "Archivovat" stays disabled.
    v.open_inbox(b);
    v.set_rows({listed("b1")});
    kit::PopupMenu other;
    durad_ui::window::message_menu(v.handle(), "b1", other, v.app());
    ASSERT_EQ(other.items.size(), 9u);
    EXPECT_TRUE(other.items[7].disabled);

    // The window gone: no menu.
    auto handle = v.handle();
    v.app().close_window(v.shown->id());
    v.shown.reset();
    v.mw = {};
    v.test.run_until_parked();
    ASSERT_FALSE(handle.upgrade());
    kit::PopupMenu after;
    durad_ui::window::message_menu(handle, "b1", after, v.app());
    EXPECT_TRUE(after.items.empty());
}

TEST(HomeRibbon, AccountsAndTheirLinks) {
    MenusFixture none;
    // With no account there is nothing to write from and no folder to have rules, but the filter
    // belongs to the list and stays usable.
    none.show({});
    EXPECT_TRUE(none.disabled("new-mail"));
    EXPECT_TRUE(none.disabled("new-items"));
    EXPECT_FALSE(none.disabled("filter"));
    EXPECT_TRUE(none.disabled("rules"));

    MenusFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto b = v.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    v.show({a, b});
    // Writing a mail is allowed while an account is still connecting, but the menu of new items is
    // not. Once "b" is ready the menu is enabled although "a" still connects, so one ready account
    // is enough.
    v.set_status(a, kLinkConnecting);
    EXPECT_FALSE(v.disabled("new-mail"));
    EXPECT_TRUE(v.disabled("new-items"));
    v.set_status(b, kLinkReady);
    EXPECT_FALSE(v.disabled("new-items"));
    v.press("new-items");
    EXPECT_EQ(v.entries("new-items-dropdown-menu"), (std::vector<std::string>{"E-mailová zpráva", "Schůzka"}));

    // Placeholders never act.
    for (const char* id : {"ignore", "clean-up", "junk", "reply-meeting", "respond-more", "quick-steps",
                           "search-people", "address-book"})
        EXPECT_TRUE(v.disabled(id)) << id;
}

TEST(HomeRibbon, SelectionPaneAndFolderDriveTheButtons) {
    MenusFixture v;
    // The folder has no role and the account has no inbox, so no folder is open at first and the
    // rules button can be seen in both states.
    auto c = v.with_folders("c", {folder_of("proj", std::nullopt, 0, 0)});
    v.show({c});
    // No folder open: no rules to open.
    EXPECT_TRUE(v.disabled("rules"));
    v.press("folders-c/proj");
    EXPECT_FALSE(v.disabled("rules"));

    MenusFixture w;
    // The archive, sent and role-free folders give the move menu something to list, while the
    // second account lacks all three.
    auto a = w.with_folders("a", {folder_of("in", "inbox", 1, 0), folder_of("arch", "archive", 0, 0),
                             folder_of("sent", "sent", 0, 0), folder_of("proj", std::nullopt, 0, 0)});
    auto b = w.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    w.show({a, b});
    w.set_rows({listed("r1", {"$seen", "$flagged", "$category_red", "$category_green"}), listed("r2")});

    const char* message_buttons[] = {"delete", "archive", "move", "read", "categorize", "flag"};
    for (const char* id : message_buttons)
        EXPECT_TRUE(w.disabled(id)) << id;
    EXPECT_FALSE(w.disabled("filter"));

    // A read, flagged row: its icons; a row alone does not answer.
    w.select(0);
    EXPECT_FALSE(w.disabled("delete"));
    EXPECT_FALSE(w.disabled("archive"));
    EXPECT_FALSE(w.disabled("read"));
    for (const char* id : {"move", "categorize", "flag"})
        EXPECT_FALSE(w.disabled(id)) << id;
    // The icons show what a click would do, not the present state: a read row offers the closed
    // letter and a flagged one the crossed flag.
    EXPECT_EQ(w.icon("read"), "icons/mail.svg");
    EXPECT_EQ(w.icon("flag"), "icons/flag-off.svg");
    for (const char* id : {"reply", "reply-all", "forward"})
        EXPECT_TRUE(w.disabled(id)) << id;
    // Answering needs the message itself in the pane. Once it is there the three buttons become
    // usable, with the selection unchanged.
    w.show_in_pane(listed("r1"));
    EXPECT_FALSE(w.disabled("reply"));
    EXPECT_FALSE(w.disabled("reply-all"));
    EXPECT_FALSE(w.disabled("forward"));

    // Its categories are checked; the move menu leaves out the shown folder.
    w.press("categorize");
    EXPECT_EQ(w.entries("categorize-dropdown-menu").size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.entry_checked("categorize-dropdown-menu-item-" + std::to_string(i)), i == 0 || i == 3) << i;
    // The second press on the same button closes its dropdown, so that the next menu is opened
    // with no other in the way.
    w.press("categorize");
    w.press("move");
    // The inbox is the folder shown and is left out. Folders with a role appear under their Czech
    // names, "proj" under its own.
    EXPECT_EQ(w.entries("move-dropdown-menu"), (std::vector<std::string>{"Archiv", "Odeslaná pošta", "proj"}));
    w.press("move");
    w.press("flag");
    EXPECT_EQ(w.entries("flag-dropdown-menu"),
              (std::vector<std::string>{"Dnes", "Zítra", "Tento týden", "Příští týden", "Bez data", "-",
                                        "Označit jako dokončené", "Vymazat příznak"}));
    w.press("flag");

    // An unread, unflagged row.
    w.select(1);
    EXPECT_EQ(w.icon("read"), "icons/mail-open.svg");
    EXPECT_EQ(w.icon("flag"), "icons/flag.svg");

    // The filter checks "S příznakem" while the list shows flagged mail only.
    w.press("filter");
    EXPECT_FALSE(w.entry_checked("filter-dropdown-menu-item-0"));
    // Choosing the entry also closes the dropdown, which is why the button is pressed again before
    // the check mark is read.
    w.press("filter-dropdown-menu-item-0");
    EXPECT_TRUE(w.window().list.read(w.app()).flagged_only);
    w.press("filter");
    EXPECT_TRUE(w.entry_checked("filter-dropdown-menu-item-0"));
    w.press("filter-dropdown-menu-item-0");
    EXPECT_FALSE(w.window().list.read(w.app()).flagged_only);

    // An account without an archive folder: "Archivovat" stays disabled.
    w.open_inbox(b);
    w.set_rows({listed("b1")});
    w.select(0);
    EXPECT_TRUE(w.disabled("archive"));
    // Deleting stays possible although this account has no folder with the trash role either.
    EXPECT_FALSE(w.disabled("delete"));
}

namespace {

// Where a folder is picked, nested folders stand under their parents, set
// in by a wide space per level, as the folder tree shows them.
TEST(HomeRibbon, TheMoveMenuAndTheRulesPickerNestFolders) {
    MenusFixture w;
    // In the account's order (role, then name): in, arch, old, plan, proj.
    auto a = w.with_folders("a", {folder_of("in", "inbox", 1, 0), folder_of("arch", "archive", 0, 0),
                                  folder_of("old", std::nullopt, 0, 0, "plan"),
                                  folder_of("plan", std::nullopt, 0, 0, "proj"), folder_of("proj", std::nullopt, 0, 0)});
    w.show({a});
    w.open_inbox(a);
    w.set_rows({listed("r1")});
    w.select(0);
    // "proj" is at the top, "plan" lies in it and gets one wide space, "old" lies in "plan" and
    // gets two. The account lists the children before their parents, so the order here has to come
    // from the nesting.
    const std::vector<std::string> nested = {"Archiv", "proj", "\u2003plan", "\u2003\u2003old"};
    w.press("move");
    EXPECT_EQ(w.entries("move-dropdown-menu"), nested);
    w.press("move");

    durad_ui::rules::open_rules(w.shown->window(), w.app(), a);
    w.redraw();
    ASSERT_TRUE(w.test.run_until([&] { return w.shown->find("rule-new").has_value(); }, test_peer::time_left()));
    w.press("rule-new");
    w.press("template-0");
    w.press("rule-folder");
    std::vector<std::string> picked = w.entries("rule-folder-menu");
    // Must stop the test when the menu is empty, because front() and erase() on an empty vector
    // are undefined.
    ASSERT_FALSE(picked.empty());
    // Unlike the move menu, the rule's picker also offers the inbox, in first place. With that
    // entry removed, both must list the same folders in the same order.
    EXPECT_EQ(picked.front(), "Doručená pošta");
    picked.erase(picked.begin());
    EXPECT_EQ(picked, nested);
}

} // namespace

namespace {

// A button's tooltip goes when the pointer leaves it for the folder tree,
// and when it leaves the window.
TEST(HomeRibbon, TheNewMailTooltipGoesWithThePointer) {
    MenusFixture w;
    auto a = w.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    w.show({a});
    auto& win = *w.shown;
    // Moves the pointer, lets 700 ms pass on the test clock so that the tooltip's delay runs out,
    // and tells whether a tooltip is there. The same wait serves for appearing and for going away.
    const auto hover = [&](gui::Point p) {
        win.mouse_move(p);
        w.test.advance_clock(std::chrono::milliseconds(700));
        w.test.run_until_parked();
        return win.find("tooltip").has_value();
    };
    const gui::Point button = win.bounds("new-mail").center();
    ASSERT_TRUE(hover(button));
    EXPECT_NE(win.text("tooltip").find("Nový e-mail"), std::string::npos);
    EXPECT_FALSE(hover(win.bounds("folders-a/in").center())) << "it lingers over the tree";
    // The tooltip has to be up again before the pointer leaves, or the last check would pass with
    // nothing to remove.
    ASSERT_TRUE(hover(button));
    // The clock is not advanced after this, so the tooltip must go at once and not after a delay.
    win.mouse_leave();
    w.test.run_until_parked();
    EXPECT_FALSE(win.find("tooltip")) << "it lingers after the pointer left the window";
}

} // namespace
