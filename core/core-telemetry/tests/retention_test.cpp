/*
 * Runs sweep_days on real files in temporary folders and checks both the count it returns and the
 * names left behind. The clock time is passed in, built by at(), so results do not depend on the
 * day of the run.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "core_telemetry/retention.hpp"
#include "support.hpp"

using namespace std::chrono;
using core_telemetry::retention::sweep_days;

namespace {

// Counts from midnight UTC, with noon as the default, so that a row near the day's end has to say
// so, as the one with 23:30 does.
system_clock::time_point at(int y, unsigned m, unsigned d, minutes h = hours(12)) {
    return sys_days(year_month_day{year(y), month(m), day(d)}) + h;
}

// Directory order is unspecified, so the names are sorted before any comparison. Folders are
// listed too, which the last test relies on.
std::vector<std::string> files(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Retention, DeletesDaysBeforeTheCutoff) {
    // The cutoff day itself stays: 14 days before 12-16 is 12-02, so only 11-01 and 12-01 go. Zero
    // and negative values act like 1 and still keep 12-15. A huge value deletes nothing, and the
    // future day 12-20 stays in each row.
    struct Case {
        std::int64_t keep;
        system_clock::time_point now;
        std::vector<std::string> remain;
        std::uint64_t gone;
    } cases[] = {
        {14,
         at(2026, 12, 16),
         {"sevo-2026-12-02.log", "sevo-2026-12-14.log", "sevo-2026-12-15.log",
          "sevo-2026-12-16.log", "sevo-2026-12-20.log"},
         2},
        {0,
         at(2026, 12, 16),
         {"sevo-2026-12-15.log", "sevo-2026-12-16.log", "sevo-2026-12-20.log"},
         4},
        {-3,
         at(2026, 12, 16),
         {"sevo-2026-12-15.log", "sevo-2026-12-16.log", "sevo-2026-12-20.log"},
         4},
        // 23:30 UTC is already the 17th in UTC+2; the UTC date counts.
        {1,
         at(2026, 12, 16, hours(23) + minutes(30)),
         {"sevo-2026-12-15.log", "sevo-2026-12-16.log", "sevo-2026-12-20.log"},
         4},
        {100000000,
         at(2026, 12, 16),
         {"sevo-2026-11-01.log", "sevo-2026-12-01.log", "sevo-2026-12-02.log",
          "sevo-2026-12-14.log", "sevo-2026-12-15.log", "sevo-2026-12-16.log",
          "sevo-2026-12-20.log"},
         0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        support::TempDir tmp;
        std::vector<std::string> all = {"sevo-2026-11-01.log", "sevo-2026-12-01.log",
                                        "sevo-2026-12-02.log", "sevo-2026-12-14.log",
                                        "sevo-2026-12-15.log", "sevo-2026-12-16.log",
                                        "sevo-2026-12-20.log"};
        for (const auto& f : all)
            support::write_file(tmp.path() / f, "x\n");
        // Near misses that must survive each sweep: another product's prefix, another extension,
        // and a suffix after ".log". They are old enough to go if the name match were looser.
        for (const char* other :
             {"durad-2026-11-01.log", "sevo-2026-11-01.txt", "sevo-2026-11-01.log.1"})
            support::write_file(tmp.path() / other, "x\n");
        EXPECT_EQ(sweep_days(tmp.path(), "sevo", c.keep, c.now), c.gone) << c.keep;
        auto left = files(tmp.path());
        std::vector<std::string> expected = {"durad-2026-11-01.log", "sevo-2026-11-01.log.1",
                                             "sevo-2026-11-01.txt"};
        // The near misses stay in each row, so they join the row's own survivors; sorting then
        // matches the order files() gives.
        expected.insert(expected.end(), c.remain.begin(), c.remain.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << c.keep;
    }
}

TEST(Retention, SkipsWhatCannotBeDeletedAndMissingFolders) {
    support::TempDir tmp;
    EXPECT_EQ(sweep_days(tmp.path() / "missing", "sevo", 14, at(2026, 12, 16)), 0u);
    support::write_file(tmp.path() / "sevo-2026-10-01.log", "");
    // A folder with a day file's name that is not empty, so a plain remove fails. Its date lies
    // between the two real files, which must both go: the count is 2, and the failure neither
    // counts nor stops the sweep.
    std::filesystem::create_directories(tmp.path() / "sevo-2026-10-02.log" / "inside");
    support::write_file(tmp.path() / "sevo-2026-10-03.log", "");
    EXPECT_EQ(sweep_days(tmp.path(), "sevo", 14, at(2026, 12, 16)), 2u);
    EXPECT_EQ(files(tmp.path()), std::vector<std::string>{"sevo-2026-10-02.log"});
}
