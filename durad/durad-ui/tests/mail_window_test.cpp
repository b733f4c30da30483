// The mail window's state: which accounts it holds, the folder it shows,
// the list's note, and the message the actions work on.
#include "durad_ui/window.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "durad_ui/compose.hpp"
#include "kit/input.hpp"
#include "kit/kit.hpp"
#include "mail_fixture.hpp"
#include "test_peer/deadline.hpp"

namespace {

using durad_ui::account::Account;
using durad_ui::messages::MessageList;
using durad_ui::reading::ReadingPane;
using durad_ui::window::MailWindow;
using mail_fixture::box;
using mail_fixture::in_trouble;
using Denied = core_mail::account::Denied;
namespace session = core_mail::session;

core_mail::mail::Summary row(std::string id, std::vector<std::string> in = {}) {
    core_mail::mail::Summary s;
    s.id = std::move(id);
    s.received_at = "2026-12-19T10:00:00Z";
    for (auto& m : in)
        s.mailbox_ids[m] = true;
    return s;
}

struct Shown {
    std::optional<std::string> account; // the shown folder's account id
    std::optional<std::string> folder;
};

Shown shown(mail_fixture::Mail& m, const gui::Entity<MailWindow>& w) {
    const MailWindow& win = w.read(m.app());
    if (!win.current_folder)
        return {};
    return {win.current_folder->first.read(m.app()).id, win.current_folder->second};
}

std::optional<std::string> note(mail_fixture::Mail& m, const gui::Entity<MailWindow>& w) {
    return w.read(m.app()).list.read(m.app()).note;
}

template <class F> void update(mail_fixture::Mail& m, const gui::Entity<MailWindow>& w, F&& f) {
    w.update(m.app(), [&](MailWindow& win, MailWindow::Cx& cx) { f(win, cx); });
    m.test.run_until_parked();
}

void fill_list(mail_fixture::Mail& m, const gui::Entity<MailWindow>& w, std::vector<core_mail::mail::Summary> rows,
               std::optional<std::size_t> selected = std::nullopt) {
    w.read(m.app()).list.update(m.app(), [&](MessageList& l, gui::Context<MessageList>&) {
        l.set_rows(std::move(rows));
        l.selected = selected;
    });
}

TEST(MailWindowAccounts, TheFirstInboxOpensWhenFoldersArrive) {
    mail_fixture::Mail m;
    auto empty = m.quiet("a");
    auto other = m.with_folders("b", {box("b-sent", "sent"), box("b-in", "inbox")});
    auto w = m.mail_window({empty, other});
    EXPECT_EQ(shown(m, w).folder, "b-in") << "the first account with an inbox";
    const MessageList& list = w.read(m.app()).list.read(m.app());
    EXPECT_EQ(list.folder->id, "b-in");
    EXPECT_TRUE(list.account && *list.account == other);

    // A window over accounts without folders waits for their first list.
    auto late = m.quiet("c");
    auto w2 = m.mail_window({late});
    EXPECT_FALSE(shown(m, w2).folder);
    m.apply(late, session::event::Mailboxes{{box("c-in", "Inbox"), box("c-in2", "inbox")}});
    EXPECT_EQ(shown(m, w2).folder, "c-in2") << "only the exact role counts";
    // A later folder list of another account leaves the shown folder alone.
    m.apply(other, session::event::Synced{{box("b-in", "inbox")}, {true, false, false}});
    EXPECT_EQ(shown(m, w2).folder, "c-in2");
}

TEST(MailWindowAccounts, AddingReplacesTheSameIdAndRemovingClearsWhatItShowed) {
    mail_fixture::Mail m;
    auto a = m.with_folders("a", {box("a-in", "inbox")});
    auto b = m.with_folders("b", {box("b-in", "inbox")});
    auto w = m.mail_window({a, b});
    ASSERT_EQ(shown(m, w).account, "a");

    // The same account signed in again: the old entry goes, and its folder
    // with it; the first inbox is now the other account's. The account page's
    // choice follows its account to its new place.
    auto a2 = m.with_folders("a", {box("a2-in", "inbox")});
    update(m, w, [&](MailWindow& win, MailWindow::Cx& cx) {
        win.selected_account = 0;
        win.add_account(a2, cx);
    });
    const MailWindow& win = w.read(m.app());
    ASSERT_EQ(win.accounts.size(), 2u);
    EXPECT_TRUE(win.accounts[0] == b && win.accounts[1] == a2);
    EXPECT_EQ(shown(m, w).account, "b");
    EXPECT_EQ(win.selected_account, 1u) << "the page's choice fell on another account";

    // Removing the shown account clears the pane and the list; the chosen
    // account stays chosen.
    win.reading.update(m.app(), [&](ReadingPane& p, gui::Context<ReadingPane>& pc) { p.open(b, "m1", pc); });
    update(m, w, [&](MailWindow& mw, MailWindow::Cx& cx) { mw.remove_account("b", cx); });
    EXPECT_EQ(win.selected_account, 0u);
    EXPECT_EQ(shown(m, w).account, "a") << "the next first inbox";
    EXPECT_FALSE(win.reading.read(m.app()).shown());

    update(m, w, [&](MailWindow& mw, MailWindow::Cx& cx) { mw.remove_account("a", cx); });
    EXPECT_FALSE(win.selected_account) << "the chosen account went";
    EXPECT_TRUE(win.accounts.empty());
    EXPECT_FALSE(shown(m, w).folder);
    const MessageList& list = win.list.read(m.app());
    EXPECT_FALSE(list.folder);
    EXPECT_FALSE(list.account);
    EXPECT_FALSE(note(m, w));

    // An account that is gone announces nothing any more.
    m.apply(b, in_trouble(Denied::Kind::NoAnswer));
    EXPECT_FALSE(note(m, w));
}

TEST(MailWindowNote, TheTroubleOfTheShownAccountElseOfTheFirst) {
    mail_fixture::Mail m;
    auto a = m.quiet("a");
    auto b = m.quiet("b");
    auto w = m.mail_window({a, b});
    EXPECT_FALSE(note(m, w));

    m.apply(b, in_trouble(Denied::Kind::NoAnswer));
    EXPECT_EQ(note(m, w), "Server neodpovídá") << "no folder shown: the first account in trouble";
    m.apply(a, in_trouble(Denied::Kind::Expired));
    EXPECT_EQ(note(m, w), "Přihlášení vypršelo");

    // Once a's inbox is shown, only a's status counts.
    m.apply(a, session::event::Mailboxes{{box("a-in", "inbox")}});
    m.apply(a, session::Status{session::Status::Kind::Ready, std::nullopt});
    EXPECT_EQ(shown(m, w).account, "a");
    EXPECT_FALSE(note(m, w)) << "b's trouble is not a's";
    m.apply(a, in_trouble(Denied::Kind::Answered));
    EXPECT_EQ(note(m, w), "Server odpověděl 0");
    // Another account's announcement refreshes the note as well.
    w.read(m.app()).list.update(m.app(), [](MessageList& l, gui::Context<MessageList>& lc) { l.set_note(std::nullopt, lc); });
    m.apply(b, session::event::Outbox{2});
    EXPECT_EQ(note(m, w), "Server odpověděl 0");
}

TEST(MailWindowSelection, TheCurrentMessageAndItsFolder) {
    mail_fixture::Mail m;
    auto a = m.with_folders("a", {box("a-in", "inbox"), box("a-arch", "archive")});
    auto b = m.with_folders("b", {box("b-in", "inbox"), box("b-x", std::nullopt)});
    auto w = m.mail_window({a, b});
    const MailWindow& win = w.read(m.app());
    EXPECT_FALSE(win.current_message(m.app())) << "nothing selected";

    // One folder shown: its own record, whatever the row says it lies in.
    fill_list(m, w, {row("m1", {"a-arch"})}, 0);
    auto current = win.current_message(m.app());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->message_id, "m1");
    EXPECT_TRUE(current->account == a);
    EXPECT_EQ(current->mailbox.id, "a-in");

