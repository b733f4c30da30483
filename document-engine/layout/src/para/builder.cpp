// Shaping pieces of paragraph text: the face of every character, segments of
// one face, direction and case, the shaper's glyphs turned into clusters in
// points, and interned style runs.
#include "scribola_layout/builder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "para/chars.hpp"
#include "para/casing.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/cluster.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_layout::para {

namespace word = scribola_fonts::word;
namespace fontdb = scribola_fonts::fontdb;

namespace {

float clamp_size(float s) {
    if (!std::isfinite(s)) return 12;
    return std::clamp(s, 1.0f, 1638.0f);
}

bool is_digit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 0x660 && c <= 0x669); }

bool strong_rtl(char32_t c) {
    auto d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

bool is_lower(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0x80 && u_isULowercase(UChar32(c))); }

// Whether the character takes the face of the one before it: a non-spacing
// mark or a boundary neutral. ASCII has no marks, and its boundary neutrals
// are the controls other than tab, line feeds and separators.
bool follows_previous(char32_t c) {
    if (c < 0x80) return c <= 0x08 || (c >= 0x0E && c <= 0x1B) || c == 0x7F;
    auto cls = u_charDirection(UChar32(c));
    return cls == U_DIR_NON_SPACING_MARK || cls == U_BOUNDARY_NEUTRAL;
}

// Room for `more` items at the end, growing by half at least so that many
// small pieces cost no more than one large one.
template <typename T>
void make_room(T& v, size_t more) {
    if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

// A character of a piece being shaped and where it lies.
// A character and its byte in the piece (the layout's offsets are 32-bit
// throughout), eight bytes a character of the piece.
struct PieceChar {
    char32_t c;
    uint32_t at;
};

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t style_key(const ResolvedChar& p, uint32_t face_id, bool small_caps) {
    uint64_t h = mix(face_id, small_caps);
    h = mix(h, std::hash<std::string>()(p.font));
    auto f = [](float x) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        return uint64_t(u);
    };
    for (float x : {p.size, p.spacing, p.scale, p.position, p.kern}) h = mix(h, f(x));
    h = mix(h, uint64_t(p.bold) | uint64_t(p.italic) << 1 | uint64_t(p.caps) << 2 |
                   uint64_t(p.small_caps) << 3 | uint64_t(p.vert_align) << 4);
    return h;
}

// Per-segment decisions.
struct SegKey {
    const Face* face = nullptr; // none: the face the segment's properties resolve to
    bool small_caps = false;
    bool complex = false;
    bool rtl = false;
    bool operator==(const SegKey& o) const {
        return (face ? face->id : ~0u) == (o.face ? o.face->id : ~0u) &&
               small_caps == o.small_caps && complex == o.complex && rtl == o.rtl;
    }
};

} // namespace

Builder::Builder(const ParaInput& in, std::vector<uint8_t> lv)
    : levels(std::move(lv)), input(&in), equation_number(in.equation_context) {}

std::string substitute_family(const std::vector<std::string>& names, std::string_view name) {
    // A list of families is judged by the one it means, under which the
    // font table may list it.
    const std::string_view first = word::first_family(name);
    bool listed = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return fontdb::name_match(n, name) || fontdb::name_match(n, first);
    });
    if (!listed) return std::string(name);
    auto& db = fontdb::init_system_db();
    std::string_view base = word::charset_base_family(first);
    if (word::is_thai_family(first) || scribola_doc::symbol_fonts::font_table(first) ||
        word::family_alias(base).specific || db.has_family(first) || db.has_family(base))
        return std::string(name);
    return "Cambria";
}

Builder::Resolution Builder::resolve(std::string_view name, bool bold, bool italic, bool plain) {
    for (const auto& e : resolved_)
        if (e.bold == bold && e.italic == italic && e.plain == plain && e.name == name) return e.r;
    // A name the document's font table lists but this machine lacks stands
    // in the serif family documents fall back to.
    static const std::vector<std::string> no_names;
    const auto& names = input && input->document ? input->document->settings->roman_fonts : no_names;
    auto w = word::resolve(plain ? std::string(name) : substitute_family(names, name), bold, italic);
    Resolution r{w.face.get(), w.synthetic_bold, w.synthetic_italic, w.substituted};
    resolved_.push_back({std::string(name), bold, italic, plain, r});
    return r;
}

