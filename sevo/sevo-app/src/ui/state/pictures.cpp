// Choosing a new picture for a person, team or space: the file picker that
// leads to the photo dialog.
#include "sevo_app/ui/photo/photo.hpp"
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui {

void Sevo::pick_picture(std::uint8_t kind, std::int64_t id, gui::Context<Sevo>& cx) {
    photo::pick_file(photo::Target{kind, id}, *this, cx);
}

} // namespace sevo_app::ui
