// The date picture language of date fields and dated insertions.
#include "scribola_engine/date_picture.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core_base/text.hpp"
#include "core_base/time.hpp"

namespace scribola_engine::cmd::references {

// Returns the picture behind the \@ switch, or nothing when the switch is missing or its picture
// is empty. DATE \@ "d MMM yyyy" gives d MMM yyyy, and DATE \@ yyyy \h gives yyyy.
std::optional<std::string> date_picture(std::string_view instr) {
    using core_base::text::is_white_space;
    using core_base::text::utf8_decode;
    const std::size_t at = instr.find("\\@");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = instr.substr(at + 2);
    std::size_t i = 0;
    while (i < rest.size()) {
        const auto d = utf8_decode(rest, i);
        if (!is_white_space(d.c))
            break;
        i += d.length;
    }
    rest = rest.substr(i);
    if (!rest.empty() && rest[0] == '"') {
        rest = rest.substr(1);
        const std::size_t close = rest.find('"');
        // If the closing quote is missing, close is npos and substr takes everything that is left.
        std::string pic(rest.substr(0, close));
        if (pic.empty())
            return std::nullopt;
        return pic;
    }
    // An unquoted picture ends at the first white space, so one that contains spaces has to be
    // quoted.
    std::size_t end = 0;
    while (end < rest.size()) {
        const auto d = utf8_decode(rest, end);
        if (is_white_space(d.c))
            break;
        end += d.length;
    }
    if (end == 0)
        return std::nullopt;
    return std::string(rest.substr(0, end));
}

} // namespace scribola_engine::cmd::references

namespace scribola_engine::cmd::insert {

namespace {

constexpr std::string_view MONTHS[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};
// Indexed from the weekday of 1970-01-01.
constexpr std::string_view WEEKDAYS[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                         "Monday",   "Tuesday", "Wednesday"};

// The width is a minimum filled with zeros: 5 at width 2 gives 05, while a longer number is
// written in full.
void number(std::string& out, std::int64_t v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    out += buf;
}

} // namespace

// Reads the picture as runs of one repeated character, where the letter picks the part and the run
// length its form. For Tuesday 5 March 2024, "ddd, d MMM yyyy" gives "Tue, 5 Mar 2024". days
// counts from 1970-01-01 and serves only for the weekday, so it must belong to the same date as
// the other parts.
std::string format_date_parts(std::string_view picture, std::int64_t year, std::uint32_t month,
                              std::uint32_t day, TimeOfDay time, std::int64_t days) {
    using core_base::text::utf8_decode;
    // A month outside 1 to 12 falls back to the first name, which keeps the index inside the
    // table.
    const std::string_view month_name = MONTHS[month >= 1 && month <= 12 ? month - 1 : 0];
    // The second modulo handles days before 1970, where % gives a negative remainder: -1 becomes
    // 6, Wednesday.
    const std::string_view weekday = WEEKDAYS[((days % 7) + 7) % 7];
    const std::string_view ampm = time.hour < 12 ? "AM" : "PM";
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        // This has to come before the run scan, which would otherwise take the a as a marker of
        // its own and each m as minutes.
        if (picture.size() - i >= 5 && core_base::text::ascii_iequal(picture.substr(i, 5), "am/pm")) {
            out += ampm;
            i += 5;
            continue;
        }
        const auto first = utf8_decode(picture, i);
        const std::size_t start = i;
        std::size_t n = 0;
        while (i < picture.size()) {
            const auto d = utf8_decode(picture, i);
            // The bytes are compared besides the decoded character, so different byte sequences
            // that decode alike stay in separate runs.
            if (d.c != first.c || d.length != first.length ||
                picture.compare(i, d.length, picture, start, first.length) != 0)
                break;
            i += d.length;
            ++n;
        }
        const int two = n >= 2 ? 2 : 1;
        switch (first.c) {
        // Case matters for this letter: M is the month and m the minute. For d and y both cases
        // mean the same.
        case 'M':
            if (n <= 2)
                number(out, month, two);
            else
                out += n == 3 ? month_name.substr(0, 3) : month_name;
            break;
        case 'd':
        case 'D':
            if (n <= 2)
                number(out, day, two);
            else
                out += n == 3 ? weekday.substr(0, 3) : weekday;
            break;
        case 'y':
        case 'Y':
            // One to three letters give the year in two digits, 2024 as 24. The double modulo
            // keeps a negative year in 0 to 99.
            if (n < 4)
                number(out, ((year % 100) + 100) % 100, 2);
            else
                number(out, year, 4);
            break;
        case 'H':
            number(out, time.hour, two);
            break;
        case 'h':
            // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
            number(out, time.hour % 12 == 0 ? 12 : time.hour % 12, two);
            break;
        case 'm':
            number(out, time.minute, two);
            break;
        case 's':
            number(out, time.second, two);
            break;
        case 'A':
        case 'a':
            // A run of any length writes the marker once, always in capitals.
            out += ampm;
            break;
        default:
            // Characters without a meaning of their own, such as separators, are copied as they
            // stand.
            out.append(picture.substr(start, i - start));
            break;
        }
    }
    return out;
}

// Times before 1970 are shown as the epoch itself.
std::string format_date_at(std::string_view picture, std::int64_t seconds) {
    // Fields show UTC: the same document reads the same everywhere.
    const std::time_t t = static_cast<std::time_t>(seconds < 0 ? 0 : seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0, while format_date_parts expects the
    // calendar year and months from 1.
    const std::int64_t year = std::int64_t(tm.tm_year) + 1900;
    const auto month = static_cast<std::uint32_t>(tm.tm_mon + 1);
    const auto day = static_cast<std::uint32_t>(tm.tm_mday);
    // A leap second can come as 60 and is shown as 59. The day count is derived from the same
    // year, month and day, so the weekday matches the date.
    return format_date_parts(picture, year, month, day,
                             {std::uint32_t(tm.tm_hour), std::uint32_t(tm.tm_min),
                              std::uint32_t(tm.tm_sec > 59 ? 59 : tm.tm_sec)},
                             core_base::time::days_from_civil(year, month, day));
}

// The clock is read anew on each call, so two calls may differ even with the same picture.
std::string format_date(std::string_view picture) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return format_date_at(picture, now);
}

} // namespace scribola_engine::cmd::insert
