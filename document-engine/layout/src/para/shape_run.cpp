// Shaping one run in one face with the text shaper, and the characters that
// legacy symbol fonts draw.
#include <algorithm>
#include <cmath>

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

// A script of its own: none of the shared, inherited and unknown ones.
bool own_script(hb_script_t sc) {
    return sc != HB_SCRIPT_COMMON && sc != HB_SCRIPT_INHERITED && sc != HB_SCRIPT_UNKNOWN;
}

// Where a run shaped as part of a longer text stands in it: the text before
// and after it that the shaper sees as context (none for a whole run), and
// the list that receives the offsets at which its glyphs may be cut.
struct PartContext {
    std::string_view before, after;
    std::vector<uint64_t>* cuts = nullptr;
};

// The characters of `text` nearest its end (`from_end`: the text before a
// part) or its start (the text after it), at most as many as the shaper
// keeps, as the shaper's context.
void add_context(hb_buffer_t* buf, std::string_view text, bool from_end, const SymbolMap* map, uint8_t caps) {
    constexpr size_t kContext = 5; // what the shaper keeps on each side
    uint32_t cps[kContext];
    unsigned n = 0;
    if (from_end) {
        for (size_t i = text.size(); i > 0 && n < kContext;) {
            size_t start;
            const char32_t c = utf8::before(text, i, start);
            cps[n++] = char_for(map, caps, c);
            i = start;
        }
        std::reverse(cps, cps + n);
        // On an empty buffer, the characters before the item are the pre-context.
        hb_buffer_add_codepoints(buf, cps, int(n), n, 0);
    } else {
        for (size_t i = 0; i < text.size() && n < kContext;) {
            size_t len;
            cps[n++] = char_for(map, caps, utf8::decode(text, i, len));
            i += len;
        }
        // After the items, the characters after an empty item are the post-context.
        hb_buffer_add_codepoints(buf, cps, int(n), 0, 0);
    }
}

