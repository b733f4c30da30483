// The mail window's commands on accounts whose sessions never connect:
// keywords change the row at once and are kept in the cache, moves wait for
// a connection, deletion for good asks first, the list's filters and the
// row menu's preparation.
#include <gtest/gtest.h>

#include <kit/dialog.hpp>
#include <kit/menu.hpp>

#include "core_mail/outbox.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/menus.hpp"
#include "durad_ui/messages.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "views_fixture.hpp"

namespace {

using durad_ui::messages::MessageList;
using durad_ui::reading::ReadingPane;
using durad_ui::window::LabelMode;
using durad_ui::window::ListFilter;
using durad_ui::window::MailWindow;
using durad_ui::window::RowMenuState;
using views_fixture::folder_of;
using views_fixture::ViewsFixture;
namespace window = durad_ui::window;

// All rows share one time, so their order is just the order in the vector. A keyword is stored as
// a key with the value true.
core_mail::mail::Summary row(std::string id, std::vector<std::string> keywords = {}) {
    core_mail::mail::Summary s;
    s.id = std::move(id);
    s.received_at = "2026-12-19T10:00:00Z";
    for (auto& k : keywords)
        s.keywords[k] = true;
    return s;
}

// Adds to the fixture one account, a list filled by hand and a view into the cache file. A test
// starts with shown_with, since rows, list and dispatch all need the shown mail window.
struct Commands : ViewsFixture {
    gui::TestWindow& shown_with(std::vector<core_mail::mail::Mailbox> folders) {
        account = with_folders("a", std::move(folders));
        gui::TestWindow& w = show({account});
        // The mail window takes the focus before any action is sent, because dispatch names no
        // target and expects the action to be handled.
        mw.update(app(), [&](MailWindow& m, MailWindow::Cx&) { m.focus.focus(w.window()); });
        redraw();
        return w;
    }
    // Puts rows straight into the list, past cache and server. The selection is an index into the
    // new rows, so it is written after them; nullopt selects nothing.
    void rows(std::vector<core_mail::mail::Summary> list, std::optional<std::size_t> selected) {
        window().list.update(app(), [&](MessageList& l, gui::Context<MessageList>& lc) {
            l.set_rows(std::move(list));
            l.selected = selected;
            lc.notify();
        });
        redraw();
    }
    const MessageList& list() { return window().list.read(app()); }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& r : list().rows)
            out.push_back(r.id);
        return out;
    }
    // Looks for the key and not its value, so a keyword counts as removed only when its key is
    // gone from the row. An index past the end throws.
    bool has(std::size_t at, const char* keyword) { return list().rows.at(at).keywords.count(keyword) != 0; }
    std::string kept() {
        // The timeout lets the shell wait up to two seconds for a lock held by the application's
        // own connection. Sorting by id and keyword gives a fixed text to compare, such as
        // "m1|$flagged|1" before "m1|$seen|1".
        return test_peer::sqlite_shell(dir.path() / "durad.db",
                                       ".timeout 2000\nSELECT id, keyword, is_set FROM local_labels ORDER BY 1, 2;");
    }
    // A message waiting in the account's outbox: its id.
    std::string queue() {
        auto p = core_mail::outbox::Pending::make(
            core_mail::mail::Draft{{{"petr@example.org", std::nullopt}}, {}, {}, "Fronta", "text"}, {}, {});
        // Goes to the cache under "a", the name shown_with gives its account, and not through the
        // window. A test must therefore open the outbox and wait for the row. The check is EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(core_mail::outbox::queue(cache, "a", p).ok());
        return p.id;
    }
    void dispatch(const gui::Action& action) {
        // An action counts as handled even when it changes nothing, such as ToggleRead with no row
        // selected.
        EXPECT_TRUE(shown->dispatch(action)) << action.name();
        redraw();
    }
    AccountHandle account;
};

