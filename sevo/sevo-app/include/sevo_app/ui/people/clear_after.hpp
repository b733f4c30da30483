#pragma once
// When a presence status the user chose falls back by itself: the choices
// the user menu offers under "Obnovit stav po" and the end time each gives.
#include "sevo_app/when.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sevo_app::ui::settings {

enum class ClearAfter : std::uint8_t { HalfHour, Hour, TwoHours, Today, ThisWeek, Never };
inline constexpr std::array<ClearAfter, 6> kClearAfter = {
    ClearAfter::HalfHour, ClearAfter::Hour,     ClearAfter::TwoHours,
    ClearAfter::Today,    ClearAfter::ThisWeek, ClearAfter::Never};

// "30 minut", "1 hodina", "2 hodiny", "Dnes", "Tento týden", "Nikdy".
std::string_view clear_after_label(ClearAfter choice);

// The Unix time the status ends at, reckoned from the clock now: 30
// minutes, one or two hours on; the local midnight that ends today; the
// local midnight that starts next Monday. "Nikdy", and any value past it,
// gives none. Local days follow `zone`, so across an offset change a day is
// not 24 hours.
std::optional<std::int64_t> clear_after_until(ClearAfter choice, when::Zone zone);

} // namespace sevo_app::ui::settings
