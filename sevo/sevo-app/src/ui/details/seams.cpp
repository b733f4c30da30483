// The stand-ins of the header's and the card's later views.
#include "seams.hpp"

namespace sevo_app::ui::details::seams {

Calls& calls() {
    static Calls c;
    return c;
}

void open_user_menu(Sevo&) { calls().user_menu = true; }
std::optional<std::string> active_call_url(const Sevo&) { return std::nullopt; }

} // namespace sevo_app::ui::details::seams
