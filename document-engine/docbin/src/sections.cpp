// The tables that cut the text into pieces: sections with their properties,
// header and footer story ranges, notes and bookmarks, and the two PLC readers.
#include <algorithm>
#include <array>
#include <optional>

#include "core_base/text.hpp"
#include "internal.hpp"

namespace scribola_docbin {

// Decodes the position tables of a document into plain vectors of character positions (CPs),
// ranges and marks. A PLC is a run of n + 1 CPs followed by n data records of one fixed size;
// plc_cps gives the CPs alone, plc_items the records too. Notes and bookmarks are built on
// plc_cps, while sections and story ranges read their bytes directly, sections also following an
// offset into the main stream to their properties. The functions share no state: they work from an
// offset fc and a byte count lcb, passed in or taken from the Fib, and a table out of bounds gives
// an empty or absent result.
std::optional<std::vector<std::uint32_t>> plc_cps(std::string_view table, std::uint32_t fc,
                                                  std::uint32_t lcb, std::uint32_t size) {
    if (lcb <= 3 || !bin::inside(table.size(), fc, lcb) ||
        std::uint64_t(lcb) < 2 * std::uint64_t(size) + 4)
        return std::nullopt;
    // The size check above keeps lcb - size from wrapping. With records of 2 bytes and lcb 16, n
    // is 14 / 6 = 2, and the loop reads the 3 CPs in the first 12 bytes.
    const std::uint64_t n = (std::uint64_t(lcb) - size) / (std::uint64_t(size) + 4);
    if (n > 10000)
        return std::nullopt;
    std::vector<std::uint32_t> out;
    // The second condition matters for a PLC without records: with size 0 and lcb 12, n comes out
    // as 3, and i = 3 would read 4 bytes past the table's 3 CPs.
    for (std::uint64_t i = 0; i <= n && 4 * i + 4 <= lcb; ++i)
        out.push_back(bin::u32(table, fc + 4 * i));
    return out;
}

// Pairs a record's starting CP with a view of its bytes. The views point into the table, so they
// are valid only as long as its bytes are.
std::vector<std::pair<std::uint32_t, std::string_view>>
plc_items(std::string_view table, std::uint32_t fc, std::uint32_t lcb, std::uint32_t size) {
    std::vector<std::pair<std::uint32_t, std::string_view>> out;
    // The test for lcb < 4 has to come before lcb - 4, which is unsigned and would wrap.
    if (!bin::inside(table.size(), fc, lcb) || lcb < 4 || lcb - 4 < std::uint64_t(size) + 4)
        return out;
    const std::uint64_t n = std::min<std::uint64_t>((lcb - 4) / (std::uint64_t(size) + 4), 10000);
    const std::string_view p = table.substr(fc, lcb);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t data = 4 * (n + 1) + size * i;
        if (!bin::fits(p, 4 * i, 4) || !bin::fits(p, data, size))
            continue;
        out.emplace_back(bin::u32(p, 4 * i), p.substr(data, size));
    }
    return out;
}

