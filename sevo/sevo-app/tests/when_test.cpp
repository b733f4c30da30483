// Local times, the Czech texts for them, calendar arithmetic and typed dates.
// Each test sets its own TZ and, where the texts depend on it, its own clock.
#include "sevo_app/when.hpp"

#include "core_base/env.hpp"

#include "served_demo.hpp"

#include "test_peer/locale.hpp"
#include "test_peer/support.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

namespace {

namespace when = sevo_app::when;
using when::Zone;
using when::Offset;

TEST(Duration, TextByLength) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {-5, "0 s"},         {0, "0 s"},      {59, "59 s"},
        {60, "1 min"},       {119, "1 min"},  {3599, "59 min"},
        {3600, "1 h"},       {3659, "1 h"},   {3660, "1 h 1 min"},
        {7325, "2 h 2 min"}, {90000, "25 h"}, {std::numeric_limits<std::int64_t>::min(), "0 s"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sevo_app::when::duration(c.seconds), c.text) << c.seconds;
    }
}

std::int64_t clock_value = 0;
std::int64_t fixed_clock() {
    return clock_value;
}

// Sets TZ (and the clock, when given) for one test and puts both back.
class InZone {
public:
    explicit InZone(const char* tz, std::optional<std::int64_t> clock = std::nullopt) : zone_{{"TZ", tz}} {
        if (clock) {
            clock_value = *clock;
            when::set_clock(&fixed_clock);
        }
    }
    ~InZone() { when::set_clock(nullptr); }

private:
    test_peer::EnvGuard zone_;
};

// Unix time of a UTC civil time.
std::int64_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

const Zone SYSTEM{true, {}};

// zdump writes its times with the C locale's names of days and months.
bool zdump_time(const std::string& text, std::tm& out) {
    test_peer::LocaleGuard c("C");
    return strptime(text.c_str(), "%a %b %d %H:%M:%S %Y", &out) != nullptr;
}

// Every change of offset that zdump lists for a zone, and the second before
// it, against our offsets and local times.
TEST(When, OffsetsMatchTheSystemAcrossChanges) {
    for (const char* tz :
         {"Europe/Prague", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
          "America/St_Johns", "Pacific/Apia", "America/Santiago"}) {
        InZone zone(tz);
        const std::string command = std::string("zdump -v -c 1970,2031 ") + tz;
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(pipe) << command;
        char line[512];
        int checked = 0;
        while (std::fgets(line, sizeof line, pipe.get())) {
            // "Europe/Prague  Sun Mar 31 00:59:59 2024 UT = Sun Mar 31 01:59:59 2024 CET
            //  isdst=0 gmtoff=3600"
            std::string text(line);
            const auto ut = text.find(" UT = "), off = text.find("gmtoff=");
            if (ut == std::string::npos || off == std::string::npos)
                continue;
            std::tm at{}, shown{};
            const std::string universal = text.substr(text.find("  ") + 2, ut);
            const std::string local_part = text.substr(ut + 6);
            ASSERT_TRUE(zdump_time(universal, at)) << line;
            ASSERT_TRUE(zdump_time(local_part, shown)) << line;
            const std::int64_t t = timegm(&at);
            const long gmtoff = std::stol(text.substr(off + 7));
            EXPECT_EQ(when::local_offset(SYSTEM, t).total(), gmtoff) << line;
            const when::Local l = when::local(SYSTEM, t);
            EXPECT_EQ(l.year, shown.tm_year + 1900) << line;
            EXPECT_EQ(l.month, shown.tm_mon + 1) << line;
            EXPECT_EQ(l.day, shown.tm_mday) << line;
            EXPECT_EQ(l.hour, shown.tm_hour) << line;
            EXPECT_EQ(l.minute, shown.tm_min) << line;
            ++checked;
        }
        EXPECT_GE(checked, 2) << tz;
    }
}

