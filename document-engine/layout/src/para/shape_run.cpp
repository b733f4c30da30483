// Shaping one run in one face with the text shaper, and the characters that
// legacy symbol fonts draw.
#include <cmath>

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "para/casing.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/script.hpp"
#include "scribola_fonts/sfnt.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_layout::para {

namespace {

bool has_fallback(char32_t c, const scribola_fonts::fontdb::FontFace* face) {
    auto& db = scribola_fonts::fontdb::init_system_db();
    return db.fallback_styled(c, face ? face->id : 0, face && face->weight >= 600, false) != nullptr;
}

char32_t char_for(const SymbolMap* map, uint8_t caps, char32_t c) {
    char32_t m = map_symbol_char(map, c);
    if (m != c) return m;
    if (c == 0xA0) return 0x20;
    if (caps == 1) return casing::upper_first(c);
    return c;
}

// One shaping buffer per thread, emptied for each script run.
struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
};
hb_buffer_t* thread_buffer() {
    thread_local Buffer buffer;
    hb_buffer_clear_contents(buffer.b);
    return buffer.b;
}

} // namespace

char32_t map_symbol_char(const SymbolMap* map, char32_t ch) {
    if (!map) return ch;
    if (map->own_glyphs && map->face) {
        if (map->face->covers(ch)) return ch;
        if (ch >= 0x20 && ch <= 0xFF && map->face->covers(0xF000 + ch)) return 0xF000 + ch;
    }
    const auto* table = scribola_doc::symbol_fonts::font_table(map->font);
    if (!table) return ch;
    char32_t code;
    if (ch >= 0xF020 && ch <= 0xF0FF) {
        code = ch - 0xF000;
    } else {
        if (ch == 0xAD || ch < 0x20 || ch > 0xFF) return ch;
        code = ch;
    }
    char32_t u = (*table)[code - 0x20];
    if (u == 0 || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return ch;
    char32_t alt;
    switch (u) {
    case 0x25FC: alt = 0x25A0; break;
    case 0x26AB: alt = 0x25CF; break;
    case 0x2B9A: alt = 0x27A2; break;
    default: return u;
    }
    const auto* face = map->face;
    if ((face && face->covers(u)) || has_fallback(u, face)) return u;
    if ((face && face->covers(alt)) || has_fallback(alt, face)) return alt;
    return u;
}

std::vector<ShapedGlyph> shape_run(const scribola_fonts::fontdb::FontFace& face,
                                   std::string_view text, const std::vector<Feature>& features,
                                   const SymbolMap* map, uint8_t caps, bool right_to_left) {
    std::vector<ShapedGlyph> out;
    if (text.empty()) return out;
    if (hb_font_t* font = face.shaper_instance()) {
        std::vector<hb_feature_t> feats;
        feats.reserve(features.size());
        for (const auto& f : features) feats.push_back({f.tag, f.value, f.start, f.end});
        static hb_language_t neutral = hb_language_from_string("und", -1);
        for (auto [a, b] : scribola_fonts::script::script_runs(text)) {
            if (b < a || b > text.size() || !utf8::is_boundary(text, a) || !utf8::is_boundary(text, b))
                continue;
            struct {
                hb_buffer_t* b;
            } buf{thread_buffer()};
            for (size_t i = a; i < b;) {
                size_t len;
                char32_t c = utf8::decode(text, i, len);
                hb_buffer_add(buf.b, char_for(map, caps, c), unsigned(i));
                i += len;
            }
            hb_buffer_set_content_type(buf.b, HB_BUFFER_CONTENT_TYPE_UNICODE);
            hb_buffer_guess_segment_properties(buf.b);
            // The guess takes the language from the process locale; the same
            // text must shape the same for every user.
            hb_buffer_set_language(buf.b, neutral);
            hb_buffer_set_direction(buf.b, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_shape(font, buf.b, feats.data(), unsigned(feats.size()));
            unsigned n = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.b, &n);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.b, &n);
            for (unsigned k = 0; k < n; ++k)
                out.push_back({info[k].cluster, info[k].codepoint, pos[k].x_advance,
                               pos[k].x_offset, pos[k].y_offset});
        }
        return out;
    }
    // No shaping data: map character by character through the character map.
    auto sf = scribola_fonts::sfnt::open_face(face.bytes(), face.index);
    if (!sf) return out;
    std::optional<scribola_fonts::sfnt::Cmap> cmap;
    if (sf->table(scribola_fonts::sfnt::tag("cmap")).size() >= 4) cmap = scribola_fonts::sfnt::choose_cmap(*sf);
    for (size_t i = 0; i < text.size();) {
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        char32_t m = char_for(map, caps, c);
        uint32_t g = 0;
        if (cmap) {
            g = cmap->lookup(m);
            if (g == 0 && m < 256 && cmap->symbol) g = cmap->lookup(0xF000 + m);
        }
        double adv = face.advance(g);
        if (!std::isfinite(adv)) adv = face.units_per_em * 0.5;
        out.push_back({i, g, int32_t(std::lround(adv)), 0, 0});
        i += len;
    }
    return out;
}

} // namespace scribola_layout::para
