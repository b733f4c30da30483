#pragma once
// Numbers written the way a language writes them: decimal comma or point,
// digit groups, currency signs and codes, percent and minus signs.
#include <optional>
#include <string>
#include <string_view>

namespace scribola_doc::locale_number {

// "," or "." for a language tag ("de-CH", "es-419", "pt_BR"); absent or
// empty reads as a point language.
char decimal_separator(std::optional<std::string_view> tag);

// The number the text writes in that language's form; nothing when it is
// not one (exponents, brackets and trailing minus signs are not read).
std::optional<double> parse_number(std::string_view text, std::optional<std::string_view> tag);

// Whole numbers plainly, others with two decimals, in the language's
// decimal separator and without groups; "0" for infinities and NaN.
std::string format_number(std::optional<std::string_view> tag, double value);

// The text without currency signs, a three-letter code before it and a short
// unit word after it ("USD 12.50", "12,50 EUR", "5 kr.").
std::string_view strip_currency(std::string_view text);

} // namespace scribola_doc::locale_number
