// Colour glyphs: COLR layers with CPAL colours, and colour strike bitmaps,
// read through the font reader.
#include "reader.hpp"

#include "core_base/bytes.hpp"
#include "scribola_fonts/sfnt.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace scribola_fonts::fontdb {

namespace {

constexpr uint32_t kMaxStrikeSide = 2048;
constexpr FT_ULong tag(const char (&t)[5]) {
    return FT_ULong(uint8_t(t[0])) << 24 | FT_ULong(uint8_t(t[1])) << 16 | FT_ULong(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

bool has_table(FT_Face f, FT_ULong t, FT_ULong* length = nullptr) {
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(f, t, 0, nullptr, &len) != 0) return false;
    if (length) *length = len;
    return true;
}

std::string table_bytes(FT_Face f, FT_ULong t) {
    FT_ULong len = 0;
    if (!has_table(f, t, &len) || len == 0 || len > (64u << 20)) return {};
    std::string out(len, '\0');
    if (FT_Load_Sfnt_Table(f, t, 0, reinterpret_cast<FT_Byte*>(out.data()), &len) != 0) return {};
    return out;
}

// A font table read only through checked fields: a field that reaches past
// the end reads as 0, so no offset or count taken from the font can lead a
// read outside the table. The readers still check that a structure fits
// before they trust what it says.
struct Table {
    std::string_view t;
    bool fits(size_t at, size_t n) const { return at <= t.size() && n <= t.size() - at; }
    uint8_t u8(size_t at) const { return at < t.size() ? uint8_t(t[at]) : 0; }
    uint16_t u16(size_t at) const { return core_base::bytes::be16_or0(t, at); }
    uint32_t u24(size_t at) const { return fits(at, 3) ? uint32_t(u8(at)) << 16 | u16(at + 1) : 0; }
    uint32_t u32(size_t at) const { return core_base::bytes::be32_or0(t, at); }
    int16_t s16(size_t at) const { return int16_t(u16(at)); }
    double f2dot14(size_t at) const { return s16(at) / 16384.0; }
    double fixed(size_t at) const { return int32_t(u32(at)) / 65536.0; }
};

// The COLR header: version 0's fields, and version 1's offsets (0 when the
// table is older or too short to hold them).
struct ColrHeader {
    uint16_t version = 0, base_count = 0, layer_count = 0;
    uint32_t base_records = 0, layer_records = 0;
    uint32_t base_list = 0, layer_list = 0, clip_list = 0;
    uint32_t var_map = 0, var_store = 0;
};
std::optional<ColrHeader> colr_header(Table t) {
    if (!t.fits(0, 14)) return std::nullopt;
    ColrHeader h;
    h.version = t.u16(0), h.base_count = t.u16(2), h.base_records = t.u32(4);
    h.layer_records = t.u32(8), h.layer_count = t.u16(12);
    if (h.version >= 1 && t.fits(0, 34)) {
        h.base_list = t.u32(14), h.layer_list = t.u32(18), h.clip_list = t.u32(22);
        h.var_map = t.u32(26), h.var_store = t.u32(30);
    }
    return h;
}

// A version 0 base glyph record (6 bytes) and layer record (4 bytes).
struct BaseGlyph {
    uint16_t glyph = 0, first_layer = 0, layers = 0;
};
BaseGlyph base_glyph_at(Table t, size_t at) { return {t.u16(at), t.u16(at + 2), t.u16(at + 4)}; }
struct Layer {
    uint16_t glyph = 0, palette_index = 0;
};
Layer layer_at(Table t, size_t at) { return {t.u16(at), t.u16(at + 2)}; }

// The outline of a glyph back in the font's y-up space.
Path y_up(Path p) {
    for (auto& el : p) {
        if (el.kind == PathEl::Close) continue;
        for (int i = 1; i < 6; i += 2) el.pts[size_t(i)] = -el.pts[size_t(i)];
    }
    return p;
}

// The layers (glyph, palette index) of a version 0 base glyph; false when the
// glyph has none or its layer records run past the table.
bool colr0_layers(std::string_view bytes, uint32_t glyph, std::vector<std::pair<uint16_t, uint16_t>>& out) {
    const Table t{bytes};
    const auto h = colr_header(t);
    if (!h || glyph > 0xFFFF || !t.fits(h->base_records, 6 * size_t(h->base_count))) return false;
    // Base glyph records are sorted by glyph id.
    size_t lo = 0, hi = h->base_count;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const BaseGlyph b = base_glyph_at(t, h->base_records + 6 * mid);
        if (b.glyph == glyph) {
            const size_t end = size_t(b.first_layer) + b.layers;
            if (end > h->layer_count || !t.fits(h->layer_records, 4 * end)) return false;
            for (size_t k = b.first_layer; k < end; ++k) {
                const Layer l = layer_at(t, h->layer_records + 4 * k);
                out.emplace_back(l.glyph, l.palette_index);
            }
            return true;
        }
        if (b.glyph < glyph) lo = mid + 1;
        else hi = mid;
    }
    return false;
}


// The variation deltas of a COLR table at a face's location (normalised 2.14
// coordinates in axis order): the rows of its item variation store, reached
// through its delta-set index map when it has one. Every row and region is
// worked out once, so a glyph costs at most one pass over the store.
class ColrDeltas {
public:
    ColrDeltas(Table t, const ColrHeader& h, std::span<const int16_t> location)
        : t_{t}, map_(h.var_map), store_(h.var_store), location_(location) {
        moved_ = store_ != 0 && std::any_of(location_.begin(), location_.end(), [](int16_t c) { return c != 0; });
    }

