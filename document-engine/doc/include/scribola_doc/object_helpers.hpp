#pragma once
// The placement of a floating object and the making of a new content
// control, shared by layout, the Word reader and writer and the commands.
#include <array>
#include <utility>

#include "scribola_doc/control.hpp"
#include "scribola_doc/para.hpp"

namespace scribola_doc {

namespace para {
// The placement of a picture, graphic, shape or group; none for the other
// objects. The first form also gives the object's width and height (left
// as they were for the other objects).
const Float* placement_of(const InlineObject& o, float& w, float& h);
const Float* placement_of(const InlineObject& o);
Float* placement_of(InlineObject& o);
} // namespace para

namespace control {
// A new control of that kind, unlocked, with the placeholder text its kind
// shows while empty.
ContentControl new_control(ControlKind kind);
} // namespace control

} // namespace scribola_doc
