// The OpenType MATH table read with every offset checked, the process-wide
// caches of parsed tables and of the face each equation font resolves to, and
// glyph ink boxes from outlines.
#include "scribola_fonts/math.hpp"

#include "scribola_fonts/sfnt.hpp"
#include "scribola_fonts/word.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace scribola_fonts::math {
namespace {

using sfnt::i16;
using sfnt::u16;

// Subtracting `at` from the size, rather than adding `n` to `at`, keeps the test from wrapping on
// huge offsets. With 10 bytes, a 2-byte read at 8 passes and one at 9 fails.
bool inside(std::string_view d, std::size_t at, std::size_t n) { return at <= d.size() && n <= d.size() - at; }

// A 16-bit offset from `base` read at `field`: the absolute position, or none
// when it is 0 or lands outside the data.
std::optional<std::size_t> offset_at(std::string_view d, std::size_t base, std::size_t field) {
    if (!inside(d, field, 2)) return std::nullopt;
    const std::uint16_t off = u16(d, field);
    if (off == 0 || base + off >= d.size()) return std::nullopt;
    return base + off;
}

} // namespace

// The position in the result is the coverage index and the value is the glyph id, so callers pair
// entry k with record k of a parallel array. Truncated data gives the entries read so far, and
// indices that no range fills hold `no_glyph`.
std::vector<std::uint32_t> read_coverage(std::string_view d, std::size_t at) {
    std::vector<std::uint32_t> out;
    if (!inside(d, at, 4)) return out;
    const std::uint16_t format = u16(d, at), count = u16(d, at + 2);
    if (format == 1) {
        for (std::size_t k = 0; k < count && inside(d, at + 4 + 2 * k, 2); ++k) out.push_back(u16(d, at + 4 + 2 * k));
    } else if (format == 2) {
        for (std::size_t r = 0; r < count && inside(d, at + 4 + 6 * r, 6); ++r) {
            const std::size_t rec = at + 4 + 6 * r;
            // A range 10 to 12 with start index 5 puts glyphs 10, 11 and 12 in slots 5, 6 and 7.
            // The values are held in 32 bits so that the loop below still ends when `last` is
            // 65535.
            const std::uint32_t first = u16(d, rec), last = u16(d, rec + 2), index = u16(d, rec + 4);
            for (std::uint32_t g = first; g <= last; ++g) {
                const std::uint32_t k = index + (g - first);
                // The start index comes from the font and need not follow the previous range, so k
                // could reach 131070. The cap holds the list to 70000 entries.
                if (k > 69999) break;
                if (out.size() <= k) out.resize(k + 1, no_glyph);
                out[k] = g;
            }
        }
    }
    return out;
}

// Maps glyph ids to signed values in font units. Records are 4 bytes apart, but only the first two
// are read; the rest is a device table offset. A glyph covered twice keeps its later value.
std::unordered_map<std::uint32_t, float> read_glyph_values(std::string_view d, std::size_t at) {
    std::unordered_map<std::uint32_t, float> out;
    if (!inside(d, at, 4)) return out;
    const auto cov = offset_at(d, at, at);
    if (!cov) return out;
    const auto glyphs = read_coverage(d, *cov);
    const std::size_t count = u16(d, at + 2);
    for (std::size_t k = 0; k < count && k < glyphs.size(); ++k) {
        const std::size_t rec = at + 4 + 4 * k;
        if (!inside(d, rec, 4)) break;
        if (glyphs[k] == no_glyph) continue;
        out[glyphs[k]] = float(i16(d, rec));
    }
    return out;
}

namespace {

// Reads the ready-made larger glyphs and the parts for building one of any size. The two are
// independent: a missing or cut-off assembly still leaves the variants usable. The caps of 256 and
// 64 bound the work whatever counts the font declares.
Construction construction_at(std::string_view d, std::size_t at) {
    Construction c;
    if (!inside(d, at, 4)) return c;
    const std::size_t variants = u16(d, at + 2);
    for (std::size_t k = 0; k < variants && k < 256 && inside(d, at + 4 + 4 * k, 4); ++k)
        c.variants.emplace_back(u16(d, at + 4 + 4 * k), float(u16(d, at + 6 + 4 * k)));
    // The assembly starts with a 4-byte italics correction that is skipped, so the part count sits
    // at 4 and the 10-byte parts start at 6.
    if (const auto asm_at = offset_at(d, at, at); asm_at && inside(d, *asm_at, 6)) {
        const std::size_t parts = u16(d, *asm_at + 4);
        for (std::size_t k = 0; k < parts && k < 64 && inside(d, *asm_at + 6 + 10 * k, 10); ++k) {
            const std::size_t p = *asm_at + 6 + 10 * k;
            c.parts.push_back(GlyphPart{u16(d, p), float(u16(d, p + 2)), float(u16(d, p + 4)), float(u16(d, p + 6)),
                                        (u16(d, p + 8) & 1) != 0});
        }
    }
    return c;
}

} // namespace

