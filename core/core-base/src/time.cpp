/*
 * Converts between clock time points, calendar dates and RFC 3339 text, always in UTC. Formatting
 * splits a time point into whole seconds and milliseconds, then lets the C library break the
 * seconds into calendar fields. Parsing goes the other way with its own day arithmetic, so the
 * process's time zone plays no part.
 */
#include "core_base/time.hpp"

#include <cstdio>
#include <ctime>

namespace core_base::time {

namespace {
std::tm utc_tm(TimePoint t, long long* millis) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    long long secs = ms / 1000;
    long long rem = ms % 1000;
    // One millisecond before the epoch gives rem -1, which becomes second -1 with 999 ms:
    // 23:59:59.999 on 1969-12-31.
    if (rem < 0) { rem += 1000; secs -= 1; } // truncate towards the past, not zero
    if (millis) *millis = rem;
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return tm;
}

// Signs and spaces fail too, and `out` is written only on success.
bool digits(std::string_view s, std::size_t at, std::size_t n, int* out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

} // namespace

// Years are counted from 1 March, which puts the leap day last. 1970-01-01 is thus day 306 of year
// 1969: era 4, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division rounds towards zero, so negative years are shifted first: -1 falls in era -1 with
    // yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing; the era's last day, 146096, yields 399 and not 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::string rfc3339_millis(TimePoint t) {
    long long ms = 0;
    std::tm tm = utc_tm(t, &ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

std::string rfc3339_seconds(TimePoint t) { return format_utc(t, "%Y-%m-%dT%H:%M:%SZ"); }

std::string format_utc(TimePoint t, std::string_view pattern) {
    std::tm tm = utc_tm(t, nullptr);
    std::string fmt(pattern);
    char buf[256];
    // A result that does not fit the buffer makes strftime return 0, hence an empty string.
    std::size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tm);
    return std::string(buf, n);
}

std::optional<TimePoint> parse_rfc3339(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The length test must precede the fixed-index reads; the shortest accepted form has 20
    // characters.
    if (!digits(s, 0, 4, &y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, &mo) ||
        s[7] != '-' || !digits(s, 8, 2, &d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
        !digits(s, 11, 2, &h) || s[13] != ':' || !digits(s, 14, 2, &mi) || s[16] != ':' ||
        !digits(s, 17, 2, &se))
        return std::nullopt;
    // Second 60 admits a leap second, which the sum below turns into the next minute's first
    // second.
    if (d < 1 || unsigned(d) > days_in_month(y, unsigned(mo)) || h > 23 || mi > 59 || se > 60)
        return std::nullopt;
    std::size_t i = 19;
    long long nanos = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t start = i;
        long long scale = 100000000;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // ".5" adds 500000000; digits past the ninth are accepted but ignored.
            if (scale > 0) nanos += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
    }
    long long offset = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh, om;
        if (!digits(s, i + 1, 2, &oh) || i + 3 >= s.size() || s[i + 3] != ':' ||
            !digits(s, i + 4, 2, &om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = (oh * 60LL + om) * 60 * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // Local time minus offset is UTC: 12:00+02:00 becomes 10:00.
    long long secs = days_from_civil(y, mo, d) * 86400 + h * 3600LL + mi * 60LL + se - offset;
    using namespace std::chrono;
    return TimePoint(duration_cast<Clock::duration>(seconds(secs) + nanoseconds(nanos)));
}

} // namespace core_base::time
