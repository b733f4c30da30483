// Shaping one run in one face with the text shaper, and the characters that
// legacy symbol fonts draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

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
    if (const char32_t drawn = drawn_char(c); drawn != c) return drawn;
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

// ---- shaping word by word ---------------------------------------------------------
//
// Body text repeats the same words again and again. Where a word shapes the
// same alone as within its line, its glyphs are kept and reused: that holds
// when the space glyph takes part in no substitution or positioning rule of
// the face (nothing can reach across a space), the text is left to right,
// and every character is one of the simple ones below (no combining marks,
// joiners or controls, so no shaping context is lost at a split).
//
// What it buys is a real document's words met again and again: the 342-page
// .docx of docx_road_bench lays out in 122 ms with the table and in 159 ms
// shaping every run whole (release, one core). Where the face's words cannot
// be shaped alone, as the kerned Liberation Sans of layout_bench's generated
// pages, the table is passed over at the cost of one look-up a run: 115 ms
// either way.

bool simple_char(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2030 && c <= 0x205E);
}

// Whether every rule the shaper applies to left-to-right text of this script
// with these features leaves the space alone: no rule takes, makes or
// positions the space glyph, and a rule that looks at a space around its
// input never sees that input (no character here, nor any substitution, gives
// one of its input glyphs). Faces with tables whose pairs this cannot see
// (legacy kerning while kerning is on, the other platform's shaping tables)
// do not qualify.
bool space_left_alone(hb_font_t* font, hb_script_t script, const std::vector<hb_feature_t>& feats) {
    hb_face_t* face = hb_font_get_face(font);
    auto has_table = [&](hb_tag_t t) {
        hb_blob_t* blob = hb_face_reference_table(face, t);
        const bool present = hb_blob_get_length(blob) > 0;
        hb_blob_destroy(blob);
        return present;
    };
    for (hb_tag_t t : {HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'), HB_TAG('k', 'e', 'r', 'x')})
        if (has_table(t)) return false;
    const bool kerning_off = std::any_of(feats.begin(), feats.end(), [](const hb_feature_t& f) {
        return f.tag == HB_TAG('k', 'e', 'r', 'n') && f.value == 0 && f.start == 0 && f.end == HB_FEATURE_GLOBAL_END;
    });
    if (!kerning_off && has_table(HB_TAG('k', 'e', 'r', 'n'))) return false;
    hb_codepoint_t space = 0;
    if (!hb_font_get_nominal_glyph(font, 0x20, &space)) return false;

    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = HB_DIRECTION_LTR;
    props.script = script;
    props.language = hb_language_from_string("und", -1);
    unsigned ncoords = 0;
    const int* coords = hb_font_get_var_coords_normalized(font, &ncoords);
    hb_shape_plan_t* plan = hb_shape_plan_create_cached2(face, &props, feats.data(), unsigned(feats.size()),
                                                         coords, ncoords, nullptr);
    hb_set_t* reachable = hb_set_create();
    hb_set_t* lookups = hb_set_create();
    hb_set_t *before = hb_set_create(), *input = hb_set_create(), *after = hb_set_create(),
             *output = hb_set_create();
    // Glyphs the text can bring: those of the characters words take, of the
    // marks the shaper may split them into, and whatever a substitution makes.
    for (char32_t c = 0x20; c <= 0x25CC; ++c) {
        hb_codepoint_t g;
        if ((simple_char(c) || (c >= 0x300 && c <= 0x36F) || c == 0x25CC) && hb_font_get_nominal_glyph(font, c, &g))
            hb_set_add(reachable, g);
    }
    hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GSUB, lookups);
    for (hb_codepoint_t i = HB_SET_VALUE_INVALID; hb_set_next(lookups, &i);) {
        hb_set_clear(output);
        hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, i, nullptr, nullptr, nullptr, output);
        hb_set_union(reachable, output);
    }
    bool alone = true;
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_set_clear(lookups);
        hb_ot_shape_plan_collect_lookups(plan, table, lookups);
        for (hb_codepoint_t i = HB_SET_VALUE_INVALID; alone && hb_set_next(lookups, &i);) {
            for (hb_set_t* set : {before, input, after, output}) hb_set_clear(set);
            hb_ot_layout_lookup_collect_glyphs(face, table, i, before, input, after, output);
            if (hb_set_has(input, space) || hb_set_has(output, space)) {
                alone = false;
            } else if (hb_set_has(before, space) || hb_set_has(after, space)) {
                hb_set_intersect(input, reachable);
                alone = hb_set_is_empty(input);
            }
        }
    }
    for (hb_set_t* set : {reachable, lookups, before, input, after, output}) hb_set_destroy(set);
    hb_shape_plan_destroy(plan);
    return alone;
}