// `list` is where the array of offsets lies, but the offsets themselves count from `base`. A glyph
// whose offset is zero or out of range gets no entry, while the ones after it are still read.
std::unordered_map<std::uint32_t, Construction> read_constructions(std::string_view d, std::size_t base,
                                                                   std::size_t coverage, std::size_t list,
                                                                   std::size_t count) {
    std::unordered_map<std::uint32_t, Construction> out;
    const auto glyphs = read_coverage(d, coverage);
    for (std::size_t k = 0; k < count && k < glyphs.size(); ++k) {
        const std::size_t field = list + 2 * k;
        if (!inside(d, field, 2)) break;
        if (glyphs[k] == no_glyph) continue;
        const auto at = offset_at(d, base, field);
        if (!at) continue;
        out[glyphs[k]] = construction_at(d, *at);
    }
    return out;
}

// Only a wrong major version or unreadable constants reject the table. Glyph info and variants are
// optional, and their fields stay empty when their offsets lead nowhere.
std::optional<MathTable> parse(std::string_view d) {
    if (d.size() < 2 || u16(d, 0) != 1 || d.size() < 6) return std::nullopt;
    const auto mc = offset_at(d, 0, 4);
    if (!mc || !inside(d, *mc, 8)) return std::nullopt;
    MathTable t;
    t.script_percent_scale_down = float(i16(d, *mc));
    t.script_script_percent_scale_down = float(i16(d, *mc + 2));
    t.delimited_sub_formula_min_height = float(u16(d, *mc + 4));
    t.display_operator_min_height = float(u16(d, *mc + 6));
    // The 51 constants are 4-byte records from offset 8, so they end at 8 + 4 * 51 = 212, where
    // the radical percentage read below begins. Constants beyond the data become 0.
    for (std::size_t k = 0; k < 51; ++k) {
        const std::size_t at = *mc + 8 + 4 * k;
        t.constants[k] = inside(d, at, 2) ? float(i16(d, at)) : 0.0f;
    }
    t.radical_degree_bottom_raise_percent = inside(d, *mc + 212, 2) ? float(i16(d, *mc + 212)) : 60.0f;
    if (const auto info = offset_at(d, 0, 6)) {
        if (const auto ic = offset_at(d, *info, *info)) t.italics_correction = read_glyph_values(d, *ic);
        if (const auto ta = offset_at(d, *info, *info + 2)) t.top_accent_attachment = read_glyph_values(d, *ta);
    }
    if (d.size() > 9)
        if (const auto mv = offset_at(d, 0, 8)) {
            const std::size_t v = *mv;
            t.min_connector_overlap = inside(d, v, 2) ? float(u16(d, v)) : 0.0f;
            const std::size_t vcount = inside(d, v + 6, 2) ? u16(d, v + 6) : 0;
            const std::size_t hcount = inside(d, v + 8, 2) ? u16(d, v + 8) : 0;
            if (const auto vc = offset_at(d, v, v + 2)) t.vertical = read_constructions(d, v, *vc, v + 10, vcount);
            // The horizontal offsets follow directly after the vertical ones, so `vcount` is
            // needed even when there is no vertical coverage. With 3 vertical entries they start
            // at v + 16.
            if (const auto hc = offset_at(d, v, v + 4))
                t.horizontal = read_constructions(d, v, *hc, v + 10 + 2 * vcount, hcount);
        }
    return t;
}

// Null results are cached too, so a face without a usable table is parsed once and not on each
// call. Parsing runs outside the lock; two threads may both parse the same face, and the later
// store replaces an equal table.
MathRef table(const fontdb::FontFace &face) {
    static std::mutex lock;
    static std::unordered_map<std::uint32_t, MathRef> cache;
    {
        std::lock_guard<std::mutex> g(lock);
        if (auto it = cache.find(face.id); it != cache.end()) return it->second;
    }
    MathRef found;
    if (auto f = sfnt::open_face(face.bytes(), face.index)) {
        const std::string bytes(f->table(0x4D415448u)); // 'MATH'
        if (!bytes.empty())
            if (auto t = parse(bytes)) found = std::make_shared<const MathTable>(std::move(*t));
    }
    std::lock_guard<std::mutex> g(lock);
    cache[face.id] = found;
    return found;
}

