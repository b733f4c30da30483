// The synchronisation passes that bring an account's part of the cache up to
// date with its server, over JMAP changes or IMAP folders.
#include "core_mail/sync.hpp"

#include "cache/cache_rows.hpp"
#include "core_mail/actions.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/mail.hpp"
#include "core_search/sql.hpp"

#include <cstdint>
#include <optional>
#include <tuple>

namespace core_mail::sync {
namespace {

namespace sql = core_search::sql;

// The capability list sent with both kinds of JMAP request here, the /changes cycles and the full
// mailbox load.
const std::vector<std::string> kMailOnly{std::string(jmap::kMail)};

// What Email/get is asked for. Naming the properties keeps bodies out of the answer, so a field
// that the stored summaries come to need must be added here too.
constexpr std::string_view kEmailProperties[] = {"id",      "threadId",   "mailboxIds", "keywords", "from",
                                                 "to",      "cc",         "subject",    "receivedAt", "sentAt",
                                                 "preview", "hasAttachment", "size"};

// Wraps a database failure as an error of the local copy, so that callers can tell it from one the
// server gave.
Error local(const sql::Failure& f) { return Error::local_copy(f); }

// The most changes rounds one half of a pass takes.
constexpr int kMostRounds = 32;

// Whether a half of the pass asks again after its round: while the server
// has more, the round brought some and the half has rounds left. A server
// that says more wait but sends nothing, or never comes to the end, is asked
// again by a later pass (after the session's wait), not in a loop.
bool again(const mail::Changes& changes, int round, Outcome& out) {
    // The server's own word that nothing is left ends the half without setting `more_waiting`.
    if (!changes.has_more_changes)
        return false;
    // Destroyed ids count as progress too, since a round may consist of deletions alone.
    const bool brought = !changes.created.empty() || !changes.updated.empty() || !changes.destroyed.empty();
    if (brought && round < kMostRounds)
        return true;
    // Reached with more still on the server: either the round named no ids at all, or it was the
    // last one allowed. Round 31 with changes asks again, round 32 with changes stops here.
    out.more_waiting = true;
    return false;
}

// The server no longer knows the changes since the stored state. Both halves of the JMAP pass
// recover from this one refusal by starting over, and hand any other error to the caller.
bool cannot_calculate(const Error& e) {
    return e.kind == Error::Kind::Refused && e.first == "cannotCalculateChanges";
}

jsonkit::Value reference(std::string_view method, std::string_view path) {
    // Points at the answer of call "0" in the same request, so the server fills in the ids itself
    // and one round trip brings both the changes and their records.
    return jmap::result_of("0", method, path);
}

// One cycle's request: the changes since the state and the records they name.
struct Cycle {
    mail::Changes changes;
    jsonkit::Value first;  // the arguments of call "1"
    jsonkit::Value second; // of call "2"
    // Kept beside the answers because `records` drops whatever a /get returned without being
    // asked.
    std::vector<std::string> first_ids;  // the ids call "1" asked for
    std::vector<std::string> second_ids; // and call "2"
};

// Any path other than "/created" and "/updated" gives the destroyed ids. The result refers into
// `changes`, so it must be copied before `changes` is moved from.
const std::vector<std::string>& named(const mail::Changes& changes, std::string_view path) {
    return path == "/created" ? changes.created : path == "/updated" ? changes.updated : changes.destroyed;
}

// Sends three calls in one request: "0" asks for the changes since `since`, "1" and "2" get the
// records behind the two paths. The paths decide the order in which the records are later joined
// and written.
core_base::Result<Cycle, Error> ask(const mail::Jmap& backend, std::string_view kind, const std::string& since,
                                    std::string_view first_path, std::string_view second_path, bool emails) {
    const std::string changes = std::string(kind) + "/changes";
    const std::string get = std::string(kind) + "/get";
    std::vector<jmap::Call> calls;
    {
        jsonkit::Object args;
        args.push("accountId", backend.account);
        args.push("sinceState", since);
        // Caps an Email round at 256 changes, so a pass of 32 rounds covers at most 8192. Mailbox
        // rounds leave the size to the server.
        if (emails)
            args.push("maxChanges", 256);
        calls.push_back(jmap::Call::make(changes, jsonkit::Value(std::move(args)), "0"));
    }
    // The call ids must match the ones read back below, and `first_path` must stay with "1", or
    // the records would be checked against the wrong ids.
    for (auto [path, id] : {std::pair{first_path, "1"}, std::pair{second_path, "2"}}) {
        jsonkit::Object args;
        args.push("accountId", backend.account);
        args.push("#ids", reference(changes, path));
        if (emails) {
            jsonkit::Array properties;
            for (std::string_view p : kEmailProperties)
                properties.push_back(jsonkit::Value(p));
            args.push("properties", std::move(properties));
        }
        calls.push_back(jmap::Call::make(get, jsonkit::Value(std::move(args)), id));
    }
    auto answers = backend.client.call(kMailOnly, calls);
    if (!answers)
        return core_base::err(std::move(answers.error()));
    // Read before the two /get answers: when /changes is refused, the calls that refer to it fail
    // as well, with an error that `cannot_calculate` does not recognise, and the pass would stop
    // instead of starting over.
    auto read = mail::read_changes(*answers);
    if (!read)
        return core_base::err(std::move(read.error()));
    auto first = answers->get("1");
    if (!first)
        return core_base::err(std::move(first.error()));
    auto second = answers->get("2");
    if (!second)
        return core_base::err(std::move(second.error()));
    // Copied while `*read` is still whole, because the return statement moves it into the cycle.
    std::vector<std::string> first_ids = named(*read, first_path);
    std::vector<std::string> second_ids = named(*read, second_path);
    return Cycle{std::move(*read), **first, **second, std::move(first_ids), std::move(second_ids)};
}

// Appends the second list to the first, keeping the order of both. If either failed the result is
// an error, the first list's when both did.
template <class T> core_base::Result<std::vector<T>, Error> joined(core_base::Result<std::vector<T>, Error> a,
                                                                     core_base::Result<std::vector<T>, Error> b) {
    if (!a)
        return a;
    if (!b)
        return b;
    for (T& x : *b)
        a->push_back(std::move(x));
    return a;
}

// The records of both /get calls of the cycle, each among the ids its call
// asked for.
template <class T> core_base::Result<std::vector<T>, Error> records(const Cycle& cycle, std::uint64_t* unreadable) {
    // Both reads are given the same `unreadable` counter, so that it covers the whole cycle.
    auto first = mail::read_list<T>(cycle.first, mail::NoList::Empty, unreadable);
    if (first)
        *first = mail::asked_only(std::move(*first), cycle.first_ids);
    auto second = mail::read_list<T>(cycle.second, mail::NoList::Empty, unreadable);
    if (second)
        *second = mail::asked_only(std::move(*second), cycle.second_ids);
    return joined(std::move(first), std::move(second));
}

// One mailbox cycle written in one transaction.
core_base::Result<void, Error> write_mailboxes(const cache::Cache& cache, const std::string& account,
                                               const std::vector<mail::Mailbox>& boxes, const mail::Changes& changes) {
    // A page written after its answer lands before this cycle, or it would
    // bring back what the cycle removes.
    cache.settle_entries();
    auto c = cache.pool().acquire();
    if (!c)
        return core_base::err(local(c.error()));
    auto tx = sql::Transaction::begin(*c);
    if (!tx)
        return core_base::err(local(tx.error()));
    // Records are stored before the destroyed ids are removed, so an id found in both ends up
    // removed.
    for (const mail::Mailbox& m : boxes)
        if (auto r = cache::Cache::put_mailbox(*c, account, m); !r)
            return r;
    // Each destroyed folder takes two statements with the same parameters, one for the mailbox's
    // row and one for the placement of messages in it.
    for (const std::string& id : changes.destroyed)
        for (std::string_view statement : {cache::statements::kDeleteMailbox, cache::statements::kUnplaceFolder})
            if (auto r = cache::run_on(*c, statement, {account, id}); !r)
                return core_base::err(local(r.error()));
    // The state goes into the same transaction as the rows. Were it stored without them, the next
    // pass would ask for changes after it and this cycle's would be lost.
    if (auto r = cache::Cache::set_state(*c, account, cache::State::Mailbox, changes.new_state); !r)
        return r;
    if (auto r = tx->commit(); !r)
        return core_base::err(local(r.error()));
    return {};
}

// After "cannotCalculateChanges": the account's messages go, and its
// search rows with them.
core_base::Result<void, Error> reset_emails(const cache::Cache& cache, const std::string& account) {
    // As for the mailboxes, page writes still waiting must land first, or they would put back
    // entries deleted below.
    cache.settle_entries();
    auto done = sql::with(cache.pool(), [&](sql::Connection& c) -> sql::Result<void> {
        auto tx = sql::Transaction::begin(c);
        if (!tx)
            return core_base::err(std::move(tx.error()));
        // The entries and the email state go together. A state left without its entries would have
        // the next pass fetch later changes onto an empty cache.
        for (std::string_view statement : {cache::statements::kDeleteEntries, cache::statements::kClearEmailState})
            if (auto r = cache::run_on(c, statement, {account}); !r)
                return r;
        return tx->commit();
    });
    if (!done)
        return core_base::err(local(done.error()));
    // The index is cleared after the commit, so a failed transaction leaves both the entries and
    // their search rows in place.
    if (auto r = cache.index().remove_scope(account); !r)
        return core_base::err(Error::local_copy("the search index: " + r.error()));
    return {};
}

} // namespace

// Fetches the complete mailbox list and stores it with its state. It serves an account that has no
// mailbox state yet and one whose state the server can no longer compare.
core_base::Result<void, Error> reload_mailboxes(const mail::Jmap& backend, const cache::Cache& cache,
                                                const std::string& account, std::uint64_t* unreadable) {
    jsonkit::Object args;
    args.push("accountId", backend.account);
    // Null ids ask for every mailbox of the account, where an empty array would ask for none.
    args.push("ids", nullptr);
    auto answer = jmap::mail_calls(backend.client, kMailOnly, "Mailbox/get", jsonkit::Value(std::move(args)));
    if (!answer)
        return core_base::err(std::move(answer.error()));
    auto list = mail::read_list<mail::Mailbox>(*answer, mail::NoList::Empty, unreadable);
    if (!list)
        return core_base::err(std::move(list.error()));
    // Taken from the same answer as the list, so that the next /changes starts exactly where this
    // list stands.
    auto state = mail::state(*answer);
    if (!state)
        return core_base::err(std::move(state.error()));
    return cache.apply_mailboxes(account, *list, *state);
}

// Brings the mailboxes up to date first and the messages second. Each round is written before the
// next is asked for, so an error in a later round leaves the earlier ones stored along with the
// state they reached.
core_base::Result<Outcome, Error> sync_jmap(const mail::Jmap& backend, const cache::Cache& cache,
                                            const std::string& account) {
    Outcome out;
    auto states = cache.states(account);
    if (!states)
        return core_base::err(std::move(states.error()));
    if (!states->first) {
        if (auto r = reload_mailboxes(backend, cache, account, &out.unreadable_folders); !r)
            return core_base::err(std::move(r.error()));
    } else {
        std::string since = *states->first;
        for (int round = 1;; ++round) {
            auto cycle = ask(backend, "Mailbox", since, "/updated", "/created", false);
            // A placeholder, since a result must hold either a value or an error. It is not looked
            // at when the cycle itself failed, because `failed` then points at the cycle's error.
            core_base::Result<std::vector<mail::Mailbox>, Error> boxes = core_base::err(Error{});
            if (cycle)
                boxes = records<mail::Mailbox>(*cycle, &out.unreadable_folders);
            const Error* failed = !cycle ? &cycle.error() : !boxes ? &boxes.error() : nullptr;
            if (failed) {
                if (!cannot_calculate(*failed))
                    return core_base::err(*failed);
                // The full list replaces the rounds, and the state stored with it is where the
                // next pass begins. The message half below still runs.
                if (auto r = reload_mailboxes(backend, cache, account, &out.unreadable_folders); !r)
                    return core_base::err(std::move(r.error()));
                out.mailboxes_changed = true;
                break;
            }
            // Equal states mean that the server had nothing new, so the caller is not told of a
            // change.
            if (cycle->changes.old_state != cycle->changes.new_state)
                out.mailboxes_changed = true;
            if (auto r = write_mailboxes(cache, account, *boxes, cycle->changes); !r)
                return core_base::err(std::move(r.error()));
            if (!again(cycle->changes, round, out))
                break;
            // Matches the state `write_mailboxes` has just stored.
            since = cycle->changes.new_state;
        }
    }
    // Without an email state there is nothing to ask changes from. `page` stores the first one,
    // and until then a pass ends after the mailboxes.
    if (!states->second)
        return out;
    std::string since = *states->second;
    for (int round = 1;; ++round) {
        // Created messages come first here, while the mailbox half asks for updated ones first.
        auto cycle = ask(backend, "Email", since, "/created", "/updated", true);
        core_base::Result<std::vector<mail::Summary>, Error> emails = core_base::err(Error{});
        if (cycle)
            emails = records<mail::Summary>(*cycle, &out.unreadable_messages);
        const Error* failed = !cycle ? &cycle.error() : !emails ? &emails.error() : nullptr;
        if (failed) {
            if (!cannot_calculate(*failed))
                return core_base::err(*failed);
            // Unlike the mailboxes, messages are not loaded again here: the cache is emptied and
            // later pages fill it.
            if (auto r = reset_emails(cache, account); !r)
                return core_base::err(std::move(r.error()));
            out.emails_reset = true;
            return out;
        }
        if (cycle->changes.old_state != cycle->changes.new_state)
            out.emails_changed = true;
        // Records, removals and the new state are handed over in one call, so that the state is
        // not stored apart from the changes it stands for.
        if (auto r = cache.apply_emails(account, *emails, cycle->changes.destroyed, cycle->changes.new_state); !r)
            return core_base::err(std::move(r.error()));
        if (!again(cycle->changes, round, out))
            return out;
        since = cycle->changes.new_state;
    }
}

// Compares the folder list as a whole, then refreshes the folders one by one. An error in one
// folder ends the pass, but what was written for the folders before it stays.
core_base::Result<Outcome, Error> sync_imap(const imap::Imap& backend, const cache::Cache& cache,
                                            const std::string& account) {
    Outcome out;
    auto states = cache.states(account);
    if (!states)
        return core_base::err(std::move(states.error()));
    auto folders = backend.list_folders();
    if (!folders)
        return core_base::err(std::move(folders.error()));
    out.unreadable_folders = folders->unreadable;
    // The list is written when none was stored or its state differs from the stored one, which
    // spares a write on a quiet pass.
    if (!states->first || *states->first != folders->state) {
        if (auto r = cache.apply_mailboxes(account, folders->list, folders->state); !r)
            return core_base::err(std::move(r.error()));
        out.mailboxes_changed = true;
    }
    // Here the email state is tested for presence alone: it shows that a page has been stored.
    if (!states->second)
        return out;
    for (const mail::Mailbox& folder : folders->list) {
        auto cached = cache::texts(cache, cache::statements::kSelectPlacedIds, {account, folder.id});
        if (!cached)
            return core_base::err(std::move(cached.error()));
        // A folder with no cached messages has nothing to bring up to date and is left until a
        // page of it is opened. The inbox is refreshed even when empty, so that new mail shows up
        // there.
        if (cached->empty() && folder.role != "inbox")
            continue;
        auto refreshed = backend.refresh(folder.id, *cached);
        if (!refreshed)
            return core_base::err(std::move(refreshed.error()));
        std::vector<mail::Summary> writes = std::move(refreshed->fetched);
        if (!refreshed->flagged.empty()) {
            // The stored entries of the flagged messages, with the labels
            // kept here laid over them in one read for the folder.
            std::vector<mail::Summary> stored;
            // Pointers into `refreshed->flagged`, which must stay unchanged until the loop below
            // is done. `server[i]` belongs to `stored[i]`, so both are pushed together, after the
            // checks that skip a message.
            std::vector<const std::map<std::string, bool>*> server;
            for (const auto& [id, keywords] : refreshed->flagged) {
                auto body = cache::texts(cache, cache::statements::kSelectEntry, {account, id});
                if (!body)
                    return core_base::err(std::move(body.error()));
                // No stored entry means there is nothing to put the flags on.
                if (body->empty())
                    continue;
                auto s = mail::summary_from_json(body->front());
                if (!s)
                    continue;
                stored.push_back(std::move(*s));
                server.push_back(&keywords);
            }
            // The overlay works on a copy, because `stored` is what gets written back and must not
            // take in labels that are kept apart from it.
            std::vector<mail::Summary> shown = stored;
            if (auto r = labels::overlay(cache, account, shown); !r)
                return core_base::err(std::move(r.error()));
            for (std::size_t i = 0; i < stored.size(); ++i) {
                // Compares what is shown, local labels included, with the server's keywords. If a
                // label kept here already marks a message `$seen` and the server now reports just
                // `$seen`, the two agree and nothing is written.
                if (shown[i].keywords == *server[i])
                    continue;
                stored[i].keywords = *server[i];
                writes.push_back(std::move(stored[i]));
            }
        }
        // No state is passed, as `refresh` works from the cached ids. A folder where nothing moved
        // causes no write and reports no change.
        if (!writes.empty() || !refreshed->gone.empty()) {
            if (auto r = cache.apply_emails(account, writes, refreshed->gone, std::nullopt); !r)
                return core_base::err(std::move(r.error()));
            out.emails_changed = true;
        }
        if (refreshed->reset)
            out.emails_reset = true;
        // Added up over the folders, whereas the count of unreadable folders comes once from the
        // listing.
        out.unreadable_messages += refreshed->unreadable;
    }
    return out;
}

// Picks the pass by the kind of backend the variant holds; anything but IMAP is taken to be JMAP.
core_base::Result<Outcome, Error> sync(const mail::Backend& backend, const cache::Cache& cache, const std::string& account) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return sync_imap(*imap, cache, account);
    return sync_jmap(std::get<mail::Jmap>(backend), cache, account);
}

} // namespace core_mail::sync

