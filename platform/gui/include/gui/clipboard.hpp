#pragma once
// What the system clipboard hands over, made safe to use: text as UTF-8, the
// HTML flavour in whatever encoding the other program wrote it, and the
// first picture of a format the views can decode.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// The HTML flavour's bytes as UTF-8 text: UTF-16 that starts with a
// byte-order mark (either order) is converted, a UTF-8 byte-order mark is
// dropped, and ill-formed sequences become U+FFFD.
std::string clipboard_html(std::string_view bytes);

// The picture type the clipboard item carries for an offered type:
// "image/png", "image/jpeg", "image/webp", "image/gif" or "image/bmp" (the
// older BMP names included); nothing for any other type (SVG, TIFF, ...).
std::optional<std::string> clipboard_picture_type(std::string_view offered);

// The first offered type, in the order offered, that is an accepted picture.
std::optional<std::string> first_picture_type(const std::vector<std::string> &offered);

} // namespace gui
