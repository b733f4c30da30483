// The leaves of equation layout: short math texts shaped into one box with
// caret positions and MATH data, math runs cut into atoms (operators,
// relations, brackets and punctuation each their own, letters in their math
// italic forms, spaces and alignment marks invisible), single characters with
// face fallback and boxes of one glyph id.
#include "scribola_layout/math.hpp"

#include "para/utf8.hpp"
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/math.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/shape.hpp"

#include <unicode/uchar.h>

#include <cmath>

namespace scribola_layout::math {

namespace fm = scribola_fonts::math;
using Path = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

namespace {

// Both ends belong to the range.
struct Range {
    char32_t a, b;
};
constexpr Range kOp[] = {{0x220F, 0x2211}, {0x222B, 0x2233}, {0x22C0, 0x22C3}, {0x2A00, 0x2A02},
                         {0x2A04, 0x2A04}, {0x2A06, 0x2A06}, {0x2A0C, 0x2A0C}};
// Hyphen and asterisk are absent because char_class replaces them with 0x2212 and 0x2217 before
// the lookup, and both of those fall into ranges here.
constexpr Range kBin[] = {{0x2B, 0x2B},     {0xB1, 0xB1},     {0xB7, 0xB7},     {0xD7, 0xD7},     {0xF7, 0xF7},
                          {0x2212, 0x2214}, {0x2216, 0x2219}, {0x2227, 0x222A}, {0x2238, 0x2238}, {0x2240, 0x2240},
                          {0x228E, 0x228E}, {0x2293, 0x229B}, {0x229E, 0x22A1}, {0x22BB, 0x22BD}, {0x22C4, 0x22C6},
                          {0x22C9, 0x22CC}, {0x22CE, 0x22CF}, {0x22D2, 0x22D3}, {0x2A3F, 0x2A3F}};
constexpr Range kRel[] = {
    {0x3A, 0x3A},     {0x3C, 0x3E},     {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3},
    {0x21A6, 0x21A6}, {0x21A9, 0x21AD}, {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC},
    {0x21D0, 0x21D5}, {0x21DA, 0x21DB}, {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x221D, 0x221D},
    {0x2223, 0x2226}, {0x2234, 0x2237}, {0x223A, 0x223C}, {0x2241, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249},
    {0x224D, 0x2257}, {0x2259, 0x225A}, {0x225C, 0x2262}, {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277},
    {0x227A, 0x227D}, {0x2280, 0x228B}, {0x228F, 0x2292}, {0x22A2, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA},
    {0x22AC, 0x22AF}, {0x22B2, 0x22B5}, {0x22B8, 0x22B8}, {0x22C8, 0x22C8}, {0x22D0, 0x22D1}, {0x22D8, 0x22D9},
    {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x27F5, 0x27FA}, {0x27FC, 0x27FC}, {0x2A7D, 0x2A7E}};
constexpr char32_t kOpen[] = {0x28, 0x5B, 0x7B, 0x2308, 0x230A, 0x27E6, 0x27E8, 0x3008};
// The exclamation mark, 0x21, counts as closing, so a factorial sits tight against its operand and
// a Bin before it becomes Ord.
constexpr char32_t kClose[] = {0x21, 0x29, 0x5D, 0x7D, 0x2309, 0x230B, 0x27E7, 0x27E9, 0x3009};

template <std::size_t N> bool in(const Range (&t)[N], char32_t c) {
    for (const auto &r : t)
        if (c >= r.a && c <= r.b) return true;
    return false;
}
template <std::size_t N> bool in(const char32_t (&t)[N], char32_t c) {
    for (char32_t x : t)
        if (x == c) return true;
    return false;
}

// Replaces typed ASCII signs with their math forms: apostrophe with prime, hyphen with minus,
// asterisk with the asterisk operator. A second pass changes nothing, so layout_run and char_class
// may both apply it.
char32_t substitute(char32_t c) {
    return c == 0x27 ? 0x2032 : c == 0x2D ? 0x2212 : c == 0x2A ? 0x2217 : c;
}

// Strong right-to-left letters alone count; digits and neutral characters don't trigger the
// direction split.
bool right_to_left(char32_t c) {
    const auto d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// The shaper's glyphs of a stretch of one direction in logical order
// (clusters ascending).
std::vector<para::ShapedGlyph> shape_stretch(const Face &face, std::string_view text,
                                           const std::vector<para::Feature> &feats, bool rtl) {
    auto g = para::shape_run(face, text, feats, nullptr, 0, rtl);
    if (rtl) {
        // Neighbouring glyphs of one cluster are kept together as a group, so that a base and its
        // marks stay in the shaper's order. Clusters 4, 2, 2, 0 become 0, 2, 2, 4 with the pair
        // unchanged inside.
        std::vector<std::vector<para::ShapedGlyph>> groups;
        for (const auto &x : g) {
            if (groups.empty() || groups.back().front().cluster != x.cluster) groups.emplace_back();
            groups.back().push_back(x);
        }
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto &a, const auto &b) { return a.front().cluster < b.front().cluster; });
        g.clear();
        for (auto &gr : groups) g.insert(g.end(), gr.begin(), gr.end());
    }
    return g;
}

Rgb run_colour(const Ctx &ctx, const MRun &run) {
    if (run.color) return Rgb{run.color->r, run.color->g, run.color->b};
    return ctx.colour;
}

// A box that draws nothing but can still be reached by the caret: one slot before the character
// and one behind it. Being transparent, it takes no part in atom classes or spacing.
Bx invisible(float width, const Path &path, std::uint64_t k) {
    Bx b;
    b.width = width;
    b.transparent = 1;
    Slot a;
    a.path = path, a.offset = k;
    Slot e = a;
    e.offset = k + 1, e.x = width;
    b.slots.push_back(std::move(a));
    b.slots.push_back(std::move(e));
    return b;
}

} // namespace

