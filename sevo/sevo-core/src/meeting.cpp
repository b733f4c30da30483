/*
 * Converts a meeting's repeat rule to and from its exact English word through one table.
 */
#include "sevo_core/meeting.hpp"

#include <array>

namespace sevo_core::meeting {

namespace {
// Indexed by the numeric value of Rule, so the order here must follow that enum.
constexpr std::array<std::string_view, 5> kWords{"none", "daily", "weekdays", "weekly", "monthly"};
}

std::optional<Repeat> Repeat::parse(std::string_view text) {
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (kWords[i] == text)
            return Repeat{static_cast<Rule>(i)};
    return std::nullopt;
}

std::string_view Repeat::word() const {
    return rule < kWords.size() ? kWords[rule] : kWords[None];
}

} // namespace sevo_core::meeting
