// The mail window's construction, its handlers of the views' events and the
// accounts it shows.
#include "durad_ui/window.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include "core_mail/actions.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/menus.hpp"
#include "durad_ui/ui.hpp"
#include "kit/input.hpp"
#include "richtext/editor.hpp"

namespace durad_ui::window::detail {

void after(const core_mail::session::Session& session, const std::string* failure) {
    // A session that has ended refuses the command; nothing is to be done.
    (void)session.send(core_mail::session::Command::Synchronise);
    if (failure)
        SEVO_WARN("durad_ui::window", "a mail action failed: " + *failure);
}

core_base::Result<void, std::string> logged_text(core_base::Result<void, core_mail::Error> done) {
    if (!done)
        return core_base::err(done.error().text());
    return {};
}

} // namespace durad_ui::window::detail

namespace durad_ui::window {

namespace {

using account::Account;
using account::AccountEvent;
using Cx = MailWindow::Cx;

// The search field: an empty text ends the search, one character is not
// enough to start one, spaces counted as characters (Enter searches for
// whatever is typed).
void on_search_input(MailWindow& w, const kit::InputEvent& e, Cx& cx) {
    const std::string text = ui::input_text(w.search.read(cx.app));
    std::optional<std::string> wanted;
    if (e.kind == kit::InputEvent::Kind::PressEnter) {
        wanted = text;
    } else if (e.kind == kit::InputEvent::Kind::Change) {
        if (!text.empty() && core_base::text::utf8_count(text) < 2)
            return;
        if (!text.empty())
            wanted = text;
    } else {
        return;
    }
    w.list.update(cx.app, [&](messages::MessageList& l, gui::Context<messages::MessageList>& lc) {
        l.search(std::move(wanted), lc);
    });
}

void on_reading_event(MailWindow& w, const reading::ReadingEvent& e, Cx& cx) {
    using Kind = reading::ReadingEvent::Kind;
    if (e.kind == Kind::Seen) {
        w.list.update(cx.app, [&](messages::MessageList& l, gui::Context<messages::MessageList>& lc) {
            l.mark(e.value, "$seen", lc);
        });
        // The read changed the folder's unread count at the server: the
        // session's pass brings the counts of every folder, not only those
        // the server tells of by itself (the inbox's alone followed a read,
        // the other folders' stayed stale for a minute and more).
        if (const auto& shown = w.reading.read(cx.app).account)
            shown->read(cx.app).synchronise();
    } else if (e.kind == Kind::Answered) {
        // An answered invitation goes to the Trash from where it lay when
        // answered (the user may have gone to another folder or account
        // since), unless it lies in the Trash already.
        std::optional<MailWindow::AccountHandle> owner = e.account;
        std::optional<std::string> from = e.folder;
        if (w.current_folder && (!owner || !from)) {
            owner = w.current_folder->first;
            from = w.current_folder->second;
        }
        if (!owner || !from) return;
        const Account& a = owner->read(cx.app);
        const core_mail::mail::Mailbox* trash = account::first_with_role(a.mailboxes, "trash");
        if (!a.backend || !trash || trash->id == *from) return;
        refresh(cx.app, move_task(runtime::Runtime::global(cx.app), *a.backend, {e.value}, *from, trash->id), a.session);
        const auto& rows = w.list.read(cx.app).rows;
        if (std::any_of(rows.begin(), rows.end(), [&](const core_mail::mail::Summary& r) { return r.id == e.value; }))
            w.drop_message(e.value, cx);
    } else if (e.kind == Kind::Compose) {
        // A link to an address writes from the shown folder's account; with
        // no folder shown there is no account it plainly belongs to.
        if (w.current_folder)
            compose::open(w.current_folder->first, compose::Kind::New, std::nullopt, e.value, cx.app);
    }
}

// A person picked in the people view: a new message to them from the
// view's account, else the first one.
void on_people_event(MailWindow& w, const people::PeopleEvent& e, Cx& cx) {
    const auto& shown = w.people.read(cx.app).account;
    if (shown)
        compose::open(*shown, compose::Kind::New, std::nullopt, e.address, cx.app);
    else if (!w.accounts.empty())
        compose::open(w.accounts.front(), compose::Kind::New, std::nullopt, e.address, cx.app);
}

void on_list_event(MailWindow& w, const messages::ListEvent& e, Cx& cx) {
    if (e.kind == messages::ListEvent::Kind::Select || e.kind == messages::ListEvent::Kind::Confirm)
        w.open_selected(cx);
}

bool same_account(const MailWindow::AccountHandle& a, const std::string& id, gui::App& app) {
    return a.read(app).id == id;
}

// The account chosen on the account page, by id: the index alone would fall
// on another account once the list changes, while the signature editor
// still holds the chosen one's, and "Uložit" would store it as that other
// account's.
std::optional<std::string> chosen_id(const MailWindow& w, gui::App& app) {
    if (auto chosen = w.chosen_account())
        return chosen->read(app).id;
    return std::nullopt;
}

void choose_again(MailWindow& w, const std::optional<std::string>& id, gui::App& app) {
    w.selected_account.reset();
    if (!id)
        return;
    for (std::size_t i = 0; i < w.accounts.size(); ++i)
        if (same_account(w.accounts[i], *id, app))
            w.selected_account = i;
}

} // namespace

MailWindow MailWindow::create(std::vector<AccountHandle> accounts, gui::Window&, Cx& cx) {
    return create(std::move(accounts), cx);
}

MailWindow MailWindow::create(std::vector<AccountHandle> accounts, Cx& cx) {
    MailWindow w;
    w.list = cx.new_entity<messages::MessageList>([](gui::Context<messages::MessageList>&) { return messages::MessageList{}; });
    w.reading = cx.new_entity<reading::ReadingPane>([](gui::Context<reading::ReadingPane>&) { return reading::ReadingPane{}; });
    kit::InputOptions search_options;
    search_options.placeholder = "Hledat";
    w.search = kit::InputState::create(cx.app, search_options);
    w.subscriptions.push_back(cx.subscribe<messages::ListEvent>(
        w.list, [](MailWindow& self, const messages::ListEvent& e, Cx& c) { on_list_event(self, e, c); }));
    w.subscriptions.push_back(cx.subscribe<reading::ReadingEvent>(
        w.reading, [](MailWindow& self, const reading::ReadingEvent& e, Cx& c) { on_reading_event(self, e, c); }));
    w.subscriptions.push_back(cx.subscribe<kit::InputEvent>(
        w.search, [](MailWindow& self, const kit::InputEvent& e, Cx& c) { on_search_input(self, e, c); }));
    install_row_menu(w, cx);
    w.accounts = std::move(accounts);
    for (const AccountHandle& a : w.accounts)
        w.watch_account(a, cx);
    w.signature = cx.new_entity<richtext::RichText>(
        [](gui::Context<richtext::RichText>& c) { return richtext::RichText(c.app); });
    w.people = cx.new_entity<people::PeopleView>([](gui::Context<people::PeopleView>& pc) { return people::PeopleView::create(pc); });
    w.subscriptions.push_back(cx.subscribe<people::PeopleEvent>(
        w.people, [](MailWindow& self, const people::PeopleEvent& e, Cx& c) { on_people_event(self, e, c); }));
    w.open_first_inbox(cx);
    return w;
}

void MailWindow::watch_account(const AccountHandle& account, Cx& cx) {
    subscriptions.push_back(cx.subscribe<AccountEvent>(
        account, [account = account.downgrade()](MailWindow& self, const AccountEvent& e, Cx& c) {
            // The account emitted the event, so it still lives.
            if (auto a = account.upgrade())
                on_account_event(self, *a, e, c);
        }));
    // The shown folder's page that the server failed to give is asked for
    // again once the account is connected and has news (a pass ended, its
    // state changed): the account's events alone can all come before the
    // connection takes a page again, and the list would then stay failed,
    // its folder never called current, until the user clicked it.
    subscriptions.push_back(cx.observe(account, [account = account.downgrade()](MailWindow& self, Cx& c) {
        auto a = account.upgrade();
        if (!a || !self.current_folder || self.current_folder->first != *a)
            return;
        if (a->read(c.app).status.kind != core_mail::session::Status::Kind::Ready)
            return;
        self.list.update(c.app, [](messages::MessageList& l, gui::Context<messages::MessageList>& lc) {
            if (l.server_failed && !l.server_pending)
                l.refresh(lc);
        });
    }));
}

void on_account_event(MailWindow& w, const MailWindow::AccountHandle& account, AccountEvent event, Cx& cx) {
    // The folder list comes with its own Mailboxes event, so a change of
    // status alone opens nothing.
    if (event == AccountEvent::Mailboxes)
        w.open_first_inbox(cx);
    if (event == AccountEvent::Messages && w.current_folder && w.current_folder->first == account)
        w.list.update(cx.app, [](messages::MessageList& l, gui::Context<messages::MessageList>& lc) { l.refresh(lc); });
    // The outbox's news (a refusal kept) reaches a queued message's pane too.
    if (event == AccountEvent::Messages && w.reading.read(cx.app).account == account)
        w.reading.update(cx.app, [](reading::ReadingPane& p, gui::Context<reading::ReadingPane>& pc) {
            p.refresh_refusal(pc);
        });
    w.refresh_note(cx);
    cx.notify();
}

void MailWindow::add_account(AccountHandle account, Cx& cx) {
    watch_account(account, cx);
    const std::string id = account.read(cx.app).id;
    const std::optional<std::string> chosen = chosen_id(*this, cx.app);
    std::erase_if(accounts, [&](const AccountHandle& a) { return same_account(a, id, cx.app); });
    if (current_folder && same_account(current_folder->first, id, cx.app))
        current_folder.reset();
    accounts.push_back(std::move(account));
    choose_again(*this, chosen, cx.app);
    open_first_inbox(cx);
    refresh_note(cx);
    cx.notify();
}

void MailWindow::remove_account(const std::string& id, Cx& cx) {
    std::optional<std::string> chosen = chosen_id(*this, cx.app);
    if (chosen == id)
        chosen.reset();
    std::erase_if(accounts, [&](const AccountHandle& a) { return same_account(a, id, cx.app); });
    choose_again(*this, chosen, cx.app);
    if (current_folder && same_account(current_folder->first, id, cx.app)) {
        current_folder.reset();
        reading.update(cx.app, [](reading::ReadingPane& p, gui::Context<reading::ReadingPane>& pc) { p.clear(pc); });
        list.update(cx.app, [](messages::MessageList& l, gui::Context<messages::MessageList>& lc) { l.close(lc); });
    }
    open_first_inbox(cx);
    refresh_note(cx);
    cx.notify();
}

void MailWindow::open_first_inbox(Cx& cx) {
    if (current_folder)
        return;
    for (const AccountHandle& a : accounts)
        if (const auto* m = account::first_with_role(a.read(cx.app).mailboxes, "inbox")) {
            // open_folder reads the account again; copy the folder first.
            const core_mail::mail::Mailbox inbox = *m;
            const AccountHandle owner = a;
            open_folder(owner, inbox, cx);
            return;
        }
}

void MailWindow::refresh_note(Cx& cx) {
    std::optional<std::string> note;
    if (current_folder) {
        note = account::trouble_text(current_folder->first.read(cx.app).status);
    } else {
        for (const AccountHandle& a : accounts)
            if (auto text = account::trouble_text(a.read(cx.app).status)) {
                note = std::move(text);
                break;
            }
    }
    list.update(cx.app, [&](messages::MessageList& l, gui::Context<messages::MessageList>& lc) {
        l.set_note(std::move(note), lc);
    });
}

std::optional<MailWindow::AccountHandle> MailWindow::chosen_account() const {
    if (!selected_account || *selected_account >= accounts.size())
        return std::nullopt;
    return accounts[*selected_account];
}

void MailWindow::send_receive(gui::App& app) const {
    for (const AccountHandle& a : accounts)
        a.update(app, [](account::Account& account, gui::Context<account::Account>& cx) { account.synchronise_asked(cx); });
}

runtime::Join<void> move_task(runtime::Runtime& rt, core_mail::mail::Backend backend, std::vector<std::string> ids,
                              std::string from, std::string to) {
    return rt.spawn([backend = std::move(backend), ids = std::move(ids), from = std::move(from), to = std::move(to)] {
        return detail::logged_text(core_mail::mail::move_messages(backend, ids, from, to));
    });
}

} // namespace durad_ui::window
