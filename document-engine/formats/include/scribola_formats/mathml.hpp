#pragma once
// MathML: equations written as presentation MathML, with their linear text
// kept as an annotation so that a reader of our own output takes the
// equation back unchanged.
#include <string>
#include <string_view>

namespace scribola_formats::mathml {

inline constexpr std::string_view NAMESPACE = "http://www.w3.org/1998/Math/MathML";

// One math element for an equation in the linear format.
std::string linear_to_mathml(std::string_view linear, bool display);

} // namespace scribola_formats::mathml
