#pragma once
// The five quick reactions of a call: only these float over the call stage,
// whether the user sent them or a peer did.
#include <string_view>

namespace sevo_app::ui {

// The whole text, byte for byte, is one of 👍 ❤️ 😂 😮 👏 (the heart with
// its variation selector).
bool is_quick_reaction(std::string_view text);

} // namespace sevo_app::ui
