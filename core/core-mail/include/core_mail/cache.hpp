#pragma once
// The mail cache: one SQLite database, "durad.db", holding every account's
// sync states, folders, list entries and where they are placed, fetched
// messages, the outbox, rules, locally kept labels, signatures and the
// address book, with the full-text table "mail_text" over every cached
// message. Every value is bound; only the constant table and column names
// below are ever put into a statement's text.
//
// The operations wait for the database on the mail runtime's pool for
// blocking work; database failures are the local-copy error.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/records.hpp"
#include "core_search/index.hpp"
#include "core_search/sql.hpp"

namespace core_mail::rules {
struct Rule;
}

namespace core_mail::cache {

namespace sql = core_search::sql;

// Every statement run on the database, by the parts that run them.
namespace statements {
// Accounts and sync states.
inline constexpr std::string_view kUpsertAccount =
    "INSERT INTO accounts (id, label, url, username) VALUES (?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET label = "
    "excluded.label, url = excluded.url, username = excluded.username";
inline constexpr std::string_view kSelectStates = "SELECT mailbox_state, email_state FROM accounts WHERE id = ?";
inline constexpr std::string_view kSetEmailState = "UPDATE accounts SET email_state = ? WHERE id = ?";
inline constexpr std::string_view kSetMailboxState = "UPDATE accounts SET mailbox_state = ? WHERE id = ?";
inline constexpr std::string_view kClearEmailState = "UPDATE accounts SET email_state = NULL WHERE id = ?";
// Folders.
inline constexpr std::string_view kUpsertMailbox = "INSERT INTO mailboxes (account, id, body) VALUES (?, ?, ?) ON "
                                       "CONFLICT(account, id) DO UPDATE SET body = excluded.body";
inline constexpr std::string_view kDeleteMailboxes = "DELETE FROM mailboxes WHERE account = ?";
inline constexpr std::string_view kDeleteMailbox = "DELETE FROM mailboxes WHERE account = ? AND id = ?";
inline constexpr std::string_view kSelectMailboxes = "SELECT body FROM mailboxes WHERE account = ?";
// List entries.
inline constexpr std::string_view kUpsertEntry =
    "INSERT INTO emails (account, id, received_at, body) VALUES (?, ?, ?, ?) ON CONFLICT(account, id) DO UPDATE "
    "SET received_at = excluded.received_at, body = excluded.body";
inline constexpr std::string_view kDeleteEntry = "DELETE FROM emails WHERE account = ? AND id = ?";
inline constexpr std::string_view kDeleteEntries = "DELETE FROM emails WHERE account = ?";
inline constexpr std::string_view kSelectEntry = "SELECT body FROM emails WHERE account = ? AND id = ?";
inline constexpr std::string_view kSelectNewestEntries = "SELECT body FROM emails WHERE account = ? ORDER BY received_at DESC LIMIT ?";
inline constexpr std::string_view kSelectAllEntries = "SELECT account, body FROM emails";
// The entries whose body may name one address, newest first, for the
// program to lower and look through: the database's LIKE folds ASCII
// letters alone, where an address takes any capital. The pattern escapes
// "%", "_" and "\" and the statement says so, because a wildcard left in an
// address (a "_" is common in one) would match other people's mail.
inline constexpr std::string_view kSearchEntries = "SELECT body FROM emails WHERE account = ? AND body LIKE ? ESCAPE '\\' "
                                       "ORDER BY received_at DESC";
// How many entries there are, against the full-text rows at start.
inline constexpr std::string_view kCountEntries = "SELECT COUNT(*) FROM emails";
// Where entries are placed.
inline constexpr std::string_view kUnplaceEntry = "DELETE FROM placed WHERE account = ? AND email = ?";
inline constexpr std::string_view kPlaceEntry = "INSERT INTO placed (account, mailbox, email, received_at) VALUES (?, ?, ?, ?)";
inline constexpr std::string_view kUnplaceFolder = "DELETE FROM placed WHERE account = ? AND mailbox = ?";
inline constexpr std::string_view kSelectPlacedIds = "SELECT email FROM placed WHERE account = ? AND mailbox = ?";
// Newest first by arrival time; messages that arrived in the same second by
// UID (the number after an IMAP id's first colon), then by id: an order in
// which every row has one place, so that pages neither repeat nor skip one.
inline constexpr std::string_view kSelectPage =
    "SELECT e.body FROM placed p JOIN emails e ON e.account = p.account AND e.id = p.email\n"
    "             WHERE p.account = ? AND p.mailbox = ? ORDER BY p.received_at DESC, "
    "CAST(substr(p.email, instr(p.email, ':') + 1) AS INTEGER) DESC, p.email DESC LIMIT ? OFFSET ?";
inline constexpr std::string_view kSelectUnruled =
    "SELECT e.body FROM placed p JOIN emails e ON e.account = p.account AND e.id = p.email\n"
    "             WHERE p.account = ? AND p.mailbox = ? AND NOT EXISTS (SELECT 1 FROM ruled r WHERE r.account = "
    "p.account AND r.id = p.email)\n"
    "             ORDER BY p.received_at";
// Fetched messages.
inline constexpr std::string_view kUpsertMessage = "INSERT INTO messages (account, id, body) VALUES (?, ?, ?) ON "
                                       "CONFLICT(account, id) DO UPDATE SET body = excluded.body";
inline constexpr std::string_view kSelectMessage = "SELECT body FROM messages WHERE account = ? AND id = ?";
inline constexpr std::string_view kHasMessage = "SELECT 1 FROM messages WHERE account = ? AND id = ?";
// Fetched messages whose full-text row holds their whole text (the row of a
// message that was listed before it was fetched holds its preview until
// then).
inline constexpr std::string_view kMarkIndexed = "INSERT OR IGNORE INTO indexed (account, id) VALUES (?, ?)";
inline constexpr std::string_view kUnmarkIndexed = "DELETE FROM indexed WHERE account = ? AND id = ?";
inline constexpr std::string_view kSelectUnindexed = "SELECT m.account, m.id FROM messages m WHERE NOT EXISTS (SELECT 1 FROM indexed i "
                                       "WHERE i.account = m.account AND i.id = m.id)";
// Writes whose full-text rows follow their entries' commit: a token goes in
// with the entries and out once their rows are written, so that a start
// finds the re-index owed only when a write of rows was cut short or failed.
inline constexpr std::string_view kOweRows = "INSERT INTO rows_owed DEFAULT VALUES RETURNING token";
inline constexpr std::string_view kPayRows = "DELETE FROM rows_owed WHERE token = ?";
inline constexpr std::string_view kHasOwedTable =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'rows_owed')";
inline constexpr std::string_view kLastOwed = "SELECT MAX(token) FROM rows_owed";
inline constexpr std::string_view kPayOwedUpTo = "DELETE FROM rows_owed WHERE token <= ?";
// Rules.
inline constexpr std::string_view kSelectRules = "SELECT body FROM rules WHERE account = ? ORDER BY position";
inline constexpr std::string_view kDeleteRules = "DELETE FROM rules WHERE account = ?";
inline constexpr std::string_view kInsertRule = "INSERT INTO rules (account, id, position, body) VALUES (?, ?, ?, ?)";
inline constexpr std::string_view kMarkRuled = "INSERT OR IGNORE INTO ruled (account, id) VALUES (?, ?)";
// Labels kept here while the server does not take them.
inline constexpr std::string_view kSelectLabels = "SELECT id, keyword, is_set FROM local_labels WHERE account = ?";
inline constexpr std::string_view kUpsertLabel =
    "INSERT INTO local_labels (account, id, keyword, is_set) VALUES (?, ?, ?, ?) ON CONFLICT(account, id, keyword) "
    "DO UPDATE SET is_set = excluded.is_set";
inline constexpr std::string_view kDeleteLabel = "DELETE FROM local_labels WHERE account = ? AND id = ? AND keyword = ?";
// The outbox.
inline constexpr std::string_view kQueueMessage = "INSERT INTO outbox (account, id, queued_at, body) VALUES (?, ?, ?, ?)";
inline constexpr std::string_view kSelectQueued = "SELECT body FROM outbox WHERE account = ? ORDER BY queued_at";
inline constexpr std::string_view kSelectQueuedOne = "SELECT body FROM outbox WHERE account = ? AND id = ?";
inline constexpr std::string_view kDeleteQueued = "DELETE FROM outbox WHERE account = ? AND id = ?";
// A queued message no pass offers again: its server refused it for good,
// or it was handed over and never answered. The engine's error, kept until
// the message leaves the outbox or the user sends it again.
inline constexpr std::string_view kRefuseQueued =
    "INSERT OR REPLACE INTO outbox_refused (account, id, kind, first, second, status) VALUES (?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view kSelectRefused =
    "SELECT id, kind, first, second, status FROM outbox_refused WHERE account = ?";
inline constexpr std::string_view kUnrefuseQueued = "DELETE FROM outbox_refused WHERE account = ? AND id = ?";
// Signatures and the address book.
inline constexpr std::string_view kUpsertSignature = "INSERT INTO signatures (account, html) VALUES (?, ?) ON CONFLICT(account) DO "
                                       "UPDATE SET html = excluded.html";
inline constexpr std::string_view kDeleteSignature = "DELETE FROM signatures WHERE account = ?";
inline constexpr std::string_view kSelectSignature = "SELECT html FROM signatures WHERE account = ?";
inline constexpr std::string_view kUpsertContact =
    "INSERT INTO contacts (id, body) VALUES (?, ?) ON CONFLICT(id) DO UPDATE SET body = excluded.body";
inline constexpr std::string_view kDeleteContact = "DELETE FROM contacts WHERE id = ?";
inline constexpr std::string_view kSelectContacts = "SELECT body FROM contacts";
} // namespace statements

