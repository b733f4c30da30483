// The message list's operations on the mail runtime: cache and server pages,
// the refresh, the search and the outbox.
#include "durad_ui/messages.hpp"

#include <algorithm>
#include <set>

#include "core_base/text.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/sync.hpp"
#include "core_mail/text.hpp"
#include "core_search/fold.hpp"
#include "durad_ui/account.hpp"

namespace durad_ui::messages {

using core_mail::Error;
namespace mail = core_mail::mail;

// Reads the newest `limit` rows of a folder from the cache alone, off the caller's thread of work.
// The task owns copies of all it needs, since the list that asked may be gone before it ends.
runtime::Join<Page> cache_page_task(runtime::Runtime& rt, core_mail::cache::Cache cache, std::string account,
                                    std::string folder, std::uint64_t limit) {
    return rt.spawn([cache = std::move(cache), account = std::move(account), folder = std::move(folder),
                     limit]() -> core_base::Result<Page, Error> {
        Page out;
        // The count of rows that did not read goes straight into the page, beside the entries
        // moved in below.
        auto cached = cache.page(account, folder, 0, limit, &out.unreadable);
        if (!cached)
            return core_base::err(std::move(cached.error()));
        out.entries = std::move(*cached);
        return out;
    });
}

// Asks the server directly and leaves the cache out of it, so labels kept only locally do not show
// in these rows. One page of at most 200 messages is all the caller gets.
runtime::Join<Page> server_page_task(runtime::Runtime& rt, mail::Backend backend, mail::ListQuery query) {
    return rt.spawn([backend = std::move(backend), query = std::move(query)]() -> core_base::Result<Page, Error> {
        auto page = mail::page(backend, query, 0, 200);
        if (!page)
            return core_base::err(std::move(page.error()));
        return Page{std::move(page->summaries), page->total, page->undelivered, page->unreadable};
    });
}

// The forms of a search text to send to the server: the typed one first, then the one without
// marks when it differs. "Žluť" gives both "Žluť" and "zlut", while "Praha" folds to "praha",
// which is its own lower case, and goes alone. The caller reads a result of one as "searched as
// typed".
std::vector<std::string> server_search_texts(const std::string& text) {
    std::vector<std::string> out{text};
    // Case aside (the server's search ignores it), a folded text that
    // differs had marks to drop.
    std::string plain = core_search::fold::fold(text);
    // An empty folded text is left out: it would ask the server for no text at all instead of for
    // a variant of the typed one.
    if (plain != core_base::text::ascii_lower(text) && !plain.empty())
        out.push_back(std::move(plain));
    return out;
}

// Runs one query for each text, in turn, and joins the answers. A failure in either query fails
// the whole task, so a partial result does not pass for a complete one.
runtime::Join<Page> server_search_task(runtime::Runtime& rt, mail::Backend backend, std::string folder,
                                       std::vector<std::string> texts) {
    return rt.spawn([backend = std::move(backend), folder = std::move(folder),
                     texts = std::move(texts)]() -> core_base::Result<Page, Error> {
        Page out;
        // Both forms of the text can hit the same message. The ids seen so far keep it from being
        // listed twice; the first hit wins.
        std::set<std::string> found;
        for (const std::string& text : texts) {
            mail::ListQuery wanted;
            wanted.mailbox = folder;
            wanted.text = text;
            auto page = mail::page(backend, wanted, 0, 200);
            if (!page)
                return core_base::err(std::move(page.error()));
            for (mail::Summary& s : page->summaries)
                if (found.insert(s.id).second)
                    out.entries.push_back(std::move(s));
        }
        // Counts the distinct hits brought back, not what the server may hold beyond the 200 asked
        // for with each text.
        out.total = out.entries.size();
        return out;
    });
}

namespace {
// The start of the list's note when its folder could not be read.
constexpr std::string_view kNotLoaded = "Zprávy se nepodařilo načíst. ";
// How many of a folder's newest messages a refresh brings from the server.
constexpr std::uint64_t kRefreshRows = 60;
} // namespace

// Brings the newest messages into the cache, then builds the page from the cache and the count
// from the server. `limit` governs only how many rows are read back, so a list that has grown long
// is redrawn whole after a small fetch.
runtime::Join<Page> refresh_task(runtime::Runtime& rt, mail::Backend backend, core_mail::cache::Cache cache,
                                 std::string account, std::string folder, std::uint64_t limit) {
    return rt.spawn([backend = std::move(backend), cache = std::move(cache), account = std::move(account),
                     folder = std::move(folder), limit]() mutable -> core_base::Result<Page, Error> {
        // The newest page only, however long the list is; older rows come
        // from the cache.
        auto fetched = core_mail::sync::page(backend, cache, account, folder, 0, kRefreshRows);
        if (!fetched)
            return core_base::err(std::move(fetched.error()));
        // Read back from the cache, so that labels kept locally lie over
        // what the server sent. What did not read at the server never got
        // there, so the two counts are of different messages.
        std::uint64_t unreadable = fetched->unreadable;
        // `unreadable` goes in holding the server's count, so that the rows the cache itself
        // cannot read come on top of it.
        auto cached = cache.page(account, folder, 0, limit, &unreadable);
        if (!cached)
            return core_base::err(std::move(cached.error()));
        // The folder's count as the server has it now, from a one-entry page.
        mail::ListQuery counted;
        counted.mailbox = folder;
        auto count = mail::page(backend, counted, 0, 1);
        if (!count)
            return core_base::err(std::move(count.error()));
        // That page leaves out only what it met itself of what the server
        // lists and does not deliver or that does not read; the count is of
        // the messages the list can show, so it leaves out all that the
        // newest page met (which starts where the one-entry page does).
        std::optional<std::uint64_t> total = count->total;
        if (total) {
            // With a count of 99 and one message undelivered on the one-entry page, the server
            // lists 100. If the newest page met 3 undelivered and 1 unreadable, 96 remain. The
            // numbers are unsigned and come from two requests, between which the folder may
            // shrink; without the test for zero the difference could wrap to a huge total.
            const std::uint64_t listed = *total + count->undelivered + count->unreadable;
            const std::uint64_t left_out = fetched->undelivered + fetched->unreadable;
            total = listed > left_out ? listed - left_out : 0;
        }
        // The undelivered count is the newest page's, not that of the one-entry page, which has
        // met at most one message.
        return Page{std::move(*cached), total, fetched->undelivered, unreadable};
    });
}

// `offset` counts rows of the list, while `reach` counts places in the server's folder. The two
// drift apart when the server lists messages that it does not deliver or that do not read: those
// take up a place but give no row.
runtime::Join<Next> next_page_task(runtime::Runtime& rt, std::optional<mail::Backend> backend,
                                   core_mail::cache::Cache cache, std::string account, std::string folder,
                                   std::uint64_t offset, std::uint64_t reach, std::uint64_t limit) {
    return rt.spawn([backend = std::move(backend), cache = std::move(cache), account = std::move(account),
                     folder = std::move(folder), offset, reach, limit]() -> core_base::Result<Next, Error> {
        Next out;
        auto cached = cache.page(account, folder, offset, limit, &out.unreadable);
        if (!cached)
            return core_base::err(std::move(cached.error()));
        out.reach = reach;
        // A full page from the cache spares the server request. Without a backend a short page is
        // all there is; `reach` goes back as it came in both cases.
        if (cached->size() >= limit || !backend) {
            out.entries = std::move(*cached);
            return out;
        }
        // With 120 rows shown and 130 places already covered, the server is asked from 130, not
        // again for the 10 that gave no row. When the rows came from the cache and `reach` is
        // still 0, it is asked from 120.
        const std::uint64_t from = std::max(offset, reach);
        auto fetched = core_mail::sync::page(*backend, cache, account, folder, from, limit);
        if (!fetched) {
            // What the cache had still shows; the next page asks again.
            if (cached->empty())
                return core_base::err(std::move(fetched.error()));
            out.entries = std::move(*cached);
            return out;
        }
        out.total = fetched->total;
        out.undelivered = fetched->undelivered;
        // Assigned, not added: the count from the first cache read is dropped, because the second
        // read below goes over the same rows again.
        out.unreadable = fetched->unreadable;
        const std::uint64_t left_out = fetched->undelivered + fetched->unreadable;
        // Messages left out count as covered too. From 130, with 45 entries and 5 left out, the
        // next request starts at 180; without the 5 it would meet the same places again.
        out.reach = from + fetched->entries.size() + left_out;
        // A page without entries ends the folder only if nothing was left out of it; a page made
        // up wholly of unreadable messages may have good ones after it. Reaching the server's
        // total ends the folder as well.
        out.server_done = (fetched->entries.empty() && left_out == 0) || (fetched->total && out.reach >= *fetched->total);
        // The same stretch is read once more, now that the fetch has put its messages into the
        // cache. The rows thus come in the cache's order, with the local labels on them.
        auto again = cache.page(account, folder, offset, limit, &out.unreadable);
        if (!again)
            return core_base::err(std::move(again.error()));
        out.entries = std::move(*again);
        return out;
    });
}

// Searches the cache only. `scope` is an account's id and `tag` a folder's; with neither, the
// search covers every account and folder in the cache.
runtime::Join<Found> search_task(runtime::Runtime& rt, std::string text, std::optional<std::string> scope,
                                 std::optional<std::string> tag, core_mail::cache::Cache cache) {
    return rt.spawn([text = std::move(text), scope = std::move(scope), tag = std::move(tag), cache = std::move(cache)] {
        return core_mail::text::search(cache, text, scope, tag);
    });
}

// Gathers the waiting messages with two sets of texts keyed by message id: why one was refused,
// and why one is held and when it goes next. Only a failure to read the messages themselves fails
// the task.
runtime::Join<Queued> outbox_task(runtime::Runtime& rt, core_mail::cache::Cache cache, std::string account) {
    return rt.spawn([cache = std::move(cache), account = std::move(account)]() -> core_base::Result<Queued, core_mail::Error> {
        auto messages = cache.outbox(account);
        if (!messages)
            return core_base::err(std::move(messages.error()));
        Queued out{std::move(*messages), {}, {}};
        // Without its refusals the outbox still lists what waits in it.
        if (auto refused = cache.refusals(account))
            for (const auto& [id, why] : *refused)
                out.refusals.emplace(id, account::refusal_text(why));
        // Every message held back says why it waits and when it is tried
        // next: at the end of its hold, now (its attempt runs), or with the
        // account's next sending once the hold is over.
        for (const core_mail::outbox::Pending& p : out.messages) {
            auto held = core_mail::outbox::Attempt::hold_of(account, p.id);
            if (!held)
                continue;
            std::string text;
            // A message behind another has no reason of its own to show; it waits for the one
            // ahead of it. The sentence about the next attempt is added in either case.
            if (held->behind) {
                text = "Čeká na odeslání zprávy před ní.";
            } else {
                std::string why = account::words(held->why);
                // The reason may come with or without its full stop; another sentence follows, so
                // exactly one is made sure of.
                if (!why.ends_with('.'))
                    why += '.';
                text = "Čeká, server ji zatím nepřijal: " + why;
            }
            // The hold's end is a time on the outbox's own clock, which need not be the one people
            // read. Only the time left is carried over: 90 seconds left at 14:00:00 gives
            // 14:01:30.
            const auto left = held->until - core_mail::outbox::Attempt::Clock::now();
            if (left > core_mail::outbox::Attempt::Clock::duration::zero()) {
                const auto at = core_base::time::Clock::now() +
                                std::chrono::duration_cast<core_base::time::Clock::duration>(left);
                // Time left on the hold is tested first, so a message still within it shows the
                // hour even if an attempt is marked as under way.
                text += " Další pokus v " + clock_time(at) + ".";
            } else if (held->under_way) {
                text += " Další pokus právě probíhá.";
            } else {
                text += " Další pokus proběhne při příštím odesílání pošty.";
            }
            out.holds.emplace(p.id, std::move(text));
        }
        return out;
    });
}

} // namespace durad_ui::messages

