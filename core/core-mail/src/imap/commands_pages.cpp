// A page of one folder's message list, newest first.
#include <algorithm>
#include <optional>

#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

Task<core_base::Result<mail::Page, Error>> page_on(Conn& c, const mail::ListQuery& query, std::uint64_t position,
                                                   std::uint64_t limit) {
    auto validity = co_await select_on(c, query.folder);
    if (!validity)
        co_return std::move(validity).take_err();
    const std::string criteria = search(query, c.literal_plus);
    // The page after the last one of the same listing, with nothing sent on
    // the connection in between and no message come or gone meanwhile,
    // continues the list that page found rather than searching again: the
    // pages of one listing then neither repeat nor skip an entry, and a
    // whole folder listed page by page costs one search. Any other command
    // (a refresh, a change, the check of an idle connection) ends it.
    std::vector<std::uint32_t> uids;
    std::optional<Conn::Listed> kept = std::move(c.listed);
    c.listed.reset();
    if (kept && position > 0 && kept->folder == query.folder && kept->criteria == criteria &&
        kept->next == position && kept->tags == c.tags && !c.told_of_change) {
        uids = std::move(kept->uids);
    } else {
        auto found = co_await search_uids(c, criteria);
        if (!found)
            co_return std::move(found).take_err();
        uids = std::move(*found);
        std::sort(uids.rbegin(), uids.rend());
        uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    }
    c.told_of_change = false;
    mail::Page out;
    out.total = uids.size();
    out.position = position;
    out.state = "imap";
    std::uint64_t start = std::min<std::uint64_t>(uids.size(), position);
    std::uint64_t end = std::min<std::uint64_t>(uids.size(), start + std::min(limit, uids.size() - start));
    std::vector<std::uint32_t> shown(uids.begin() + static_cast<long>(start), uids.begin() + static_cast<long>(end));
    out.ids.reserve(shown.size());
    for (std::uint32_t u : shown)
        out.ids.push_back(id(*validity, u, query.folder));
    auto fetched = co_await summaries_on(c, query.folder, std::move(shown), *validity);
    if (!fetched)
        co_return std::move(fetched).take_err();
    out.summaries = std::move(*fetched);
    if (!c.told_of_change)
        c.listed = Conn::Listed{query.folder, criteria, end, c.tags, std::move(uids)};
    co_return out;
}

} // namespace

core_base::Result<mail::Page, Error> Imap::page(const mail::ListQuery& query, std::uint64_t position,
                                                std::uint64_t limit) const {
    if (query.folder.empty())
        return core_base::err(Error::server("a page is of one folder"));
    Use use = current_use();
    use.page_of = query.folder;
    return net::wait(inner_->strand, take_conn<mail::Page>(
                                         inner_,
                                         [query, position, limit](Conn& c) {
                                             return page_on(c, query, position, limit);
                                         },
                                         std::move(use)));
}

} // namespace core_mail::imap
