#pragma once
// The search text of a cached message: the document of its row in the
// cache's full-text table, and the plain text of a message.
#include <string>
#include <string_view>

#include "core_mail/records.hpp"
#include "core_search/index.hpp"

namespace core_mail::text {

// The id of a message's row: the account id, U+001F, the message id.
std::string doc_id(std::string_view account, std::string_view message_id);

// Subject, sender, recipients, body and files, from the list entry and, when
// it has been fetched, the full message. The tags are the message's folders.
core_search::index::Document doc(std::string_view account, const mail::Summary& summary,
                                 const mail::Message* message);

} // namespace core_mail::text

namespace core_mail::reply {

// The plain body, else the HTML body with its markup removed.
std::string text_of(const mail::Message& message);

} // namespace core_mail::reply
