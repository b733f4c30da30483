#pragma once
// The band across the top of the main window (the app's mark, the history
// buttons, the finder and the user button), the banner under it and the two
// popovers that open at the pointer: the person card and a message's edit
// history.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gui {
struct ImageData;
}

namespace sevo_app::assets {
// The app icon: a 1024 × 1024 RGBA PNG rendered from the committed SVG at
// build time.
std::string_view app_icon_png();
} // namespace sevo_app::assets

namespace sevo_app::ui::topbar {

// The bar, 40 (scaled) pixels high, rebuilt from the main state on every
// frame.
gui::AnyElement render_topbar(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

// The app icon `pixels` square, scaled from the embedded picture once per
// size for the life of the process and shared after that. Any thread.
std::shared_ptr<const gui::ImageData> app_icon(std::uint32_t pixels);
// How many sizes the process has scaled the icon to so far.
std::size_t app_icon_sizes();

// The banner's text and whether it can be closed: the last error with its
// first character in upper case (closable), else "Připojování…" while the
// realtime connection is down; nothing while all is well.
struct BannerText {
    std::string text;
    bool closable = false;
    friend bool operator==(const BannerText&, const BannerText&) = default;
};
std::optional<BannerText> banner_text(const Sevo& s);

} // namespace sevo_app::ui::topbar