    // The delta of field n of a variable record whose VarIndexBase stands at
    // `base_at`: 0 at the default instance, without a store, for the index
    // that marks no variation and for rows the store does not hold.
    double at(size_t base_at, uint32_t n) {
        if (!moved_ || !t_.fits(base_at, 4)) return 0;
        const uint32_t base = t_.u32(base_at);
        if (base == 0xFFFFFFFF || n > 0xFFFFFFFF - base) return 0;
        const auto [outer, inner] = row_of(base + n);
        if (outer == 0xFFFF && inner == 0xFFFF) return 0;
        const uint32_t key = uint32_t(outer) << 16 | inner;
        if (auto it = rows_.find(key); it != rows_.end()) return it->second;
        const double d = row_delta(outer, inner);
        rows_.emplace(key, d);
        return d;
    }

private:
    Table t_;
    uint32_t map_, store_;
    std::span<const int16_t> location_;
    bool moved_ = false;
    std::map<uint32_t, double> rows_;
    std::map<uint16_t, double> scalars_;

    // (outer, inner) of a variation index: through the map, whose last entry
    // serves every index past its end, or else the index's two halves.
    std::pair<uint16_t, uint16_t> row_of(uint32_t index) const {
        if (map_ == 0) return {uint16_t(index >> 16), uint16_t(index)};
        const uint8_t format = t_.u8(map_), entry = t_.u8(map_ + 1);
        const uint32_t count = format == 0 ? t_.u16(map_ + 2) : t_.u32(map_ + 2);
        const size_t first = map_ + (format == 0 ? 4 : 6);
        const size_t size = ((entry >> 4) & 3) + 1, inner_bits = (entry & 15) + 1;
        if (format > 1 || count == 0 || !t_.fits(first, size * count)) return {0xFFFF, 0xFFFF};
        const size_t at = first + size * std::min(index, count - 1);
        uint32_t v = 0;
        for (size_t k = 0; k < size; ++k) v = v << 8 | t_.u8(at + k);
        return {uint16_t(v >> inner_bits), uint16_t(v & ((1u << inner_bits) - 1))};
    }

    // How much a region counts at the location (the product of its axes'
    // tents); 0 for a region the list does not hold.
    double scalar(size_t list, uint16_t region) {
        if (auto it = scalars_.find(region); it != scalars_.end()) return it->second;
        const uint16_t axes = t_.u16(list), count = t_.u16(list + 2);
        double out = 0;
        const size_t at = list + 4 + size_t(region) * axes * 6;
        if (region < count && t_.fits(at, size_t(axes) * 6)) {
            out = 1;
            for (size_t a = 0; a < axes && out != 0; ++a) {
                const int start = t_.s16(at + 6 * a), peak = t_.s16(at + 6 * a + 2), end = t_.s16(at + 6 * a + 4);
                const int c = a < location_.size() ? location_[a] : 0;
                if (start > peak || peak > end || (start < 0 && end > 0) || peak == 0 || c == peak) continue;
                if (c <= start || c >= end) out = 0;
                else if (c < peak) out *= double(c - start) / (peak - start);
                else out *= double(end - c) / (end - peak);
            }
        }
        scalars_.emplace(region, out);
        return out;
    }

