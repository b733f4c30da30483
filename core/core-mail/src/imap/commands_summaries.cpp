// Message summaries fetched by UID, and a folder's refresh against the ids
// the cache holds: what is gone, new or re-flagged.
#include "core_mail/imap.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core_base/text.hpp"
#include "core_mail/imap_reader.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/message.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

constexpr std::size_t kNewestFetched = 200;
constexpr const char* kUnreadableAnswer = "the answer about a message cannot be read";

} // namespace

Task<core_base::Result<std::vector<std::uint32_t>, Error>> search_uids(Conn& c, const std::string& criteria) {
    std::vector<Response> untagged;
    std::vector<std::uint32_t> uids;
    const Conn::RawTaker take = [&uids](std::string_view raw) { return search_answer(raw, uids); };
    auto done = co_await c.run("UID SEARCH " + criteria, &untagged, false, &take);
    if (!done)
        co_return std::move(done).take_err();
    for (const Response& r : untagged) {
        if (r.data.empty() || !core_base::text::ascii_iequal(r.data[0].text, "SEARCH"))
            continue;
        for (std::size_t i = 1; i < r.data.size(); ++i) {
            auto n = number(r.data[i]);
            if (n && *n <= std::numeric_limits<std::uint32_t>::max())
                uids.push_back(static_cast<std::uint32_t>(*n));
        }
    }
    co_return uids;
}

namespace {

// Whether `uid` is one of the sorted `sorted`.
bool among(const std::vector<std::uint32_t>& sorted, std::optional<std::uint32_t> uid) {
    return uid && std::binary_search(sorted.begin(), sorted.end(), *uid);
}

} // namespace

Task<core_base::Result<std::vector<std::uint32_t>, Error>> search_among(Conn& c, std::vector<std::uint32_t> uids) {
    std::sort(uids.begin(), uids.end());
    auto found = co_await search_uids(c, "UID " + uid_set(uids));
    if (!found)
        co_return std::move(found).take_err();
    std::erase_if(*found, [&uids](std::uint32_t u) { return !among(uids, u); });
    co_return std::move(*found);
}

Task<core_base::Result<std::vector<Response>, Error>> fetch_uids(Conn& c, std::vector<std::uint32_t> uids,
                                                                 std::string_view items) {
    std::sort(uids.begin(), uids.end());
    std::vector<Response> untagged;
    c.untagged_room = Conn::kMostUntagged + uids.size();
    auto done = co_await c.run("UID FETCH " + uid_set(uids) + " " + std::string(items), &untagged);
    c.untagged_room = Conn::kMostUntagged;
    if (!done)
        co_return std::move(done).take_err();
    std::vector<Response> out;
    for (Response& r : untagged)
        if (is_fetch(r) && among(uids, fetch_uid(r)))
            out.push_back(std::move(r));
    co_return out;
}

