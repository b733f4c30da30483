#pragma once
// A whole, already trimmed text as a decimal floating-point number: digits,
// signs, points and exponents only, of any length. Colours and inline
// styles trim their own kinds of white space first.
#include <optional>
#include <string_view>

namespace scribola_formats {

std::optional<double> decimal_number(std::string_view s);

} // namespace scribola_formats