    double row_delta(uint16_t outer, uint16_t inner) {
        const size_t store = store_;
        if (!t_.fits(store, 8) || t_.u16(store) != 1 || outer >= t_.u16(store + 6)) return 0;
        const size_t list = store + t_.u32(store + 2);
        const size_t data = store + t_.u32(store + 8 + 4 * size_t(outer));
        if (!t_.fits(list, 4) || !t_.fits(data, 6)) return 0;
        const uint16_t items = t_.u16(data), word_field = t_.u16(data + 2), regions = t_.u16(data + 4);
        const bool longs = word_field & 0x8000;
        const size_t words = word_field & 0x7FFF;
        if (inner >= items || words > regions || !t_.fits(data + 6, 2 * size_t(regions))) return 0;
        const size_t row_size = longs ? 4 * words + 2 * (regions - words) : 2 * words + (regions - words);
        const size_t row = data + 6 + 2 * size_t(regions) + row_size * inner;
        if (!t_.fits(row, row_size)) return 0;
        double sum = 0;
        size_t at = row;
        for (size_t r = 0; r < regions; ++r) {
            double d = 0;
            if (r < words) {
                d = longs ? double(int32_t(t_.u32(at))) : double(t_.s16(at));
                at += longs ? 4 : 2;
            } else {
                d = longs ? double(t_.s16(at)) : double(int8_t(t_.u8(at)));
                at += longs ? 2 : 1;
            }
            if (d != 0) sum += d * scalar(list, t_.u16(data + 6 + 2 * r));
        }
        return sum;
    }
};

// COLR version 1: the paint graph of a base glyph walked into the recorder.
// The graph is walked here rather than by the font reader, so that each
// painter operation (clip to a glyph or a box, transform, fill, glyph fill)
// is recorded where its paint is read, under the checks and limits below;
// the walk, not the recorder, holds the face. Every offset is checked against the table; the walk refuses cycles, paints
// nested more than 64 deep and more than 16,383 paints for one glyph.
// Variable paints are read at the face's location.
class Colr1Walk {
public:
    static constexpr int max_depth = 64;
    static constexpr size_t max_paints = 16383;

    Colr1Walk(std::string_view t, Recorder& rec, const FontFace& face)
        : t_{t}, header_(colr_header(t_).value_or(ColrHeader{})), rec_(rec), face_(face),
          deltas_(t_, header_, face.location_view()) {}

    // The paint of a base glyph, as an offset into the table.
    std::optional<size_t> base_paint(uint32_t glyph) const {
        const size_t list = header_.base_list;
        if (glyph > 0xFFFF || list == 0 || !fits(list, 4)) return std::nullopt;
        const uint32_t count = t_.u32(list);
        if (!fits(list + 4, size_t(count) * 6)) return std::nullopt;
        size_t lo = 0, hi = count;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2, at = list + 4 + 6 * mid;
            const uint16_t id = t_.u16(at);
            if (id == glyph) return list + size_t(t_.u32(at + 2));
            if (id < glyph) lo = mid + 1;
            else hi = mid;
        }
        return std::nullopt;
    }

    // The clip box of a glyph from the clip list (xmin, ymin, xmax, ymax).
    std::optional<std::array<double, 4>> clip_box(uint32_t glyph) {
        const size_t list = header_.clip_list;
        if (list == 0 || !fits(list, 5) || t_.u8(list) != 1) return std::nullopt;
        const uint32_t count = t_.u32(list + 1);
        if (!fits(list + 5, size_t(count) * 7)) return std::nullopt;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = list + 5 + 7 * i;
            if (glyph < t_.u16(at) || glyph > t_.u16(at + 2)) continue;
            const size_t box = list + t_.u24(at + 4);
            if (!fits(box, 9) || (t_.u8(box) != 1 && t_.u8(box) != 2)) return std::nullopt;
            // A format 2 box moves with the variations.
            const bool var = t_.u8(box) == 2;
            auto d = [&](uint32_t n) { return var ? deltas_.at(box + 9, n) : 0.0; };
            return std::array<double, 4>{s16(box + 1) + d(0), s16(box + 3) + d(1), s16(box + 5) + d(2),
                                         s16(box + 7) + d(3)};
        }
        return std::nullopt;
    }

    // Walks the paint at the offset; false when the graph breaks a limit or
    // a table runs past the end.
    bool walk(size_t at) { return paint(at, 0); }