std::uint32_t Builder::style_run(const std::shared_ptr<const ResolvedChar>& props, const Face* face,
                                 bool small_caps) {
    const ResolvedChar& p = *props;
    bool fake_bold = false, fake_italic = false, substituted = false;
    const Face* used = face;
    if (!used) {
        auto r = resolve(p.font, p.bold, p.italic);
        used = r.face;
        fake_bold = r.synthetic_bold;
        fake_italic = r.synthetic_italic;
        substituted = r.substituted;
    } else {
        fake_bold = p.bold && used->weight < 600;
        fake_italic = p.italic && !used->italic;
    }
    uint64_t key = style_key(p, used->id, small_caps);
    auto& bucket = index_[key];
    for (auto [i, sc] : bucket) {
        const StyleRun& r = style_runs[i];
        if (r.face->id == used->id && sc == uint8_t(small_caps) &&
            (r.props == props || *r.props == p))
            return i;
    }
    StyleRun r;
    r.face = used;
    r.props = props;
    float prop_size = clamp_size(p.size);
    float size = prop_size;
    if (p.vert_align != scribola_doc::props::VertAlign::Baseline) size *= 0.65f;
    if (small_caps) size *= 0.8f;
    r.size = size;
    float position = std::isfinite(p.position) ? std::clamp(p.position, -1584.0f, 1584.0f) : 0;
    r.shift = position;
    if (p.vert_align == scribola_doc::props::VertAlign::Superscript) r.shift += 0.33f * prop_size;
    if (p.vert_align == scribola_doc::props::VertAlign::Subscript) r.shift -= 0.14f * prop_size;
    r.fake_bold = fake_bold;
    r.fake_italic = fake_italic;
    r.small_caps = small_caps;
    double upem = std::max(used->units_per_em, 1.0);
    const bool no_gap = input && input->document && input->document->settings->no_line_gap;
    auto [asc, desc] = word::line_metrics(*used, no_gap ? word::LineGap::Left : word::LineGap::Added);
    if (auto sym = word::symbol_font_metrics(p.font)) {
        // A symbol font's own metrics stand whatever face draws the run: a
        // character it lacks, drawn by a fallback face, keeps the line of
        // the font the properties name.
        const Face* named = used;
        if (face) {
            const auto r = resolve(p.font, p.bold, p.italic);
            named = r.face, substituted = r.substituted;
        }
        const double named_upem = std::max(named->units_per_em, 1.0);
        const auto [na, nd] = word::line_metrics(*named);
        if (substituted || (named->units_per_em > 0 && std::fabs((na + nd) / named_upem - 1.0) <= 0.005)) {
            asc = sym->first * upem;
            desc = sym->second * upem;
        }
    }
    r.ascent = float(asc * size / upem);
    r.descent = float(desc * size / upem);
    uint32_t index = uint32_t(style_runs.size());
    style_runs.push_back(std::move(r));
    bucket.emplace_back(index, uint8_t(small_caps));
    return index;
}

namespace {

// The list of a piece's characters and of its segments' decisions, each
// kept by the thread between pieces.
std::vector<PieceChar>& thread_piece_chars() {
    thread_local std::vector<PieceChar> chars;
    return chars;
}
std::vector<SegKey>& thread_piece_keys() {
    thread_local std::vector<SegKey> keys;
    return keys;
}

// A piece of text being shaped and what the steps of `shape_with` decide for
// the whole piece.
struct ShapingPiece {
    ShapingPiece(const Builder& b, std::string_view t, uint64_t off,
                 const std::shared_ptr<const ResolvedChar>& pr, LevelSource src,
                 const std::vector<uint8_t>* own)
        : text(t), offset(off), props(pr), p(*pr), source(src), own_levels(own),
          para_levels(b.levels),
          has_levels((src == LevelSource::Paragraph && !b.levels.empty()) ||
                     (src == LevelSource::Own && own && !own->empty())),
          numerals(b.input ? b.input->numerals : NumeralMode::Arabic) {}

    std::string_view text;
    uint64_t offset;
    const std::shared_ptr<const ResolvedChar>& props;
    const ResolvedChar& p;
    LevelSource source;
    const std::vector<uint8_t>* own_levels;
    const std::vector<uint8_t>& para_levels;
    bool has_levels;
    NumeralMode numerals;

    std::vector<PieceChar>& cs = thread_piece_chars();
    bool any_complex = false, any_ea = false;
    // The complex-script formatting, when the piece needs it.
    std::shared_ptr<const ResolvedChar> cprops;
    Builder::Resolution main;
    const Face* main_face = nullptr;
    std::optional<SymbolMap> symbol;
    const Face* complex_face = nullptr;
    const Face* ea_face = nullptr;
    const Face* thai_face = nullptr;
    const Face* run_fallback = nullptr;
    // Contextual digit marks, one per character (1: Hindi digit), or none.
    std::vector<uint8_t> marks;
    std::vector<SegKey>& keys = thread_piece_keys();

