// Border styles read from their file names, and the enclosure styles of
// the enclose-characters field.
#include "scribola_doc/border_style.hpp"

#include <string>

#include "core_base/text.hpp"

namespace scribola_doc {

namespace props {

// Matching is exact and case-sensitive. Several names share one style where no closer one exists,
// so "dotDotDash" becomes DotDash.
BorderStyle border_style_from_ooxml(std::string_view v) {
    if (v == "nil" || v == "none")
        return BorderStyle::None;
    if (v == "double")
        return BorderStyle::Double;
    if (v == "dotted")
        return BorderStyle::Dotted;
    if (v == "dashed" || v == "dashSmallGap")
        return BorderStyle::Dashed;
    if (v == "thick")
        return BorderStyle::Thick;
    if (v == "triple")
        return BorderStyle::Triple;
    if (v == "dotDash" || v == "dotDotDash")
        return BorderStyle::DotDash;
    if (v == "wave" || v == "doubleWave")
        return BorderStyle::Wave;
    // Any other name, including an empty one, still gives a visible single line instead of no
    // border.
    return BorderStyle::Single;
}

} // namespace props

namespace eq {

// Surrounding white space and ASCII case are ignored, so " Shrink " is accepted. Unknown text
// gives nullopt, leaving the choice of default to the caller.
std::optional<EncloseStyle> parse_enclose_style(std::string_view text) {
    std::string t(core_base::text::trim_white_space(text));
    for (char& c : t)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (t == "shrink")
        return EncloseStyle::Shrink;
    if (t == "enlarge")
        return EncloseStyle::Enlarge;
    return std::nullopt;
}

} // namespace eq

} // namespace scribola_doc