namespace sections {

using scribola_doc::section::SectionStart;

// Gives one Section per SED, in file order. A section whose properties cannot be reached is still
// added, with the default ones, so that its end still divides the text.
std::vector<Section> read_sections(const bin::Stream& wd, std::string_view table, std::uint32_t fc,
                                   std::uint32_t lcb) {
    std::vector<Section> out;
    if (!bin::inside(table.size(), fc, lcb) || lcb <= 4 || (lcb - 4) % 16 != 0)
        return out;
    const std::size_t n = std::min<std::size_t>((lcb - 4) / 16, 1024);
    const std::string_view plc = table.substr(fc, lcb);
    // The SEDs stand behind all the CPs the PLC holds, also when more
    // sections than are read: behind only the ones read, a file of more
    // sections would have its SEDs read from inside the CP array.
    const std::size_t all = (lcb - 4) / 16;
    for (std::size_t i = 0; i < n; ++i) {
        Section s;
        // CP i + 1 is where section i ends and the next begins; the start is not kept, as it is
        // the end of the section before.
        s.end = bin::u32(plc, 4 * (i + 1));
        // With 3 sections lcb is 52: 16 bytes of CPs, then three SEDs of 12 bytes, so that of
        // section 1 begins at 28. The offset of its properties stands 2 bytes into it.
        const std::uint64_t sed = 4 * (all + 1) + 12 * i;
        // Collected here and settled after all modifiers are read, because the values they depend
        // on may come in any order.
        bool orientation = false, restart = false;
        std::uint32_t start = 1;
        // Columns of unequal widths: each column's width and the room after
        // it, by column.
        bool even = true;
        std::array<std::optional<float>, 44> col_w{}, col_space{};
        if (bin::fits(plc, sed + 2, 4)) {
            const std::uint32_t sepx = bin::u32(plc, sed + 2);
            // The properties begin with their own byte count. A count that lies outside the stream
            // is taken as 0, which leaves the defaults.
            const std::uint64_t cb = wd.fits(sepx, 2) ? wd.u16(sepx) : 0;
            if (cb >= 2 && wd.fits(std::uint64_t(sepx) + 2, cb)) {
                auto& p = s.props;
                std::string scratch;
                const std::string_view grpprl = wd.slice(std::uint64_t(sepx) + 2, cb, scratch);
                fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& m) {
                    const std::string_view op = m.operand;
                    // Lengths are stored in twentieths of a point: 1440 becomes 72 points. Values
                    // are held within lo and hi, so a margin of -720 becomes 0, and an operand too
                    // short leaves the field as it was.
                    auto measure = [&](float& field, float lo, float hi) {
                        if (op.size() >= 2)
                            field = std::clamp(float(bin::i16(op, 0)) / 20.0f, lo, hi);
                    };
                    switch (m.code) {
                    case 0x3009: {
                        static constexpr SectionStart starts[5] = {
                            SectionStart::Continuous, SectionStart::NextColumn, SectionStart::NextPage,
                            SectionStart::EvenPage, SectionStart::OddPage};
                        const std::uint8_t v = bin::u8(op, 0);
                        p.start = v < 5 ? starts[v] : SectionStart::NextPage;
                        break;
                    }
                    case 0x300A:
                        p.title_page = bin::u8(op, 0) != 0;
                        break;
                    case 0x301D:
                        // Any other value leaves the orientation open, and the page's shape
                        // decides it below.
                        if (bin::u8(op, 0) == 1 || bin::u8(op, 0) == 2) {
                            p.landscape = bin::u8(op, 0) == 2;
                            orientation = true;
                        }
                        break;
                    case 0xB01F:
                        measure(p.page_w, 7.2f, 1584);
                        break;
                    case 0xB020:
                        measure(p.page_h, 7.2f, 1584);
                        break;
                    case 0x9023:
                        measure(p.margin_top, 0, 1584);
                        break;
                    case 0x9024:
                        measure(p.margin_bottom, 0, 1584);
                        break;
                    case 0xB021:
                        measure(p.margin_left, 0, 1584);
                        break;
                    case 0xB022:
                        measure(p.margin_right, 0, 1584);
                        break;
                    case 0xB017:
                        measure(p.header, 0, 1584);
                        break;
                    case 0xB018:
                        measure(p.footer, 0, 1584);
                        break;
                    case 0xB025:
                        measure(p.gutter, 0, 1584);
                        break;
                    // The page numbers: their form, and where a section
                    // that restarts them starts (1 unless it says). Left at
                    // the defaults, a section the file numbers in Roman
                    // numerals or letters would show other page numbers
                    // than the file gives.
                    case 0x300E: {
                        using F = scribola_doc::section::NumFormat;
                        static constexpr F forms[5] = {F::Decimal, F::UpperRoman, F::LowerRoman, F::UpperLetter,
                                                       F::LowerLetter};
                        const std::uint8_t v = bin::u8(op, 0);
                        p.page_num_format = v < 5 ? forms[v] : F::Decimal;
                        break;
                    }
                    case 0x3011:
                        restart = bin::u8(op, 0) != 0;
                        break;
                    case 0x501C:
                        // A negative start becomes 0 before the cast, which would otherwise turn
                        // it into a huge page number.
                        if (op.size() >= 2)
                            start = std::uint32_t(std::max<std::int16_t>(bin::i16(op, 0), 0));
                        break;
                    // The room between columns: left at the default, a
                    // section's columns would stand as far apart as the file
                    // does not say, and its text would flow at other widths.
                    case 0x900C:
                        measure(p.columns.space, 0, 1584);
                        break;
                    case 0x3005:
                        even = bin::u8(op, 0) != 0;
                        break;
                    case 0xF203:
                    case 0xF204:
                        // The operand is a column index counted from 0, then a length in
                        // twentieths of a point. The index is checked against the 44 entries of
                        // the arrays before it is used.
                        if (op.size() >= 3 && bin::u8(op, 0) < 44)
                            (m.code == 0xF203 ? col_w : col_space)[bin::u8(op, 0)] =
                                std::clamp(float(bin::i16(op, 1)) / 20.0f, 0.0f, 1584.0f);
                        break;
                    case 0x500B:
                        if (op.size() >= 2) {
                            const std::int16_t v = bin::i16(op, 0);
                            // The file stores the number of columns less one: 0 means 1 column, 43
                            // means 44. Values outside that range give 44, so that count never
                            // runs past col_w and col_space below.
                            p.columns.count = v >= 0 && v <= 43 ? std::uint32_t(v) + 1 : 44;
                        }
                        break;
                    default:
                        break;
                    }
                });
            }
        }
        // Columns not evenly spaced stand at the widths the file gives
        // each, when it gives every one; the room after a column it leaves
        // out is the section's.
        auto& cols = s.props.columns;
        // One width missing or 0 leaves widths empty. Widths below 18 points are raised, and the
        // last column has no room after it: widths 100, 10, 200 with room 36 given only after the
        // first and a section space of 18 become (100, 36), (18, 18), (200, 0).
        if (!even && cols.count >= 2 &&
            std::all_of(col_w.begin(), col_w.begin() + cols.count, [](const auto& w) { return w && *w > 0; }))
            for (std::uint32_t c = 0; c < cols.count; ++c)
                cols.widths.emplace_back(std::max(*col_w[c], 18.0f),
                                         c + 1 < cols.count ? col_space[c].value_or(cols.space) : 0.0f);
        // Done after the loop, when both page sizes are final; a square page counts as portrait.
        if (!orientation)
            s.props.landscape = s.props.page_w > s.props.page_h;
        // A start number without the restart modifier has no effect.
        if (restart)
            s.props.page_num_start = start;
        out.push_back(std::move(s));
    }
    return out;
}