// The full-text table and its text columns, in order. The search index
// keeps a plain table beside it, "mail_text_keys" (a row's id, account,
// folders and time under the text row's number), and its statements go
// through it: the text table's own columns are not indexed, so a row found
// by its id or account, a count, or hits filtered by account and folder and
// ordered by time would otherwise read every stored text.
inline constexpr std::string_view kTextTable = "mail_text";
inline constexpr std::string_view kTextColumns[] = {"subject", "sender", "recipients", "body", "files"};

// What only the cache holds; the rest is a copy of what the servers hold.
enum class Own : std::uint8_t { Signatures, Rules, Contacts, Outbox, Labels };

// A damaged "durad.db" moved aside and a new one made in its place, which
// took over, row by row, what only the cache held where it could be read.
struct Recovery {
    std::filesystem::path aside;
    // What could not be read whole from the damaged file, in the order of
    // `Own`.
    std::vector<Own> lost;
};

// A sync state column of an account.
enum class State : std::uint8_t { Email, Mailbox };

// The record of the next row of a statement whose first column is a body,
// read in place; a row that does not read is passed over (and counted into
// `unreadable` when given), and nothing comes after the last row.
template <class T, class Read>
sql::Result<std::optional<T>> next_body(sql::Statement& rows, Read&& read, std::uint64_t* unreadable = nullptr) {
    for (;;) {
        auto row = rows.step();
        if (!row)
            return std::move(row).take_err();
        if (!*row)
            return std::optional<T>();
        if (auto record = read(rows.text(0)))
            return std::optional<T>(std::move(*record));
        if (unreadable)
            ++*unreadable;
    }
}