// Shapes a text into one box with n + 1 carets for n characters. The glyphs are collected in
// logical order, and clusters are byte offsets into the whole text, on which both the ranges and
// the carets rely.
Bx shape_math_text(const Face &math_face, const TableRef &table, const Face &face, std::string_view text,
                   std::uint8_t level, Rgb colour, float size, std::uint8_t synthetic_bold,
                   std::uint8_t synthetic_italic) {
    Bx b;
    std::vector<para::Feature> feats;
    // Asks the font for its script forms, with the level as the feature value, over the whole
    // text.
    if (level != 0) feats.push_back(para::Feature{para::feature_tag("ssty"), level, 0, 0xFFFFFFFFu});
    bool any_rtl = false;
    // Looks for a first right-to-left character, so that plain text skips the split into direction
    // runs.
    for (std::size_t i = 0; i < text.size() && !any_rtl;) {
        std::size_t len = 1;
        any_rtl = right_to_left(para::utf8::decode(text, i, len));
        i += len;
    }
    std::vector<para::ShapedGlyph> shaped;
    if (!any_rtl) {
        shaped = shape_stretch(face, text, feats, false);
    } else {
        for (const auto &r : scribola_fonts::direction_runs(text)) {
            // Runs that are empty, reach past the text or cut through a UTF-8 sequence are left
            // out, since substr and the shaper need whole characters.
            if (r.end > text.size() || r.start >= r.end || !para::utf8::is_boundary(text, r.start) ||
                !para::utf8::is_boundary(text, r.end))
                continue;
            auto g = shape_stretch(face, text.substr(r.start, r.end - r.start), feats, r.rtl);
            // The shaper counts clusters from the start of the stretch; adding the start makes
            // them offsets into the full text.
            for (auto &x : g) x.cluster += r.start;
            shaped.insert(shaped.end(), g.begin(), g.end());
        }
    }
    // Factor from font units to the box's units, with the divisor held at 1 or more.
    const float k = size / float(std::max(face.units_per_em, 1.0));
    float pen = 0;
    MItem::Glyphs run;
    run.text = std::string(text);
    // The run stores a pointer, not a copy, so the face must outlive the box.
    run.face = &face;
    run.size = size;
    run.synthetic_bold = synthetic_bold, run.synthetic_italic = synthetic_italic;
    run.colour = colour;
    std::optional<std::array<float, 4>> only_bounds;
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        const auto &g = shaped[i];
        run.glyphs.push_back(para::Glyph{g.id, pen + k * float(g.x_offset), k * float(g.y_offset)});
        pen += k * float(g.x_advance);
        if (const auto bb = fm::glyph_bounds(face, g.id)) {
            // Bounds index 3 is the top of the ink and index 1 the bottom. A bottom of -200 units
            // therefore gives a descent of 200 times k, before the glyph's vertical offset is
            // taken in.
            b.ascent = std::max(b.ascent, k * (*bb)[3] + k * float(g.y_offset));
            b.descent = std::max(b.descent, -k * (*bb)[1] - k * float(g.y_offset));
            if (shaped.size() == 1) only_bounds = bb;
        }
        // The glyph's bytes: up to the next greater cluster.
        std::uint64_t end = text.size();
        // Glyphs sharing a cluster share its bytes: clusters 0, 0, 3 in a text of 5 bytes give the
        // ranges 0 to 3, 0 to 3 and 3 to 5.
        for (std::size_t j = i + 1; j < shaped.size(); ++j)
            if (shaped[j].cluster > g.cluster) {
                end = shaped[j].cluster;
                break;
            }
        // Both ends are clamped so that a range never starts past the text or ends before it
        // starts.
        run.ranges.emplace_back(std::uint32_t(std::min<std::uint64_t>(g.cluster, text.size())),
                                std::uint32_t(std::max<std::uint64_t>(end, std::min<std::uint64_t>(g.cluster, text.size()))));
    }
    b.width = pen;
    // Carets: the advances of the glyphs whose cluster lies before each character.
    for (std::size_t o = 0; o < text.size();) {
        float x = 0;
        bool all_before = !shaped.empty();
        for (const auto &g : shaped) {
            // Characters inside a ligature have no cluster of their own, so a caret there lies
            // behind the whole ligature. For one glyph covering three ASCII characters the carets
            // are at 0 and then three times at the full advance.
            if (g.cluster < o) x += k * float(g.x_advance);
            else all_before = false;
        }
        b.carets.push_back(all_before ? pen : x);
        std::size_t len = 1;
        para::utf8::decode(text, o, len);
        o += len;
    }
    // The last caret closes the text; for an empty text it is the only one, at 0.
    b.carets.push_back(pen);
    // The table is keyed by glyph ids of the math face, so its values may be used only if the text
    // was shaped with that same face.
    const bool own = table && math_face.id == face.id;
    // The correction of the last glyph counts, since it is the one that leans out at the right
    // end.
    if (own && !shaped.empty())
        if (auto it = table->italics_correction.find(shaped.back().id); it != table->italics_correction.end())
            b.italic = it->second * k;
    if (shaped.size() == 1) {
        // Accents attach at half the advance unless something better is known: first the table's
        // own point, then the middle of the ink. Ink from 100 to 500 units gives 300 times k.
        GlyphInfo gi{&face, shaped.front().id, pen / 2};
        auto it = own ? table->top_accent_attachment.find(gi.id) : decltype(table->top_accent_attachment.end()){};
        if (own && it != table->top_accent_attachment.end()) gi.attach = it->second * k;
        else if (only_bounds) gi.attach = k * ((*only_bounds)[0] + (*only_bounds)[2]) / 2;
        b.glyph = gi;
    }
    if (!run.glyphs.empty()) b.items.push_back(MItem{std::move(run), false});
    return b;
}