// Offsets are remembered by period: instants asked in no order, across
// changes of every kind (a 30-minute one too), and a change of TZ at the same
// instants, all agree with the system's answer for each instant.
TEST(When, RememberedOffsetsFollowTheSystemInAnyOrder) {
    const std::int64_t from = utc(1975, 1, 1), span = utc(2035, 1, 1) - from;
    for (const char* tz : {"Europe/Prague", "Australia/Lord_Howe", "America/Santiago",
                           "XYZ+03:30", "Asia/Kathmandu", "Europe/Prague"}) {
        InZone zone(tz);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        std::int64_t last = from;
        for (int i = 0; i < 1500; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // Half the instants land within a day of the one before.
            const std::int64_t t = i % 2 ? last + std::int64_t(state >> 47) % 86400
                                         : from + std::int64_t((state >> 16) % std::uint64_t(span));
            last = t;
            const std::time_t tt = t;
            std::tm expected{};
            ASSERT_TRUE(localtime_r(&tt, &expected));
            ASSERT_EQ(when::local_offset(SYSTEM, t).total(), expected.tm_gmtoff) << tz << " " << t;
        }
    }
}

TEST(When, OffsetsSplitWithOneSignAndFallBack) {
    InZone zone("America/St_Johns");
    const when::Offset newfoundland = when::local_offset(SYSTEM, utc(2025, 1, 15, 12));
    EXPECT_EQ(newfoundland, (when::Offset{-3, -30, 0}));
    EXPECT_EQ(when::Offset::of(-5400), (when::Offset{-1, -30, 0}));
    EXPECT_EQ(when::Offset::of(20700), (when::Offset{5, 45, 0}));

    // With the system's rules off, or out of range, the fixed offset holds.
    const Zone fixed{false, {2, 0, 0}};
    EXPECT_EQ(when::local_offset(fixed, utc(2025, 1, 15, 12)).total(), 7200);
    EXPECT_EQ(when::local(fixed, utc(2025, 1, 15, 23, 30)).day, 16);
    const Zone system_fixed{true, {1, 0, 0}};
    EXPECT_EQ(when::local_offset(system_fixed, when::MAX_TIME + 1).total(), 3600);

    // Out-of-range times read as the epoch; the edges are still in range.
    for (std::int64_t t :
         {when::MAX_TIME + 1, when::MIN_TIME - 1, std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()})
        EXPECT_EQ(when::timestamp_text(t), "1970-01-01T00:00:00Z") << t;
    EXPECT_EQ(when::timestamp_text(when::MAX_TIME), "9999-12-31T23:59:59Z");
    EXPECT_EQ(when::timestamp_text(when::MIN_TIME), "-9999-01-01T00:00:00Z");
    EXPECT_EQ(when::timestamp_text(utc(2025, 3, 5, 8, 7)), "2025-03-05T08:07:00Z");
}

TEST(When, CurrentZoneFollowsTheSystem) {
    {
        InZone zone("Asia/Kathmandu", utc(2025, 6, 1));
        EXPECT_EQ(when::current_zone(), (Zone{true, {5, 45, 0}}));
    }
    {
        InZone zone("UTC");
        EXPECT_EQ(when::current_zone(), (Zone{true, {}}));
    }
}

