#pragma once
// Value readers that fix how the side-format code reads numbers, flags,
// date fields, colour components and style names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scribola_formats/model.hpp"

namespace scribola_formats::sheet {

// The leading ASCII digits of the text ("15" of "15T10:30").
std::string_view leading_digits(std::string_view text);
// Trimmed, an optional "+", ASCII digits only, fitting the width.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
// "true" in any case, or exactly "1".
bool parse_flag(std::string_view text);

} // namespace scribola_formats::sheet

namespace scribola_formats::rtf {

// The decimal value of text[start, end): digits only, not empty, 32 bits.
std::optional<std::uint32_t> date_field(std::string_view text, std::size_t start, std::size_t end);
// The decimal value of the len bytes at `at`: an optional "+" and ASCII
// digits, no blank; nothing when the text ends before them.
std::optional<std::uint32_t> number_field(std::string_view text, std::size_t at, std::size_t len);

} // namespace scribola_formats::rtf

namespace scribola_formats::model {

// A fraction ("50%" or "0.5") clamped to 0..1.
std::optional<double> color_component(std::string_view text);
// Whether a style name names code ("Source Code", "HTML Preformatted" ...).
bool is_code_style(std::string_view name);
// Whether the block is, or a table block holds within eight table levels, a
// paragraph of the kind (and, for headings, of the level).
bool block_has_kind(const FBlock &block, ParaKind kind, std::uint8_t level, std::size_t depth);

} // namespace scribola_formats::model
