// Whole-story services: a story's text, word counts, comparing two documents'
// content, normalising every run and changing the inline objects that pass a
// test.
#include "scribola_doc/text_stats.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/resolve.hpp"

namespace scribola_doc {

namespace {

std::size_t add_sat(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                           : a + b;
}

void visit_stories(Document& d, const std::function<void(Blocks&)>& f) {
    f(d.body);
    for (auto& [id, part] : d.parts)
        f(part.blocks);
}

bool block_has_object(const Block& b, const std::function<bool(const InlineObject&)>& test) {
    bool found = false;
    for_each_para(b, [&](const Paragraph& p) {
        if (found)
            return;
        for (const auto& o : p.objects)
            if (test(o)) {
                found = true;
                return;
            }
    });
    return found;
}

} // namespace

namespace {

// What an ASCII byte is to a word count: 0 neither, 1 white space, 2 a letter or digit.
constexpr std::array<std::uint8_t, 128> ASCII_CLASS = [] {
    std::array<std::uint8_t, 128> t{};
    for (unsigned c = 0; c < 128; ++c) {
        if (core_base::text::is_white_space(c))
            t[c] = 1;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            t[c] = 2;
    }
    return t;
}();

// Sixty-four ASCII bytes as two masks, a bit a byte: the letters and digits,
// and the white space; every other sign is in neither.
struct AsciiBlock {
    std::uint64_t alnum = 0, space = 0;

    // The words that start in the block; `in_word` says whether the byte
    // before it was inside one and becomes the same for its last byte. A
    // word is inside from its first letter or digit until white space, other
    // signs keeping what the byte before them was: within a run of them, that
    // is carried from the run's first byte to its last by one addition.
    std::size_t words(bool& in_word) const {
        const std::uint64_t carry = in_word ? 1 : 0;
        const std::uint64_t other = ~(alnum | space);
        const std::uint64_t seeds = ((alnum << 1) | carry) & other;
        const std::uint64_t inside = alnum | (other & ~(other + seeds));
        in_word = (inside >> 63) != 0;
        return static_cast<std::size_t>(std::popcount(alnum & ~((inside << 1) | carry)));
    }
};

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH = 0x8080808080808080ull;

// The high bit of each byte of x (all below 0x80) that lies within [lo, hi]:
// no byte's sum can carry into the next.
constexpr std::uint64_t bytes_within(std::uint64_t x, unsigned lo, unsigned hi) {
    return (x + ONES * (0x80 - lo)) & ~(x + ONES * (0x7F - hi)) & HIGH;
}

// The high bits of the eight bytes as the low eight bits, the first byte lowest.
constexpr std::uint64_t gather_high(std::uint64_t m) {
    return ((m >> 7) * 0x0102040810204080ull) >> 56;
}

// The masks of the 64 bytes at p, or nothing when one of them is not ASCII.
std::optional<AsciiBlock> ascii_block(const unsigned char* p) {
    if constexpr (std::endian::native != std::endian::little) {
        return std::nullopt;
    } else {
        AsciiBlock b;
        std::uint64_t seen = 0;
        for (unsigned w = 0; w < 8; ++w) {
            std::uint64_t x;
            std::memcpy(&x, p + 8 * w, 8);
            seen |= x;
            const std::uint64_t alnum = bytes_within(x, '0', '9') | bytes_within(x | ONES * 0x20, 'a', 'z');
            const std::uint64_t space = bytes_within(x, 0x09, 0x0D) | bytes_within(x, 0x20, 0x20);
            b.alnum |= gather_high(alnum) << (8 * w);
            b.space |= gather_high(space) << (8 * w);
        }
        if (seen & HIGH)
            return std::nullopt;
        return b;
    }
}

// The numbering a paragraph without its own takes from its style. It depends
// on the style's name alone, and a document uses few styles for many
// paragraphs, so each is resolved once per count.
class StyleNumbering {
public:
    explicit StyleNumbering(const StyleSheet& styles) : styles_(styles) {}