TEST(When, AgoTexts) {
    // Noon in Prague, winter time.
    const std::int64_t noon = utc(2025, 3, 5, 11);
    InZone zone("Europe/Prague", noon);
    struct Case {
        std::int64_t t;
        const char* text;
    } cases[] = {
        {noon + 1, "teď"},
        {noon - 59, "teď"},
        {noon - 60, "před minutou"},
        {noon - 119, "před minutou"},
        {noon - 120, "před 2 minutami"},
        {noon - 3599, "před 59 minutami"},
        {noon - 3600, "před hodinou"},
        {noon - 7199, "před hodinou"},
        {noon - 7200, "před 2 hodinami"},
        {noon - 21599, "před 5 hodinami"},
        {noon - 7 * 3600, "před 7 hodinami"},    // 5:00 today
        {noon - 13 * 3600, "včera"},             // 23:00 yesterday
        {noon - 3 * 86400, "2. 3."},             // this year
        {utc(2024, 12, 31, 10), "31. 12. 2024"}, // last year
        {std::numeric_limits<std::int64_t>::max(), "teď"},
        {std::numeric_limits<std::int64_t>::min(), "1. 1. 1970"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(when::ago(SYSTEM, c.t), c.text) << c.t - noon;
    }
}

TEST(When, DateAndTimeTexts) {
    // 9:05 local on 5 March 2025.
    const std::int64_t now = utc(2025, 3, 5, 8, 5);
    InZone zone("Europe/Prague", now);
    EXPECT_EQ(when::time_text(SYSTEM, now), "9:05");
    EXPECT_EQ(when::time_text(SYSTEM, utc(2025, 3, 5, 13, 30)), "14:30");
    EXPECT_EQ(when::day_of_month_text(SYSTEM, now), "5");
    struct Case {
        std::int64_t t;
        const char *date, *date_time;
    } cases[] = {
        {now, "dnes", "9:05"},
        {utc(2025, 3, 4, 23, 0), "dnes", "0:00"}, // local midnight
        {utc(2025, 3, 4, 22, 59), "včera", "včera 23:59"},
        {utc(2025, 3, 3, 22, 59), "3. 3. 2025", "3. 3. 2025 23:59"},
        {utc(2025, 3, 5, 23, 0), "6. 3. 2025", "6. 3. 2025 0:00"}, // tomorrow
        {utc(2024, 3, 5, 8, 7), "5. 3. 2024", "5. 3. 2024 9:07"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(when::date_text(SYSTEM, c.t), c.date) << c.t;
        EXPECT_EQ(when::date_time_text(SYSTEM, c.t), c.date_time) << c.t;
    }
}

TEST(When, DaysWeeksAndMonthsAcrossOffsetChanges) {
    InZone zone("Europe/Prague");
    // Spring forward on 30 March 2025, fall back on 26 October.
    const std::int64_t before_spring = utc(2025, 3, 29, 10); // 11:00 local
    EXPECT_EQ(when::to_timestamp(SYSTEM, before_spring, 0), utc(2025, 3, 28, 23));
    EXPECT_EQ(when::to_timestamp(SYSTEM, before_spring, 2), utc(2025, 3, 30, 22));
    // A day lasts from its local midnight to the next one.
    const std::int64_t spring_day = utc(2025, 3, 30, 10), fall_day = utc(2025, 10, 26, 10);
    struct Move {
        std::int64_t t, n, hours;
    } moves[] = {
        {before_spring, 1, 24},
        {before_spring, 2, 47},
        {spring_day, 1, 23},
        {spring_day, -1, -24},
        {fall_day, 1, 25},
        {fall_day, -2, -48},
        {utc(2025, 10, 27, 10), -1, -25},
    };
    for (const Move& m : moves)
        EXPECT_EQ(when::add_days(SYSTEM, m.t, m.n) - m.t, m.hours * 3600) << m.t << " by " << m.n;

    struct Week {
        std::int64_t t, monday, sunday;
    } weeks[] = {
        // A Sunday: the Monday six days before, and its own midnight.
        {utc(2025, 3, 30, 15), utc(2025, 3, 23, 23), utc(2025, 3, 29, 23)},
        // Monday at local midnight is its own week's start.
        {utc(2025, 3, 30, 22), utc(2025, 3, 30, 22), utc(2025, 4, 5, 22)},
        // The week of the autumn change.
        {utc(2025, 10, 26, 12), utc(2025, 10, 19, 22), utc(2025, 10, 25, 22)},
    };
    for (const Week& w : weeks)
        EXPECT_EQ(when::week_bounds(SYSTEM, w.t), std::make_pair(w.monday, w.sunday)) << w.t;

    struct Month {
        std::int64_t t;
        std::int32_t n;
        std::int64_t expected;
    } months[] = {
        {utc(2025, 1, 31, 9), 1, utc(2025, 2, 28, 9)},
        {utc(2024, 1, 31, 9), 1, utc(2024, 2, 29, 9)},
        {utc(2025, 3, 31, 8), -1, utc(2025, 2, 28, 9)}, // 10:00 local, summer to winter
        {utc(2024, 3, 31, 8), -1, utc(2024, 2, 29, 9)},
        {utc(2025, 1, 15, 9), 13, utc(2026, 2, 15, 9)},
        {utc(2025, 1, 15, 9), -13, utc(2023, 12, 15, 9)},
        {utc(2025, 1, 15, 9), 120000, utc(2025, 1, 15, 9)}, // beyond 9999: unchanged
    };
    for (const Month& m : months)
        EXPECT_EQ(when::add_months(SYSTEM, m.t, m.n), m.expected) << m.t << " by " << m.n;

    // Counts far beyond the years are held, not overflowed.
    EXPECT_GT(when::to_timestamp(SYSTEM, 0, std::numeric_limits<std::int64_t>::max()),
              when::MAX_TIME);
    EXPECT_LT(when::add_days(SYSTEM, 0, std::numeric_limits<std::int64_t>::min()), when::MIN_TIME);
}

// A time typed for a day becomes the instant that python's zoneinfo gives
// for that wall-clock time, also on the days the offset changes (where the
// offset at midnight is not the one at 9:00).
TEST(When, TypedTimeOnADayIsTheZonesInstant) {
    struct Case {
        const char* tz;
        int y, mo, d, minute;
    } cases[] = {
        {"Europe/Prague", 2025, 3, 30, 540},    {"Europe/Prague", 2025, 3, 30, 60},
        {"Europe/Prague", 2025, 10, 26, 540},   {"Europe/Prague", 2025, 10, 26, 1439},
        {"Europe/Prague", 2025, 10, 25, 1380},  {"Europe/Prague", 2026, 6, 11, 600},
        {"America/Santiago", 2022, 9, 11, 540}, {"America/Santiago", 2022, 9, 11, 60},
        {"America/Santiago", 2023, 4, 2, 540},  {"America/Santiago", 2023, 4, 1, 1320},
        // Times the clock skips.
        {"Europe/Prague", 2025, 3, 30, 150},    {"America/Santiago", 2022, 9, 11, 30},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const std::int64_t expected =
            served_demo::zoneinfo_instant(c.tz, c.y, c.mo, c.d, c.minute / 60, c.minute % 60);
        ASSERT_NE(expected, 0) << c.tz;
        InZone zone(c.tz);
        // Any instant of the day names it (noon UTC lies inside the local
        // day in both zones); the fixed fallback is wrong on purpose.
        const Zone system{true, {5, 0, 0}};
        const std::int64_t day = utc(c.y, c.mo, c.d, 12);
        EXPECT_EQ(when::at_local_minute(system, day, c.minute), expected)
            << c.tz << " " << c.d << "." << c.mo << " " << c.minute;
        EXPECT_EQ(when::at_local_minute(system, day + 9 * 3600, c.minute), expected);
    }
    // A fixed zone: the minutes after midnight exactly.
    EXPECT_EQ(when::at_local_minute(Zone{false, {1, 0, 0}}, utc(2025, 3, 30, 12), 540),
              utc(2025, 3, 30, 8));
}

// A meeting moved by whole days keeps its wall-clock time, also onto and
// off the days the offset changes, at the instant zoneinfo gives.
TEST(When, SameTimeDaysOnKeepsTheClockAcrossChanges) {
    struct Case {
        const char* tz;
        int y, mo, d, minute, n;
    } cases[] = {
        {"Europe/Prague", 2026, 3, 28, 540, 1},    {"Europe/Prague", 2026, 3, 29, 540, -1},
        {"Europe/Prague", 2026, 10, 24, 540, 1},   {"Europe/Prague", 2026, 10, 25, 1410, 1},
        {"Europe/Prague", 2026, 3, 27, 540, 3},    {"America/Santiago", 2022, 9, 10, 540, 1},
        {"America/Santiago", 2022, 9, 10, 90, 1},  {"America/Santiago", 2023, 4, 1, 1320, 1},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        InZone zone(c.tz);
        const std::int64_t from =
            served_demo::zoneinfo_instant(c.tz, c.y, c.mo, c.d, c.minute / 60, c.minute % 60);
        const std::int64_t to = served_demo::zoneinfo_instant(c.tz, c.y, c.mo, c.d + c.n,
                                                              c.minute / 60, c.minute % 60);
        ASSERT_NE(from, 0) << c.tz;
        EXPECT_EQ(when::same_time_days_on(SYSTEM, from, c.n), to)
            << c.tz << " " << c.d << "." << c.mo << " " << c.minute << " by " << c.n;
        EXPECT_EQ(when::same_time_days_on(SYSTEM, from + 17, c.n), to + 17) << "seconds are kept";
    }
}

// Wall-clock times on the two days around each change of 2027 in Prague
// (summer time from 28 March 2:00, winter time from 31 October 3:00): the
// instant, and the clock it reads back as. The hour skipped moves on by the
// gap; the hour shown twice is its first, summer showing. The fixed
// fallback offset, winter's or summer's, changes nothing.
TEST(When, WallClockTimesAcrossBothChanges) {
    struct Case {
        int mo, d, h, mi, s;
        std::int64_t instant;
        int shown_d, shown_h, shown_mi;
    } cases[] = {
        {3, 27, 0, 0, 0, utc(2027, 3, 26, 23), 27, 0, 0},
        {3, 27, 8, 0, 0, utc(2027, 3, 27, 7), 27, 8, 0},
        {3, 28, 0, 0, 0, utc(2027, 3, 27, 23), 28, 0, 0},
        {3, 28, 1, 59, 59, utc(2027, 3, 28, 0, 59, 59), 28, 1, 59},
        {3, 28, 2, 0, 0, utc(2027, 3, 28, 1), 28, 3, 0},
        {3, 28, 2, 30, 0, utc(2027, 3, 28, 1, 30), 28, 3, 30},
        {3, 28, 3, 0, 0, utc(2027, 3, 28, 1), 28, 3, 0},
        {3, 28, 8, 0, 0, utc(2027, 3, 28, 6), 28, 8, 0},
        {3, 28, 23, 59, 0, utc(2027, 3, 28, 21, 59), 28, 23, 59},
        {10, 30, 8, 0, 0, utc(2027, 10, 30, 6), 30, 8, 0},
        {10, 31, 0, 0, 0, utc(2027, 10, 30, 22), 31, 0, 0},
        {10, 31, 1, 59, 0, utc(2027, 10, 30, 23, 59), 31, 1, 59},
        {10, 31, 2, 0, 0, utc(2027, 10, 31, 0), 31, 2, 0},
        {10, 31, 2, 30, 0, utc(2027, 10, 31, 0, 30), 31, 2, 30},
        {10, 31, 2, 59, 59, utc(2027, 10, 31, 0, 59, 59), 31, 2, 59},
        {10, 31, 3, 0, 0, utc(2027, 10, 31, 2), 31, 3, 0},
        {10, 31, 8, 0, 0, utc(2027, 10, 31, 7), 31, 8, 0},
        {10, 31, 23, 59, 0, utc(2027, 10, 31, 22, 59), 31, 23, 59},
    };
    InZone zone("Europe/Prague");
    for (const Offset fallback : {Offset{1, 0, 0}, Offset{2, 0, 0}}) {
        const Zone prague{true, fallback};
        for (const Case& c : cases) {
            TEST_ROW(cases, c);
            const std::int64_t day = when::local_day(prague, utc(2027, c.mo, c.d, 12));
            const std::int64_t t = when::at_local(prague, day, c.h * 3600 + c.mi * 60 + c.s);
            EXPECT_EQ(t, c.instant) << "fallback +" << int(fallback.hours);
            const when::Local l = when::local(prague, t);
            EXPECT_EQ(std::tuple(int(l.day), int(l.hour), int(l.minute)),
                      std::tuple(c.shown_d, c.shown_h, c.shown_mi))
                << "fallback +" << int(fallback.hours);
        }
    }
}

TEST(When, MidnightInAGapLandsOnThatDay) {
    // Santiago skipped from 0:00 to 1:00 on 11 September 2022. The fallback
    // offset is the remembered one: winter's, or summer's once it came.
    InZone zone("America/Santiago");
    for (const Offset fallback : {Offset{-4, 0, 0}, Offset{-3, 0, 0}}) {
        const Zone santiago{true, fallback};
        const std::int64_t start = when::to_timestamp(santiago, utc(2022, 9, 11, 18), 0);
        const when::Local l = when::local(santiago, start);
        EXPECT_EQ(l.day, 11) << fallback.hours;
        EXPECT_EQ(l.hour, 1) << fallback.hours;
        EXPECT_EQ(when::parse_date(santiago, "11. 9. 2022"), start) << fallback.hours;
        EXPECT_EQ(when::week_bounds(santiago, start).first, utc(2022, 9, 5, 4)) << fallback.hours;
    }
}

TEST(When, ParseDate) {
    const std::int64_t now = utc(2025, 6, 1, 12);
    InZone zone("Europe/Prague", now);
    const std::int64_t march_5 = utc(2025, 3, 4, 23);
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"5. 3. 2025", march_5},
        {"5.3.2025", march_5},
        {"  5 .  3 . 2025  ", march_5},
        {"\u00a05.\u20033.\t2025\n", march_5},
        {"5. 3.", march_5},
        {"5. 3", march_5},
        {"05. 03. +2025", march_5},
        {"+5. +3. 2025.", march_5},
        {"1. 7. 2025", utc(2025, 6, 30, 22)}, // summer time
        {"29. 2. 2024", utc(2024, 2, 28, 23)},
        {"31. 4. 2025", std::nullopt},
        {"29. 2. 2025", std::nullopt},
        {"29. 2. 1900", std::nullopt},
        {"5. 13. 2025", std::nullopt},
        {"0. 3. 2025", std::nullopt},
        {"5. 0. 2025", std::nullopt},
        {"5-3-2025", std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"5", std::nullopt},
        {"1. 2. 3. 4", std::nullopt},
        {"256. 3. 2025", std::nullopt},
        {"5. 3. 10000", std::nullopt},
        {"5. 3. 99999999999", std::nullopt},
        {"-5. 3. 2025", std::nullopt},
        {"5. 3. +-2025", std::nullopt},
        {"5. 3. ++2025", std::nullopt},
        {"5. 3. 20 25", std::nullopt},
        {"5a. 3. 2025", std::nullopt},
        {"+. 3. 2025", std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(when::parse_date(SYSTEM, c.text), c.expected) << c.text;
    }
    // Negative years are typed dates too.
    const auto rome = when::parse_date(Zone{false, {}}, "15. 3. -44");
    ASSERT_TRUE(rome);
    EXPECT_EQ(when::local(Zone{false, {}}, *rome).year, -44);
}

} // namespace

namespace {

// The system's link gives way to a TZ that names one of the system's zones;
// a link given by name never does.
TEST(When, TheZoneNameFollowsTz) {
    struct Case {
        const char* tz;
        std::optional<std::string> name;
    } cases[] = {
        {"Europe/Prague", "Europe/Prague"},
        {":America/Santiago", "America/Santiago"},
        {"../../etc/passwd", std::nullopt},
        {"Nowhere/Land", std::nullopt},
        {"/usr/share/zoneinfo/Europe/Prague", std::nullopt},
    };
    std::optional<std::string> system;
    {
        InZone none("UTC"); // put back afterwards
        core_base::env::unset("TZ");
        system = sevo_app::when::local_zone_name();
    }
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        InZone zone(c.tz);
        // Not a zone of the folder: the system's link answers.
        EXPECT_EQ(sevo_app::when::local_zone_name(), c.name ? c.name : system) << c.tz;
        EXPECT_EQ(sevo_app::when::local_zone_name("/nonexistent/link"), std::nullopt) << c.tz;
    }
}

} // namespace
