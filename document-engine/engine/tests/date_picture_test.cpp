/*
 * Checks how a date picture is found in a field instruction and how it is turned into text. One
 * function cuts the picture out of the instruction, a second fills it from calendar parts and a
 * day count given by the caller, and a third starts from seconds since 1970 in UTC. The second is
 * compared with fixed answers and with thousands of moments computed by Python; that test is
 * skipped when the script gives no output. The zone test changes the process-wide TZ variable and
 * puts it back at its end.
 */
#include "scribola_engine/date_picture.hpp"
#include "core_base/env.hpp"

#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

using namespace scribola_engine::cmd;

namespace {

// Returns what the script prints, or an empty string when the command fails, as it does without
// python3. `env` goes in front of the command, where the shell takes variable assignments.
std::string run_python(const std::string& script, const std::string& name,
                       const std::string& env = "") {
    const test_peer::TempDir folder("date-picture");
    const std::string dir = folder.path().string();
    const std::string py = dir + "/" + name + ".py", out = dir + "/" + name + ".out";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before Python reads it.
    std::ofstream(py) << script;
    const std::string cmd = env + " python3 " + py + " > " + out;
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The weekday of 2025-03-07 (a Friday) in days since 1970-01-01.
constexpr std::int64_t MARCH_7_2025 = 20154;

} // namespace

// A quoted picture runs to the next quote, or to the end if there is none; a bare one stops at
// white space, and U+3000 counts as such before the picture. A backslash doesn't protect a quote,
// so `"a\"b"` gives `a\`. An empty picture counts as none, and the first switch wins.
TEST(DatePicture, FoundAfterTheDateSwitch) {
    struct Case {
        const char* instr;
        std::optional<std::string> want;
    } cases[] = {
        {"DATE \\@ \"dddd, MMMM d\"", "dddd, MMMM d"},
        {"DATE \\@ dd MMMM", "dd"},
        {"DATE \\@\u3000\"x", "x"},
        {"DATE \\@", std::nullopt},
        {"DATE \\@   ", std::nullopt},
        {"DATE \\@ \"\"", std::nullopt},
        {"DATE \\@ \"", std::nullopt},
        {"DATE", std::nullopt},
        {"DATE \\@ \"a\\\"b\" \\@ x", "a\\"},
        {"TIME \\@ HH:mm \\* Upper", "HH:mm"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(references::date_picture(c.instr), c.want) << c.instr;
    }
}

// The length of a run picks the form: M gives 3, MMM gives Mar, and four or more give March. Case
// separates months from minutes, but D works like d. Letters that are no token, such as S, and
// quotes are copied as they stand.
TEST(DatePicture, TokensOnAFixedMoment) {
    struct Case {
        const char* picture;
        std::uint32_t hour;
        const char* want;
    } cases[] = {
        {"M/d/yyyy", 14, "3/7/2025"},
        {"dddd, MMMM d, yyyy", 14, "Friday, March 7, 2025"},
        {"dd.MM.yy", 14, "07.03.25"},
        {"h:mm am/pm", 14, "2:05 PM"},
        {"HH:mm:ss", 14, "14:05:09"},
        {"MMM d", 14, "Mar 7"},
        {"mmmm", 14, "05"},
        {"MMMMM", 14, "March"},
        {"yyy", 14, "25"},
        {"yyyyyy", 14, "2025"},
        {"A a AAA", 9, "AM AM AM"},
        {"h AM/PM", 0, "12 AM"},
        {"H hh", 0, "0 12"},
        {"DDD SS 'q'", 14, "Fri SS 'q'"},
        {"", 14, ""},
        {"ÿÿ M", 14, "ÿÿ 3"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(insert::format_date_parts(c.picture, 2025, 3, 7, {c.hour, 5, 9}, MARCH_7_2025),
                  c.want)
            << c.picture;
    }
    // Days before 1970 wrap to the right weekday: 1969-12-31 was a Wednesday.
    EXPECT_EQ(insert::format_date_parts("dddd", 1969, 12, 31, {}, -1), "Wednesday");
    // Month 13 comes round to January, and a year below 1000 is padded to four digits.
    EXPECT_EQ(insert::format_date_parts("MMMM yyyy", 999, 13, 1, {}, 0), "January 0999");
}

// Every token over many instants from 1600 to 2400, against python's datetime.
TEST(DatePicture, AgreesWithPythonOverFourCenturies) {
    // The fixed seed repeats the same moments in each run. The joined answer holds no spaces, so
    // the reader below can take it as a single word.
    const std::string script = R"(import datetime, random
random.seed(25)
lo = -11676096000
hi = 13569465600
epoch = datetime.date(1970, 1, 1).toordinal()
for _ in range(3000):
    t = random.randrange(lo, hi)
    d = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=t)
    h12 = d.hour % 12 or 12
    ap = 'AM' if d.hour < 12 else 'PM'
    out = '|'.join([str(d.month), '%02d' % d.month, d.strftime('%B')[:3], d.strftime('%B'),
        str(d.day), '%02d' % d.day, d.strftime('%A')[:3], d.strftime('%A'),
        '%02d' % (d.year % 100), '%02d' % (d.year % 100), '%04d' % d.year,
        str(d.hour), '%02d' % d.hour, str(h12), '%02d' % h12,
        str(d.minute), '%02d' % d.minute, str(d.second), '%02d' % d.second, ap, ap, 'S', 'xx'])
    print(d.year, d.month, d.day, d.hour, d.minute, d.second, d.date().toordinal() - epoch, out)
)";
    const std::string got = run_python(script, "dates");
    if (got.empty())
        GTEST_SKIP() << "python3 is not available";
    // The tokens stand in the same order as the parts joined in the script; a change to one needs
    // the same change in the other.
    const char* picture = "M|MM|MMM|MMMM|d|dd|ddd|dddd|y|yyy|yyyy|H|HH|h|hh|m|mm|s|ss|am/pm|a|S|xx";
    std::istringstream in(got);
    std::int64_t year, days;
    std::uint32_t month, day, hour, minute, second;
    std::string want;
    int n = 0;
    while (in >> year >> month >> day >> hour >> minute >> second >> days >> want) {
        ASSERT_EQ(insert::format_date_parts(picture, year, month, day, {hour, minute, second}, days),
                  want)
            << year << "-" << month << "-" << day;
        ++n;
    }
    // A line that can't be parsed ends the loop early, and the count shows it.
    EXPECT_EQ(n, 3000);
}

// The clock is shown in UTC whatever the system's zone: a document reads the
// same in Prague and in Tokyo.
TEST(DatePicture, ShowsUtcInEveryZone) {
    const char* old = std::getenv("TZ");
    // Copied because setting TZ may invalidate the pointer from getenv; `old` is afterwards just
    // tested for null.
    const std::string saved = old ? old : "";
    // Zones by rule, so no zone database is needed.
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "UTC"}) {
        SCOPED_TRACE(zone);
        core_base::env::set("TZ", zone);
        tzset();
        EXPECT_EQ(insert::format_date_at("yyyy-MM-dd HH:mm", 0), "1970-01-01 00:00");
        EXPECT_EQ(insert::format_date_at("yyyy-MM-dd HH:mm", 1736899200), "2025-01-15 00:00");
        EXPECT_EQ(insert::format_date_at("yyyy-MM-dd HH:mm dddd", 1752537600), "2025-07-15 00:00 Tuesday");
        // One hour before the new year in UTC; the Central European rule would already show
        // 2025-01-01 00:00.
        EXPECT_EQ(insert::format_date_at("yyyy-MM-dd HH:mm", 1735686000), "2024-12-31 23:00");
        // A moment before 1970 is shown as the epoch itself, not as 23:59:55 on the day before.
        EXPECT_EQ(insert::format_date_at("yyyy-MM-dd HH:mm:ss dddd", -5), "1970-01-01 00:00:00 Thursday");
    }
    if (old)
        core_base::env::set("TZ", saved.c_str());
    else
        core_base::env::unset("TZ");
    tzset();
}
