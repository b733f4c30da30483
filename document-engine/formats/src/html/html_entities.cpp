// HTML character references: numeric and named references decoded, and text
// escaped for writing.
#include <cstring>

#include "core_base/text.hpp"
#include "scribola_formats/html.hpp"

namespace scribola_formats::html {

namespace {

// The named references the reader knows, each one character. The upper-case
// APOS, CENT, EURO, NBSP, POUND and YEN are read like their lower-case forms.
struct NamedRef {
    // The name stands without "&" and ";" and is compared with case, since "Dagger" and "dagger"
    // are different characters.
    std::string_view name;
    // A single code point, turned into UTF-8 when the reference is decoded.
    char32_t c;
};
// decode_entity scans this table from the start, so the order is free, but of two equal names the
// first would win. A name longer than 32 bytes would not be found through unescape, whose search
// window has to hold the semicolon as well.
constexpr NamedRef kNamedRefs[] = {
    {"Aacute", 0x00C1}, {"aacute", 0x00E1}, {"Acirc", 0x00C2}, {"acirc", 0x00E2},
    {"AElig", 0x00C6}, {"aelig", 0x00E6}, {"Agrave", 0x00C0}, {"agrave", 0x00E0},
    {"alpha", 0x03B1}, {"AMP", 0x0026}, {"amp", 0x0026}, {"and", 0x2227}, {"ang", 0x2220},
    {"APOS", 0x0027}, {"apos", 0x0027}, {"approx", 0x2248}, {"Aring", 0x00C5}, {"aring", 0x00E5},
    {"asymp", 0x2248}, {"Atilde", 0x00C3}, {"atilde", 0x00E3}, {"Auml", 0x00C4}, {"auml", 0x00E4},
    {"bdquo", 0x201E}, {"beta", 0x03B2}, {"bull", 0x2022}, {"cap", 0x2229}, {"Ccedil", 0x00C7},
    {"ccedil", 0x00E7}, {"CENT", 0x00A2}, {"cent", 0x00A2}, {"check", 0x2713}, {"chi", 0x03C7},
    {"clubs", 0x2663}, {"cong", 0x2245}, {"COPY", 0x00A9}, {"copy", 0x00A9}, {"crarr", 0x21B5},
    {"cup", 0x222A}, {"curren", 0x00A4}, {"Dagger", 0x2021}, {"dagger", 0x2020}, {"dArr", 0x21D3},
    {"darr", 0x2193}, {"deg", 0x00B0}, {"Delta", 0x0394}, {"delta", 0x03B4}, {"diams", 0x2666},
    {"divide", 0x00F7}, {"Eacute", 0x00C9}, {"eacute", 0x00E9}, {"Ecirc", 0x00CA},
    {"ecirc", 0x00EA}, {"Egrave", 0x00C8}, {"egrave", 0x00E8}, {"empty", 0x2205},
    {"emsp", 0x2003}, {"ensp", 0x2002}, {"epsilon", 0x03B5}, {"equiv", 0x2261}, {"eta", 0x03B7},
    {"Euml", 0x00CB}, {"euml", 0x00EB}, {"EURO", 0x20AC}, {"euro", 0x20AC}, {"exist", 0x2203},
    {"forall", 0x2200}, {"frac12", 0x00BD}, {"frac13", 0x2153}, {"frac14", 0x00BC},
    {"frac18", 0x215B}, {"frac23", 0x2154}, {"frac34", 0x00BE}, {"frac38", 0x215C},
    {"frac58", 0x215D}, {"frac78", 0x215E}, {"frasl", 0x2044}, {"Gamma", 0x0393},
    {"gamma", 0x03B3}, {"ge", 0x2265}, {"GT", 0x003E}, {"gt", 0x003E}, {"hArr", 0x21D4},
    {"harr", 0x2194}, {"hearts", 0x2665}, {"hellip", 0x2026}, {"Iacute", 0x00CD},
    {"iacute", 0x00ED}, {"Icirc", 0x00CE}, {"icirc", 0x00EE}, {"iexcl", 0x00A1},
    {"Igrave", 0x00CC}, {"igrave", 0x00EC}, {"infin", 0x221E}, {"int", 0x222B}, {"iota", 0x03B9},
    {"iquest", 0x00BF}, {"isin", 0x2208}, {"Iuml", 0x00CF}, {"iuml", 0x00EF}, {"kappa", 0x03BA},
    {"Lambda", 0x039B}, {"lambda", 0x03BB}, {"laquo", 0x00AB}, {"lArr", 0x21D0}, {"larr", 0x2190},
    {"ldquo", 0x201C}, {"le", 0x2264}, {"loz", 0x25CA}, {"lsquo", 0x2018}, {"LT", 0x003C},
    {"lt", 0x003C}, {"mdash", 0x2014}, {"micro", 0x00B5}, {"middot", 0x00B7}, {"minus", 0x2212},
    {"mu", 0x03BC}, {"nabla", 0x2207}, {"NBSP", 0x00A0}, {"nbsp", 0x00A0}, {"ndash", 0x2013},
    {"ne", 0x2260}, {"ni", 0x220B}, {"notin", 0x2209}, {"nsub", 0x2284}, {"Ntilde", 0x00D1},
    {"ntilde", 0x00F1}, {"nu", 0x03BD}, {"Oacute", 0x00D3}, {"oacute", 0x00F3}, {"Ocirc", 0x00D4},
    {"ocirc", 0x00F4}, {"Ograve", 0x00D2}, {"ograve", 0x00F2}, {"oline", 0x203E},
    {"Omega", 0x03A9}, {"omega", 0x03C9}, {"oplus", 0x2295}, {"or", 0x2228}, {"Oslash", 0x00D8},
    {"oslash", 0x00F8}, {"Otilde", 0x00D5}, {"otilde", 0x00F5}, {"otimes", 0x2297},
    {"Ouml", 0x00D6}, {"ouml", 0x00F6}, {"para", 0x00B6}, {"part", 0x2202}, {"permil", 0x2030},
    {"perp", 0x22A5}, {"Phi", 0x03A6}, {"phi", 0x03C6}, {"Pi", 0x03A0}, {"pi", 0x03C0},
    {"plusmn", 0x00B1}, {"POUND", 0x00A3}, {"pound", 0x00A3}, {"Prime", 0x2033},
    {"prime", 0x2032}, {"prod", 0x220F}, {"prop", 0x221D}, {"Psi", 0x03A8}, {"psi", 0x03C8},
    {"QUOT", 0x0022}, {"quot", 0x0022}, {"radic", 0x221A}, {"raquo", 0x00BB}, {"rArr", 0x21D2},
    {"rarr", 0x2192}, {"rdquo", 0x201D}, {"REG", 0x00AE}, {"reg", 0x00AE}, {"rho", 0x03C1},
    {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"sdot", 0x22C5}, {"sect", 0x00A7}, {"shy", 0x00AD},
    {"Sigma", 0x03A3}, {"sigma", 0x03C3}, {"sim", 0x223C}, {"spades", 0x2660}, {"sub", 0x2282},
    {"sube", 0x2286}, {"sum", 0x2211}, {"sup", 0x2283}, {"sup1", 0x00B9}, {"sup2", 0x00B2},
    {"sup3", 0x00B3}, {"supe", 0x2287}, {"szlig", 0x00DF}, {"tau", 0x03C4}, {"there4", 0x2234},
    {"Theta", 0x0398}, {"theta", 0x03B8}, {"thinsp", 0x2009}, {"times", 0x00D7},
    {"TRADE", 0x2122}, {"trade", 0x2122}, {"Uacute", 0x00DA}, {"uacute", 0x00FA},
    {"uArr", 0x21D1}, {"uarr", 0x2191}, {"Ucirc", 0x00DB}, {"ucirc", 0x00FB}, {"Ugrave", 0x00D9},
    {"ugrave", 0x00F9}, {"Upsilon", 0x03A5}, {"upsilon", 0x03C5}, {"Uuml", 0x00DC},
    {"uuml", 0x00FC}, {"Xi", 0x039E}, {"xi", 0x03BE}, {"Yacute", 0x00DD}, {"yacute", 0x00FD},
    {"YEN", 0x00A5}, {"yen", 0x00A5}, {"yuml", 0x00FF}, {"zeta", 0x03B6}, {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

// Numeric references 0x80..0x9F name the characters of Windows-1252, as
// browsers read them; 0 marks the five that stay as they are.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Takes what follows "#", so "65" and "x41" both give "A". No result means that the reference is
// malformed, and unescape then leaves its text as written. A well-formed number that names no
// usable character gives U+FFFD instead.
std::optional<std::string> numeric_ref(std::string_view digits) {
    bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix(1);
    // Catches both "#" and "#x" with nothing after them.
    if (digits.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (hex) {
            d = core_base::text::hex_value(c);
        } else {
            d = (c >= '0' && c <= '9') ? c - '0' : -1;
        }
        // One wrong digit rejects the whole reference: "12a" is not read as 12.
        if (d < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        // Checking after each digit keeps the sum from wrapping, however many digits follow,
        // because a value within 32 bits times 16 still fits in 64. Leading zeros do no harm.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    char32_t c;
    // Zero, surrogates and values past U+10FFFF cannot stand as characters and are replaced. Of
    // the rest, 128 reads slot 0 of the table and becomes U+20AC, while 129 finds a 0 there and
    // stays U+0081.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
        c = 0xFFFD;
    else if (v >= 0x80 && v <= 0x9F && kCp1252High[v - 0x80] != 0)
        c = kCp1252High[v - 0x80];
    else
        c = static_cast<char32_t>(v);
    return core_base::text::utf8_encode(c);
}

} // namespace

// Escapes the text in runs between the dropped characters, each run passed on whole. For "a", a
// form feed and "b", the runs are "a" and "b", and the result is "ab".
std::string esc(std::string_view text) {
    // Form feed and U+000E have no place in HTML text: they are dropped.
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t start = 0;
    // The index goes one past the last character on purpose: that extra turn writes the final run.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\x0C' && text[i] != '\x0E')
            continue;
        core_base::text::append_markup_escaped(out, text.substr(start, i - start),
                                               core_base::text::Quote::Escape);
        // Starting after the dropped character is what leaves it out of the next run.
        start = i + 1;
    }
    return out;
}

// Decodes what stands between "&" and ";", both excluded, so "amp" gives "&". An empty body or an
// unknown name gives nothing, which leaves it to the caller to keep the original text.
std::optional<std::string> decode_entity(std::string_view body) {
    if (body.empty())
        return std::nullopt;
    // No table name starts with "#", so numeric references can be split off before the lookup.
    if (body[0] == '#')
        return numeric_ref(body.substr(1));
    for (const NamedRef &r : kNamedRefs)
        if (r.name.size() == body.size() && r.name == body)
            return core_base::text::utf8_encode(r.c);
    return std::nullopt;
}

// Replaces the references that decode_entity knows, provided a semicolon ends them, and copies
// everything else. Decoded text is not read again: "&amp;lt;" becomes "&lt;" and not "<".
std::string unescape(std::string_view text) {
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (amp != std::string_view::npos) {
        out.append(text.substr(i, amp - i));
        // The semicolon is looked for in the next 33 bytes at most, so a stray "&" costs little
        // even in a long text. An "&" at the very end gives a window of 0.
        std::size_t win = std::min<std::size_t>(33, text.size() - amp - 1);
        // The window must not end inside a character.
        while (win > 0 && !core_base::text::utf8_boundary_or_past(text, amp + 1 + win))
            --win;
        std::string_view window = text.substr(amp + 1, win);
        std::size_t semi = window.find(';');
        std::optional<std::string> decoded;
        if (semi != std::string_view::npos)
            decoded = decode_entity(window.substr(0, semi));
        // The semicolon's position counts from the window's start, hence the two added ones. In
        // "x&lt;y" the "&" is at 1 and the semicolon at 2 in the window, so reading goes on at 5,
        // the "y".
        if (decoded) {
            out += *decoded;
            i = amp + 1 + semi + 1;
        } else {
            // Only the "&" is passed over, so a reference inside the failed window still gets its
            // turn. In "& &lt;" the first try sees the body " &lt" and fails, and the second "&"
            // then decodes to "<".
            out.push_back('&');
            i = amp + 1;
        }
        amp = text.find('&', i);
    }
    // Copies what follows the last "&" handled; with nothing left this adds an empty piece.
    out.append(text.substr(i));
    return out;
}

} // namespace scribola_formats::html