    int level_at(size_t local) const {
        if (source == LevelSource::Paragraph) {
            size_t at = offset + local;
            return at < para_levels.size() ? para_levels[at] : -1;
        }
        if (source == LevelSource::Own && own_levels)
            return local < own_levels->size() ? (*own_levels)[local] : -1;
        return -1;
    }
    // The digit shape character `k`, at byte `at` of the piece, shows as.
    char32_t numeral_of(size_t k, size_t at, char32_t shown) const {
        if (shown < '0' || shown > '9') return shown;
        bool hindi = numerals == NumeralMode::Hindi;
        if (numerals == NumeralMode::Context)
            hindi = marks.empty() ? (std::max(level_at(at), 0) & 1) : marks[k] != 0;
        return hindi ? shown + 0x630 : shown;
    }
};

void collect_piece_chars(ShapingPiece& s) {
    s.cs.clear();
    // At most a character a byte: the list grows once, not by doubling.
    s.cs.reserve(s.text.size());
    for (size_t i = 0; i < s.text.size();) {
        size_t len;
        char32_t c = utf8::decode(s.text, i, len);
        s.cs.push_back({c, uint32_t(i)});
        if (c >= 0x590) {
            s.any_complex = s.any_complex || chars::is_complex(c);
            s.any_ea = s.any_ea || chars::is_east_asian_shaping(c);
        }
        i += len;
    }
}

// The faces the formatting names: main, symbol map, complex script and East
// Asian.
void resolve_piece_faces(Builder& b, ShapingPiece& s) {
    const ResolvedChar& p = s.p;
    if (p.rtl || p.cs || s.any_complex)
        s.cprops = std::make_shared<const ResolvedChar>(p.complex());
    s.main = b.resolve(p.font, p.bold, p.italic);
    s.main_face = s.main.face;
    if (scribola_doc::symbol_fonts::font_table(p.font))
        s.symbol = SymbolMap{p.font, s.main_face, !s.main.substituted};
    if (s.cprops) s.complex_face = b.resolve(s.cprops->font, s.cprops->bold, s.cprops->italic).face;
    if (p.font_ea && !fontdb::name_match(*p.font_ea, p.font) && s.any_ea) {
        auto r = b.resolve(*p.font_ea, p.bold, p.italic, true);
        if (!r.substituted) s.ea_face = r.face;
    }
}

// Digits between right-to-left text, in context mode, show as Hindi digits.
void mark_context_digits(ShapingPiece& s) {
    if (s.numerals != NumeralMode::Context || !s.has_levels) return;
    const auto& cs = s.cs;
    s.marks.assign(cs.size(), 0);
    auto strong = [](char32_t c) {
        return !is_digit(c) && !(c >= 0x6F0 && c <= 0x6F9) && c != 0x66B && c != 0x66C &&
               c != '\t' && c != ' ';
    };
    int last = -1;
    for (size_t k = 0; k < cs.size(); ++k) {
        int lv = std::max(s.level_at(cs[k].at), 0);
        if (strong(cs[k].c)) last = lv;
        else if (is_digit(cs[k].c) && ((lv & 1) || (last >= 0 && (last & 1)))) s.marks[k] = 1;
    }
    last = -1;
    for (size_t k = cs.size(); k-- > 0;) {
        int lv = std::max(s.level_at(cs[k].at), 0);
        if (strong(cs[k].c)) last = lv;
        else if (is_digit(cs[k].c) && last >= 0 && (last & 1)) s.marks[k] = 1;
    }
}

// Thai and CJK fallback faces of the whole piece.
void find_piece_fallbacks(ShapingPiece& s) {
    const ResolvedChar& p = s.p;
    if ((!s.complex_face || s.complex_face == s.main_face) && s.main.substituted &&
        word::is_thai_family(word::first_family(p.font))) {
        std::vector<char32_t> need;
        for (auto& ch : s.cs) {
            bool thai = (ch.c >= 0xE00 && ch.c <= 0xE7F) || (ch.c >= 0x21 && ch.c <= 0x24F);
            if (thai && !chars::is_white_space(ch.c) && ch.c != 0xAD && !chars::is_control(ch.c))
                need.push_back(ch.c);
        }
        auto uncovered = [&](char32_t c) { return !s.main_face->covers(c); };
        if (std::any_of(need.begin(), need.end(), uncovered)) {
            auto& db = fontdb::init_system_db();
            if (auto f = db.fallback_for_run(need, s.main_face->id, p.bold, p.italic))
                s.thai_face = fontdb::FaceRef::of(f).get();
        }
    }
    if (auto missing = cjk_uncovered(s.text, *s.main_face); !missing.empty()) {
        auto& db = fontdb::init_system_db();
        if (auto f = db.fallback_for_run(missing, s.main_face->id, p.bold, p.italic))
            s.run_fallback = fontdb::FaceRef::of(f).get();
    }
}

// Where a segment of a piece ends: its character end and byte end.
struct SegmentEnd {
    uint32_t k, at;
};

// The face, direction, small capitals and complex-script choice of every
// character; runs of equal choices become the segments as they are made
// (the key of segment i in keys[i], its end in ends[i]), so that no list
// holds a choice a character.
void choose_char_faces(ShapingPiece& s, std::vector<SegmentEnd>& ends) {
    const ResolvedChar& p = s.p;
    const auto& cs = s.cs;
    auto& keys = s.keys;
    keys.clear();
    ends.clear();
    SegKey prev; // the previous character's choice
    // A soft hyphen parts left-to-right text into segments of their own: a
    // ligature across it would be one glyph, which a line ending at the
    // hyphen could not divide.
    const auto soft_hyphen_at = [&](size_t k, const SegKey& key) {
        return !key.rtl && !key.complex && (cs[k].c == 0xAD || cs[k - 1].c == 0xAD);
    };
    const auto take = [&](size_t k, const SegKey& key) {
        if (k == 0 || !(key == prev) || soft_hyphen_at(k, key)) {
            if (k > 0) ends.push_back({uint32_t(k), cs[k].at});
            keys.push_back(key);
        }
        prev = key;
    };
    // Whether a face has a character, with the ASCII answers of the main face
    // remembered for the piece (body text asks the same few again and again).
    uint64_t ascii_known[2] = {0, 0}, ascii_covered[2] = {0, 0};
    auto covers_memo = [&](const Face* face, char32_t ch) {
        if (face != s.main_face || ch >= 128) return face->covers(ch);
        const uint64_t bit = uint64_t(1) << (ch % 64);
        if (!(ascii_known[ch / 64] & bit)) {
            ascii_known[ch / 64] |= bit;
            if (face->covers(ch)) ascii_covered[ch / 64] |= bit;
        }
        return (ascii_covered[ch / 64] & bit) != 0;
    };
    const bool want_small_caps = p.small_caps && !p.caps;
    for (size_t k = 0; k < cs.size(); ++k) {
        char32_t c = cs[k].c;
        char32_t shown = s.symbol ? map_symbol_char(&*s.symbol, c) : c;
        // The face is chosen for what is drawn: a non-breaking hyphen takes
        // the face that has the hyphen.
        char32_t num = s.numeral_of(k, cs[k].at, shown == c ? drawn_char(c) : shown);
        SegKey key;
        key.rtl = (std::max(s.level_at(cs[k].at), 0) & 1) != 0;
        key.small_caps = want_small_caps && is_lower(shown);
        if (k > 0 && follows_previous(shown) && !chars::is_control(c)) {
            key.face = prev.face;
            key.complex = prev.complex;
            take(k, key);
            continue;
        }
        const Face* candidate = s.main_face;
        if (s.cprops && (p.rtl || p.cs || chars::is_rtl_range(num) || chars::is_indic(num))) {
            key.complex = true;
            candidate = s.complex_face ? s.complex_face : s.main_face;
        }
        if (!key.complex && s.ea_face && chars::is_east_asian_shaping(shown) &&
            s.ea_face->covers(shown))
            candidate = s.ea_face;
        if (s.thai_face && !chars::is_control(c) && c != 0xAD && s.thai_face->covers(num))
            candidate = s.thai_face;
        bool plain = chars::is_white_space(c) || chars::is_control(c) || c == 0xAD;
        if (plain || covers_memo(candidate, num)) {
            // "none" when it is the face the properties resolve to; an East
            // Asian or Thai face chosen above stays, or choosing it would be
            // lost. White space and controls take "none" whatever face
            // covers them.
            const bool resolved = candidate == s.main_face || candidate == s.complex_face;
            key.face = plain || resolved ? nullptr : candidate;
        } else if (k > 0 && prev.face && prev.face->covers(num)) {
            key.face = prev.face;
        } else if (!key.complex && s.run_fallback && chars::is_east_asian(shown)) {
            key.face = s.run_fallback;
        } else {
            bool b = key.complex && s.cprops ? s.cprops->bold : p.bold;
            bool it = key.complex && s.cprops ? s.cprops->italic : p.italic;
            auto f = fontdb::init_system_db().fallback_styled(num, candidate->id, b, it);
            key.face = f ? fontdb::FaceRef::of(f).get() : nullptr;
        }
        take(k, key);
    }
    if (!cs.empty()) ends.push_back({uint32_t(cs.size()), uint32_t(s.text.size())});
}

// One segment of a piece: characters [k0, k1), bytes [a, b) of the piece,
// with its style run. Its characters are read from the piece's text, not
// from the list of characters, which a long piece gives back before it is
// shaped.
struct PieceSegment {
    PieceSegment(Builder& bld, const ShapingPiece& s, SegmentEnd from, SegmentEnd to,
                 const SegKey& segment_key)
        : k0(from.k), k1(to.k), key(segment_key), a(from.at), b(to.at),
          sprops(key.complex && s.cprops ? s.cprops : s.props), sp(*sprops),
          run(bld.style_run(sprops, key.face, key.small_caps)), face(bld.style_runs[run].face),
          caps(sp.caps || key.small_caps),
          spacing(std::isfinite(sp.spacing) ? std::clamp(sp.spacing, -1584.0f, 1584.0f) : 0) {}

