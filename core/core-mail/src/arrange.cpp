// The message list's colour categories and its date sections.
#include "core_mail/arrange.hpp"

#include <ctime>
#include <optional>

#include "core_base/time.hpp"

namespace core_mail::labels {

std::string_view Category::keyword() const {
    constexpr std::string_view kKeywords[] = {"$category_red",   "$category_orange", "$category_yellow",
                                              "$category_green", "$category_blue",   "$category_purple"};
    return kKeywords[value];
}

std::vector<Category> Category::of(const mail::Summary& summary) {
    std::vector<Category> out;
    for (auto value : {Red, Orange, Yellow, Green, Blue, Purple})
        if (summary.keywords.count(std::string(Category{value}.keyword()))) out.push_back({value});
    return out;
}

} // namespace core_mail::labels

namespace core_mail::arrange {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

int month_count(std::chrono::year_month_day date) {
    return static_cast<int>(date.year()) * 12 + static_cast<int>(static_cast<unsigned>(date.month()));
}

// The date in the computer's time zone of a received time.
std::optional<std::chrono::year_month_day> local_date(std::string_view received_at) {
    auto when = core_base::time::parse_rfc3339(received_at);
    if (!when) return std::nullopt;
    std::time_t seconds = core_base::time::Clock::to_time_t(*when);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return std::nullopt;
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

} // namespace

Group group_of(std::chrono::year_month_day date, std::chrono::year_month_day today) {
    sys_days day = date, now = today;
    auto n = (now - day).count();
    if (n <= 0) return {Group::Today};
    if (n == 1) return {Group::Yesterday};
    // Days since Monday: weekday counts from Sunday = 0.
    sys_days monday = now - days((std::chrono::weekday(now).c_encoding() + 6) % 7);
    if (day >= monday) return {Group::Day, std::chrono::weekday(day)};
    if (day >= monday - days(7)) return {Group::LastWeek};
    if (day >= monday - days(14)) return {Group::TwoWeeksAgo};
    if (day >= monday - days(21)) return {Group::ThreeWeeksAgo};
    int months = month_count(today) - month_count(date);
    if (months == 0) return {Group::EarlierThisMonth};
    if (months == 1) return {Group::LastMonth};
    return {Group::Older};
}

std::vector<Section> sections(const std::vector<mail::Summary>& summaries, std::chrono::year_month_day today) {
    std::vector<Section> out;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        Group group = group_of(local_date(summaries[i].received_at).value_or(today), today);
        if (!out.empty() && out.back().group == group) out.back().end = i + 1;
        else out.push_back({group, i, i + 1});
    }
    return out;
}

} // namespace core_mail::arrange