    // Search hits over every account: the owner's first known folder.
    fill_list(m, w, {row("h1", {"b-q", "b-x"}), row("h2", {"zz"}), row("h3", {"b-in"})}, 0);
    win.list.update(m.app(), [](MessageList& l, gui::Context<MessageList>&) {
        l.owners = {{"h1", "b"}, {"h2", "b"}, {"h3", "gone"}};
    });
    current = win.current_message(m.app());
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->account == b);
    EXPECT_EQ(current->mailbox.id, "b-x");
    win.list.update(m.app(), [](MessageList& l, gui::Context<MessageList>&) { l.selected = 1; });
    EXPECT_FALSE(win.current_message(m.app())) << "no folder of the hit is known";
    win.list.update(m.app(), [](MessageList& l, gui::Context<MessageList>&) { l.selected = 2; });
    EXPECT_FALSE(win.current_message(m.app())) << "the owner is no longer shown";
    win.list.update(m.app(), [](MessageList& l, gui::Context<MessageList>&) { l.selected = 7; });
    EXPECT_FALSE(win.current_message(m.app())) << "a selection past the rows";
}

TEST(MailWindowSelection, StepsOpenRowsAndDroppingMovesOn) {
    mail_fixture::Mail m;
    auto a = m.with_folders("a", {box("a-in", "inbox")});
    auto w = m.mail_window({a});
    const MailWindow& win = w.read(m.app());
    const auto pane = [&] { return win.reading.read(m.app()).shown(); };
    fill_list(m, w, {row("m1"), row("m2"), row("m3")});

    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { durad_ui::window::on_open_selected(mw, -1, cx); });
    EXPECT_EQ(pane(), "m1") << "a step back with nothing selected selects the first row";
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { durad_ui::window::on_open_selected(mw, -1, cx); });
    EXPECT_EQ(pane(), "m1");
    for (int i = 0; i < 4; ++i)
        update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { durad_ui::window::on_open_selected(mw, 1, cx); });
    EXPECT_EQ(pane(), "m3") << "the steps stop at the last row";
    EXPECT_EQ(win.list.read(m.app()).selected, 2u);

    // The row whose message the pane holds and last asked for is not
    // opened again; one whose load failed (the pane still holds the message
    // before it) is.
    const auto generation = [&] { return win.reading.read(m.app()).generation; };
    const auto holding = [&](const char* id) {
        win.reading.update(m.app(), [id](ReadingPane& p, gui::Context<ReadingPane>&) {
            p.message = core_mail::mail::Message{};
            p.message->summary.id = id;
        });
    };
    holding("m3");
    auto before = generation();
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.open_selected(cx); });
    EXPECT_EQ(generation(), before) << "kept, not reloaded";
    // Still shown while the load of another row runs: back on it, the row
    // is asked for again, or that other load would land under its selection.
    win.reading.update(m.app(), [](ReadingPane& p, gui::Context<ReadingPane>&) { p.message_id = "m2"; });
    before = generation();
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.open_selected(cx); });
    EXPECT_GT(generation(), before) << "the other row's load would have shown";
    EXPECT_EQ(pane(), "m3");
    holding("m2");
    before = generation();
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.open_selected(cx); });
    EXPECT_GT(generation(), before) << "asked for again";
    EXPECT_EQ(pane(), "m3");

    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.drop_message("m2", cx); });
    EXPECT_EQ(pane(), "m3") << "the row that followed";
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.drop_message("m3", cx); });
    EXPECT_EQ(pane(), "m1") << "the new last row";
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.drop_message("m1", cx); });
    EXPECT_FALSE(pane()) << "the folder is empty";
}