// The first matching table decides. Characters found in none of them, such as the vertical bar and
// the slash, are Ord.
std::uint8_t char_class(char32_t c) {
    c = substitute(c);
    if (in(kOp, c)) return Op;
    if (in(kBin, c)) return Bin;
    if (in(kRel, c)) return Rel;
    if (in(kOpen, c)) return Open;
    if (in(kClose, c)) return Close;
    if (c == 0x2C || c == 0x3B) return Punct;
    return Ord;
}

// Builds a box straight from a glyph id without shaping, so it has neither text nor carets. The
// table must belong to the given face, because ids are looked up without comparing faces.
Bx glyph_box(const Face &face, const TableRef &table, std::uint32_t glyph, Rgb colour, float size) {
    const float k = size / float(std::max(face.units_per_em, 1.0));
    Bx b;
    b.width = k * float(face.advance(glyph));
    // The extents are assigned without a lower limit of 0: a glyph lying wholly above the baseline
    // gets a negative descent.
    if (const auto bb = fm::glyph_bounds(face, glyph)) b.ascent = k * (*bb)[3], b.descent = -k * (*bb)[1];
    if (table)
        if (auto it = table->italics_correction.find(glyph); it != table->italics_correction.end())
            b.italic = k * it->second;
    MItem::Glyphs run;
    run.glyphs.push_back(para::Glyph{glyph, 0, 0});
    run.face = &face;
    run.size = size;
    run.colour = colour;
    b.items.push_back(MItem{std::move(run), false});
    return b;
}

