#pragma once
// A window that shows every control of the kit, used by the gallery program
// and by the picture tests.
#include "kit/controls.hpp"
#include "kit/dialog.hpp"
#include "kit/input.hpp"
#include "kit/kit.hpp"
#include "kit/layout.hpp"
#include "kit/list.hpp"
#include "kit/menu.hpp"

#include <memory>

namespace kit_gallery {

struct Names : kit::ListDelegate {
    std::size_t items_count(std::size_t) const override { return 200; }
    std::optional<std::string> section_header(std::size_t) const override { return "Kontakty"; }
    gui::AnyElement render_item(kit::IndexPath ix, bool, gui::Window&, gui::App&) override;
};

// The icons the gallery shows, kept in the program, so it needs no asset files.
std::optional<std::string> icon_source(std::string_view path);

struct Gallery {
    bool remember = true;
    std::size_t tab = 0;
    gui::Entity<kit::InputState> name, password, notes;
    std::shared_ptr<Names> names = std::make_shared<Names>();

    static Gallery create(gui::App& app);
    gui::AnyElement render(gui::Window& window, gui::Context<Gallery>& cx);
};

} // namespace kit_gallery
