// Plain text: decoding by mark, zero-byte census, UTF-8 or a guessed legacy
// code page; the text check of unrecognised files; import and export.
#include "scribola_formats/txt.hpp"

#include <memory>
#include <optional>

#include <unicode/ucsdet.h>

#include "core_base/text.hpp"
#include "shared/encodings.hpp"
#include "scribola_doc/document.hpp"

namespace scribola_formats::txt {

namespace {

namespace text = core_base::text;

// Turns the bytes of a plain text file into a document and a document back into plain text. Import
// decodes the bytes to UTF-8, normalises line ends, drops control characters and hands the result
// to the document model. Decoding tries a byte order mark, then the pattern of zero bytes, then
// strict UTF-8, and asks the ICU detector last. The text check shares the mark and zero-byte tests
// but decodes nothing. Export walks the blocks recursively into a list of lines and joins them.
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// UTF-16 without a mark: one set of byte positions nearly free of zero
// bytes while at least four in ten of the other set are zero.
enum class Census { None, Little, Big };
Census zero_census(std::string_view bytes) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 512);
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] == 0)
            ++((i % 2 == 0) ? even : odd);
    // Even and odd positions number n / 2 each, so the tests ask for under a tenth zeros on one
    // side and at least four tenths on the other. With n = 512 that is at most 25 even zeros and
    // at least 103 odd ones. Latin text in little-endian UTF-16 has its zero high bytes at odd
    // positions.
    if (10 * even < n / 2 && 10 * odd >= 2 * n)
        return Census::Little;
    if (10 * even >= 2 * n && 10 * odd < n / 2)
        return Census::Big;
    return Census::None;
}

// Takes a single byte or a UTF-16 unit. Values from 128 up pass, so accented letters of a legacy
// page do not count against a text. Tab, line feed, form feed, carriage return, 26 and 27 are
// tolerated here, though import later drops the last two.
bool bad_unit(std::uint32_t u) {
    if (u == 0 || u == 127)
        return true;
    return u < 32 && u != 9 && u != 10 && u != 12 && u != 13 && u != 26 && u != 27;
}

// U+0080..U+009F, in UTF-8 the lead byte C2 followed by 80..9F.
bool has_c1_controls(std::string_view utf8) {
    // In valid UTF-8 a C2 byte is a lead byte and its follower is at least 80, so the upper bound
    // is enough: C2 85 is a control, C2 A0 a no-break space.
    for (std::size_t i = utf8.find('\xC2'); i != std::string_view::npos && i + 1 < utf8.size();
         i = utf8.find('\xC2', i + 1))
        if (static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
            return true;
    return false;
}

// Closes the detector on each way out of the guess, early returns included. The matches and their
// names belong to the detector, so they may be used only while it is open.
struct DetectorCloser {
    void operator()(UCharsetDetector *d) const { ucsdet_close(d); }
};

// The detector's best guess among legacy code pages: UTF-8 was ruled out
// before it was asked, and a detector for unlabelled pages never answers
// UTF-16; names the standard does not know are passed over. No guess left
// counts as windows-1252.
std::string_view guess_encoding(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> det(ucsdet_open(&status));
    if (U_FAILURE(status))
        return "windows-1252";
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1 << 20);
    // ICU keeps a pointer to the bytes rather than a copy, so they must outlive the detection. The
    // cap of 1 MiB also keeps the length within 32 bits. A failure here stays in the status, makes
    // the next call do nothing and is caught by the check after it.
    ucsdet_setText(det.get(), bytes.data(), static_cast<std::int32_t>(n), &status);
    std::int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(det.get(), &count, &status);
    if (U_FAILURE(status) || !matches)
        return "windows-1252";
    // A guess under which the text holds C1 control characters is passed
    // over for a later one that has none: legacy text never means them,
    // and short texts (a CSV of names, a few lines of Czech) often score a
    // Western page first whose holes are exactly the letters that differ.
    const std::string_view probe = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1 << 16));
    // The best usable guess, kept for when every usable guess shows C1 controls. ICU lists its
    // matches by falling confidence, so the first one met is the strongest.
    std::optional<std::string_view> first;
    for (std::int32_t i = 0; i < count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        const char *name = ucsdet_getName(matches[i], &e);
        if (U_FAILURE(e) || !name)
            continue;
        auto enc = detail::encoding_of(name);
        if (!enc || *enc == "utf-8" || *enc == "utf-16le" || *enc == "utf-16be" || *enc == "replacement")
            continue;
        if (!has_c1_controls(detail::decode_with(probe, *enc)))
            return *enc;
        if (!first)
            first = *enc;
    }
    return first ? *first : "windows-1252";
}

} // namespace

std::string decode_utf16(std::string_view bytes, bool little_endian) {
    return text::utf16_to_utf8(bytes, little_endian ? text::ByteOrder::Little : text::ByteOrder::Big);
}

std::string legacy(std::string_view bytes) {
    return detail::decode_with(bytes, guess_encoding(bytes));
}

std::string decode(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n >= 3 && starts(bytes, "\xEF\xBB\xBF"))
        return text::utf8_lossy(bytes.substr(3));
    if (n >= 2 && starts(bytes, "\xFF\xFE"))
        return decode_utf16(bytes.substr(2), true);
    if (n >= 2 && starts(bytes, "\xFE\xFF"))
        return decode_utf16(bytes.substr(2), false);
    // This must come before the UTF-8 test: zero bytes are valid UTF-8, so "hi" as 68 00 69 00
    // would otherwise pass there and come out with a NUL after each letter.
    if (n >= 4 && n % 2 == 0) {
        switch (zero_census(bytes)) {
        case Census::Little:
            return decode_utf16(bytes, true);
        case Census::Big:
            return decode_utf16(bytes, false);
        case Census::None:
            break;
        }
    }
    if (text::utf8_valid(bytes))
        return std::string(bytes);
    return legacy(bytes);
}

