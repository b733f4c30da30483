#pragma once
// The mail views' icons: outline drawings on a 24-unit grid, stroked in the
// current colour so that each takes the text colour of what shows it.
#include <cstddef>
#include <optional>
#include <string_view>

namespace durad_ui::assets {

struct Mail {
    // The document of "icons/{name}.svg", borrowed from the program's
    // constant data; nothing for any other path (compared byte for byte).
    static std::optional<std::string_view> load(std::string_view path);
    static std::size_t count();
};

} // namespace durad_ui::assets
