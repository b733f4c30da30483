// Single-byte code pages: their bytes decoded to and encoded from Unicode.
#include "scribola_doc/encoding.hpp"

#include "text/encoding_tables.hpp"

namespace scribola_doc::encoding {

namespace {

// Windows-1252's 0x80 to 0x9F; its undefined bytes stand for themselves.
constexpr char16_t CP1252_C1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F a byte is its own code point; inside, the table gives it, so 0x80 becomes
// U+20AC.
char32_t cp1252(std::uint8_t byte) {
    if (byte < 0x80)
        return byte;
    if (byte < 0xA0)
        return CP1252_C1[byte - 0x80];
    return byte;
}

bool dos(std::uint16_t cp) {
    return cp == 437 || cp == 737 || cp == 850 || cp == 852 || cp == 857 || cp == 866;
}

// Null when the page has no table, which from_table takes as a sign to use Windows-1252.
const detail::CodePageTable* table_of(std::uint16_t cp) {
    for (std::size_t i = 0; i < detail::CODE_PAGE_TABLE_COUNT; ++i)
        if (detail::CODE_PAGE_TABLES[i].code_page == cp)
            return &detail::CODE_PAGE_TABLES[i];
    return nullptr;
}

// The lower half is read as ASCII whatever the page, so the tables need just the upper 128 bytes.
char32_t from_table(std::uint16_t cp, std::uint8_t byte) {
    if (byte < 0x80)
        return byte;
    const auto* t = table_of(cp);
    if (!t)
        return cp1252(byte);
    // The row starts at byte 0x80, so 0xFF is read from index 127.
    char32_t c = t->high[byte - 0x80];
    // The tables hold scalar values only; a surrogate would not be one.
    return c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c;
}

} // namespace

// For the DOS pages this reads the byte as Windows-1252, even if they have a table; code_page_byte
// does use that table.
char32_t windows_byte(std::uint16_t code_page, std::uint8_t byte) {
    if (dos(code_page))
        return cp1252(byte);
    return from_table(code_page, byte);
}

char32_t code_page_byte(std::uint16_t code_page, std::uint8_t byte) {
    return from_table(code_page, byte);
}

// Tells by number alone and looks in no table, so true does not promise that table_of finds the
// page.
bool is_text_code_page(std::uint16_t cp) {
    switch (cp) {
    case 437:
    case 737:
    case 850:
    case 852:
    case 857:
    case 866:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 10000:
        return true;
    default:
        return cp >= 1250 && cp <= 1258;
    }
}

} // namespace scribola_doc::encoding
