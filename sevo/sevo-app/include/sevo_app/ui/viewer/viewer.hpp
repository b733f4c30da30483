#pragma once
// The picture viewer over the whole main window: where each picture comes
// from, the size it is shown at, its controls and the view itself.
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sevo_app::ui::viewer {

// The address a viewer picture is fetched from and kept under in the image
// cache: "{server}/api/files/{id}" for a message's file,
// "{server}/api/spaces/{drive}/drive/items/{item}" for a drive item.
std::string picture_url(const std::string& server, const Sevo::ViewerEntry& entry);

// The box a picture may fill in a window's viewport: 86 % of its width and
// 80 % of its height.
gui::Size picture_box(gui::Size viewport);
// A `width` x `height` picture scaled down to fit the box, its proportions
// kept; a picture that fits keeps its own size (never enlarged).
gui::Size fitted_size(std::uint32_t width, std::uint32_t height, gui::Size box);

// The pixel size a fetched picture at `url` is decoded within: the viewer's
// box in the main window for a message's file or a drive item (which the
// viewer may show), nothing (its own size) for other pictures or before the
// window is known.
std::optional<gui::Size> decode_fit(const Sevo& s, gui::App& app, std::string_view url);

// Whether the viewer shows a picture (its state is there and its index is
// within its pictures).
bool shown(const Sevo& s);
// The viewer over the whole window, or nothing while no picture is shown.
// The window's banner and notice stand in it, over its backdrop: what a
// download from it answers is read there.
std::optional<gui::AnyElement> render_viewer(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::viewer

namespace sevo_app::ui {

// A round, white translucent arrow of the viewer (44 scaled pixels, an icon
// of 22) whose click moves the shown picture by `step`.
Item viewer_step_button(gui::WeakEntity<Sevo> main, const char* id, views::Icon icon, int step);
// The download control's tooltip: "Stáhnout" in the kit's tooltip look.
closures::Tooltip viewer_download_tooltip();
// The picture's click listener: the click is the picture's own and goes no
// further, so the backdrop's close does not see it.
std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> ignore_click();

} // namespace sevo_app::ui