private:
    Table t_;
    ColrHeader header_;
    Recorder& rec_;
    const FontFace& face_;
    ColrDeltas deltas_;
    std::vector<size_t> active_; // the paints being walked, outermost first
    size_t paints_ = 0;

    bool fits(size_t at, size_t n) const { return t_.fits(at, n); }
    int16_t s16(size_t at) const { return t_.s16(at); }
    double f2dot14(size_t at) const { return t_.f2dot14(at); }
    double fixed(size_t at) const { return t_.fixed(at); }

    void push_clip_glyph(uint32_t glyph) { rec_.push(color_op::PushClip{y_up(face_.glyph_outline(glyph))}); }

    // The stops of a colour line; none when it runs past the table.
    std::optional<std::pair<std::vector<Stop>, uint8_t>> color_line(size_t at, bool var) {
        if (!fits(at, 3)) return std::nullopt;
        const uint8_t extend = t_.u8(at) <= 2 ? t_.u8(at) : 0;
        const uint16_t count = t_.u16(at + 1);
        const size_t size = var ? 10 : 6;
        if (!fits(at + 3, size_t(count) * size)) return std::nullopt;
        std::vector<Stop> stops;
        stops.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t s = at + 3 + size * i;
            auto d = [&](uint32_t n) { return var ? deltas_.at(s + 6, n) / 16384 : 0.0; };
            stops.push_back({float(f2dot14(s) + d(0)), rec_.color(t_.u16(s + 2), float(f2dot14(s + 4) + d(1)))});
        }
        return std::pair(Recorder::stops(std::move(stops)), extend);
    }

    bool transformed(size_t child, color_op::PushTransform m, int depth) {
        rec_.push(m);
        if (!paint(child, depth + 1)) return false;
        rec_.push(color_op::PopTransform{});
        return true;
    }

    static color_op::PushTransform around(color_op::PushTransform m, double cx, double cy) {
        // Moves the centre to the origin, applies m, moves it back.
        m.dx = cx - (m.xx * cx + m.xy * cy);
        m.dy = cy - (m.yx * cx + m.yy * cy);
        return m;
    }

    bool paint(size_t at, int depth) {
        if (depth > max_depth || ++paints_ > max_paints || rec_.overflow || !fits(at, 1)) return false;
        if (std::find(active_.begin(), active_.end(), at) != active_.end()) return false; // a cycle
        active_.push_back(at);
        const bool ok = paint_at(at, depth);
        active_.pop_back();
        return ok;
    }

    bool paint_at(size_t at, int depth) {
        const uint8_t format = t_.u8(at);
        const bool var = format >= 3 && format <= 31 && format % 2 == 1;
        auto child = [&](size_t field) { return at + t_.u24(at + field); };
        auto need = [&](size_t n) { return fits(at, n); };
        // The deltas of a variable paint, its VarIndexBase at `base`, in the
        // field's own units, and those of 2.14 and 16.16 fields in values.
        auto d = [&](size_t base, uint32_t n) { return var ? deltas_.at(at + base, n) : 0.0; };
        auto d14 = [&](size_t base, uint32_t n) { return d(base, n) / 16384; };
        constexpr double kPi = 3.14159265358979323846;
        switch (format) {
        case 1: { // layers
            if (!need(6)) return false;
            const size_t count = t_.u8(at + 1), first = t_.u32(at + 2);
            const size_t list = header_.layer_list;
            if (list == 0 || !fits(list, 4)) return false;
            const uint32_t layers = t_.u32(list);
            if (first + count > layers || !fits(list + 4, 4 * size_t(layers))) return false;
            for (size_t i = first; i < first + count; ++i)
                if (!paint(list + t_.u32(list + 4 + 4 * i), depth + 1)) return false;
            return true;
        }
        case 2:
        case 3: // solid
            if (!need(var ? 9 : 5)) return false;
            rec_.push(color_op::Solid{rec_.color(t_.u16(at + 1), float(f2dot14(at + 3) + d14(5, 0)))});
            return true;
        case 4:
        case 5: { // linear gradient
            if (!need(var ? 20 : 16)) return false;
            const auto line = color_line(child(1), var);
            if (!line) return false;
            const double x0 = s16(at + 4) + d(16, 0), y0 = s16(at + 6) + d(16, 1);
            const double x1 = s16(at + 8) + d(16, 2), y1 = s16(at + 10) + d(16, 3);
            const double x2 = s16(at + 12) + d(16, 4), y2 = s16(at + 14) + d(16, 5);
            // The gradient runs from p0 along the normal of p0p2 to where p1
            // projects onto it.
            const double nx = y2 - y0, ny = -(x2 - x0), nn = nx * nx + ny * ny;
            double ex = x1, ey = y1;
            if (nn > 0) {
                const double k = ((x1 - x0) * nx + (y1 - y0) * ny) / nn;
                ex = x0 + k * nx, ey = y0 + k * ny;
            }
            rec_.push(color_op::LinearGradient{line->first, x0, y0, ex, ey, line->second});
            return true;
        }
        case 6:
        case 7: { // radial gradient
            if (!need(var ? 20 : 16)) return false;
            const auto line = color_line(child(1), var);
            if (!line) return false;
            rec_.push(color_op::RadialGradient{line->first, s16(at + 4) + d(16, 0), s16(at + 6) + d(16, 1),
                                               std::max(t_.u16(at + 8) + d(16, 2), 0.0), s16(at + 10) + d(16, 3),
                                               s16(at + 12) + d(16, 4), std::max(t_.u16(at + 14) + d(16, 5), 0.0),
                                               line->second});
            return true;
        }
        case 8:
        case 9: { // sweep gradient, angles in half turns less one (so that 360 degrees fits)
            if (!need(var ? 16 : 12)) return false;
            const auto line = color_line(child(1), var);
            if (!line) return false;
            rec_.push(color_op::SweepGradient{line->first, s16(at + 4) + d(12, 0), s16(at + 6) + d(12, 1),
                                              (f2dot14(at + 8) + d14(12, 2) + 1) * 180,
                                              (f2dot14(at + 10) + d14(12, 3) + 1) * 180, line->second});
            return true;
        }
        case 10: { // glyph outline as the clip of its paint
            if (!need(6)) return false;
            push_clip_glyph(t_.u16(at + 4));
            if (!paint(child(1), depth + 1)) return false;
            rec_.push(color_op::PopClip{});
            return true;
        }
        case 11: { // another base glyph's graph
            if (!need(3)) return false;
            const auto base = base_paint(t_.u16(at + 1));
            return base && paint(*base, depth + 1);
        }
        case 12:
        case 13: { // affine
            if (!need(7)) return false;
            const size_t m = child(4);
            if (!fits(m, var ? 28 : 24)) return false;
            auto v = [&](uint32_t n) { return fixed(m + 4 * n) + (var ? deltas_.at(m + 24, n) / 65536 : 0.0); };
            return transformed(child(1), {v(0), v(1), v(2), v(3), v(4), v(5)}, depth);
        }
        case 14:
        case 15: // translate
            if (!need(var ? 12 : 8)) return false;
            return transformed(child(1), {1, 0, 0, 1, s16(at + 4) + d(8, 0), s16(at + 6) + d(8, 1)}, depth);
        case 16:
        case 17:
        case 18:
        case 19: { // scale, about the origin or a centre
            const bool centre = format >= 18;
            const size_t base = centre ? 12 : 8;
            if (!need(base + (var ? 4 : 0))) return false;
            color_op::PushTransform m{f2dot14(at + 4) + d14(base, 0), 0, 0, f2dot14(at + 6) + d14(base, 1), 0, 0};
            if (centre) m = around(m, s16(at + 8) + d(base, 2), s16(at + 10) + d(base, 3));
            return transformed(child(1), m, depth);
        }
        case 20:
        case 21:
        case 22:
        case 23: { // uniform scale
            const bool centre = format >= 22;
            const size_t base = centre ? 10 : 6;
            if (!need(base + (var ? 4 : 0))) return false;
            const double s = f2dot14(at + 4) + d14(base, 0);
            color_op::PushTransform m{s, 0, 0, s, 0, 0};
            if (centre) m = around(m, s16(at + 6) + d(base, 1), s16(at + 8) + d(base, 2));
            return transformed(child(1), m, depth);
        }
        case 24:
        case 25:
        case 26:
        case 27: { // rotation, counter-clockwise in half turns
            const bool centre = format >= 26;
            const size_t base = centre ? 10 : 6;
            if (!need(base + (var ? 4 : 0))) return false;
            const double a = (f2dot14(at + 4) + d14(base, 0)) * kPi, c = std::cos(a), s = std::sin(a);
            color_op::PushTransform m{c, s, -s, c, 0, 0};
            if (centre) m = around(m, s16(at + 6) + d(base, 1), s16(at + 8) + d(base, 2));
            return transformed(child(1), m, depth);
        }
        case 28:
        case 29:
        case 30:
        case 31: { // skew
            const bool centre = format >= 30;
            const size_t base = centre ? 12 : 8;
            if (!need(base + (var ? 4 : 0))) return false;
            const double ax = (f2dot14(at + 4) + d14(base, 0)) * kPi, ay = (f2dot14(at + 6) + d14(base, 1)) * kPi;
            color_op::PushTransform m{1, std::tan(ay), -std::tan(ax), 1, 0, 0};
            if (centre) m = around(m, s16(at + 8) + d(base, 2), s16(at + 10) + d(base, 3));
            return transformed(child(1), m, depth);
        }
        case 32: { // the source composited onto the backdrop
            if (!need(8)) return false;
            const uint8_t mode = t_.u8(at + 4);
            rec_.push(color_op::PushLayer{3});
            if (!paint(child(5), depth + 1)) return false;
            rec_.push(color_op::PushLayer{mode <= 27 ? mode : uint8_t(3)});
            if (!paint(child(1), depth + 1)) return false;
            rec_.push(color_op::PopLayer{});
            rec_.push(color_op::PopLayer{});
            return true;
        }
        default: return false;
        }
    }
};

