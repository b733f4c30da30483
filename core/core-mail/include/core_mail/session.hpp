#pragma once
// One account's session: a long-lived task that signs in with the account's
// credentials, keeps the account's part of the mail cache in step with the
// server (a synchronisation pass at every push notice and command, and one
// after a growing wait when the last left changes at the server), applies
// the user's rules, sends the queued messages, renews the sign-in before it
// runs out, and tells the mail views what happened through events. The
// views steer it with two commands.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/channel.hpp"
#include "core_mail/account.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"
#include "core_mail/sync.hpp"

namespace core_mail::session {

enum class Command : std::uint8_t { SendOutbox = 0, Synchronise = 1 };

// Why the account is not ready: the credentials provider refused, or
// anything else failed.
struct Trouble {
    std::variant<account::Denied, Error> why;
    std::string text() const;
    bool operator==(const Trouble&) const = default;
};

struct Status {
    enum class Kind : std::uint8_t { Connecting, Ready, Trouble };
    Kind kind = Kind::Connecting;
    std::optional<session::Trouble> trouble; // with Trouble only
    bool operator==(const Status&) const = default;
};

namespace event {
// Each list of folders comes with the number of folders left out of it as
// they do not read (rows of the cache, and the server's records when the
// event follows a pass): the views say so beside the rest.
struct Mailboxes {
    std::vector<mail::Mailbox> list;
    std::uint64_t unreadable = 0;
};
struct Connected {
    mail::Backend backend; // a copy for the views
    std::vector<mail::Mailbox> mailboxes;
    std::vector<mail::Identity> identities;
    std::string server; // the server's host name
    std::uint64_t unreadable = 0;
};
struct Synced {
    std::vector<mail::Mailbox> mailboxes;
    sync::Outcome outcome;
    std::uint64_t unreadable = 0;
};
struct Outbox {
    std::size_t count = 0;
    std::size_t refused = 0; // of them, held back for good: refused by their server, or never answered
};
} // namespace event

using Event = std::variant<event::Mailboxes, Status, event::Connected, event::Synced, event::Outbox>;

// The receiving end of a session's events. Dropping it tells the session
// that the views are gone: the task ends at its next event.
class Events {
public:
    explicit Events(std::shared_ptr<core_base::Channel<Event>> channel) : ch_(std::move(channel)) {}
    Events(Events&&) noexcept = default;
    Events& operator=(Events&&) noexcept = default;
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;
    ~Events();

    std::optional<Event> next_for(std::chrono::milliseconds wait) { return ch_->recv_for(wait); }
    std::optional<Event> try_next() { return ch_->try_recv(); }
    // For a pump that reads the channel itself (the UI's receive task).
    const std::shared_ptr<core_base::Channel<Event>>& channel() const { return ch_; }

private:
    std::shared_ptr<core_base::Channel<Event>> ch_;
};

class Session {
public:
    // Starts the account's task at once and gives its handle with the
    // receiver of its events. No HTTP client is handed in: every JMAP
    // request goes through jmap::exchange, whose address rule keeps the
    // sign-in on https. Every copy of the handle sends commands; when
    // the last one goes, the task ends at its next wait.
    static std::pair<Session, Events> start(std::string account, std::string label,
                                            cache::Cache cache,
                                            std::shared_ptr<const account::Credentials> credentials);
    // Never blocks; false once the task has ended.
    bool send(Command command) const;

    struct Handle;

private:
    explicit Session(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<Handle> handle_;
};

// For the end of the program, as it quits: cuts every mail connection of the
// process (the commands under way fail at once and nothing connects again),
// so that the sessions and the views' operations end whatever a server does,
// rather than waiting for its answers.
void stop_all();

// For the end of the program, once every session's handle has gone: waits up
// to `within` for their tasks and push listeners to end (each ends at its
// next wait, or when the network call under way returns) and joins the
// sessions' threads; false when some still run.
bool settle(std::chrono::milliseconds within);

// --- the passes the session runs, one after another ---------------------------

// Where a pass writes and reports: the account's id, its part of the cache
// and the session's event channel.
struct Target {
    std::string id;
    cache::Cache cache;
    std::shared_ptr<core_base::Channel<Event>> events;
};

// Sends the number of the account's queued messages (nothing when they do
// not read).
void publish_outbox(const Target& account);
// Synchronises (again when the rules acted), then reports Synced and Ready,
// or Trouble. True when the server still has changes the pass left
// (`sync::Outcome::more_waiting`): the session runs another after a wait.
bool sync_pass(const Target& account, const mail::Backend& backend);
// Sends one queued message.
core_base::Result<void, Error> send_one(const Target& account, const std::vector<mail::Mailbox>& mailboxes,
                                        const outbox::Pending& message, const mail::Backend& backend,
                                        const mail::Identity& identity);
// Sends the queued messages in order, taking each out of the outbox once it
// went; logs what went or why not, then publishes the count. A message its
// server refused for good, or was given and never answered, is kept with
// why and not tried again; one that cannot go now stops the pass, and holds
// the ones after it with it. After sending, a pass, whose answer it gives.
bool send_queue(const Target& account, const mail::Backend& backend);
// Runs the rules over the Inbox messages no pass examined yet; true when a
// rule acted and nothing failed. Failures are logged.
bool apply_rules(const Target& account, const mail::Backend& backend);

} // namespace core_mail::session
