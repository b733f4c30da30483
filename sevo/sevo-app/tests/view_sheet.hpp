#pragma once
// A window with one element built afresh every frame, for the tests of the
// small view builders.
#include "sevo_app/ui/views/icon.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <cmath>
#include <functional>

namespace view_sheet {

struct Sheet {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
    gui::AnyElement render(gui::Window& w, gui::Context<Sheet>& cx) {
        return gui::div()
            .id("sheet")
            .size_full()
            .flex_col()
            .items_start()
            .p(10)
            .bg(gui::rgb(0x808080))
            .child(body(w, cx.app));
    }
};

struct Fixture {
    gui::TestApp t;
    Fixture() {
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
    }
    ~Fixture() {
        core_kit::SCALE = 100;
        core_kit::RAIL = {};
    }
    gui::TestWindow open(std::function<gui::AnyElement(gui::Window&, gui::App&)> body,
                        gui::Size size = {600, 500}) {
        return t.open_window<Sheet>(
            size, [body](gui::Window&, gui::Context<Sheet>&) { return Sheet{body}; });
    }
};

// The pixel as 0xRRGGBB (the sheet is opaque, so premultiplying changes nothing).
inline std::uint32_t pixel(const gui::RenderedImage& img, float x, float y) {
    return img.at(int(x), int(y)) & 0xFFFFFF;
}

// The painted text `text`, if the last frame painted it.
inline const gui::TextPrim* painted_prim(gui::TestWindow& w, std::string_view text) {
    for (auto& p : w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->layout && t->layout->text == text)
                return t;
    return nullptr;
}

// The layout of the painted text `text`, if the last frame painted it.
inline std::shared_ptr<const gui::TextLayout> painted_text(gui::TestWindow& w,
                                                          std::string_view text) {
    const gui::TextPrim* t = painted_prim(w, text);
    return t ? t->layout : nullptr;
}

// Where the first baseline of the painted text `text` lies in the window (NaN when the last
// frame did not paint it).
inline float painted_baseline(gui::TestWindow& w, std::string_view text) {
    const gui::TextPrim* t = painted_prim(w, text);
    return t ? t->origin.y + t->layout->first_baseline : std::nanf("");
}

} // namespace view_sheet
