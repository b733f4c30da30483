#pragma once
// The operations the message list starts on the mail runtime: the quick
// read of a folder's page from the cache, the page fetched from the server
// (with the search text and filters), the refresh that brings a folder's
// newest mail into the cache first, the search over the cached mail, and
// the outbox's queued messages. Each owns copies of what it needs and ends
// with a value or the error's display text.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/runtime.hpp"

namespace durad_ui::messages {

struct Page {
    std::vector<core_mail::mail::Summary> entries;
    std::optional<std::uint64_t> total;
};

runtime::Join<std::vector<core_mail::mail::Summary>> cache_page_task(runtime::Runtime& rt, core_mail::cache::Cache cache,
                                                            std::string account, std::string folder,
                                                            std::uint64_t limit);
// Position 0, at most 200 entries.
runtime::Join<Page> server_page_task(runtime::Runtime& rt, core_mail::mail::Backend backend,
                                     core_mail::mail::ListQuery query);
// The folder's newest 60 fetched into the cache, then its first page as the
// cache holds it (`limit` entries) with the server's total.
runtime::Join<Page> refresh_task(runtime::Runtime& rt, core_mail::mail::Backend backend, core_mail::cache::Cache cache,
                                 std::string account, std::string folder, std::uint64_t limit);

// (account id, entry) pairs, best ranked first, then the newest; a scope
// limits the search to one account, a tag to one folder.
using Found = std::vector<std::pair<std::string, core_mail::mail::Summary>>;
runtime::Join<Found> search_task(runtime::Runtime& rt, std::string text, std::optional<std::string> scope,
                                 std::optional<std::string> tag, core_mail::cache::Cache cache);

runtime::Join<std::vector<core_mail::outbox::Pending>> outbox_task(runtime::Runtime& rt,
                                                                   core_mail::cache::Cache cache,
                                                                   std::string account);

} // namespace durad_ui::messages