    const size_t k0, k1;
    const SegKey key;
    const size_t a, b;
    const std::shared_ptr<const ResolvedChar>& sprops;
    const ResolvedChar& sp;
    const uint32_t run;
    const Face* const face;
    const bool caps;
    const float spacing; // letter spacing added to every cluster
};

// Calls f(k, c, at) for each character of the segment in turn, until f
// gives false: its index in the piece, the character and its byte in the
// piece, from the list of the piece's characters or, once a long piece gave
// it back, decoded from the text as the list had them.
template <class F> void for_segment_chars(const ShapingPiece& s, const PieceSegment& g, F&& f) {
    if (s.cs.size() >= g.k1) {
        for (size_t k = g.k0; k < g.k1; ++k)
            if (!f(k, s.cs[k].c, size_t(s.cs[k].at))) return;
        return;
    }
    size_t k = g.k0;
    for (size_t i = g.a; i < g.b; ++k) {
        size_t len;
        const char32_t c = utf8::decode(s.text, i, len);
        if (!f(k, c, i)) return;
        i += len;
    }
}

// The text a segment is shaped from: capitals and digit shapes written out,
// else the piece's own bytes, each its own source.
struct SegmentText {
    std::string written;
    std::string_view seg;
    std::vector<size_t> src_of; // written byte -> source byte (segment-relative)
    bool rewritten = false;
    bool digits_only = false; // only digits were rewritten, no letter cased

