#pragma once
// The operations the message list starts on the mail runtime: the quick
// read of a folder's page from the cache, the page fetched from the server
// (with the search text and filters), the refresh that brings a folder's
// newest mail into the cache first, the search over the cached mail, and
// the outbox's queued messages. Each owns copies of what it needs and ends
// with a value or the error's display text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_base/time.hpp"
#include "core_mail/arrange.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/handles.hpp"

namespace kit {
class PopupMenu;
struct ListSelection;
}
namespace durad_ui::account {
class Account;
}

namespace durad_ui::messages {

struct Page {
    std::vector<core_mail::mail::Summary> entries;
    std::optional<std::uint64_t> total;
    std::uint64_t undelivered = 0; // listed by the server, not delivered
    // Left out as they do not read: the server's answers about them, or
    // their rows in the cache.
    std::uint64_t unreadable = 0;
};

runtime::Join<Page> cache_page_task(runtime::Runtime& rt, core_mail::cache::Cache cache, std::string account,
                                    std::string folder, std::uint64_t limit);
// Position 0, at most 200 entries.
runtime::Join<Page> server_page_task(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                     core_mail::mail::ListQuery query);
// The server's search of one folder for each of the texts (the text as typed
// and its form without diacritics), position 0, at most 200 entries each,
// joined: each message once, in the order found.
runtime::Join<Page> server_search_task(runtime::Runtime& rt, core_mail::mail::Backend backend, std::string folder,
                                       std::vector<std::string> texts);
// The forms of a search text that the server, which matches text as it is
// written, is asked for: the text, and its form without diacritics where
// the two differ.
std::vector<std::string> server_search_texts(const std::string& text);
// The folder's newest 60 entries fetched into the cache, then its first
// `limit` entries as the cache holds it with the server's total.
runtime::Join<Page> refresh_task(runtime::Runtime& rt, core_mail::mail::Backend backend, core_mail::cache::Cache cache,
                                 std::string account, std::string folder, std::uint64_t limit);

// The rows of the list's pages: the first page and every later one.
inline constexpr std::uint64_t kPageRows = 60;

// A later page of a folder: the cached entries from `offset` on; when the
// cache holds fewer than `limit` of them and there is a connection, the
// server's page from `reach` (where the server's list was last read to, at
// least `offset`) is fetched into the cache first and the cache read again.
struct Next {
    std::vector<core_mail::mail::Summary> entries;
    std::optional<std::uint64_t> total;
    // Where the server's list has been read to; `reach` when it was not asked.
    std::uint64_t reach = 0;
    // The server was asked and had nothing past `reach`.
    bool server_done = false;
    std::uint64_t undelivered = 0; // as the page's
    std::uint64_t unreadable = 0;  // as the page's
};
runtime::Join<Next> next_page_task(runtime::Runtime& rt, std::optional<core_mail::mail::Backend> backend,
                                   core_mail::cache::Cache cache, std::string account, std::string folder,
                                   std::uint64_t offset, std::uint64_t reach, std::uint64_t limit);

// (account id, entry) pairs, best ranked first, then the newest; a scope
// limits the search to one account, a tag to one folder.
using Found = std::vector<std::pair<std::string, core_mail::mail::Summary>>;
runtime::Join<Found> search_task(runtime::Runtime& rt, std::string text, std::optional<std::string> scope,
                                 std::optional<std::string> tag, core_mail::cache::Cache cache);

// The account's queued messages, oldest first, and why their servers
// refused those they refused for good (message id to the text shown).
struct Queued {
    std::vector<core_mail::outbox::Pending> messages;
    std::map<std::string, std::string> refusals;
    std::map<std::string, std::string> holds; // as the list's
};
runtime::Join<Queued> outbox_task(runtime::Runtime& rt, core_mail::cache::Cache cache, std::string account);

// The clock the time texts and date sections read; tests set their own,
// nullptr restores the system's.
using ClockFn = core_base::time::TimePoint (*)();
void set_clock(ClockFn clock);
core_base::time::TimePoint now();
// The calendar date of an instant in the local time zone.
std::chrono::year_month_day local_date(core_base::time::TimePoint at);

// The heading of a date section.
std::string group_name(core_mail::arrange::Group group);
// The short time text of a message received at the RFC 3339 time, in the
// local time zone: the time of day today, the weekday and date within the
// last six days, else the date (with its year when that is not this year);
// empty when the text is not a time.
std::string when(std::string_view received_at, core_base::time::TimePoint now);
std::string when(std::string_view received_at);
// The local time of day, "9:05".
std::string clock_time(core_base::time::TimePoint at);

// The texts of a row. `role` is the shown folder's: in sent mail, drafts and
// the outbox a row names the recipients, elsewhere the sender.
std::string who(const core_mail::mail::Summary& summary, const std::optional<std::string>& role);
std::string subject_line(const core_mail::mail::Summary& summary);
// The preview as one line: runs of white space made one space, none at the ends.
std::string preview_line(std::string_view preview);

// Text with the words the search text matches laid on the highlight
// colour; plain without a search text or a match.
gui::AnyElement highlighted(std::string text, const std::optional<std::string>& query, gui::App& app);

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
// Every change of what it shows bumps the generation; each refresh reads
// the cache and the server off the UI thread and applies an answer only
// while the generation it was asked under still holds.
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
    // In the outbox, the refusal of each message its server refused for
    // good: such a message stays queued and is not tried again, so its row
    // says why, or it would wait there without a word.
    std::map<std::string, std::string> refusals;
    // In the outbox, why each message its server asked to have later waits,
    // and when it is offered again.
    std::map<std::string, std::string> holds;
    std::optional<gui::Entity<account::Account>> account;
    // Bumped by every change of what the list shows; older answers are dropped.
    std::uint64_t generation = 0;
    std::shared_ptr<const RowMenu> context_menu;
    bool loading = false;
    // The server's answer for what the list shows is still to come, or the
    // last one failed: either way the shown folder is not known to be current.
    bool server_pending = false;
    bool server_failed = false;
    bool unread_only = false;
    bool flagged_only = false;
    // A search covers every account and folder instead of the shown folder.
    bool everywhere = false;
    // The list view's selection, kept in step with `selected`.
    std::shared_ptr<kit::ListSelection> selection;
    // Where the list view is scrolled: other rows (another folder, a search,
    // a filter) start at the top, the newest first.
    gui::ScrollHandle scroll;
    // A later page of the folder is being read.
    bool paging = false;
    // The folder has no rows past the shown ones (until the server tells of
    // more).
    bool at_end = false;
    // How far the server's list of the folder has been read by later pages.
    std::uint64_t server_reach = 0;
    // Messages of the shown folder that the server lists and did not
    // deliver: the list shows the rest and says that these are missing.
    std::uint64_t undelivered = 0;
    // Messages of the shown folder left out as they do not read (at the
    // server or in the cache): said the same way.
    std::uint64_t unreadable = 0;
    // End was pressed: the selection goes on to the last row of every page
    // that comes, and the next is asked for, until the folder's end; another
    // selection stops it.
    bool to_end = false;
    // The running search covered only the mail the cache holds (every
    // account and folder, or no connection, or the server's search failed):
    // the list says so above its hits.
    bool cache_only = false;
    // The running search asked the server only for the text as typed (it had
    // no diacritics to leave out): mail that only the server holds and that
    // writes the words with diacritics is not found, and the list says so.
    bool server_as_typed = false;