// Shapes `text[a, b)`, one script run, into `out`, with the buffer set up as
// for the whole run.
void shape_buffer(hb_font_t* font, std::string_view text, size_t a, size_t b, const SymbolMap* map,
                  uint8_t caps, bool right_to_left, hb_script_t script, const std::vector<hb_feature_t>& feats,
                  std::vector<ShapedGlyph>& out, uint64_t cluster_base, const PartContext& part = {}) {
    static hb_language_t neutral = hb_language_from_string("und", -1);
    hb_buffer_t* buf = thread_buffer();
    if (!part.before.empty()) add_context(buf, part.before, true, map, caps);
    for (size_t i = a; i < b;) {
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        hb_buffer_add(buf, char_for(map, caps, c), unsigned(i - a));
        i += len;
    }
    hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
    if (!part.after.empty()) add_context(buf, part.after, false, map, caps);
    if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buf, script);
    hb_buffer_guess_segment_properties(buf);
    // The guess takes the language from the process locale; the same text
    // must shape the same for every user.
    hb_buffer_set_language(buf, neutral);
    hb_buffer_set_direction(buf, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(font, buf, feats.data(), unsigned(feats.size()));
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned k = 0; k < n; ++k) {
        out.push_back({cluster_base + info[k].cluster, info[k].codepoint, pos[k].x_advance, pos[k].x_offset,
                       pos[k].y_offset});
        // A cluster whose first glyph the shaper marks safe to break before
        // shapes the same on its own as within the run.
        if (part.cuts && k > 0 && info[k].cluster != info[k - 1].cluster &&
            !(hb_glyph_info_get_glyph_flags(&info[k]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK))
            part.cuts->push_back(cluster_base + info[k].cluster);
    }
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

namespace {

// The glyphs of text[from, to) (clusters are offsets in `text`): all of it
// for a whole run, else a part of the script runs `whole` of a longer one,
// each share shaped with its run's script and the rest of its run as the
// shaper's context; when `cuts` is given, the offsets at which the glyphs may
// be cut.
std::vector<ShapedGlyph> shape_range(const scribola_fonts::fontdb::FontFace& face, std::string_view text,
                                     size_t from, size_t to, const std::vector<Feature>& features,
                                     const SymbolMap* map, uint8_t caps, bool right_to_left,
                                     std::vector<uint64_t>* cuts, PrivateCodes private_codes,
                                     const std::vector<ScriptRun>* whole = nullptr) {
    std::vector<ShapedGlyph> out;
    const std::string_view part = text.substr(from, to - from);
    if (part.empty()) return out;
    // About one glyph a character: room taken once.
    out.reserve(part.size());
    if (hb_font_t* font = face.shaper_instance()) {
        std::vector<hb_feature_t> feats;
        feats.reserve(features.size());
        for (const auto& f : features) feats.push_back({f.tag, f.value, f.start, f.end});
        const auto shape_share = [&](size_t a, size_t b, hb_script_t script, PartContext context) {
            context.cuts = cuts;
            shape_buffer(font, text, a, b, map, caps, right_to_left, script, feats, out, a, context);
        };
        if (whole) {
            for (const ScriptRun& r : *whole) {
                if (r.end <= from || r.start >= to) continue;
                PartContext context;
                if (r.start < from) context.before = text.substr(r.start, from - r.start);
                if (r.end > to) context.after = text.substr(to, r.end - to);
                shape_share(std::max(r.start, from), std::min(r.end, to), hb_script_t(r.script), context);
            }
            return out;
        }
        for (auto [a, b] : scribola_fonts::script::script_runs(part)) {
            if (b < a || b > part.size() || !utf8::is_boundary(part, a) || !utf8::is_boundary(part, b))
                continue;
            shape_share(from + a, from + b, HB_SCRIPT_INVALID, {});
        }
        return out;
    }
    // No shaping data: map character by character through the character map.
    auto sf = scribola_fonts::sfnt::open_face(face.bytes(), face.index);
    if (!sf) return out;
    std::optional<scribola_fonts::sfnt::Cmap> cmap;
    if (sf->table(scribola_fonts::sfnt::tag("cmap")).size() >= 4) cmap = scribola_fonts::sfnt::choose_cmap(*sf);
    for (size_t i = 0; i < part.size();) {
        size_t len;
        char32_t c = utf8::decode(part, i, len);
        char32_t m = char_for(map, caps, c);
        uint32_t g = 0;
        if (cmap) {
            g = cmap->lookup(m);
            if (g == 0 && m < 256 && (cmap->symbol || private_codes == PrivateCodes::AnyMap))
                g = cmap->lookup(0xF000 + m);
        }
        double adv = face.advance(g);
        if (!std::isfinite(adv)) adv = face.units_per_em * 0.5;
        if (cuts && i > 0) cuts->push_back(from + i);
        out.push_back({from + i, g, int32_t(std::lround(adv)), 0, 0});
        i += len;
    }
    return out;
}

} // namespace

std::vector<ShapedGlyph> shape_run(const scribola_fonts::fontdb::FontFace& face,
                                   std::string_view text, const std::vector<Feature>& features,
                                   const SymbolMap* map, uint8_t caps, bool right_to_left,
                                   PrivateCodes private_codes) {
    return shape_range(face, text, 0, text.size(), features, map, caps, right_to_left, nullptr, private_codes);
}

std::vector<ScriptRun> shaping_runs(std::string_view text, const SymbolMap* map, uint8_t caps) {
    std::vector<ScriptRun> runs;
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    for (auto [a, b] : scribola_fonts::script::script_runs(text)) {
        if (b < a || b > text.size() || !utf8::is_boundary(text, a) || !utf8::is_boundary(text, b)) continue;
        // The shaper's guess for the run: the first of its characters, as
        // the buffer holds them, with a script of its own.
        hb_script_t script = HB_SCRIPT_INVALID;
        for (size_t i = a; i < b && script == HB_SCRIPT_INVALID;) {
            size_t len;
            const hb_script_t sc = hb_unicode_script(uf, char_for(map, caps, utf8::decode(text, i, len)));
            if (own_script(sc)) script = sc;
            i += len;
        }
        runs.push_back({a, b, uint32_t(script)});
    }
    return runs;
}

std::vector<ShapedGlyph> shape_run_part(const scribola_fonts::fontdb::FontFace& face, std::string_view text,
                                        size_t from, size_t to, const std::vector<Feature>& features,
                                        const SymbolMap* map, uint8_t caps, const std::vector<ScriptRun>& runs,
                                        std::vector<uint64_t>& cuts) {
    cuts.clear();
    return shape_range(face, text, from, to, features, map, caps, false, &cuts, PrivateCodes::SymbolMaps, &runs);
}

} // namespace scribola_layout::para
