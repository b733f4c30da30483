#pragma once
// The LaTeX reader's tokens and the value routines its tests reach.
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

} // namespace scribola_formats::latex
