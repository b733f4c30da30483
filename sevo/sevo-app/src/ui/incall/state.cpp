// The two small tests on the call state that the tiles and the host checks
// ask.
#include "sevo_app/ui/incall/call_state.hpp"

#include <charconv>
#include <string_view>

namespace sevo_app::ui::incall {

bool is_speaking(const std::map<std::int64_t, Voice>& voices, std::int64_t peer, Instant now) {
    const auto it = voices.find(peer);
    if (it == voices.end() || !it->second.heard_at)
        return false;
    return now - *it->second.heard_at < std::chrono::milliseconds(700);
}

std::optional<std::int64_t> whole_number(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    // from_chars takes a leading minus but no plus, and nothing else.
    std::string_view number = *text;
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    const std::string_view digits = !number.empty() && number.front() == '-' && text->front() != '+'
                                        ? number.substr(1)
                                        : number;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

bool is_whole_number(const std::optional<std::string>& text) {
    return whole_number(text).has_value();
}

} // namespace sevo_app::ui::incall
