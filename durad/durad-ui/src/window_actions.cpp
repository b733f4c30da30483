// The mail window's commands on the current message: keywords, moves,
// archiving, deletion, and the compose windows they open. Each changes the
// screen at once and leaves the server's part to an operation on the mail
// runtime, after which the account synchronises.
#include <deque>

#include <kit/dialog.hpp>

#include "core_mail/actions.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/window.hpp"

namespace durad_ui::window {

namespace {

using ListCx = gui::Context<messages::MessageList>;
using PaneCx = gui::Context<reading::ReadingPane>;
using core_mail::mail::Mailbox;

constexpr const char* kOutbox = "outbox";

const Mailbox* with_role(const account::Account& a, std::string_view role) {
    return account::first_with_role(a.mailboxes, role);
}

bool connected(const account::Account& a) { return a.status.kind == core_mail::session::Status::Kind::Ready; }

} // namespace

// The label operations of one window run one after another, in the order
// chosen: run side by side, an earlier choice could reach the server after a
// later one and undo what the user chose last.
struct LabelQueue {
    struct Job {
        std::optional<core_mail::mail::Backend> backend;
        core_mail::cache::Cache cache;
        std::string account;
        std::string id;
        std::vector<core_mail::labels::Change> changes;
        core_mail::session::Session session;
    };
    std::deque<Job> waiting;
    bool busy = false;

