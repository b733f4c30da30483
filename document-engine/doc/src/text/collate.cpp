// Sorting text by language: base letters, accents and the sort keys of
// words, and the heading letter of an index entry.
#include "scribola_doc/collate.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "core_base/text.hpp"

namespace scribola_doc::collate {

namespace {

namespace text = core_base::text;

// Base letters and the combining marks each composes with (and only these).
struct Compose {
    // Bases are small letters because fold lowers the text before it looks here; a capital entry
    // would never match.
    char32_t base;
    std::u32string_view marks;
};
// The last two rows are the Cyrillic letters U+0435 and U+0438, which compose to U+0451 and
// U+0439.
constexpr Compose COMPOSE[] = {
    {U'a', U"\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030A\u030C\u0328"},
    {U'b', U"\u0307"},
    {U'c', U"\u0301\u0302\u0307\u030C\u0327"},
    {U'd', U"\u0307\u030C\u0327"},
    {U'e', U"\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030C\u0327\u0328"},
    {U'f', U"\u0307"},
    {U'g', U"\u0301\u0302\u0304\u0306\u0307\u030C\u0327"},
    {U'h', U"\u0302\u0307\u0308\u030C\u0327"},
    {U'i', U"\u0300\u0301\u0302\u0303\u0304\u0306\u0308\u030C\u0328"},
    {U'j', U"\u0302\u030C"},
    {U'k', U"\u0301\u030C\u0327"},
    {U'l', U"\u0301\u030C\u0327"},
    {U'm', U"\u0301\u0307"},
    {U'n', U"\u0300\u0301\u0303\u0307\u030C\u0327"},
    {U'o', U"\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030B\u030C\u0328"},
    {U'p', U"\u0301\u0307"},
    {U'r', U"\u0301\u0307\u030C\u0327"},
    {U's', U"\u0301\u0302\u0307\u030C\u0326\u0327"},
    {U't', U"\u0307\u0308\u030C\u0326\u0327"},
    {U'u', U"\u0300\u0301\u0302\u0303\u0304\u0306\u0308\u030A\u030B\u030C\u0328"},
    {U'v', U"\u0303"},
    {U'w', U"\u0300\u0301\u0302\u0307\u0308\u030A"},
    {U'x', U"\u0307\u0308"},
    {U'y', U"\u0300\u0301\u0302\u0303\u0304\u0307\u0308\u030A"},
    {U'z', U"\u0301\u0302\u0307\u030C"},
    {0x0435, U"\u0308"},
    {0x0438, U"\u0306"},
};

// A character that sorts as other letters, with the weight of its accent.
struct BaseLetter {
    // One composed small letter, as fold leaves it.
    char32_t ch;
    // One or two ASCII letters, each of which becomes a primary weight; more than two would
    // overrun Element::primary.
    std::string_view letters;
    // The same accent has the same number under different letters: á, é and ó all have 1. Zero is
    // kept for a plain letter, so an unaccented letter sorts first among its variants.
    std::uint16_t secondary;
};
// DirectBase stores positions in this table as signed bytes with -1 for no entry, so it may not
// grow past 128 rows without a wider index type.
constexpr BaseLetter BASE[] = {
    {U'á', "a", 1},  {U'à', "a", 2},  {U'â', "a", 3},   {U'ä', "a", 4},   {U'ã', "a", 5},
    {U'å', "a", 6},  {U'ą', "a", 9},  {U'ă', "a", 12},  {U'ā', "a", 13},  {U'æ', "ae", 16},
    {U'ć', "c", 1},  {U'ĉ', "c", 3},  {U'č', "c", 7},   {U'ç', "c", 8},   {U'ċ', "c", 10},
    {U'ď', "d", 7},  {U'đ', "d", 11}, {U'ð', "d", 18},  {U'é', "e", 1},   {U'è', "e", 2},
    {U'ê', "e", 3},  {U'ë', "e", 4},  {U'ě', "e", 7},   {U'ę', "e", 9},   {U'ė', "e", 10},
    {U'ĕ', "e", 12}, {U'ē', "e", 13}, {U'ĝ', "g", 3},   {U'ģ', "g", 8},   {U'ġ', "g", 10},
    {U'ğ', "g", 12}, {U'ĥ', "h", 3},  {U'ħ', "h", 11},  {U'í', "i", 1},   {U'ì', "i", 2},
    {U'î', "i", 3},  {U'ï', "i", 4},  {U'ĩ', "i", 5},   {U'į', "i", 9},   {U'ĭ', "i", 12},
    {U'ī', "i", 13}, {U'ı', "i", 17}, {U'ĳ', "ij", 16}, {U'ĵ', "j", 3},   {U'ķ', "k", 8},
    {U'ĺ', "l", 1},  {U'ľ', "l", 7},  {U'ļ', "l", 8},   {U'ŀ', "l", 10},  {U'ł', "l", 11},
    {U'ń', "n", 1},  {U'ñ', "n", 5},  {U'ň', "n", 7},   {U'ņ', "n", 8},   {U'ó', "o", 1},
    {U'ò', "o", 2},  {U'ô', "o", 3},  {U'ö', "o", 4},   {U'õ', "o", 5},   {U'ø', "o", 11},
    {U'ŏ', "o", 12}, {U'ō', "o", 13}, {U'ő', "o", 14},  {U'œ', "oe", 16}, {U'ŕ', "r", 1},
    {U'ř', "r", 7},  {U'ŗ', "r", 8},  {U'ś', "s", 1},   {U'ŝ', "s", 3},   {U'š', "s", 7},
    {U'ş', "s", 8},  {U'ș', "s", 15}, {U'ß', "ss", 16}, {U'ť', "t", 7},   {U'ţ', "t", 8},
    {U'ŧ', "t", 11}, {U'ț', "t", 15}, {U'ú', "u", 1},   {U'ù', "u", 2},   {U'û', "u", 3},
    {U'ü', "u", 4},  {U'ũ', "u", 5},  {U'ů', "u", 6},   {U'ų', "u", 9},   {U'ŭ', "u", 12},
    {U'ū', "u", 13}, {U'ű', "u", 14}, {U'ŵ', "w", 3},   {U'ý', "y", 1},   {U'ŷ', "y", 3},
    {U'ÿ', "y", 4},  {U'ź', "z", 1},  {U'ž', "z", 7},   {U'ż', "z", 10},
};
static_assert(std::size(BASE) == 94);

// A language's own place for a letter or letter group: after `base`, `step`
// places on.
struct Tailor {
    // Matched against the start of folded text, so it has to be written in small, composed
    // letters.
    std::string_view text;
    char32_t base;
    // The primary weight is 16 * base + step, so a step has to stay below 16 or it runs into the
    // next code point. Polish ą gets 16 * 97 + 1 = 1553, between a at 1552 and b at 1568.
    std::uint32_t step;
    // Tells apart entries that share a base and step: Hungarian ö and ő are one letter in the
    // primary weights and differ only by 0 against 14 here.
    std::uint16_t secondary = 0;
};

constexpr Tailor PL[] = {{"ą", U'a', 1}, {"ć", U'c', 1}, {"ę", U'e', 1},
                         {"ł", U'l', 1}, {"ń", U'n', 1}, {"ó", U'o', 1},
                         {"ś", U's', 1}, {"ź", U'z', 1}, {"ż", U'z', 2}};
// "ch" is a letter of its own after h: its weight 16 * 104 + 1 = 1665 lies between h at 1664 and i
// at 1680.
constexpr Tailor CS[] = {
    {"č", U'c', 1}, {"ch", U'h', 1}, {"ř", U'r', 1}, {"š", U's', 1}, {"ž", U'z', 1}};
constexpr Tailor SK[] = {{"ä", U'a', 1}, {"č", U'c', 1}, {"ch", U'h', 1},
                         {"ô", U'o', 1}, {"š", U's', 1}, {"ž", U'z', 1}};
// "dzs" begins with "dz", and next settles this by taking the longest match, so the order of the
// rows does not matter.
constexpr Tailor HU[] = {{"cs", U'c', 1}, {"dz", U'd', 1}, {"dzs", U'd', 2}, {"gy", U'g', 1},
                         {"ly", U'l', 1}, {"ny", U'n', 1}, {"ö", U'o', 1},   {"ő", U'o', 1, 14},
                         {"sz", U's', 1}, {"ty", U't', 1}, {"ü", U'u', 1},   {"ű", U'u', 1, 14},
                         {"zs", U'z', 1}};
// Letters after z take steps from z itself; æ shares its place with ä, and ø with ö, each set
// apart by the secondary weight.
constexpr Tailor SV[] = {
    {"å", U'z', 1}, {"ä", U'z', 2}, {"æ", U'z', 2, 16}, {"ö", U'z', 3}, {"ø", U'z', 3, 11}};
constexpr Tailor DA[] = {
    {"æ", U'z', 1}, {"ä", U'z', 1, 4}, {"ø", U'z', 2}, {"ö", U'z', 2, 4}, {"å", U'z', 3}};
constexpr Tailor ES[] = {{"ñ", U'n', 1}};
// Step 0 gives ё the same primary weight as U+0435, so the two are told apart only when the rest
// of the word is equal.
constexpr Tailor RU[] = {{"ё", 0x0435, 0, 4}};
// Dotless ı is hung on h with step 1, which puts it at 1665, just before i at 1680.
constexpr Tailor TR[] = {{"ç", U'c', 1}, {"ğ", U'g', 1}, {"ı", U'h', 1},
                         {"ö", U'o', 1}, {"ş", U's', 1}, {"ü", U'u', 1}};
constexpr Tailor HR[] = {{"č", U'c', 1},  {"ć", U'c', 2},  {"dž", U'd', 1}, {"đ", U'd', 2},
                         {"lj", U'l', 1}, {"nj", U'n', 1}, {"š", U's', 1},  {"ž", U'z', 1}};
// The cedilla forms of s and t share the primary weight of the comma-below forms and follow them
// by secondary weight 8.
constexpr Tailor RO[] = {{"ă", U'a', 1},    {"â", U'a', 2}, {"î", U'i', 1},   {"ș", U's', 1},
                         {"ş", U's', 1, 8}, {"ț", U't', 1}, {"ţ", U't', 1, 8}};
// z is moved to follow š, at 16 * 115 + 2 = 1842, still below t at 1856; õ, ä, ö and ü are placed
// between w and x.
constexpr Tailor ET[] = {{"š", U's', 1}, {"z", U's', 2}, {"ž", U's', 3}, {"õ", U'w', 1},
                         {"ä", U'w', 2}, {"ö", U'w', 3}, {"ü", U'w', 4}};
constexpr Tailor LT[] = {{"č", U'c', 1}, {"š", U's', 1}, {"ž", U'z', 1}};
constexpr Tailor LV[] = {{"č", U'c', 1}, {"ģ", U'g', 1}, {"ķ", U'k', 1}, {"ļ", U'l', 1},
                         {"ņ", U'n', 1}, {"š", U's', 1}, {"ž", U'z', 1}};
constexpr Tailor IS[] = {{"á", U'a', 1}, {"ð", U'd', 1}, {"é", U'e', 1}, {"í", U'i', 1},
                         {"ó", U'o', 1}, {"ú", U'u', 1}, {"ý", U'y', 1}, {"þ", U'z', 1},
                         {"æ", U'z', 2}, {"ö", U'z', 3}};

struct Language {
    std::string_view code;
    std::span<const Tailor> entries;
};
// Related languages share one table. A language absent from this list gets an empty tailoring and
// sorts by BASE and code points alone.
const Language LANGUAGES[] = {
    {"pl", PL}, {"cs", CS}, {"sk", SK}, {"hu", HU}, {"sv", SV}, {"fi", SV}, {"da", DA}, {"nb", DA},
    {"nn", DA}, {"no", DA}, {"es", ES}, {"gl", ES}, {"ru", RU}, {"tr", TR}, {"az", TR}, {"hr", HR},
    {"bs", HR}, {"sr", HR}, {"ro", RO}, {"et", ET}, {"lt", LT}, {"sl", LT}, {"lv", LV}, {"is", IS}};

// The span points into the constant tables above, so it stays valid for the whole run; it is empty
// for a language without its own alphabet here.
std::span<const Tailor> tailoring(std::string_view lang) {
    // Keys come in long runs of one language: the last answer is kept.
    thread_local std::string last_tag = "\x01";
    thread_local std::span<const Tailor> last;
    // The comparison is with the tag as given, so "pl" and "pl-PL" each cause a lookup when they
    // alternate, though both give the same entries.
    if (lang == last_tag)
        return last;
    last_tag = std::string(lang);
    // Cleared before the search, so that an early return also remembers "no entries" for the new
    // tag and not the entries of the previous one.
    last = {};
    std::string code = language(lang);
    // The codes in LANGUAGES have two letters, so a longer or empty code can skip the search.
    if (code.size() != 2)
        return last;
    for (const auto& l : LANGUAGES)
        if (l.code == code)
            return last = l.entries;
    return last;
}

// The entries of U+00C0 to U+017F by their code point, the rest searched.
constexpr char32_t DIRECT_FROM = 0xC0, DIRECT_TO = 0x180;
// Filled at compile time; a slot holds the position in BASE, or -1 where that code point has no
// entry.
struct DirectBase {
    std::array<std::int8_t, DIRECT_TO - DIRECT_FROM> index{};
    constexpr DirectBase() {
        for (auto& i : index)
            i = -1;
        for (std::size_t k = 0; k < std::size(BASE); ++k)
            if (BASE[k].ch >= DIRECT_FROM && BASE[k].ch < DIRECT_TO)
                index[BASE[k].ch - DIRECT_FROM] = static_cast<std::int8_t>(k);
    }
};
constexpr DirectBase DIRECT_BASE;

// Returns null for a character that has no entry. Letters past U+017F, such as ș at U+0219, are
// found by the linear search at the end, which every other character from U+0180 on also pays for.
const BaseLetter* base_of(char32_t c) {
    if (c < DIRECT_FROM)
        return nullptr;
    if (c < DIRECT_TO) {
        const std::int8_t k = DIRECT_BASE.index[c - DIRECT_FROM];
        return k < 0 ? nullptr : &BASE[static_cast<std::size_t>(k)];
    }
    for (const auto& b : BASE)
        if (b.ch == c)
            return &b;
    return nullptr;
}

// Tells whether fold may join the pair. The first row with the base decides, so a base must not be
// split over two rows.
bool composes(char32_t base, char32_t mark) {
    // Every mark that composes lies in U+0300 to U+036F.
    if (mark < 0x0300 || mark > 0x036F)
        return false;
    for (const auto& c : COMPOSE)
        if (c.base == base)
            return c.marks.find(mark) != std::u32string_view::npos;
    return false;
}

// The text in small letters. Character by character with the simple mapping,
// which is the full one in the root locale for every character but U+0130
// (which lowers to two) and U+03A3 (whose small form depends on what
// follows): texts holding either go through ICU's whole-text mapping.
std::string lower_case(std::string_view s) {
    std::string lower;
    lower.reserve(s.size());
    bool ascii = true;
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    // Pure ASCII needs neither decoding nor ICU, and this is also what lets fold return early.
    if (ascii) {
        for (char ch : s)
            lower += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        return lower;
    }
    bool simple = true;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = text::utf8_decode(s, i);
        i += d.length;
        // U+FFFD also sends the text to ICU, so a text with undecodable bytes is converted from
        // its original bytes as a whole.
        if (d.c == 0x0130 || d.c == 0x03A3 || d.c == 0xFFFD) {
            simple = false;
            break;
        }
        text::utf8_append(lower, static_cast<char32_t>(u_tolower(static_cast<UChar32>(d.c))));
    }
    if (simple)
        return lower;
    // The loop may have written part of the text before it stopped, and toUTF8String appends, so
    // that part has to go first.
    lower.clear();
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(lower);
    return lower;
}

// Gives the form that the tables are written in: small letters, with a base and a following mark
// joined. "A" followed by U+0301 becomes á, which then matches both BASE and a tailoring. This is
// narrower than full NFC: just the pairs in COMPOSE are joined, and a further mark stays a
// character of its own that weigh later adds to the secondary weight.
std::string fold(std::string_view s) {
    std::string lower = lower_case(s);
    // Only marks from U+0300 on compose: a text in ASCII is folded once small.
    if (std::all_of(lower.begin(), lower.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
        return lower;
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    std::u32string out;
    out.reserve(lower.size());
    bool last_composed = false; // a composed letter does not compose again
    for (std::size_t i = 0; i < lower.size();) {
        auto d = text::utf8_decode(lower, i);
        i += d.length;
        // The check of err comes before nfc is used; if ICU could not supply its data, the text
        // stays uncomposed but is still lowered.
        if (!out.empty() && !last_composed && U_SUCCESS(err) && composes(out.back(), d.c)) {
            UChar32 composed =
                nfc->composePair(static_cast<UChar32>(out.back()), static_cast<UChar32>(d.c));
            // composePair gives a negative value when the pair has no composite, and the mark is
            // then kept as it is.
            if (composed >= 0) {
                out.back() = static_cast<char32_t>(composed);
                last_composed = true;
                continue;
            }
        }
        out.push_back(d.c);
        last_composed = false;
    }
    std::string folded;
    folded.reserve(lower.size());
    for (char32_t c : out)
        text::utf8_append(folded, c);
    return folded;
}

// What one step through a folded text yields: a letter, a letter group or a single mark.
struct Element {
    std::uint32_t primary[2]{};
    // Zero means a combining mark, which has no place of its own; two come from letters such as æ.
    std::size_t primaries = 0;
    std::uint16_t secondary = 0;
    // Set when a language's own entry matched, so heading_letter knows to keep the letter instead
    // of reducing it to its base.
    bool tailored = false;
    // In bytes of the folded text, not in characters.
    std::size_t length = 0;
};

// Reads the first element of a text that must be folded and not empty. The language's own entries
// go first, then BASE, then marks, and what is left is weighed by code point.
Element next(std::string_view rest, std::span<const Tailor> tailor) {
    Element e;
    const Tailor* best = nullptr;
    // The longest entry wins: "dzsem" in Hungarian matches both "dz" and "dzs" and is read as
    // "dzs", with weight 16 * 100 + 2 = 1602.
    for (const auto& t : tailor)
        if (rest.starts_with(t.text) && (!best || t.text.size() >= best->text.size()))
            best = &t;
    if (best) {
        // Worked out in 64 bits so that the limit below sees the true product and not a wrapped
        // one.
        std::uint64_t w = 16ull * best->base + best->step;
        e.primary[0] = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(w, std::numeric_limits<std::uint32_t>::max()));
        e.primaries = 1;
        e.secondary = best->secondary;
        e.tailored = true;
        e.length = best->text.size();
        return e;
    }
    auto d = text::utf8_decode(rest, 0);
    // At least one byte, since weigh would never finish on an element of length zero.
    e.length = std::max<std::size_t>(d.length, 1);
    if (const auto* b = base_of(d.c)) {
        // æ gives the weights of a and e, 1552 and 1616, with secondary 16, so it sorts as "ae"
        // with an accent.
        for (char l : b->letters)
            e.primary[e.primaries++] = 16u * static_cast<unsigned char>(l);
        e.secondary = b->secondary;
    } else if (d.c >= 0x0300 && d.c <= 0x036F) {
        // U+0301 gives 0x21. The lowest result is 0x20, above the accent numbers in BASE, so a
        // loose mark weighs more than an accent from the table.
        e.secondary = static_cast<std::uint16_t>(d.c - 0x2E0);
    } else {
        // Sixteen times the largest code point is 0x10FFFF0, which fits in 32 bits.
        e.primary[0] = 16u * d.c;
        e.primaries = 1;
    }
    return e;
}

} // namespace

namespace {

// Compares item by item, and a list that is the beginning of the other sorts first.
template <class T>
std::strong_ordering compare_lists(const std::vector<T>& a, const std::vector<T>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const T* x = a.data();
    const T* y = b.data();
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.size() <=> b.size();
}

} // namespace

// An accent anywhere counts only once all base letters are equal. Without a tailoring, "coté" has
// secondaries 0 0 0 1 and "côte" 0 3 0 0, so "coté" comes first. The folded text breaks the
// remaining ties; as it is in small letters, texts that differ only in case compare equal.
std::strong_ordering SortKey::operator<=>(const SortKey& o) const {
    if (auto c = compare_lists(primary, o.primary); c != 0)
        return c;
    if (auto c = compare_lists(secondary, o.secondary); c != 0)
        return c;
    const int c = folded.compare(o.folded);
    return c < 0 ? std::strong_ordering::less
                 : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Cuts the tag at its first hyphen or underscore, so "PT_br" gives "pt"; a tag without either is
// used whole.
std::string language(std::string_view tag) {
    auto cut = tag.find_first_of("-_");
    std::string out(text::trim_white_space(tag.substr(0, cut)));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

// The weights of a folded text: each primary with its secondary, a mark's
// secondary added to the weight before it.
template <class Primary>
void weigh(std::string_view folded, std::span<const Tailor> tailor, std::vector<std::uint16_t>& secondary,
           Primary&& primary) {
    std::string_view rest = folded;
    while (!rest.empty()) {
        Element e = next(rest, tailor);
        // An element's length is never allowed to pass the end, where remove_prefix would be
        // undefined.
        rest.remove_prefix(std::min(e.length, rest.size()));
        if (e.primaries == 0) {
            // A mark at the very start has no weight to add to. It leaves no trace in the weights
            // but remains in the folded text, which still tells it apart.
            if (!secondary.empty()) {
                // Added up in 32 bits and held at 0xFFFF, so that a long run of marks cannot wrap
                // round to a small weight.
                std::uint32_t sum = secondary.back() + std::uint32_t{e.secondary};
                secondary.back() = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0xFFFF));
            }
            continue;
        }
        for (std::size_t i = 0; i < e.primaries; ++i) {
            primary(e.primary[i]);
            // A secondary goes in for each primary, so both lists keep the same length; for æ they
            // are 16 and 0.
            secondary.push_back(i == 0 ? e.secondary : 0);
        }
    }
}

// An order-keeping code of a weight above zero: two bytes below 0x8000, four
// with the top bit set above it, so every short code sorts before every long
// one and a list's end (two zero bytes) before any weight.
void put_weight(std::string& out, std::uint32_t w) {
    // The high byte comes first so that comparing bytes as unsigned values compares the numbers:
    // 1553 is written 06 11.
    if (w < 0x8000) {
        out += static_cast<char>(w >> 8);
        out += static_cast<char>(w & 0xFF);
        return;
    }
    // The weight is held to 31 bits because the top bit marks the long form: 0x8000 becomes 80 00
    // 80 00.
    w = std::min<std::uint32_t>(w, 0x7FFFFFFF) | 0x80000000u;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((w >> shift) & 0xFF);
}

} // namespace