// --- the list's state ----------------------------------------------------------

#include <algorithm>
#include <set>

#include "core_base/text.hpp"
#include "durad_ui/account.hpp"
#include "kit/list.hpp"

namespace durad_ui::messages {

namespace {

using ListCx = gui::Context<MessageList>;

// The keyword's presence decides; the value stored with it is not looked at.
bool has_keyword(const mail::Summary& s, const char* keyword) { return s.keywords.count(keyword) != 0; }

// Runs `apply` on the list when it still lives and still shows what it
// showed when the answer was asked for; the list is then redrawn.
template <class F> void if_current(const gui::WeakEntity<MessageList>& list, std::uint64_t asked, gui::App& app, F&& apply) {
    (void)list.update(app, [&](MessageList& l, ListCx& cx) {
        // The generation goes up whenever the list turns to something else, so a late answer for a
        // folder already left does not overwrite the one now shown.
        if (l.generation != asked)
            return;
        apply(l);
        cx.notify();
    });
}

// The rows followed by those of `extra` that they do not hold yet, in
// `extra`'s order.
std::vector<mail::Summary> with_new(const std::vector<mail::Summary>& rows, std::vector<mail::Summary> extra) {
    // Ids of the added rows go into the set as well, so a message that comes twice within `extra`
    // is added once. The old rows keep their places at the front, which lets callers find the new
    // ones from the old size on.
    std::set<std::string> listed;
    for (const mail::Summary& s : rows)
        listed.insert(s.id);
    std::vector<mail::Summary> out = rows;
    for (mail::Summary& s : extra)
        if (listed.insert(s.id).second)
            out.push_back(std::move(s));
    return out;
}

// What was learnt of the shown folder's later pages and of the search's
// reach: none of it holds for what is shown next.
void forget_pages(MessageList& l) {
    // Left over from another folder, `at_end` or `paging` would stop further pages from loading,
    // and `server_reach` would skip the start of the new folder's messages.
    l.cache_only = false;
    l.paging = false;
    l.at_end = false;
    l.server_reach = 0;
    l.undelivered = 0;
    l.unreadable = 0;
    l.to_end = false;
}

// The rows emptied for a new request of something else. The sections go
// with them, so that no heading stays over rows that went.
void start_over(MessageList& l) {
    // Account, folder and note stay as they are. The selection is an index into the rows and has
    // to go with them; the raised generation turns away answers still on their way. Callers run
    // this before `refresh`, which remembers the new generation.
    forget_pages(l);
    l.rows.clear();
    l.rebuild_sections();
    l.selected.reset();
    l.scroll.set_offset({});
    ++l.generation;
}

} // namespace

void MessageList::open(gui::Entity<account::Account> shown, mail::Mailbox box, ListCx& cx) {
    // Opening the folder already shown works as a refresh: rows, selection and scroll position
    // stay while the answers come. A search in force is not ended here, so it runs again in the
    // folder now opened.
    const bool same = folder && folder->id == box.id && account && *account == shown;
    if (!same) {
        forget_pages(*this);
        rows.clear();
        rebuild_sections();
        selected.reset();
        total.reset();
        scroll.set_offset({});
    }
    // Must come before `refresh`, which notes the number for its answers; raised after it, the
    // list would reject the very answers it had asked for.
    ++generation;
    account = std::move(shown);
    folder = std::move(box);
    refresh(cx);
}

// Leaves the list without a folder. `refresh` would return at once in this state, so the redraw is
// asked for here.
void MessageList::close(ListCx& cx) {
    forget_pages(*this);
    account.reset();
    folder.reset();
    rows.clear();
    rebuild_sections();
    selected.reset();
    total.reset();
    scroll.set_offset({});
    // Answers still on their way are dropped by the raised generation and so cannot clear these
    // flags themselves; left set, the closed list would go on showing that it loads.
    loading = false;
    server_pending = false;
    server_failed = false;
    ++generation;
    cx.notify();
}

void MessageList::search(std::optional<std::string> text, ListCx& cx) {
    if (text) {
        // Blanks around the text do not make a new search: " faktura " after "faktura" changes
        // nothing. A text of blanks alone counts as none and ends the search.
        text = std::string(core_base::text::trim_white_space(*text));
        if (text->empty())
            text.reset();
    }
    if (text == query)
        return;
    query = std::move(text);
    // The owners belong to the hits of the search before; the next search's answer fills them
    // anew.
    owners.clear();
    start_over(*this);
    refresh(cx);
}

void MessageList::set_everywhere(bool on, ListCx& cx) {
    if (on == everywhere)
        return;
    everywhere = on;
    // Without a search the switch changes nothing in the rows, so it is only remembered for the
    // next one.
    if (query) {
        start_over(*this);
        refresh(cx);
    }
    cx.notify();
}

void MessageList::set_unread_only(bool on, ListCx& cx) { set_filter(unread_only, on, cx); }

void MessageList::set_flagged_only(bool on, ListCx& cx) { set_filter(flagged_only, on, cx); }

// `filter` refers to the list's own flag, so setting it here changes what `refresh` asks for next.
// The two filters work differently: unread mail is asked of the server, while flagged mail is
// picked out in `set_rows`.
void MessageList::set_filter(bool& filter, bool on, ListCx& cx) {
    if (on == filter)
        return;
    filter = on;
    start_over(*this);
    refresh(cx);
    // `refresh` may return before its own redraw, as it does with no folder open, and the emptied
    // rows must still be drawn.
    cx.notify();
}

// Picks one of four sources, and the order decides: the outbox first, whatever search or filter is
// set, then a search, then the unread filter, and last the plain folder. Each answer comes back
// later through `if_current`.
void MessageList::refresh(ListCx& cx) {
    if (!account || !folder)
        return;
    const account::Account& shown = account->read(cx.app);
    runtime::Runtime& rt = runtime::Runtime::global(cx.app);
    const auto self = cx.weak_entity();
    // The number is noted but not raised here, so a refresh of an unchanged view does not turn
    // away a page that `more` has asked for.
    const std::uint64_t asked = generation;
    server_pending = false;
    server_failed = false;

    if (folder->id == "outbox") {
        runtime::run<Queued>(
            cx.app, outbox_task(rt, shown.cache, shown.id),
            [self, asked](runtime::Outcome<Queued> queued, gui::App& app) {
                if_current(self, asked, app, [&](MessageList& l) {
                    std::vector<mail::Summary> fresh;
                    // Emptied first, so that no reason stays for a message that has since left the
                    // outbox.
                    l.refusals.clear();
                    l.holds.clear();
                    if (queued) {
                        for (const auto& p : queued->messages)
                            fresh.push_back(p.summary());
                        l.refusals = std::move(queued->refusals);
                        l.holds = std::move(queued->holds);
                    }
                    l.loading = false;
                    // Taken before the move below empties `fresh`, and before `set_rows` drops
                    // what the flagged filter hides.
                    l.total = fresh.size();
                    l.set_rows(std::move(fresh));
                });
            })
            .detach();
        return;
    }

    if (query) {
        loading = true;
        std::optional<std::string> scope, tag;
        if (!everywhere) {
            scope = shown.id;
            tag = folder->id;
        }
        // The shown folder is searched at the server too, for the mail the
        // cache does not hold yet; a search of every account and folder
        // covers what the cache holds.
        std::optional<runtime::Join<Page>> at_server;
        // Cleared for each search, as only a search that reaches the server can set it. It then
        // tells whether the typed text was the only form sent.
        server_as_typed = false;
        if (!everywhere && shown.backend) {
            std::vector<std::string> texts = server_search_texts(*query);
            server_as_typed = texts.size() == 1;
            at_server = server_search_task(rt, *shown.backend, folder->id, std::move(texts));
        }
        // Tells that the hits come from the cache alone. It is set again below if the server's
        // search fails.
        cache_only = !at_server;
        server_pending = at_server.has_value();
        runtime::run<Found>(cx.app, search_task(rt, *query, std::move(scope), std::move(tag), shown.cache),
                            [self, asked, at_server, owner = shown.id](runtime::Outcome<Found> found, gui::App& app) {
                                if_current(self, asked, app, [&](MessageList& l) {
                                    // The cache's hits show at once, but the list still counts as
                                    // loading until the server has answered too.
                                    l.loading = at_server.has_value();
                                    Found hits;
                                    // A failed cache search is treated as one without hits; the
                                    // server's answer can still fill the list.
                                    if (found)
                                        hits = std::move(*found);
                                    // The cache's search takes no unread filter, so read hits are
                                    // taken out here, and the server's in the same way below.
                                    if (l.unread_only)
                                        std::erase_if(hits, [](const auto& hit) { return hit.second.seen(); });
                                    l.owners.clear();
                                    std::vector<mail::Summary> fresh;
                                    fresh.reserve(hits.size());
                                    for (auto& [owner, summary] : hits) {
                                        // A search of every account mixes their messages, so each
                                        // hit's account is kept by id for `owner`.
                                        l.owners[summary.id] = owner;
                                        fresh.push_back(std::move(summary));
                                    }
                                    l.total = fresh.size();
                                    l.set_rows(std::move(fresh));
                                });
                                if (!at_server)
                                    return;
                                // Waited for only after the cache's answer has been handled, so
                                // the server's hits have settled rows to be added to. The view may
                                // change in between, hence the second check of the generation.
                                runtime::run<Page>(app, *at_server, [self, asked, owner](runtime::Outcome<Page> page,
                                                                                       gui::App& a) {
                                    if_current(self, asked, a, [&](MessageList& l) {
                                        l.loading = false;
                                        l.answered_by_server(page.ok());
                                        if (!page) {
                                            l.cache_only = true;
                                            return;
                                        }
                                        // The server's hits the cache did not find follow
                                        // the cache's, newest first.
                                        if (l.unread_only)
                                            std::erase_if(page->entries, [](const mail::Summary& s) { return s.seen(); });
                                        std::stable_sort(page->entries.begin(), page->entries.end(),
                                                         [](const mail::Summary& x, const mail::Summary& y) {
                                                             return x.received_at > y.received_at;
                                                         });
                                        // With 12 hits from the cache and 20 from the server, 9 of
                                        // them known, the list grows to 23 and rows 12 to 22 are
                                        // the new ones. Only those are given the shown account as
                                        // owner.
                                        const std::size_t before = l.rows.size();
                                        std::vector<mail::Summary> grown = with_new(l.rows, std::move(page->entries));
                                        if (grown.size() == before)
                                            return;
                                        for (std::size_t i = before; i < grown.size(); ++i)
                                            l.owners[grown[i].id] = owner;
                                        l.total = grown.size();
                                        l.set_rows(std::move(grown));
                                    });
                                }).detach();
                            })
            .detach();
        cx.notify();
        return;
    }

    // Unread mail comes from the server alone, without a first answer from the cache, so no rows
    // can be had without a backend.
    if (unread_only) {
        if (!shown.backend)
            return;
        loading = true;
        server_pending = true;
        mail::ListQuery wanted;
        wanted.mailbox = folder->id;
        wanted.unread_only = true;
        runtime::run<Page>(cx.app, server_page_task(rt, *shown.backend, std::move(wanted)),
                           [self, asked](runtime::Outcome<Page> page, gui::App& app) {
                               if_current(self, asked, app, [&](MessageList& l) {
                                   l.loading = false;
                                   l.answered_by_server(page.ok());
                                   if (!page)
                                       return;
                                   // A stable sort: messages received at the same moment keep the
                                   // order the server gave them.
                                   std::stable_sort(page->entries.begin(), page->entries.end(),
                                                    [](const mail::Summary& a, const mail::Summary& b) {
                                                        return a.received_at > b.received_at;
                                                    });
                                   l.set_rows(std::move(page->entries));
                                   l.total = page->total;
                                   l.undelivered = page->undelivered;
                                   l.unreadable = page->unreadable;
                               });
                           })
            .detach();
        cx.notify();
        return;
    }

    // A list that has grown by paging is read again at its full length: 240 rows ask for 240, so a
    // refresh does not cut it back to its first page. An empty list asks for `kPageRows`.
    const std::uint64_t size = std::max<std::uint64_t>(rows.size(), kPageRows);
    std::optional<runtime::Join<Page>> synced;
    if (shown.backend)
        synced = refresh_task(rt, *shown.backend, shown.cache, shown.id, folder->id, size);
    // A list that already has rows is refreshed quietly; only an empty one shows that it loads.
    loading = rows.empty();
    server_pending = synced.has_value();
    runtime::run<Page>(
        cx.app, cache_page_task(rt, shown.cache, shown.id, folder->id, size),
        [self, asked, synced](runtime::Outcome<Page> cached, gui::App& app) {
            if_current(self, asked, app, [&](MessageList& l) {
                // An empty answer, or a failed one, leaves the rows alone. If the cache has rows
                // that do not read, though, even an empty page is taken over together with their
                // count.
                if (cached && (!cached->entries.empty() || cached->unreadable > 0)) {
                    l.set_rows(std::move(cached->entries));
                    l.unreadable = cached->unreadable;
                }
                if (!synced)
                    l.loading = false;
            });
            if (!synced)
                return;
            // The server's answer comes after the cache's, whichever ends first.
            runtime::run<Page>(app, *synced, [self, asked](runtime::Outcome<Page> page, gui::App& a) {
                if_current(self, asked, a, [&](MessageList& l) {
                    l.loading = false;
                    l.answered_by_server(page.ok());
                    // Rows already shown stay when the server fails. The note is set only over an
                    // empty list, and not in place of a note that is already there.
                    if (!page) {
                        // An empty list would read as an empty folder: it
                        // says what happened instead.
                        if (l.rows.empty() && !l.note)
                            l.note = std::string(kNotLoaded) + page.error();
                        return;
                    }
                    // Only the note set above is taken back, known by its opening words; one given
                    // through `set_note` stays.
                    if (l.note && l.note->starts_with(kNotLoaded))
                        l.note.reset();
                    l.set_rows(std::move(page->entries));
                    l.total = page->total;
                    l.undelivered = page->undelivered;
                    l.unreadable = page->unreadable;
                    // Opens paging again after a failed page had closed it, if the server counts
                    // more messages than the list shows.
                    if (l.total && *l.total > l.rows.size())
                        l.at_end = false;
                });
            }).detach();
        })
        .detach();
    cx.notify();
}

// Every server answer that is still current passes here, so waiting ends whether it succeeded or
// not.
void MessageList::answered_by_server(bool ok) {
    server_pending = false;
    server_failed = !ok;
}

// Tells whether a further page may be asked for. Searches, filters and the outbox do not page:
// `more` uses the number of rows as its place in the folder, which holds only for the plain,
// unfiltered list.
bool MessageList::wants_more() const {
    if (!account || !folder || folder->id == "outbox" || query || unread_only || flagged_only)
        return false;
    // Fewer rows than one page means that the first page was not filled, so nothing is expected
    // after it. `paging` keeps a second request from starting while one runs.
    if (paging || at_end || rows.size() < kPageRows)
        return false;
    // An unknown total counts as "perhaps more"; the answer to the next page settles it.
    return !total || *total > rows.size();
}

void MessageList::more(ListCx& cx) {
    if (!wants_more())
        return;
    const account::Account& shown = account->read(cx.app);
    paging = true;
    const auto self = cx.weak_entity();
    const std::uint64_t asked = generation;
    const std::uint64_t offset = rows.size();
    runtime::run<Next>(
        cx.app,
        next_page_task(runtime::Runtime::global(cx.app), shown.backend, shown.cache, shown.id, folder->id, offset,
                       server_reach, kPageRows),
        [self, asked](runtime::Outcome<Next> next, gui::App& app) {
            (void)self.update(app, [&](MessageList& l, ListCx& lcx) {
                // Tested by hand, not through `if_current`, because going on to the end needs the
                // list's context.
                if (l.generation != asked)
                    return;
                lcx.notify();
                l.paging = false;
                if (!next) {
                    // Asked again when the folder is refreshed, not at every frame.
                    l.at_end = true;
                    l.to_end = false;
                    return;
                }
                // Messages that arrived since the last page push the others down, so this page may
                // begin with rows already listed. They are dropped by id, and what is left tells
                // whether the page brought anything new.
                std::vector<mail::Summary> grown = with_new(l.rows, std::move(next->entries));
                const bool added = grown.size() > l.rows.size();
                // Taken as the greater value, so that the place reached at the server does not go
                // back.
                l.server_reach = std::max(l.server_reach, next->reach);
                // A page answered from the cache alone may carry no total; the one known before
                // then stays.
                if (next->total)
                    l.total = next->total;
                l.undelivered = std::max(l.undelivered, next->undelivered);
                l.unreadable = std::max(l.unreadable, next->unreadable);
                // Nothing new from the cache, and the server (when it could
                // be asked) has nothing further: the folder ends here.
                if (!added && (next->server_done || !l.account->read(app).backend))
                    l.at_end = true;
                // Nothing is replaced when no row was added. `set_rows` finds the selected message
                // again by its id.
                if (added)
                    l.set_rows(std::move(grown));
                if (l.to_end)
                    l.go_on_to_end(lcx);
            });
        })
        .detach();
}

// One step of the way to the folder's last message: selects the last row loaded so far, then asks
// for the next page, whose answer calls this again while `to_end` is set. It stops when no further
// page is wanted.
void MessageList::go_on_to_end(ListCx& cx) {
    if (!sections.empty()) {
        const Section& last = sections.back();
        // Section ends are exclusive: one from 40 to 55 has its last message at 54, which is row
        // 14 within it. If that row is already selected, no second event is sent.
        if (last.end > last.start && selected != last.end - 1) {
            select(sections.size() - 1, last.end - last.start - 1, cx);
            // `select` only moves the selection; listeners learn of it through this event.
            cx.emit(ListEvent{ListEvent::Kind::Select});
        }
    }
    // With a page still on its way `to_end` stays set, so that its answer goes on from there.
    if (wants_more())
        more(cx);
    else if (!paging)
        to_end = false;
}

// Takes a message out of the shown rows only; neither the cache nor the server is touched. It has
// no context to ask for a redraw, so that is left to the caller.
void MessageList::remove(const std::string& id) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const mail::Summary& s) { return s.id == id; });
    if (it == rows.end())
        return;
    const std::size_t index = static_cast<std::size_t>(it - rows.begin());
    rows.erase(it);
    rebuild_sections();
    if (rows.empty())
        selected.reset();
    else
        selected = std::min(rows.size() - 1, index);
}

