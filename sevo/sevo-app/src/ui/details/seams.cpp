// The stand-ins of the header's and the card's later views.
#include "seams.hpp"

namespace sevo_app::ui::details::seams {

std::optional<std::string> active_call_url(const Sevo&) { return std::nullopt; }

} // namespace sevo_app::ui::details::seams
