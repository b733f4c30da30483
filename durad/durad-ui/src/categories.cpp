// A message's colour categories drawn as a row of small squares.
#include "durad_ui/categories.hpp"

#include "gui/div.hpp"
#include "kit/theme.hpp"

namespace durad_ui::categories {

namespace {

// `top` laid over `bottom` by ordinary alpha compositing.
gui::Hsla over(gui::Hsla top, gui::Hsla bottom) {
    const gui::Rgba t = gui::to_rgba(top), b = gui::to_rgba(bottom);
    const float a = t.a + b.a * (1 - t.a);
    if (a <= 0)
        return gui::transparent_black();
    auto mix = [&](float tc, float bc) { return (tc * t.a + bc * b.a * (1 - t.a)) / a; };
    return gui::to_hsla(gui::Rgba{mix(t.r, b.r), mix(t.g, b.g), mix(t.b, b.b), a});
}

} // namespace

gui::Hsla colour(std::uint8_t code, gui::App& app) {
    const auto& c = kit::colors(app);
    switch (code) {
    case 0: return kit::col(c.red);
    // Mixed at each drawing, so that a change of theme recolours it.
    case 1: return over(kit::col(c.red).opacity(0.5f), kit::col(c.yellow));
    case 2: return kit::col(c.yellow);
    case 3: return kit::col(c.green);
    case 4: return kit::col(c.blue);
    // The theme has no purple: its magenta stands for it.
    default: return kit::col(c.magenta);
    }
}

gui::AnyElement swatches(const std::vector<std::uint8_t>& codes, gui::App& app) {
    auto row = gui::div().flex().flex_row().gap(2);
    for (std::uint8_t code : codes)
        row.child(gui::div().flex_none().w(8).h(8).rounded(2).bg(colour(code, app)));
    return gui::AnyElement(std::move(row));
}

} // namespace durad_ui::categories
