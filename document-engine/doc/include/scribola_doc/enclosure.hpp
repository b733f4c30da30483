#pragma once
// Enclosed characters as Word writes them: an EQ field whose overstrike
// switch puts one or two characters inside a circle, square, triangle or
// diamond («eq \o\ac(○,1)»). Pure text processing: reading such
// instructions, writing them back, and the shapes' names and symbols.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scribola_doc::eq {

struct EncloseShape {
    enum Kind : std::uint8_t { Circle, Square, Triangle, Diamond };
    Kind kind = Circle;

    // "circle", "square", "triangle" or "diamond", trimmed, any ASCII letter case.
    static std::optional<EncloseShape> parse(std::string_view name);
    // One symbol character (trimmed) that draws a shape.
    static std::optional<EncloseShape> from_symbol(std::string_view text);
    // The symbol written for the shape.
    std::string_view symbol() const;
    std::string_view name() const;
    bool operator==(const EncloseShape&) const = default;
};

// The arguments of an overstrike switch and its alignment (0 left, 1 centre, 2 right).
struct Overstrike {
    std::vector<std::string> args;
    std::uint8_t align = 1;
    bool operator==(const Overstrike&) const = default;
};

std::optional<Overstrike> parse_overstrike(std::string_view instr);

struct Enclosure {
    std::string text;
    bool enlarge = false; // the symbol grows round the text rather than the text shrinking into it
    EncloseShape shape;

    static std::optional<Enclosure> parse(std::string_view instr);
    // The instruction without the style suffix.
    std::string word_instr() const;
    // The instruction, with " \* enlarge" when the symbol is enlarged.
    std::string instr() const;
    bool operator==(const Enclosure&) const = default;
};

// Whether a text is short enough to enclose: one character, or two narrow ones.
bool fits_enclosure(std::string_view text);

} // namespace scribola_doc::eq