// Hits of a search over every account: the row that takes a dropped row's
// place opens under its own account, and an answer goes out from the
// account of the message the pane shows, not from the selected row's while
// that row's load runs.
TEST(MailWindowSelection, HitsOfTwoAccountsKeepTheirOwnAccounts) {
    mail_fixture::Mail m;
    kit::init(m.app()); // for the compose window
    auto a = m.with_folders("a", {box("a-in", "inbox")});
    auto b = m.with_folders("b", {box("b-in", "inbox")});
    auto w = m.mail_window({a, b});
    const MailWindow& win = w.read(m.app());
    fill_list(m, w, {row("h1", {"a-in"}), row("h2", {"b-in"})}, 0);
    win.list.update(m.app(), [](MessageList& l, gui::Context<MessageList>&) { l.owners = {{"h1", "a"}, {"h2", "b"}}; });
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.drop_message("h1", cx); });
    const ReadingPane& pane = win.reading.read(m.app());
    EXPECT_EQ(pane.shown(), "h2");
    ASSERT_TRUE(pane.account);
    EXPECT_EQ(pane.account->read(m.app()).id, "b") << "the hit opened under the shown folder's account";

    // The pane still shows a's message while b's row is selected.
    win.reading.update(m.app(), [&](ReadingPane& p, gui::Context<ReadingPane>&) {
        p.account = a;
        p.message = core_mail::mail::Message{};
        p.message->summary.id = "a1";
    });
    const auto before = m.app().windows();
    durad_ui::compose::open_from_view(win, durad_ui::compose::Kind::Reply, m.app());
    m.test.run_until_parked();
    std::optional<gui::WindowId> opened;
    for (gui::WindowId id : m.app().windows())
        if (std::find(before.begin(), before.end(), id) == before.end())
            opened = id;
    ASSERT_TRUE(opened) << "no compose window opened";
    const auto compose = *std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(
        m.app().window(*opened)->root_holder());
    EXPECT_EQ(compose.read(m.app()).account.read(m.app()).id, "a") << "answered from the selected row's account";
}

