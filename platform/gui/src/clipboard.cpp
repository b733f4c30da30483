/*
 * Decodes clipboard bytes to UTF-8 text and picks a picture type from those on offer. Text is
 * tried as marked UTF-16 first, then read as lossy UTF-8; the search for a type leans on the
 * single-type check.
 */
#include "gui/clipboard.hpp"

#include <core_base/bytes.hpp>
#include <core_base/text.hpp>

namespace gui {

std::string clipboard_html(std::string_view bytes) {
    // UTF-16 after its mark; an odd last byte, half a unit, shows as U+FFFD.
    if (auto utf16 = core_base::text::utf16_bom_to_utf8(bytes)) {
        if (bytes.size() % 2 != 0)
            core_base::text::utf8_append(*utf16, core_base::text::kReplacement);
        return std::move(*utf16);
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return core_base::text::utf8_lossy(bytes);
}

std::optional<std::string> clipboard_picture_type(std::string_view offered) {
    std::string type = core_base::text::ascii_lower(offered);
    for (const char *accepted : {"image/png", "image/jpeg", "image/webp", "image/gif", "image/bmp"})
        if (type == accepted)
            return type;
    if (type == "image/x-bmp" || type == "image/x-ms-bmp")
        return std::string("image/bmp");
    return std::nullopt;
}

// Returns the offer as it was spelled, not the lowered or mapped name: "Image/X-BMP" matches as
// image/bmp but comes back unchanged.
std::optional<std::string> first_picture_type(const std::vector<std::string> &offered) {
    for (auto &type : offered)
        if (clipboard_picture_type(type))
            return type;
    return std::nullopt;
}

} // namespace gui
