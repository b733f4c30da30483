// Colour glyphs: COLR layers with CPAL colours, and colour strike bitmaps,
// read through the font reader.
#include "reader.hpp"

#include <algorithm>
#include <cmath>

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

uint16_t be16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }
uint32_t be32(std::string_view b, size_t at) { return uint32_t(be16(b, at)) << 16 | be16(b, at + 2); }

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
bool colr0_layers(std::string_view t, uint32_t glyph, std::vector<std::pair<uint16_t, uint16_t>>& out) {
    if (t.size() < 14 || glyph > 0xFFFF) return false;
    const uint16_t bases = be16(t, 2), layers = be16(t, 12);
    const uint32_t base_at = be32(t, 4), layer_at = be32(t, 8);
    if (size_t(base_at) + 6 * size_t(bases) > t.size()) return false;
    // Base glyph records are sorted by glyph id.
    size_t lo = 0, hi = bases;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const uint16_t id = be16(t, base_at + 6 * mid);
        if (id == glyph) {
            const uint16_t first = be16(t, base_at + 6 * mid + 2), count = be16(t, base_at + 6 * mid + 4);
            if (size_t(first) + count > layers || size_t(layer_at) + 4 * (size_t(first) + count) > t.size())
                return false;
            for (size_t k = first; k < size_t(first) + count; ++k)
                out.emplace_back(be16(t, layer_at + 4 * k), be16(t, layer_at + 4 * k + 2));
            return true;
        }
        if (id < glyph) lo = mid + 1;
        else hi = mid;
    }
    return false;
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

std::vector<ColorStop> Recorder::sorted(std::vector<ColorStop> stops) {
    std::erase_if(stops, [](const ColorStop& s) { return !std::isfinite(s.offset); });
    std::stable_sort(stops.begin(), stops.end(), [](const ColorStop& a, const ColorStop& b) {
        return std::signbit(a.offset) != std::signbit(b.offset) && a.offset == b.offset ? std::signbit(a.offset)
                                                                                      : a.offset < b.offset;
    });
    return stops;
}

std::vector<Rgba> cpal_palette(std::string_view t) {
    if (t.size() < 12) return {};
    const uint16_t entries = be16(t, 2), palettes = be16(t, 4), records = be16(t, 6);
    const uint32_t offset = be32(t, 8);
    if (palettes == 0 || 12 + 2 * size_t(palettes) > t.size()) return {};
    if (offset == 0 || offset >= t.size() || size_t(offset) + 4 * size_t(records) > t.size()) return {};
    const uint16_t first = be16(t, 12);
    if (entries == 0 || size_t(first) + entries > records) return {};
    std::vector<Rgba> out;
    out.reserve(entries);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = offset + 4 * (size_t(first) + i);
        out.push_back({uint8_t(t[at + 2]), uint8_t(t[at + 1]), uint8_t(t[at]), uint8_t(t[at + 3])});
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

bool FontFace::has_color_glyphs() const {
    Reader* r = reader();
    if (!r || !r->face) return false;
    std::lock_guard g(r->lock);
    if (r->color < 0)
        r->color = has_table(r->face, tag("COLR")) || has_table(r->face, tag("sbix")) || has_table(r->face, tag("CBDT"));
    return r->color == 1;
}

std::optional<ColorGlyph> FontFace::color_glyph(uint32_t glyph, float size) const {
    Reader* r = reader();
    if (!r || !r->face) return std::nullopt;
    std::unique_lock g(r->lock);
    FT_Face f = r->face;
    FT_ULong colr_len = 0;
    if (has_table(f, tag("COLR"), &colr_len) && colr_len >= 14) {
        // Version 0 layers: each layer glyph filled with its palette colour.
        const std::string colr = table_bytes(f, tag("COLR"));
        std::vector<std::pair<uint16_t, uint16_t>> layers;
        const bool found = colr0_layers(colr, glyph, layers);
        if (found) {
            Recorder rec;
            rec.palette = cpal_palette(table_bytes(f, tag("CPAL")));
            g.unlock();
            bool ok = true;
            for (auto [lg, ci] : layers) {
                rec.push(color_op::PushClip{y_up(glyph_outline(lg))});
                rec.push(color_op::Solid{rec.color(ci, 1)});
                rec.push(color_op::PopClip{});
                if (rec.overflow) ok = false;
            }
            if (ok && !layers.empty()) return ColorGlyph{std::move(rec.ops)};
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
    out.ppem = float(ppem);
    out.x0 = (*box)[0], out.y0 = (*box)[1], out.x1 = (*box)[2], out.y1 = (*box)[3];
    out.bytes.resize(size_t(bm.width) * bm.rows * 4);
    for (unsigned y = 0; y < bm.rows; ++y)
        std::copy_n(bm.buffer + size_t(y) * size_t(bm.pitch), size_t(bm.width) * 4, out.bytes.data() + size_t(y) * bm.width * 4);
    return ColorGlyph{std::move(out)};
}

} // namespace scribola_fonts::fontdb