namespace core_mail::sync {

namespace {
// The cached messages of an IMAP folder that belong to another UIDVALIDITY
// than the page's ids: their UIDs name other messages now, so they go with
// the page's write rather than stand beside the same messages under their
// new ids (the list showed every message twice, once per numbering). A page
// removes nothing else. Ids that are not IMAP ids (a JMAP account's) give
// nothing.
core_base::Result<std::vector<std::string>, Error> of_other_validity(const cache::Cache& cache,
                                                                     const std::string& account,
                                                                     const std::string& folder,
                                                                     const std::vector<std::string>& page_ids) {
    std::vector<std::string> out;
    std::optional<std::uint32_t> validity;
    // The first id that parses and names this folder settles the validity for the whole page. An
    // empty page settles none, so nothing is removed on its account.
    for (const std::string& id : page_ids)
        if (auto parts = imap::parse_id(id); parts && std::get<2>(*parts) == folder) {
            validity = std::get<0>(*parts);
            break;
        }
    if (!validity)
        return out;
    auto cached = cache::texts(cache, cache::statements::kSelectPlacedIds, {account, folder});
    if (!cached)
        return core_base::err(std::move(cached.error()));
    // With page ids of validity 7, a cached id of validity 5 is listed for removal and one of 7
    // stays, even if the page does not include it.
    for (std::string& id : *cached)
        if (auto parts = imap::parse_id(id); parts && std::get<0>(*parts) != *validity)
            out.push_back(std::move(id));
    return out;
}
} // namespace

// Fetches one page from the server, stores its summaries and returns them sorted. If storing
// fails, the caller gets the error and not the page.
core_base::Result<Fetched, Error> page(const mail::Backend& backend, const cache::Cache& cache, const std::string& account,
                                       const std::string& folder, std::uint64_t position, std::uint64_t limit) {
    mail::ListQuery query;
    query.mailbox = folder;
    auto fetched = mail::page(backend, query, position, limit);
    if (!fetched)
        return core_base::err(std::move(fetched.error()));
    auto states = cache.states(account);
    if (!states)
        return core_base::err(std::move(states.error()));
    std::optional<std::string> state;
    // The page's state is stored when there is none yet, and otherwise dropped. Replacing a stored
    // state with a newer one would make the next pass skip the changes between them, which may
    // concern messages outside this page.
    if (!states->second)
        state = fetched->state;
    auto stale = of_other_validity(cache, account, folder, fetched->ids);
    if (!stale)
        return core_base::err(std::move(stale.error()));
    // The stale ids are removed by the same call that writes the page, so the old and new
    // numbering do not stand side by side.
    if (auto r = cache.apply_emails(account, fetched->summaries, *stale, state); !r)
        return core_base::err(std::move(r.error()));
    std::vector<mail::Summary> entries = std::move(fetched->summaries);
    // Puts the greatest `received_at` first; the stable sort keeps the server's order among
    // messages with equal times.
    std::stable_sort(entries.begin(), entries.end(), [](const mail::Summary& a, const mail::Summary& b) {
        return a.received_at > b.received_at;
    });
    return Fetched{std::move(entries), fetched->total, fetched->undelivered, fetched->unreadable};
}

} // namespace core_mail::sync
