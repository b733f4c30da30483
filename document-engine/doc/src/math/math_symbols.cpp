// The math symbol table: symbols by character and by name, the styled letters
// and the function names set upright.
#include "scribola_doc/math_symbols.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math_symbols {

namespace {

// The order carries meaning. Where several names share a character, name_of gives the earliest:
// U+2264 is written "le" and not "leq", and U+22A5 is "perp" although "bot" follows later. Names
// added as further spellings for reading belong below the preferred one.
constexpr Symbol TABLE[] = {
    // Greek small letters and variants
    {"alpha", 0x03B1},
    {"beta", 0x03B2},
    {"gamma", 0x03B3},
    {"delta", 0x03B4},
    {"epsilon", 0x03F5},
    {"varepsilon", 0x03B5},
    {"zeta", 0x03B6},
    {"eta", 0x03B7},
    {"theta", 0x03B8},
    {"vartheta", 0x03D1},
    {"iota", 0x03B9},
    {"kappa", 0x03BA},
    {"varkappa", 0x03F0},
    {"lambda", 0x03BB},
    {"mu", 0x03BC},
    {"nu", 0x03BD},
    {"xi", 0x03BE},
    {"omicron", 0x03BF},
    {"pi", 0x03C0},
    {"varpi", 0x03D6},
    {"rho", 0x03C1},
    {"varrho", 0x03F1},
    {"sigma", 0x03C3},
    {"varsigma", 0x03C2},
    {"tau", 0x03C4},
    {"upsilon", 0x03C5},
    {"phi", 0x03D5},
    {"varphi", 0x03C6},
    {"chi", 0x03C7},
    {"psi", 0x03C8},
    {"omega", 0x03C9},
    // Greek capitals and digamma
    {"Alpha", 0x0391},
    {"Beta", 0x0392},
    {"Gamma", 0x0393},
    {"Delta", 0x0394},
    {"Epsilon", 0x0395},
    {"Zeta", 0x0396},
    {"Eta", 0x0397},
    {"Theta", 0x0398},
    {"Iota", 0x0399},
    {"Kappa", 0x039A},
    {"Lambda", 0x039B},
    {"Mu", 0x039C},
    {"Nu", 0x039D},
    {"Xi", 0x039E},
    {"Omicron", 0x039F},
    {"Pi", 0x03A0},
    {"Rho", 0x03A1},
    {"Sigma", 0x03A3},
    {"Tau", 0x03A4},
    {"Upsilon", 0x03A5},
    {"Phi", 0x03A6},
    {"Chi", 0x03A7},
    {"Psi", 0x03A8},
    {"Omega", 0x03A9},
    {"digamma", 0x03DD},
    // Binary operators
    {"pm", 0x00B1},
    {"mp", 0x2213},
    {"times", 0x00D7},
    {"div", 0x00F7},
    {"cdot", 0x22C5},
    {"bullet", 0x2219},
    {"ast", 0x2217},
    {"star", 0x22C6},
    {"circ", 0x2218},
    {"oplus", 0x2295},
    {"ominus", 0x2296},
    {"otimes", 0x2297},
    {"oslash", 0x2298},
    {"odot", 0x2299},
    {"cup", 0x222A},
    {"cap", 0x2229},
    {"uplus", 0x228E},
    {"sqcup", 0x2294},
    {"sqcap", 0x2293},
    {"vee", 0x2228},
    {"wedge", 0x2227},
    {"setminus", 0x2216},
    {"backslash", 0x005C},
    {"wr", 0x2240},
    {"diamond", 0x22C4},
    {"dagger", 0x2020},
    {"ddagger", 0x2021},
    {"amalg", 0x2A3F},
    {"dotplus", 0x2214},
    {"ltimes", 0x22C9},
    {"rtimes", 0x22CA},
    // Relations
    {"le", 0x2264},
    {"leq", 0x2264},
    {"ge", 0x2265},
    {"geq", 0x2265},
    {"ne", 0x2260},
    {"neq", 0x2260},
    {"approx", 0x2248},
    {"equiv", 0x2261},
    {"sim", 0x223C},
    {"simeq", 0x2243},
    {"cong", 0x2245},
    {"propto", 0x221D},
    {"ll", 0x226A},
    {"gg", 0x226B},
    {"prec", 0x227A},
    {"succ", 0x227B},
    {"preceq", 0x227C},
    {"succeq", 0x227D},
    {"subset", 0x2282},
    {"supset", 0x2283},
    {"subseteq", 0x2286},
    {"supseteq", 0x2287},
    {"sqsubseteq", 0x2291},
    {"sqsupseteq", 0x2292},
    {"in", 0x2208},
    {"ni", 0x220B},
    {"notin", 0x2209},
    {"perp", 0x22A5},
    {"parallel", 0x2225},
    {"mid", 0x2223},
    {"nmid", 0x2224},
    {"asymp", 0x224D},
    {"doteq", 0x2250},
    {"models", 0x22A8},
    {"vdash", 0x22A2},
    {"dashv", 0x22A3},
    {"bowtie", 0x22C8},
    {"coloneq", 0x2254},
    {"defeq", 0x225D},
    {"triangleq", 0x225C},
    {"nless", 0x226E},
    {"ngtr", 0x226F},
    {"nleq", 0x2270},
    {"ngeq", 0x2271},
    {"nsim", 0x2241},
    {"ncong", 0x2247},
    {"nequiv", 0x2262},
    {"nsubset", 0x2284},
    {"nsupset", 0x2285},
    {"nsubseteq", 0x2288},
    {"nsupseteq", 0x2289},
    {"subsetneq", 0x228A},
    {"supsetneq", 0x228B},
    {"lesssim", 0x2272},
    {"gtrsim", 0x2273},
    {"therefore", 0x2234},
    {"because", 0x2235},
    // Arrows
    {"rightarrow", 0x2192},
    {"to", 0x2192},
    {"leftarrow", 0x2190},
    {"gets", 0x2190},
    {"leftrightarrow", 0x2194},
    {"uparrow", 0x2191},
    {"downarrow", 0x2193},
    {"updownarrow", 0x2195},
    {"Rightarrow", 0x21D2},
    {"Leftarrow", 0x21D0},
    {"Leftrightarrow", 0x21D4},
    {"Uparrow", 0x21D1},
    {"Downarrow", 0x21D3},
    {"Updownarrow", 0x21D5},
    {"longrightarrow", 0x27F6},
    {"longleftarrow", 0x27F5},
    {"longleftrightarrow", 0x27F7},
    {"Longrightarrow", 0x27F9},
    {"Longleftarrow", 0x27F8},
    {"Longleftrightarrow", 0x27FA},
    {"implies", 0x27F9},
    {"iff", 0x27FA},
    {"mapsto", 0x21A6},
    {"longmapsto", 0x27FC},
    {"nearrow", 0x2197},
    {"searrow", 0x2198},
    {"swarrow", 0x2199},
    {"nwarrow", 0x2196},
    {"hookleftarrow", 0x21A9},
    {"hookrightarrow", 0x21AA},
    {"leftharpoonup", 0x21BC},
    {"leftharpoondown", 0x21BD},
    {"rightharpoonup", 0x21C0},
    {"rightharpoondown", 0x21C1},
    {"rightleftharpoons", 0x21CC},
    {"leftrightharpoons", 0x21CB},
    {"circlearrowleft", 0x21BA},
    {"circlearrowright", 0x21BB},
    // Large operators
    {"sum", 0x2211},
    {"prod", 0x220F},
    {"coprod", 0x2210},
    {"int", 0x222B},
    {"iint", 0x222C},
    {"iiint", 0x222D},
    {"oint", 0x222E},
    {"oiint", 0x222F},
    {"oiiint", 0x2230},
    {"bigcup", 0x22C3},
    {"bigcap", 0x22C2},
    {"bigvee", 0x22C1},
    {"bigwedge", 0x22C0},
    {"bigoplus", 0x2A01},
    {"bigotimes", 0x2A02},
    {"bigodot", 0x2A00},
    {"biguplus", 0x2A04},
    {"bigsqcup", 0x2A06},
    // Delimiters
    {"langle", 0x27E8},
    {"rangle", 0x27E9},
    {"lceil", 0x2308},
    {"rceil", 0x2309},
    {"lfloor", 0x230A},
    {"rfloor", 0x230B},
    {"lbrack", 0x005B},
    {"rbrack", 0x005D},
    {"lbrace", 0x007B},
    {"rbrace", 0x007D},
    {"Vert", 0x2016},
    {"norm", 0x2016},
    {"vert", 0x007C},
    {"lbbrack", 0x27E6},
    {"rbbrack", 0x27E7},
    // Other symbols
    {"infty", 0x221E},
    {"partial", 0x2202},
    {"nabla", 0x2207},
    {"forall", 0x2200},
    {"exists", 0x2203},
    {"nexists", 0x2204},
    {"neg", 0x00AC},
    {"lnot", 0x00AC},
    {"emptyset", 0x2205},
    {"varnothing", 0x2205},
    {"hbar", 0x210F},
    {"ell", 0x2113},
    {"Re", 0x211C},
    {"Im", 0x2111},
    {"wp", 0x2118},
    {"aleph", 0x2135},
    {"beth", 0x2136},
    {"gimel", 0x2137},
    {"daleth", 0x2138},
    {"degree", 0x00B0},
    {"angle", 0x2220},
    {"measuredangle", 0x2221},
    {"sphericalangle", 0x2222},
    {"rightangle", 0x221F},
    {"triangle", 0x25B3},
    {"square", 0x25A1},
    {"blacksquare", 0x25A0},
    {"qed", 0x220E},
    {"top", 0x22A4},
    {"bot", 0x22A5},
    {"cdots", 0x22EF},
    {"ldots", 0x2026},
    {"dots", 0x2026},
    {"vdots", 0x22EE},
    {"ddots", 0x22F1},
    {"adots", 0x22F0},
    {"prime", 0x2032},
    {"dprime", 0x2033},
    {"trprime", 0x2034},
    {"dd", 0x2146},
    {"Dd", 0x2145},
    {"ee", 0x2147},
    {"ii", 0x2148},
    {"jj", 0x2149},
    {"imath", 0x0131},
    {"jmath", 0x0237},
    {"complement", 0x2201},
    {"Angstrom", 0x00C5},
    {"mho", 0x2127},
    {"eth", 0x00F0},
    {"flat", 0x266D},
    {"natural", 0x266E},
    {"sharp", 0x266F},
    {"clubsuit", 0x2663},
    {"diamondsuit", 0x2662},
    {"heartsuit", 0x2661},
    {"spadesuit", 0x2660},
    // Spaces
    {"quad", 0x2003},
    {"emsp", 0x2003},
    {"ensp", 0x2002},
    {"thicksp", 0x2005},
    {"medsp", 0x205F},
    {"thinsp", 0x2009},
    {"hairsp", 0x200A},
    {"nbsp", 0x00A0},
    {"zwsp", 0x200B},
    // Structure characters of the linear format
    {"sqrt", 0x221A},
    {"cbrt", 0x221B},
    {"qdrt", 0x221C},
    {"matrix", 0x25A0},
    {"eqarray", 0x2588},
    {"above", 0x2534},
    {"below", 0x252C},
    {"of", 0x2592},
    {"naryand", 0x2592},
    {"funcapply", 0x2061},
    {"box", 0x25A1},
    {"rect", 0x25AD},
    {"overbar", 0x00AF},
    {"underbar", 0x2581},
    {"phantom", 0x27E1},
    {"overbrace", 0x23DE},
    {"underbrace", 0x23DF},
    {"overparen", 0x23DC},
    {"underparen", 0x23DD},
    {"atop", 0x00A6},
    {"over", 0x002F},
    {"ldiv", 0x2215},
    {"sdiv", 0x2044},
    {"begin", 0x3016},
    {"end", 0x3017},
    {"left", 0x251C},
    {"right", 0x2524},
    {"eqno", 0x0023},
    {"placeholder", 0x2B1A},
    // Accents (combining marks)
    {"hat", 0x0302},
    {"check", 0x030C},
    {"tilde", 0x0303},
    {"acute", 0x0301},
    {"grave", 0x0300},
    {"dot", 0x0307},
    {"ddot", 0x0308},
    {"dddot", 0x20DB},
    {"breve", 0x0306},
    {"bar", 0x0305},
    {"Bar", 0x033F},
    {"vec", 0x20D7},
    {"tvec", 0x20E1},
    {"lhvec", 0x20D0},
    {"hvec", 0x20D1},
};
// Has to be changed together with the table, so that an entry lost or added by accident stops the
// build.
static_assert(std::size(TABLE) == 325);

// The order in which functions() hands the names out. The size must match the number of names: a
// missing one would leave an empty view, which the substring search in build-up would find in any
// text.
constexpr std::array<std::string_view, 38> FUNCTIONS{
    "arccos", "arccot", "arccsc", "arcsec", "arcsin", "arctan", "arg", "cos", "cosh", "cot",
    "coth",   "csc",    "csch",   "deg",    "det",    "dim",    "exp", "gcd", "hom",  "inf",
    "ker",    "lg",     "lim",    "liminf", "limsup", "ln",     "log", "max", "min",  "mod",
    "Pr",     "sec",    "sech",   "sin",    "sinh",   "sup",    "tan", "tanh"};

// The same names in byte order, for lookups.
constexpr std::array<std::string_view, 38> FUNCTIONS_SORTED{
    "Pr", "arccos", "arccot", "arccsc", "arcsec", "arcsin", "arctan", "arg", "cos", "cosh", "cot",
    "coth", "csc", "csch", "deg", "det", "dim", "exp", "gcd", "hom", "inf", "ker", "lg", "lim",
    "liminf", "limsup", "ln", "log", "max", "min", "mod", "sec", "sech", "sin", "sinh", "sup",
    "tan", "tanh"};
// is_function searches by halves and relies on this order. Capitals come before small letters in
// bytes, which is why "Pr" leads. The check covers the order alone, so a new name must be added to
// both arrays by hand.
static_assert(std::is_sorted(FUNCTIONS_SORTED.begin(), FUNCTIONS_SORTED.end()));

// Plain ASCII ranges, so the answer does not depend on the locale and bytes of a multi-byte
// character are refused.
bool alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The styled form of the one letter or digit after `prefix`, when it differs.
std::optional<char32_t> styled(std::string_view name, std::string_view prefix, math::MathScr scr) {
    // Exactly one character may follow the prefix: "doubleR" has 6 + 1 and passes, while "double"
    // and "doubleRR" do not.
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix))
        return std::nullopt;
    char c = name.back();
    if (!alnum(c))
        return std::nullopt;
    auto ch = static_cast<char32_t>(c);
    // The two false flags ask for neither of the other styles, so the script argument alone
    // decides the form.
    char32_t out = math::math_alnum(ch, false, false, scr);
    // An unchanged character means that no styled form exists. The name is then reported as
    // unknown instead of standing for the plain letter.
    if (out == ch)
        return std::nullopt;
    return out;
}

