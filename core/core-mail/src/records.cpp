#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

#include <cstdio>

namespace core_mail {

std::string Error::text() const {
    switch (kind) {
    case Kind::Unreachable: return "the mail server cannot be reached: " + first;
    case Kind::SignInRefused: return "the mail server refused the sign-in";
    case Kind::Status: return "the mail server answered " + std::to_string(status) + ": " + first;
    case Kind::Method: return "the mail server: " + first + " " + second;
    case Kind::Server: return "the mail server: " + first;
    case Kind::NoSuchMessage: return "no such message";
    case Kind::Local: return "the local copy: " + first;
    case Kind::Credentials: return "the credential store: " + first;
    case Kind::File: return "the file: " + first;
    }
    return first;
}

namespace mail {

namespace {

void put_string(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void put_optional(std::string& out, const std::optional<std::string>& s) {
    if (s)
        put_string(out, *s);
    else
        out += "null";
}

} // namespace

std::string stored_form(const Mailbox& m) {
    std::string out = "{\"id\":";
    put_string(out, m.id);
    out += ",\"name\":";
    put_string(out, m.name);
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
