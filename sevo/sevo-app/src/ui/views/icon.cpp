#include "sevo_app/ui/views/icon.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "durad_ui/assets.hpp"

namespace sevo_app {

namespace views {

std::string_view icon_name(Icon kind) {
    std::string_view path = icon_path(kind);
    if (path.empty())
        return path;
    path.remove_prefix(std::string_view("icons/").size());
    path.remove_suffix(std::string_view(".svg").size());
    return path;
}

gui::Svg icon(Icon kind, std::uint32_t colour, float size) {
    const std::uint32_t mapped =
        core_kit::RAIL[0] ? core_kit::rail_theme_colour(colour) : core_kit::theme_colour(colour);
    const core_kit::Hsla hsla = core_kit::to_hsla(mapped, 1);
    const float side = size * float(core_kit::SCALE) / 100.0f;
    return gui::svg().path(std::string(icon_path(kind))).w(side).h(side).flex_none().color(
        gui::Hsla{hsla.h, hsla.s, hsla.l, hsla.a});
}

} // namespace views

namespace assets {

// The framework keeps what its asset source gives as bytes of its own, so the
// embedded documents go out as copies.
std::optional<std::string> Icons::source(std::string_view path) {
    if (auto document = load(path))
        return std::string(*document);
    // The mail views' icons come after the app's own of the same name.
    if (auto document = durad_ui::assets::Mail::load(path))
        return std::string(*document);
    return std::nullopt;
}

} // namespace assets
} // namespace sevo_app