    SegmentText() = default;
    SegmentText(const SegmentText&) = delete; // `seg` may view `written`
    SegmentText& operator=(const SegmentText&) = delete;

    // The source byte of written byte `i` (at most the segment's end).
    size_t source_of(size_t i, const PieceSegment& g) const {
        return rewritten ? src_of[std::min(i, src_of.size() - 1)] : std::min(i, g.b - g.a);
    }
};

void write_segment_text(const ShapingPiece& s, const PieceSegment& g, SegmentText& t) {
    t.seg = s.text.substr(g.a, g.b - g.a);
    bool any_case = false, any_digit = false;
    // A digit is one as shown: a symbol font's "0" draws a symbol, which no
    // numeral mode changes.
    auto shown_digit = [&](char32_t c) -> std::optional<char32_t> {
        const char32_t shown = s.symbol ? map_symbol_char(&*s.symbol, c) : c;
        if (shown >= '0' && shown <= '9') return shown;
        return std::nullopt;
    };
    for_segment_chars(s, g, [&](size_t k, char32_t c, size_t at) {
        if (g.caps && !s.symbol && casing::upper_full(c) != std::u32string(1, c)) any_case = true;
        if (const auto d = shown_digit(c); d && s.numeral_of(k, at, *d) != *d) any_digit = true;
        return true;
    });
    if (!any_case && !any_digit) return;
    t.rewritten = true;
    t.digits_only = !any_case;
    for_segment_chars(s, g, [&](size_t k, char32_t c, size_t at) {
        std::u32string w = any_case ? casing::upper_full(c) : std::u32string(1, c);
        for (char32_t& x : w)
            if (const auto d = shown_digit(x); d && s.numeral_of(k, at, *d) != *d) x = s.numeral_of(k, at, *d);
        for (char32_t x : w) {
            size_t before = t.written.size();
            utf8::append(t.written, x);
            t.src_of.insert(t.src_of.end(), t.written.size() - before, at - g.a);
        }
        return true;
    });
    t.src_of.push_back(g.b - g.a);
    t.seg = t.written;
}

// The segment's font features, in a list each thread keeps.
const std::vector<Feature>& segment_features(const ShapingPiece& s, const PieceSegment& g) {
    thread_local std::vector<Feature> piece_features;
    std::vector<Feature>& features = piece_features;
    const ResolvedChar& sp = g.sp;
    features.clear();
    if (!(sp.kern > 0 && sp.kern <= sp.size)) features.push_back({feature_tag("kern"), 0});
    bool khmer = false;
    for_segment_chars(s, g, [&](size_t, char32_t c, size_t) {
        khmer = (c >= 0x1780 && c <= 0x17FF) || (c >= 0x19E0 && c <= 0x19FF);
        return !khmer;
    });
    if (sp.ligatures && !khmer) {
        features.push_back({feature_tag("liga"), sp.ligatures->standard});
        features.push_back({feature_tag("clig"), sp.ligatures->contextual});
        features.push_back({feature_tag("hlig"), sp.ligatures->historical});
        features.push_back({feature_tag("dlig"), sp.ligatures->discretional});
    }
    return features;
}

// Whether the segment is shaped as one run left to right.
bool one_left_to_right_run(const ShapingPiece& s, const PieceSegment& g) {
    if (s.has_levels) return !g.key.rtl;
    bool rtl = false;
    for_segment_chars(s, g, [&](size_t, char32_t c, size_t) {
        rtl = c >= 0x590 && strong_rtl(c);
        return !rtl;
    });
    return !rtl;
}

// The segment's glyphs in logical order, shaped in one direction or by
// direction runs.
std::vector<ShapedGlyph> shape_segment_glyphs(const ShapingPiece& s, const PieceSegment& g,
                                              const SegmentText& t,
                                              const std::vector<Feature>& features) {
    // Upper-cased text is shaped as written; a copy that only changed its
    // digits keeps the symbol font's table for its other characters.
    const SymbolMap* map = s.symbol && (!t.rewritten || t.digits_only) ? &*s.symbol : nullptr;
    const std::string_view seg = t.seg;
    std::vector<ShapedGlyph> shaped;
    auto shape_part = [&](size_t from, size_t to, bool rtl) {
        auto gl =
            shape_run(*g.face, seg.substr(from, to - from), features, map, g.caps ? 1 : 0, rtl);
        for (auto& x : gl) x.cluster += from;
        if (rtl) {
            // Back into logical order: groups of one cluster value, stably sorted.
            std::vector<std::pair<uint64_t, std::vector<ShapedGlyph>>> groups;
            for (auto& x : gl) {
                if (groups.empty() || groups.back().first != x.cluster)
                    groups.push_back({x.cluster, {}});
                groups.back().second.push_back(x);
            }
            std::stable_sort(groups.begin(), groups.end(),
                             [](const auto& l, const auto& r) { return l.first < r.first; });
            for (auto& gr : groups) shaped.insert(shaped.end(), gr.second.begin(), gr.second.end());
        } else if (shaped.empty()) {
            shaped = std::move(gl);
        } else {
            shaped.insert(shaped.end(), gl.begin(), gl.end());
        }
    };
    if (s.has_levels) {
        shape_part(0, seg.size(), g.key.rtl);
    } else if (one_left_to_right_run(s, g)) {
        shape_part(0, seg.size(), false);
    } else {
        for (const auto& d : scribola_fonts::direction_runs(seg)) shape_part(d.start, d.end, d.rtl);
    }
    return shaped;
}

// The grapheme clusters of bytes [from, to) of the segment's text (a cluster
// boundary at both ends) with their glyphs in points, appended to the
// builder's; true when one of them is text without a glyph of its own (a
// ligature's later part).
bool add_segment_clusters(Builder& bld, const ShapingPiece& s, const PieceSegment& g,
                          const SegmentText& t, const std::vector<ShapedGlyph>& shaped, size_t from,
                          size_t to) {
    const std::string_view text = s.text, seg = t.seg;
    const size_t a = g.a, b = g.b;
    auto starts = scribola_doc::cluster::cluster_starts(seg.substr(from, to - from));
    for (size_t& st : starts) st += from;
    if (t.rewritten) {
        std::erase_if(starts,
                      [&](size_t st) { return st > 0 && t.src_of[st] == t.src_of[st - 1]; });
    }
    auto& clusters = bld.clusters;
    auto& glyphs = bld.glyphs;
    make_room(clusters, starts.size());
    make_room(glyphs, shaped.size());
    const double upem = std::max(g.face->units_per_em, 1.0);
    const double kf = bld.style_runs[g.run].size / upem;
    const double hf =
        std::isfinite(g.sp.scale) ? std::clamp(g.sp.scale, 1.0f, 600.0f) / 100.0 : 1.0;
    size_t gi = 0;
    bool glyphless = false;
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t ca = starts[i], cb = i + 1 < starts.size() ? starts[i + 1] : to;
        size_t src_a = t.source_of(ca, g) + a;
        size_t src_b = cb >= seg.size() ? b : t.source_of(cb, g) + a;
        if (!utf8::is_boundary(text, src_a) || !utf8::is_boundary(text, src_b) || src_b <= src_a) {
            while (gi < shaped.size() && shaped[gi].cluster < cb) ++gi;
            continue;
        }
        Cluster cl;
        cl.start = s.offset + src_a;
        cl.end = s.offset + src_b;
        cl.style_run = g.run;
        cl.first_glyph = uint32_t(glyphs.size());
        char32_t first = utf8::at(text, src_a);
        cl.kind = first == 0x20 || first == 0x3000 ? ClusterKind::Space
                  : first == 0xAD                   ? ClusterKind::Ignorable
                                                    : ClusterKind::Text;
        double pen = 0;
        while (gi < shaped.size() && shaped[gi].cluster < cb) {
            const auto& gl = shaped[gi++];
            if (cl.kind == ClusterKind::Ignorable) continue;
            glyphs.push_back({gl.id, float(pen + hf * kf * gl.x_offset), float(kf * gl.y_offset)});
            pen += hf * kf * gl.x_advance;
        }
        cl.end_glyph = uint32_t(glyphs.size());
        cl.width = cl.kind == ClusterKind::Ignorable ? 0 : float(pen) + g.spacing;
        cl.comma_or_period = src_b - src_a == 1 && (text[src_a] == ',' || text[src_a] == '.');
        glyphless = glyphless || (cl.kind == ClusterKind::Text && cl.first_glyph == cl.end_glyph);
        clusters.push_back(cl);
    }
    return glyphless;
}

