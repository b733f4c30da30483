#pragma once
// The display reader of message markup for the conversation views, toasts
// and notifications: a text cut into display blocks (paragraph lines, fenced
// code, quote lines, list items, blank lines) and each line into styled
// inline spans. It never fails and keeps no state. Here an inline-code
// backtick opens anywhere, without a word boundary before it.
//
// Also the fold with which filters and completion lists compare names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sevo_core::markup {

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

// The spans of one line or fragment of text inside emphasis of the look `outer`
// (`Plain` at the top level), in text order; empty for an empty text.
std::vector<Span> spans(std::string_view text, Look outer = Look::Plain);

// The folded form of a name: lower case, with the marks taken off a fixed set
// of accented letters, so that "ŽLUŤOUČKÝ Kůň" and "zlutoucky kun" compare
// equal. Other letters keep their marks (ã, ñ, ø, ő, ű), and ß stays.
std::string fold(std::string_view text);

} // namespace sevo_core::markup
