// The rows of the mail window's folder tree and the titles of its accounts.
#include "durad_ui/folders.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core_mail/account.hpp"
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

// The positions of each folder's children in the list, in list order.
using Children = std::unordered_map<std::string_view, std::vector<std::size_t>>;

Children children_of(std::span<const core_mail::mail::Mailbox> mailboxes) {
    Children children;
    for (std::size_t i = 0; i < mailboxes.size(); ++i)
        if (mailboxes[i].parent_id)
            children[*mailboxes[i].parent_id].push_back(i);
    return children;
}

struct Tree {
    const MailWindow& window;
    const gui::WeakEntity<MailWindow>& handle;
    const MailWindow::AccountHandle& account;
    std::string account_id;
    std::span<const core_mail::mail::Mailbox> mailboxes;
    const Children* children; // none: no nesting

    // Each folder of the list is shown once: parent ids from a server may
    // go round, or name two folders under one id.
    mutable std::vector<bool> shown = std::vector<bool>(mailboxes.size());

    kit::SidebarItem row(const core_mail::mail::Mailbox& mailbox) const {
        kit::SidebarItem item;
        // Favourites show the same folders again, so their rows are named apart.
        item.id = (children ? "" : "favorite-") + account_id + "/" + mailbox.id;
        item.label = account::folder_name(mailbox);
        item.icon = folders::icon(mailbox.role);
        item.suffix = folders::badge(mailbox);
        item.active = window.current_folder && window.current_folder->first == account &&
                      window.current_folder->second == mailbox.id;
        item.on_click = [handle = handle, account = account, mailbox](gui::Window&, gui::App& a) {
            if (auto w = handle.upgrade())
                w->update(a, [&](MailWindow& mw, MailWindow::Cx& cx) { mw.go_to_folder(account, mailbox, cx); });
        };
        if (!children)
            return item;
        if (&mailbox >= mailboxes.data() && &mailbox < mailboxes.data() + mailboxes.size())
            shown[std::size_t(&mailbox - mailboxes.data())] = true;
        if (auto found = children->find(mailbox.id); found != children->end())
            for (std::size_t i : found->second)
                if (!shown[i])
                    item.children.push_back(row(mailboxes[i]));
        return item;
    }
};

} // namespace

kit::SidebarItem folder_row(const MailWindow& window, const gui::WeakEntity<MailWindow>& handle,
                            const MailWindow::AccountHandle& account, const core_mail::mail::Mailbox& mailbox,
                            std::span<const core_mail::mail::Mailbox> mailboxes, bool with_children, gui::App& app) {
    Children children = with_children ? children_of(mailboxes) : Children{};
    Tree tree{window, handle, account, account.read(app).id, mailboxes, with_children ? &children : nullptr};
    return tree.row(mailbox);
}

std::vector<kit::SidebarItem> folder_tree(const MailWindow& window, const gui::WeakEntity<MailWindow>& handle,
                                          const MailWindow::AccountHandle& account,
                                          std::span<const core_mail::mail::Mailbox> mailboxes, gui::App& app) {
    std::unordered_set<std::string_view> ids;
    for (const auto& m : mailboxes)
        ids.insert(m.id);
    Children children = children_of(mailboxes);
    Tree tree{window, handle, account, account.read(app).id, mailboxes, &children};
    std::vector<kit::SidebarItem> rows;
    for (const auto& m : mailboxes)
        if (!m.parent_id || !ids.count(*m.parent_id))
            rows.push_back(tree.row(m));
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