// A ligature's width shared with the empty clusters after it, so that a
// caret can stand inside the ligature.
void share_ligature_widths(Builder& bld, size_t first_cluster, const PieceSegment& g) {
    auto& clusters = bld.clusters;
    const float spacing = g.spacing;
    for (size_t i = first_cluster; i < clusters.size(); ++i) {
        const Cluster c = clusters[i];
        if (c.kind != ClusterKind::Text || c.first_glyph == c.end_glyph) continue;
        size_t n = 0;
        while (i + 1 + n < clusters.size()) {
            const Cluster d = clusters[i + 1 + n];
            if (d.kind != ClusterKind::Text || d.first_glyph != d.end_glyph || d.width != spacing)
                break;
            ++n;
        }
        if (n == 0) continue;
        float w = (c.width + spacing * float(n)) / float(n + 1);
        if (!std::isfinite(w)) continue;
        if (g.key.rtl)
            for (uint32_t gl = c.first_glyph; gl < c.end_glyph; ++gl)
                bld.glyphs.move_by(gl, -w * float(n));
        for (size_t j = i; j <= i + n; ++j) clusters.set_width(j, w);
        i += n;
    }
}

// Bytes of a long segment shaped at a time, and how far before a slice's end
// its cut must lie (the shaper's view of a cut there is that of the whole).
constexpr size_t kSliceBytes = size_t(64) << 10;
constexpr size_t kSliceMargin = size_t(1) << 10;

