// The background effect picker: six tiles, each a small drawn scene of a
// person in front of a room as the effect would show it.
#include "looks.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <array>
#include <cmath>

namespace sevo_app::ui::devices {

namespace {

using style::c;
using style::s;
using Kind = Effect::Kind;

// The six background effects in the order the picker shows them, with
// their names.
struct EffectTile {
    // Which of a kind is meant: for Colour it is an index into kColours, for Blur 0 picks the
    // wider, fainter look in scene() and any other value the second one, and for None it carries
    // no meaning.
    Effect effect;
    const char* label;
};

// A tile's position here ends up in its element id ("call-fx-0" to "call-fx-5"), so reordering the
// entries also moves the ids. The Colour payloads must stay below the size of kColours, or scene()
// draws the room instead of a plain colour.
constexpr std::array<EffectTile, 6> kTiles = {{
    {{Kind::None, 0}, "Žádné"},
    {{Kind::Blur, 0}, "Portrétové rozostření"},
    {{Kind::Blur, 1}, "Standardní rozostření"},
    {{Kind::Colour, 0}, "Světlé"},
    {{Kind::Colour, 1}, "Tmavé"},
    {{Kind::Colour, 2}, "Zelené"},
}};

// The solid colours the camera paints behind the person.
constexpr std::array<std::uint32_t, 3> kColours = {0xE8E5E0, 0x2E3238, 0x5C7366};

// None matches on the kind alone, so a current effect of None with a leftover payload of 2 still
// marks the first tile. For the other kinds the payload has to agree too: Blur 1 marks the third
// tile and not the second.
bool selected(const Effect& tile, const Effect& current) {
    if (tile.kind != current.kind)
        return false;
    return tile.kind == Kind::None || tile.payload == current.payload;
}

// Weighted brightness in whole numbers: the weights add up to 1000, so the limit lies just under
// 141 on the 0 to 255 scale. 0x5C7366 gives 299 * 92 + 587 * 115 + 114 * 102 = 106641 and counts
// as dark; 0xE8E5E0 gives 229327 and counts as light.
bool dark_colour(std::uint32_t rgb) {
    const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return 299 * r + 587 * g + 114 * b <= 140999;
}

// The scene at e x f (design pixels).
gui::Div scene(const Effect& effect, int e, int f) {
    // The range check guards both later reads of kColours. A Colour effect with an unknown payload
    // is drawn as the sharp room.
    const bool colour = effect.kind == Kind::Colour && effect.payload < kColours.size();
    auto box = gui::div()
                   .relative_position()
                   .flex_none()
                   .w(s(float(e)))
                   .h(s(float(f)))
                   .rounded(s(8))
                   .overflow_hidden()
                   .bg(colour ? gui::rgb(kColours[effect.payload])
                              : (high_contrast() ? gui::rgb(0xB4B4B4) : c(0xE6E6E4)));
    const float fe = float(e), ff = float(f);
    if (!colour) {
        // The room behind: sharp for none, soft and faint for the blurs.
        float o = 0.22f, r = 2;
        if (effect.kind == Kind::Blur)
            effect.payload == 0 ? (o = 0.07f, r = 12) : (o = 0.12f, r = 8);
        // The room's two objects, each 8 % of the width in from its side.
        auto object = [&](bool right, float top, float w, float h) {
            auto d = gui::div().absolute();
            // The result of either call is dropped, so this relies on the setters changing d
            // itself.
            right ? d.right(s(fe * 0.08f)) : d.left(s(fe * 0.08f));
            return gui::AnyElement(std::move(d)
                                       .top(s(ff * top))
                                       .w(s(fe * w))
                                       .h(s(ff * h))
                                       .rounded(s(r))
                                       .bg(style::fade(0x1D1C1D, o)));
        };
        box.child(object(false, 0.14f, 0.22f, 0.42f));
        box.child(object(true, 0.22f, 0.18f, 0.56f));
    }
    // Over a plain colour the figure contrasts with that colour; over the room it follows the
    // theme, since the room's ground does as well. The figure is translucent either way, about 42
    // % white or 32 % near-black.
    const bool dark = colour ? dark_colour(kColours[effect.payload]) : core_kit::RAIL[1] != 0;
    const gui::Hsla person = dark ? gui::rgba(0xFFFFFF6B) : gui::rgba(0x1D1C1D52);
    // The head is sized from the height and the shoulders from the width, both cut to whole design
    // pixels. A scene of 94 x 49 gets a head of 14 at left 40 and top 14, and shoulders 31 wide
    // and 16 high.
    const int a = int(ff * 0.3f);
    box.child(gui::AnyElement(gui::div()
                                  .absolute()
                                  .left(s(float((e - a) / 2)))
                                  .top(s(float(a)))
                                  .w(s(float(a)))
                                  .h(s(float(a)))
                                  .rounded(9999)
                                  .bg(person)));
    const int b = int(fe * 0.34f), ch = int(ff * 0.34f);
    // Half the shoulders' width as radius rounds their top into an arch. A quarter of their height
    // is pushed below the lower edge, where the box's clip cuts it off.
    const float top = s(float(b) * 0.5f);
    box.child(gui::AnyElement(gui::div()
                                  .absolute()
                                  .left(s(float((e - b) / 2)))
                                  .bottom(-s(float(ch / 4)))
                                  .w(s(float(b)))
                                  .h(s(float(ch)))
                                  .rounded_corners({top, top, 0, 0})
                                  .bg(person)));
    return box;
}

} // namespace

// Three tiles and the two gaps of 10 between them fill a row. Rounding down keeps the row within
// the width, so the third tile does not wrap: 328 gives tiles of 102, and 3 * 102 + 20 = 326. The
// frame is 16:9, here 102 x 57, and the scene loses 8 each way for the padding and border of 2 on
// both sides, leaving 94 x 49. The gap, padding and border in effect_picker must change together
// with these numbers.
EffectSizes effect_sizes(float width) {
    EffectSizes z;
    z.tile = int((width - 20) / 3);
    z.frame = z.tile * 9 / 16;
    z.scene_w = z.tile - 8;
    z.scene_h = z.frame - 8;
    return z;
}

// The picker keeps no state: the marked tile comes from `current` at each drawing, and a click
// only reports the effect to `pick`. The prefix keeps the element ids of two pickers apart.
gui::AnyElement effect_picker(Effect current, const char* prefix, gui::WeakEntity<Sevo> main,
                              float width, EffectPick pick) {
    // Without a handler of its own, a click goes to choose_effect.
    if (!pick)
        pick = &choose_effect;
    const EffectSizes z = effect_sizes(width);
    auto grid = gui::div().flex_row().flex_wrap().items_start().gap(s(10)).w(s(width));
    for (std::size_t i = 0; i < kTiles.size(); ++i) {
        const EffectTile& t = kTiles[i];
        const bool on = selected(t.effect, current);
        const gui::Hsla ring = high_contrast() ? gui::rgb(0xFFFF00) : c(0x5F7434);
        const gui::Hsla hover = high_contrast() ? gui::rgb(0xB4B4B4) : c(0xE6E6E4);
        // The border is 2 wide on every tile and merely transparent when not chosen, so choosing a
        // tile does not shift the layout.
        auto frame = gui::div()
                         .p(s(2))
                         .rounded(s(10))
                         .border(s(2))
                         .border_color(on ? ring : gui::transparent_black())
                         .child(gui::AnyElement(scene(t.effect, z.scene_w, z.scene_h)));
        // The chosen tile gets no hover colour, which would otherwise replace its ring while the
        // pointer is on it.
        if (!on)
            frame.hover([hover](gui::StyleEdit& st) { st.border_color(hover); });
        Item tile = style::check_row(std::string(prefix) + "-fx-" + std::to_string(i));
        // The row's own border is taken away because the frame inside already carries the ring.
        tile.shell.overrides().border_width = 0;
        tile.content.flex_col().gap(s(6)).w(s(float(z.tile)));
        tile.child(gui::AnyElement(std::move(frame)));
        tile.child(gui::AnyElement(gui::div()
                                       .w(s(float(z.tile)))
                                       .text_center()
                                       .text_size(s(12))
                                       .font_weight(on ? 600 : 400)
                                       .text_color(c(on ? 0x1D1C1D : 0x616061))
                                       .child(gui::AnyElement(std::string(t.label)))));
        // The click comes long after this function has returned, so the handler holds copies of
        // the effect and of the weak handle, not references to locals.
        tile.on_click([main, pick, effect = t.effect](gui::Window&, gui::App& app) {
            (void)main.update(app,
                              [&](Sevo& sv, gui::Context<Sevo>& cx) { pick(sv, effect, cx); });
        });
        grid.child(gui::AnyElement(std::move(tile)));
    }
    return gui::AnyElement(std::move(grid));
}

} // namespace sevo_app::ui::devices
