/*
 * Converts between the framework's clipboard item and the editor's own contents: reading passes on
 * just the text, HTML and picture that hold something usable, and writing offers plain text and
 * wrapped HTML in one item.
 */
#include "richtext/clipboard.hpp"

#include "core_base/text.hpp"
#include "gui/app.hpp"

namespace richtext::clipboard {

namespace {

bool blank(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto d = core_base::text::utf8_decode(s, i);
        if (!core_base::text::is_white_space(d.c))
            return false;
        // A decoded length of 0 still moves on one byte, so the loop ends.
        i += d.length ? d.length : 1;
    }
    return true;
}

} // namespace

std::optional<std::string> picture_extension(std::string_view mime) {
    std::string m = core_base::text::ascii_lower(mime);
    // Parameters go before the comparison: "Image/PNG;q=1" gives "png", while "image/jpg" gives
    // nothing.
    if (auto semi = m.find(';'); semi != std::string::npos)
        m.resize(semi);
    for (std::string_view ext : {"png", "jpeg", "webp", "gif", "bmp"})
        if (m == "image/" + std::string(ext))
            return std::string(ext);
    return std::nullopt;
}

ClipboardContents contents_of(const gui::ClipboardItem &item) {
    ClipboardContents out;
    if (!item.text.empty())
        out.text = item.text;
    if (!blank(item.html))
        out.html = item.html;
    // Picture and extension are set together or not at all; an unlisted type drops the image but
    // keeps text and HTML.
    if (!item.image.empty())
        if (auto ext = picture_extension(item.image_mime)) {
            out.picture = std::vector<std::uint8_t>(item.image.begin(), item.image.end());
            out.extension = std::move(ext);
        }
    return out;
}

ClipboardContents read(gui::App &app) {
    auto item = app.read_from_clipboard();
    return item ? contents_of(*item) : ClipboardContents{};
}

std::string wrap_html(std::string_view html) {
    // The markup goes in unescaped, so it must be a UTF-8 body fragment to match the declared
    // charset.
    std::string out = "<html><head><meta http-equiv=\"content-type\" "
                      "content=\"text/html; charset=utf-8\"></head><body>";
    out += html;
    out += "</body></html>";
    return out;
}

void write(std::string_view text, std::string_view html, gui::App &app) {
    gui::ClipboardItem item;
    item.text = std::string(text);
    item.html = wrap_html(html);
    app.write_to_clipboard(item);
}

} // namespace richtext::clipboard
