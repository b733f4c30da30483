#pragma once
// The backend of one IMAP account: its settings and password, the one
// signed-in connection that its operations share (one after another), and
// the operations on it. The calls wait for the mail runtime to finish them;
// call them from any thread but the runtime's own.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/push.hpp"
#include "core_mail/records.hpp"

namespace core_mail::imap {

struct Folders {
    std::vector<mail::Mailbox> list;
    std::string state;
    // Folders the server listed in a form that does not read: left out.
    std::size_t unreadable = 0;
};

struct Refreshed {
    std::vector<mail::Summary> fetched;
    std::vector<std::pair<std::string, std::map<std::string, bool>>> flagged;
    std::vector<std::string> gone;
    bool reset = false;
    // New messages whose answer came in a form that does not read: left out.
    std::size_t unreadable = 0;
};

// What the server offers, as the signed-in connection remembered it.
struct Offers {
    bool moves = false;
    bool uidplus = false;
    bool literal_plus = false;
    bool idle = false;
};

// A change written back to the server for a list of messages.
struct Change {
    enum class Kind : std::uint8_t { Store, Move, Delete };
    Kind kind = Kind::Store;
    std::string text; // Store: the data item and flag list; Move: the destination folder

    static Change store(std::string item) { return {Kind::Store, std::move(item)}; }
    static Change move_to(std::string folder) { return {Kind::Move, std::move(folder)}; }
    static Change remove() { return {Kind::Delete, {}}; }
};

// One whole message as the server holds it.
struct Fetched {
    std::vector<std::string> flags;
    std::string received;
    std::uint64_t size = 0;
    std::string raw;
    // The stream ended, or went silent, inside the message: `raw` is what
    // came, `size` what the server said it would send.
    bool cut = false;
};

struct Inner;
class Imap;

namespace testing {
std::size_t kept_uploads(const Imap& imap);
std::size_t waiting_for_connection(const Imap& imap);
}

class Imap {
public:
    Imap(account::ImapSettings settings, std::string password);

    std::string password() const;
    void set_password(std::string password);
    std::vector<mail::Identity> identities() const;
    const account::ImapSettings& settings() const;

    // Signs in (or reuses the signed-in connection) and tells what the
    // server offers.
    core_base::Result<Offers, Error> check() const;
    core_base::Result<Folders, Error> list_folders() const;
    // What changed in the folder since its messages with these ids were cached.
    core_base::Result<Refreshed, Error> refresh(const std::string& folder, const std::vector<std::string>& cached) const;

    // Writes the change for the messages, folder by folder in byte order of
    // the folder names; an id that does not read fails before anything is
    // sent. Nothing of a folder after a failed one is touched.
    core_base::Result<void, Error> apply(const std::vector<std::string>& ids, Change change) const;
    core_base::Result<void, Error> set_keyword(const std::vector<std::string>& ids, const std::string& keyword,
                                               bool on) const;
    // Marks the messages \Deleted and expunges them, folder by folder.
    core_base::Result<void, Error> expunge(const std::vector<std::string>& ids) const;

    // Keeps a file attached to a draft until its message is delivered:
    // its new blob id ("upload:" and a time-ordered UUID).
    std::string upload(std::string media_type, std::string bytes) const;
    // Lets the kept files of these ids go (ids not kept are passed over): a
    // send that failed after its uploads leaves them to no one, as its next
    // attempt uploads anew.
    void forget(const std::vector<std::string>& blob_ids) const;
    // The bytes of an uploaded file or of an attachment of a stored message
    // ("{message id}#{position}").
    core_base::Result<std::string, Error> blob(const std::string& blob_id) const;
    // A whole message, by its folder, the folder's UIDVALIDITY and its UID.
    core_base::Result<Fetched, Error> fetch(const std::string& folder, std::uint32_t validity,
                                            std::uint32_t uid) const;

    // Sends the draft over SMTP, marks the message it answers, and keeps a
    // copy in the folder whose role is "sent": the copy's id, or the
    // Message-ID when no copy could be found again.
    core_base::Result<std::string, Error> send(const mail::Identity& identity, const mail::Draft& draft,
                                               const std::vector<mail::Mailbox>& mailboxes) const;

    // A page of one folder's list, newest first, from the position on.
    core_base::Result<mail::Page, Error> page(const mail::ListQuery& query, std::uint64_t position,
                                              std::uint64_t limit) const;

    // Starts the listener that keeps a connection of its own in IDLE on the
    // inbox and sends a notice whenever the server reports something there,
    // and at least every nine minutes. Dropping the receiver ends it.
    push::Receiver listen() const;

private:
    friend std::size_t testing::kept_uploads(const Imap& imap);
    friend std::size_t testing::waiting_for_connection(const Imap& imap);
    // The connection reuse rule that every operation runs first (defined
    // beside the connection, which this header does not show).
    template <class T, class Op> auto take_conn(Op op) const;
    // After a delivery: the answered mark and the Sent copy, best effort.
    std::string follow_up(const std::optional<std::string>& replying_to, const std::optional<std::string>& folder,
                          const std::string& copy, const std::string& message_id) const;
    std::shared_ptr<Inner> inner_;
};

} // namespace core_mail::imap
