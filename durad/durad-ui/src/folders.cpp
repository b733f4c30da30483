// The rows of the mail window's folder tree and the titles of its accounts.
#include "durad_ui/folders.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core_mail/account.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/account.hpp"

namespace durad_ui::folders {

std::string icon(const std::optional<std::string>& role) {
    struct Icon {
        const char* role;
        const char* icon;
    };
    static constexpr Icon icons[] = {
        {"inbox", "inbox"}, {"drafts", "pencil"}, {"sent", "send"},       {"outbox", "send"},
        {"junk", "shield-alert"}, {"trash", "trash"}, {"archive", "archive"},
    };
    if (role)
        for (const Icon& i : icons)
            if (*role == i.role)
                return i.icon;
    return "folder";
}

std::optional<kit::SidebarSuffix> badge(const core_mail::mail::Mailbox& mailbox) {
    const std::string role = mailbox.role.value_or("");
    if (role == "sent")
        return std::nullopt;
    // What waits to be dealt with counts whole; elsewhere what is unread.
    if (role == "drafts" || role == "junk" || role == "outbox") {
        if (mailbox.total_emails == 0)
            return std::nullopt;
        return kit::SidebarSuffix{"[" + std::to_string(mailbox.total_emails) + "]", false};
    }
    if (mailbox.unread_emails == 0)
        return std::nullopt;
    return kit::SidebarSuffix{std::to_string(mailbox.unread_emails), true};
}

} // namespace durad_ui::folders

namespace durad_ui::window {

namespace {

using core_mail::mail::Mailbox;

// The positions of each folder's children in the order, in that order.
using Children = std::unordered_map<std::string_view, std::vector<std::size_t>>;

Children children_of(const std::vector<const Mailbox*>& order) {
    Children children;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i]->parent_id)
            children[*order[i]->parent_id].push_back(i);
    return children;
}

// The folders in the order they are shown: the list's, with the one that
// joins it (the outbox) at its place.
std::vector<const Mailbox*> shown_order(std::span<const Mailbox> mailboxes, const Mailbox* joins) {
    std::vector<const Mailbox*> order;
    order.reserve(mailboxes.size() + (joins ? 1 : 0));
    const std::size_t at = joins ? core_mail::mail::place_in_order(mailboxes, *joins) : mailboxes.size();
    for (std::size_t i = 0; i <= mailboxes.size(); ++i) {
        if (joins && i == at)
            order.push_back(joins);
        if (i < mailboxes.size())
            order.push_back(&mailboxes[i]);
    }
    return order;
}

// A folder row's click: the account's folder of that id (or its outbox) as
// the account holds it at the click, so that a folder gone since the frame
// was drawn opens nothing and none opens with the counts of then. Nothing
// once the window is gone.
void on_folder_click(const gui::WeakEntity<MailWindow>& handle, const MailWindow::AccountHandle& account,
                     const std::string& id, bool outbox, gui::App& a) {
    auto w = handle.upgrade();
    if (!w)
        return;
    std::optional<Mailbox> folder;
    const account::Account& owner = account.read(a);
    if (outbox) {
        folder = owner.outbox();
    } else {
        for (const Mailbox& m : owner.mailboxes)
            if (m.id == id) {
                folder = m;
                break;
            }
    }
    if (folder)
        w->update(a, [&](MailWindow& mw, MailWindow::Cx& cx) { mw.go_to_folder(account, *folder, cx); });
}

struct Tree {
    const MailWindow& window;
    const gui::WeakEntity<MailWindow>& handle;
    const MailWindow::AccountHandle& account;
    std::string account_id;
    const std::vector<const Mailbox*>& order;
    const Mailbox* joins;       // the folder that is not the account's own (the outbox)
    const Children* children;   // none: no nesting

    // Each folder of the list is shown once: parent ids from a server may
    // go round, or name two folders under one id.
    mutable std::vector<bool> shown = std::vector<bool>(order.size());

    // A row holds what it shows and the folder's id; its click is
    // on_folder_click.
    kit::SidebarItem row(std::size_t at) const {
        const Mailbox& mailbox = *order[at];
        kit::SidebarItem item;
        // Favourites show the same folders again, so their rows are named apart.
        item.id = (children ? "" : "favorite-") + account_id + "/" + mailbox.id;
        item.label = account::folder_name(mailbox);
        item.icon = folders::icon(mailbox.role);
        item.suffix = folders::badge(mailbox);
        item.active = window.current_folder && window.current_folder->first == account &&
                      window.current_folder->second == mailbox.id;
        item.on_click = [handle = handle, account = account, id = mailbox.id,
                         outbox = &mailbox == joins](gui::Window&, gui::App& a) {
            on_folder_click(handle, account, id, outbox, a);
        };
        if (!children)
            return item;
        shown[at] = true;
        if (auto found = children->find(mailbox.id); found != children->end())
            for (std::size_t i : found->second)
                if (!shown[i])
                    item.children.push_back(row(i));
        return item;
    }
};

} // namespace

kit::SidebarItem folder_row(const MailWindow& window, const gui::WeakEntity<MailWindow>& handle,
                            const MailWindow::AccountHandle& account, const core_mail::mail::Mailbox& mailbox,
                            std::span<const core_mail::mail::Mailbox> mailboxes, bool with_children, gui::App& app) {
    // Nested rows need the whole list in its order; a row alone, or one of
    // a folder that is not in the list (the outbox), only the folder.
    const bool in_list = &mailbox >= mailboxes.data() && &mailbox < mailboxes.data() + mailboxes.size();
    const bool nested = with_children && in_list;
    const std::vector<const Mailbox*> order = nested ? shown_order(mailboxes, nullptr)
                                                     : std::vector<const Mailbox*>{&mailbox};
    const Children children = nested ? children_of(order) : Children{};
    Tree tree{window, handle, account, account.read(app).id, order, in_list ? nullptr : &mailbox,
              nested ? &children : nullptr};
    return tree.row(nested ? std::size_t(&mailbox - mailboxes.data()) : 0);
}

std::vector<kit::SidebarItem> folder_tree(const MailWindow& window, const gui::WeakEntity<MailWindow>& handle,
                                          const MailWindow::AccountHandle& account,
                                          std::span<const core_mail::mail::Mailbox> mailboxes, gui::App& app,
                                          const core_mail::mail::Mailbox* joins) {
    const std::vector<const Mailbox*> order = shown_order(mailboxes, joins);
    std::unordered_set<std::string_view> ids;
    ids.reserve(order.size());
    for (const Mailbox* m : order)
        ids.insert(m->id);
    Children children = children_of(order);
    Tree tree{window, handle, account, account.read(app).id, order, joins, &children};
    std::vector<kit::SidebarItem> rows;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!order[i]->parent_id || !ids.count(*order[i]->parent_id))
            rows.push_back(tree.row(i));
    return rows;
}

std::vector<std::string> account_names(const std::vector<MailWindow::AccountHandle>& accounts, gui::App& app) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(accounts.size());
    for (const auto& handle : accounts) {
        const account::Account& a = handle.read(app);
        entries.emplace_back(a.identities.empty() ? a.label : a.identities.front().email, a.server.value_or(""));
    }
    return core_mail::account::names(entries);
}

} // namespace durad_ui::window