    // Shows the account's folder; the same folder of the same account keeps
    // its rows while it loads again. The caller redraws.
    void open(gui::Entity<account::Account> account, core_mail::mail::Mailbox folder, gui::Context<MessageList>& cx);
    // Forgets the folder and its rows.
    void close(gui::Context<MessageList>& cx);
    // A blank or absent text ends the search.
    void search(std::optional<std::string> text, gui::Context<MessageList>& cx);
    void set_everywhere(bool on, gui::Context<MessageList>& cx);
    // A changed filter empties the rows and loads them anew.
    void set_unread_only(bool on, gui::Context<MessageList>& cx);
    void set_flagged_only(bool on, gui::Context<MessageList>& cx);
    // Loads the rows of the folder, filter and search anew.
    void refresh(gui::Context<MessageList>& cx);
    // Whether the folder's next page is to be read: a folder (no search, no
    // filter, not the outbox) whose first page is full, not at its end, with
    // no page under way.
    bool wants_more() const;
    // Appends the folder's next page (the cache's, topped up from the
    // server) once it is read; the list asks for it as its end comes into
    // view.
    void more(gui::Context<MessageList>& cx);
    // The selection to the last row, and the next page asked for while End
    // goes on.
    void go_on_to_end(gui::Context<MessageList>& cx);
    // Takes the message's row out; the selection lands on the row that
    // followed it, or on the new last row. The caller redraws.
    void remove(const std::string& id);
    // The account of a search hit when the hits span several accounts.
    std::optional<std::string> owner(const std::string& id) const;
    // Adds a keyword to the rows of the message (a read report, say).
    void mark(const std::string& id, const std::string& keyword, gui::Context<MessageList>& cx);
    void set_note(std::optional<std::string> note, gui::Context<MessageList>& cx);
    // The server's answer for the shown rows came, or failed.
    void answered_by_server(bool ok);
    // Replaces the rows, keeping the selected message selected when it is
    // still among them.
    void set_rows(std::vector<core_mail::mail::Summary> rows);
    void rebuild_sections();
    // Selects the row of a section (and brings it into view).
    void select(std::size_t section, std::size_t row, gui::Context<MessageList>& cx);

    gui::AnyElement render(gui::Window& window, gui::Context<MessageList>& cx);

private:
    void set_filter(bool& filter, bool on, gui::Context<MessageList>& cx);
};

} // namespace durad_ui::messages