// Turns neighbouring CPs into ranges, keeping one entry per pair, since a story is found by its
// place in the list. A bad pair therefore becomes an empty range and is not left out.
std::vector<std::pair<std::uint32_t, std::uint32_t>> story_ranges(std::string_view table,
                                                                  std::uint32_t fc,
                                                                  std::uint32_t lcb) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    if (!bin::inside(table.size(), fc, lcb))
        return out;
    const std::size_t count = std::min<std::size_t>(lcb / 4, 6151);
    std::uint32_t running = 0;
    // Written as j + 1 < count so that a table of no CPs does not wrap around; one CP alone gives
    // no range either.
    for (std::size_t j = 0; j + 1 < count; ++j) {
        const std::uint32_t a = bin::u32(table, fc + 4 * j), b = bin::u32(table, fc + 4 * (j + 1));
        // CPs 0, 10, 5, 20 give (0, 10), (10, 10), (5, 5): the second pair falls, and the third
        // begins before text already handed out.
        const std::uint32_t end = b < a || a < running ? a : b;
        out.emplace_back(a, end);
        running = std::max(running, end);
    }
    return out;
}

} // namespace sections

namespace notes {

// Joins references and note texts by index: reference i belongs to the text from CP i to CP i + 1
// of the text table.
std::vector<NoteRange> read_notes(std::string_view table, const Fib& fib, std::size_t ref_pair,
                                  std::size_t text_pair) {
    std::vector<NoteRange> out;
    auto pair_cps = [&](std::size_t pair, std::uint32_t size) -> std::optional<std::vector<std::uint32_t>> {
        // Pair p has its offset in word 2p and its byte count in word 2p + 1, so having the later
        // word is what is tested.
        if (!fib.has(2 * pair + 1))
            return std::nullopt;
        return plc_cps(table, fib.word(2 * pair), fib.word(2 * pair + 1), size);
    };
    const auto text = pair_cps(text_pair, 0);
    if (!text || text->size() < 2)
        return out;
    const auto refs = pair_cps(ref_pair, 2);
    if (!refs)
        return out;
    std::uint32_t last_end = 0;
    // A PLC of n references holds n + 1 CPs: the last closes the table and is
    // no reference. Taken as one, it would pair with the closing CPs of the
    // note texts and make a note out of the end of the notes story.
    for (std::size_t i = 0; i + 1 < refs->size(); ++i) {
        if (i + 1 >= text->size())
            break;
        const std::uint32_t s = (*text)[i], e = (*text)[i + 1];
        // Empty, falling and overlapping texts are dropped without moving last_end. The index
        // still advances, so later notes keep their own references: text CPs 0, 5, 5, 9 give notes
        // for references 0 and 2.
        if (s < e && s >= last_end) {
            out.push_back({(*refs)[i], s, e});
            last_end = e;
        }
    }
    return out;
}

// Reads the names first, then the start and end CPs, and returns two marks per bookmark in text
// order.
std::vector<std::pair<std::uint32_t, Mark>> parse_bookmarks(std::string_view table, const Fib& fib) {
    std::vector<std::pair<std::uint32_t, Mark>> out;
    std::vector<std::string> names;
    const std::uint32_t fc = fib.word(42), lcb = fib.has(43) ? fib.word(43) : 0;
    if (bin::inside(table.size(), fc, lcb) && lcb >= 2) {
        const std::string_view t = table.substr(fc, lcb);
        // 0xFFFF marks the form with 16-bit characters and lengths; its count and extra size then
        // stand 2 bytes later than in the 8-bit form.
        const bool extended = bin::u16(t, 0) == 0xFFFF;
        const std::size_t head = extended ? 6 : 4;
        const std::uint32_t count = extended ? bin::u16(t, 2) : bin::u16(t, 0);
        const std::uint32_t extra = extended ? bin::u16(t, 4) : bin::u16(t, 2);
        if (lcb >= head && count <= 10000) {
            std::uint64_t pos = head;
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint64_t cch = extended ? bin::u16(t, pos) : bin::u8(t, pos);
                const std::uint64_t hdr = extended ? 2 : 1;
                const std::uint64_t bytes = extended ? 2 * cch : cch;
                // A name cut off by the table's end stops the reading; the names before it are
                // kept, and the shortest list bounds the bookmarks below.
                if (!bin::fits(t, pos, hdr) || !bin::fits(t, pos + hdr, bytes + extra))
                    break;
                std::string name;
                // Only the first 40 units are kept, but pos moves on by the full length, or the
                // next name would be read from the middle of this one.
                for (std::uint64_t c = 0; c < std::min<std::uint64_t>(cch, 40); ++c) {
                    if (extended) {
                        const char16_t u = static_cast<char16_t>(bin::u16(t, pos + hdr + 2 * c));
                        // Units are converted one by one, so a surrogate pair becomes two
                        // replacement characters.
                        core_base::text::utf8_append(name, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
                    } else {
                        core_base::text::utf8_append(name, bin::cp1252(bin::u8(t, pos + hdr + c)));
                    }
                }
                names.push_back(std::move(name));
                pos += hdr + bytes + extra;
            }
        }
    }
    auto cps = [&](std::size_t word, std::uint32_t size) {
        if (!fib.has(word + 1))
            return std::vector<std::uint32_t>{};
        return plc_cps(table, fib.word(word), fib.word(word + 1), size).value_or(std::vector<std::uint32_t>{});
    };
    const auto starts = cps(44, 4);
    const auto ends = cps(46, 0);
    if (starts.empty() || ends.empty())
        return out;
    // The last CP of either table closes it and stands for no bookmark. The empty check above
    // keeps the subtractions from wrapping.
    const std::size_t n =
        std::min({names.size(), starts.size() - 1, ends.size() - 1, std::size_t(10000)});
    for (std::size_t i = 0; i < n; ++i) {
        // A bookmark with equal start and end is kept; it marks a point in the text.
        if (ends[i] < starts[i] || names[i].empty())
            continue;
        out.emplace_back(starts[i], Mark{true, names[i]});
        out.emplace_back(ends[i], Mark{false, names[i]});
    }
    // Builder::run moves through its bookmarks with an index that only goes forward, so an entry
    // out of order would be placed late. At one CP starts come before ends, which keeps a bookmark
    // of no length from closing before it opens.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.start && !b.second.start;
    });
    return out;
}

} // namespace notes
} // namespace scribola_docbin