// Owners are recorded from search hits, so an id that no search has brought has none.
std::optional<std::string> MessageList::owner(const std::string& id) const {
    auto it = owners.find(id);
    if (it == owners.end())
        return std::nullopt;
    return it->second;
}

void MessageList::set_note(std::optional<std::string> text, ListCx& cx) {
    if (text == note)
        return;
    note = std::move(text);
    cx.notify();
}

// The one way new rows enter the list. The selection is an index, so its message's id is noted
// before the rows change and looked up after: with one new message on top, row 2 becomes row 3. If
// the message is gone, nothing is selected.
void MessageList::set_rows(std::vector<mail::Summary> fresh) {
    std::optional<std::string> kept;
    if (selected && *selected < rows.size())
        kept = rows[*selected].id;
    // The flagged filter sits here so that it holds for rows from every source, cache, server or
    // outbox.
    if (flagged_only)
        std::erase_if(fresh, [](const mail::Summary& s) { return !has_keyword(s, "$flagged"); });
    rows = std::move(fresh);
    rebuild_sections();
    selected.reset();
    if (kept)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == *kept) {
                selected = i;
                break;
            }
}

// Sections hold ranges of indexes into `rows`, so they must be built again after each change to
// the rows. The grouping depends on today's local date as well.
void MessageList::rebuild_sections() {
    sections.clear();
    for (const auto& s : core_mail::arrange::sections(rows, local_date(now())))
        sections.push_back(Section{group_name(s.group), s.begin, s.end});
}

// Turns a row within a section into an index into `rows`: row 14 of a section from 40 to 55 is 54,
// and row 15 is ignored as outside it. Both forms are kept in step, the index for the list's own
// work and the pair for the view.
void MessageList::select(std::size_t section, std::size_t row, ListCx& cx) {
    if (section >= sections.size())
        return;
    const Section& s = sections[section];
    if (s.start + row >= s.end)
        return;
    selected = s.start + row;
    // Created on first use, so it may be null until something has been selected.
    if (!selection)
        selection = std::make_shared<kit::ListSelection>();
    selection->select_and_reveal({section, row});
    cx.notify();
}

// Puts a keyword on the shown row at once, without storing it anywhere else. The row stays listed
// even if a filter would now hide it, until the rows are next replaced.
void MessageList::mark(const std::string& id, const std::string& keyword, ListCx& cx) {
    bool changed = false;
    for (mail::Summary& s : rows)
        if (s.id == id && !s.keywords.count(keyword)) {
            s.keywords[keyword] = true;
            changed = true;
        }
    // A message that is not listed, or already has the keyword, causes no redraw.
    if (changed)
        cx.notify();
}

} // namespace durad_ui::messages