// Whether every push of the list has its pop, none before it.
bool nests(const std::vector<ColorOp>& ops) {
    long open = 0;
    for (const auto& op : ops) {
        if (std::holds_alternative<color_op::PushTransform>(op) || std::holds_alternative<color_op::PushClip>(op) ||
            std::holds_alternative<color_op::PushLayer>(op))
            ++open;
        else if (std::holds_alternative<color_op::PopTransform>(op) || std::holds_alternative<color_op::PopClip>(op) ||
                 std::holds_alternative<color_op::PopLayer>(op))
            --open;
        if (open < 0) return false;
    }
    return open == 0;
}

} // namespace

void Recorder::push(ColorOp op) {
    if (ops.size() < max_ops) ops.push_back(std::move(op));
    else overflow = true;
}

Color Recorder::color(uint16_t index, float alpha) const {
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    if (index == 0xFFFF) return Foreground{a};
    if (index < palette.size()) {
        const auto& e = palette[index];
        return Rgba{e.r, e.g, e.b, uint8_t(std::clamp(std::lround(a * e.a), 0L, 255L))};
    }
    return Rgba{0, 0, 0, 0};
}

std::vector<Stop> Recorder::stops(std::vector<Stop> stops) {
    std::erase_if(stops, [](const Stop& s) { return !std::isfinite(s.offset); });
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        return std::signbit(a.offset) != std::signbit(b.offset) && a.offset == b.offset ? std::signbit(a.offset)
                                                                                      : a.offset < b.offset;
    });
    return stops;
}