// Words looked up by their text without building a key string.
struct WordHash {
    using is_transparent = void;
    size_t operator()(std::string_view w) const { return std::hash<std::string_view>()(w); }
};

// The words of one plan in open addressing over one arena: a lookup touches
// its slot and then one entry, where the word's glyphs lie right before its
// bytes, instead of chasing a bucket, a node and two heap blocks.
class WordTable {
public:
    // The glyphs of `word` (hashed to `hash`), or null when it is not here.
    const ShapedGlyph* find(std::string_view word, size_t hash, uint32_t& count) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.count == kEmpty) return nullptr;
            if (s.hash == hash && s.len == word.size()) {
                const ShapedGlyph* g = arena_.data() + s.at;
                if (std::memcmp(g + s.count, word.data(), word.size()) == 0) {
                    count = s.count;
                    return g;
                }
            }
        }
    }
    const ShapedGlyph* insert(std::string_view word, size_t hash, const std::vector<ShapedGlyph>& glyphs) {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        Slot s;
        s.hash = hash;
        s.at = arena_.size();
        s.count = uint32_t(glyphs.size());
        s.len = uint32_t(word.size());
        // The word's bytes follow its glyphs, padded to whole glyph records.
        const size_t pad = (word.size() + sizeof(ShapedGlyph) - 1) / sizeof(ShapedGlyph);
        arena_.insert(arena_.end(), glyphs.begin(), glyphs.end());
        arena_.resize(arena_.size() + pad);
        if (!word.empty()) std::memcpy(arena_.data() + s.at + s.count, word.data(), word.size());
        place(s);
        ++size_;
        return arena_.data() + s.at;
    }
    void clear() {
        slots_.clear();
        arena_.clear();
        size_ = 0;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        size_t hash = 0;
        size_t at = 0; // first glyph in the arena
        uint32_t count = kEmpty, len = 0;
    };
    void place(const Slot& s) {
        const size_t mask = slots_.size() - 1;
        size_t i = s.hash & mask;
        while (slots_[i].count != kEmpty) i = (i + 1) & mask;
        slots_[i] = s;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        for (const Slot& s : old)
            if (s.count != kEmpty) place(s);
    }
    std::vector<Slot> slots_;
    std::vector<ShapedGlyph> arena_;
    size_t size_ = 0;
};

// One face with one script and feature set: whether words may be shaped
// alone, and the words shaped so far.
struct PlanWords {
    bool separable = false;
    WordTable words;
};

// Words shaped at most this many per thread, all faces together: past it the
// words are forgotten (the faces' verdicts stay). Faces past the second
// number are forgotten whole (documents bring and drop their own faces).
constexpr size_t kMaxWords = 50000;
constexpr size_t kMaxFaces = 256;

// Per thread, so shaping never waits on a lock; by face id, which no other
// face ever takes, then by script and features.
struct WordCache {
    std::unordered_map<uint32_t, std::unordered_map<std::string, PlanWords, WordHash, std::equal_to<>>> faces;
    size_t words = 0;
    std::string key; // room for the plan key, kept between calls
    // The plan the last call found: a paragraph's runs mostly ask for the
    // same one again, and a face whose words cannot be shaped alone is then
    // turned away without building its key.
    PlanWords* last = nullptr;
    uint32_t last_face = 0;
    hb_script_t last_script = HB_SCRIPT_INVALID;
    std::vector<hb_feature_t> last_feats;

    void forget_words() {
        for (auto& [id, plans] : faces)
            for (auto& [key, plan] : plans) plan.words.clear();
        words = 0;
    }
};
WordCache& word_cache() {
    thread_local WordCache cache;
    return cache;
}