// Character to its first name, sorted by character, for the writers' lookups.
const std::vector<std::pair<char32_t, std::string_view>>& by_char() {
    // Built on the first call and kept until the program ends; the language makes this
    // initialisation happen once even with several threads. The returned reference therefore stays
    // valid.
    static const auto sorted = [] {
        std::vector<std::pair<char32_t, std::string_view>> v;
        // Keeps the first name for each character by scanning what has been collected so far. That
        // is quadratic, but it runs once over a few hundred entries.
        for (const auto& s : TABLE)
            if (std::none_of(v.begin(), v.end(), [&](const auto& e) { return e.first == s.ch; }))
                v.emplace_back(s.ch, s.name);
        // Pairs compare by character first. The characters are unique by now, so the names never
        // decide the order.
        std::sort(v.begin(), v.end());
        return v;
    }();
    return sorted;
}

// Name to the character of its first entry, sorted by name, for the readers'
// lookups.
const std::vector<std::pair<std::string_view, char32_t>>& by_name() {
    // Unlike by_char, repeated names are not dropped here: the order alone makes the first one
    // win. The same character may appear under several names, as with "to" and "rightarrow".
    static const auto sorted = [] {
        std::vector<std::pair<std::string_view, char32_t>> v;
        v.reserve(std::size(TABLE));
        for (const auto& s : TABLE)
            v.emplace_back(s.name, s.ch);
        // Stable, so that the first entry of a name stays first.
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    }();
    return sorted;
}

} // namespace

