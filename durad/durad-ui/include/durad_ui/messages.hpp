#pragma once
// The operations the message list starts on the mail runtime: the quick
// read of a folder's page from the cache, the page fetched from the server
// (with the search text and filters), the refresh that brings a folder's
// newest mail into the cache first, the search over the cached mail, and
// the outbox's queued messages. Each owns copies of what it needs and ends
// with a value or the error's display text.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/runtime.hpp"

namespace kit {
class PopupMenu;
}
namespace durad_ui::account {
class Account;
}

namespace durad_ui::messages {

struct Page {
    std::vector<core_mail::mail::Summary> entries;
    std::optional<std::uint64_t> total;
};

runtime::Join<std::vector<core_mail::mail::Summary>> cache_page_task(runtime::Runtime& rt, core_mail::cache::Cache cache,
                                                            std::string account, std::string folder,
                                                            std::uint64_t limit);
// Position 0, at most 200 entries.
runtime::Join<Page> server_page_task(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                     core_mail::mail::ListQuery query);
// The folder's newest 60 fetched into the cache, then its first page as the
// cache holds it (`limit` entries) with the server's total.
runtime::Join<Page> refresh_task(runtime::Runtime& rt, core_mail::mail::Backend backend, core_mail::cache::Cache cache,
                                 std::string account, std::string folder, std::uint64_t limit);

// (account id, entry) pairs, best ranked first, then the newest; a scope
// limits the search to one account, a tag to one folder.
using Found = std::vector<std::pair<std::string, core_mail::mail::Summary>>;
runtime::Join<Found> search_task(runtime::Runtime& rt, std::string text, std::optional<std::string> scope,
                                 std::optional<std::string> tag, core_mail::cache::Cache cache);

runtime::Join<std::vector<core_mail::outbox::Pending>> outbox_task(runtime::Runtime& rt,
                                                                   core_mail::cache::Cache cache,
                                                                   std::string account);

// A run of rows of one date group: rows [start, end).
struct Section {
    std::string name;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Section&) const = default;
};

// What the list tells the mail window: a row was selected, confirmed
// (Enter, double click), or the list was left with Escape.
struct ListEvent {
    enum class Kind : std::uint8_t { Select, Confirm, Cancel };
    Kind kind = Kind::Select;
};

// A row's context menu: the message id and the menu to fill.
using RowMenu = std::function<void(const std::string& id, kit::PopupMenu& menu, gui::Window& window, gui::App& app)>;

// The message list of the mail window: one folder of one account, or the
// hits of a search, newest first in date sections, with the selected row.
// So far it keeps what its operations are given and draws only its note;
// loading rows and drawing them come with the list's own views.
class MessageList {
public:
    // The count reported with the latest result (hits, queued messages, or
    // the folder's total).
    std::optional<std::uint64_t> total;
    std::optional<std::size_t> selected;
    std::vector<core_mail::mail::Summary> rows;
    std::vector<Section> sections;
    std::optional<core_mail::mail::Mailbox> folder;
    // Trimmed, never empty; none when no search is on.
    std::optional<std::string> query;
    // Shown instead of the list's usual empty text.
    std::optional<std::string> note;
    // Message id to account id, from search hits over several accounts.
    std::map<std::string, std::string> owners;
    std::optional<gui::Entity<account::Account>> account;
    // Bumped by every change of what the list shows; older answers are dropped.
    std::uint64_t generation = 0;
    std::shared_ptr<const RowMenu> context_menu;
    bool loading = false;
    bool unread_only = false;
    bool flagged_only = false;
    // A search covers every account and folder instead of the shown folder.
    bool everywhere = false;

    // Shows the account's folder; the same folder of the same account keeps
    // its rows while it loads again. The caller redraws.
    void open(gui::Entity<account::Account> account, core_mail::mail::Mailbox folder, gui::Context<MessageList>& cx);
    // Forgets the folder and its rows.
    void close(gui::Context<MessageList>& cx);
    // A blank or absent text ends the search.
    void search(std::optional<std::string> text, gui::Context<MessageList>& cx);
    void set_everywhere(bool on, gui::Context<MessageList>& cx);
    // Loads the rows of the folder, filter and search anew.
    void refresh(gui::Context<MessageList>& cx);
    // Takes the message's row out; the selection lands on the row that
    // followed it, or on the new last row. The caller redraws.
    void remove(const std::string& id);
    // The account of a search hit when the hits span several accounts.
    std::optional<std::string> owner(const std::string& id) const;
    // Adds a keyword to the rows of the message (a read report, say).
    void mark(const std::string& id, const std::string& keyword, gui::Context<MessageList>& cx);
    void set_note(std::optional<std::string> note, gui::Context<MessageList>& cx);
    // Replaces the rows, keeping the selected message selected when it is
    // still among them.
    void set_rows(std::vector<core_mail::mail::Summary> rows);
    void rebuild_sections();
    // Selects the row of a section (and brings it into view).
    void select(std::size_t section, std::size_t row, gui::Context<MessageList>& cx);

    gui::AnyElement render(gui::Window& window, gui::Context<MessageList>& cx);
};

} // namespace durad_ui::messages
