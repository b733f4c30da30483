#pragma once
// Lengths in rem on the sides of an element's padding, which the
// framework's fluent setters take in pixels only.
#include <gui/style.hpp>

namespace durad_ui::look {

template <class E> void pad_x(E& e, float rem) {
    e.st().padding.left = e.st().padding.right = gui::rems(rem);
}
template <class E> void pad_y(E& e, float rem) {
    e.st().padding.top = e.st().padding.bottom = gui::rems(rem);
}
template <class E> void pad(E& e, float rem) {
    pad_x(e, rem);
    pad_y(e, rem);
}

} // namespace durad_ui::look
