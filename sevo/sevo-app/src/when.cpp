#include "sevo_app/when.hpp"
#include "core_base/env.hpp"

#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

namespace sevo_app::when {

namespace {

namespace chr = std::chrono;

constexpr std::int64_t DAY = 86400;
// Counts of days beyond every representable year, held there.
constexpr std::int64_t DAY_SPAN = 10'000'000;
// System offsets at or beyond 26 hours are taken as no answer.
constexpr long OFFSET_LIMIT = 93600;

std::atomic<ClockFn> test_clock{nullptr};

bool in_range(std::int64_t t) {
    return t >= MIN_TIME && t <= MAX_TIME;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The system's offset at `t`, when it gives a usable one.
std::optional<long> system_offset(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm out{};
    if (!localtime_r(&tt, &out))
        return std::nullopt;
    if (out.tm_gmtoff <= -OFFSET_LIMIT || out.tm_gmtoff >= OFFSET_LIMIT)
        return std::nullopt;
    return out.tm_gmtoff;
}

// The offsets of one zone choice, for the lookups of one call.
class Rules {
public:
    explicit Rules(Zone zone) : zone_(zone) {}

    // The system's rules are asked afresh for every instant: a thousand
    // labels of a chat log take about 0.6 ms so, well inside a frame.
    Offset offset(std::int64_t t) const {
        if (zone_.system && in_range(t))
            if (const auto off = system_offset(t))
                return Offset::of(std::int32_t(*off));
        return zone_.fixed;
    }
    const Zone& zone() const { return zone_; }

private:
    Zone zone_;
};

chr::year_month_day civil(std::int64_t day_number) {
    return chr::year_month_day{chr::sys_days{chr::days{day_number}}};
}

std::int64_t day_number(chr::year_month_day date) {
    return chr::sys_days{date}.time_since_epoch().count();
}

// Seconds since the epoch of the local clock at `t` (the offset added).
std::int64_t local_seconds(const Rules& rules, std::int64_t t) {
    return (in_range(t) ? t : 0) + rules.offset(t).total();
}

std::int64_t local_day(const Rules& rules, std::int64_t t) {
    return floor_div(local_seconds(rules, t), DAY);
}

// The instant of a local date and time, on the same rules the local times
// are shown by, so that a time made here reads back as it was typed. The
// civil value read as UTC lies within a day of every instant that shows it;
// the offsets a day before and a day after are those on either side of any
// change near it. Each candidate counts where its own offset is in force:
// both do in the hour shown twice, and the earlier (the first showing) is
// taken; neither does in the hour skipped, which is read with the offset
// before the gap and so lands as far past the gap as it lay inside it.
// (The date library's zone reader, as built here, ends every zone at its
// file's last listed change, in 2037, where the system's rules go on: times
// made by it would stop matching the times shown.)
std::int64_t from_local(const Rules& rules, std::int64_t day, std::int64_t second_of_day) {
    const std::int64_t u = day * DAY + second_of_day;
    const std::int32_t before = rules.offset(u - DAY).total();
    const std::int32_t after = rules.offset(u + DAY).total();
    const std::int64_t early = u - before, late = u - after;
    const bool early_holds = rules.offset(early).total() == before;
    const bool late_holds = rules.offset(late).total() == after;
    if (early_holds && late_holds)
        return std::min(early, late);
    return late_holds ? late : early;
}

Local local_at(const Rules& rules, std::int64_t t) {
    const Offset offset = rules.offset(t);
    const std::int64_t seconds = (in_range(t) ? t : 0) + offset.total();
    const std::int64_t day = floor_div(seconds, DAY), second_of_day = seconds - day * DAY;
    const chr::year_month_day date = civil(day);
    return Local{int(date.year()),
                 std::uint8_t(unsigned(date.month())),
                 std::uint8_t(unsigned(date.day())),
                 std::uint8_t(second_of_day / 3600),
                 std::uint8_t(second_of_day % 3600 / 60),
                 std::uint8_t(second_of_day % 60),
                 offset};
}

unsigned month_length(std::int32_t year, unsigned month) {
    return unsigned(
        chr::year_month_day_last{chr::year{year}, chr::month_day_last{chr::month{month}}}.day());
}

std::string full_date(const Local& l) {
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " + std::to_string(l.year);
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out;
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return out;
}

// An unsigned 8-bit or signed 32-bit decimal: an optional "+" (or, where
// signed, "-"), then digits only, in range.
template <class T> std::optional<T> decimal(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-'))
        return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

Offset Offset::of(std::int32_t total) {
    return Offset{std::int8_t(total / 3600), std::int8_t(total % 3600 / 60),
                  std::int8_t(total % 60)};
}

Offset local_offset(Zone zone, std::int64_t t) {
    return Rules(zone).offset(t);
}

Local local(Zone zone, std::int64_t t) {
    return local_at(Rules(zone), t);
}

std::int64_t now() {
    if (ClockFn clock = test_clock.load(std::memory_order_relaxed))
        return clock();
    const std::int64_t t =
        chr::floor<chr::seconds>(chr::system_clock::now()).time_since_epoch().count();
    return std::max<std::int64_t>(t, 0);
}

void set_clock(ClockFn clock) {
    test_clock.store(clock, std::memory_order_relaxed);
}

Zone current_zone() {
    const std::optional<long> off = system_offset(now());
    return Zone{true, Offset::of(std::int32_t(off.value_or(0)))};
}

std::string time_text(Zone zone, std::int64_t t) {
    const Rules rules(zone);
    const Local l = local_at(rules, t);
    char out[8];
    std::snprintf(out, sizeof out, "%u:%02u", unsigned(l.hour), unsigned(l.minute));
    return out;
}

std::string date_text(Zone zone, std::int64_t t) {
    const Rules rules(zone);
    const std::int64_t today = local_day(rules, now()), day = local_day(rules, t);
    if (day == today)
        return "dnes";
    if (day + 1 == today)
        return "včera";
    return full_date(local_at(rules, t));
}

std::string date_time_text(Zone zone, std::int64_t t) {
    const Rules rules(zone);
    if (local_day(rules, t) == local_day(rules, now()))
        return time_text(zone, t);
    return date_text(zone, t) + " " + time_text(zone, t);
}

std::string ago(Zone zone, std::int64_t t) {
    const Rules rules(zone);
    const std::int64_t current = now();
    const std::int64_t d = saturating_sub(current, t);
    if (d < 60)
        return "teď";
    if (d < 3600)
        return d <= 119 ? "před minutou" : "před " + std::to_string(d / 60) + " minutami";
    if (d < 21600)
        return d < 7200 ? "před hodinou" : "před " + std::to_string(d / 3600) + " hodinami";
    const std::int64_t today = local_day(rules, current), day = local_day(rules, t);
    if (day == today)
        return "před " + std::to_string(d / 3600) + " hodinami";
    if (day + 1 == today)
        return "včera";
    const Local then = local_at(rules, t);
    if (then.year == local_at(rules, current).year)
        return std::to_string(then.day) + ". " + std::to_string(then.month) + ".";
    return full_date(then);
}

std::string format_date(Zone zone, std::int64_t t) {
    const Local l = local(zone, t);
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ".";
}

std::string day_of_month_text(Zone zone, std::int64_t t) {
    const Rules rules(zone);
    return std::to_string(local_at(rules, t).day);
}

std::string timestamp_text(std::int64_t t) {
    const Local l = local(Zone{false, {}}, t);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02u:%02u:%02uZ", int(l.year), unsigned(l.month),
                  unsigned(l.day), unsigned(l.hour), unsigned(l.minute), unsigned(l.second));
    return out;
}

std::int64_t local_day(Zone zone, std::int64_t t) {
    return local_day(Rules(zone), t);
}

std::int64_t at_local(Zone zone, std::int64_t day, std::int64_t second_of_day) {
    // Days and seconds beyond every representable year are held there
    // rather than overflowing.
    constexpr std::int64_t SECONDS = 100 * DAY;
    return from_local(Rules(zone), std::clamp(day, -DAY_SPAN, DAY_SPAN),
                      std::clamp(second_of_day, -SECONDS, SECONDS));
}

std::int64_t to_timestamp(Zone zone, std::int64_t t, std::int64_t n) {
    return at_local(zone, local_day(zone, t) + std::clamp(n, -DAY_SPAN, DAY_SPAN), 0);
}

std::int64_t add_days(Zone zone, std::int64_t t, std::int64_t n) {
    return t + (to_timestamp(zone, t, n) - to_timestamp(zone, t, 0));
}

std::int64_t add_months(Zone zone, std::int64_t t, std::int32_t n) {
    const Rules rules(zone);
    const Local l = local_at(rules, t);
    const std::int64_t index = std::int64_t(l.year) * 12 + (l.month - 1) + n;
    std::int64_t year = floor_div(index, 12);
    unsigned month = unsigned(index - year * 12) + 1;
    unsigned day = l.day;
    if (year < -9999 || year > 9999) {
        year = l.year;
        month = l.month;
    } else {
        day = std::min(day, month_length(std::int32_t(year), month));
    }
    const chr::year_month_day date{chr::year{int(year)}, chr::month{month}, chr::day{day}};
    return from_local(rules, day_number(date), l.hour * 3600 + l.minute * 60 + l.second);
}

std::int64_t at_local_minute(Zone zone, std::int64_t t, std::int64_t minute) {
    // Minutes beyond some forty days are held there rather than overflowing.
    constexpr std::int64_t SPAN = 60'000;
    return at_local(zone, local_day(zone, t), std::clamp(minute, -SPAN, SPAN) * 60);
}

std::int64_t same_time_days_on(Zone zone, std::int64_t t, std::int64_t n) {
    const Local l = local(zone, t);
    return at_local(zone, local_day(zone, t) + std::clamp(n, -DAY_SPAN, DAY_SPAN),
                    l.hour * 3600 + l.minute * 60 + l.second);
}

std::pair<std::int64_t, std::int64_t> week_bounds(Zone zone, std::int64_t t) {
    const Rules rules(zone);
    // As to_timestamp(t, -weekday) and to_timestamp(start, 6), with the local
    // day of t read once.
    const std::int64_t day = local_day(rules, t);
    const chr::weekday weekday{chr::sys_days{chr::days{day}}};
    const std::int64_t start = from_local(rules, day - (weekday.iso_encoding() - 1), 0);
    return {start, from_local(rules, local_day(rules, start) + 6, 0)};
}

std::optional<std::int64_t> parse_date(Zone zone, std::string_view text) {
    const Rules rules(zone);
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t dot = text.find('.', from);
        std::string_view part = core_clients::trim_space(
            text.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (!part.empty())
            parts.push_back(part);
        if (dot == std::string_view::npos)
            break;
        from = dot + 1;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    const auto day = decimal<std::uint8_t>(parts[0]);
    const auto month = decimal<std::uint8_t>(parts[1]);
    const auto year = parts.size() == 3 ? decimal<std::int32_t>(parts[2])
                                        : std::optional<std::int32_t>(local_at(rules, now()).year);
    if (!day || !month || !year)
        return std::nullopt;
    if (*month < 1 || *month > 12 || *year < -9999 || *year > 9999 || *day < 1 ||
        *day > month_length(*year, *month))
        return std::nullopt;
    const chr::year_month_day date{chr::year{*year}, chr::month{*month}, chr::day{*day}};
    return from_local(rules, day_number(date), 0);
}

std::string duration(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const std::int64_t hours = seconds / 3600, minutes = (seconds % 3600) / 60;
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(minutes) + " min";
    if (minutes == 0)
        return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
}

std::optional<std::string> local_zone_name(const std::filesystem::path& link) {
    std::error_code ec;
    // TZ decides the offsets of this process; where it names a zone of the
    // system's zone folder, that zone is the name too.
    if (const auto tz = core_base::env::get("TZ"); tz && link == "/etc/localtime") {
        std::string_view name = *tz;
        if (!name.empty() && name.front() == ':')
            name.remove_prefix(1);
        const bool plain = !name.empty() && name.front() != '/' &&
                           name.find("..") == std::string_view::npos &&
                           core_base::text::utf8_valid(name);
        if (plain && std::filesystem::is_regular_file(
                         std::filesystem::path("/usr/share/zoneinfo") / std::string(name), ec))
            return std::string(name);
    }
    auto target = std::filesystem::read_symlink(link, ec);
    if (ec)
        return std::nullopt;
    const std::string text = target.string();
    if (!core_base::text::utf8_valid(text))
        return std::nullopt;
    constexpr std::string_view marker = "zoneinfo/";
    auto at = text.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return text.substr(at + marker.size());
}

} // namespace sevo_app::when
