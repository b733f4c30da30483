#pragma once
// The JMAP side's records: the Email list entry, the mailbox and the address
// as the server sends them and the cache keeps them (one reader for both),
// the method-response triples of an API answer, the session's accounts, and
// a method call to send.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/records.hpp"
#include "jsonkit/value.hpp"

namespace core_mail::jmap {

// The field number (0 to 12, in the order of `mail::Summary`) of an Email
// property that the engine reads; 13 for every other key. Every reader of a
// list entry, from an answer or a cache row, finds its fields with it.
int email_field(std::string_view key);

struct Answer {
    std::string name;
    jsonkit::Value arguments;
    std::string call_id;
};

struct SessionAccount {
    std::string name;
    bool is_personal = false;
    bool is_read_only = false;
};

// Reading failures are the JSON reader's texts.
core_base::Result<mail::Summary, std::string> summary_from(const jsonkit::Value& email);
core_base::Result<mail::Mailbox, std::string> mailbox_from(const jsonkit::Value& mailbox);

struct Call {
    std::string method;
    jsonkit::Value arguments;
    std::string id;

    // Never fails; the arguments are taken over.
    static Call make(std::string method, jsonkit::Value arguments, std::string id) {
        return Call{std::move(method), std::move(arguments), std::move(id)};
    }
};

} // namespace core_mail::jmap
