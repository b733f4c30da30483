#pragma once
// The general format switches of a field instruction: the number format a
// number field is shown in, and the letter case of any field's result.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scribola_doc/section.hpp"

namespace scribola_layout::fields {

enum class CaseSwitch : std::uint8_t { Upper, Lower, Caps, FirstCap };

// The number format named by the instruction's first recognised number
// switch; nothing when it names none.
std::optional<scribola_doc::NumFormat> format_switch(std::string_view instr);

// `value` written in `format`, with the instruction's case switches applied.
// Word formats above 999999 fall back to decimal digits.
std::string field_number(std::string_view instr, scribola_doc::NumFormat format, std::uint32_t value);

// The amount in words with the cents as a fraction ("five and 00/100");
// nothing below 0 or above 999,999.99.
std::optional<std::string> dollar_text(double amount);

// The result with the instruction's case switches applied in the order written.
std::string apply_case_switch(std::string_view instr, std::string result);

// Full Unicode case mappings of a text (root locale).
std::string upper_text(std::string_view text);
std::string lower_text(std::string_view text);

} // namespace scribola_layout::fields
