#include "seams.hpp"

namespace sevo_app::ui::team::seams {

void confirm_team_action(Sevo&, std::int64_t, std::uint8_t) {} // replaced at merge

} // namespace sevo_app::ui::team::seams