Task<core_base::Result<std::vector<mail::Summary>, Error>>
Conn::summaries(const std::string& folder, std::vector<std::uint32_t> uids, std::uint32_t validity) {
    Conn& c = *this;
    std::vector<mail::Summary> out;
    c.undelivered = 0;
    c.unreadable = 0;
    if (uids.empty())
        co_return out;
    const Conn::Within limit(c, limits().command);
    std::sort(uids.begin(), uids.end());
    const std::size_t room = uids.size() + Conn::kMostUntagged;
    std::size_t answers = 0;
    std::string tag = c.tag();
    auto sent = co_await c.send(tag + " UID FETCH " + uid_set(uids) +
                                " (UID FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.4096>)\r\n");
    if (!sent)
        co_return std::move(sent).take_err();
    // Each answer is made an entry as it comes, so that only the entries are
    // held, not the answers.
    std::optional<std::string> unreadable;
    // Asked-for messages whose answer does not read, though it names them.
    std::vector<std::uint32_t> broken;
    bool out_of_step = false;
    std::string prefix = tag + " ";
    core_base::Result<void, Error> done;
    for (;;) {
        auto raw = co_await c.gather();
        if (!raw) {
            done = std::move(raw).take_err();
            break;
        }
        if (raw->compare(0, prefix.size(), prefix) == 0) {
            auto r = read_response(*raw);
            if (!r)
                done = core_base::err(imap(Failure::parse(r.error())));
            else if (r->status != "OK")
                done = core_base::err(imap(Failure::refused(*r)));
            break;
        }
        if (raw->compare(0, 2, "* ") != 0)
            continue;
        if (++answers > room) {
            done = core_base::err(c.flooded());
            break;
        }
        auto r = read_response(*raw);
        if (!r) {
            // An answer that does not read (a BODYSTRUCTURE with a bracket
            // too few, say) but names its message, and took in nothing that
            // came after it, costs that message alone: the rest is still in
            // step and is listed.
            const auto uid = broken_fetch_uid(*raw);
            if (uid && !holds_another_fetch(*raw)) {
                if (among(uids, uid))
                    broken.push_back(*uid);
                continue;
            }
            if (!unreadable)
                unreadable = std::move(r.error());
            continue;
        }
        if (r->kind == Response::Kind::Untagged && r->status == "OK")
            c.note_untagged(*r);
        // A FETCH answer of a message not asked for (another client's flag
        // change, or a server that answers at random) is no entry of the page.
        if (is_fetch(*r) && among(uids, fetch_uid(*r))) {
            out_of_step = out_of_step || holds_another_fetch(*raw);
            for (mail::Summary& entry : entries_of({std::move(*r)}, validity, folder))
                out.push_back(std::move(entry));
        }
    }
    if (!done)
        co_return std::move(done).take_err();
    // An answer that does not read and names no message, or took in what
    // came after it (a literal shorter than it said), throws what follows it
    // out of step too: the page fails rather than leave messages out unsaid,
    // and the connection goes.
    if (unreadable) {
        c.broken = true;
        co_return core_base::err(imap(Failure::parse(std::move(*unreadable))));
    }
    // Messages the answer left out are gone meanwhile, lost in a broken
    // answer, or ones the server lists and does not deliver: the server is
    // asked which. A broken answer fails the page, as what it kept may hold
    // another's words; what the server does not deliver is left out and
    // counted, so the rest of the folder still shows.
    if (out.size() < uids.size()) {
        const std::vector<std::uint32_t>& missing = uids;
        std::vector<std::uint32_t> got;
        for (const mail::Summary& m : out)
            if (auto parts = parse_id(m.id))
                got.push_back(std::get<1>(*parts));
        std::sort(got.begin(), got.end());
        std::vector<std::uint32_t> left;
        std::set_difference(missing.begin(), missing.end(), got.begin(), got.end(), std::back_inserter(left));
        // Those whose answer did not read are left out and counted as such;
        // one the server also answered in a form that reads is listed.
        std::sort(broken.begin(), broken.end());
        broken.erase(std::unique(broken.begin(), broken.end()), broken.end());
        std::vector<std::uint32_t> unanswered;
        std::set_difference(left.begin(), left.end(), broken.begin(), broken.end(), std::back_inserter(unanswered));
        c.unreadable = left.size() - unanswered.size();
        left = std::move(unanswered);
        if (!left.empty()) {
            auto still = co_await search_among(c, std::move(left));
            if (!still)
                co_return std::move(still).take_err();
            if (!still->empty() && out_of_step) {
                c.broken = true;
                co_return core_base::err(Error::server(kUnreadableAnswer));
            }
            c.undelivered = still->size();
        }
    }
    co_return out;
}

