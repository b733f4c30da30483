#pragma once
// What the people views call of the channel menu's actions, which are not
// here yet. Each records what it was asked until its action lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sevo_app::ui::people::seams {

// The channel's notification level: "normal", "mentions" or "muted".
void set_channel_loudness(Sevo& s, std::int64_t space, const std::string& key); // replaced at merge

// What the stand-ins were asked, in order.
struct Calls {
    std::vector<std::pair<std::int64_t, std::string>> loudness;
};
Calls& calls();

} // namespace sevo_app::ui::people::seams
