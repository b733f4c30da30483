#pragma once
// Line styles read from outside names: a border's style from its Office Open
// XML value, and the style of an enclosed character from a command argument.
#include <cstdint>
#include <optional>
#include <string_view>

#include "scribola_doc/props.hpp"

namespace scribola_doc {

namespace props {
// The border style a val attribute names; every unknown value (art borders,
// the empty text) reads as single. Exact and case-sensitive.
BorderStyle border_style_from_ooxml(std::string_view value);
} // namespace props

namespace eq {
// How an enclosure meets the characters it encloses.
enum class EncloseStyle : std::uint8_t { Shrink, Enlarge };
// "shrink" or "enlarge", trimmed and in any ASCII case; nothing otherwise.
std::optional<EncloseStyle> parse_enclose_style(std::string_view text);
} // namespace eq

} // namespace scribola_doc