// The records of every row, in row order, as `next` (a `next_body`) gives
// them.
template <class T, class Next> sql::Result<std::vector<T>> all_bodies(sql::Statement& rows, Next&& next) {
    std::vector<T> out;
    for (;;) {
        auto record = next(rows);
        if (!record)
            return std::move(record).take_err();
        if (!*record)
            return out;
        out.push_back(std::move(**record));
    }
}

// The records of the rows of a statement whose first column is a body, in
// row order; a row that does not read is left out (and counted into
// `unreadable` when given).
template <class T, class Read>
sql::Result<std::vector<T>> bodies(sql::Statement& rows, Read&& read, std::uint64_t* unreadable = nullptr) {
    return all_bodies<T>(rows, [&read, unreadable](sql::Statement& r) { return next_body<T>(r, read, unreadable); });
}

// The database and its full-text index. Copies share the one pool.
class Cache {
public:
    explicit Cache(core_search::index::Index index);

    const core_search::index::Index& index() const { return index_; }
    sql::Pool& pool() const { return *index_.pool(); }

    // Stores new and changed entries with their placement, drops the
    // destroyed ones and moves the email state, in one transaction; then
    // writes their full-text rows (after the commit, so the rows lag).
    core_base::Result<void, Error> apply_emails(std::string_view account, const std::vector<mail::Summary>& changed,
                                                const std::vector<std::string>& destroyed,
                                                const std::optional<std::string>& state) const;
    // Stores a message fetched whole, on the cache's own thread, and waits
    // for it: its entry with its placement and its stored form in one
    // transaction, which waits for no disk sync (all of it is a copy of what
    // the server holds), then its full-text row with the mark that it holds
    // the whole text. The cache's reads of entries and messages and its
    // other writes of entries wait for the first; a search waits for both.
    // A write that fails is the failure (the second is not tried after the
    // first failed); a row that never came is written by the re-index at the
    // next start.
    core_base::Result<void, Error> apply_fetched(std::string_view account, const mail::Message& message) const;
    // Waits until the rows written after an answer so far are in the
    // database (a search waits for them first).
    void settle() const;
    // Waits until the entries and stored messages written after an answer
    // so far are in the database (not their full-text rows). Whoever writes
    // entries through `pool()` waits for this first.
    void settle_entries() const;
    // The account's whole folder list and its state, in one transaction.
    core_base::Result<void, Error> apply_mailboxes(std::string_view account, const std::vector<mail::Mailbox>& list,
                                                   std::string_view state) const;
    // On a connection the caller holds (inside its transaction or not).
    static core_base::Result<void, Error> put_mailbox(sql::Connection& c, std::string_view account,
                                                      const mail::Mailbox& mailbox);
    static core_base::Result<void, Error> set_state(sql::Connection& c, std::string_view account, State column,
                                                    std::string_view state);
    // An entry and its placement; `body` is scratch space for its stored form.
    static core_base::Result<void, Error> put_entry(sql::Connection& c, std::string_view account,
                                                    const mail::Summary& entry, std::string& body);