// Empty only when the label is unknown, which is tested before the bytes are looked at. A byte
// order mark overrides a known label; without one the label decides, with no census and no guess.
std::optional<std::string> decode_as(std::string_view bytes, std::string_view label) {
    auto enc = detail::encoding_of(label);
    if (!enc)
        return std::nullopt;
    if (bytes.size() >= 3 && starts(bytes, "\xEF\xBB\xBF"))
        return text::utf8_lossy(bytes.substr(3));
    if (bytes.size() >= 2 && starts(bytes, "\xFF\xFE"))
        return decode_utf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && starts(bytes, "\xFE\xFF"))
        return decode_utf16(bytes.substr(2), false);
    return detail::decode_with(bytes, *enc);
}

bool is_text(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n == 0)
        return true;
    if ((n >= 3 && starts(bytes, "\xEF\xBB\xBF")) ||
        (n >= 2 && (starts(bytes, "\xFF\xFE") || starts(bytes, "\xFE\xFF"))))
        return true;
    if (n >= 5 && starts(bytes, "%PDF-"))
        return false;
    const std::size_t w = std::min<std::size_t>(n, 65536);
    if (n >= 4 && w % 2 == 0) {
        const Census c = zero_census(bytes);
        if (c != Census::None) {
            const bool le = c == Census::Little;
            std::size_t bad = 0;
            for (std::size_t i = 0; i + 1 < w; i += 2) {
                auto a = static_cast<unsigned char>(bytes[i]);
                auto b = static_cast<unsigned char>(bytes[i + 1]);
                bad += bad_unit(le ? (a | (b << 8)) : ((a << 8) | b));
            }
            // There are w / 2 units, and at most one in a hundred may be bad: 200 bytes are 100
            // units and allow one.
            return 100 * bad <= w / 2;
        }
    }
    // Only after the census, since UTF-16 text is full of zero bytes. Here a single one in the
    // sample means the file is not text.
    if (bytes.substr(0, w).find('\0') != std::string_view::npos)
        return false;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < w; ++i)
        bad += bad_unit(static_cast<unsigned char>(bytes[i]));
    // At most one bad byte in a hundred: 250 bytes allow two, and a sample under 100 bytes allows
    // none.
    return 100 * bad <= w;
}

// ---- import and export ----------------------------------------------------------

scribola_doc::Document import(std::string_view bytes) {
    const std::string decoded = decode(bytes);
    std::string clean;
    clean.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size();) {
        auto b = static_cast<unsigned char>(decoded[i]);
        if (b == '\r') {
            // CR LF and a lone CR each become one line feed, so "a\r\r\nb" gives two line ends,
            // not three.
            clean.push_back('\n');
            i += (i + 1 < decoded.size() && decoded[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\f') {
            ++i;
            continue;
        }
        if (b == 0x7F) {
            ++i;
            continue;
        }
        // U+0080..U+009F are C2 80..C2 9F.
        if (b == 0xC2 && i + 1 < decoded.size() &&
            static_cast<unsigned char>(decoded[i + 1]) <= 0x9F) {
            // Both bytes go together; dropping C2 alone would leave a stray continuation byte and
            // break the UTF-8.
            i += 2;
            continue;
        }
        clean.push_back(decoded[i]);
        ++i;
    }
    return scribola_doc::Document::from_text(clean);
}

namespace {

std::string para_line(const model::Para &p) {
    std::string out;
    const std::string shown = p.shown_text();
    out.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        char c = shown[i];
        if (c == '\n')
            out += "\r\n";
        else if (c != '\f' && c != '\x0E')
            out.push_back(c);
    }
    return out;
}

} // namespace

// Appends one entry for each paragraph and each table row. The caller's counter carries list
// numbering from item to item; a paragraph outside a list or a table resets it.
void block_lines(const std::vector<model::FBlock> &blocks, std::vector<std::string> &lines,
                 model::ListCounter &counter, std::size_t depth) {
    for (const auto &block : blocks) {
        if (const auto *p = block.para()) {
            if (!p->list) {
                counter = model::ListCounter{};
                lines.push_back(para_line(*p));
                continue;
            }
            std::string line(std::min<std::size_t>(p->list->level, 8), '\t');
            line += counter.label(*p->list);
            line += '\t';
            line += para_line(*p);
            lines.push_back(std::move(line));
            continue;
        }
        const auto &table = *block.table();
        counter = model::ListCounter{};
        for (const auto &row : table.rows) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (c)
                    line += '\t';
                // Bounds the recursion: at depths 0 to 8 cells give their text, deeper ones only
                // the tabs between them, so the row keeps its columns.
                if (depth > 8)
                    continue;
                std::vector<std::string> cell_lines;
                // Each cell counts its lists afresh, apart from the surrounding text and the other
                // cells.
                model::ListCounter cell_counter;
                block_lines(row[c].blocks, cell_lines, cell_counter, depth + 1);
                for (std::size_t i = 0; i < cell_lines.size(); ++i) {
                    if (i)
                        line += ' ';
                    line += cell_lines[i];
                }
            }
            lines.push_back(std::move(line));
        }
    }
}

std::string export_(const scribola_doc::Document &doc) {
    const model::FDoc fdoc = model::from_doc(doc, false);
    std::vector<std::string> lines;
    model::ListCounter counter;
    block_lines(fdoc.blocks, lines, counter, 0);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines only, so the text has none added at its end and a document
        // without blocks gives an empty string.
        if (i)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

} // namespace scribola_formats::txt
