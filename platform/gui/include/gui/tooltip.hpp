#pragma once
// The plain text tooltip of `Div::tooltip`, for elements that show one of
// their own through `Window::set_tooltip`.
#include "gui/any_element.hpp"

#include <string>

namespace gui {

AnyElement text_tooltip(const std::string &text);

} // namespace gui
