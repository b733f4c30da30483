// The reader's error texts, its byte helpers and the File Information Block.
#include <cinttypes>

#include "core_base/text.hpp"
#include "internal.hpp"

namespace scribola_docbin {

// The two password kinds use fixed texts and ignore detail. Malformed leaves the switch for the
// final return, which also covers a kind not listed.
std::string DocbinError::text() const {
    switch (kind) {
    case Kind::NotCompoundFile:
        return "not a Word document (compound file): " + detail;
    case Kind::NotWordDocument:
        return "not a Word 97-2003 document: " + detail;
    case Kind::PasswordRequired:
        return std::string(PASSWORD_REQUIRED_TEXT);
    case Kind::WrongPassword:
        return std::string(WRONG_PASSWORD_TEXT);
    case Kind::Encrypted:
        return "encrypted document: " + detail;
    case Kind::LimitExceeded:
        return "limit exceeded: " + detail;
    case Kind::Malformed:
        break;
    }
    return "malformed document: " + detail;
}

namespace bin {

// Takes whole 16-bit units, so an odd last byte is ignored: 41 00 42 gives "A". max_units counts
// units, not characters, and a surrogate pair uses two.
std::string utf16le_text(std::string_view bytes, std::size_t max_units, bool stop_at_zero) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size() && units.size() < max_units; i += 2) {
        const char16_t u = static_cast<char16_t>(u16(bytes, i));
        if (u == 0 && stop_at_zero)
            break;
        units.push_back(u);
    }
    return core_base::text::utf16_to_utf8(units);
}

// width is a minimum, padded with zeros: 0xC1 at width 4 gives 00C1. A longer value is not cut to
// it.
std::string hex_upper(std::uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*" PRIX32, width, v);
    return buf;
}

} // namespace bin

namespace {

struct NfibMinimum {
    std::uint16_t nfib, min;
};
// Smallest number of fc/lcb pairs accepted for each listed nfib; 0x00C1 needs 0x5D, or 93. Other
// nfib values have no minimum.
constexpr NfibMinimum NFIB_MINIMA[] = {
    {0x00C1, 0x005D}, {0x00D9, 0x006C}, {0x0101, 0x0088}, {0x010C, 0x00A4}, {0x0112, 0x00B7}};

// The stored count is signed. A negative one reads as 0 instead of wrapping to billions and
// tripping the character limit.
std::uint32_t count_at(std::string_view wd, std::size_t off) {
    const std::int32_t v = bin::i32(wd, off);
    return v < 0 ? 0 : static_cast<std::uint32_t>(v);
}

} // namespace

std::string fib_head(const bin::Stream& wd) {
    // The FIB ends with its fc/lcb pairs, counted by the word at byte 152.
    return wd.copy(0, 154 + 8 * std::uint64_t(wd.u16(152)));
}

