// Stand-ins for value readers that come with the property readers. // replaced at merge
#include <cmath>
#include <cstdlib>

#include "core_base/text.hpp"
#include "read/standins.hpp"

namespace scribola_docx::read {

// replaced at merge
std::optional<float> parse_measure(std::string_view text, double divisor) {
    text = core_base::text::trim_white_space(text);
    if (text.empty() || text.size() > 40)
        return std::nullopt;
    // The number is measured off by hand so that the rest can be read as a unit.
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        ++i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t digits = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        // An exponent counts only with digits after it. In "2emu" the "e" has none, so the number
        // is "2" and the unit "emu".
        if (j > digits)
            i = j;
    }
    std::string number(text.substr(0, i));
    char* end = nullptr;
    double v = std::strtod(number.c_str(), &end);
    // strtod must use up the whole stretch: "1.2.3" stops after "1.2" and is refused, as is a lone
    // sign or a unit without a number.
    if (number.empty() || end != number.c_str() + number.size() || std::isinf(v))
        return std::nullopt;
    std::string unit = core_base::text::ascii_lower(core_base::text::trim_white_space(text.substr(i)));
    // The divisor applies to bare numbers alone: "1440" with 20 gives 72 points, and "1in" gives
    // 72 with any divisor.
    if (unit.empty())
        v /= divisor;
    else if (unit == "in")
        v *= 72;
    else if (unit == "cm")
        v = v * 72 / 2.54;
    else if (unit == "mm")
        v = v * 72 / 25.4;
    else if (unit == "pc" || unit == "pi")
        v *= 12;
    else if (unit == "px")
        v *= 0.75;
    else if (unit == "emu")
        v /= 12700;
    else if (unit != "pt")
        return std::nullopt;
    // A finite double can still be too large for a float, so the result is tested again.
    auto f = static_cast<float>(v);
    if (!std::isfinite(f))
        return std::nullopt;
    // Values out of range are moved to the nearest limit, not refused.
    return std::clamp(f, -14400.0f, 14400.0f);
}

// replaced at merge
scribola_doc::props::Align para_align(std::string_view v) {
    using scribola_doc::props::Align;
    if (v == "both" || v == "justify" || v == "lowKashida" || v == "mediumKashida" || v == "highKashida")
        return Align::Justify;
    if (v == "center")
        return Align::Center;
    if (v == "right" || v == "end")
        return Align::Right;
    if (v == "distribute" || v == "thaiDistribute")
        return Align::Distribute;
    // Unknown values fall back to the left.
    return Align::Left;
}

// replaced at merge
std::string map_style_id(const ReadCtx& ctx, std::string_view id) {
    auto it = ctx.style_ids.find(std::string(id));
    // An id without an entry in the map is used as it stands.
    return it == ctx.style_ids.end() ? std::string(id) : it->second;
}

// replaced at merge
void read_note_props(const El&, scribola_doc::section::NoteProps&, bool) {}

// replaced at merge
std::optional<std::string> import_media(ReadCtx&, const Rels&, std::string_view) { return std::nullopt; }

} // namespace scribola_docx::read
