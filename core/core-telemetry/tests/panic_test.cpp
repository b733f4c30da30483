/*
 * Checks what a panic or a fatal signal leaves behind, in two ways. The PanicRecord tests call
 * record_panic in their own process through a support::Harness and read the journal back. The
 * PanicHook tests start a CHILD_SCENARIO body by name with support::run_child, because a crash
 * ends its process, and then judge the wait status, the standard error text and the day files
 * under "logs". Scenarios that panic in code also leave a file named "place" with the expected
 * line and column, which the parent puts into the expected text.
 */
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <re2/re2.h>
#include <stdexcept>
#include <thread>

#include "child.hpp"
#include "core_base/panic.hpp"
#include "core_base/thread.hpp"
#include "core_telemetry/client.hpp"
#include "support.hpp"

namespace client = core_telemetry::client;

namespace {

// The "fields" object of a panic line, with the backtrace's text left out.
std::string panic_fields(const std::string& line) {
    // The match is tied to the end of the line, where one brace closes "fields" and the next
    // closes the record, so "fields" has to be the last member. Braces inside the panic text do no
    // harm, since the group is greedy.
    static const re2::RE2 fields(R"re("fields":\{(.*)\}\}$)re");
    // The value has to hold at least one character, so an empty backtrace is not replaced and the
    // comparison fails. The match ends at the first quote.
    static const re2::RE2 backtrace(R"re(,"backtrace":"[^"]+")re");
    std::string inner;
    // The whole line goes into the returned text, so the failed comparison in the caller shows
    // what was really written.
    if (!re2::RE2::PartialMatch(line, fields, &inner))
        return "no fields in " + line;
    re2::RE2::GlobalReplace(&inner, backtrace, R"(,"backtrace":"...")");
    return inner;
}

// The "T" is put in by Harness::lines(), and "sevo" and "host" are the names the Harness gives its
// journal layer. Lines read straight from a child's day file keep their real time and would not
// match this head.
const std::string PANIC_HEAD =
    R"({"time":"T","level":"error","product":"sevo","instance":"host",)"
    R"("message":"the program panicked","target":"core_telemetry::client",)";

} // namespace

TEST(PanicRecord, RecordsTextPlaceThreadAndBacktrace) {
    support::Harness h;
    std::string composed = "index " + std::to_string(7) + " out of range";
    client::record_panic({composed, "src/list.cpp", 12, 5}, h.sink);
    // With no text, the record falls back to "a panic without a message" and still carries its
    // place.
    client::record_panic({std::nullopt, "src/x.cpp", 1, 2}, h.sink);
    // Only the value after "password=" is masked, up to the next space, so " for bob" survives.
    client::record_panic({"login failed password=hunter2 for bob", "a.cpp", 3, 4}, h.sink);
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, PANIC_HEAD.size()), PANIC_HEAD);
    EXPECT_EQ(panic_fields(lines[0]),
              R"("panic":"index 7 out of range","location":"src/list.cpp:12:5",)"
              R"("thread":"main","backtrace":"...")");
    EXPECT_EQ(panic_fields(lines[1]),
              R"("panic":"a panic without a message","location":"src/x.cpp:1:2",)"
              R"("thread":"main","backtrace":"...")");
    EXPECT_EQ(panic_fields(lines[2]),
              R"("panic":"login failed password=[redacted] for bob","location":"a.cpp:3:4",)"
              R"("thread":"main","backtrace":"...")");
    // The backtrace names the functions that led here, one frame a line.
    EXPECT_NE(lines[0].find("core_telemetry::client::record_panic"), std::string::npos) << lines[0];
    // The line feed is escaped in the JSON, so the search is for a backslash and an "n" followed
    // by "1: ", which shows that the trace goes past a single frame.
    EXPECT_NE(lines[0].find("\\n1: "), std::string::npos);
}

