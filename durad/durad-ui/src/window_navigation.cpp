// What the mail window shows: the folder in the list, the message in the
// reading pane, and the steps between them.
#include <limits>

#include "durad_ui/window.hpp"


namespace durad_ui::window {

namespace {

using ListCx = gui::Context<messages::MessageList>;
using PaneCx = gui::Context<reading::ReadingPane>;

std::optional<core_mail::mail::Mailbox> inbox_of(const account::Account& a) {
    if (const core_mail::mail::Mailbox* inbox = account::first_with_role(a.mailboxes, "inbox"))
        return *inbox;
    return std::nullopt;
}

} // namespace

void MailWindow::open_folder(const AccountHandle& account, const core_mail::mail::Mailbox& mailbox, Cx& cx) {
    current_folder = std::make_pair(account, mailbox.id);
    reading.update(cx.app, [](reading::ReadingPane& p, PaneCx& pc) { p.clear(pc); });
    list.update(cx.app, [&](messages::MessageList& l, ListCx& lc) {
        l.open(account, mailbox, lc);
        lc.notify();
    });
    refresh_note(cx);
    cx.notify();
}

void MailWindow::go_to_folder(const AccountHandle& account, const core_mail::mail::Mailbox& mailbox, Cx& cx) {
    list.update(cx.app, [](messages::MessageList& l, ListCx& lc) {
        l.selected.reset();
        lc.notify();
    });
    open_folder(account, mailbox, cx);
}

std::optional<CurrentMessage> MailWindow::current_message(gui::App& app) const {
    const messages::MessageList& l = list.read(app);
    if (!l.selected || *l.selected >= l.rows.size())
        return std::nullopt;
    const core_mail::mail::Summary& row = l.rows[*l.selected];
    if (!l.folder)
        return std::nullopt;
    const auto owner = l.owner(row.id);
    if (!owner) {
        if (!current_folder)
            return std::nullopt;
        return CurrentMessage{row.id, current_folder->first, *l.folder};
    }
    // A hit of a search over every account: its own account, and the first
    // of its folders that account knows.
    for (const AccountHandle& a : accounts) {
        const account::Account& acc = a.read(app);
        if (acc.id != *owner)
            continue;
        for (const auto& [box, in] : row.mailbox_ids) {
            if (!in)
                continue;
            for (const core_mail::mail::Mailbox& m : acc.mailboxes)
                if (m.id == box)
                    return CurrentMessage{row.id, a, m};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void MailWindow::open_selected(Cx& cx) {
    auto current = current_message(cx.app);
    if (!current)
        return;
    // Nothing to do only while the pane holds this message and asks for no
    // other: a row whose load failed is asked for again, and so is one the
    // pane still shows while the load of another row runs (back to it
    // quickly, that other load would land under this row's selection).
    const reading::ReadingPane& pane = reading.read(cx.app);
    if (pane.message && pane.message->summary.id == current->message_id && pane.message_id == current->message_id)
        return;
    reading.update(cx.app, [&](reading::ReadingPane& p, PaneCx& pc) {
        p.open(current->account, current->message_id, pc);
    });
}

void on_open_selected(MailWindow& w, std::int64_t step, MailWindow::Cx& cx) {
    const messages::MessageList& l = w.list.read(cx.app);
    std::size_t target = 0;
    if (l.selected) {
        const std::uint64_t at = *l.selected;
        if (step < 0) {
            const std::uint64_t back = std::uint64_t(0) - static_cast<std::uint64_t>(step);
            if (back > at)
                return;
            target = static_cast<std::size_t>(at - back);
        } else {
            const auto forward = static_cast<std::uint64_t>(step);
            if (forward > std::numeric_limits<std::size_t>::max() - at)
                return;
            target = static_cast<std::size_t>(at + forward);
        }
    }
    std::optional<std::pair<std::size_t, std::size_t>> place;
    for (std::size_t i = 0; i < l.sections.size(); ++i)
        if (target >= l.sections[i].start && target < l.sections[i].end) {
            place = std::make_pair(i, target - l.sections[i].start);
            break;
        }
    if (!place)
        return;
    w.list.update(cx.app, [&](messages::MessageList& list, ListCx& lc) { list.select(place->first, place->second, lc); });
    w.open_selected(cx);
}

void MailWindow::drop_message(const std::string& id, Cx& cx) {
    list.update(cx.app, [&](messages::MessageList& l, ListCx& lc) {
        l.remove(id);
        lc.notify();
    });
    // The row that now holds the selection opens under its own account: in a
    // search over every account it may be another account's hit than the
    // shown folder's.
    const auto next = current_message(cx.app);
    reading.update(cx.app, [&](reading::ReadingPane& p, PaneCx& pc) {
        if (next)
            p.open(next->account, next->message_id, pc);
        else
            p.clear(pc);
    });
}

void MailWindow::go_to_inbox(Cx& cx) {
    if (current_folder)
        if (auto inbox = inbox_of(current_folder->first.read(cx.app))) {
            const AccountHandle owner = current_folder->first;
            go_to_folder(owner, *inbox, cx);
            return;
        }
    for (const AccountHandle& a : accounts)
        if (auto inbox = inbox_of(a.read(cx.app))) {
            const AccountHandle owner = a;
            go_to_folder(owner, *inbox, cx);
            return;
        }
}

} // namespace durad_ui::window
