// Clipboard HTML is outside input: the fragment taken by the header offsets
// must be a slice of the text on character boundaries, and the style-sheet
// scan must give margins in their range whatever the text and the length
// reader say.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "scribola_engine/paste.hpp"
#include "scribola_formats/html.hpp"

namespace {

bool continuation(std::string_view s, std::size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// A length reader that answers the awkward values too.
std::optional<float> hostile_len(std::string_view v) {
    if (v.find('n') != std::string_view::npos)
        return NAN;
    if (v.find('i') != std::string_view::npos)
        return INFINITY;
    if (v.find('-') != std::string_view::npos)
        return -1e30f;
    if (v.find('9') != std::string_view::npos)
        return 1e30f;
    return std::nullopt;
}

void check_margins(std::pair<float, float> m) {
    for (float v : {m.first, m.second})
        if (!(v >= 0 && v <= 1584))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string_view frag = scribola_engine::cmd::paste::html_fragment(text);
    if (!frag.empty()) {
        if (frag.data() < text.data() || frag.data() + frag.size() > text.data() + text.size())
            std::abort();
        const std::size_t start = static_cast<std::size_t>(frag.data() - text.data());
        // Bare text comes back whole; a slice must sit on character boundaries.
        if (frag.size() != text.size() &&
            (continuation(text, start) || continuation(text, start + frag.size())))
            std::abort();
    }
    check_margins(scribola_engine::cmd::paste::quote_margins(
        text, [](std::string_view v) { return scribola_formats::html::css_len_pt(v); }));
    check_margins(scribola_engine::cmd::paste::quote_margins(text, hostile_len));
    return 0;
}
