// The whole first sync of an IMAP account whose inbox holds 2,000 messages,
// at a Dovecot on loopback over TLS, into an empty mail cache: the folder
// list with its counts, then every message's list entry fetched page by page
// (200 a page, newest first, as the message list reads a folder to its end)
// and written into the cache with its search text; against mbsync pulling
// the same inbox into an empty Maildir. Each run signs in afresh, as mbsync
// does.
#include <benchmark/benchmark.h>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/sync.hpp"
#include "fresh_mail_cache.hpp"
#include "mbsync_peer.hpp"

#include <string>
#include <variant>

namespace {

using namespace core_mail;
constexpr int kMessages = 2000;
constexpr std::uint64_t kPage = 200;

struct Account : MbsyncPeer {
    Account() : MbsyncPeer("sevo-mail-first-sync") { fill_inbox(kMessages); }
};

Account& account() {
    static Account made; // its Dovecot stops when the program ends
    return made;
}

// One first sync into an empty cache: its seconds, or why it failed.
std::variant<double, std::string> ours_once(Account& a, std::size_t& entries) {
    FreshMailCache fresh("sevo-mail-first-sync-cache");
    auto started = bench_child::Clock::now();
    const mail::Backend backend = a.backend();
    auto synced = sync::sync(backend, *fresh.cache, "a");
    if (!synced)
        return synced.error().text();
    entries = 0;
    for (std::uint64_t at = 0;; at += kPage) {
        auto page = sync::page(backend, *fresh.cache, "a", "INBOX", at, kPage);
        if (!page)
            return page.error().text();
        entries += page->entries.size();
        if (page->entries.empty() || (page->total && at + kPage >= *page->total))
            break;
    }
    const double seconds = std::chrono::duration<double>(bench_child::Clock::now() - started).count();
    auto cached = fresh.cache->page("a", "INBOX", 0, kMessages + 1);
    if (!cached || cached->size() != std::size_t(kMessages))
        return std::string("the cache does not hold every message");
    return seconds;
}

// Each row first runs once untimed: the server builds its own caches of the
// inbox on the first reading, and this process loads its certificates once,
// costs that would otherwise fall on whichever row ran first.
void ours_first_sync_into_an_empty_cache(benchmark::State& state) {
    Account& a = account();
    std::size_t entries = 0;
    if (auto warm = ours_once(a, entries); std::holds_alternative<std::string>(warm)) {
        state.SkipWithError(std::get<std::string>(warm).c_str());
        return;
    }
    for (auto _ : state) {
        auto ran = ours_once(a, entries);
        if (auto* why = std::get_if<std::string>(&ran)) {
            state.SkipWithError(why->c_str());
            return;
        }
        state.SetIterationTime(std::get<double>(ran));
    }
    state.counters["entries"] = double(entries);
}

void mbsync_first_pull_into_an_empty_maildir(benchmark::State& state) {
    Account& a = account();
    a.empty_maildir();
    if (!a.mbsync().ok) {
        state.SkipWithError("mbsync failed");
        return;
    }
    for (auto _ : state) {
        a.empty_maildir();
        auto ran = a.mbsync();
        if (!ran.ok) {
            state.SkipWithError("mbsync failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    std::size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(a.scratch.dir / "maildir" / "INBOX"))
        files += e.is_regular_file() &&
                 (e.path().parent_path().filename() == "cur" || e.path().parent_path().filename() == "new");
    state.counters["messages"] = double(files);
}

BENCHMARK(ours_first_sync_into_an_empty_cache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(mbsync_first_pull_into_an_empty_maildir)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
