#pragma once
// UTC time texts. Every time that the program writes down is UTC.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core_base::time {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// "2026-10-30T17:38:19.005Z": RFC 3339 with milliseconds (truncated) and "Z".
std::string rfc3339_millis(TimePoint t);
// "2026-10-30T17:38:19Z": whole seconds (truncated) and "Z".
std::string rfc3339_seconds(TimePoint t);
// strftime-style pattern ("%Y-%m-%d", "%Y%m%d-%H%M%S") applied to the UTC time.
std::string format_utc(TimePoint t, std::string_view pattern);
// Reads RFC 3339 ("2026-10-30T17:38:19Z", "...19.5+02:00", lower-case "t"/"z"
// too); nothing when the text is not such a time.
std::optional<TimePoint> parse_rfc3339(std::string_view text);

// A date of the proleptic Gregorian calendar.
struct CivilDate {
    std::int64_t year;
    unsigned month, day;
};
// Days since 1970-01-01 of a civil date, and the date of such a day count.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);
CivilDate civil_from_days(std::int64_t days);
// Whether a year of that calendar has a 29 February.
constexpr bool leap_year(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// The days of a month (1..12) of a year; 0 for any other month.
constexpr unsigned days_in_month(std::int64_t y, unsigned m) {
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m < 1 || m > 12 ? 0 : m == 2 && leap_year(y) ? 29 : kDays[m - 1];
}

} // namespace core_base::time