std::vector<Rgba> cpal_palette(std::string_view bytes) {
    const Table t{bytes};
    if (!t.fits(0, 12)) return {};
    const uint16_t entries = t.u16(2), palettes = t.u16(4), records = t.u16(6);
    const uint32_t offset = t.u32(8);
    if (palettes == 0 || !t.fits(12, 2 * size_t(palettes))) return {};
    if (offset == 0 || offset >= bytes.size() || !t.fits(offset, 4 * size_t(records))) return {};
    const uint16_t first = t.u16(12);
    if (entries == 0 || size_t(first) + entries > records) return {};
    std::vector<Rgba> out;
    out.reserve(entries);
    for (size_t i = 0; i < entries; ++i) {
        // A colour record is blue, green, red, alpha.
        const size_t at = offset + 4 * (size_t(first) + i);
        out.push_back({t.u8(at + 2), t.u8(at + 1), t.u8(at), t.u8(at + 3)});
    }
    return out;
}

std::optional<std::array<double, 4>> bitmap_placement(int left, int top, uint32_t width, uint32_t height, double ppem,
                                                      double units_per_em) {
    if (width == 0 || height == 0 || width > kMaxStrikeSide || height > kMaxStrikeSide) return std::nullopt;
    const double s = units_per_em / ppem;
    std::array<double, 4> box{left * s, -top * s, (left + double(width)) * s, (-top + double(height)) * s};
    for (double v : box)
        if (!std::isfinite(v)) return std::nullopt;
    return box;
}

