#pragma once
// The Internet message made of a draft of an IMAP account: the one sent over
// SMTP (no Bcc header, the envelope taken from the addresses) and the bytes
// of the copy kept in the Sent folder (Bcc kept), with one Message-ID and
// one Date.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::smtp {

struct Outgoing {
    std::string from;                    // the envelope sender
    std::vector<std::string> recipients; // To, Cc and Bcc
    std::string bytes;                   // the message, CR LF line ends
};

struct Written {
    Outgoing message;       // without the Bcc header
    std::string copy;       // with it
    std::string message_id; // without angle brackets
};

// An attachment and its bytes.
using File = std::pair<mail::Attachment, std::string>;

// With the draft's Message-ID, else a new one.
core_base::Result<Written, Error> write(const mail::Identity& identity, const mail::Draft& draft,
                                        const std::vector<File>& files);

// "{unique}@{domain}": the domain of the sender's address (after its last
// "@"), "localhost" when it has none.
std::string message_id(std::string_view unique, std::string_view sender);

core_base::Result<Outgoing, Error> build(const mail::Identity& identity, const mail::Draft& draft,
                                         const std::vector<File>& files, const std::string& message_id,
                                         std::chrono::system_clock::time_point date, bool keep_bcc);

// A mailbox of a header: the address checked (local part "@" domain,
// trimmed) with its name when it has one that is not blank, or
// "{address}: {reason}".
struct Mailbox {
    std::optional<std::string> name;
    std::string email;
};
core_base::Result<Mailbox, Error> mailbox_of(const mail::Address& address);

// "<a> <b>".
std::string id_list(const std::vector<std::string>& ids);

} // namespace core_mail::smtp
