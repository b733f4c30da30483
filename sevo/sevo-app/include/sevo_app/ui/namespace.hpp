#pragma once
// The app's own `sevo_app::ui` holds its shared view helpers and windows.
// Code inside `sevo_app` that writes `ui::Div` would find this namespace
// before the framework's, so it sees the framework's names through it.
#include "gui/forward.hpp"

namespace sevo_app::ui {
using namespace gui;
} // namespace sevo_app::ui
