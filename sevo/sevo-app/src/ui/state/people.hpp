// The loaded person of an id, for the people lookups of the main entity and
// the views that show a person's state.
#pragma once

#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>

namespace sevo_app::ui {

const net::Person* find_loaded_person(const Sevo& s, std::int64_t id);

} // namespace sevo_app::ui
