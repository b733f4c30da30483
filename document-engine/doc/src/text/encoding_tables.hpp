#pragma once
// The byte tables of the single-byte code pages (generated, see
// data/code_pages.py).
#include <cstddef>
#include <cstdint>

namespace scribola_doc::encoding::detail {

struct CodePageTable {
    std::uint16_t code_page;
    char16_t high[128]; // bytes 0x80 to 0xFF
};

extern const CodePageTable CODE_PAGE_TABLES[];
extern const std::size_t CODE_PAGE_TABLE_COUNT;

} // namespace scribola_doc::encoding::detail