namespace {

// Whether a strike's image may be handed to the reader to decode: a PNG is
// decoded at the size its header states, so one above 2048 pixels a side
// (or with no readable header) is refused before any pixel is made. Other
// images carry no size of their own.
bool strike_image_fits(std::string_view image) {
    if (image.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return true;
    const Table t{image};
    if (!t.fits(0, 24) || image.substr(12, 4) != "IHDR") return false;
    const uint32_t w = t.u32(16), h = t.u32(20);
    return w >= 1 && h >= 1 && w <= kMaxStrikeSide && h <= kMaxStrikeSide;
}

// The glyph's images in the sbix strikes of `ppem` pixels per em, each
// followed through its "dupe" references (at most four).
bool sbix_fits(std::string_view sbix, uint32_t glyph, uint32_t num_glyphs, uint32_t ppem) {
    const Table t{sbix};
    if (!t.fits(0, 8) || glyph >= num_glyphs) return true;
    const uint32_t strikes = t.u32(4);
    for (uint32_t i = 0; i < strikes && t.fits(8 + 4 * size_t(i), 4); ++i) {
        const size_t strike = t.u32(8 + 4 * size_t(i));
        if (!t.fits(strike, 4) || t.u16(strike) != ppem) continue;
        uint32_t g = glyph;
        for (int hop = 0; hop < 5; ++hop) {
            const size_t at = strike + 4 + 4 * size_t(g);
            if (!t.fits(at, 8)) break;
            const size_t from = strike + t.u32(at), to = strike + t.u32(at + 4);
            if (to <= from || !t.fits(from, to - from) || to - from < 8) break;
            const std::string_view data = sbix.substr(from, to - from);
            if (data.substr(4, 4) == "dupe" && data.size() >= 10) {
                g = Table{data}.u16(8);
                if (g >= num_glyphs) break;
                continue;
            }
            if (!strike_image_fits(data.substr(8))) return false;
            break;
        }
    }
    return true;
}

// The glyph's PNG images in the CBDT strikes of `ppem` pixels per em, found
// through the CBLC index of each.
bool cbdt_fits(std::string_view cblc, std::string_view cbdt, uint32_t glyph, uint32_t ppem) {
    const Table c{cblc}, d{cbdt};
    if (!c.fits(0, 8)) return true;
    const uint32_t sizes = c.u32(4);
    for (uint32_t i = 0; i < sizes && c.fits(8 + 48 * size_t(i), 48); ++i) {
        const size_t rec = 8 + 48 * size_t(i);
        if (c.u8(rec + 45) != ppem || glyph < c.u16(rec + 40) || glyph > c.u16(rec + 42)) continue;
        const size_t array = c.u32(rec);
        const uint32_t subtables = c.u32(rec + 8);
        for (uint32_t k = 0; k < subtables && c.fits(array + 8 * size_t(k), 8); ++k) {
            const size_t e = array + 8 * size_t(k);
            const uint16_t first = c.u16(e), last = c.u16(e + 2);
            if (glyph < first || glyph > last) continue;
            const size_t sub = array + c.u32(e + 4);
            if (!c.fits(sub, 8)) break;
            const uint16_t index_format = c.u16(sub), image_format = c.u16(sub + 2);
            const size_t image_data = c.u32(sub + 4), n = glyph - first;
            std::optional<size_t> at;
            if (index_format == 1 && c.fits(sub + 8 + 4 * n, 8)) at = image_data + c.u32(sub + 8 + 4 * n);
            else if (index_format == 3 && c.fits(sub + 8 + 2 * n, 4)) at = image_data + c.u16(sub + 8 + 2 * n);
            else if (index_format == 2 && c.fits(sub + 8, 4)) at = image_data + size_t(c.u32(sub + 8)) * n;
            else if (index_format == 4 && c.fits(sub + 8, 4)) {
                const uint32_t count = c.u32(sub + 8);
                for (uint32_t j = 0; j < count && c.fits(sub + 12 + 4 * size_t(j), 4); ++j)
                    if (c.u16(sub + 12 + 4 * size_t(j)) == glyph) at = image_data + c.u16(sub + 14 + 4 * size_t(j));
            } else if (index_format == 5 && c.fits(sub + 8, 16)) {
                const uint32_t count = c.u32(sub + 20);
                for (uint32_t j = 0; j < count && c.fits(sub + 24 + 2 * size_t(j), 2); ++j)
                    if (c.u16(sub + 24 + 2 * size_t(j)) == glyph) at = image_data + size_t(c.u32(sub + 8)) * j;
            }
            // Formats 17, 18 and 19 hold a PNG after their metrics (5, 8 or
            // none) and its length.
            const size_t metrics = image_format == 17 ? 5 : image_format == 18 ? 8 : image_format == 19 ? 0 : SIZE_MAX;
            if (!at || metrics == SIZE_MAX || !d.fits(*at, metrics + 4)) break;
            const size_t len = d.u32(*at + metrics), png = *at + metrics + 4;
            if (!d.fits(png, len) || !strike_image_fits(cbdt.substr(png, len))) return false;
            break;
        }
    }
    return true;
}

} // namespace

bool FontFace::has_color_glyphs() const {
    Reader* r = reader_face();
    if (!r) return false;
    std::lock_guard g(r->lock);
    if (r->color < 0)
        r->color = has_table(r->face, tag("COLR")) || has_table(r->face, tag("sbix")) || has_table(r->face, tag("CBDT"));
    return r->color == 1;
}

std::optional<ColorGlyph> FontFace::color_glyph(uint32_t glyph, float size) const {
    Reader* r = reader_face();
    if (!r) return std::nullopt;
    std::unique_lock g(r->lock);
    FT_Face f = r->face;
    FT_ULong colr_len = 0;
    if (has_table(f, tag("COLR"), &colr_len) && colr_len >= 14) {
        const std::string colr = table_bytes(f, tag("COLR"));
        Recorder rec;
        Colr1Walk v1(colr, rec, *this);
        std::vector<std::pair<uint16_t, uint16_t>> layers;
        if (const auto paint = v1.base_paint(glyph)) {
            // Version 1: the glyph's paint graph, inside its clip box.
            rec.palette = cpal_palette(table_bytes(f, tag("CPAL")));
            g.unlock();
            const auto box = v1.clip_box(glyph);
            if (box) {
                const auto [x0, y0, x1, y1] = *box;
                Path clip{{PathEl::Move, {x0, y0, 0, 0, 0, 0}},
                          {PathEl::Line, {x1, y0, 0, 0, 0, 0}},
                          {PathEl::Line, {x1, y1, 0, 0, 0, 0}},
                          {PathEl::Line, {x0, y1, 0, 0, 0, 0}},
                          {PathEl::Close, {}}};
                rec.push(color_op::PushClip{std::move(clip)});
            }
            const bool walked = v1.walk(*paint);
            if (box) rec.push(color_op::PopClip{});
            if (walked && !rec.overflow && nests(rec.ops)) return ColorGlyph{std::move(rec.ops)};
            g.lock();
        } else if (colr0_layers(colr, glyph, layers)) {
            // Version 0 layers: each layer glyph filled with its palette colour.
            rec.palette = cpal_palette(table_bytes(f, tag("CPAL")));
            g.unlock();
            for (auto [lg, ci] : layers) {
                rec.push(color_op::PushClip{y_up(glyph_outline(lg))});
                rec.push(color_op::Solid{rec.color(ci, 1)});
                rec.push(color_op::PopClip{});
            }
            if (!rec.overflow && nests(rec.ops)) return ColorGlyph{std::move(rec.ops)};
            g.lock();
        }
    }
    if (!FT_HAS_FIXED_SIZES(f) || !(has_table(f, tag("sbix")) || has_table(f, tag("CBDT")))) return std::nullopt;
    const float want = std::isfinite(size) && size > 0 ? std::min(size, 4096.0f) : 64.0f;
    // The strike nearest above the size, else the largest.
    int best = -1;
    for (int i = 0; i < f->num_fixed_sizes; ++i) {
        const double p = double(f->available_sizes[i].y_ppem) / 64;
        if (best < 0) { best = i; continue; }
        const double bp = double(f->available_sizes[best].y_ppem) / 64;
        if ((p >= want && (bp < want || p < bp)) || (bp < want && p > bp)) best = i;
    }
    if (best < 0 || FT_Select_Size(f, best) != 0) return std::nullopt;
    // The reader decodes a strike's PNG at the size its header gives: the
    // header is read first, so that a hostile font cannot make it allocate
    // a picture of any size.
    const uint32_t strike_ppem = uint32_t(f->available_sizes[best].y_ppem >> 6);
    if (const auto tables = sfnt::open_face(bytes(), index)) {
        if (!sbix_fits(tables->table(tag("sbix")), glyph, uint32_t(f->num_glyphs), strike_ppem) ||
            !cbdt_fits(tables->table(tag("CBLC")), tables->table(tag("CBDT")), glyph, strike_ppem))
            return std::nullopt;
    }
    if (FT_Load_Glyph(f, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
    const FT_Bitmap& bm = f->glyph->bitmap;
    if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP || bm.pixel_mode != FT_PIXEL_MODE_BGRA || !bm.buffer) return std::nullopt;
    const double ppem = double(f->size->metrics.y_ppem);
    auto box = bitmap_placement(f->glyph->bitmap_left, f->glyph->bitmap_top, bm.width, bm.rows, ppem, units_per_em);
    if (!box || bm.pitch < int(bm.width * 4)) return std::nullopt;
    // The reader hands strikes over premultiplied, PNG ones too.
    BitmapGlyph out;
    out.width = bm.width;
    out.height = bm.rows;
    out.ppem_y = float(ppem);
    out.x0 = (*box)[0], out.y0 = (*box)[1], out.x1 = (*box)[2], out.y1 = (*box)[3];
    out.bytes.resize(size_t(bm.width) * bm.rows * 4);
    for (unsigned y = 0; y < bm.rows; ++y)
        std::copy_n(bm.buffer + size_t(y) * size_t(bm.pitch), size_t(bm.width) * 4, out.bytes.data() + size_t(y) * bm.width * 4);
    return ColorGlyph{std::move(out)};
}

} // namespace scribola_fonts::fontdb
