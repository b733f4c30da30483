#pragma once
// The rows of the mail window's folder tree and the titles of its accounts.
// A folder row carries the folder's shown name, an icon by its role and a
// count: unread mail for most folders, the whole count in brackets for
// drafts, junk and the outbox, none for sent mail.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <kit/layout.hpp>

#include "core_mail/records.hpp"
#include "durad_ui/window.hpp"

namespace durad_ui::folders {

// The icon's name in the icon set for a folder's role.
std::string icon(const std::optional<std::string>& role);
// The count a folder's row ends with, if any.
std::optional<kit::SidebarSuffix> badge(const core_mail::mail::Mailbox& mailbox);

} // namespace durad_ui::folders

namespace durad_ui::window {

// A folder's row; with children, the rows of the folders under it (by their
// parent ids, in the list's order) nest inside it. A click opens the folder.
kit::SidebarItem folder_row(const MailWindow& window, const gui::WeakEntity<MailWindow>& handle,
                            const MailWindow::AccountHandle& account, const core_mail::mail::Mailbox& mailbox,
                            std::span<const core_mail::mail::Mailbox> mailboxes, bool with_children, gui::App& app);

// The account's folder tree from its sorted list, with `joins` (the
// outbox, when given) at its place in that order: every folder whose parent
// is not in the list stands at the top with the folders under it nested.
std::vector<kit::SidebarItem> folder_tree(const MailWindow& window, const gui::WeakEntity<MailWindow>& handle,
                                          const MailWindow::AccountHandle& account,
                                          std::span<const core_mail::mail::Mailbox> mailboxes, gui::App& app,
                                          const core_mail::mail::Mailbox* joins = nullptr);

// One title per account, in order: the first identity's address or the
// label, with the server in brackets where two would read the same.
std::vector<std::string> account_names(const std::vector<MailWindow::AccountHandle>& accounts, gui::App& app);

} // namespace durad_ui::window
