#pragma once
// Full Unicode case mapping of one character, by ICU behind this header (no
// ICU type in it), for the readers, the layout, the engine and the UI kit that
// map characters one at a time.
#include <cstdint>
#include <string>

namespace core_base::text {

enum class Case : std::uint8_t { Upper, Lower };

// The full mapping of c taken on its own, without context: "ß" in upper case
// is "SS". `locale` is an ICU locale id ("" for the root locale; "tr" maps
// i to İ). A value that is no code point, or a mapping that ICU refuses,
// gives c itself.
std::u32string case_mapped(char32_t c, Case to, const char* locale = "");
// The same appended as UTF-8.
void append_case_mapped(std::string& out, char32_t c, Case to, const char* locale = "");

} // namespace core_base::text
