// Pictures of spaces and people as the lists draw them.
#include "sevo_app/ui/rail/faces.hpp"
#include "sevo_app/ui/views/avatar.hpp"
#include "rail_parts.hpp"
#include "../state/people.hpp"

#include "core_kit/theme.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "gui/text_element.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sevo_app::ui {

std::optional<gui::Img> space_picture(const Sevo& s, std::optional<std::int64_t> space) {
    if (!space)
        return std::nullopt;
    auto it = s.pictures.image_cache.find(net::space_picture_url(s.session.server, *space));
    if (it == s.pictures.image_cache.end())
        return std::nullopt;
    return gui::img(it->second);
}

// The photo only of a person the loaded people mark as having one: a photo
// the person has since removed may still lie in the cache. It is the plain
// picture, as the server cut it; the initials face alone is made round.
gui::AnyElement avatar(const Sevo& s, const net::Who& who, float size) {
    const net::Person* p = find_loaded_person(s, who.id);
    if (p && p->photo) {
        auto it = s.pictures.image_cache.find(net::person_photo_url(s.session.server, who.id));
        if (it != s.pictures.image_cache.end())
            return gui::AnyElement(gui::img(it->second).size(style::s(size)).flex_none());
    }
    return gui::AnyElement(views::initials_avatar(who.name, size).rounded(style::s(999)));
}

gui::AnyElement avatar_with_presence(const Sevo& s, const net::Who& who, float size) {
    const net::Person* p = find_loaded_person(s, who.id);
    const StatusKind kind = p ? status_kind(p->status) : 0;
    const float dot = std::round(std::max(0.33f * size, 8.0f));
    return gui::AnyElement(gui::div()
                                .relative_position()
                                .size(style::s(size))
                                .flex_none()
                                .child(avatar(s, who, size))
                                .child(status_dot(kind, s.is_online(who.id), dot)
                                           .absolute()
                                           .right(-style::s(1))
                                           .bottom(-style::s(1))));
}

} // namespace sevo_app::ui
