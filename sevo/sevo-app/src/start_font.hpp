#pragma once
// The monospaced face the app carries and registers at start.
#include <string_view>

namespace sevo_app::fonts {

// JetBrains Mono Regular, built into the program.
std::string_view mono_regular();

} // namespace sevo_app::fonts
