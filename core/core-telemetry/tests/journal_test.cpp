/*
 * Runs the journal against temporary folders and checks which file each line lands in, what
 * happens when a file cannot take it, and how day files are named and listed. Lines pass through a
 * queue to a writer thread, so the tests flush, or let the writer end, before they read a file. A
 * fake clock sets the day where the date matters, and the test that lowers the file size limit
 * runs in a child process because that limit holds for the whole process.
 */
#include <gtest/gtest.h>
#include "core_base/env.hpp"
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <csignal>

#include <atomic>
#include <thread>

#include "core_telemetry/journal.hpp"
#include "child.hpp"
#include "journal_internal.hpp"
#include "support.hpp"

namespace journal = core_telemetry::journal;
using namespace std::chrono;
using support::lines_of;
using support::read_file;

namespace {

journal::Date ymd(int y, unsigned m, unsigned d) {
    return journal::Date{year(y), month(m), day(d)};
}

// Atomic because a test moves the time while the journal's writer thread is running.
std::atomic<system_clock::time_point::rep> g_fake_now{0};
system_clock::time_point fake_now() {
    return system_clock::time_point(system_clock::duration(g_fake_now.load()));
}
void set_fake(sys_days d, seconds s) {
    g_fake_now = duration_cast<system_clock::duration>((d + s).time_since_epoch()).count();
}

// Puts the fake clock in place for one test and takes it out again even when an assertion leaves
// the test early. The time has to be set before the journal starts, since the first day file is
// opened without waiting for a line.
struct FakeClock {
    FakeClock() { journal::internal::set_clock(fake_now); }
    ~FakeClock() { journal::internal::set_clock(nullptr); }
};

// The struct is zeroed first, so a failed stat shows as mode 0 and does not pass for a real one.
unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST(Journal, CreatesFolderAndDayFileOwnerOnlyAndAppends) {
    support::TempDir tmp;
    FakeClock clock;
    set_fake(sys_days(ymd(2026, 12, 16)), hours(9));
    auto folder = tmp.path() / "data" / "logs";
    auto file = folder / "sevo-2026-12-16.log";
    {
        auto started = journal::start(folder, "sevo", false);
        ASSERT_TRUE(started);
        auto& [sink, thread] = *started;
        // A std::thread that is destroyed while still joinable ends the process, so the tests
        // detach the writer unless they mean to join it.
        thread.detach();
        // Nothing has been written yet, so this shows that the start alone creates an empty day
        // file.
        sink.flush();
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(read_file(file), "");
        sink.write("one");
        sink.write("two");
        sink.flush();
        EXPECT_EQ(read_file(file), "one\ntwo\n");
    }
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
    // A second start on the same day must open the existing file and add to it, not empty it.
    auto again = journal::start(folder, "sevo", false);
    ASSERT_TRUE(again);
    again->second.detach();
    again->first.write("three");
    again->first.flush();
    EXPECT_EQ(read_file(file), "one\ntwo\nthree\n");
}

TEST(Journal, DatesEachLineByTheUtcClock) {
    support::TempDir tmp;
    FakeClock clock;
    core_base::env::set("TZ", "Etc/GMT-2"); // UTC+2: local time must not matter
    tzset();
    set_fake(sys_days(ymd(2026, 12, 16)), hours(23) + minutes(59));
    auto started = journal::start(tmp.path(), "sevo", false);
    ASSERT_TRUE(started);
    started->second.detach();
    auto& sink = started->first;
    sink.write("before");
    // Flushing before each change of the clock leaves no line in the queue that could be dated by
    // the next setting.
    sink.flush();
    set_fake(sys_days(ymd(2026, 12, 16)), hours(23)); // 01:00 on the 17th, local time
    sink.write("still the 16th");
    sink.flush();
    set_fake(sys_days(ymd(2026, 12, 17)), seconds(1));
    sink.write("after");
    sink.flush();
    // The zone belongs to the whole process, so it is removed again before other tests run.
    core_base::env::unset("TZ");
    tzset();
    EXPECT_EQ(read_file(tmp.path() / "sevo-2026-12-16.log"), "before\nstill the 16th\n");
    EXPECT_EQ(read_file(tmp.path() / "sevo-2026-12-17.log"), "after\n");
}

TEST(Journal, LinesGoToStandardErrorWhenTheFileCannotOpen) {
    support::TempDir tmp;
    FakeClock clock;
    set_fake(sys_days(ymd(2026, 12, 16)), hours(1));
    // A folder in the day file's place makes every open fail, even as root.
    std::filesystem::create_directories(tmp.path() / "sevo-2026-12-16.log");
    // Capturing begins before the start because the first failed open is already reported there.
    testing::internal::CaptureStderr();
    auto started = journal::start(tmp.path(), "sevo", false);
    ASSERT_TRUE(started);
    started->second.detach();
    started->first.write("a");
    started->first.write("b");
    started->first.flush();
    std::string err = testing::internal::GetCapturedStderr();
    // In the journal's own language, whatever the users' locale says.
    const std::string msg = "the journal cannot open its file: Is a directory\n";
    // The file is tried once at the start and again for each line, so two lines give three
    // messages. Each line follows the message of its own failed attempt.
    EXPECT_EQ(err, msg + msg + "a\n" + msg + "b\n");
}

// A folder that cannot be made (under a regular file, which stops root too)
// fails the start with the system's error, and no thread is left behind.
TEST(Journal, AFolderThatCannotBeMadeFailsTheStart) {
    // The error comes back to the caller and nothing is printed, unlike a day file that cannot be
    // opened, where the start succeeds.
    support::TempDir tmp;
    support::write_file(tmp.path() / "data", "x");
    testing::internal::CaptureStderr();
    auto started = journal::start(tmp.path() / "data" / "logs", "sevo", false);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A day file that stops taking bytes in the middle of a line (the size
// limit reached) and takes them again once the limit is lifted.
CHILD_SCENARIO(journal_file_fills_up) {
    // By default this signal kills a process that writes past the limit. Ignored, it lets the
    // write fail with an error the journal can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 10;
    // Only the soft limit is lowered, so the process may raise it again later. The different
    // return codes tell the parent which step failed.
    const rlimit lifted = limit;
    limit.rlim_cur = 10;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 11;
    auto started = journal::start(dir, "sevo", false);
    if (!started)
        return 12;
    started->second.detach();
    auto& sink = started->first;
    // With a limit of 10 bytes, "aaaa" and its newline take 5, which leaves 5 for the next line of
    // 9. Once that part is cut off again, "c" and its newline bring the file to 7.
    sink.write("aaaa");
    sink.write("bbbbbbbb"); // breaks off after its fifth byte
    sink.write("c"); // fits once the broken line is taken back
    // Makes sure the three lines meet the limit before it is lifted.
    sink.flush();
    if (::setrlimit(RLIMIT_FSIZE, &lifted) != 0)
        return 13;
    sink.write("dd");
    sink.flush();
    return 0;
}

TEST(Journal, ALineTheFileCutsOffGoesWholeToStandardErrorAndTheNextTriesTheFileAgain) {
    support::TempDir tmp;
    const auto run = support::run_child("journal_file_fills_up", tmp.path());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << run.err;
    const auto days = journal::days(tmp.path(), "sevo");
    ASSERT_EQ(days.size(), 1u);
    // Whole lines only in the file, every line somewhere, none split.
    EXPECT_EQ(read_file(days[0].path), "aaaa\nc\ndd\n");
    EXPECT_EQ(run.err, "bbbbbbbb\n");
}

TEST(Journal, EchoCopiesLinesToStandardOutputInOrder) {
    support::TempDir tmp;
    testing::internal::CaptureStdout();
    {
        auto started = journal::start(tmp.path(), "sevo", true);
        ASSERT_TRUE(started);
        started->second.detach();
        for (int i = 0; i < 5; ++i)
            started->first.write("line " + std::to_string(i));
        started->first.flush();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "line 0\nline 1\nline 2\nline 3\nline 4\n");
}

TEST(Journal, ManyThreadsLoseNothingAndKeepTheirOrder) {
    support::TempDir tmp;
    auto started = journal::start(tmp.path(), "app", false);
    ASSERT_TRUE(started);
    auto sink = started->first;
    // The writer ends only when no sink is left, so the copy inside started has to be cleared as
    // well; otherwise the join at the end would wait for ever.
    std::thread writer = std::move(started->second);
    started.value().first = journal::Sink();
    constexpr int threads = 4, per = 30000; // more than the queue holds
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([sink, t] {
            for (int i = 0; i < per; ++i)
                sink.write(std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& t : pool)
        t.join();
    sink = journal::Sink(); // the last sender: the writer finishes and ends
    writer.join();
    auto days = journal::days(tmp.path(), "app");
    std::vector<std::string> lines;
    for (const auto& d : days)
        for (auto& l : lines_of(read_file(d.path)))
            lines.push_back(l);
    ASSERT_EQ(lines.size(), std::size_t(threads * per));
    // Holds the number expected next from each thread. The line "2 17" must come when next[2] is
    // 17; together with the total of 120000 this rules out lost, doubled and swapped lines within
    // a thread.
    std::vector<int> next(threads, 0);
    for (const auto& l : lines) {
        int t = std::stoi(l), i = std::stoi(l.substr(l.find(' ') + 1));
        ASSERT_EQ(i, next[t]++) << l;
    }
}

// The name must match from end to end, including case, and the date must exist: month 13 and 30
// February are refused, as is anything between the date and .log or after it.
TEST(Journal, DayOfReadsOnlyTheAppsNames) {
    EXPECT_EQ(journal::day_of("sevo", "sevo-2026-12-16.log"), ymd(2026, 12, 16));
    for (const char* name :
         {"sevo-2026-12-16.log.1", "sevo-2026-12-16.txt", "durad-2026-12-16.log",
          "SEVO-2026-12-16.log", "sevo-.log", "sevo-2026-13-01.log", "sevo-2026-12-16-x.log",
          "sevo-2026-02-30.log", "sevo2026-12-16.log", "sevo-"})
        EXPECT_EQ(journal::day_of("sevo", name), std::nullopt) << name;
}

TEST(Journal, DaysListsOldestFirst) {
    support::TempDir tmp;
    // A folder that does not exist counts as one without days, not as an error.
    EXPECT_TRUE(journal::days(tmp.path() / "missing", "sevo").empty());
    for (const char* name :
         {"sevo-2026-12-16.log", "sevo-2026-12-01.log", "notes.txt", "durad-2026-12-05.log"})
        support::write_file(tmp.path() / name, "");
    auto list = journal::days(tmp.path(), "sevo");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].date, ymd(2026, 12, 1));
    EXPECT_EQ(list[0].path, tmp.path() / "sevo-2026-12-01.log");
    EXPECT_EQ(list[1].date, ymd(2026, 12, 16));
}
