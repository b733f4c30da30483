#pragma once
// The mail views' changes to messages: labels (kept in the cache while the
// server does not take them), moves between mailboxes, deletion for good,
// and the removal of a queued message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::labels {

// One keyword ("$seen", "$flagged", "$category_red", ...) set or cleared.
struct Change {
    std::string keyword;
    bool on = true;
};

// Applies the changes in order to one message. With a connection each goes
// to the server first; what the server took leaves no local row, what it
// refused (or what could not be sent) is kept in the cache so the user's
// choice is shown. Only the cache can fail the call: its error's text, with
// the changes before it applied and the later ones not tried.
core_base::Result<void, std::string> label(const std::optional<mail::Backend>& backend, const cache::Cache& cache,
                                           const std::string& account, const std::string& id,
                                           const std::vector<Change>& changes);

// Lays the labels kept in the cache over a batch of the account's entries
// read from it: one query (none for an empty batch), all rows read before
// the first change, and only the first entry of an id changes.
core_base::Result<void, Error> overlay(const cache::Cache& cache, std::string_view account,
                                       std::vector<mail::Summary>& batch);

} // namespace core_mail::labels

namespace core_mail::mail {

// Moves the messages from one mailbox to another: JMAP patches both
// memberships (other memberships stay), IMAP moves each id from the folder
// it names (`from` is not used there).
core_base::Result<void, Error> move_messages(const Backend& backend, const std::vector<std::string>& ids,
                                             const std::string& from, const std::string& to);

// Removes the messages from the server for good: JMAP destroys the Emails,
// IMAP marks them deleted and expunges them.
core_base::Result<void, Error> destroy(const Backend& backend, const std::vector<std::string>& ids);

} // namespace core_mail::mail

namespace core_mail::outbox {

// Takes a queued message out of the account's outbox; an id that is not
// queued is no failure.
core_base::Result<void, std::string> remove(const cache::Cache& cache, const std::string& account,
                                            const std::string& id);

} // namespace core_mail::outbox
