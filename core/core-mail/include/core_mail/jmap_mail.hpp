#pragma once
// The engine's mail records as JMAP Email objects and back: the Email that
// sends a draft, the full message read from Email/get, the list filter, and
// the readers of /get and /set answers that every JMAP exchange uses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"
#include "jsonkit/value.hpp"

namespace jsonkit {
struct Error;
}

namespace core_mail::mail {

// A JSON reading failure as the engine's error: the reader's message, with
// the line and column where it stopped when it knows them.
Error protocol(const jsonkit::Error& failure);

// The text of the listed body parts of one media type ("textBody" with
// "text/plain", "htmlBody" with "text/html"), joined by line feeds; none when
// no part gives one.
std::optional<std::string> body_text(const jsonkit::Value& email, const jsonkit::Value* body_values,
                                     std::string_view list, std::string_view type);

// The "partId" of the calendar invitation in a body structure, depth first;
// the first text/calendar part decides.
std::optional<std::string> calendar_part(const jsonkit::Value& part);

// The attachment a body part describes; none without a "blobId".
std::optional<Attachment> attachment_of(const jsonkit::Value& part);

// The full message of an Email fetched with its body parts and values.
core_base::Result<Message, Error> message(const jsonkit::Value& email);

// The Email object that sends the draft as the identity (without mailboxes
// and keywords, which the sender adds).
jsonkit::Value draft(const Identity& identity, const Draft& draft);

// The Email/query filter of a message list.
jsonkit::Value condition(const ListQuery& query);

// The "state" of a JMAP answer, or "no state".
core_base::Result<std::string, Error> state(const jsonkit::Value& arguments);

// The first item a /set answer refused, as the engine's error.
std::optional<Error> refused(const jsonkit::Value& arguments);

} // namespace core_mail::mail