TEST(PanicRecord, NamesTheThreadAndFlushesOutsideTheWriter) {
    support::Harness h;
    // Joining at once runs the threads one after another, so `seen` needs no lock. The file grows
    // between readings: the second text also holds the first thread's line.
    auto on_thread = [&](std::thread t) { t.join(); };
    // Each line must be in the file when record_panic returns: it flushed.
    std::vector<std::string> seen;
    // The scope is opened inside the lambda because the Harness's own one is in force only on the
    // test's thread. The file is read directly, not through h.lines(), which flushes by itself and
    // would hide a missing flush in record_panic.
    auto record = [&] {
        core_telemetry::pipeline::ScopedDefault scope(h.pipeline);
        client::record_panic({"boom", "f.cpp", 1, 1}, h.sink);
        auto days = core_telemetry::journal::days(h.tmp.path(), "sevo");
        seen.push_back(support::read_file(days.at(0).path));
    };
    on_thread(std::thread(record));
    // These two names contain "journal", yet a thread that carries one must still get its line
    // flushed before record_panic returns.
    on_thread(core_base::thread::spawn("core-journal-2", record));
    on_thread(core_base::thread::spawn("journal", record));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find(R"("thread":"unnamed")"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find(R"("thread":"core-journal-2")"), std::string::npos) << seen[1];
    EXPECT_NE(seen[2].find(R"("thread":"journal")"), std::string::npos) << seen[2];
}

CHILD_SCENARIO(panic_in_main) {
    auto t = client::init({"sevo", dir, "info", 14});
    // A plain exit with 10 is not a signal death, so the parent's WIFSIGNALED check fails and
    // tells a failed init from a crash.
    if (!t)
        return 10;
    SEVO_INFO("core_x", "before");
    // The panic call has to stay on the line directly below, since __LINE__ + 1 names it. Column
    // 21 is the call's opening parenthesis, so renaming or indenting the call changes the number.
    support::write_file(dir / "place", std::to_string(__LINE__ + 1) + ":21");
    core_base::panic("it broke token=abc");
}

CHILD_SCENARIO(panic_in_worker) {
    auto t = client::init({"sevo", dir, "info", 14});
    if (!t)
        return 10;
    // As in panic_in_main, the next line must stay adjacent; column 54 is the parenthesis after
    // panic_without_message.
    support::write_file(dir / "place", std::to_string(__LINE__ + 1) + ":54");
    std::thread([] { core_base::panic_without_message(); }).join();
    return 0;
}

// A raised signal comes with no faulting address, so the expected text is the bare "fatal signal
// SIGSEGV", while null_write also expects "at address (nil)".
CHILD_SCENARIO(segfault) {
    auto t = client::init({"sevo", dir, "info", 14});
    if (!t)
        return 10;
    ::raise(SIGSEGV);
    return 0;
}

CHILD_SCENARIO(null_write) {
    auto t = client::init({"sevo", dir, "info", 14});
    if (!t)
        return 10;
    // The pointee is volatile so that the store counts as a visible effect and is not dropped as a
    // dead write.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

CHILD_SCENARIO(segfault_in_worker) {
    auto t = client::init({"sevo", dir, "info", 14});
    if (!t)
        return 10;
    // raise() signals the calling thread, so the report has to name "sevo-worker" and not the main
    // thread that waits in join().
    core_base::thread::spawn("sevo-worker", [] { ::raise(SIGSEGV); }).join();
    return 0;
}

// The journal's writer never gets its day file open (a pipe nobody reads
// stands in its place), so a flush would wait for good: the crash still ends
// the process, with its report on standard error, well within the alarm.
CHILD_SCENARIO(segfault_with_the_journal_stuck) {
    const auto logs = dir / "logs";
    std::filesystem::create_directories(logs);
    const auto day = logs / core_telemetry::journal::file_name(
                                "sevo", core_telemetry::journal::utc_date(
                                            std::chrono::system_clock::now()));
    // The pipe must be in place under today's UTC file name before init starts the journal.
    // Opening a pipe for writing blocks until someone opens it for reading. Exit code 11 tells a
    // failed mkfifo from a failed init.
    if (::mkfifo(day.c_str(), 0600) != 0)
        return 11;
    auto t = client::init({"sevo", dir, "info", 14});
    if (!t)
        return 10;
    ::alarm(20);
    ::raise(SIGSEGV);
    return 0;
}

// An exception that leaves a thread's function calls std::terminate, so the process ends with
// SIGABRT. No source place is known for it, hence "unknown" in the expected fields.
CHILD_SCENARIO(uncaught) {
    auto t = client::init({"sevo", dir, "info", 14});
    if (!t)
        return 10;
    std::thread([] { throw std::runtime_error("nobody caught this"); }).join();
    return 0;
}

TEST(PanicHook, ACrashEndsTheProcessWhenTheJournalCannotTakeIt) {
    support::TempDir tmp;
    const auto started = std::chrono::steady_clock::now();
    auto run = support::run_child("segfault_with_the_journal_stuck", tmp.path(),
                                  {{"SEVO_LOG=info", "HOSTNAME=host"}, {"COMPUTERNAME"}});
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.err;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV) << "SIGALRM: the crash hung";
    EXPECT_NE(run.err.find("thread 'main' panicked at an unknown place:\nfatal signal SIGSEGV"),
              std::string::npos)
        << run.err;
    // The 15 seconds lie below the child's alarm of 20, so the limit is passed before SIGALRM
    // would end a hung child.
    test_peer::expect_within(std::chrono::steady_clock::now() - started, std::chrono::seconds(15), "the crash with the journal stuck");
}