    // (mailbox state, email state); none for an account without a row.
    core_base::Result<std::pair<std::optional<std::string>, std::optional<std::string>>, Error>
    states(std::string_view account) const;
    // The lists read for a view leave out a row that does not read (a body
    // written by another version, or damaged) and count it into
    // `unreadable` when given: one such row never hides the others.
    // By sortOrder, then by the bytes of the name.
    core_base::Result<std::vector<mail::Mailbox>, Error> mailboxes(std::string_view account,
                                                                   std::uint64_t* unreadable = nullptr) const;
    // Oldest queued first.
    core_base::Result<std::vector<outbox::Pending>, Error> outbox(std::string_view account,
                                                                  std::uint64_t* unreadable = nullptr) const;
    // The queued messages their servers refused for good, by id, with why.
    core_base::Result<std::map<std::string, Error>, Error> refusals(std::string_view account) const;
    // One queued message by its whole id; none when it is not queued or
    // does not read.
    core_base::Result<std::optional<outbox::Pending>, Error> queued(std::string_view account,
                                                                    std::string_view id) const;
    // By the folded name (or address, for a contact without a name).
    core_base::Result<std::vector<contacts::Contact>, Error> contacts() const;

    // Entries read for a view, with the labels kept here laid over them.
    // One page of a folder, newest first.
    core_base::Result<std::vector<mail::Summary>, Error> page(std::string_view account, std::string_view folder,
                                                              std::uint64_t offset, std::uint64_t limit,
                                                              std::uint64_t* unreadable = nullptr) const;
    // The account's newest entries across its folders.
    core_base::Result<std::vector<mail::Summary>, Error> recent(std::string_view account, std::uint64_t limit) const;
    // One entry; none when it is not cached or does not read.
    core_base::Result<std::optional<mail::Summary>, Error> entry(std::string_view account, std::string_view id) const;
    // The fetched message, its invitation files hidden; none when it is not
    // cached or does not read.
    core_base::Result<std::optional<mail::Message>, Error> message(std::string_view account,
                                                                  std::string_view id) const;

