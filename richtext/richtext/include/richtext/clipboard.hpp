#pragma once
// The editor's exchange with the system clipboard: a copy or cut puts HTML
// (in a small UTF-8 document) and its plain text there in one write; a paste
// collects the text, the HTML and one picture of an accepted format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {
class App;
struct ClipboardItem;
} // namespace gui

namespace richtext::clipboard {

// What a read found; every member is independent of the others.
struct ClipboardContents {
    std::optional<std::string> text;
    std::optional<std::string> html; // absent when it is only white space
    std::optional<std::vector<std::uint8_t>> picture;
    std::optional<std::string> extension; // "png", "jpeg", "webp", "gif" or "bmp", with a picture
};

ClipboardContents read(gui::App &app);
void write(std::string_view text, std::string_view html, gui::App &app);

// The contents of what the framework's clipboard holds.
ClipboardContents contents_of(const gui::ClipboardItem &item);
// The HTML in a minimal document that declares UTF-8, on one line.
std::string wrap_html(std::string_view html);
// The extension of an accepted picture type; nothing for SVG, TIFF and others.
std::optional<std::string> picture_extension(std::string_view mime);

} // namespace richtext::clipboard
