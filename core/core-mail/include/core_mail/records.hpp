#pragma once
// The mail engine's records, the same for IMAP and JMAP accounts: folders,
// message-list entries, full messages, drafts, identities, the list query,
// and an account's server settings.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core_mail::account {

enum class Security : std::uint8_t { Tls = 0, StartTls = 1, Plain = 2 };

struct Server {
    std::string host;
    std::uint16_t port = 0;
    Security security = Security::Tls;
    std::string user;
    bool operator==(const Server&) const = default;
};

struct ImapSettings {
    std::string address;
    std::string name;
    Server imap;
    Server smtp;
    bool operator==(const ImapSettings&) const = default;
};

} // namespace core_mail::account

namespace core_mail::mail {

struct Address {
    std::string email;
    std::optional<std::string> name;

    // A typed recipient line ("Jan <jan@x>, eva@y; ...") in typed order; no
    // address is checked here.
    static std::vector<Address> parse_list(std::string_view typed);
    // The name unless it is blank, else the address.
    const std::string& shown() const;
    // An at sign not first, a dot in the domain (not at its start), no dot at
    // the end, no white space.
    bool valid() const;
    bool operator==(const Address&) const = default;
};

struct Mailbox {
    std::string id;
    std::string name;
    std::optional<std::string> parent_id;
    std::optional<std::string> role;
    std::uint32_t sort_order = 0;
    std::uint64_t total_emails = 0;
    std::uint64_t unread_emails = 0;
    bool operator==(const Mailbox&) const = default;
};

struct Summary {
    std::string id;
    std::string thread_id;
    std::map<std::string, bool> mailbox_ids;
    std::map<std::string, bool> keywords;
    std::optional<std::vector<Address>> from;
    std::optional<std::vector<Address>> to;
    std::optional<std::vector<Address>> cc;
    std::optional<std::string> subject;
    std::string received_at;
    std::optional<std::string> sent_at;
    std::string preview;
    bool has_attachment = false;
    std::uint64_t size = 0;

    // Read once the key is there, whatever its value.
    bool seen() const { return keywords.count("$seen") != 0; }
    bool operator==(const Summary&) const = default;
};

struct Attachment {
    std::string blob_id;
    std::string kind;
    std::optional<std::string> name;
    std::optional<std::string> cid;
    std::uint64_t size = 0;
    bool operator==(const Attachment&) const = default;
};

// What of a message never came, when the server sent less of it than the
// message holds: how much came of how much, the attachments whose contents
// were cut (by blob id) and whether its text was. Not stored with it: a
// message that came in part is fetched again at its next open.
struct Partial {
    std::uint64_t received = 0;
    std::uint64_t whole = 0;
    std::vector<std::string> cut_files;
    bool cut_text = false;
    bool operator==(const Partial&) const = default;
};

struct Message {
    Summary summary;
    std::vector<Attachment> attachments;
    std::optional<std::vector<Address>> reply_to;
    std::optional<std::vector<Address>> bcc;
    std::optional<std::vector<std::string>> message_id;
    std::optional<std::vector<std::string>> in_reply_to;
    std::optional<std::vector<std::string>> references;
    std::optional<std::string> text;
    std::optional<std::string> html;
    std::optional<std::string> calendar;
    std::optional<Partial> partial{};

    // With an invitation's text present, its calendar files leave the
    // attachment list (the reading pane shows the invitation instead).
    void hide_invite_files();
    bool operator==(const Message&) const = default;
};

struct Draft {
    std::vector<Address> to;
    std::vector<Address> cc;
    std::vector<Address> bcc;
    std::string subject;
    std::string text;
    std::optional<std::string> html{};
    std::optional<std::string> calendar{};
    std::vector<std::string> in_reply_to{}; // message ids without angle brackets
    std::vector<std::string> references{};
    std::vector<Attachment> attachments{};
    std::optional<std::string> replying_to{};
    // The Message-ID an SMTP send writes, without angle brackets; none: a
    // new one. Not stored: a queued message's is made again from its id.
    std::optional<std::string> message_id{};
    bool operator==(const Draft&) const = default;
};

struct Identity {
    std::string id;
    std::string name;
    std::string email;
    bool operator==(const Identity&) const = default;
};

struct ListQuery {
    std::optional<std::string> mailbox; // none: the list is not of one mailbox
    std::optional<std::string> text;
    bool unread_only = false;
    bool flagged_only = false;
};

// One page of a message list, newest first: the ids in list order and
// their entries (joined by id; their orders need not agree).
struct Page {
    std::optional<std::uint64_t> total;
    std::vector<std::string> ids;
    std::string query_state;
    std::vector<Summary> summaries;
    std::string state;
    std::uint64_t position = 0;
    // Messages of the page that the server lists and does not deliver: left
    // out of `ids`, `summaries` and `total`.
    std::uint64_t undelivered = 0;
    // Messages of the page whose record came in a form that does not read
    // (an IMAP answer, a JMAP Email): left out the same way.
    std::uint64_t unreadable = 0;
};

// The stored form of a folder: compact JSON, all seven keys in order. Its
// bytes are hashed into a folder list's state, so they never vary.
std::string stored_form(const Mailbox& mailbox);

} // namespace core_mail::mail
