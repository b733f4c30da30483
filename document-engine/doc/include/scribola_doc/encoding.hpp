#pragma once
// Single bytes of the code pages older document formats name, as Unicode
// characters. One way only: byte to character.
#include <cstdint>

namespace scribola_doc::encoding {

// A byte in a Windows code page: below 0x80 the same character; the Windows
// tables (874, 1250, 1251, 1253 to 1258, Mac Roman 10000) where the code page
// has one; else as Windows-1252. Undefined bytes give U+FFFD.
char32_t windows_byte(std::uint16_t code_page, std::uint8_t byte);

// The same, where the DOS code pages (437, 737, 850, 852, 857, 866) also use
// their own tables.
char32_t code_page_byte(std::uint16_t code_page, std::uint8_t byte);

// Whether the number names a text code page (the multi-byte ones included,
// though they are not decoded here).
bool is_text_code_page(std::uint16_t code_page);

} // namespace scribola_doc::encoding