TEST(MailCommands, KeywordsChangeTheRowAtOnceAndAreKeptWhileOffline) {
    Commands c;
    c.shown_with({folder_of("in", "inbox", 2, 1)});
    c.rows({row("m1"), row("m2", {"$seen"})}, std::nullopt);
    c.dispatch(window::ToggleRead{});
    EXPECT_FALSE(c.has(0, "$seen")) << "nothing selected, nothing changes";

    c.rows({row("m1"), row("m2", {"$seen"})}, 0);
    c.dispatch(window::ToggleRead{});
    EXPECT_TRUE(c.has(0, "$seen")) << "shown before any server answers";
    c.dispatch(window::ToggleFlag{});
    EXPECT_TRUE(c.has(0, "$flagged"));
    // The row was checked at once, but the cache is written later, so it is polled until the
    // deadline. The exact text also proves that m2 and the earlier toggle without a selection left
    // no record.
    EXPECT_TRUE(c.test.run_until([&] { return c.kept() == "m1|$flagged|1\nm1|$seen|1\n"; }, test_peer::time_left()))
        << c.kept();
    // The toggle clears $seen, then the first MarkRead sets it. If MarkRead toggled as well, the
    // second one would clear it again.
    c.dispatch(window::ToggleRead{});
    c.dispatch(window::MarkRead{});
    c.dispatch(window::MarkRead{});
    EXPECT_TRUE(c.has(0, "$seen")) << "setting twice keeps it set";
    c.dispatch(window::MarkUnread{});
    EXPECT_FALSE(c.has(0, "$seen"));
    // A removed keyword stays in the cache as a record with is_set 0; the record is not deleted.
    EXPECT_TRUE(c.test.run_until([&] { return c.kept() == "m1|$flagged|1\nm1|$seen|0\n"; }, test_peer::time_left()))
        << c.kept();

    // A category and the follow-up changes go in the order given.
    c.change([](MailWindow& m, MailWindow::Cx& cx) {
        // Row m1 still carries $flagged from the toggle above, so this one call has to add two
        // keywords and take one away.
        m.label_selected({{"$category_green", true}, {"$flagged", false}, {"$completed", true}}, cx);
    });
    EXPECT_TRUE(c.has(0, "$category_green") && c.has(0, "$completed") && !c.has(0, "$flagged"));
    EXPECT_FALSE(c.has(1, "$flagged")) << "the other row is left alone";
}

// A link to an address in the pane writes from the shown folder's account;
// with no folder shown it opens nothing.
TEST(MailCommands, AnAddressLinkWritesFromTheShownFolderOnly) {
    Commands c;
    c.account = c.quiet("a");
    c.show({c.account});
    ASSERT_FALSE(c.window().current_folder);
    const auto link = [&] {
        const std::size_t before = c.app().windows().size();
        // The pane's event is emitted directly, with no link clicked, so what is tested is how the
        // mail window answers it. The result is the number of windows opened meanwhile.
        c.window().reading.update(c.app(), [](ReadingPane&, gui::Context<ReadingPane>& pc) {
            pc.emit(durad_ui::reading::ReadingEvent{durad_ui::reading::ReadingEvent::Kind::Compose, "petr@example.org"});
        });
        c.redraw();
        return c.app().windows().size() - before;
    };
    EXPECT_EQ(link(), 0u) << "no folder shown, no window";
    // The arriving folder list alone makes the window show a folder; the test opens none itself.
    c.apply(c.account, core_mail::session::event::Mailboxes{{folder_of("in", "inbox", 0, 0)}});
    ASSERT_TRUE(c.window().current_folder);
    EXPECT_EQ(link(), 1u);
}

TEST(MailCommands, MovesWaitForAConnectionAndDeletingForGoodAsksFirst) {
    Commands c;
    gui::TestWindow& w = c.shown_with({folder_of("in", "inbox", 2, 0), folder_of("arch", "archive", 0, 0),
                                       folder_of("bin", "trash", 0, 0)});
    c.rows({row("m1"), row("m2")}, 0);
    // Offline: no move, no archive, and the Trash move waits as well.
    c.dispatch(window::Archive{});
    c.dispatch(window::Delete{});
    EXPECT_EQ(c.ids(), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(kit::dialog_count(w.window(), c.app()), 0u) << "a Trash to move to: nothing to ask";

    // In the Trash the deletion is for good, and asked about first.
    c.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(c.account, folder_of("bin", "trash", 2, 0), cx); });
    // Rows are set after the folder is opened, because opening replaces what the list shows.
    c.rows({row("m1"), row("m2")}, 1);
    c.dispatch(window::Delete{});
    ASSERT_EQ(kit::dialog_count(w.window(), c.app()), 1u);
    // find returns 0 only when the text begins with the question, so a title in front of it would
    // fail here.
    EXPECT_EQ(w.text("dialog-0").find("Odstranit zprávu trvale?"), 0u) << "the question alone, no title: " << w.text("dialog-0");
    EXPECT_EQ(w.text("dialog-0-ok"), "Odstranit");
    c.press("dialog-0-cancel");
    EXPECT_EQ(kit::dialog_count(w.window(), c.app()), 0u);
    EXPECT_EQ(c.ids(), (std::vector<std::string>{"m1", "m2"}));
    c.dispatch(window::Delete{});
    c.press("dialog-0-ok");
    EXPECT_EQ(c.ids(), (std::vector<std::string>{"m1", "m2"})) << "no connection: confirming does nothing";

    // Queued mail is never moved.
    const std::string queued = c.queue();
    c.change([&](MailWindow& m, MailWindow::Cx& cx) {
        m.open_folder(c.account, c.account.read(c.app()).outbox(), cx);
    });
    // The outbox row is read from the cache, so the test waits for it before selecting it.
    ASSERT_TRUE(c.test.run_until([&] { return c.ids() == std::vector<std::string>{queued}; }, test_peer::time_left()));
    // rows takes its list by value, so the current rows are copied before they are replaced. The
    // call only serves to select the first one.
    c.rows(c.list().rows, 0);
    c.change([](MailWindow& m, MailWindow::Cx& cx) { m.move_to(folder_of("in", "inbox", 0, 0), cx); });
    EXPECT_EQ(c.ids(), (std::vector<std::string>{queued}));
}