TEST(MailWindowSelection, TheInboxJumpAndOpeningAFolder) {
    mail_fixture::Mail m;
    auto a = m.with_folders("a", {box("a-sent", "sent")});
    auto b = m.with_folders("b", {box("b-in", "inbox"), box("b-sent", "sent")});
    auto w = m.mail_window({a, b});
    const MailWindow& win = w.read(m.app());
    update(m, w, [&](MailWindow& mw, MailWindow::Cx& cx) { mw.open_folder(a, box("a-sent", "sent"), cx); });
    EXPECT_EQ(shown(m, w).folder, "a-sent");
    win.reading.update(m.app(), [&](ReadingPane& p, gui::Context<ReadingPane>& pc) { p.open(a, "m1", pc); });
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.go_to_inbox(cx); });
    EXPECT_EQ(shown(m, w).folder, "b-in") << "a has none: the first account that has one";
    EXPECT_FALSE(win.reading.read(m.app()).shown()) << "a new folder clears the pane";
    update(m, w, [&](MailWindow& mw, MailWindow::Cx& cx) { mw.open_folder(b, box("b-sent", "sent"), cx); });
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.go_to_inbox(cx); });
    EXPECT_EQ(shown(m, w).folder, "b-in") << "the shown folder's own account first";
    // Jumping to the inbox already shown starts it without a selection, as
    // a click on its folder row does.
    win.list.update(m.app(), [](MessageList& l, gui::Context<MessageList>&) { l.selected = 0; });
    update(m, w, [](MailWindow& mw, MailWindow::Cx& cx) { mw.go_to_inbox(cx); });
    EXPECT_FALSE(win.list.read(m.app()).selected);
}