SortKey sort_key(std::string_view s, std::string_view lang) {
    SortKey key;
    key.folded = fold(s);
    // One weight takes up at least one byte of folded text, so this room is enough for both lists.
    key.primary.reserve(key.folded.size());
    key.secondary.reserve(key.folded.size());
    weigh(key.folded, tailoring(lang), key.secondary,
                      [&](std::uint32_t w) { key.primary.push_back(w); });
    return key;
}

// Writes the three levels of a SortKey as one run of bytes that plain unsigned comparison can
// order: primaries, two zero bytes, secondaries, two zero bytes, folded text. Each weight is
// raised by one to keep it apart from the zero bytes. é gives 06 51, 00 00, 00 02, 00 00, C3 A9.
// What out already holds is left in place.
void append_sort_bytes(std::string& out, std::string_view s, std::string_view lang) {
    const auto tailor = tailoring(lang);
    // ASCII that no entry of the language's own alphabet spells: every letter
    // is one weight of sixteen times its small form, none with an accent.
    const bool ascii = std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    // Languages with "ch", "cs" or Estonian "z" among their entries must take the longer way, as
    // plain ASCII can hold those letters. The short way has to write exactly the bytes the longer
    // one would, or keys from the two could not be compared.
    if (ascii && std::none_of(tailor.begin(), tailor.end(), [](const Tailor& t) {
            return std::all_of(t.text.begin(), t.text.end(),
                               [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        })) {
        const std::size_t n = s.size(), at = out.size();
        // Two bytes for each weight, four zero bytes and one byte for each folded character; the
        // pointers are taken after this because resizing may move the buffer.
        out.resize(at + 3 * n + 4);
        char* w = out.data() + at;
        char* folded = w + 2 * n + 4;
        for (std::size_t i = 0; i < n; ++i) {
            const char ch = s[i];
            const char small = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
            // At most 16 * 127 + 1 = 2033, so two bytes are always enough here.
            const std::uint32_t weight = 16u * static_cast<unsigned char>(small) + 1;
            w[2 * i] = static_cast<char>(weight >> 8);
            w[2 * i + 1] = static_cast<char>(weight & 0xFF);
            folded[i] = small;
        }
        // Two of the four zero bytes end the primaries and two end the accent list, which is empty
        // because no letter has an accent.
        std::fill(w + 2 * n, folded, '\0');
        return;
    }
    const std::string folded = fold(s);
    std::vector<std::uint16_t> secondary;
    secondary.reserve(folded.size());
    // Weights are below 2^31 (sixteen per code point), one more is never zero.
    weigh(folded, tailor, secondary, [&](std::uint32_t w) { put_weight(out, w + 1); });
    out.append(2, '\0');
    // Equal primaries have as many secondaries: trailing zeros left out and an
    // end mark compare as the whole list would.
    std::size_t n = secondary.size();
    while (n > 0 && secondary[n - 1] == 0)
        --n;
    // The added one turns a zero between two accents into 00 01, which cannot be mistaken for the
    // end mark.
    for (std::size_t i = 0; i < n; ++i)
        put_weight(out, std::uint32_t{secondary[i]} + 1);
    out.append(2, '\0');
    out += folded;
}

std::string sort_bytes(std::string_view s, std::string_view lang) {
    std::string out;
    append_sort_bytes(out, s, lang);
    return out;
}

// Gives nothing for a text that is empty or all white space. A letter of the language's own
// alphabet heads its own group, while another accented letter goes under its base: "Éclair"
// without a tailoring gives "E".
std::optional<std::string> heading_letter(std::string_view s, std::string_view lang) {
    std::string_view t = s;
    while (!t.empty()) {
        auto d = text::utf8_decode(t, 0);
        if (!text::is_white_space(d.c))
            break;
        t.remove_prefix(d.length);
    }
    std::string folded = fold(t);
    if (folded.empty())
        return std::nullopt;
    // A letter group is taken whole, so Czech "chata" is headed by "ch" here and "Ch" in the end.
    Element e = next(folded, tailoring(lang));
    std::string letter = folded.substr(0, e.length);
    // Only the first base letter is used, so æ without an entry of its own goes under A. A loose
    // mark has a secondary but no entry in BASE and stays as it is.
    if (!e.tailored && e.secondary != 0)
        if (const auto* b = base_of(text::utf8_decode(folded, 0).c))
            letter = std::string(1, b->letters[0]);
    auto first = text::utf8_decode(letter, 0);
    icu::UnicodeString u(static_cast<UChar32>(first.c));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    // The rest of a letter group stays small: "dzs" becomes "Dzs".
    out += letter.substr(first.length);
    return out;
}

} // namespace scribola_doc::collate
