#pragma once
// Times of the server (Unix seconds) in the user's zone: local dates and
// times, the Czech texts for them, day, week and month arithmetic for the
// calendar, and typed dates. Pure functions of their arguments, the clock and
// the system's zone rules; callable on any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sevo_app::when {

// An offset from UTC split into parts that all carry the sign of the whole
// (-5400 s is -1 h -30 min).
struct Offset {
    std::int8_t hours = 0, minutes = 0, seconds = 0;

    static Offset of(std::int32_t total_seconds);
    std::int32_t total() const { return hours * 3600 + minutes * 60 + seconds; }
    friend bool operator==(const Offset&, const Offset&) = default;
};

// The user's zone choice. With `system` on, the system's rules give the
// offset of each instant and `fixed` is only the fallback when they give
// none; with it off, `fixed` applies at every instant.
struct Zone {
    bool system = true;
    Offset fixed;
    friend bool operator==(const Zone&, const Zone&) = default;
};

// A civil date and time in a zone, with the offset that applied.
struct Local {
    std::int32_t year = 1970; // -9999 to 9999 for times in the valid range
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    Offset offset;
    friend bool operator==(const Local&, const Local&) = default;
};

// Unix times this module works with: the first second of the year -9999 to
// the last of 9999 (UTC). Others are read as 1970-01-01 00:00:00 UTC.
inline constexpr std::int64_t MIN_TIME = -377705116800;
inline constexpr std::int64_t MAX_TIME = 253402300799;

// The offset in force at `t`: the system's when the zone follows it, `t` is
// in the valid range and the system's answer lies within 26 hours; else the
// fixed one.
Offset local_offset(Zone zone, std::int64_t t);
// The local date and time of `t` (proleptic Gregorian).
Local local(Zone zone, std::int64_t t);
// The current Unix time in whole seconds; 0 for a clock before 1970.
std::int64_t now();
// The zone at start: the system's rules, with its current offset as the
// fallback (0 when the system gives none).
Zone current_zone();

// The clock `now` reads; tests set their own, nullptr restores the system's.
using ClockFn = std::int64_t (*)();
void set_clock(ClockFn clock);

// "9:05", "14:30".
std::string time_text(Zone zone, std::int64_t t);
// "dnes", "včera", else "5. 3. 2025"; a day after today gets the full date.
std::string date_text(Zone zone, std::int64_t t);
// The time alone today, else "včera 14:05" or "5. 3. 2025 9:07": one rule
// for every time of a message, so the conversation's first line reads as
// the messages under it do, with no "dnes" before today's.
std::string date_time_text(Zone zone, std::int64_t t);
// How long ago in Czech: "teď", "před 5 minutami", "před hodinou", "včera",
// "5. 3." (this year) or "5. 3. 2024".
std::string ago(Zone zone, std::int64_t t);
// The local day and month: "5. 3.", whatever the year.
std::string format_date(Zone zone, std::int64_t t);
// The local day of the month: "7", "23".
std::string day_of_month_text(Zone zone, std::int64_t t);
// "2025-03-05T08:07:00Z", in UTC whatever the zone.
std::string timestamp_text(std::int64_t t);

// The local calendar day of `t`, counted in days from 1970-01-01.
std::int64_t local_day(Zone zone, std::int64_t t);
// The one way a wall-clock time on a local day becomes an instant: the
// instant at which the zone's clock reads `second_of_day` seconds past the
// midnight of local day `day`, by the offset in force at that time (never
// the day's midnight plus the seconds, which is an hour off on a day the
// offset changes). A time the spring change skips is moved on by the gap
// (2:30 in Prague on its day is 3:30 summer time); a time the autumn change
// shows twice is its first showing (2:30 summer time). Every helper below
// that makes a time from a day goes through it.
std::int64_t at_local(Zone zone, std::int64_t day, std::int64_t second_of_day);
// Local midnight of the day `n` days from the local date of `t`.
std::int64_t to_timestamp(Zone zone, std::int64_t t, std::int64_t n);
// `t` moved by `n` local days: 23, 24 or 25 hours each across offset changes.
std::int64_t add_days(Zone zone, std::int64_t t, std::int64_t n);
// The same local day and time `n` months on, the day cut to the month's
// length; a date beyond the years -9999 to 9999 stays as it was.
std::int64_t add_months(Zone zone, std::int64_t t, std::int32_t n);
// The instant the local clock reads `minute` minutes past the midnight of
// the local date of `t` (a typed time on a chosen day), with the offset in
// force at that time rather than at midnight, so that 9:00 stays 9:00 on a
// day the offset changes; skipped and repeated times as at_local.
std::int64_t at_local_minute(Zone zone, std::int64_t t, std::int64_t minute);
// The local time of day of `t` on the local date `n` days from it, with the
// offset in force then: 9:00 on the eve of a change stays 9:00 the next day
// (where add_days, by the days' lengths, would give 10:00 or 8:00).
std::int64_t same_time_days_on(Zone zone, std::int64_t t, std::int64_t n);
// Midnight of the Monday and of the Sunday of the week of `t`.
std::pair<std::int64_t, std::int64_t> week_bounds(Zone zone, std::int64_t t);
// Local midnight of a typed date "d. m. rrrr", or "d. m." for this year;
// nothing for any other text or a date that does not exist.
std::optional<std::int64_t> parse_date(Zone zone, std::string_view text);

// The length of a call: "42 s", "5 min", "2 h", "2 h 2 min". Leftover
// seconds are dropped from a minute on; hours never roll over into days; a
// negative length counts as none.
std::string duration(std::int64_t seconds);

// The zone named by the target of the link (the system's "/etc/localtime"):
// what follows "zoneinfo/" in it; nothing when the link does not read, is not
// UTF-8 or names no such folder. For the system's link a TZ that names a
// zone of "/usr/share/zoneinfo" ("Europe/Prague", ":Europe/Prague") comes
// first, as it does for the offsets.
std::optional<std::string> local_zone_name(const std::filesystem::path& link = "/etc/localtime");

} // namespace sevo_app::when
