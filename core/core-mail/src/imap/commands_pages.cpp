// A page of one folder's message list, newest first.
#include <algorithm>

#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

Task<core_base::Result<mail::Page, Error>> page_on(Conn& c, const mail::ListQuery& query, std::uint64_t position,
                                                   std::uint64_t limit) {
    // A server that tells of another UIDVALIDITY while the page is read has
    // renumbered the folder: the page is read once more under the new one.
    for (int attempt = 0;; ++attempt) {
        auto validity = co_await c.select(*query.mailbox);
        if (!validity)
            co_return std::move(validity).take_err();
        auto found = co_await search_uids(c, search(query, c.literal_plus));
        if (!found)
            co_return std::move(found).take_err();
        std::vector<std::uint32_t> uids = std::move(*found);
        std::sort(uids.rbegin(), uids.rend());
        // A server that lists a UID twice does not make one message two rows,
        // nor count it twice.
        uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
        mail::Page out;
        out.total = uids.size();
        out.position = position;
        out.state = "imap";
        std::uint64_t start = std::min<std::uint64_t>(uids.size(), position);
        std::uint64_t end = std::min<std::uint64_t>(uids.size(), start + std::min(limit, uids.size() - start));
        std::vector<std::uint32_t> shown(uids.begin() + static_cast<long>(start),
                                         uids.begin() + static_cast<long>(end));
        out.ids.reserve(shown.size());
        for (std::uint32_t u : shown)
            out.ids.push_back(id(*validity, u, *query.mailbox));
        auto fetched = co_await c.summaries(*query.mailbox, std::move(shown), *validity);
        if (!fetched)
            co_return std::move(fetched).take_err();
        const bool renumbered = !c.selected || *c.selected != *query.mailbox;
        if (renumbered && attempt == 0)
            continue;
        if (renumbered)
            co_return core_base::err(Error::server("the folder's UIDVALIDITY keeps changing"));
        if (c.undelivered > 0 || c.unreadable > 0) {
            std::vector<std::string> delivered;
            for (const mail::Summary& m : *fetched)
                delivered.push_back(m.id);
            std::sort(delivered.begin(), delivered.end());
            std::erase_if(out.ids, [&](const std::string& i) {
                return !std::binary_search(delivered.begin(), delivered.end(), i);
            });
            out.undelivered = c.undelivered;
            out.unreadable = c.unreadable;
            *out.total -= std::min<std::uint64_t>(*out.total, c.undelivered + c.unreadable);
        }
        out.summaries = std::move(*fetched);
        co_return out;
    }
}

} // namespace

core_base::Result<mail::Page, Error> Imap::page(const mail::ListQuery& query, std::uint64_t position,
                                                std::uint64_t limit) const {
    if (!query.mailbox)
        return core_base::err(Error::server("a page is of one folder"));
    // A connection lost under the page (a server that restarted, or said
    // goodbye for a limit of its own) is asked once more, on a new one: a
    // page changes nothing, so asking again is safe.
    auto asked = [&] {
        return net::wait(inner_->strand, take_conn<mail::Page>([&](Conn& c) {
                             return page_on(c, query, position, limit);
                         }));
    };
    auto got = asked();
    if (!got && got.error() == imap(Failure::lost()))
        got = asked();
    return got;
}

} // namespace core_mail::imap