namespace {
// Asks the system font database for a face for the character and returns the math face if it
// offers none.
const Face *fallback_face(const Ctx &ctx, char32_t c) {
    auto &db = scribola_fonts::fontdb::init_system_db();
    if (auto f = db.fallback_styled(c, ctx.face->id, false, false)) return scribola_fonts::fontdb::FaceRef::of(f).get();
    return ctx.face;
}
} // namespace

// Shapes at level 0, so no script forms are requested whatever the surrounding style is. The
// carets stay in the box and no slots are made.
Bx char_box(Ctx &ctx, char32_t c, float size) {
    const Face *face = ctx.face->covers(c) ? ctx.face : fallback_face(ctx, c);
    std::string t;
    para::utf8::append(t, c);
    return shape_math_text(*ctx.face, ctx.table, *face, t, 0, ctx.colour, size, 0, 0);
}

// Cuts a run into boxes from left to right; the flag is true for alignment marks. Slot offsets
// count characters from first, not bytes. With first 0, "ab+c" gives "ab" with slots 0 to 2, "+"
// with 2 and 3, and "c" with 3 and 4.
std::vector<std::pair<Bx, bool>> layout_run(Ctx &ctx, const MRun &run, std::uint32_t style, std::uint64_t first,
                                            const Path &path) {
    std::vector<std::pair<Bx, bool>> out;
    float s = run.size && std::isfinite(*run.size) ? *run.size : ctx.size;
    // The size is clamped before the level scale, so script sizes may end up below 1.
    s = std::clamp(s, 1.0f, 1638.0f) * level_scale(ctx, level_of(style));
    const Rgb colour = run_colour(ctx, run);
    using scribola_doc::math::MathSty;
    // Normal text becomes a single box in a text font: no sign replacement, no alignment marks, no
    // atom classes and no script forms, though the size is still scaled by level.
    if (run.nor) {
        std::string family = run.font ? *run.font : ctx.family;
        // The length test spares the copy and lowercasing for names that can't match. If the run
        // names the math font itself, the context's text family is used instead.
        if (run.font && run.font->size() == 12) {
            std::string low = *run.font;
            for (auto &ch : low) ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            if (low == "cambria math") family = ctx.family;
        }
        const bool bold = run.sty == MathSty::Bold || run.sty == MathSty::BoldItalic;
        // A run without a style counts as italic here too.
        const bool italic = !run.sty || run.sty == MathSty::Italic || run.sty == MathSty::BoldItalic;
        const auto r = scribola_fonts::word::resolve(family, bold, italic);
        Bx b = shape_math_text(*ctx.face, ctx.table, *r.face, run.text, 0, colour, s, r.synthetic_bold ? 1 : 0,
                               r.synthetic_italic ? 1 : 0);
        for (std::size_t k = 0; k < b.carets.size(); ++k) {
            Slot sl;
            sl.path = path, sl.offset = first + k, sl.x = b.carets[k];
            b.slots.push_back(std::move(sl));
        }
        b.carets.clear();
        out.emplace_back(std::move(b), false);
        return out;
    }
    const std::uint8_t level = std::uint8_t(std::min<std::uint32_t>(level_of(style), 2));
    std::string pending;
    const Face *pending_face = nullptr;
    std::uint8_t pending_italic = 0;
    std::uint64_t pending_at = 0;
    // Emits the collected characters as one box and does nothing if there are none. It must run
    // before another box is added, otherwise the boxes would leave text order.
    auto flush = [&] {
        if (pending.empty()) return;
        Ctx &c = ctx;
        Bx b = shape_part(c, *pending_face, pending, level, colour, s, pending_italic, path, pending_at);
        out.emplace_back(std::move(b), false);
        pending.clear();
    };
    std::uint64_t k = first;
    const std::string_view text = run.text;
    // The counter k advances in the loop header, so the branches that continue early still count
    // their character.
    for (std::size_t i = 0; i < text.size(); ++k) {
        std::size_t len = 1;
        char32_t c = para::utf8::decode(text, i, len);
        i += len;
        // An unescaped ampersand is an alignment mark: zero width, but with its own caret slots.
        // In a literal run it is an ordinary character.
        if (c == 0x26 && !run.lit) {
            flush();
            out.emplace_back(invisible(0, path, k), true);
            continue;
        }
        if (!run.lit) c = substitute(c);
        // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test covers both.
        const bool letter = (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) ||
                            (c >= 170 && u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC));
        bool bold = false, italic = false;
        if (run.sty) {
            bold = *run.sty == MathSty::Bold || *run.sty == MathSty::BoldItalic;
            italic = *run.sty == MathSty::Italic || *run.sty == MathSty::BoldItalic;
        } else {
            // Without an explicit style only letters slant, and not capital Greek ones; digits
            // stay upright. The upright flag, a literal run or another script switches the slant
            // off.
            italic = !(style & kUpright) && run.scr == scribola_doc::math::MathScr::Roman && letter && !run.lit &&
                     !(c >= 0x391 && c <= 0x3A9);
        }
        std::uint8_t synth = 0;
        const char32_t styled = scribola_doc::math::math_alnum(c, bold, italic, run.scr);
        // A styled form is used only if the math face has it. Otherwise the plain character stays
        // and, for italic, is slanted artificially.
        if (styled != c) {
            if (ctx.face->covers(styled)) c = styled;
            else synth = italic ? 1 : 0;
        }
        const Face *face = ctx.face;
        // White space doesn't trigger a fallback, as there is no ink to find a face for.
        if (!ctx.face->covers(c) && !u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE)) face = fallback_face(ctx, c);
        const std::uint8_t cls = run.lit ? std::uint8_t(Ord) : char_class(c);
        // A space is 0.4 of the size wide, so 4 at size 10; the invisible math operators and the
        // zero-width space take no room but keep their caret slots.
        if (c == 0x20 || c == 0x2061 || c == 0x2062 || c == 0x2063 || c == 0x200B) {
            flush();
            out.emplace_back(invisible(c == 0x20 ? 0.4f * s : 0.0f, path, k), false);
            continue;
        }
        const bool classed = cls != Ord;
        // A box holds glyphs of one face and one slant, so a change in either closes the collected
        // text. Flushing with nothing collected returns early, which covers the null face at the
        // start.
        if (classed || face != pending_face || synth != pending_italic) flush();
        std::string ch;
        para::utf8::append(ch, c);
        if (classed) {
            Bx b = shape_part(ctx, *face, ch, level, colour, s, synth, path, k);
            // Each classed character is a box of its own, which lets atom_spacing put space on
            // both sides of it.
            b.left_class = b.right_class = cls;
            out.emplace_back(std::move(b), false);
            continue;
        }
        // The offset is noted for the first collected character only; shape_part counts on from
        // it.
        if (pending.empty()) pending_at = k;
        pending += ch;
        pending_face = face;
        pending_italic = synth;
    }
    // Emits letters still waiting at the end of the run.
    flush();
    return out;
}

} // namespace scribola_layout::math
