#pragma once
// The display reader of message markup: a text cut into display blocks
// (paragraph lines, fenced code, quote lines, list items, blank lines) and
// each line into styled inline spans. It never fails and keeps no state.
//
// This reader serves the rich-text editor, which turns stored markup back
// into a document; here an inline-code backtick, like the other emphasis
// markers, opens only at a word boundary.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core_views::markup {

// The types of both markup readers: sevo_core::markup reads into these too.
enum class Look : std::uint8_t {
    Plain = 0,
    Bold = 1,
    Italic = 2,
    BoldItalic = 3,
    Strike = 4,
    Code = 5,
    Mention = 6,
    Link = 7,
    Emoji = 8,
};

struct Span {
    std::string text;
    // The target of a link, or the person id of a mention link.
    std::optional<std::string> link;
    Look look = Look::Plain;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Block {
    // Any other line, whole, leading whitespace included.
    struct Paragraph {
        std::vector<Span> spans;
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };
    // A fenced code block; `text` is its lines joined with line feeds.
    struct Code {
        std::string lang;
        std::string text;
        friend bool operator==(const Code&, const Code&) = default;
    };
    // A line that begins with ">".
    struct Quote {
        std::vector<Span> spans;
        friend bool operator==(const Quote&, const Quote&) = default;
    };
    // A bullet ("•") or numbered ("12.") list line.
    struct Item {
        std::string marker;
        std::vector<Span> spans;
        bool ordered = false;
        friend bool operator==(const Item&, const Item&) = default;
    };
    // An empty or whitespace-only line.
    struct Blank {
        friend bool operator==(const Blank&, const Blank&) = default;
    };

    std::variant<Paragraph, Code, Quote, Item, Blank> kind;
    friend bool operator==(const Block&, const Block&) = default;
};

// The blocks of a whole markup text in text order; never empty.
std::vector<Block> blocks(std::string_view text);

} // namespace core_views::markup
