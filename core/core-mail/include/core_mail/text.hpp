#pragma once
// The search text of a cached message: the document of its row in the
// cache's full-text table, and the plain text of a message.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"
#include "core_search/index.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::text {

// The id of a message's row: the account id, U+001F, the message id.
std::string doc_id(std::string_view account, std::string_view message_id);

// Subject, sender, recipients, body and files, from the list entry and, when
// it has been fetched, the full message. The tags are the message's folders.
core_search::index::Document doc(std::string_view account, const mail::Summary& summary,
                                 const mail::Message* message);

// The typed filter keys of the mail search and the columns they search.
inline constexpr core_search::index::Field kFields[] = {
    {"od", "sender"}, {"komu", "recipients"}, {"predmet", "subject"}, {"priloha", "files"}};
// The most hits a search reads.
inline constexpr std::int64_t kHits = 200;

// The cached entries that match the typed text, best ranked first, each with
// its account, the kept labels laid over them; a scope limits the search to
// one account, a tag to one folder. Nothing to search gives no entries.
core_base::Result<std::vector<std::pair<std::string, mail::Summary>>, Error>
search(const cache::Cache& cache, std::string_view typed, const std::optional<std::string>& scope,
       const std::optional<std::string>& tag);

} // namespace core_mail::text

namespace core_mail::reply {

// The plain body, else the HTML body with its markup removed.
std::string text_of(const mail::Message& message);

} // namespace core_mail::reply
