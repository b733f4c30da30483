#pragma once
// Bringing an account's part of the mail cache up to date with its server:
// the JMAP pass carries the stored mailbox and email states forward by
// */changes cycles (each cycle one request, the changed records fetched by
// result references; at most 32 cycles a half, and none after one that
// brought nothing); the IMAP pass refreshes each cached folder. Beside it,
// the readers of JMAP answers that the session and its passes share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"
#include "jsonkit/value.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::mail {

// The answer of a */changes call.
struct Changes {
    std::string old_state;
    std::string new_state;
    bool has_more_changes = false;
    std::vector<std::string> created;
    std::vector<std::string> updated;
    std::vector<std::string> destroyed;
    bool operator==(const Changes&) const = default;
};

// The answer to call `call_id` read as Changes; a reading failure is "the
// mail server: call {}: {}".
core_base::Result<Changes, Error> read_changes(const jmap::Answers& answers, std::string_view call_id = "0");
// What an answer without "list" reads as: an empty list, or null, which is
// refused as a value of the wrong type.
enum class NoList : std::uint8_t { Empty, Null };
// The "list" of a /get answer, of Mailbox, Summary (read as a JMAP Email)
// or Identity records, in the answer's order; an element that does not read
// is left out and counted into `unreadable` (when given). A "list" that is
// no list fails, with the reader's message.
template <class T>
core_base::Result<std::vector<T>, Error> read_list(const jsonkit::Value& arguments, NoList none = NoList::Empty,
                                                   std::uint64_t* unreadable = nullptr);

// The records of a /get answer among the ids it asked for, in the answer's
// order: a record the server adds beyond them (another client's message, a
// server that answers at random) is none of the answer.
template <class T> std::vector<T> asked_only(std::vector<T> list, const std::vector<std::string>& ids);

// The identities the account may send as: the one of its settings for IMAP
// (no request), Identity/get for JMAP.
core_base::Result<std::vector<Identity>, Error> identities(const Backend& backend);

// One Email/set call; a refused item is the error.
core_base::Result<void, Error> set_email(const Jmap& backend, jsonkit::Value arguments);
// Sets (or clears) a keyword on the messages: a flag store for IMAP, one
// Email/set for JMAP.
core_base::Result<void, Error> set_keyword(const std::vector<std::string>& ids, const std::string& keyword,
                                           const Backend& backend, bool on);

} // namespace core_mail::mail

namespace core_mail::sync {

// What a pass changed: the outcome of either protocol's pass, as the
// session's Synced event carries it.
struct Outcome {
    bool mailboxes_changed = false;
    bool emails_changed = false;
    bool emails_reset = false; // the server could not tell the changes: the messages were dropped
    // The server still has changes that the pass left: it said more were
    // waiting when the pass stopped, after its most rounds or at a round
    // that brought nothing. A later pass takes them, after a wait.
    bool more_waiting = false;
    // Records the server sent in a form that does not read: left out, the
    // rest written.
    std::uint64_t unreadable_folders = 0;
    std::uint64_t unreadable_messages = 0;
    bool operator==(const Outcome&) const = default;
};

// The pass for the backend's protocol.
core_base::Result<Outcome, Error> sync(const mail::Backend& backend, const cache::Cache& cache, const std::string& account);
core_base::Result<Outcome, Error> sync_jmap(const mail::Jmap& backend, const cache::Cache& cache, const std::string& account);
core_base::Result<Outcome, Error> sync_imap(const imap::Imap& backend, const cache::Cache& cache, const std::string& account);
// The newest entries of a folder fetched into the cache (the page's email
// state stored only while the account has none), newest first, with the
// folder's total as the server reports it.
struct Fetched {
    std::vector<mail::Summary> entries;
    std::optional<std::uint64_t> total;
    std::uint64_t undelivered = 0; // as the page's
    std::uint64_t unreadable = 0;  // as the page's
};
core_base::Result<Fetched, Error> page(const mail::Backend& backend, const cache::Cache& cache, const std::string& account,
                                       const std::string& folder, std::uint64_t position, std::uint64_t limit);

// Replaces the account's whole mailbox list and its state; the folders
// left out as they do not read are counted into `unreadable` (when given).
core_base::Result<void, Error> reload_mailboxes(const mail::Jmap& backend, const cache::Cache& cache,
                                                const std::string& account, std::uint64_t* unreadable = nullptr);

} // namespace core_mail::sync