    std::optional<props::NumRef> of(const Paragraph& p) {
        const std::string_view name = p.props.style ? std::string_view(*p.props.style) : "Normal";
        for (const auto& [seen, num] : known_)
            if (seen == name)
                return num;
        props::ParaProps only_style;
        only_style.style = std::string(name);
        auto num = styles_.resolve_para_in(only_style).numbering;
        if (known_.size() < 64)
            known_.emplace_back(std::string(name), num);
        return num;
    }

private:
    const StyleSheet& styles_;
    std::vector<std::pair<std::string, std::optional<props::NumRef>>> known_;
};

std::size_t blocks_words(const Blocks& blocks, const Numbering& numbering, StyleNumbering& styles,
                         numbering::Counters& counters, std::size_t depth) {
    if (depth > MAX_WALK_DEPTH)
        return 0;
    std::size_t n = 0;
    for (const BlockRef& b : blocks) {
        if (const Table* t = b->table()) {
            for (const Row& r : t->rows)
                for (const Cell& c : r.cells)
                    n = add_sat(n, blocks_words(c.blocks, numbering, styles, counters, depth + 1));
            continue;
        }
        const Paragraph& p = *b->para();
        std::optional<props::NumRef> num = p.props.numbering;
        if (!num)
            num = styles.of(p);
        if (num && num->num != 0)
            if (auto label = counters.next_label(numbering, num->num, num->level))
                if (label->second.format != NumFormat::Bullet && label->second.format != NumFormat::None)
                    n = add_sat(n, count_words(label->first));
        // Only object characters make the plain text differ from the text.
        if (p.text.find(para::OBJ) == std::string::npos)
            n = add_sat(n, count_words(p.text));
        else
            n = add_sat(n, count_words(p.plain_text()));
    }
    return n;
}

} // namespace

std::size_t count_words(std::string_view text) {
    std::size_t n = 0;
    bool counted = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        if (size - i >= 64)
            if (auto block = ascii_block(bytes + i)) {
                n += block->words(counted);
                i += 64;
                continue;
            }
        // A stretch that is not all ASCII, or the last few bytes, a
        // character at a time; ASCII bytes by the table and without branches,
        // as words' edges are too irregular to predict.
        for (const std::size_t stop = std::min(size, i + 64); i < stop;) {
            if (bytes[i] < 0x80) {
                unsigned in_word = counted ? 1 : 0;
                for (; i < stop && bytes[i] < 0x80; ++i) {
                    const unsigned kind = ASCII_CLASS[bytes[i]];
                    const unsigned alnum = kind >> 1;
                    n += alnum & (in_word ^ 1);
                    in_word = alnum | (in_word & ((kind ^ 1) & 1));
                }
                counted = in_word != 0;
                continue;
            }
            const auto d = core_base::text::utf8_decode(text, i);
            i += d.length;
            if (core_base::text::is_white_space(d.c) || d.c == 0xFFFC) {
                counted = false;
            } else if (!counted && bidi::is_alnum(d.c)) {
                counted = true;
                ++n;
            }
        }
    }
    return n;
}

std::size_t blocks_word_count(const Blocks& blocks, const Numbering& numbering,
                              const StyleSheet& styles, numbering::Counters& counters,
                              std::size_t depth) {
    StyleNumbering by_style(styles);
    return blocks_words(blocks, numbering, by_style, counters, depth);
}

std::string Document::plain_text(StoryRef s) const {
    const Blocks* list = story(s);
    if (!list)
        return {};
    std::string out;
    blocks_text(*list, out, 0, TextMode::All);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::size_t Document::story_word_count(StoryRef s) const {
    const Blocks* list = story(s);
    if (!list)
        return 0;
    numbering::Counters counters;
    return blocks_word_count(*list, *numbering, *styles, counters, 0);
}

bool Document::same_content(const Document& o) const {
    if (!same_or_equal(body, o.body))
        return false;
    if (parts.size() != o.parts.size())
        return false;
    for (auto ia = parts.begin(), ib = o.parts.begin(); ia != parts.end(); ++ia, ++ib) {
        if (ia->first != ib->first)
            return false;
        const auto& pa = ia->second;
        const auto& pb = ib->second;
        if (pa.kind != pb.kind || pa.auto_fit != pb.auto_fit || pa.vert != pb.vert || pa.anchor != pb.anchor ||
            pa.next != pb.next || pa.inset != pb.inset || pa.auto_color != pb.auto_color ||
            !same_or_equal(pa.blocks, pb.blocks))
            return false;
    }
    const auto same_separators = [](const Cow<NoteSeparators>& a, const Cow<NoteSeparators>& b) {
        return a.shares(b) || (same_or_equal(a->separator, b->separator) &&
                               same_or_equal(a->continuation_separator, b->continuation_separator) &&
                               same_or_equal(a->continuation_notice, b->continuation_notice));
    };
    // A record both documents share was written by neither.
    if (!(same_or_equal(last_section, o.last_section) && same_or_equal(styles, o.styles) &&
          same_or_equal(numbering, o.numbering) && same_or_equal(comments, o.comments) &&
          same_or_equal(revisions, o.revisions) && same_or_equal(settings, o.settings) &&
          same_or_equal(core, o.core) && sources == o.sources && custom_props == o.custom_props &&
          same_separators(footnote_separators, o.footnote_separators) &&
          same_separators(endnote_separators, o.endnote_separators) && media == o.media &&
          passthrough == o.passthrough && glossary.size() == o.glossary.size()))
        return false;
    for (std::size_t i = 0; i < glossary.size(); ++i) {
        const BuildingBlock& a = glossary[i];
        const BuildingBlock& b = o.glossary[i];
        if (a.name != b.name || a.gallery != b.gallery || a.category != b.category ||
            a.description != b.description || a.guid != b.guid || a.style != b.style || a.types != b.types ||
            a.behaviors != b.behaviors || !same_or_equal(a.blocks, b.blocks))
            return false;
    }
    return true;
}

void Document::normalize_runs() {
    visit_stories(*this, [](Blocks& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            for_each_para_mut(list[i].make_mut(), [](Paragraph& p) { p.normalize(); });
    });
}

void Document::objects_mut(const std::function<bool(const InlineObject&)>& test,
                           const std::function<void(InlineObject&)>& change) {
    visit_stories(*this, [&](Blocks& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!block_has_object(*static_cast<const Blocks&>(list)[i], test))
                continue;
            for_each_para_mut(list[i].make_mut(), [&](Paragraph& p) {
                bool changed = false;
                for (auto& o : p.objects)
                    if (test(o)) {
                        change(o);
                        changed = true;
                    }
                if (changed)
                    p.touch();
            });
        }
    });
}

} // namespace scribola_doc
