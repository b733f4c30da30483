#pragma once
// Small view functions the mail views share.
#include <string>

namespace kit {
class InputState;
}

namespace durad_ui::ui {

// The field's whole text as typed: no trimming, line breaks kept.
std::string input_text(const kit::InputState& input);

} // namespace durad_ui::ui
