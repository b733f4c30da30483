// Small view functions the mail views share.
#include "durad_ui/ui.hpp"

#include <kit/input.hpp>

namespace durad_ui::ui {

std::string input_text(const kit::InputState& input) {
    return input.value();
}

} // namespace durad_ui::ui
