// The stand-ins for the views the channel panels place.
#include "seams.hpp"

#include <gui/any_element.hpp>

namespace sevo_app::ui::manage::seams {

gui::AnyElement with_person_card(gui::AnyElement face, std::string, std::int64_t) {
    return face;
}

} // namespace sevo_app::ui::manage::seams