TEST(PanicHook, CrashesLeaveTheirLineInTheDayFile) {
    struct Case {
        const char* scenario;
        const char* env;
        int signal;
        std::string fields; // empty: no line at all
        const char* report;
    } cases[] = {
        {"panic_in_main", "SEVO_LOG=info", SIGABRT,
         R"("panic":"it broke token=[redacted]","location":")" + std::string(__FILE__) +
             R"(:PLACE","thread":"main","backtrace":"...")",
         "thread 'main' panicked at "},
        {"panic_in_worker", "SEVO_LOG=info", SIGABRT,
         R"("panic":"a panic without a message","location":")" + std::string(__FILE__) +
             R"(:PLACE","thread":"unnamed","backtrace":"...")",
         "a panic without a message"},
        {"segfault", "SEVO_LOG=info", SIGSEGV,
         R"("panic":"fatal signal SIGSEGV","location":"unknown",)"
         R"("thread":"main","backtrace":"...")",
         "fatal signal SIGSEGV"},
        {"null_write", "SEVO_LOG=info", SIGSEGV,
         R"x("panic":"fatal signal SIGSEGV at address (nil)","location":"unknown",)x"
         R"("thread":"main","backtrace":"...")",
         "fatal signal SIGSEGV at address"},
        {"segfault_in_worker", "SEVO_LOG=info", SIGSEGV,
         R"("panic":"fatal signal SIGSEGV","location":"unknown",)"
         R"("thread":"sevo-worker","backtrace":"...")",
         "thread 'sevo-worker' panicked at an unknown place:\nfatal signal SIGSEGV"},
        {"uncaught", "SEVO_LOG=info", SIGABRT,
         R"("panic":"nobody caught this","location":"unknown","thread":"unnamed",)"
         R"("backtrace":"...")",
         "nobody caught this"},
        {"panic_in_main", "SEVO_LOG=info,core_telemetry::client=off", SIGABRT, "",
         "it broke token=abc"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        std::string scenario = c.scenario;
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers stop a null write before the kernel's fault.
        if (scenario == "null_write")
            continue;
#endif
        // Each row gets a fresh folder, so no row reads another's day file; panic_in_main runs
        // twice, and its second run must find no panic line.
        support::TempDir tmp;
        auto run =
            support::run_child(c.scenario, tmp.path(), {{c.env, "HOSTNAME=host"}, {"COMPUTERNAME"}});
        ASSERT_TRUE(WIFSIGNALED(run.status)) << c.scenario << run.err;
        EXPECT_EQ(WTERMSIG(run.status), c.signal) << c.scenario;
        EXPECT_NE(run.err.find(c.report), std::string::npos) << c.scenario << run.err;
        // Ends up as the last line of the last listed day file. The crash has to be the final
        // thing written: in panic_in_main it comes after the "before" event.
        std::string last;
        for (const auto& d : core_telemetry::journal::days(tmp.path() / "logs", "sevo"))
            for (const auto& l : support::lines_of(support::read_file(d.path)))
                last = l;
        // With core_telemetry::client switched off the panic must not reach the journal, though
        // the report on standard error was still required above. The "before" line has another
        // target and may be there.
        if (c.fields.empty()) {
            EXPECT_EQ(last.find("panicked"), std::string::npos) << c.scenario;
            continue;
        }
        EXPECT_NE(last.find(R"("message":"the program panicked")"), std::string::npos) << last;
        std::string fields = c.fields;
        // The colon stays and the five letters of PLACE are replaced: if the file reads "40:21",
        // ":PLACE" becomes ":40:21". Rows with an "unknown" location have no such mark and pass
        // through.
        if (auto at = fields.find(":PLACE"); at != std::string::npos)
            fields.replace(at + 1, 5, support::read_file(tmp.path() / "place"));
        EXPECT_EQ(panic_fields(last), fields) << c.scenario;
        EXPECT_NE(last.find("\\n1: "), std::string::npos) << "backtrace of " << c.scenario;
    }
}