    // The account's rules in their order; rows that do not read are left out.
    core_base::Result<std::vector<rules::Rule>, Error> rules(std::string_view account) const;
    // Replaces all the account's rules by the list, in one transaction: on
    // any failure the stored rules stay as they were.
    core_base::Result<void, Error> set_rules(std::string_view account, const std::vector<rules::Rule>& list) const;
    // The account's ten newest entries that hold the address (as it is, ASCII
    // case ignored) as a sender's, recipient's or copy's address.
    core_base::Result<std::vector<mail::Summary>, Error> mails_with(std::string_view account,
                                                                    std::string_view address) const;
    // Adds the contact, or replaces the one with its id.
    core_base::Result<void, Error> save_contact(const contacts::Contact& contact) const;
    // An id that is not stored is no failure.
    core_base::Result<void, Error> delete_contact(std::string_view id) const;

    // The account's rows in every table and its full-text rows go.
    core_base::Result<void, Error> remove_account(std::string_view account) const;
    // Writes the full-text rows of every cached entry again when the table
    // holds fewer rows than there are entries, and those of the fetched
    // messages whose row lacks their whole text.
    core_base::Result<void, Error> reindex() const;

    // The damaged file that opening moved aside before it made a new one;
    // none when the file opened as it was.
    const std::optional<Recovery>& recovered() const { return recovered_; }
    // A file that turns out damaged at a statement once it is open (a page
    // of a table overwritten or cut off) is moved aside and made anew the
    // same way, on the cache's own thread, once per opening; the listener
    // learns it there (at once, when that happened before it was given).
    // Statements meanwhile wait or fail; the copies of what the servers hold
    // are fetched again.
    void on_recovered(std::function<void(const Recovery&)> listener) const;

private:
    friend core_base::Result<Cache, Error> open(const std::filesystem::path& folder);
    class Later;
    class Damage;
    core_search::index::Index index_;
    std::shared_ptr<Later> later_;
    std::shared_ptr<Damage> damage_;
    std::optional<Recovery> recovered_;
    // The folder's lock against other programs, while any copy lives.
    std::shared_ptr<const void> held_;
};

// Opens (making when missing, mode 0600) "durad.db" in the folder, with WAL
// and foreign keys on every connection, a pool of at most 4 connections,
// the tables, the full-text table, and the re-index when a write of rows is
// owed (or the file is older than the record of owed writes). The file is
// a copy of what the servers hold (and of the little kept beside it): one
// the database library finds damaged is moved aside, with its journal, as
// "durad.db.damaged-{UTC time}" and a new one is made in its place, into
// which the rows that only the cache holds (and the accounts, without their
// sync states) are copied from the damaged file where they read.
//
// One program works on a folder at a time: while one has it open (its
// copies of the cache within the process sharing it), another program's
// open fails with the error that `in_use` tells, and sends nothing.
core_base::Result<Cache, Error> open(const std::filesystem::path& folder);
bool in_use(const Error& error);

} // namespace core_mail::cache
