/*
 * Reads markup through the reader templates shared with the editor, flattens it to one line, and
 * folds names for comparison. plain walks the result of blocks, so a preview follows the same
 * parse as the display. fold goes its own way: it decodes to code points, lower-cases them, strips
 * marks through a lookup table and encodes the result.
 */
#include "sevo_core/markup.hpp"

#include <algorithm>
#include <array>
#include <variant>
#include <string_view>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core_base/case_map.hpp"
#include "core_views/detail/markup_reader.hpp"

namespace sevo_core::markup {

namespace reader = core_views::markup::detail;

// The only rule in which this reader differs from the editor's.
constexpr reader::Rules kRules{.code_needs_boundary = false};

std::vector<Block> blocks(std::string_view text) {
    return reader::blocks_of<Block>(text, kRules);
}

std::vector<Span> spans(std::string_view text, Look outer) {
    return reader::spans_of<Span>(reader::decode(text), static_cast<std::uint8_t>(outer), kRules);
}

std::string plain(std::string_view text) {
    std::string out;
    // Trims spaces and tabs at both ends and skips an empty piece before the separator is added,
    // so blank content never leaves a double space.
    auto add = [&out](std::string_view piece) {
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        if (piece.empty())
            return;
        if (!out.empty())
            out += ' ';
        out += piece;
    };
    auto joined = [](const std::vector<Span>& spans) {
        std::string line;
        for (const Span& span : spans)
            line += span.look == Look::Emoji ? ":" + span.text + ":" : span.text;
        return line;
    };
    for (const Block& block : blocks(text)) {
        if (const auto* p = std::get_if<Block::Paragraph>(&block.kind)) {
            add(joined(p->spans));
        } else if (const auto* q = std::get_if<Block::Quote>(&block.kind)) {
            add(joined(q->spans));
        } else if (const auto* item = std::get_if<Block::Item>(&block.kind)) {
            // An item without text ends up as its marker alone, because add trims the trailing
            // space.
            add(item->marker + " " + joined(item->spans));
        } else if (const auto* code = std::get_if<Block::Code>(&block.kind)) {
            std::string_view rest = code->text;
            while (!rest.empty()) {
                // The last line has no newline; clamping npos to the size keeps end + 1 below from
                // wrapping to zero and looping forever. "a\n\n  b" gives the pieces "a", "" and "
                // b", which come out as "a b".
                const std::size_t end = std::min(rest.find('\n'), rest.size());
                add(rest.substr(0, end));
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
        }
    }
    return out;
}

namespace {

// The letters that lose their marks, by the plain letter they become; every
// other code point stays.
struct Unmarked {
    char letter;
    std::u32string_view marked;
};
// Lower-case letters only, each between kFirstMarked and kLastMarked: these values index the table
// in strip_mark unchecked, so a letter outside means widening the bounds.
constexpr Unmarked kUnmarked[] = {
    {'a', U"\u00E0\u00E1\u00E2\u00E4\u00E5\u0105"}, // not ã
    {'c', U"\u00E7\u0107\u010D"},
    {'d', U"\u010F"},
    {'e', U"\u00E8\u00E9\u00EA\u00EB\u0119\u011B"},
    {'i', U"\u00EC\u00ED\u00EE\u00EF"},
    {'l', U"\u013A\u013E\u0142"},
    {'n', U"\u0144\u0148"},                   // not ñ
    {'o', U"\u00F2\u00F3\u00F4\u00F5\u00F6"}, // not ø, ő
    {'r', U"\u0155\u0159"},
    {'s', U"\u015B\u0161"},
    {'t', U"\u0165"},
    {'u', U"\u00F9\u00FA\u00FB\u00FC\u016F"}, // not ű
    {'y', U"\u00FD\u00FF"},
    {'z', U"\u017A\u017C\u017E"},
};
constexpr char32_t kFirstMarked = 0x00E0;
constexpr char32_t kLastMarked = 0x017E;

char32_t strip_mark(char32_t c) {
    // Built on the first call and then reused; it starts as the identity, so unlisted letters such
    // as ñ map to themselves.
    static const auto table = [] {
        std::array<char32_t, kLastMarked - kFirstMarked + 1> t{};
        for (char32_t x = kFirstMarked; x <= kLastMarked; ++x)
            t[x - kFirstMarked] = x;
        for (const Unmarked& u : kUnmarked)
            for (char32_t m : u.marked)
                t[m - kFirstMarked] = static_cast<char32_t>(u.letter);
        return t;
    }();
    return c >= kFirstMarked && c <= kLastMarked ? table[c - kFirstMarked] : c;
}

// Surrogate values cannot come from valid UTF-8, so here they stand for undecodable bytes and must
// bypass case mapping.
bool is_kept_byte(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

std::string fold(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    for (char32_t c : reader::decode(text)) {
        if (c >= 'A' && c <= 'Z') {
            folded.push_back(c - 'A' + 'a');
        } else if (c < 0xC0 || is_kept_byte(c)) {
            folded.push_back(c); // ASCII, U+0080 to U+00BF, and bytes that are not UTF-8
        } else {
            // Lower-casing may append several code points, so the loop strips everything from this
            // index on. It has to come first, as the table knows no capitals: Ž becomes ž, then z.
            std::size_t from = folded.size();
            folded += core_base::text::case_mapped(c, core_base::text::Case::Lower);
            for (std::size_t i = from; i < folded.size(); ++i)
                folded[i] = strip_mark(folded[i]);
        }
    }
    std::string out;
    reader::encode(out, folded);
    return out;
}

} // namespace sevo_core::markup
