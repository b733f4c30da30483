// The stand-ins of the channel menu's actions.
#include "seams.hpp"

namespace sevo_app::ui::people::seams {

Calls& calls() {
    static Calls c;
    return c;
}

void set_channel_loudness(Sevo&, std::int64_t space, const std::string& key) {
    calls().loudness.emplace_back(space, key);
}

} // namespace sevo_app::ui::people::seams
