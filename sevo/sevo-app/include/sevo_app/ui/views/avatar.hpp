#pragma once
// The face of a person (or a team) without a picture: a square in the
// name's face colour with the name's initials. Callers round it.
#include <gui/div.hpp>

#include <string_view>

namespace sevo_app::views {

// `size` units square at the UI scale; the initials in white at 0.42 of it.
gui::Div initials_avatar(std::string_view name, float size);

} // namespace sevo_app::views
