// The app's own links.
#include "sevo_app/ui/home/links.hpp"

#include "core_base/text.hpp"

namespace sevo_app::ui::home {

namespace {

// Turns the text of one of the app's own links into an AppLink, or into nothing when a part does
// not fit. The prefix picks the kind and link_number reads the ids. Opening the result is left to
// the caller.
constexpr std::string_view kSpace = "sevo://space/";
constexpr std::string_view kTeam = "sevo://team/";
constexpr std::string_view kThread = "sevo://thread/";

} // namespace

// With signed_ok false, a leading "+" or "-" is refused, so "-5" can be a space or a team but not
// a thread or a message.
std::optional<std::int64_t> link_number(std::string_view text, bool signed_ok) {
    if (!signed_ok && !text.empty() && (text.front() == '+' || text.front() == '-'))
        return std::nullopt;
    return core_base::text::signed_digits(text);
}

std::optional<AppLink> parse_app_link(std::string_view text) {
    if (text.starts_with(kSpace) || text.starts_with(kTeam)) {
        const bool space = text.starts_with(kSpace);
        auto id = link_number(text.substr(space ? kSpace.size() : kTeam.size()), true);
        if (!id)
            return std::nullopt;
        return AppLink{space ? AppLink::Kind::Space : AppLink::Kind::Team, *id, 0};
    }
    if (!text.starts_with(kThread))
        return std::nullopt;
    // Exactly three parts: the thread, the word "message" and the message.
    std::string_view rest = text.substr(kThread.size());
    const auto first = rest.find('/');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = rest.find('/', first + 1);
    // For "12/message/34" the slashes are at 2 and 10, so the middle part starts at 3 and is 7
    // long: "message".
    if (second == std::string_view::npos || rest.substr(first + 1, second - first - 1) != "message")
        return std::nullopt;
    auto thread = link_number(rest.substr(0, first), false);
    auto message = link_number(rest.substr(second + 1), false);
    if (!thread || !message)
        return std::nullopt;
    return AppLink{AppLink::Kind::Thread, *thread, *message};
}

} // namespace sevo_app::ui::home
