#pragma once
// Pictures of spaces and people as the lists draw them: only what the image
// cache already holds, else a face made from the name. Nothing here asks
// the server for anything.
#include <gui/any_element.hpp>
#include <gui/img.hpp>
#include <sevo_core/who.hpp>

#include <cstdint>
#include <optional>

namespace sevo_app::ui {

class Sevo;

// The space's picture when it is in the image cache.
std::optional<gui::Img> space_picture(const Sevo& s, std::optional<std::int64_t> space);
// A person's photo when cached, else a round initials face; `size` unscaled.
gui::AnyElement avatar(const Sevo& s, const sevo_core::who::Who& who, float size);
// The avatar with the presence dot over its lower right corner.
gui::AnyElement avatar_with_presence(const Sevo& s, const sevo_core::who::Who& who, float size);

} // namespace sevo_app::ui
