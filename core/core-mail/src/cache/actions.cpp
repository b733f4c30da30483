// Labels, moves, deletion for good and the removal of queued messages.
#include "core_mail/actions.hpp"

#include "cache/cache_rows.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/failures.hpp"
#include "core_mail/sync.hpp"
#include "core_telemetry/log.hpp"
#include "jsonkit/value.hpp"

namespace core_mail::labels {
namespace {

// The user's choice for the keyword, standing over what the server says.
core_base::Result<void, Error> keep(const cache::Cache& cache, const std::string& account, const std::string& id,
                                    const Change& change) {
    // A choice of "off" is a row as well, with is_set 0: lay_over erases the keyword for 0 and
    // sets it for any other number, while no row at all leaves the server's word standing. The
    // table's key (account, id, keyword) allows one row per choice.
    return cache::store_error(cache::sql::with(cache.pool(), [&](cache::sql::Connection& c) -> cache::sql::Result<void> {
        auto s = c.prepare(cache::statements::kUpsertLabel);
        if (!s)
            return core_base::err(std::move(s.error()));
        (*s)->bind(1, account).bind(2, id).bind(3, change.keyword).bind(4, std::int64_t{change.on ? 1 : 0});
        return (*s)->run();
    }));
}

} // namespace

// Works through the changes in order, each tried at the server first and then settled in the
// cache. A refusal by the server is only logged; the error returned is always the cache's. Without
// a backend every change is kept locally.
core_base::Result<void, std::string> label(const std::optional<mail::Backend>& backend, const cache::Cache& cache,
                                           const std::string& account, const std::string& id,
                                           const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        core_base::Result<void, Error> stored;
        bool taken = false;
        if (backend) {
            auto sent = mail::set_keyword({id}, change.keyword, *backend, change.on);
            taken = sent.ok();
            if (!taken)
                SEVO_INFO("core_mail::labels", "the server did not take the label; it is kept here",
                          {{"error", sent.error().text()}, {"keyword", change.keyword}});
        }
        // Once the server has the change, an older kept row must go, or overlays would go on
        // hiding it: with a kept "off" and a new "on" that the server took, lay_over would still
        // erase the keyword from what is shown.
        if (taken)
            stored = cache::run(cache, cache::statements::kDeleteLabel, {account, id, change.keyword});
        else
            stored = keep(cache, account, id, change);
        // Stops at the first failed write: earlier changes stay done, later ones are not tried,
        // and this one may already be set at the server.
        if (!stored)
            return core_base::err(stored.error().text());
    }
    return {};
}

} // namespace core_mail::labels

namespace core_mail::mail {

// Changes the server's side only; the cached entries and their placements are not touched here.
core_base::Result<void, Error> move_messages(const Backend& backend, const std::vector<std::string>& ids,
                                             const std::string& from, const std::string& to) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return imap->apply(ids, imap::Change::move_to(to));
    // Throws std::bad_variant_access for any other alternative, so a new kind of backend needs its
    // own branch above.
    const Jmap& jmap = std::get<Jmap>(backend);
    jsonkit::Object update;
    for (const std::string& id : ids) {
        // Patches two memberships instead of replacing the whole set, so the message stays in its
        // other mailboxes. From "a" to "b" gives {"mailboxIds/a": null, "mailboxIds/b": true},
        // where null takes the membership away.
        jsonkit::Object patch;
        patch.push("mailboxIds/" + from, nullptr);
        // The same mailbox on both sides: the later member wins, so the
        // message stays where it is.
        patch.set("mailboxIds/" + to, true);
        update.set(id, std::move(patch));
    }
    jsonkit::Object args;
    args.push("accountId", jmap.account);
    args.push("update", std::move(update));
    return set_email(jmap, jsonkit::Value(std::move(args)));
}

core_base::Result<void, Error> destroy(const Backend& backend, const std::vector<std::string>& ids) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return imap->expunge(ids);
    const Jmap& jmap = std::get<Jmap>(backend);
    jsonkit::Array list;
    for (const std::string& id : ids)
        list.push_back(jsonkit::Value(id));
    jsonkit::Object args;
    args.push("accountId", jmap.account);
    args.push("destroy", std::move(list));
    return set_email(jmap, jsonkit::Value(std::move(args)));
}

} // namespace core_mail::mail

namespace core_mail::outbox {

core_base::Result<void, std::string> remove(const cache::Cache& cache, const std::string& account,
                                            const std::string& id) {
    // The delete trigger on the outbox table drops the message's kept refusal too, so it needs no
    // statement here.
    auto r = cache::run(cache, cache::statements::kDeleteQueued, {account, id});
    if (!r)
        return core_base::err(r.error().text());
    return {};
}

} // namespace core_mail::outbox
