#include "gui/clipboard.hpp"

#include <core_base/bytes.hpp>
#include <core_base/text.hpp>

namespace gui {

namespace {

// UTF-16 units in the given byte order; a lone surrogate or an odd last byte
// becomes U+FFFD.
std::string utf16_to_utf8_text(std::string_view bytes, bool big_endian) {
    auto unit = [&](std::size_t i) {
        return char32_t(core_base::bytes::u16(bytes, i, !big_endian));
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                core_base::text::utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        bool surrogate = u >= 0xD800 && u <= 0xDFFF;
        core_base::text::utf8_append(out, surrogate ? core_base::text::kReplacement : u);
    }
    if (i < bytes.size())
        core_base::text::utf8_append(out, core_base::text::kReplacement);
    return out;
}

} // namespace

std::string clipboard_html(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return utf16_to_utf8_text(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return utf16_to_utf8_text(bytes.substr(2), true);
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

std::optional<std::string> first_picture_type(const std::vector<std::string> &offered) {
    for (auto &type : offered)
        if (clipboard_picture_type(type))
            return type;
    return std::nullopt;
}

} // namespace gui
