// The summary-information property set: title, author and the like into
// the document's core properties.
#include <cstring>

#include "core_base/text.hpp"
#include "core_cfb/cfb.hpp"
#include "scribola_doc/encoding.hpp"
#include "internal.hpp"

namespace scribola_docbin {

namespace {

// Fetches the summary stream from the compound file and turns its first property section into core
// properties. summary_from_stream checks the header and the section's bounds before anything is
// looked up, and property_bytes relies on those checks when it walks the directory. The code page
// is read ahead of the texts, since it decides how their bytes are decoded. A broken header or
// section gives no result at all, while a missing or unreadable text just leaves its field empty.
constexpr std::uint64_t SUMMARY_LIMIT = 2097152;

// The bytes of one property value, or nothing.
std::optional<std::string_view> property_bytes(std::string_view section, std::uint32_t id) {
    const std::uint32_t count = bin::u32(section, 4);
    const std::uint32_t size = bin::u32(section, 0);
    std::optional<std::uint32_t> offset;
    for (std::uint32_t i = 0; i < count; ++i)
        if (bin::u32(section, 8 + 8 * std::uint64_t(i)) == id) {
            offset = bin::u32(section, 12 + 8 * std::uint64_t(i));
            break;
        }
    // A value cannot start inside the directory: with 3 properties the lowest offset accepted is
    // 32.
    if (!offset || *offset < 8 * std::uint64_t(count) + 8 || *offset % 4 != 0)
        return std::nullopt;
    // The directory gives no lengths, so a value ends at the nearest higher offset, whatever the
    // order of the pairs, or at the section's end. With offsets 48, 72 and 60, the value at 48 has
    // 12 bytes.
    std::uint32_t end = size;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t o = bin::u32(section, 12 + 8 * std::uint64_t(i));
        if (o > *offset && o < end)
            end = o;
    }
    if (end < *offset || end > section.size())
        return std::nullopt;
    return section.substr(*offset, end - *offset);
}

std::string decode_codepage(std::string_view bytes, std::uint32_t cp) {
    if (cp == 65001)
        return core_base::text::utf8_lossy(bytes);
    // Any other code page gives empty text rather than wrongly decoded characters.
    if (cp != 874 && (cp < 1250 || cp > 1258))
        return {};
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        core_base::text::utf8_append(out, scribola_doc::encoding::windows_byte(static_cast<std::uint16_t>(cp),
                                                                               static_cast<std::uint8_t>(c)));
    return out;
}

std::string summary_string(std::string_view section, std::uint32_t codepage, std::uint32_t id) {
    const auto v = property_bytes(section, id);
    if (!v || v->size() < 8)
        return {};
    const std::uint32_t type = bin::u32(*v, 0);
    if (type != 30 && type != 31)
        return {};
    // Type 30 counts bytes and type 31 counts two-byte units. Doubling in 64 bits keeps a huge
    // count from wrapping round to a small length that would pass the next check.
    const std::uint64_t len = type == 30 ? bin::u32(*v, 4) : 2 * std::uint64_t(bin::u32(*v, 4));
    if (len > 65536 || 8 + len > v->size())
        return {};
    const std::string_view body = v->substr(8, static_cast<std::size_t>(len));
    // Under code page 1200 even type 30 holds UTF-16, so it goes on to the decoding below, where
    // its byte count may turn out odd.
    if (type == 30 && codepage != 1200) {
        // With no zero byte, find gives npos and substr keeps the whole body.
        const std::size_t zero = body.find('\0');
        return decode_codepage(body.substr(0, zero), codepage);
    }
    if (body.size() % 2 != 0)
        return {};
    return bin::utf16le_text(body, body.size() / 2, true);
}

} // namespace

std::optional<scribola_doc::CoreProps> summary_from_stream(std::string_view s) {
    static constexpr unsigned char FMTID[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    // The order matters: the first size test covers the 16 bytes compared at 28, and the last one
    // covers the section offset read at 44.
    if (s.size() <= 43 || bin::u16(s, 0) != 0xFFFE ||
        std::memcmp(s.data() + 28, FMTID, 16) != 0 || bin::u32(s, 24) == 0 || bin::u16(s, 2) >= 2 ||
        s.size() <= 47)
        return std::nullopt;
    const std::uint32_t off = bin::u32(s, 44);
    if (off <= 47 || off % 4 != 0 || !bin::fits(s, off, 4))
        return std::nullopt;
    const std::uint32_t size = bin::u32(s, off);
    if (!bin::fits(s, off, size) || size < 8 || !bin::fits(s, off, 8))
        return std::nullopt;
    const std::uint32_t count = bin::u32(s, std::uint64_t(off) + 4);
    // This is what lets property_bytes read each pair without a check of its own. The cap on the
    // count also bounds its walks, which are repeated for each property.
    if (count > 4096 || size < 8 * std::uint64_t(count) + 8)
        return std::nullopt;
    // Property offsets count from the section's start, not the stream's.
    const std::string_view section = s.substr(off, size);
    std::uint32_t codepage = 1252;
    if (auto v = property_bytes(section, 1); v && v->size() >= 4) {
        const std::uint32_t type = bin::u32(*v, 0);
        // Read as unsigned, so the bytes E9 FD give 65001 and not a negative number. Without a
        // usable property 1 the texts are taken as 1252.
        if ((type == 2 || type == 3) && v->size() >= 6)
            codepage = bin::u16(*v, 4);
    }
    scribola_doc::CoreProps core;
    core.title = summary_string(section, codepage, 2);
    core.subject = summary_string(section, codepage, 3);
    core.creator = summary_string(section, codepage, 4);
    core.keywords = summary_string(section, codepage, 5);
    core.description = summary_string(section, codepage, 6);
    core.last_modified_by = summary_string(section, codepage, 8);
    // The revision is stored as text. One that does not parse, or does not fit 32 bits, leaves the
    // field as it was.
    const std::string rev = summary_string(section, codepage, 9);
    if (auto n = core_base::text::plus_digits(rev); n && *n <= UINT32_MAX)
        core.revision = static_cast<std::uint32_t>(*n);
    if (auto v = property_bytes(section, 12))
        core.created = filetime_text(*v).value_or("");
    if (auto v = property_bytes(section, 13))
        core.modified = filetime_text(*v).value_or("");
    return core;
}

std::optional<scribola_doc::CoreProps> read_summary_info(const core_cfb::File& file) {
    // The escape ends after 05 because "S" is no hexadecimal digit; a name starting with A to F
    // would be swallowed into it.
    auto r = file.read("\x05SummaryInformation", SUMMARY_LIMIT);
    if (!r.ok())
        return std::nullopt;
    return summary_from_stream(r.value());
}

} // namespace scribola_docbin