TEST(MailCommands, AnAccountWithoutTrashAsksAndItsOutboxRowGoesAtOnce) {
    Commands c;
    gui::TestWindow& w = c.shown_with({folder_of("in", "inbox", 1, 0)});
    c.rows({row("m1")}, 0);
    c.dispatch(window::Delete{});
    // The same command asked nothing in the test above, where the account had a Trash folder and
    // the shown folder was the inbox.
    EXPECT_EQ(kit::dialog_count(w.window(), c.app()), 1u) << "no Trash: for good";
    c.press("dialog-0-cancel");

    const std::string queued = c.queue();
    c.change([&](MailWindow& m, MailWindow::Cx& cx) {
        m.open_folder(c.account, c.account.read(c.app()).outbox(), cx);
    });
    ASSERT_TRUE(c.test.run_until([&] { return c.ids() == std::vector<std::string>{queued}; }, test_peer::time_left()));
    c.rows(c.list().rows, 0);
    c.dispatch(window::Delete{});
    EXPECT_TRUE(c.ids().empty()) << "no question for queued mail";
    EXPECT_EQ(kit::dialog_count(w.window(), c.app()), 0u);
    // The row has left the list already; the record in the outbox table goes later, so the count
    // is polled.
    EXPECT_TRUE(c.test.run_until(
        [&] {
            return test_peer::sqlite_shell(c.dir.path() / "durad.db", ".timeout 2000\nSELECT COUNT(*) FROM outbox;") ==
                   "0\n";
        },
        test_peer::time_left()));
}

TEST(MailCommands, FiltersClearTheSelectionAndThePaneEvenUnchanged) {
    Commands c;
    c.shown_with({folder_of("in", "inbox", 2, 0)});
    // Selects m1 and opens it in the pane, and checks that it is shown. Without this the later
    // checks for an empty selection and pane would hold from the start.
    const auto setup = [&] {
        c.rows({row("m1", {"$flagged"}), row("m2")}, 0);
        c.change([](MailWindow& m, MailWindow::Cx& cx) { m.open_selected(cx); });
        ASSERT_EQ(c.window().reading.read(c.app()).shown(), "m1");
    };
    setup();
    const std::uint64_t before = c.list().generation;
    // Tab 0 is the filter already in force, so the rows stay and generation does not move, yet
    // selection and pane are cleared.
    c.press("list-filter-tab-0");
    EXPECT_EQ(c.list().generation, before) << "the same tab loads nothing anew";
    EXPECT_EQ(c.ids().size(), 2u);
    EXPECT_FALSE(c.list().selected);
    EXPECT_FALSE(c.window().reading.read(c.app()).shown());

    // The press above emptied selection and pane, so both are filled again before the real filter
    // change.
    setup();
    c.change([](MailWindow& m, MailWindow::Cx& cx) { m.filter_list(ListFilter::Flagged, true, cx); });
    EXPECT_TRUE(c.list().flagged_only);
    EXPECT_GT(c.list().generation, before);
    EXPECT_FALSE(c.list().selected);
    EXPECT_FALSE(c.window().reading.read(c.app()).shown());
    c.change([](MailWindow& m, MailWindow::Cx& cx) { m.filter_list(ListFilter::Flagged, false, cx); });
    EXPECT_FALSE(c.list().flagged_only);
}

