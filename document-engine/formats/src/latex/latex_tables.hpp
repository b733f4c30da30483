/*
 * Three constant tables that pair LaTeX math command names with characters, plus a bare list of
 * operator names. The writer uses the first table in both directions: `linear_to_latex` searches
 * it by character to turn a symbol into a command, and `known_word` searches it by name. The other
 * two tables serve the writer by name alone, so a name added there lets a typed command through
 * but does not change how a character is written. They are plain arrays walked from the front,
 * with no sorting to keep up.
 */
#pragma once
// The math vocabulary the LaTeX reader and writer share: symbol commands and
// their characters, further names read only, and operator names.
#include <string_view>
#include <utility>

namespace scribola_formats::latex {

// Each character stands here once, so the writer's search by character has one answer, while a
// name may repeat: both 0x22C5 and 0xB7 are written as `\cdot`, both 0x2218 and 0xB0 as `\circ`. A
// search by name that stops at the first match gets 0x22C5 and 0x2218, so the order of such pairs
// matters.
inline constexpr std::pair<std::string_view, char32_t> MATH_SYMBOLS[] = {
    {"alpha", 0x3B1},        {"beta", 0x3B2},          {"gamma", 0x3B3},
    {"delta", 0x3B4},        {"epsilon", 0x3F5},       {"varepsilon", 0x3B5},
    {"zeta", 0x3B6},         {"eta", 0x3B7},           {"theta", 0x3B8},
    {"vartheta", 0x3D1},     {"iota", 0x3B9},          {"kappa", 0x3BA},
    {"lambda", 0x3BB},       {"mu", 0x3BC},            {"nu", 0x3BD},
    {"xi", 0x3BE},           {"pi", 0x3C0},            {"varpi", 0x3D6},
    {"rho", 0x3C1},          {"varrho", 0x3F1},        {"sigma", 0x3C3},
    {"varsigma", 0x3C2},     {"tau", 0x3C4},           {"upsilon", 0x3C5},
    {"phi", 0x3D5},          {"varphi", 0x3C6},        {"chi", 0x3C7},
    {"psi", 0x3C8},          {"omega", 0x3C9},         {"Gamma", 0x393},
    {"Delta", 0x394},        {"Theta", 0x398},         {"Lambda", 0x39B},
    {"Xi", 0x39E},           {"Pi", 0x3A0},            {"Sigma", 0x3A3},
    {"Upsilon", 0x3A5},      {"Phi", 0x3A6},           {"Psi", 0x3A8},
    {"Omega", 0x3A9},        {"pm", 0xB1},             {"mp", 0x2213},
    {"times", 0xD7},         {"div", 0xF7},            {"cdot", 0x22C5},
    {"cdot", 0xB7},          {"circ", 0x2218},         {"ast", 0x2217},
    {"leq", 0x2264},         {"geq", 0x2265},          {"neq", 0x2260},
    {"approx", 0x2248},      {"equiv", 0x2261},        {"sim", 0x223C},
    {"simeq", 0x2243},       {"cong", 0x2245},         {"propto", 0x221D},
    {"ll", 0x226A},          {"gg", 0x226B},           {"in", 0x2208},
    {"notin", 0x2209},       {"ni", 0x220B},           {"subset", 0x2282},
    {"supset", 0x2283},      {"subseteq", 0x2286},     {"supseteq", 0x2287},
    {"cup", 0x222A},         {"cap", 0x2229},          {"setminus", 0x2216},
    {"emptyset", 0x2205},    {"forall", 0x2200},       {"exists", 0x2203},
    {"neg", 0xAC},           {"wedge", 0x2227},        {"vee", 0x2228},
    {"oplus", 0x2295},       {"otimes", 0x2297},       {"to", 0x2192},
    {"leftarrow", 0x2190},   {"leftrightarrow", 0x2194}, {"Rightarrow", 0x21D2},
    {"Leftarrow", 0x21D0},   {"Leftrightarrow", 0x21D4}, {"mapsto", 0x21A6},
    {"uparrow", 0x2191},     {"downarrow", 0x2193},    {"sum", 0x2211},
    {"prod", 0x220F},        {"coprod", 0x2210},       {"int", 0x222B},
    {"iint", 0x222C},        {"iiint", 0x222D},        {"oint", 0x222E},
    {"bigcup", 0x22C3},      {"bigcap", 0x22C2},       {"infty", 0x221E},
    {"partial", 0x2202},     {"nabla", 0x2207},        {"hbar", 0x210F},
    {"ell", 0x2113},         {"aleph", 0x2135},        {"Re", 0x211C},
    {"Im", 0x2111},          {"angle", 0x2220},        {"perp", 0x22A5},
    {"parallel", 0x2225},    {"prime", 0x2032},        {"ldots", 0x2026},
    {"cdots", 0x22EF},       {"vdots", 0x22EE},        {"ddots", 0x22F1},
    {"langle", 0x27E8},      {"rangle", 0x27E9},       {"lfloor", 0x230A},
    {"rfloor", 0x230B},      {"lceil", 0x2308},        {"rceil", 0x2309},
    {"circ", 0xB0},          {"bullet", 0x2022},       {"top", 0x22A4},
};

// Second spellings and plain ASCII characters. Moving an entry to the table above would change
// output: with `vert` there, a typed `|` would be written as `\vert`. As it is, 0x2264 is written
// as `\leq`, though `\le` is accepted too.
inline constexpr std::pair<std::string_view, char32_t> MATH_SYMBOLS_EXTRA[] = {
    {"le", 0x2264},      {"ge", 0x2265},    {"ne", 0x2260},         {"rightarrow", 0x2192},
    {"gets", 0x2190},    {"land", 0x2227},  {"lor", 0x2228},        {"lnot", 0xAC},
    {"dots", 0x2026},    {"dotsc", 0x2026}, {"dotsb", 0x22EF},      {"varnothing", 0x2205},
    {"implies", 0x21D2}, {"iff", 0x21D4},   {"degree", 0xB0},       {"lbrace", '{'},
    {"rbrace", '}'},     {"vert", '|'},     {"mid", '|'},           {"Vert", 0x2016},
    {"lvert", '|'},      {"rvert", '|'},    {"bot", 0x22A5},        {"hslash", 0x210F},
    {"colon", ':'},
};

// Names without a character of their own. `known_word` accepts them, so `\sin` in a formula stays
// a command instead of becoming a visible backslash and letters.
inline constexpr std::string_view MATH_COMMAND_NAMES[] = {
    "sin", "cos",    "tan",    "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh",
    "tanh", "coth",  "log",    "ln",  "lg",  "exp", "lim",    "liminf", "limsup", "min",  "max",
    "sup",  "inf",   "det",    "dim", "gcd", "deg", "arg",    "ker",    "Pr",     "hom",
};

} // namespace scribola_formats::latex
