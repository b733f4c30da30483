#pragma once
// The repeat rule of a meeting, as the server's meeting records name it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace sevo_core::meeting {

struct Repeat {
    enum Rule : std::uint8_t { None, Daily, Weekdays, Weekly, Monthly };
    Rule rule = None;

    // The rule whose word equals the text exactly, or none: "Daily" and
    // " daily" name no rule.
    static std::optional<Repeat> parse(std::string_view text);
    // "none", "daily", "weekdays", "weekly" or "monthly".
    std::string_view word() const;

    friend bool operator==(const Repeat&, const Repeat&) = default;
};

} // namespace sevo_core::meeting
