// The date headings and time texts of the message list, in the local time
// zone (the process's TZ, else the system's).
#include <atomic>
#include <ctime>

#include "durad_ui/messages.hpp"

namespace durad_ui::messages {

namespace {

// Null means the real clock. Relaxed order is enough because only the pointer itself is passed
// between threads.
std::atomic<ClockFn> test_clock{nullptr};

// localtime_r fills the caller's own buffer, so threads do not share a result. If the conversion
// fails, the time is shown in UTC.
std::tm local_tm(core_base::time::TimePoint at) {
    const std::time_t seconds = core_base::time::Clock::to_time_t(at);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        ::gmtime_r(&seconds, &local);
    return local;
}

// tm counts years from 1900 and months from 0, so 124, 0, 5 is 5 January 2024.
std::chrono::year_month_day date_of(const std::tm& t) {
    return std::chrono::year_month_day{std::chrono::year{t.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(t.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(t.tm_mday)}};
}

std::string day_month(const std::tm& t) {
    return std::to_string(t.tm_mday) + ". " + std::to_string(t.tm_mon + 1) + ".";
}

} // namespace

// Passing null brings the real clock back.
void set_clock(ClockFn clock) { test_clock.store(clock, std::memory_order_relaxed); }

core_base::time::TimePoint now() {
    if (ClockFn clock = test_clock.load(std::memory_order_relaxed))
        return clock();
    return core_base::time::Clock::now();
}

std::chrono::year_month_day local_date(core_base::time::TimePoint at) { return date_of(local_tm(at)); }

std::string group_name(core_mail::arrange::Group group) {
    using Kind = core_mail::arrange::Group::Kind;
    switch (group.kind) {
    case Kind::Today: return "Dnes";
    case Kind::Yesterday: return "Včera";
    case Kind::Day: {
        // Weekdays count from Sunday = 0.
        static constexpr const char* kDays[] = {"Neděle", "Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota"};
        // The remainder keeps the index within the seven names whatever the encoding.
        return kDays[group.day.c_encoding() % 7];
    }
    case Kind::LastWeek: return "Minulý týden";
    case Kind::TwoWeeksAgo: return "Před dvěma týdny";
    case Kind::ThreeWeeksAgo: return "Před třemi týdny";
    case Kind::EarlierThisMonth: return "Dříve v tomto měsíci";
    case Kind::LastMonth: return "Minulý měsíc";
    case Kind::Older: break;
    }
    // Reached by Older and by any value the switch does not list.
    return "Starší";
}

// Seen on Sunday 10 March 2024, mail reads "9:05" from the same day, "pá 8. 3." from Friday, "1.
// 1." from January and "31. 12. 2023" from the year before.
std::string when(std::string_view received_at, core_base::time::TimePoint at) {
    const auto received = core_base::time::parse_rfc3339(received_at);
    if (!received)
        return {};
    const std::tm message = local_tm(*received);
    const std::tm today = local_tm(at);
    // Counts calendar days, not hours: 23:50 seen at 0:10 is one day ago.
    const auto days = (std::chrono::sys_days{date_of(today)} - std::chrono::sys_days{date_of(message)}).count();
    if (days == 0)
        return clock_time(*received);
    // Stops at six because seven days back has today's weekday again. Dates ahead of today are
    // negative and get no weekday.
    if (days >= 1 && days <= 6) {
        static constexpr const char* kShort[] = {"ne", "po", "út", "st", "čt", "pá", "so"};
        return std::string(kShort[message.tm_wday % 7]) + " " + day_month(message);
    }
    if (message.tm_year == today.tm_year)
        return day_month(message);
    return day_month(message) + " " + std::to_string(message.tm_year + 1900);
}

std::string when(std::string_view received_at) { return when(received_at, now()); }

// Only the minutes are padded, as in "9:05".
std::string clock_time(core_base::time::TimePoint at) {
    const std::tm t = local_tm(at);
    return std::to_string(t.tm_hour) + ":" + (t.tm_min < 10 ? "0" : "") + std::to_string(t.tm_min);
}

} // namespace durad_ui::messages
