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
// it, and with it the messages queued after it that the pass did not offer,
// so that the pass its own queueing asks for does not offer it again at
// once; the session offers them again when the while is over, and a held
// message says why it waits until its next attempt has ended.
class Attempt {
public:
    using Clock = std::chrono::steady_clock;
    // The claim, or none while another attempt holds it, while the server's
    // "try later" for it is fresh, or once it went in this process.
    static std::optional<Attempt> claim(const std::string& account, const std::string& id);
    // The attempt ended with the server's "try later", for this reason; the
    // messages `behind` it are held until the same time.
    void deferred(Error why, const std::vector<std::string>& behind = {});
    // The message went, but its row could not be taken out of the outbox:
    // no road of this process offers it again (a pass takes the row out).
    void went();
    // A message held back: when it may be offered again, and why it waits.
    struct Hold {
        Clock::time_point until;
        Error why; // for a message held behind another, that one's reason
        bool behind = false;    // held behind the message before it, not offered itself
        bool under_way = false; // its next attempt runs now
    };
    // The hold on the message now, from the "try later" until its next
    // attempt has ended; none when it is not held back.
    static std::optional<Hold> hold_of(const std::string& account, const std::string& id);
    // When the session is to offer the account's held messages again: the
    // earliest end of a hold that no pass has served yet (one that is over
    // already: it is due now); none when none waits.
    static std::optional<Clock::time_point> next_offer(const std::string& account);
    // A pass of the account's outbox starts, with these messages queued: it
    // serves the holds that are over, and those of messages no longer
    // queued go.
    static void offering(const std::string& account, const std::vector<std::string>& queued);
    // Whether the message went in this process while its row stayed; the
    // row's removal ends that.
    static bool went_out(const std::string& account, const std::string& id);
    static void row_gone(const std::string& account, const std::string& id);

    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();

private:
    Attempt(std::string account, std::string id) : account_(std::move(account)), id_(std::move(id)) {}
    std::string account_, id_;
    bool held_ = true;
    bool deferred_ = false;
};

namespace testing {
// How long a message the server answered "try later" is held back (a minute).
void set_try_later_hold(std::chrono::milliseconds hold);
// Ends every hold now, as if its while were over.
void end_holds();
} // namespace testing

// Keeps a queued message out of every pass, with why: its server refused it
// for good, or it was handed over and never answered (the server may have
// it). Kept until the message leaves the outbox or is sent again.
core_base::Result<void, Error> hold_back(const cache::Cache& cache, const std::string& account, const std::string& id,
                                         const Error& why);

// Stores a message whose send was never answered in the account's outbox,
// held back as such, in one write: it never stands there unmarked for a
// pass to send again.
core_base::Result<void, Error> queue_unconfirmed(const cache::Cache& cache, const std::string& account,
                                                 const Pending& message, const Error& why);

// The user's word that a message held back may go again: the next pass
// offers it. An id that is not held back is no failure.
core_base::Result<void, Error> send_again(const cache::Cache& cache, const std::string& account,
                                          const std::string& id);

// Stores the message in the account's outbox; a second one with the same id
// fails.
core_base::Result<void, Error> queue(const cache::Cache& cache, const std::string& account, const Pending& message);

} // namespace core_mail::outbox