// Where a slice of the segment's text may end: a cut the shaper allows, just
// after a space and before an ASCII character (no grapheme cluster spans it,
// and no joining or mark reaches across the space), the last such cut at
// least the margin before the slice's end; 0 when there is none. The slices
// take their script runs from the whole segment, so a cut inside a run of
// spaces, or among punctuation, serves as well as one between words.
size_t slice_cut(std::string_view seg, size_t from, size_t to, const std::vector<uint64_t>& cuts) {
    for (size_t i = cuts.size(); i-- > 0;) {
        const size_t c = cuts[i];
        if (c + kSliceMargin > to) continue;
        if (c <= from) break;
        if (seg[c - 1] == ' ' && static_cast<unsigned char>(seg[c]) < 0x80) return c;
    }
    return 0;
}

// A long left-to-right segment shaped slice by slice, each slice's glyphs
// made clusters before the next is shaped, so that neither the shaper nor
// the list of shaped glyphs ever holds the whole segment. Where no slice can
// be cut, the rest is shaped at once.
bool add_sliced_segment_clusters(Builder& bld, const ShapingPiece& s, const PieceSegment& g,
                                 const SegmentText& t, const std::vector<Feature>& features) {
    const std::string_view seg = t.seg;
    const SymbolMap* map = s.symbol && !t.rewritten ? &*s.symbol : nullptr;
    // Room for the whole segment at once (at most a cluster and about a glyph
    // a character), not grown slice by slice.
    make_room(bld.clusters, g.k1 - g.k0);
    make_room(bld.glyphs, g.k1 - g.k0);
    const uint8_t caps = g.caps ? 1 : 0;
    const std::vector<ScriptRun> runs = shaping_runs(seg, map, caps);
    std::vector<uint64_t> cuts;
    bool glyphless = false;
    for (size_t from = 0; from < seg.size();) {
        size_t to = seg.size() - from > kSliceBytes ? from + kSliceBytes : seg.size();
        while (!utf8::is_boundary(seg, to)) --to;
        std::vector<ShapedGlyph> shaped = shape_run_part(*g.face, seg, from, to, features, map, caps, runs, cuts);
        if (to < seg.size()) {
            if (const size_t cut = slice_cut(seg, from, to, cuts)) {
                std::erase_if(shaped, [&](const ShapedGlyph& x) { return x.cluster >= cut; });
                to = cut;
            } else {
                to = seg.size();
                shaped = shape_run_part(*g.face, seg, from, to, features, map, caps, runs, cuts);
            }
        }
        glyphless = add_segment_clusters(bld, s, g, t, shaped, from, to) || glyphless;
        from = to;
    }
    return glyphless;
}

void shape_segment(Builder& bld, const ShapingPiece& s, SegmentEnd from, SegmentEnd to,
                   const SegKey& key) {
    const PieceSegment g(bld, s, from, to, key);
    SegmentText t;
    write_segment_text(s, g, t);
    const std::vector<Feature>& features = segment_features(s, g);
    const size_t first_cluster = bld.clusters.size();
    bool glyphless;
    if (s.text.size() > long_piece_bytes && t.seg.size() > kSliceBytes && one_left_to_right_run(s, g)) {
        glyphless = add_sliced_segment_clusters(bld, s, g, t, features);
    } else {
        const std::vector<ShapedGlyph> shaped = shape_segment_glyphs(s, g, t, features);
        glyphless = add_segment_clusters(bld, s, g, t, shaped, 0, t.seg.size());
    }
    // Only a ligature's later parts have widths to take.
    if (s.source == LevelSource::Paragraph && glyphless) share_ligature_widths(bld, first_cluster, g);
}

} // namespace

void Builder::shape_with(std::string_view text, uint64_t offset,
                         const std::shared_ptr<const ResolvedChar>& props, LevelSource source,
                         const std::vector<uint8_t>* own_levels) {
    if (text.empty()) return;
    ShapingPiece s(*this, text, offset, props, source, own_levels);
    collect_piece_chars(s);
    resolve_piece_faces(*this, s);
    mark_context_digits(s);
    find_piece_fallbacks(s);
    std::vector<SegmentEnd> ends;
    choose_char_faces(s, ends);
    // A long piece gives back its characters before its glyphs are shaped,
    // when it holds the most: shaping reads the characters from the text.
    // The thread keeps its lists for the next piece, but not those of a
    // piece shaped in slices, which would stay for good.
    const bool huge = s.text.size() > long_piece_bytes;
    if (huge) {
        s.keys.shrink_to_fit();
        std::vector<PieceChar>().swap(s.cs);
    }
    if (expected_chars > 0) {
        if (clusters.capacity() < expected_chars) clusters.reserve(expected_chars);
        if (glyphs.capacity() < expected_chars) glyphs.reserve(expected_chars);
        expected_chars = 0;
    }
    for (size_t i = 0; i < ends.size(); ++i)
        shape_segment(*this, s, i ? ends[i - 1] : SegmentEnd{0, 0}, ends[i], s.keys[i]);
    if (huge) std::vector<SegKey>().swap(s.keys);
}

