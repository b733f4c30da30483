// The whole first sync of an IMAP account whose inbox holds 2,000 messages,
// at a Dovecot on loopback over TLS, into an empty mail cache: the folder
// list with its counts, then every message's list entry fetched page by page
// (200 a page, newest first, as the message list reads a folder to its end)
// and written into the cache with its search text; against mbsync pulling
// the same inbox into an empty Maildir. Each run signs in afresh, as mbsync
// does.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/sync.hpp"
#include "fresh_mail_cache.hpp"
#include "mbsync_peer.hpp"

namespace {

using namespace core_mail;
constexpr int kMessages = 2000;
constexpr std::uint64_t kPage = 200;

struct Account : MbsyncPeer {
    Account() : MbsyncPeer("sevo-mail-first-sync") {
        // A few kilobytes each, as mail mostly is, appended in pipelined
        // batches of non-synchronising literals.
        auto filled = dovecot->python(
            "jana",
            "body = ('Dobry den, posilam prehled. ' * 40 + '\\r\\n') * 3\n"
            "parts = []\n"
            "for i in range(" + std::to_string(kMessages) + "):\n"
            "    m = ('From: Eva Mala <eva@example.org>\\r\\nTo: jana@example.org\\r\\n'\n"
            "         'Subject: zprava cislo %d\\r\\nMessage-ID: <m%d@example.org>\\r\\n'\n"
            "         'Date: Mon, 1 Jan 2024 10:00:00 +0100\\r\\nMIME-Version: 1.0\\r\\n'\n"
            "         'Content-Type: text/plain; charset=utf-8\\r\\n\\r\\n' % (i, i) + body).encode()\n"
            "    parts.append(b'P%d APPEND INBOX {%d+}\\r\\n' % (i, len(m)) + m + b'\\r\\n')\n"
            "for start in range(0, len(parts), 250):\n"
            "    batch = parts[start:start + 250]\n"
            "    imap.send(b''.join(batch))\n"
            "    last = b'P%d ' % (start + len(batch) - 1)\n"
            "    while not imap.readline().startswith(last):\n"
            "        pass\n"
            "print('ok')\n");
        if (!filled)
            throw std::runtime_error(dovecot->why());
    }
};

Account& account() {
    static Account made; // its Dovecot stops when the program ends
    return made;
}

void ours_first_sync_into_an_empty_cache(benchmark::State& state) {
    Account& a = account();
    std::size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshMailCache fresh("sevo-mail-first-sync-cache");
        state.ResumeTiming();
        auto started = bench_child::Clock::now();
        const mail::Backend backend = a.backend();
        auto synced = sync::sync(backend, *fresh.cache, "a");
        if (!synced) {
            state.SkipWithError(synced.error().text().c_str());
            return;
        }
        entries = 0;
        for (std::uint64_t at = 0;; at += kPage) {
            auto page = sync::page(backend, *fresh.cache, "a", "INBOX", at, kPage);
            if (!page) {
                state.SkipWithError(page.error().text().c_str());
                return;
            }
            entries += page->entries.size();
            if (page->entries.empty() || (page->total && at + kPage >= *page->total))
                break;
        }
        state.SetIterationTime(std::chrono::duration<double>(bench_child::Clock::now() - started).count());
        auto cached = fresh.cache->page("a", "INBOX", 0, kMessages + 1);
        if (!cached || cached->size() != std::size_t(kMessages)) {
            state.SkipWithError("the cache does not hold every message");
            return;
        }
    }
    state.counters["entries"] = double(entries);
}

void mbsync_first_pull_into_an_empty_maildir(benchmark::State& state) {
    Account& a = account();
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
