#pragma once
// The message list's colour categories and its date sections.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core_mail/records.hpp"

namespace core_mail::labels {

// A colour label, kept on the message as a keyword.
struct Category {
    enum Value : std::uint8_t { Red, Orange, Yellow, Green, Blue, Purple } value;

    std::string_view keyword() const;
    // The categories whose keywords the message carries, red first, each once.
    static std::vector<Category> of(const mail::Summary& summary);
    bool operator==(const Category&) const = default;
};

} // namespace core_mail::labels

namespace core_mail::arrange {

// The section of a message by its date; `day` counts only for `Day`.
struct Group {
    enum Kind { Today, Yesterday, Day, LastWeek, TwoWeeksAgo, ThreeWeeksAgo, EarlierThisMonth, LastMonth, Older };
    Kind kind = Today;
    std::chrono::weekday day{};
    bool operator==(const Group& other) const { return kind == other.kind && (kind != Day || day == other.day); }
};

// A run of neighbouring messages of one group: positions [begin, end).
struct Section {
    Group group;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const Section&) const = default;
};

Group group_of(std::chrono::year_month_day date, std::chrono::year_month_day today);

// The list cut where the group of the local date of receipt changes; a time
// that cannot be read counts as today.
std::vector<Section> sections(const std::vector<mail::Summary>& summaries, std::chrono::year_month_day today);

} // namespace core_mail::arrange
