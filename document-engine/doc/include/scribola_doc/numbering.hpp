#pragma once
// The kinds of list that commands create, their default levels, and the
// running counters that turn list paragraphs into labels.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_doc::numbering {

struct ListKind {
    enum Tag : std::uint8_t {
        Bullet,
        BulletChar, // a bullet of `chr` at the first level
        Numbered,
        NumberedParen,
        Outline,
        UpperLetter,
        LowerLetter,
        LowerLetterDot,
        LowerRoman,
        Legal,
    };
    Tag tag = Bullet;
    char32_t chr = 0;

    ListKind(Tag t = Bullet, char32_t c = 0) : tag(t), chr(c) {}
    bool operator==(const ListKind&) const = default;

    // "bullet", "number"/"numbered", ... "legal"/"multilevel", or one
    // character for a bullet of that character; exact and case-sensitive.
    static std::optional<ListKind> parse(std::string_view text);
};

// The nine default levels of a kind of list.
std::vector<Numbering::Level> levels_for(const ListKind& kind);

struct LevelFlags {
    std::optional<std::uint32_t> pending_start;
    bool started = false;
};

// The numbering state of one walk over a story in document order: counters
// per abstract definition, so instances of one definition continue each other.
struct Counters {
    std::map<std::uint32_t, std::array<std::uint32_t, 9>> counts;
    std::map<std::uint32_t, std::array<LevelFlags, 9>> flags;
    std::set<std::pair<std::uint32_t, std::uint8_t>> seen;

    // Numbers the paragraph of instance `num` at `level` and returns its label
    // and level definition; nothing for unknown lists and levels of format
    // "none", which leave the counters alone.
    std::optional<std::pair<std::string, Numbering::Level>> next_label(const Numbering& numbering,
                                                                       std::uint32_t num, std::uint8_t level);
};

} // namespace scribola_doc::numbering
