// The engine's error texts and the stored form of a folder.
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

#include "jsonkit/write.hpp"

namespace core_mail {

// Only some kinds use the details: status 503 with first "busy" under Answered gives "the mail
// server answered 503: busy", while SignInRefused and NoSuchMessage ignore them.
std::string Error::text() const {
    switch (kind) {
    case Kind::Unreachable: return "the mail server cannot be reached: " + first;
    case Kind::SignInRefused: return "the mail server refused the sign-in";
    case Kind::Answered: return "the mail server answered " + std::to_string(status) + ": " + first;
    case Kind::Refused: return "the mail server: " + first + " " + second;
    case Kind::Server: return "the mail server: " + first;
    case Kind::NoSuchMessage: return "no such message";
    case Kind::LocalCopy: return "the local copy: " + first;
    case Kind::CredentialStore: return "the credential store: " + first;
    case Kind::File: return "the file: " + first;
    }
    // Reached only if kind holds a value outside the cases above.
    return first;
}

namespace account {

std::string Denied::text() const {
    switch (kind) {
    case Kind::Expired: return "the sign-in ran out";
    case Kind::NoAnswer: return "the server does not answer";
    case Kind::NoMail: return "the server has no mail set up";
    case Kind::NoAddress: return "the account has no address";
    case Kind::Answered: return "the server answered " + std::to_string(status);
    case Kind::NoPassword: return "no password is kept";
    case Kind::Other: return other;
    }
    return other;
}

} // namespace account

namespace mail {

namespace {

// Keeps an absent value apart from an empty one: nullopt is written as null, an empty string as a
// quoted empty string.
void put_optional(std::string& out, const std::optional<std::string>& s) {
    if (s)
        jsonkit::write_string(out, *s);
    else
        out += "null";
}

} // namespace

// Builds the JSON by hand in a fixed key order, so equal folders give equal text. Strings go
// through write_string for quoting, numbers are appended bare. A top-level inbox ends like
// "parentId":null,"role":"inbox","sortOrder":1,"totalEmails":12,"unreadEmails":3}.
std::string stored_form(const Mailbox& m) {
    std::string out = "{\"id\":";
    jsonkit::write_string(out, m.id);
    out += ",\"name\":";
    jsonkit::write_string(out, m.name);
    out += ",\"parentId\":";
    put_optional(out, m.parent_id);
    out += ",\"role\":";
    put_optional(out, m.role);
    out += ",\"sortOrder\":" + std::to_string(m.sort_order);
    out += ",\"totalEmails\":" + std::to_string(m.total_emails);
    out += ",\"unreadEmails\":" + std::to_string(m.unread_emails);
    out += '}';
    return out;
}

} // namespace mail
} // namespace core_mail
