#include "sevo_app/ui/people/clear_after.hpp"

#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui::settings {

std::string_view clear_after_label(ClearAfter choice) {
    switch (choice) {
    case ClearAfter::HalfHour: return "30 minut";
    case ClearAfter::Hour: return "1 hodina";
    case ClearAfter::TwoHours: return "2 hodiny";
    case ClearAfter::Today: return "Dnes";
    case ClearAfter::ThisWeek: return "Tento týden";
    default: return "Nikdy";
    }
}

std::optional<std::int64_t> clear_after_until(ClearAfter choice, when::Zone zone) {
    const std::int64_t now = when::now();
    switch (choice) {
    case ClearAfter::HalfHour: return now + 1800;
    case ClearAfter::Hour: return now + 3600;
    case ClearAfter::TwoHours: return now + 7200;
    case ClearAfter::Today: return when::to_timestamp(zone, now, 1);
    case ClearAfter::ThisWeek: return when::to_timestamp(zone, when::week_bounds(zone, now).second, 1);
    default: return std::nullopt;
    }
}

} // namespace sevo_app::ui::settings

namespace sevo_app::ui {

// The user menu's reset choice as a number: the end of the choice it names,
// in the user's zone; a number past the choices is "Nikdy".
std::optional<std::int64_t> Sevo::status_until(std::uint64_t choice) const {
    if (choice >= settings::kClearAfter.size())
        return std::nullopt;
    return settings::clear_after_until(settings::ClearAfter(choice), local.zone());
}

} // namespace sevo_app::ui