// The entries in source order, with the additional names for one character included. The span
// refers to static data, so callers may keep it.
std::span<const Symbol> table() {
    return TABLE;
}

// Turns a name into its character. The table is asked first, so an entry there wins over a styled
// letter spelled the same way. Case matters: "phi" and "Phi" are different symbols.
std::optional<char32_t> symbol(std::string_view name) {
    const auto& v = by_name();
    // Finds the first entry not less than the name, which for a repeated name is its earliest
    // entry in the table. The comparison must match the order by_name sorts by.
    auto it = std::lower_bound(v.begin(), v.end(), name,
                               [](const auto& e, std::string_view n) { return e.first < n; });
    if (it != v.end() && it->first == name)
        return it->second;
    // The shortest prefix has six letters and needs one more after it, so shorter names cannot be
    // styled letters. A name of exactly six gets past this and fails the length test in styled.
    if (name.size() < 6)
        return std::nullopt;
    // The three prefixes start with different letters, so at most one of these calls can succeed
    // and their order does not affect the result.
    if (auto c = styled(name, "double", math::MathScr::DoubleStruck))
        return c;
    if (auto c = styled(name, "script", math::MathScr::Script))
        return c;
    return styled(name, "fraktur", math::MathScr::Fraktur);
}

// The reverse of symbol for characters in the table. Styled letters have no entry of their own, so
// a name such as "doubleR" is read by symbol but not produced here.
std::string_view name_of(char32_t ch) {
    const auto& v = by_char();
    // The probe carries an empty name, which sorts before any other name for the same character.
    // The search therefore stops on the character's own entry and not behind it.
    auto it = std::lower_bound(v.begin(), v.end(), std::pair<char32_t, std::string_view>{ch, {}});
    // An unknown character gives an empty view, so callers test for emptiness. For U+2192 the
    // answer is "rightarrow", the first of its two names.
    return it != v.end() && it->first == ch ? it->second : std::string_view{};
}

// Gives the unsorted list; code that needs a quick membership test should call is_function instead
// of searching this span by halves.
std::span<const std::string_view> functions() {
    return FUNCTIONS;
}

// Matches whole names with their case: "Pr" is a function, "pr" and "sinx" are not.
bool is_function(std::string_view name) {
    return std::binary_search(FUNCTIONS_SORTED.begin(), FUNCTIONS_SORTED.end(), name);
}

} // namespace scribola_doc::math_symbols