TEST(MailWindowSearch, TheFieldSearchesFromTwoTypedCharactersOrOnEnter) {
    mail_fixture::Mail m;
    auto a = m.with_folders("a", {box("a-in", "inbox")});
    auto w = m.mail_window({a});
    const MailWindow& win = w.read(m.app());
    const auto query = [&] { return win.list.read(m.app()).query; };
    const auto type = [&](std::string text, kit::InputEvent::Kind kind = kit::InputEvent::Kind::Change) {
        win.search.update(m.app(), [&](kit::InputState& s, gui::Context<kit::InputState>& sc) {
            s.set_value(text, sc);
            sc.emit(kit::InputEvent{kind});
        });
        m.test.run_until_parked();
    };
    EXPECT_EQ(win.search.read(m.app()).placeholder(), "Hledat");
    using Kind = kit::InputEvent::Kind;
    // Each row types its text after the one above it; the characters are
    // counted as typed, spaces among them, and the list searches for the
    // text trimmed.
    struct Case {
        const char* typed;
        Kind kind;
        std::optional<std::string> query;
        const char* why;
    };
    for (const Case& c : {
             Case{"ř", Kind::Change, std::nullopt, "one character is not enough"},
             Case{"řa", Kind::Change, "řa", "two characters search"},
             Case{"ř", Kind::Change, "řa", "one character keeps the search"},
             Case{"", Kind::Change, std::nullopt, "an empty text clears it"},
             Case{" a", Kind::Change, "a", "a space before counts"},
             Case{"", Kind::Change, std::nullopt, "cleared"},
             Case{"a ", Kind::Change, "a", "and one after"},
             Case{"", Kind::Change, std::nullopt, "cleared again"},
             Case{" ", Kind::Change, std::nullopt, "one space is one character"},
             Case{" ab ", Kind::Change, "ab", "the list trims the text"},
             Case{"", Kind::Change, std::nullopt, "cleared once more"},
             Case{"x", Kind::PressEnter, "x", "Enter searches whatever is typed"},
         }) {
        type(c.typed, c.kind);
        EXPECT_EQ(query(), c.query) << c.why << " (typed \"" << c.typed << "\")";
    }
}

// F9 asks every account's session to synchronise now: a refused session
// tries again at once instead of after its wait.
TEST(MailWindowSync, SendReceiveReachesEverySession) {
    mail_fixture::Mail m;
    std::vector<std::shared_ptr<mail_fixture::Refused>> refused;
    std::vector<gui::Entity<Account>> accounts;
    for (const char* id : {"a", "b"}) {
        refused.push_back(std::make_shared<mail_fixture::Refused>(Denied{}));
        accounts.push_back(m.app().new_entity<Account>([&](gui::Context<Account>& cx) {
            return Account::create(id, id, refused.back(), m.cache, cx);
        }));
    }
    auto w = m.mail_window(accounts);
    ASSERT_TRUE(m.test.run_until([&] { return refused[0]->asked == 1 && refused[1]->asked == 1; }));
    w.read(m.app()).send_receive(m.app());
    EXPECT_TRUE(m.test.run_until([&] { return refused[0]->asked == 2 && refused[1]->asked == 2; }, test_peer::time_left()));
}

} // namespace

namespace {

// The pane's shown HTML follows its pictures switch: network pictures stay
// out until allowed, inline ones point at the pane's addresses.
TEST(ReadingPaneHtml, ShownAgainWithThePicturesSwitch) {
    mail_fixture::Mail m;
    auto a = m.quiet("a");
    auto pane = m.app().new_entity<ReadingPane>([](gui::Context<ReadingPane>&) { return ReadingPane{}; });
    const auto show = [&](bool pictures) {
        pane.update(m.app(), [&](ReadingPane& p, gui::Context<ReadingPane>&) {
            p.show_pictures = pictures;
            p.refresh_html();
        });
        return pane.read(m.app());
    };
    EXPECT_TRUE(show(false).html.empty()) << "no open message";

    pane.update(m.app(), [&](ReadingPane& p, gui::Context<ReadingPane>& pc) {
        p.open(a, "m1", pc);
        core_mail::mail::Message msg;
        msg.html = "<p>Ahoj<img src=\"https://pictures.example.test/a.png\"><img src=\"cid:logo\"></p>";
        p.message = msg;
        p.pictures = std::make_shared<const std::map<std::string, std::string>>(
            std::map<std::string, std::string>{{"logo", "data:image/png;base64,AAAA"}});
    });
    const ReadingPane& held = show(false);
    ASSERT_FALSE(held.html.empty());
    EXPECT_TRUE(held.held_back);
    EXPECT_EQ(held.html.find("pictures.example.test"), std::string::npos);
    EXPECT_NE(held.html.find("data:image/png;base64,AAAA"), std::string::npos);
    const ReadingPane& allowed = show(true);
    EXPECT_FALSE(allowed.held_back);
    EXPECT_NE(allowed.html.find("pictures.example.test"), std::string::npos);
}

} // namespace
