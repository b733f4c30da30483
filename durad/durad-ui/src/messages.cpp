#include "durad_ui/messages.hpp"

#include "core_mail/sync.hpp"
#include "core_mail/text.hpp"

namespace durad_ui::messages {

using core_mail::Error;
namespace mail = core_mail::mail;

runtime::Join<std::vector<mail::Summary>> cache_page_task(runtime::Runtime& rt, core_mail::cache::Cache cache,
                                                          std::string account, std::string folder,
                                                          std::uint64_t limit) {
    return rt.spawn([cache = std::move(cache), account = std::move(account), folder = std::move(folder), limit] {
        return cache.page(account, folder, 0, limit);
    });
}

runtime::Join<Page> server_page_task(runtime::Runtime& rt, mail::Backend backend, mail::ListQuery query) {
    return rt.spawn([backend = std::move(backend), query = std::move(query)]() -> core_base::Result<Page, Error> {
        auto page = mail::page(backend, query, 0, 200);
        if (!page)
            return core_base::err(std::move(page.error()));
        return Page{std::move(page->summaries), page->total};
    });
}

runtime::Join<Page> refresh_task(runtime::Runtime& rt, mail::Backend backend, core_mail::cache::Cache cache,
                                 std::string account, std::string folder, std::uint64_t limit) {
    return rt.spawn([backend = std::move(backend), cache = std::move(cache), account = std::move(account),
                     folder = std::move(folder), limit]() mutable -> core_base::Result<Page, Error> {
        auto fetched = core_mail::sync::page(backend, cache, account, folder, 0, 60);
        if (!fetched)
            return core_base::err(std::move(fetched.error()));
        auto cached = cache.page(account, folder, 0, limit);
        if (!cached)
            return core_base::err(std::move(cached.error()));
        mail::ListQuery query;
        query.folder = folder;
        auto count = mail::page(backend, query, 0, 1);
        if (!count)
            return core_base::err(std::move(count.error()));
        return Page{std::move(*cached), count->total};
    });
}

runtime::Join<Found> search_task(runtime::Runtime& rt, std::string text, std::optional<std::string> scope,
                                 std::optional<std::string> tag, core_mail::cache::Cache cache) {
    return rt.spawn([text = std::move(text), scope = std::move(scope), tag = std::move(tag), cache = std::move(cache)] {
        return core_mail::text::search(cache, text, scope, tag);
    });
}

runtime::Join<std::vector<core_mail::outbox::Pending>> outbox_task(runtime::Runtime& rt,
                                                                   core_mail::cache::Cache cache, std::string account) {
    return rt.spawn([cache = std::move(cache), account = std::move(account)] { return cache.outbox(account); });
}

} // namespace durad_ui::messages