TEST(MailCommands, TheRowMenuSelectsAndOpensItsRowFirst) {
    Commands c;
    c.shown_with({folder_of("in", "inbox", 2, 0), folder_of("arch", "archive", 0, 0)});
    c.rows({row("m1"), row("m2", {"$seen"})}, 0);
    RowMenuState state;
    // The row is found by id: m2 is at index 1 while row 0 is selected, so the checks below show
    // the selection and the pane moving.
    c.change([&](MailWindow& m, MailWindow::Cx& cx) { state = m.prepare_row_menu("m2", cx); });
    EXPECT_EQ(c.list().selected, 1u);
    EXPECT_EQ(c.window().reading.read(c.app()).shown(), "m2");
    EXPECT_EQ(state.seen, RowMenuState::Seen::Read);
    EXPECT_TRUE(state.archivable);
    EXPECT_TRUE(state.window.upgrade());

    c.change([&](MailWindow& m, MailWindow::Cx& cx) { state = m.prepare_row_menu("m1", cx); });
    EXPECT_EQ(state.seen, RowMenuState::Seen::Unread);
    // The call before selected m1 at index 0, and that selection must survive an id that is not in
    // the list.
    c.change([&](MailWindow& m, MailWindow::Cx& cx) { state = m.prepare_row_menu("gone", cx); });
    EXPECT_EQ(state.seen, RowMenuState::Seen::Unknown);
    EXPECT_EQ(c.list().selected, 0u) << "a row no longer listed changes nothing";

    // Without an archive folder the menu cannot archive.
    Commands plain;
    // A second, separate application whose only folder is the inbox, so archivable can only come
    // from the account's folders and not from the row.
    plain.shown_with({folder_of("in", "inbox", 1, 0)});
    plain.rows({row("m1")}, std::nullopt);
    plain.change([&](MailWindow& m, MailWindow::Cx& cx) { state = m.prepare_row_menu("m1", cx); });
    EXPECT_FALSE(state.archivable);
}

// The menus' entries reach the same commands: a row's menu selects its row
// and toggles its read state, the follow-up and category entries change
// keywords in order, the filter entry shows flagged mail only.
TEST(MailCommands, MenuEntriesReachTheCommands) {
    Commands c;
    c.shown_with({folder_of("in", "inbox", 2, 0)});
    c.rows({row("m1"), row("m2", {"$flagged"})}, std::nullopt);
    // The menus get a weak handle; the window stays alive through c.mw for the whole test.
    const gui::WeakEntity<MailWindow> handle = c.mw.downgrade();
    // Finds an entry by its label and runs its handler directly, so no menu has to be drawn.
    // ASSERT_FALSE leaves only this lambda, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const auto click = [&](kit::PopupMenu& menu, const std::string& label) {
        for (auto& item : menu.items)
            if (item.label == label) {
                ASSERT_FALSE(item.disabled) << label;
                item.handler(c.shown->window(), c.app());
                c.redraw();
                return;
            }
        ADD_FAILURE() << "no entry " << label;
    };

    kit::PopupMenu rowmenu;
    // Building the menu already selects m1, before any entry is clicked. It is unread, so the menu
    // offers to mark it as read.
    window::message_menu(handle, "m1", rowmenu, c.app());
    c.redraw();
    EXPECT_EQ(c.list().selected, 0u);
    ASSERT_NO_FATAL_FAILURE(click(rowmenu, "Označit jako přečtené"));
    EXPECT_TRUE(c.has(0, "$seen"));

    kit::PopupMenu follow;
    window::follow_up_menu(handle, follow);
    ASSERT_NO_FATAL_FAILURE(click(follow, "Bez data"));
    EXPECT_TRUE(c.has(0, "$flagged"));
    // Completing a follow-up swaps keywords: $flagged, set by the entry before, goes and
    // $completed comes.
    ASSERT_NO_FATAL_FAILURE(click(follow, "Označit jako dokončené"));
    EXPECT_TRUE(c.has(0, "$completed") && !c.has(0, "$flagged"));

    kit::PopupMenu cats;
    window::category_menu(handle, {}, cats);
    ASSERT_NO_FATAL_FAILURE(click(cats, "Modrá kategorie"));
    EXPECT_TRUE(c.has(0, "$category_blue"));

    kit::PopupMenu filter;
    window::filter_menu(handle, false, filter);
    // The entry has the same effects as filter_list: besides setting flagged_only it drops the
    // selection of m1 made by the row menu and empties the pane.
    ASSERT_NO_FATAL_FAILURE(click(filter, "S příznakem"));
    EXPECT_TRUE(c.list().flagged_only);
    EXPECT_FALSE(c.list().selected);
    EXPECT_FALSE(c.window().reading.read(c.app()).shown());
}

} // namespace
