#include "sevo_app/ui/chat/row_builders.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/avatar.hpp"

namespace sevo_app::views {

using ui::style::c;
using ui::style::fade;
using ui::style::s;

std::vector<gui::AnyElement> call_card_faces(const std::vector<std::string>& names) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back(gui::AnyElement(gui::div()
                                          .ml(i == 0 ? 0.0f : -s(6))
                                          .child(gui::AnyElement(
                                              initials_avatar(names[i], 24).rounded(s(999))))));
    return out;
}

std::vector<gui::AnyElement> reply_faces(const std::vector<net::Who>& people,
                                         const ui::Sevo& sevo) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < people.size(); ++i)
        out.push_back(gui::AnyElement(gui::div()
                                          .size(s(20))
                                          .flex_none()
                                          .ml(i == 0 ? 0.0f : -s(4))
                                          .rounded(s(9999))
                                          .border(1)
                                          .border_color(c(0xFFFFFF))
                                          .overflow_hidden()
                                          .child(sevo.avatar(people[i], 18))));
    return out;
}

std::vector<gui::AnyElement> quality_bars(int first, int last, int lit, std::uint32_t lit_colour,
                                          std::uint32_t unlit_colour) {
    std::vector<gui::AnyElement> out;
    for (int i = first; i <= last; ++i)
        out.push_back(gui::AnyElement(gui::div()
                                          .w(s(2.5f))
                                          .h(s(2 + 2.6f * float(i)))
                                          .rounded(s(999))
                                          .bg(i <= lit ? c(lit_colour) : fade(unlit_colour, 0.3f))));
    return out;
}

std::vector<gui::AnyElement> level_segments(int count, float width, int lit) {
    std::vector<gui::AnyElement> out;
    for (int i = 0; i < count; ++i)
        out.push_back(gui::AnyElement(
            gui::div().w(s(width)).h(s(6)).rounded(s(999)).bg(c(i < lit ? 0x5F7434 : 0xE6E6E4))));
    return out;
}

} // namespace sevo_app::views