void Builder::shape_unit(std::string_view text, uint64_t start, uint64_t end,
                         const std::shared_ptr<const ResolvedChar>& props) {
    if (text.empty()) {
        Cluster c;
        c.kind = ClusterKind::Ignorable;
        c.start = start;
        c.end = end;
        c.style_run = style_run(props, nullptr, false);
        c.first_glyph = c.end_glyph = uint32_t(glyphs.size());
        clusters.push_back(c);
        return;
    }
    bool rtl = start < levels.size() && (levels[start] & 1);
    for (size_t i = 0; i < text.size();) {
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        auto d = u_charDirection(UChar32(c));
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) { rtl = true; break; }
        if (d == U_LEFT_TO_RIGHT) { rtl = false; break; }
        i += len;
    }
    std::vector<uint8_t> own = bidi_levels(text, rtl);
    size_t first = clusters.size();
    shape_with(text, 0, props, own.empty() ? LevelSource::None : LevelSource::Own, &own);
    std::vector<Cluster> made(clusters.begin() + long(first), clusters.end());
    clusters.resize(first);
    drop_boxes_from(boxes, first);
    std::vector<uint8_t> cl_levels;
    for (const auto& c : made) cl_levels.push_back(c.start < own.size() ? own[c.start] : (own.empty() ? 0 : 1));
    std::vector<uint64_t> order = own.empty() ? visual_order(std::vector<uint8_t>(made.size(), 0))
                                              : visual_order(cl_levels);
    float pen = 0;
    for (uint64_t k : order) {
        for (uint32_t g = made[k].first_glyph; g < made[k].end_glyph; ++g) glyphs.move_by(g, pen);
        pen += made[k].width;
    }
    InlineText it;
    it.text = std::string(text);
    it.cluster = clusters.size();
    for (const auto& c : made) {
        if (c.first_glyph == c.end_glyph) {
            for (auto& r : it.ranges)
                if (r.second == c.start) r.second = c.end;
        }
        for (uint32_t g = c.first_glyph; g < c.end_glyph; ++g) it.ranges.emplace_back(c.start, c.end);
    }
    Cluster u;
    u.kind = ClusterKind::Text;
    u.start = start;
    u.end = end;
    u.width = pen;
    u.style_run = made.empty() ? style_run(props, nullptr, false) : made.front().style_run;
    u.first_glyph = made.empty() ? uint32_t(glyphs.size()) : made.front().first_glyph;
    u.end_glyph = made.empty() ? u.first_glyph : made.back().end_glyph;
    clusters.push_back(u);
    inline_texts.push_back(std::move(it));
}

uint64_t Builder::overlay_units(const std::vector<std::string>& pieces, uint64_t start, uint64_t end,
                                const std::shared_ptr<const ResolvedChar>& props, uint8_t align,
                                float min_width, float shift) {
    size_t first_cluster = clusters.size(), first_text = inline_texts.size();
    for (const auto& piece : pieces) shape_unit(piece, start, end, props);
    float w = std::max(min_width, 0.0f);
    for (size_t i = first_cluster; i < clusters.size(); ++i)
        if (clusters[i].kind == ClusterKind::Text) w = std::max(w, clusters[i].width);
    InlineText joined;
    uint64_t shift_by = 0;
    uint32_t lo = uint32_t(glyphs.size()), hi = lo;
    std::optional<uint32_t> run;
    for (size_t i = first_cluster; i < clusters.size(); ++i) {
        const Cluster c = clusters[i];
        float dx = align == 0 ? 0 : align == 1 ? (w - c.width) * 0.5f : w - c.width;
        for (uint32_t g = c.first_glyph; g < c.end_glyph; ++g) glyphs.move_by(g, dx, shift);
        if (c.first_glyph != c.end_glyph) {
            lo = std::min(lo, c.first_glyph);
            hi = std::max(hi, c.end_glyph);
        }
        if (c.kind == ClusterKind::Text && !run) run = c.style_run;
    }
    for (size_t t = first_text; t < inline_texts.size(); ++t) {
        for (auto r : inline_texts[t].ranges) joined.ranges.emplace_back(r.first + shift_by, r.second + shift_by);
        joined.text += inline_texts[t].text;
        shift_by += inline_texts[t].text.size();
    }
    clusters.resize(first_cluster);
    drop_boxes_from(boxes, first_cluster);
    inline_texts.resize(first_text);
    if (lo > hi) lo = hi;
    Cluster u;
    u.kind = ClusterKind::Text;
    u.start = start;
    u.end = end;
    u.width = w;
    u.style_run = run ? *run : style_run(props, nullptr, false);
    u.first_glyph = lo;
    u.end_glyph = hi;
    joined.cluster = clusters.size();
    clusters.push_back(u);
    inline_texts.push_back(std::move(joined));
    return clusters.size() - 1;
}

} // namespace scribola_layout::para