namespace {

// Ignores case for ASCII letters only; other bytes, UTF-8 sequences included, must match exactly.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Tries the requested font, then `math_candidates` in order, and takes the first face that has a
// parsed table. If none does, the ordinary text face comes back with a null table, so callers must
// check the second member.
std::pair<fontdb::FaceRef, MathRef> resolve_math(std::string_view font) {
    static std::mutex lock;
    static std::map<std::string, std::pair<fontdb::FaceRef, MathRef>, std::less<>> cache;
    static std::uint64_t stamp = 0;
    fontdb::FontDb &db = fontdb::init_system_db();
    const std::uint64_t G = db.generation_value();
    {
        std::lock_guard<std::mutex> g(lock);
        // Cached faces belong to one generation of the font database; a new generation drops them
        // all.
        if (stamp != G) cache.clear(), stamp = G;
        if (auto it = cache.find(font); it != cache.end()) return it->second;
    }
    std::optional<std::pair<fontdb::FaceRef, MathRef>> out;
    auto attempt = [&](std::string_view name) {
        if (out || !db.has_family(name)) return;
        const auto face = db.face(name, "Regular");
        // The lookup may answer with a face of another family, which must not pass for the one
        // asked for.
        if (!face || !same_name(face->family, name)) return;
        if (auto t = table(*face)) out = std::pair{fontdb::FaceRef::of(face), t};
    };
    attempt(font);
    for (auto name : math_candidates) attempt(name);
    if (!out) out = std::pair{word::resolve(font, false, false).face, MathRef{}};
    if (font.size() <= 256) {
        std::lock_guard<std::mutex> g(lock);
        // Another call may have moved the stamp while this one resolved without the lock; storing
        // then would put an outdated face into the newer cache.
        if (stamp == G) {
            if (cache.size() >= 1024) cache.clear();
            cache.insert_or_assign(std::string(font), *out);
        }
    }
    return *out;
}

// Gives the tight box of the curves themselves: end points plus turning points. Control points are
// not added, since they can lie well outside the ink.
std::optional<std::array<double, 4>> path_bounds(const fontdb::Path &path) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto add = [&](double x, double y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); };
    double px = 0, py = 0;
    // Extrema of a quadratic or cubic in one coordinate, at the roots of its
    // derivative inside (0, 1).
    auto quad_ext = [](double a, double b, double c, auto &&put) {
        const double den = a - 2 * b + c;
        if (std::fabs(den) > 1e-12) {
            // With a = 0, b = 10, c = 0 the denominator is -20 and t is 0.5, where the curve
            // reaches 5, half the control point's height.
            const double t = (a - b) / den;
            if (t > 0 && t < 1) put(t);
        }
    };
    auto cubic_ext = [](double a, double b, double c, double d, auto &&put) {
        // Coefficients of the derivative divided by 3. For 0, 10, 10, 0 they are 0, -20 and 10, so
        // the linear branch below gives t = 0.5, where the curve reaches 7.5.
        const double qa = -a + 3 * b - 3 * c + d, qb = 2 * (a - 2 * b + c), qc = b - a;
        if (std::fabs(qa) < 1e-12) {
            if (std::fabs(qb) > 1e-12) {
                const double t = -qc / qb;
                if (t > 0 && t < 1) put(t);
            }
            return;
        }
        const double disc = qb * qb - 4 * qa * qc;
        // Without a real root the coordinate runs one way only, and the end points already bound
        // it.
        if (disc < 0) return;
        const double s = std::sqrt(disc);
        for (double t : {(-qb + s) / (2 * qa), (-qb - s) / (2 * qa)})
            if (t > 0 && t < 1) put(t);
    };
    for (const auto &el : path) {
        const auto &p = el.pts;
        switch (el.kind) {
        case fontdb::PathEl::Move:
        case fontdb::PathEl::Line:
            add(p[0], p[1]);
            px = p[0], py = p[1];
            break;
        case fontdb::PathEl::Quad: {
            add(p[2], p[3]);
            auto at = [&](double t) {
                const double u = 1 - t;
                add(u * u * px + 2 * u * t * p[0] + t * t * p[2], u * u * py + 2 * u * t * p[1] + t * t * p[3]);
            };
            quad_ext(px, p[0], p[2], at);
            quad_ext(py, p[1], p[3], at);
            // The current point moves only after both extrema calls, because `at` reads it by
            // reference as the curve's start.
            px = p[2], py = p[3];
            break;
        }
        case fontdb::PathEl::Cubic: {
            add(p[4], p[5]);
            auto at = [&](double t) {
                const double u = 1 - t;
                add(u * u * u * px + 3 * u * u * t * p[0] + 3 * u * t * t * p[2] + t * t * t * p[4],
                    u * u * u * py + 3 * u * u * t * p[1] + 3 * u * t * t * p[3] + t * t * t * p[5]);
            };
            cubic_ext(px, p[0], p[2], p[4], at);
            cubic_ext(py, p[1], p[3], p[5], at);
            px = p[4], py = p[5];
            break;
        }
        case fontdb::PathEl::Close: break;
        }
    }
    // With no point added the box is still inverted, infinity to minus infinity, and fails here. A
    // single point passes as a box of zero size.
    if (!(x0 <= x1) || !(y0 <= y1)) return std::nullopt;
    return std::array<double, 4>{x0, y0, x1, y1};
}

std::optional<std::array<float, 4>> glyph_bounds(const fontdb::FontFace &face, std::uint32_t glyph) {
    const auto path = fontdb::init_system_db().outline(face, glyph);
    if (!path || path->empty()) return std::nullopt;
    const auto b = path_bounds(*path);
    if (!b) return std::nullopt;
    const std::array<float, 4> f{float((*b)[0]), float((*b)[1]), float((*b)[2]), float((*b)[3])};
    // A double too large for a float turns infinite in the conversion above.
    for (float v : f)
        if (!std::isfinite(v)) return std::nullopt;
    // Outlines have y down and this box has y up, so the y values are negated and swapped to keep
    // the minimum first: -700 to 200 becomes -200 to 700.
    return std::array<float, 4>{f[0], -f[3], f[2], -f[1]};
}

} // namespace scribola_fonts::math