    // Starts the first waiting job unless one runs; its end starts the next.
    static void next(const std::shared_ptr<LabelQueue>& q, gui::App& app) {
        if (q->busy || q->waiting.empty())
            return;
        Job job = std::move(q->waiting.front());
        q->waiting.pop_front();
        q->busy = true;
        auto join = runtime::Runtime::global(app).spawn(
            [backend = std::move(job.backend), cache = std::move(job.cache), account = std::move(job.account),
             id = std::move(job.id), changes = std::move(job.changes)] {
                // No folder goes with the id: an IMAP id names its folder, a
                // JMAP one needs none.
                return core_mail::labels::label(backend, cache, account, id, changes);
            });
        runtime::run<void>(app, join, [q, session = std::move(job.session)](runtime::Outcome<void> done, gui::App& a) {
            detail::after(session, done ? nullptr : &done.error());
            q->busy = false;
            next(q, a);
        }).detach();
    }
};

void on_label_selected(MailWindow& w, const std::string& keyword, LabelMode mode, MailWindow::Cx& cx) {
    const messages::MessageList& l = w.list.read(cx.app);
    if (!l.selected || *l.selected >= l.rows.size())
        return;
    bool on = mode == LabelMode::Set;
    if (mode == LabelMode::Toggle)
        on = l.rows[*l.selected].keywords.count(keyword) == 0;
    w.label_selected({core_mail::labels::Change{keyword, on}}, cx);
}

void MailWindow::label_selected(std::vector<core_mail::labels::Change> changes, Cx& cx) {
    auto current = current_message(cx.app);
    if (!current)
        return;
    list.update(cx.app, [&](messages::MessageList& l, ListCx& lc) {
        for (core_mail::mail::Summary& row : l.rows) {
            if (row.id != current->message_id)
                continue;
            for (const auto& change : changes)
                if (change.on)
                    row.keywords[change.keyword] = true;
                else
                    row.keywords.erase(change.keyword);
        }
        lc.notify();
    });
    const account::Account& a = current->account.read(cx.app);
    if (!labels)
        labels = std::make_shared<LabelQueue>();
    labels->waiting.push_back({a.backend, a.cache, a.id, current->message_id, std::move(changes), a.session});
    LabelQueue::next(labels, cx.app);
}

void MailWindow::move_to(const Mailbox& target, Cx& cx) {
    auto current = current_message(cx.app);
    if (!current)
        return;
    const std::string& from = current->mailbox.id;
    if (from == target.id || from == kOutbox || target.id == kOutbox)
        return;
    const account::Account& a = current->account.read(cx.app);
    if (!a.backend)
        return;
    // Copied first: dropping the row redraws nothing, but the account is
    // read again below.
    const core_mail::mail::Backend backend = *a.backend;
    const core_mail::session::Session session = a.session;
    drop_message(current->message_id, cx);
    refresh(cx.app, move_task(runtime::Runtime::global(cx.app), backend, {current->message_id}, from, target.id),
            session);
}

void MailWindow::archive_selected(Cx& cx) {
    auto current = current_message(cx.app);
    if (!current)
        return;
    if (const Mailbox* archive = with_role(current->account.read(cx.app), "archive")) {
        const Mailbox target = *archive;
        move_to(target, cx);
    }
}

void MailWindow::delete_selected(gui::Window& window, Cx& cx) {
    auto current = current_message(cx.app);
    if (!current)
        return;
    const account::Account& a = current->account.read(cx.app);
    if (current->mailbox.id == kOutbox) {
        auto removal = runtime::Runtime::global(cx.app).spawn(
            [cache = a.cache, account = a.id, id = current->message_id] {
                return core_mail::outbox::remove(cache, account, id);
            });
        drop_message(current->message_id, cx);
        // The session sends what stays queued and publishes the outbox anew,
        // asked only once the removal went: after a failed one its outbox
        // pass would send the message the user just deleted.
        runtime::run<void>(cx.app, removal, [owner = current->account](runtime::Outcome<void> removed, gui::App& app) {
            if (removed)
                owner.read(app).send_outbox();
        }).detach();
        return;
    }
    if (const Mailbox* trash = with_role(a, "trash"); trash && trash->id != current->mailbox.id) {
        const Mailbox target = *trash;
        move_to(target, cx);
        return;
    }
    auto self = cx.weak_entity();
    kit::confirm(window, cx.app, "", "Odstranit zprávu trvale?", "Odstranit",
                 [self, owner = current->account, id = current->message_id](gui::Window&, gui::App& app) {
                     (void)self.update(app, [&](MailWindow& mw, Cx& c) { mw.delete_for_good(owner, id, c); });
                 },
                 true);
}

void MailWindow::delete_for_good(const AccountHandle& owner, const std::string& id, Cx& cx) {
    const account::Account& a = owner.read(cx.app);
    if (!a.backend)
        return;
    const core_mail::mail::Backend backend = *a.backend;
    const core_mail::session::Session session = a.session;
    drop_message(id, cx);
    auto gone = runtime::Runtime::global(cx.app).spawn(
        [backend, ids = std::vector<std::string>{id}] { return detail::logged_text(core_mail::mail::destroy(backend, ids)); });
    refresh(cx.app, gone, session);
}

std::optional<MailWindow::AccountHandle> MailWindow::writing_account(gui::App& app) const {
    std::optional<AccountHandle> from;
    const std::optional<AccountHandle> shown =
        current_folder ? std::optional<AccountHandle>(current_folder->first) : std::nullopt;
    if (shown && connected(shown->read(app)))
        from = shown;
    for (const AccountHandle& a : accounts)
        if (!from && connected(a.read(app)))
            from = a;
    if (!from)
        from = shown;
    if (!from && !accounts.empty())
        from = accounts.front();
    return from;
}

void MailWindow::new_mail(Cx& cx) {
    if (const auto from = writing_account(cx.app))
        compose::open(*from, compose::Kind::New, std::nullopt, std::nullopt, cx.app);
}

void MailWindow::filter_list(ListFilter filter, bool on, Cx& cx) {
    list.update(cx.app, [&](messages::MessageList& l, ListCx& lc) {
        // The selection goes with the pane the filter empties, so that a
        // highlighted row never stands beside an empty pane.
        l.selected.reset();
        if (filter == ListFilter::Unread)
            l.set_unread_only(on, lc);
        else
            l.set_flagged_only(on, lc);
        lc.notify();
    });
    reading.update(cx.app, [](reading::ReadingPane& p, PaneCx& pc) { p.clear(pc); });
    cx.notify();
}

RowMenuState MailWindow::prepare_row_menu(const std::string& id, Cx& cx) {
    RowMenuState state;
    state.window = cx.weak_entity();
    const messages::MessageList& l = list.read(cx.app);
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < l.rows.size() && !at; ++i)
        if (l.rows[i].id == id)
            at = i;
    if (!at)
        return state;
    for (std::size_t s = 0; s < l.sections.size(); ++s)
        if (*at >= l.sections[s].start && *at < l.sections[s].end) {
            list.update(cx.app, [&](messages::MessageList& ml, ListCx& lc) { ml.select(s, *at - ml.sections[s].start, lc); });
            break;
        }
    open_selected(cx);
    const messages::MessageList& after = list.read(cx.app);
    if (!after.selected || *after.selected >= after.rows.size())
        return state;
    state.seen = after.rows[*after.selected].seen() ? RowMenuState::Seen::Read : RowMenuState::Seen::Unread;
    if (auto current = current_message(cx.app))
        state.archivable = with_role(current->account.read(cx.app), "archive") != nullptr;
    return state;
}

} // namespace durad_ui::window

namespace durad_ui::compose {

void open_from_view(const window::MailWindow& w, Kind kind, gui::App& app, const std::string* only) {
    auto current = w.current_message(app);
    const reading::ReadingPane& pane = w.reading.read(app);
    if (!current || !pane.message || !pane.account)
        return;
    if (only && pane.message->summary.id != *only)
        return;
    // From the account of the message answered: while the selected row's
    // load runs, the pane still shows a message that may be another
    // account's (a hit of a search over every account).
    compose::open(*pane.account, kind, *pane.message, std::nullopt, app);
}

} // namespace durad_ui::compose