// Checks run from identity to layout to size, and the pairs are read only once the stream is known
// to hold them. A failed check returns an error, never a partly filled Fib.
Result<Fib> read_fib(std::string_view wd) {
    if (wd.size() <= 151)
        return core_base::err(
            DocbinError::not_word("WordDocument stream is " + std::to_string(wd.size()) + " bytes"));
    const std::uint16_t ident = bin::u16(wd, 0);
    if (ident == 0xA5DC)
        return core_base::err(
            DocbinError::not_word("Word 6.0/95 format, only Word 97-2003 is supported"));
    if (ident != 0xA5EC)
        return core_base::err(DocbinError::not_word("magic 0x" + bin::hex_upper(ident, 4) +
                                                    ", expected 0x" + bin::hex_upper(0xA5EC, 4)));
    // The two fixed counts are what make the fixed offsets below valid: 14 words after byte 34 end
    // at 62, and 22 double words after byte 64 end at 152.
    const std::uint16_t csw = bin::u16(wd, 32);
    if (csw != 14)
        return core_base::err(DocbinError::not_word("csw is 0x" + bin::hex_upper(csw, 4)));
    const std::uint16_t cslw = bin::u16(wd, 62);
    if (cslw != 22)
        return core_base::err(DocbinError::not_word("cslw is 0x" + bin::hex_upper(cslw, 4)));
    Fib fib;
    fib.ccp_text = count_at(wd, 76);
    fib.ccp_ftn = count_at(wd, 80);
    fib.ccp_hdd = count_at(wd, 84);
    fib.ccp_atn = count_at(wd, 92);
    fib.ccp_edn = count_at(wd, 96);
    fib.ccp_txbx = count_at(wd, 100);
    fib.ccp_hdr_txbx = count_at(wd, 104);
    // Added in 64 bits, since seven counts of up to 2^31 - 1 each would overflow 32. A total of
    // exactly 100000000 still passes.
    const std::uint64_t sum = std::uint64_t(fib.ccp_text) + fib.ccp_ftn + fib.ccp_hdd +
                              fib.ccp_atn + fib.ccp_edn + fib.ccp_txbx + fib.ccp_hdr_txbx;
    if (sum > 100000000)
        return core_base::err(
            DocbinError::limit("document claims " + std::to_string(sum) + " characters"));
    const std::uint16_t cb = static_cast<std::uint16_t>(bin::u8(wd, 152) | (bin::u8(wd, 153) << 8));
    if (cb == 0)
        return core_base::err(DocbinError::not_word("empty RgFcLcb"));
    const std::uint16_t nfib = bin::u16(wd, 2);
    for (const auto& m : NFIB_MINIMA)
        if (m.nfib == nfib && cb < m.min)
            return core_base::err(DocbinError::not_word("cbRgFcLcb is 0x" + bin::hex_upper(cb, 4) +
                                                        " for nFib 0x" + bin::hex_upper(nfib, 4)));
    if (wd.size() < 154 + 8 * std::uint64_t(cb))
        return core_base::err(DocbinError::not_word("truncated RgFcLcb"));
    // Pairs are stored flat: pair n has its offset at index 2n and its length at 2n + 1. Pair 1
    // therefore comes from bytes 162 and 166.
    fib.fc_lcb.resize(2 * std::size_t(cb));
    for (std::size_t i = 0; i < fib.fc_lcb.size(); ++i)
        fib.fc_lcb[i] = bin::u32(wd, 154 + 4 * i);
    // This bit tells which of the two table streams, 0Table or 1Table, belongs to the document.
    fib.which_table = (bin::u16(wd, 10) & 0x0200) != 0;
    return fib;
}

// Expects a typed property value: type 64 (FILETIME), then the low and high halves of a count of
// 100 ns steps since 1601. Another type, a short value or a time before 1970 gives no text.
std::optional<std::string> filetime_text(std::string_view value) {
    if (value.size() < 12 || bin::u32(value, 0) != 64)
        return std::nullopt;
    const std::uint64_t ft = std::uint64_t(bin::u32(value, 4)) | (std::uint64_t(bin::u32(value, 8)) << 32);
    constexpr std::uint64_t EPOCH = 116444736000000000ULL;
    // Also keeps the unsigned subtraction below from wrapping.
    if (ft < EPOCH)
        return std::nullopt;
    const std::uint64_t secs = (ft - EPOCH) / 10000000ULL;
    std::int64_t days = static_cast<std::int64_t>(secs / 86400);
    const std::uint64_t sod = secs % 86400;
    // Days since 1970-01-01 into a proleptic Gregorian date.
    days += 719468;
    // An era is 400 years, or 146097 days. For 1970-01-01, days is 719468: era 4, doe 135080, yoe
    // 369, so y starts as 1969 and doy is 306.
    const std::int64_t era = days / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March as 0, so 10 and 11 are January and February and belong to the next
    // calendar year. In the example mp 10 gives month 1, day 1, and y becomes 1970.
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02u:%02u:%02uZ", y, m,
                  d, unsigned(sod / 3600), unsigned(sod / 60 % 60), unsigned(sod % 60));
    return std::string(buf);
}

} // namespace scribola_docbin
