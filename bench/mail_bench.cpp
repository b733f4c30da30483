// An IMAP inbox of 10,000 messages at a Dovecot on loopback over TLS: paged
// through newest first, 200 a page, against mbsync pulling it into an empty
// Maildir; and a refresh that finds nothing new (10,000 cached ids) against
// mbsync with nothing new. Each run signs in afresh, as mbsync does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/message.hpp"
#include "mbsync_peer.hpp"

namespace {

using namespace core_mail;
// Four runs compare the IMAP backend with mbsync on one shared inbox, and a fifth times the making
// of list entries from raw mail without any server. The compared runs report their own seconds, so
// filling the mailbox, emptying the Maildir and building the cached ids stay off the clock. A
// failure ends its run with an error text in place of a time. The pull leaves its Maildir behind
// for the run with nothing new, which makes one itself when it is run alone.
constexpr int kMessages = 10000;
constexpr std::uint64_t kPage = 200;

struct Inbox : MbsyncPeer {
    Inbox() : MbsyncPeer("sevo-mail-bench") { fill_inbox(kMessages); }

    // What mbsync said when it failed.
    std::string mbsync_failure() const {
        std::string out;
        // The sync is run once more here with stderr joined to stdout, so the text comes from this
        // second run. If the pipe does not open, only the prefix is returned.
        if (FILE* p = ::popen(("/usr/bin/mbsync -c " + rc.string() + " inbox 2>&1").c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            ::pclose(p);
        }
        return "mbsync failed: " + out;
    }
};

Inbox& inbox() {
    static Inbox made; // its Dovecot stops when the program ends
    return made;
}

void ours_page_whole_inbox(benchmark::State& state) {
    Inbox& in = inbox();
    std::size_t entries = 0;
    for (auto _ : state) {
        auto started = bench_child::Clock::now();
        // Made after the clock starts, so connecting counts; the pages of one round share this
        // backend.
        auto imap = in.backend();
        mail::ListQuery q;
        q.mailbox = "INBOX";
        entries = 0;
        // Offsets run 0, 200, up to 9,800: 50 pages. The test is on the start offset, so a count
        // that is no multiple of kPage would still get its shorter last page.
        for (std::uint64_t at = 0; at < kMessages; at += kPage) {
            auto page = imap.page(q, at, kPage);
            if (!page) {
                state.SkipWithError(page.error().text().c_str());
                return;
            }
            entries += page->summaries.size();
        }
        state.SetIterationTime(std::chrono::duration<double>(bench_child::Clock::now() - started).count());
    }
    state.counters["entries"] = double(entries);
}

void mbsync_pull_into_empty_maildir(benchmark::State& state) {
    Inbox& in = inbox();
    for (auto _ : state) {
        // Without this, rounds after the first would find the mail already there and time an idle
        // sync.
        in.empty_maildir();
        auto ran = in.mbsync();
        if (!ran.ok) {
            state.SkipWithError(in.mbsync_failure().c_str());
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    std::size_t files = 0;
    // Maildir keeps delivered messages in cur and new; files elsewhere, such as sync state, are
    // not counted.
    for (auto& e : std::filesystem::recursive_directory_iterator(in.scratch.dir / "maildir" / "INBOX"))
        files += e.is_regular_file() &&
                 (e.path().parent_path().filename() == "cur" || e.path().parent_path().filename() == "new");
    state.counters["messages"] = double(files);
}

void ours_refresh_nothing_new(benchmark::State& state) {
    Inbox& in = inbox();
    // This backend only learns the UIDVALIDITY; each timed round makes its own.
    auto imap = in.backend();
    // The folder's UIDVALIDITY, as the ids of its newest entries carry it.
    auto newest = imap.refresh("INBOX", {});
    if (!newest || newest->fetched.empty()) {
        state.SkipWithError(newest ? "the inbox is empty" : newest.error().text().c_str());
        return;
    }
    auto validity = imap::parse_id(newest->fetched.front().id);
    if (!validity) {
        state.SkipWithError("an entry's id does not read");
        return;
    }
    std::vector<std::string> cached;
    // The ids stand for UIDs 1 to 10,000 without a gap, so the server must have numbered the
    // messages that way; otherwise the check in the loop stops the run.
    for (int uid = 1; uid <= kMessages; ++uid)
        cached.push_back(imap::id(std::get<0>(*validity), static_cast<std::uint32_t>(uid), "INBOX"));
    std::size_t flagged = 0;
    for (auto _ : state) {
        auto started = bench_child::Clock::now();
        auto fresh = in.backend();
        auto r = fresh.refresh("INBOX", cached);
        // Anything fetched or gone means the cached ids do not match the folder, and the time
        // would be for other work than an idle refresh.
        if (!r || !r->fetched.empty() || !r->gone.empty()) {
            state.SkipWithError(r ? "the refresh found changes" : r.error().text().c_str());
            return;
        }
        flagged = r->flagged.size();
        state.SetIterationTime(std::chrono::duration<double>(bench_child::Clock::now() - started).count());
    }
    state.counters["ids"] = double(flagged);
}

void mbsync_nothing_new(benchmark::State& state) {
    Inbox& in = inbox();
    // The folder is there when the pull ran before; otherwise one untimed sync fills it.
    if (!std::filesystem::exists(in.scratch.dir / "maildir" / "INBOX")) {
        in.empty_maildir();
        (void)in.mbsync();
    }
    for (auto _ : state) {
        auto ran = in.mbsync();
        if (!ran.ok) {
            state.SkipWithError(in.mbsync_failure().c_str());
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}

// The client's own share of a page: 200 list entries made from fetched
// headers and text starts like those above.
void entries_of_a_page(benchmark::State& state) {
    std::string body;
    // Three lines of 40 times 28 characters and a line end: 3 * 1,122 = 3,366 bytes of body.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 40; ++j)
            body += "Dobry den, posilam prehled. ";
        body += "\r\n";
    }
    std::string raw = "From: Eva Mala <eva@example.org>\r\nTo: jana@example.org\r\nSubject: zprava cislo 7\r\n"
                      "Message-ID: <m7@example.org>\r\nDate: Mon, 1 Jan 2024 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
                      body;
    for (auto _ : state)
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(imap::summary_of("1:7:INBOX", {"\\Seen"}, "2024-01-01T09:00:00Z", raw.size(), raw,
                                                      "INBOX"));
}
BENCHMARK(entries_of_a_page)->Unit(benchmark::kMillisecond);

// With manual time the library reports only what SetIterationTime was given, so each completed
// round must set it.
BENCHMARK(ours_page_whole_inbox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(mbsync_pull_into_empty_maildir)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ours_refresh_nothing_new)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(mbsync_nothing_new)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