PlanWords& plan_words(const scribola_fonts::fontdb::FontFace& face, hb_font_t* font, hb_script_t script,
                      const std::vector<hb_feature_t>& feats) {
    WordCache& cache = word_cache();
    const auto same_feature = [](const hb_feature_t& x, const hb_feature_t& y) {
        return x.tag == y.tag && x.value == y.value && x.start == y.start && x.end == y.end;
    };
    if (cache.last && cache.last_face == face.id && cache.last_script == script &&
        std::equal(feats.begin(), feats.end(), cache.last_feats.begin(), cache.last_feats.end(), same_feature))
        return *cache.last;
    std::string& key = cache.key;
    key.assign(reinterpret_cast<const char*>(&script), sizeof script);
    for (const auto& f : feats) {
        key.append(reinterpret_cast<const char*>(&f.tag), sizeof f.tag);
        key.append(reinterpret_cast<const char*>(&f.value), sizeof f.value);
        key.append(reinterpret_cast<const char*>(&f.start), sizeof f.start);
        key.append(reinterpret_cast<const char*>(&f.end), sizeof f.end);
    }
    if (cache.faces.size() >= kMaxFaces && !cache.faces.count(face.id)) {
        cache.faces.clear();
        cache.words = 0;
        cache.last = nullptr;
    }
    auto& plans = cache.faces[face.id];
    auto it = plans.find(std::string_view(key));
    if (it == plans.end()) {
        it = plans.try_emplace(key).first;
        it->second.separable = space_left_alone(font, script, feats);
    }
    cache.last = &it->second;
    cache.last_face = face.id;
    cache.last_script = script;
    cache.last_feats = feats;
    return it->second;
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

// A script of its own: none of the shared, inherited and unknown ones.
bool own_script(hb_script_t sc) {
    return sc != HB_SCRIPT_COMMON && sc != HB_SCRIPT_INHERITED && sc != HB_SCRIPT_UNKNOWN;
}

// Spaces shaped with a word at most: a longer run of them goes on in words of
// spaces alone, so that no word (nor its glyphs in the table) is the length of
// a paragraph that is mostly spaces.
constexpr size_t kWordSpaces = 32;

// Shapes one script run word by word through the face's table; false (and
// nothing written) when the run does not qualify. The run's script is
// `script` when it has one (a part of a longer run takes the whole's).
bool shape_by_words(const scribola_fonts::fontdb::FontFace& face, hb_font_t* font, std::string_view text,
                    size_t a, size_t b, const std::vector<hb_feature_t>& feats, std::vector<ShapedGlyph>& out,
                    std::vector<uint64_t>* cuts = nullptr, hb_script_t script = HB_SCRIPT_INVALID) {
    // Every character must be a simple one; the run's script is the one the
    // shaper would guess for it whole: that of its first character with a
    // script of its own (none when there is no such character). The face's
    // verdict is asked as soon as the script is known, so that a face whose
    // words cannot be shaped alone costs no scan of the rest of the run.
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    size_t at = a;
    for (; at < b && script == HB_SCRIPT_INVALID;) {
        size_t len;
        const char32_t c = utf8::decode(text, at, len);
        if (!simple_char(c)) return false;
        const hb_script_t sc = hb_unicode_script(uf, char_for(nullptr, 0, c));
        if (own_script(sc)) script = sc;
        at += len;
    }
    PlanWords& pw = plan_words(face, font, script, feats);
    if (!pw.separable) return false;
    for (size_t len; at < b; at += len)
        if (!simple_char(utf8::decode(text, at, len))) return false;
    thread_local std::vector<ShapedGlyph> shaped; // a new word's glyphs
    auto at_space = [&](size_t i) {
        return text[i] == ' ' || (text[i] == '\xC2' && i + 1 < b && text[i + 1] == '\xA0');
    };
    for (size_t w = a; w < b;) {
        // A word and the spaces after it (nothing reaches across a space, so
        // a run of them may be cut anywhere).
        size_t e = w;
        while (e < b && !at_space(e)) ++e;
        for (size_t n = 0; e < b && at_space(e) && n < kWordSpaces; ++n) e += text[e] == ' ' ? 1 : 2;
        const std::string_view word = text.substr(w, e - w);
        const size_t hash = WordHash()(word);
        uint32_t count = 0;
        const ShapedGlyph* found = pw.words.find(word, hash, count);
        if (!found) {
            WordCache& cache = word_cache();
            if (cache.words >= kMaxWords) cache.forget_words();
            std::vector<ShapedGlyph>& glyphs = shaped;
            glyphs.clear();
            shape_buffer(font, text, w, e, nullptr, 0, false, script, feats, glyphs, 0);
            found = pw.words.insert(word, hash, glyphs);
            count = uint32_t(glyphs.size());
            ++cache.words;
        }
        // Nothing reaches across a space: every word may start a part.
        if (cuts && w > a) cuts->push_back(w);
        const size_t first = out.size();
        out.insert(out.end(), found, found + count);
        for (size_t k = first; k < out.size(); ++k) out[k].cluster += w;
        w = e;
    }
    return true;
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
            if (!right_to_left && !map && caps == 0 && shape_by_words(face, font, text, a, b, feats, out, cuts, script))
                return;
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
