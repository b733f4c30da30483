#pragma once
// The app's own links as the finder reads them: "sevo://space/{}",
// "sevo://team/{}" and "sevo://thread/{}/message/{}".
#include <cstdint>
#include <optional>
#include <string_view>

namespace sevo_app::ui::home {

struct AppLink {
    enum class Kind { Space, Team, Thread };
    Kind kind = Kind::Space;
    std::int64_t id = 0;      // the space, team or thread
    std::int64_t message = 0; // a thread link's message
    friend bool operator==(const AppLink&, const AppLink&) = default;
};

// A decimal number of a signed 64-bit range: one optional "+" or "-", then
// ASCII digits only; `signed_ok` false takes the digits alone.
std::optional<std::int64_t> link_number(std::string_view text, bool signed_ok);

// The link the text is, or nothing: a space or team number may carry a
// sign, a thread link's two numbers are digits alone, and nothing may
// follow the last one.
std::optional<AppLink> parse_app_link(std::string_view text);

} // namespace sevo_app::ui::home
