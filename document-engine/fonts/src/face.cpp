// Building a face from font bytes, and the queries of a loaded face.
#include "reader.hpp"
#include "internal.hpp"

#include FT_ADVANCES_H

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace scribola_fonts::fontdb {

using namespace sfnt;

namespace {
std::atomic<uint32_t> next_face_id{1};
// A well-formed character map has at most 1,114,112 mappings; overlapping
// groups in a hostile file could make a walk of billions, so it stops at four
// times that.
constexpr uint64_t cmap_walk_budget = 4456448;
} // namespace

FontFace::FontFace() = default;

FontFace::~FontFace() {
    if (shaper_instance_) hb_font_destroy(shaper_instance_);
    if (shaper_data_) hb_face_destroy(shaper_data_);
}

FacePtr build_face(FontData data, uint32_t index, std::string family, std::string style,
                   std::string legacy_family, Variations variations) {
    auto parsed = open_face(data.bytes, index);
    if (!parsed) return nullptr;
    auto face = std::make_shared<FontFace>();
    face->data = data;
    face->index = index;
    face->family = std::move(family);
    face->style = std::move(style);
    face->legacy_family = std::move(legacy_family);
    face->variations = std::move(variations);

    // The blob borrows the bytes: the face owns them (or they are built in).
    hb_blob_t* blob = hb_blob_create(data.bytes.data(), unsigned(data.bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->shaper_data_ = hb_face_create(blob, index);
    hb_blob_destroy(blob);
    face->shaper_instance_ = hb_font_create(face->shaper_data_);

    std::vector<int> coords;
    if (!face->variations.empty()) {
        std::vector<hb_variation_t> vars;
        for (auto& [t, v] : face->variations) vars.push_back({hb_tag_t(t), v});
        unsigned axes = hb_ot_var_get_axis_count(face->shaper_data_);
        coords.assign(axes, 0);
        if (axes)
            hb_ot_var_normalize_variations(face->shaper_data_, vars.data(), unsigned(vars.size()),
                                           coords.data(), axes);
        hb_font_set_var_coords_normalized(face->shaper_instance_, coords.data(), axes);
        for (int c : coords) face->location.push_back(int16_t(std::clamp(c, -16384, 16384)));
    }

    std::string_view head = parsed->table(tag("head"));
    double upem = head.size() >= 54 ? u16(head, 18) : 0;
    face->units_per_em = upem < 2 ? 1 : upem;

    auto os2 = read_os2(parsed->table(tag("OS/2")));
    std::string_view hhea = parsed->table(tag("hhea"));
    // A damaged hhea (too short to hold its count of metrics) is no horizontal
    // metrics at all: the shaping engine would answer 0 for every glyph.
    face->h_metrics_ = !parsed->table(tag("hmtx")).empty() && hhea.size() >= 36 && u16(hhea, 34) != 0;
    face->glyph_count_ = hb_face_get_glyph_count(face->shaper_data_);
    double a = 0, d = 0;
    if (os2 && (os2->fs_selection & 0x80)) {
        a = os2->typo_ascender;
        d = os2->typo_descender;
    } else {
        if (hhea.size() >= 36) {
            a = i16(hhea, 4);
            d = i16(hhea, 6);
        }
        if (a == 0 && d == 0 && os2) {
            if (os2->typo_ascender != 0 || os2->typo_descender != 0) {
                a = os2->typo_ascender;
                d = os2->typo_descender;
            } else {
                a = os2->win_ascent;
                d = -double(os2->win_descent);
            }
        }
    }
    double cap = 0, xh = 0;
    if (os2 && os2->version >= 2) {
        if (os2->length >= 88) xh = os2->x_height;
        if (os2->length >= 90) cap = os2->cap_height;
    }
    bool moved = std::any_of(face->location.begin(), face->location.end(),
                             [](int16_t c) { return c != 0; });
    if (moved && parsed->table(tag("MVAR")).size() >= 12) {
        hb_font_t* f = face->shaper_instance_;
        a += hb_ot_metrics_get_variation(f, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
        d += hb_ot_metrics_get_variation(f, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
        if (cap > 0) cap += hb_ot_metrics_get_variation(f, HB_OT_METRICS_TAG_CAP_HEIGHT);
        if (xh > 0) xh += hb_ot_metrics_get_variation(f, HB_OT_METRICS_TAG_X_HEIGHT);
    }
    face->ascent = a;
    face->descent = -d;
    face->cap_height = cap > 0 ? cap : 0.72 * a;
    face->x_height = xh > 0 ? xh : 0.5 * a;

    const float* wght = nullptr;
    const float* ital = nullptr;
    const float* slnt = nullptr;
    for (auto& [t, v] : face->variations) {
        if (t == tag("wght")) wght = &v;
        if (t == tag("ital")) ital = &v;
        if (t == tag("slnt")) slnt = &v;
    }
    if (wght) {
        face->weight = *wght;
    } else if (!face->variations.empty()) {
        face->weight = style_weight(face->style);
    } else {
        float w = os2 ? float(os2->weight_class) : 400.0f;
        if (w < 600) {
            std::string_view lf = face->legacy_family;
            size_t sp = lf.find_last_of(" \t");
            std::string_view last = sp == std::string_view::npos ? lf : lf.substr(sp + 1);
            if (name_match(last, "extrabold") || name_match(last, "ultrabold")) w = 800;
            else if (name_match(last, "black") || name_match(last, "heavy")) w = 900;
        }
        face->weight = w;
    }
    if (ital) face->italic = *ital >= 0.5f;
    else if (slnt) face->italic = std::fabs(*slnt) > 0.1f;
    else if (os2 && (os2->fs_selection & 0x0201)) face->italic = true;
    else if (!os2 && head.size() >= 54 && (u16(head, 44) & 2)) face->italic = true;
    else face->italic = style_italic(face->style);

    face->id = next_face_id.fetch_add(1);
    return face;
}

void copy_local_names(FontFace& face, const std::vector<LocalName>& names) {
    face.local_names = names;
}

uint32_t FontFace::glyph_for(char32_t c) const {
    auto f = open_face(data.bytes, index);
    if (!f) return 0;
    auto cmap = choose_cmap(*f);
    if (!cmap) return 0;
    if (uint32_t g = cmap->lookup(c)) return g;
    if (c < 0x100 && cmap->symbol) return cmap->lookup(0xF000 + c);
    return 0;
}

const std::array<uint64_t, 1024>& FontFace::coverage() const {
    std::call_once(coverage_once_, [&] {
        auto bits = std::make_unique<std::array<uint64_t, 1024>>();
        bits->fill(0);
        if (auto f = open_face(data.bytes, index)) {
            if (auto cmap = choose_cmap(*f)) {
                cmap->walk(
                    [&](uint32_t c, uint32_t g) {
                        if (g != 0 && c < 0x10000) (*bits)[c / 64] |= uint64_t(1) << (c % 64);
                        return true;
                    },
                    cmap_walk_budget);
            }
        }
        bmp_coverage_ = std::move(bits);
    });
    return *bmp_coverage_;
}

bool FontFace::covers(char32_t c) const {
    if (c < 0x10000) return (coverage()[c / 64] >> (c % 64)) & 1;
    auto f = open_face(data.bytes, index);
    if (!f) return false;
    auto cmap = choose_cmap(*f);
    return cmap && cmap->lookup(c) != 0;
}

std::vector<std::pair<char32_t, uint32_t>> FontFace::chars() const {
    std::vector<std::pair<char32_t, uint32_t>> out;
    auto f = open_face(data.bytes, index);
    if (!f) return out;
    auto cmap = choose_cmap(*f);
    if (!cmap) return out;
    cmap->walk(
        [&](uint32_t c, uint32_t g) {
            if (g != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF))
                out.emplace_back(char32_t(c), g);
            return true;
        },
        cmap_walk_budget);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              out.end());
    return out;
}

double FontFace::advance(uint32_t glyph) const {
    const double none = units_per_em * 0.5;
    // Asked for every glyph drawn: the table checks were made by the builder.
    if (!h_metrics_) return none;
    // Asked of the shaping engine's instance rather than the font reader: it
    // stands at the same variation location and gives the hmtx advance with
    // the HVAR (else gvar) deltas, but any number of threads may ask it at
    // once, where the reader's face serves one caller at a time; and it is the
    // advance shaping puts between glyphs, so text measured glyph by glyph
    // agrees with shaped text.
    if (shaper_instance_)
        return glyph < glyph_count_ ? double(hb_font_get_glyph_h_advance(shaper_instance_, glyph)) : none;
    // A face the shaping engine cannot serve is measured by the font reader,
    // at the same variation location.
    Reader* r = reader_face();
    if (!r) return none;
    std::lock_guard g(r->lock);
    FT_Fixed adv = 0;
    if (glyph >= FT_UInt(r->face->num_glyphs) || !FT_HAS_HORIZONTAL(r->face) ||
        FT_Get_Advance(r->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) != 0)
        return none;
    return double(adv);
}

bool FontFace::named(std::string_view n) const {
    return name_match(n, family) || name_match(n, legacy_family) ||
           (full_name && name_match(n, *full_name)) ||
           (postscript_name && name_match(n, *postscript_name));
}

bool FontFace::is_east_asian() const {
    auto f = open_face(data.bytes, index);
    return f && face_is_east_asian(*f);
}

} // namespace scribola_fonts::fontdb
