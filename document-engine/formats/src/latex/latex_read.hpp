#pragma once
// The LaTeX reader's tokens, the value routines its tests reach, and the
// group matcher the reader's tabular column letters and the writer's
// equations share.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_formats::latex {

struct Tok {
    enum Kind { Command, Open, Close, Text, ParBreak, Tab, Tie, Math, Verbatim, Verb, Begin, End };
    Kind kind = Text;
    std::string text; // name, text, formula source or raw body
    bool display = false;
};

std::vector<Tok> tokenize(std::string_view text);

struct SymbolText {
    enum Kind { Chars, Nothing, Unknown };
    Kind kind = Unknown;
    std::string text;
};
SymbolText symbol(std::string_view name);
// Dashes and quotation marks made from their input ligatures.
std::string typographic(std::string_view text);
// The plain text of an argument that is a value (a colour, a label, a width).
std::string tokens_text(std::span<const Tok> toks);
std::optional<model::Rgb> xcolor_rgb(std::optional<std::string_view> model_name,
                                     std::string_view spec);
std::optional<float> length_pt(std::string_view text);

// The text as Unicode characters.
std::u32string chars(std::string_view s);
// For each `open` character, the position of its matching `close`; -1 for
// every other position and for an `open` left unmatched.
std::vector<long> match_braces(const std::u32string &s, char32_t open, char32_t close);
// The characters strictly inside the group whose matched `open` stands at
// `i`, and the position after its `close`; nothing when no such group starts
// there.
std::optional<std::pair<std::string, std::size_t>> braced_at(const std::u32string &s,
                                                            const std::vector<long> &m,
                                                            std::size_t i);

} // namespace scribola_formats::latex
