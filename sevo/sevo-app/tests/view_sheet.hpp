#pragma once
// A window with one element built afresh every frame, for the tests of the
// small view builders.
#include "sevo_app/views/icon.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include <kit/kit.hpp>
#include <ui/headless.hpp>

#include <functional>

namespace view_sheet {

struct Sheet {
    std::function<ui::AnyElement(ui::Window&, ui::App&)> body;
    ui::AnyElement render(ui::Window& w, ui::Context<Sheet>& cx) {
        return ui::div()
            .id("sheet")
            .size_full()
            .flex_col()
            .items_start()
            .p(10)
            .bg(ui::rgb(0x808080))
            .child(body(w, cx.app));
    }
};

struct Fixture {
    ui::TestApp t;
    Fixture() {
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
    }
    ~Fixture() {
        core_kit::SCALE = 100;
        core_kit::RAIL = {};
    }
    ui::TestWindow open(std::function<ui::AnyElement(ui::Window&, ui::App&)> body,
                        ui::Size size = {600, 500}) {
        return t.open_window<Sheet>(
            size, [body](ui::Window&, ui::Context<Sheet>&) { return Sheet{body}; });
    }
};

// The pixel as 0xRRGGBB (the sheet is opaque, so premultiplying changes nothing).
inline std::uint32_t pixel(const ui::RenderedImage& img, float x, float y) {
    return img.at(int(x), int(y)) & 0xFFFFFF;
}

// The layout of the painted text `text`, if the last frame painted it.
inline std::shared_ptr<const ui::TextLayout> painted_text(ui::TestWindow& w,
                                                          std::string_view text) {
    for (auto& p : w.window().scene().primitives)
        if (auto* t = std::get_if<ui::TextPrim>(&p.kind))
            if (t->layout && t->layout->text == text)
                return t->layout;
    return nullptr;
}

} // namespace view_sheet
