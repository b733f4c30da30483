// Word-processor font resolution and line metrics.
#include "scribola_fonts/word.hpp"
#include "internal.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core_base/text.hpp"
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace scribola_fonts::word {

using fontdb::name_match;

namespace {

using List = std::vector<std::string_view>;
// Candidate lists run from most to least wanted: resolve takes the first family the database has,
// with an extra glyph test for the Thai ones. The entries are handed to the database as family
// names, so they keep their usual spelling.
const List thai_serif_list{"Sathu", "Noto Serif Thai", "Thonburi", "Ayuthaya", "Krungthep",
                           "Noto Sans Thai", "Tahoma"};
const List thai_list{"Thonburi", "Ayuthaya", "Sathu", "Krungthep", "Noto Sans Thai", "Tahoma"};
const List hebrew_list{"Helvetica", "Noto Sans Hebrew", "Arial", "Tahoma", "Geeza Pro",
                       "DejaVu Sans", "Source Sans 3"};
const List khmer_list{"Khmer Sangam MN", "Khmer MN", "Noto Sans Khmer"};
const List persian_naskh_list{"Noto Naskh Arabic", "XB Zar", "XB Niloofar", "Amiri", "Vazirmatn",
                              "Noto Sans Arabic", "DejaVu Sans", "Source Serif 4"};
const List persian_sans_list{"Vazirmatn", "Sahel", "Shabnam", "Samim", "Noto Sans Arabic",
                             "Noto Naskh Arabic", "DejaVu Sans", "Source Sans 3"};
const List palatino_list{"Palatino Linotype", "Palatino", "Book Antiqua", "TeX Gyre Pagella",
                         "P052", "URW Palladio L", "Palladio", "Caladea", "Times New Roman",
                         "Liberation Serif", "Georgia", "Noto Serif", "DejaVu Serif",
                         "Source Serif 4"};
const List times_list{"Liberation Serif", "Times", "Tinos", "Source Serif 4"};
const List arial_list{"Liberation Sans", "Helvetica", "Helvetica Neue", "Arimo", "Source Sans 3"};
const List arial_unicode_list{"Arial", "Liberation Sans", "Helvetica", "Helvetica Neue", "Arimo",
                              "Source Sans 3"};
const List symbol_list{"Apple Symbols", "Segoe UI Symbol", "DejaVu Sans", "Noto Sans Symbols",
                       "Noto Sans Symbols 2", "Source Sans 3"};
// The office suite's symbol face, which its older files name by its former
// name: bullets drawn in another face stand higher or lower on their lines.
const List office_symbol_list{"OpenSymbol", "Apple Symbols", "Segoe UI Symbol", "DejaVu Sans",
                              "Noto Sans Symbols", "Noto Sans Symbols 2", "Source Sans 3"};
const List mono_list{"Courier New", "Liberation Mono", "Menlo", "Consolas", "DejaVu Sans Mono",
                     "JetBrains Mono"};
const List serif_list{"Caladea", "Times New Roman", "Liberation Serif", "Georgia", "Noto Serif",
                      "DejaVu Serif", "Source Serif 4"};
// The faces made to the metrics of the two office families, then their
// class: a file that names one lays out as it did where it was written.
const List calibri_list{"Carlito", "Helvetica Neue", "Arial", "Liberation Sans", "Noto Sans",
                        "DejaVu Sans", "Source Sans 3"};
const List cambria_list{"Caladea", "Times New Roman", "Liberation Serif", "Georgia",
                        "Noto Serif", "DejaVu Serif", "Source Serif 4"};
const List sans_list{"Carlito", "Helvetica Neue", "Arial", "Liberation Sans", "Noto Sans",
                     "DejaVu Sans", "Source Sans 3"};

// The name lists are compared exactly with lowered names, so an entry with a capital letter would
// never be found.
const List thai_names{"cordia new", "cordiaupc", "angsana new", "angsanaupc", "browallia new",
                      "browalliaupc", "leelawadee", "leelawadee ui", "leelawadee ui semilight",
                      "th sarabun new", "th sarabunpsk", "th sarabun psk", "th sarabun",
                      "thonburi", "ayuthaya", "sathu", "krungthep", "silom", "sukhumvit set",
                      "norasi", "kinnari", "garuda", "laksaman", "loma", "purisa", "sawasdee",
                      "umpush", "waree", "tlwg typo", "tlwg typist", "tlwg mono"};
const List thai_serif_names{"norasi", "kinnari", "angsanaupc", "jasmineupc", "angsana new",
                            "eucrosiaupc", "dilleniaupc", "kodchiangupc"};
const List hebrew_names{"david", "miriam", "arial hebrew", "calibri hebrew", "noto sans hebrew"};
const List khmer_names{"limon", "bokor", "angkor", "content", "dangrek", "daunpenh", "moolboran",
                       "battambang"};
const List persian_naskh_names{
    "b nazanin", "b lotus", "b zar", "b mitra", "b badr", "b yagut", "b roya", "b compset",
    "b nazanin bold", "b lotus bold", "nazanin", "lotus", "zar", "mitra", "badr", "yagut", "roya",
    "ir nazanin", "ir lotus", "ir zar", "ir mitra", "ir badr", "irnazanin", "irlotus", "irzar",
    "irmitra", "irbadr", "traditional arabic", "simplified arabic", "arabic typesetting",
    "sakkal majalla", "adobe arabic", "andalus", "times new roman (arabic)"};
const List persian_sans_names{
    "b yekan", "b titr", "b homa", "b koodak", "b traffic", "b jadid", "b elham", "b kamran",
    "b davat", "b ferdosi", "yekan", "titr", "homa", "koodak", "traffic", "ir titr", "ir homa",
    "irtitr", "irhoma", "iransans", "iransansweb", "iran sans", "iranyekan", "iran yekan",
    "iranyekanweb", "dana", "estedad", "dubai", "aldhabi", "urdu typesetting",
    "arabic transparent"};

// Lowers ASCII letters only. Other bytes pass unchanged, so UTF-8 stays whole and the length stays
// the same, which charset_base_family needs when it cuts a suffix off the original by its length.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}
bool in(const List& l, std::string_view s) { return std::find(l.begin(), l.end(), s) != l.end(); }
bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool thai_shaped(std::string_view n) {
    return n.size() > 2 && (n.ends_with("upc") || n.starts_with("th "));
}

struct ResolveCache {
    std::mutex mutex;
    uint64_t generation = 0;
    std::map<std::tuple<std::string, bool, bool>, Resolved> map;
};

} // namespace

// Drops one script suffix from a family name: "Arial CE" gives "Arial". The result is a view into
// `name` and lives no longer than the text behind it. Without a suffix `name` comes back as it
// was, untrimmed.
std::string_view charset_base_family(std::string_view name) {
    std::string_view t = core_base::text::trim_white_space(name);
    if (t.empty()) return name;
    std::string low = lower(t);
    for (std::string_view suf : {" cyr", " ce", " greek", " tur", " baltic", " (arabic)",
                                 " (hebrew)", " (vietnamese)"}) {
        if (low.size() > suf.size() && low.ends_with(suf))
            return core_base::text::trim_white_space(t.substr(0, t.size() - suf.size()));
    }
    return name;
}

// Expects a name already lowered, unlike is_thai_family, which lowers its own copy. "noto serif
// thai" matches by its parts, not by the list.
bool is_thai_serif_family(std::string_view n) {
    return in(thai_serif_names, n) || (has(n, "thai") && has(n, "serif"));
}

// Must accept the same names for which family_alias returns a Thai list: resolve uses this test to
// decide whether the candidates need the Thai glyph check.
bool is_thai_family(std::string_view name) {
    std::string n = lower(name);
    return in(thai_names, n) || thai_shaped(n) || has(n, "thai") || is_thai_serif_family(n);
}

// Maps a wanted family to the families that may stand in for it. The flag is true when the name
// was recognised as a particular family or script, false when only its class was guessed. The list
// outlives the call. A name that nothing fits, even an empty one, gets sans_list.
FamilyAlias family_alias(std::string_view name) {
    std::string n = lower(name);
    // The first hit wins, so the order matters. "norasi" is in both Thai name sets and has to get
    // the serif list, which is why this test comes before the general one.
    if (is_thai_serif_family(n)) return {&thai_serif_list, true};
    if (in(thai_names, n) || thai_shaped(n) || has(n, "thai")) return {&thai_list, true};
    if (in(hebrew_names, n) || has(n, "hebrew")) return {&hebrew_list, true};
    if (has(n, "khmer") || in(khmer_names, n)) return {&khmer_list, true};
    if (in(persian_naskh_names, n)) return {&persian_naskh_list, true};
    if (in(persian_sans_names, n) || n.starts_with("iransans") || n.starts_with("iranyekan"))
        return {&persian_sans_list, true};
    if (n == "arial" || n == "arial nova" || n == "helvetica") return {&arial_list, true};
    if (n == "arial unicode ms") return {&arial_unicode_list, true};
    if (n == "times" || n == "times new roman") return {&times_list, true};
    // A family with a stand-in of its metrics is a particular family, the
    // stand-in winning over a class hint of the file's font table.
    if (n == "calibri") return {&calibri_list, true};
    if (n == "cambria") return {&cambria_list, true};
    if (n == "palatino" || n == "palatino linotype" || n == "book antiqua")
        return {&palatino_list, true};
    if (in(List{"courier", "courier new", "consolas", "cascadia code", "cascadia mono",
                "lucida console"},
           n))
        return {&mono_list, true};
    if (in(List{"symbol", "wingdings", "wingdings 2", "wingdings 3", "webdings", "segoe ui symbol"},
           n))
        return {&symbol_list, true};
    if (n == "opensymbol" || n == "starsymbol") return {&office_symbol_list, true};
    if (in(List{"garamond", "georgia", "century", "sitka", "constantia", "sitka text",
                "aptos serif", "cambria math", "bookman old style", "century schoolbook",
                "baskerville old face"},
           n))
        return {&serif_list, false};
    // Guesses from parts of the name. Mono comes first, so "dejavu sans mono" gets mono_list; "ms
    // sans serif" contains both "sans" and "serif" and falls through to sans_list.
    if (has(n, "mono") || has(n, "code")) return {&mono_list, false};
    if (has(n, "serif") && !has(n, "sans")) return {&serif_list, false};
    return {&sans_list, false};
}

// Goes by the name alone, whether or not such a face is present. Only the first name of a list
// counts and the match is exact apart from case, so "Symbol;Arial" gives a pair while "Wingdings
// 2" gives none.
std::optional<std::pair<double, double>> symbol_font_metrics(std::string_view name) {
    std::string_view t = core_base::text::trim_white_space(first_family(name));
    if (t.empty()) return std::nullopt;
    std::string n = lower(t);
    if (n == "wingdings") return std::make_pair(0.899, 0.205);
    if (n == "symbol" || n == "symbol (pcl6)") return std::make_pair(1.005, 0.216);
    return std::nullopt;
}

std::string_view first_family(std::string_view name) { return core_base::text::first_listed(name, ';'); }

Resolved resolve(std::string_view name, bool bold, bool italic) {
    static ResolveCache* cache = new ResolveCache();
    fontdb::FontDb& db = fontdb::init_system_db();
    // Read before any lookup. If the fonts change while this call works, its answer is at most
    // stored under the old number, and the next call sees a newer one and clears the map.
    uint64_t g = db.generation.load(std::memory_order_acquire);
    bool storable = name.size() <= 256;
    {
        std::lock_guard lock(cache->mutex);
        if (cache->generation != g) {
            cache->map.clear();
            cache->generation = g;
        }
        if (storable) {
            auto it = cache->map.find({std::string(name), bold, italic});
            if (it != cache->map.end()) return it->second;
        }
    }
    const std::string_view whole = name;
    name = first_family(whole);
    std::string base = name_match(core_base::text::trim_white_space(name), "symbol (pcl6)")
                           ? std::string("Symbol")
                           : std::string(charset_base_family(name));
    std::string family;
    bool substituted = false;
    // A run whose font has no name (an RTF font number its table lacks) is
    // set in the face the system gives such a font.
    std::string unnamed;
    if (core_base::text::trim_white_space(name).empty()) unnamed = fontdb::configured_default_family();
    if (!unnamed.empty() && db.has_family(unnamed)) {
        family = std::move(unnamed);
    } else if (db.has_family(name)) {
        family = std::string(name);
    } else if (base != name && db.has_family(base)) {
        family = base;
    } else {
        substituted = true;
        const List& cands = *family_alias(base).candidates;
        if (is_thai_family(base)) {
            std::vector<std::string_view> kept;
            for (auto c : cands)
                if (db.has_family(c)) kept.push_back(c);
            // Looks in list order for a family with the Thai letter U+0E19 and, with `latin`, also
            // A, z, 0 and 9. If Thonburi lacked those and Ayuthaya had them, the first pass would
            // choose Ayuthaya; the second pass runs only if no family has both. The `named` test
            // refuses a face that doesn't carry the family asked for.
            auto pass = [&](bool latin) -> std::optional<std::string_view> {
                for (auto c : kept) {
                    auto f = db.face(c, "Regular");
                    if (!f->named(c) || !f->covers(0x0E19)) continue;
                    if (latin && !(f->covers('A') && f->covers('z') && f->covers('0') &&
                                   f->covers('9')))
                        continue;
                    return c;
                }
                return std::nullopt;
            };
            auto pick = pass(true);
            if (!pick) pick = pass(false);
            // Last resorts: an installed candidate that failed both passes, then a fixed family
            // name that is used without asking has_family.
            if (!pick && !kept.empty()) pick = kept.front();
            family = pick ? std::string(*pick) : "Source Sans 3";
        } else {
            family = "Source Sans 3";
            for (auto c : cands)
                if (db.has_family(c)) {
                    family = std::string(c);
                    break;
                }
        }
    }
    const char* style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    auto face = db.face(family, style);
    // The two middle flags say what was asked for but the face itself doesn't provide: bold wanted
    // with a face of weight 400 gives true, with one of weight 700 false.
    Resolved r{fontdb::FaceRef::of(face), bold && face->weight < 600, italic && !face->italic,
               substituted};
    std::lock_guard lock(cache->mutex);
    // Another call may have moved the cache on to a different font set since the lookup; this
    // answer is then left out. Emptying the map at 4096 entries bounds its memory.
    if (storable && cache->generation == g) {
        if (cache->map.size() >= 4096) cache->map.clear();
        cache->map.insert_or_assign({std::string(whole), bold, italic}, r);
    }
    return r;
}

// Returns ascent and descent in font units, the descent as a positive number. Results are kept by
// face id and never dropped, so an id must not come to mean another face. The lock isn't held
// while tables are read; two threads may compute the same entry and store equal values.
std::pair<double, double> line_metrics(const fontdb::FontFace& face, LineGap gap) {
    using Both = std::array<std::pair<double, double>, 2>; // indexed by LineGap
    static std::mutex* mutex = new std::mutex();
    static auto* cache = new std::map<uint32_t, Both>();
    const auto pick = std::size_t(gap);
    {
        std::lock_guard lock(*mutex);
        auto it = cache->find(face.id);
        if (it != cache->end()) return it->second[pick];
    }
    // NaN is tested apart because std::max(NaN, 1.0) would return NaN. These values remain when
    // neither table offers usable numbers.
    double fa = std::isnan(face.ascent) ? 1.0 : std::max(face.ascent, 1.0);
    Both result;
    result.fill({fa, std::fabs(face.descent)});
    if (auto f = sfnt::open_face(face.data.bytes, face.index)) {
        std::string_view hhea = f->table(sfnt::tag("hhea"));
        auto os2 = f->table(sfnt::tag("OS/2"));
        double two_em = 2 * face.units_per_em;
        for (const LineGap g : {LineGap::Added, LineGap::Left}) {
            auto& out = result[std::size_t(g)];
            bool chosen = false;
            if (hhea.size() >= 36) {
                // A negative gap counts as 0, so it can't pull lines together. With 1000 units per
                // em, ascent 900, descent -300 and gap 200, Added yields {1100, 300} and Left
                // {900, 300}.
                double line_gap = g == LineGap::Added ? std::max<int>(sfnt::i16(hhea, 8), 0) : 0;
                double a = sfnt::i16(hhea, 4) + line_gap, d = std::fabs(double(sfnt::i16(hhea, 6)));
                // Heights over two ems are refused. The gap is part of the sum, so the variants
                // can end up on different tables: at 1000 units per em, ascent 1500, descent -400
                // and gap 300 make 2200 for Added, which turns to OS/2, but 1900 for Left, which
                // is kept.
                if (a > 0 && a + d <= two_em) {
                    out = {a, d};
                    chosen = true;
                }
            }
            if (!chosen && os2.size() >= 78) {
                double wa = sfnt::u16(os2, 74), wd = sfnt::u16(os2, 76);
                if (wa > 0 && wa + wd <= two_em) out = {wa, wd};
            }
        }
    }
    std::lock_guard lock(*mutex);
    (*cache)[face.id] = result;
    return result[pick];
}

} // namespace scribola_fonts::word