Task<core_base::Result<Refreshed, Error>> Conn::refresh(const std::string& folder,
                                                        const std::vector<std::string>& cached) {
    Conn& c = *this;
    auto v = co_await select(folder);
    if (!v)
        co_return std::move(v).take_err();
    const std::uint32_t validity = *v;
    // Every cached id given up: the folder's UIDs no longer name the
    // messages they were cached for.
    auto given_up = [&cached] {
        Refreshed out;
        out.gone = cached;
        out.reset = true;
        return out;
    };
    // The server told of another UIDVALIDITY while the refresh ran: what it
    // answered meanwhile may be of either, so nothing of it is kept.
    auto validity_changed = [&c, &folder] { return !c.selected || *c.selected != folder; };
    std::vector<std::uint32_t> read; // UIDs of the cached ids that parse, in order
    for (const std::string& text : cached) {
        auto parsed = parse_id(text);
        if (!parsed)
            continue;
        if (std::get<0>(*parsed) != validity)
            co_return given_up();
        read.push_back(std::get<1>(*parsed));
    }
    auto all = co_await search_uids(c, "ALL");
    if (!all)
        co_return std::move(all).take_err();
    if (validity_changed())
        co_return given_up();
    Refreshed out;
    if (read.empty()) {
        std::sort(all->rbegin(), all->rend());
        if (all->size() > kNewestFetched)
            all->resize(kNewestFetched);
        auto fetched = co_await summaries(folder, std::move(*all), validity);
        if (!fetched)
            co_return std::move(fetched).take_err();
        if (validity_changed())
            co_return given_up();
        out.fetched = std::move(*fetched);
        out.unreadable = c.unreadable;
        co_return out;
    }
    const std::uint32_t lowest = *std::min_element(read.begin(), read.end());
    const std::uint32_t highest = *std::max_element(read.begin(), read.end());
    std::vector<std::uint32_t> kept;
    for (std::uint32_t u : *all)
        if (u >= lowest)
            kept.push_back(u);
    std::unordered_map<std::uint32_t, std::vector<std::string>> recorded;
    // Messages whose flags came in a form that does not read: still on the
    // server, their flags unknown, so a cached one stays as it is (neither
    // re-flagged nor given up) and a new one is fetched as new.
    std::unordered_set<std::uint32_t> unread_flags;
    if (!kept.empty()) {
        std::sort(kept.begin(), kept.end());
        const Conn::PassOver note = [&](std::string_view raw) {
            const auto uid = broken_fetch_uid(raw);
            if (!uid || holds_another_fetch(raw))
                return false;
            if (among(kept, uid))
                unread_flags.insert(*uid);
            return true;
        };
        const Conn::PassingOver passing(c, note);
        auto answers = co_await fetch_uids(c, kept, "(UID FLAGS)");
        if (!answers)
            co_return std::move(answers).take_err();
        for (const Response& r : *answers) {
            recorded[*fetch_uid(r)] = flags(r);
        }
        if (validity_changed())
            co_return given_up();
    }
    std::unordered_set<std::uint32_t> known(read.begin(), read.end());
    for (std::uint32_t u : read) {
        auto found = recorded.find(u);
        if (found != recorded.end())
            out.flagged.emplace_back(id(validity, u, folder), keywords(found->second));
        else if (!unread_flags.count(u))
            out.gone.push_back(id(validity, u, folder));
    }
    // New messages lie above the highest cached one; older ones reach the
    // cache through the pages of the list.
    std::vector<std::uint32_t> fresh;
    for (const auto& [u, unused] : recorded)
        if (u > highest && !known.count(u))
            fresh.push_back(u);
    for (std::uint32_t u : unread_flags)
        if (u > highest && !known.count(u) && !recorded.count(u))
            fresh.push_back(u);
    std::sort(fresh.rbegin(), fresh.rend());
    if (fresh.size() > kNewestFetched)
        fresh.resize(kNewestFetched);
    auto fetched = co_await summaries(folder, std::move(fresh), validity);
    if (!fetched)
        co_return std::move(fetched).take_err();
    if (validity_changed())
        co_return given_up();
    out.fetched = std::move(*fetched);
    out.unreadable = c.unreadable;
    co_return out;
}

core_base::Result<Refreshed, Error> Imap::refresh(const std::string& folder,
                                                  const std::vector<std::string>& cached) const {
    return net::wait(inner_->strand,
                     take_conn<Refreshed>([folder, cached](Conn& c) { return c.refresh(folder, cached); }));
}

} // namespace core_mail::imap
