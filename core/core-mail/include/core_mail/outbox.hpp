#pragma once
// Sending a composed message: its inline pictures and picked files are
// uploaded through the account's connection and attached, then the draft
// goes out (JMAP: one request that creates it in Drafts and submits it;
// IMAP: SMTP with the Sent copy). A message that cannot go now is queued
// in the cache's outbox, from which the account's session sends it later.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/error.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/records.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::files {

// The whole content of a picked file when its message is sent: a regular
// file (opened without blocking, checked through the descriptor) of at most
// 256 MiB; otherwise the file error.
core_base::Result<std::string, Error> read(const std::string& path);

} // namespace core_mail::files

namespace core_mail::mail {

// Sends the finished draft as the identity: the server's id of the stored
// message (JMAP: the created Email; IMAP: the Sent copy, else the Message-ID).
core_base::Result<std::string, Error> send_draft(const Backend& backend, const Identity& identity,
                                                 const std::vector<Mailbox>& mailboxes, const Draft& draft);

// The id under which the bytes can be attached to a draft.
core_base::Result<std::string, Error> upload(const Backend& backend, std::string bytes, const std::string& kind);

} // namespace core_mail::mail

namespace core_mail::outbox {

// Base64 (standard alphabet, "=" padding required); the failure names its
// kind and the offset in the text ("invalid symbol at 5").
core_base::Result<std::string, std::string> decode(std::string_view text);

// Sends one message now: the draft's own attachments, then one per picture,
// then one per file, in their orders; the first failure stops it.
core_base::Result<std::string, Error> send(const mail::Backend& backend, const mail::Identity& identity,
                                           const std::vector<mail::Mailbox>& mailboxes, const Pending& message);

// Whether a send failed because its server refused the message itself for
// good (a 5yz reply to it, a JMAP submission refused for what it holds), so
// that trying it again would only be refused again. A refused sign-in, a
// server out of reach or a reply that may pass is not.
bool refused_for_good(const Error& error);

// One attempt at a time for each message, whichever road starts it (the
// compose window, the session's outbox pass, its retry, a second session of
// the same account): an attempt claims the message's (account, id), and
// while it holds the claim no other road offers that message. An attempt
// the server answered "try later" holds the message back for a while after
// it, so that the pass its own queueing asks for does not offer it again at
// once; the session offers it again when the while is over.
class Attempt {
public:
    using Clock = std::chrono::steady_clock;
    // The claim, or none while another attempt holds it or while the
    // server's "try later" for it is fresh.
    static std::optional<Attempt> claim(const std::string& account, const std::string& id);
    // The attempt ended with the server's "try later", for this reason.
    void deferred(Error why);
    // A message held back: when it may be offered again, and why it waits.
    struct Hold {
        Clock::time_point until;
        Error why;
    };
    // The hold on the message now; none when it is not held back.
    static std::optional<Hold> hold_of(const std::string& account, const std::string& id);
    // When the first message of the account that is held back may be
    // offered again; none when none is held back.
    static std::optional<Clock::time_point> next_offer(const std::string& account);

    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();

private:
    Attempt(std::string account, std::string id) : account_(std::move(account)), id_(std::move(id)) {}
    std::string account_, id_;
    bool held_ = true;
};

namespace testing {
// How long a message the server answered "try later" is held back (a minute).
void set_try_later_hold(std::chrono::milliseconds hold);
// Ends every hold now, as if its while were over.
void end_holds();
} // namespace testing

// Stores the message in the account's outbox; a second one with the same id
// fails.
core_base::Result<void, Error> queue(const cache::Cache& cache, const std::string& account, const Pending& message);

} // namespace core_mail::outbox
