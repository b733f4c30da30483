// The piece table (Clx), the two bin tables that lead to the formatting pages,
// the character-property lookup in a CHPX page and the font names.
#include <algorithm>

#include "core_base/text.hpp"

#include "internal.hpp"

namespace scribola_docbin {

// Turns the raw tables of the Table stream into lookups that lead from a character position to its
// text and character formatting. read_clx builds the PieceTable, whose piece_of finds the piece
// holding a position and whose fc_of turns that position into a byte offset. chpx_at takes such an
// offset, finds its page through a BinTable made by read_bin_table, and returns the property bytes
// of the run there. A broken piece table is an error, while lookups that find nothing return an
// empty result and read_font_names keeps whatever it could read.
std::optional<std::size_t> PieceTable::piece_of(std::uint32_t cp) const {
    if (pieces.empty() || cps.size() < pieces.size() + 1 || cp < cps.front() || cp >= cps.back())
        return std::nullopt;
    // The closing boundary is left out of the search, so the index found is below the piece count.
    // With cps 0, 5, 5, 9 and cp 5 the search passes both fives and gives piece 2, not the empty
    // piece 1.
    const auto it = std::upper_bound(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(pieces.size()), cp);
    std::size_t i = static_cast<std::size_t>(it - cps.begin()) - 1;
    // Empty pieces share a boundary with the next one; the last of them holds cp.
    if (cp >= cps[i + 1])
        return std::nullopt;
    return i;
}

// Yields 0 for a position in no piece and UINT32_MAX for an offset too large for 32 bits.
std::uint32_t PieceTable::fc_of(std::uint32_t cp) const {
    const auto i = piece_of(cp);
    if (!i)
        return 0;
    const piece::Pcd& p = pieces[*i];
    // A compressed piece stores twice its byte offset and holds one byte per character, so both
    // kinds can count in steps of two and the compressed one is halved at the end. With fc 2048
    // and a position 3 into the piece, pos is 2054: byte 2054 if uncompressed, 1027 if compressed.
    const std::uint64_t pos = std::uint64_t(p.fc) + 2 * std::uint64_t(cp - cps[*i]);
    const std::uint64_t fc = p.compressed ? pos >> 1 : pos;
    return fc > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(fc);
}

// Walks any number of Prc items (type 1) until the single Pcdt (type 2), which ends the read. Any
// other type, or running out of bytes first, is an error.
Result<PieceTable> read_clx(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    if (!bin::inside(table.size(), fc, lcb))
        return core_base::err(DocbinError::malformed("Clx at " + std::to_string(fc) + "+" +
                                                     std::to_string(lcb) +
                                                     " is outside the Table stream"));
    const std::string_view clx = table.substr(fc, lcb);
    PieceTable out;
    std::uint64_t pos = 0;
    for (;;) {
        if (pos >= clx.size())
            return core_base::err(DocbinError::malformed("Clx ends before the Pcdt"));
        const std::uint8_t clxt = bin::u8(clx, pos);
        if (clxt == 1) {
            if (pos + 3 > clx.size())
                return core_base::err(DocbinError::malformed("truncated Prc"));
            const std::uint16_t cb = bin::u16(clx, pos + 1);
            if (bin::fits(clx, pos + 3, cb) && out.prcs.size() < 1000000)
                out.prcs.emplace_back(clx.substr(pos + 3, cb));
            // The position moves on even when the Prc was not stored. It is 64 bits wide, so
            // adding lengths from the file cannot wrap past the bounds checks.
            pos += 3 + std::uint64_t(cb);
            if (pos >= clx.size())
                return core_base::err(DocbinError::malformed("Clx ends before the Pcdt"));
            continue;
        }
        if (clxt != 2)
            return core_base::err(
                DocbinError::malformed("unexpected Clx item 0x" + bin::hex_upper(clxt, 2)));
        if (pos + 5 > clx.size())
            return core_base::err(DocbinError::malformed("truncated Pcdt"));
        const std::uint32_t plc = bin::u32(clx, pos + 1);
        if (pos + plc + 5 > clx.size())
            return core_base::err(DocbinError::malformed("PlcPcd is outside the Clx"));
        // The PlcPcd is n + 1 four-byte positions followed by n eight-byte records, hence 4 + 12 n
        // bytes; 28 bytes means 2 pieces.
        if (plc < 4 || (plc - 4) % 12 != 0)
            return core_base::err(DocbinError::malformed("PlcPcd is " + std::to_string(plc) + " bytes"));
        const std::uint32_t n = (plc - 4) / 12;
        // At most 999,999 pieces: a PlcPcd of 1,000,000 (12,000,004 bytes)
        // is already refused.
        if (plc > 11999999)
            return core_base::err(
                DocbinError::limit("piece table has " + std::to_string(n) + " pieces"));
        const std::string_view p = clx.substr(pos + 5, plc);
        // The sizes above are exact, so both arrays lie inside the PlcPcd.
        out.cps.resize(std::size_t(n) + 1);
        std::uint32_t prev = 0;
        for (std::size_t i = 0; i <= n; ++i) {
            std::uint32_t cp = bin::u32(p, 4 * i);
            // piece_of searches by bisection and needs positions that never fall. A lower one is
            // raised to its predecessor: 0, 10, 7, 12 becomes 0, 10, 10, 12, leaving piece 1
            // empty.
            if (i > 0 && cp < prev)
                cp = prev;
            out.cps[i] = prev = cp;
        }
        out.pieces.resize(n);
        const std::size_t base = 4 * (std::size_t(n) + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t w = bin::u32(p, base + 8 * i + 2);
            // The low 30 bits are the offset and bit 30 marks compression: 0x40000800 gives fc
            // 0x800, compressed.
            out.pieces[i] = {w & 0x3FFFFFFF, (w & 0x40000000) != 0, bin::u16(p, base + 8 * i + 6)};
        }
        return out;
    }
}

Result<BinTable> read_bin_table(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    BinTable out;
    // Tested before the bounds, so a table of length 0 gives an empty BinTable, not an error,
    // wherever its fc points.
    if (lcb < 4 || (lcb - 4) % 8 != 0)
        return out;
    if (!bin::inside(table.size(), fc, lcb))
        return core_base::err(DocbinError::malformed("bin table outside the Table stream"));
    const std::uint32_t n = (lcb - 4) / 8;
    if (lcb > 800004)
        return core_base::err(DocbinError::limit("bin table has " + std::to_string(n) + " entries"));
    // The size is exactly 4 + 8 n and lies inside the Table stream, so both
    // the FC array and the page numbers fit: neither can be cut short.
    const std::string_view b = table.substr(fc, lcb);
    out.fcs.resize(std::size_t(n) + 1);
    for (std::size_t i = 0; i <= n; ++i)
        out.fcs[i] = bin::u32(b, 4 * i);
    out.pns.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.pns[i] = bin::u32(b, 4 * (std::size_t(n) + 1) + 4 * i) & 0x3FFFFF;
    return out;
}

std::string_view chpx_at(const BinTable& bins, const bin::Stream& wd, std::uint32_t fc, FcSpan* span) {
    // Where nothing can be said of the neighbours, the span is the one position.
    if (span)
        *span = {fc, fc == UINT32_MAX ? fc : fc + 1};
    if (bins.fcs.empty() || fc < bins.fcs.front())
        return {};
    const auto next = std::upper_bound(bins.fcs.begin(), bins.fcs.end(), fc);
    const std::size_t i = static_cast<std::size_t>(next - bins.fcs.begin()) - 1;
    // An offset at or past the last boundary belongs to no page.
    if (i >= bins.pns.size())
        return {};
    const std::uint32_t pn = bins.pns[i];
    if (pn >= 0x800000 || !wd.fits(std::uint64_t(pn) * 512, 512))
        return {};
    const std::string_view page = wd.page(std::uint64_t(pn) * 512);
    // With 101 runs the offsets take 408 bytes and the one-byte entries 101 more, 509 in all,
    // which stays clear of the count in byte 511.
    const std::uint32_t crun = std::min<std::uint32_t>(bin::u8(page, 511), 101);
    // Scanning from the back finds the last run that starts at or before fc.
    for (std::uint32_t r = crun; r-- > 0;) {
        const std::uint32_t first = bin::u32(page, 4 * r);
        if (first > fc)
            continue;
        const std::size_t at = 4 * (std::size_t(crun) + 1) + r;
        if (at > 511)
            return {};
        // The run ends at the next run's start, and never past this page's
        // part of the bin table.
        std::uint32_t lim = bin::u32(page, 4 * (r + 1));
        if (next != bins.fcs.end())
            lim = std::min(lim, *next);
        // The span is cut to the part of the run this bin entry covers: a run from 900 to 1600
        // under an entry from 1000 to 1500 gives 1000 to 1500. A run that ends at or before fc
        // leaves the one-position span.
        if (span && lim > fc)
            *span = {std::max(first, bins.fcs[i]), lim};
        const std::uint8_t rgb = bin::u8(page, at);
        // Zero means the run has no properties of its own; the span still covers the run.
        if (rgb == 0)
            return {};
        const std::size_t off = 2 * std::size_t(rgb);
        const std::uint8_t cb = bin::u8(page, off);
        // The entry may reach the page's last byte but not pass it: at off 500 a cb of 11 fits and
        // 12 does not. On failure the span shrinks back to one position.
        if (off + cb >= 512) {
            if (span)
                *span = {fc, fc == UINT32_MAX ? fc : fc + 1};
            return {};
        }
        return page.substr(off + 1, cb);
    }
    return {};
}

Fonts read_font_names(std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
    Fonts out;
    if (!bin::inside(table.size(), fc, lcb) || lcb < 2)
        return out;
    const std::string_view t = table.substr(fc, lcb);
    const std::uint16_t w = bin::u16(t, 0);
    // A first word of 0xFFFF marks the extended layout, where the count moves to the second word
    // and each length is a two-byte count of two-byte units. Otherwise that word is the count
    // itself and lengths are single bytes.
    const bool extended = w == 0xFFFF;
    std::uint32_t count = 0, extra = 0;
    std::uint64_t pos = 0;
    if (!extended) {
        count = w;
        extra = lcb > 3 ? bin::u16(t, 2) : 0;
        pos = 4;
    } else {
        if (lcb < 4)
            return out;
        count = bin::u16(t, 2);
        extra = lcb >= 6 ? bin::u16(t, 4) : 0;
        pos = 6;
    }
    count = std::min<std::uint32_t>(count, 1024);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint64_t len = 0;
        if (extended) {
            if (!bin::fits(t, pos, 2))
                break;
            len = 2 * std::uint64_t(bin::u16(t, pos));
            pos += 2;
        } else {
            if (pos >= t.size())
                break;
            len = bin::u8(t, pos);
            pos += 1;
        }
        const std::string_view entry = bin::slice(t, pos, len);
        const std::string_view name = bin::slice(entry, 39, entry.size());
        std::string text = bin::utf16le_text(name, 64, true);
        // A name that decodes to nothing but control characters is read again as single cp1252
        // bytes, up to the first zero or 64 bytes.
        bool controls = !text.empty();
        for (unsigned char c : text)
            if (!(c < 0x20 || c == 0x7F))
                controls = false;
        if (controls) {
            text.clear();
            for (std::size_t i = 0; i < name.size() && i < 64; ++i) {
                const auto b = static_cast<std::uint8_t>(name[i]);
                if (b == 0)
                    break;
                core_base::text::utf8_append(text, bin::cp1252(b));
            }
        }
        // An empty name is stored too, so that entry k stays at index k.
        out.push_back(std::move(text));
        // Saturating sums keep pos from wrapping back into the table; a position past the end
        // stops the loop with the names read so far.
        pos = bin::sat_add64(bin::sat_add64(pos, len), extra);
    }
    return out;
}

} // namespace scribola_docbin
