#include "gui/text.hpp"

#include "text_impl.hpp"
#include <core_base/text.hpp>

#include <fontconfig/fontconfig.h>
// (after fontconfig.h, which it needs)
#include <fontconfig/fcfreetype.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace gui {

namespace {

guint16 c16(float v) { return guint16(std::clamp(v, 0.f, 1.f) * 65535.f + 0.5f); }

void put_attr(PangoAttrList *attrs, PangoAttribute *a, guint start, guint end) {
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
}

void add_color(PangoAttrList *attrs, Hsla c, guint start, guint end, bool background) {
    Rgba r = to_rgba(c);
    put_attr(attrs,
             background ? pango_attr_background_new(c16(r.r), c16(r.g), c16(r.b))
                        : pango_attr_foreground_new(c16(r.r), c16(r.g), c16(r.b)),
             start, end);
    put_attr(attrs,
             background ? pango_attr_background_alpha_new(std::max<guint16>(1, c16(r.a)))
                        : pango_attr_foreground_alpha_new(std::max<guint16>(1, c16(r.a))),
             start, end);
}

std::string family_list(const Font &f) {
    std::string out = f.family;
    for (auto &fb : f.fallbacks)
        out += "," + fb;
    return out;
}

} // namespace

// The face fontconfig settles on for a family and weight, found once for every size. Pango
// sorts all installed fonts for each new request (a family list, size, weight and style), on
// threads of its own; and to measure a font it asks again by that font's own name and weight.
// A family that names no installed face (an alias such as "Sans" or a platform's UI font name)
// or a weight the family lacks makes every size cost two such sorts: one for the request, one
// for the face it found. Asked by the face's own name and weight, the request is the one the
// measuring makes, and it is sorted once. The face drawn is the same: only requests that land
// on a real face of that weight, upright or sloped as asked, are renamed.
struct FaceNames {
    struct Face {
        std::string family;
        int weight = 400;
    };
    FcConfig *config = nullptr;
    // The language of Latin text in this context: pango ranks fonts by it, so faces found with
    // it hold only for text of Latin and shared characters; nothing when the context's language
    // is not written in Latin (pango gives such text a language of its own).
    PangoLanguage *latin = nullptr;
    std::unordered_map<std::string, std::optional<Face>> found;

    const Face *face(const Font &font) {
        std::string key = font.family;
        key += '\0';
        key += std::to_string(int(font.weight));
        key += char('0' + int(font.style));
        auto [at, fresh] = found.try_emplace(std::move(key));
        if (fresh)
            at->second = match(font);
        return at->second ? &*at->second : nullptr;
    }

private:
    std::optional<Face> match(const Font &font) const {
        const int slant = font.style == FontStyle::Italic    ? FC_SLANT_ITALIC
                          : font.style == FontStyle::Oblique ? FC_SLANT_OBLIQUE
                                                             : FC_SLANT_ROMAN;
        // As pango asks (its resolution is 96 here); the size does not choose among the
        // scalable faces that alone are renamed.
        FcPattern *asked = FcPatternCreate();
        FcPatternAddString(asked, FC_FAMILY, reinterpret_cast<const FcChar8 *>(font.family.c_str()));
        FcPatternAddDouble(asked, FC_WEIGHT, FcWeightFromOpenTypeDouble(double(font.weight)));
        FcPatternAddInteger(asked, FC_SLANT, slant);
        FcPatternAddInteger(asked, FC_WIDTH, FC_WIDTH_NORMAL);
        FcPatternAddBool(asked, FC_VARIABLE, FcDontCare);
        FcPatternAddDouble(asked, FC_DPI, 96);
        FcPatternAddDouble(asked, FC_PIXEL_SIZE, 14);
        FcPatternAddDouble(asked, FC_SIZE, 14 * 72.0 / 96);
        FcPatternAddString(asked, FC_LANG,
                           reinterpret_cast<const FcChar8 *>(pango_language_to_string(latin)));
        FcConfigSubstitute(config, asked, FcMatchPattern);
        FcDefaultSubstitute(asked);
        FcResult result = FcResultNoMatch;
        FcPattern *got = FcFontMatch(config, asked, &result);
        FcPatternDestroy(asked);
        if (!got)
            return std::nullopt;
        std::optional<Face> out = real_face(got, slant);
        FcPatternDestroy(got);
        return out;
    }

    // The face's own name and weight, when drawing it needs nothing made up (no emboldening, no
    // slant or width of its own, no variable axes) and so asking for it by name finds it again.
    static std::optional<Face> real_face(FcPattern *got, int slant) {
        FcBool b = FcFalse;
        if (FcPatternGetBool(got, FC_SCALABLE, 0, &b) != FcResultMatch || !b)
            return std::nullopt;
        for (const char *made_up : {FC_EMBOLDEN, FC_VARIABLE})
            if (FcPatternGetBool(got, made_up, 0, &b) == FcResultMatch && b)
                return std::nullopt;
        FcMatrix *matrix = nullptr;
        if (FcPatternGetMatrix(got, FC_MATRIX, 0, &matrix) == FcResultMatch)
            return std::nullopt;
        const std::optional<double> face_slant = number(got, FC_SLANT),
                                    width = number(got, FC_WIDTH),
                                    fc_weight = number(got, FC_WEIGHT);
        if (!face_slant || *face_slant != slant || !width || *width != FC_WIDTH_NORMAL ||
            !fc_weight)
            return std::nullopt;
        FcChar8 *family = nullptr;
        if (FcPatternGetString(got, FC_FAMILY, 0, &family) != FcResultMatch || !family ||
            std::strchr(reinterpret_cast<const char *>(family), ',') != nullptr)
            return std::nullopt;
        return Face{reinterpret_cast<const char *>(family),
                    int(std::lround(FcWeightToOpenTypeDouble(*fc_weight)))};
    }

    // A number of the face, stored whole or not; nothing for a range (a variable axis).
    static std::optional<double> number(FcPattern *got, const char *name) {
        FcValue v;
        if (FcPatternGet(got, name, 0, &v) != FcResultMatch)
            return std::nullopt;
        if (v.type == FcTypeInteger)
            return double(v.u.i);
        if (v.type == FcTypeDouble)
            return v.u.d;
        return std::nullopt;
    }
};

namespace {

// The text system's face names, kept with its context.
constexpr const char *kFaceNames = "gui-face-names";

// Whether every character of `text` is Latin or shared by all scripts (digits, punctuation,
// marks), so that pango shapes it in the context's language.
bool latin_text(std::string_view text) {
    for (const char *p = text.data(), *end = text.data() + text.size(); p < end;) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == gunichar(-1) || c == gunichar(-2))
            return false;
        switch (g_unichar_get_script(c)) {
        case G_UNICODE_SCRIPT_LATIN:
        case G_UNICODE_SCRIPT_COMMON:
        case G_UNICODE_SCRIPT_INHERITED:
            break;
        default:
            return false;
        }
        p = g_utf8_next_char(p);
    }
    return true;
}

struct Asked {
    std::string families;
    int weight = 400;
};

// The family list and weight that pango is asked for `font` over `text`: the face's own, where
// it has one (see FaceNames), else the font's.
Asked asked_for(PangoContext *context, const Font &font, std::string_view text) {
    Asked out{family_list(font), int(font.weight)};
    // A list of fallbacks is pango's to walk as given.
    if (!font.fallbacks.empty() || font.family.find(',') != std::string::npos)
        return out;
    auto *names = static_cast<FaceNames *>(g_object_get_data(G_OBJECT(context), kFaceNames));
    if (!names || !names->latin || !latin_text(text))
        return out;
    if (const FaceNames::Face *face = names->face(font)) {
        out.families = face->family;
        out.weight = face->weight;
    }
    return out;
}

// Every size of a font costs pango a new request to fontconfig (a match and a sort of all
// installed fonts) and a font of its own. The glyphs of a face named by its own name (see
// FaceNames) are the same at every size, and with unhinted metrics their advances and the
// font's heights grow in proportion to the size: such text is laid out at one size and drawn
// and measured scaled, its glyphs rendered at its own size. The size is that of most text of
// the windows, which is then laid out as before.
constexpr float kLayoutSize = 14;

// The size `text` in `runs` is laid out at, for a text of `font_size`.
float layout_size(PangoContext *context, std::string_view text, float font_size,
                  std::span<const TextRun> runs) {
    if (font_size == kLayoutSize || !(font_size > 0))
        return font_size;
    auto *names = static_cast<FaceNames *>(g_object_get_data(G_OBJECT(context), kFaceNames));
    if (!names || !names->latin || !latin_text(text))
        return font_size;
    auto named = [&](const Font &font) {
        return font.fallbacks.empty() && font.family.find(',') == std::string::npos &&
               names->face(font) != nullptr;
    };
    Font base = runs.empty() ? Font{} : runs.front().font;
    base.weight = 400;
    base.style = FontStyle::Normal;
    if (!named(base))
        return font_size;
    for (const TextRun &run : runs)
        if (run.len > 0 && !named(run.font))
            return font_size;
    return kLayoutSize;
}

PangoFontDescription *base_font(PangoContext *context, std::string_view text, float font_size,
                                std::span<const TextRun> runs) {
    PangoFontDescription *desc = pango_font_description_new();
    Font base = runs.empty() ? Font{} : runs.front().font;
    // The base only names the family (the runs give their weights): the regular face's.
    base.weight = 400;
    base.style = FontStyle::Normal;
    pango_font_description_set_family(desc, asked_for(context, base, text).families.c_str());
    pango_font_description_set_absolute_size(desc, double(font_size) * PANGO_SCALE);
    return desc;
}

// The runs' styles as attributes, appended to `attrs`; with `shaping_only`, just those that
// choose fonts or glyphs (colours and lines change neither the items nor their glyphs).
void add_run_attrs(PangoContext *context, PangoAttrList *attrs, std::string_view text,
                   std::span<const TextRun> runs, bool shaping_only = false) {
    guint pos = 0;
    for (const auto &run : runs) {
        guint end = guint(std::min<std::size_t>(pos + run.len, text.size()));
        if (end <= pos)
            continue;
        const Asked asked = asked_for(context, run.font, text.substr(pos, end - pos));
        put_attr(attrs, pango_attr_family_new(asked.families.c_str()), pos, end);
        put_attr(attrs, pango_attr_weight_new(PangoWeight(asked.weight)), pos, end);
        if (run.font.style != FontStyle::Normal)
            put_attr(attrs,
                     pango_attr_style_new(run.font.style == FontStyle::Italic ? PANGO_STYLE_ITALIC
                                                                              : PANGO_STYLE_OBLIQUE),
                     pos, end);
        if (!run.font.features.empty())
            put_attr(attrs, pango_attr_font_features_new(run.font.features.c_str()), pos, end);
        if (shaping_only) {
            pos = end;
            continue;
        }
        add_color(attrs, run.color, pos, end, false);
        if (run.background && !run.background->transparent())
            add_color(attrs, *run.background, pos, end, true);
        if (run.underline) {
            put_attr(attrs,
                     pango_attr_underline_new(run.underline->wavy ? PANGO_UNDERLINE_ERROR
                                                                  : PANGO_UNDERLINE_SINGLE),
                     pos, end);
            Rgba u = to_rgba(run.underline->color.transparent() ? run.color : run.underline->color);
            put_attr(attrs, pango_attr_underline_color_new(c16(u.r), c16(u.g), c16(u.b)), pos, end);
        }
        if (run.strikethrough) {
            put_attr(attrs, pango_attr_strikethrough_new(TRUE), pos, end);
            Rgba s = to_rgba(run.strikethrough->color.transparent() ? run.color
                                                                     : run.strikethrough->color);
            put_attr(attrs, pango_attr_strikethrough_color_new(c16(s.r), c16(s.g), c16(s.b)), pos,
                     end);
        }
        pos = end;
    }
}

} // namespace

namespace {

// Whether a stretch of text may end before byte `at`: not inside a character, and not
// between the parts of what shows as one (a letter and its marks, an emoji and its joiner,
// variation selector or skin tone).
bool stretch_may_end(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return true;
    if (core_base::text::utf8_continuation(text[at]))
        return false;
    const gunichar next = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
    const char *before = g_utf8_find_prev_char(text.data(), text.data() + at);
    const gunichar prev = before ? g_utf8_get_char_validated(before, gssize(text.data() + at - before))
                                 : 0;
    auto joins = [](gunichar c) {
        return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
               (c >= 0xE0020 && c <= 0xE007F) || g_unichar_ismark(c);
    };
    return next < 0x110000 && !joins(next) && prev != 0x200D;
}

// A long text is shaped in stretches of a few thousand bytes, marked by an attribute that
// changes nothing: the shaping library measures a stretch it shapes whole in ints of
// 1/1024 px, and one of a few million pixels (a megabyte without a space) runs past them,
// its glyphs then drawn on top of one another and its lines broken nowhere.
constexpr std::size_t kStretch = 8192;
bool in_stretches(std::string_view text) {
    return text.size() > 2 * kStretch;
}
void mark_stretches(PangoAttrList *attrs, std::string_view text) {
    if (!in_stretches(text))
        return;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = std::min(text.size(), from + kStretch);
        while (to < text.size() && to > from + kStretch / 2 && !stretch_may_end(text, to))
            --to;
        put_attr(attrs, pango_attr_letter_spacing_new(0), guint(from), guint(to));
        from = to;
    }
}

} // namespace

PangoLayout *new_text_layout(PangoContext *context, std::string_view text, float font_size,
                             std::span<const TextRun> runs, float line_height) {
    PangoLayout *layout = pango_layout_new(context);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoFontDescription *desc = base_font(context, text, font_size, runs);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList *attrs = pango_attr_list_new();
    add_run_attrs(context, attrs, text, runs);
    mark_stretches(attrs, text);
    if (line_height > 0)
        put_attr(attrs, pango_attr_line_height_new_absolute(int(line_height * PANGO_SCALE)), 0,
                 G_MAXUINT);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

// The glyphs of one item depend only on its text, the few characters on
// either side that shaping looks at, its font and the rest of its analysis:
// items alike in all of these, in whatever line, are shaped once. Lines that
// share styled stretches (a bold phrase, a link, the rest of a paragraph after
// its first row) then shape only what differs.
struct ItemShapes {
    // Shaping sees at most this many characters on either side of an item.
    static constexpr int CONTEXT = 5;
    struct Entry {
        std::string text; // the characters before, the item's own, the characters after
        std::size_t before = 0, length = 0;
        PangoFont *font = nullptr; // a reference: no other font can take its address
        PangoLanguage *language = nullptr;
        guint8 level = 0, gravity = 0, flags = 0, script = 0;
        std::vector<PangoAttribute *> attrs;
        PangoGlyphString *glyphs = nullptr;
        int top = 0, bottom = 0; // of the logical extents
        uint64_t frame = 0;

        Entry() = default;
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
        ~Entry() {
            if (glyphs)
                pango_glyph_string_free(glyphs);
            for (auto *a : attrs)
                pango_attribute_destroy(a);
            if (font)
                g_object_unref(font);
        }
    };
    struct Identity {
        std::size_t operator()(uint64_t h) const { return std::size_t(h); }
    };
    std::unordered_map<uint64_t, Entry, Identity> map;
    uint64_t frame = 1;
    std::size_t used = 0; // entries whose frame is `frame`
};

namespace {
// Marks an entry as used in `frame`, counting the entries so marked.
void mark_used(uint64_t &entry_frame, uint64_t frame, std::size_t &used) {
    if (entry_frame != frame) {
        entry_frame = frame;
        ++used;
    }
}
} // namespace

struct TextSystem::Impl {
    PangoFontMap *font_map = nullptr;
    PangoContext *context = nullptr;
    FcConfig *config = nullptr;
    std::vector<std::string> added_families;
    // Shaped results are found by a hash of their inputs and then compared with them in full,
    // so a lookup builds no key. Each entry remembers the last frame that used it.
    struct Identity {
        std::size_t operator()(uint64_t h) const { return std::size_t(h); }
    };
    struct LineEntry {
        std::shared_ptr<const ShapedLine> line;
        uint64_t frame = 0;
    };
    struct LayoutEntry {
        std::shared_ptr<const TextLayout> layout;
        uint64_t frame = 0;
    };
    // Every text of every frame is looked up here, most of them found: the entries sit in
    // one array, so that a lookup reads one slot instead of a bucket and the nodes of its
    // chain, each a miss of its own.
    class LayoutTable {
    public:
        struct Slot {
            uint64_t key = 0;
            bool full = false;
            LayoutEntry entry;
        };
        std::size_t size() const { return count_; }
        // The entry of `key`, and whether it was made just now (empty).
        std::pair<LayoutEntry &, bool> try_emplace(uint64_t key) {
            if ((count_ + 1) * 2 > slots_.size())
                grow();
            std::size_t i = home(key);
            while (slots_[i].full) {
                if (slots_[i].key == key)
                    return {slots_[i].entry, false};
                i = (i + 1) & (slots_.size() - 1);
            }
            slots_[i].key = key;
            slots_[i].full = true;
            ++count_;
            return {slots_[i].entry, true};
        }
        // The entry of `key`, if there is one.
        LayoutEntry *find(uint64_t key) {
            if (slots_.empty())
                return nullptr;
            std::size_t i = home(key);
            while (slots_[i].full) {
                if (slots_[i].key == key)
                    return &slots_[i].entry;
                i = (i + 1) & (slots_.size() - 1);
            }
            return nullptr;
        }
        template <class F> void for_each(F f) const {
            for (const Slot &s : slots_)
                if (s.full)
                    f(s.key, s.entry);
        }
        void erase(uint64_t key) {
            if (slots_.empty())
                return;
            std::size_t i = home(key);
            while (slots_[i].full && slots_[i].key != key)
                i = (i + 1) & (slots_.size() - 1);
            if (!slots_[i].full)
                return;
            // The entries after it in its run move back, so that no lookup stops at the gap.
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t j = (i + 1) & mask; slots_[j].full; j = (j + 1) & mask) {
                const std::size_t h = home(slots_[j].key);
                // Slot j may fill the gap at i unless its home lies in (i, j].
                if (((j - h) & mask) >= ((j - i) & mask)) {
                    slots_[i] = std::move(slots_[j]);
                    i = j;
                }
            }
            slots_[i] = Slot{};
            --count_;
        }
        template <class P> void erase_if(P idle) {
            std::vector<uint64_t> gone;
            for_each([&](uint64_t key, const LayoutEntry &e) {
                if (idle(e))
                    gone.push_back(key);
            });
            for (uint64_t key : gone)
                erase(key);
        }
        void clear() {
            slots_.clear();
            count_ = 0;
        }

    private:
        std::size_t home(uint64_t key) const {
            return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
        }
        void grow() {
            std::vector<Slot> old = std::move(slots_);
            slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
            count_ = 0;
            for (Slot &s : old)
                if (s.full)
                    try_emplace(s.key).first = std::move(s.entry);
        }
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
    };
    std::unordered_map<uint64_t, LineEntry, Identity> lines;
    LayoutTable layouts;
    // The keys of the layouts a frame asked for, in order, and those of the frame before (see
    // layout_text). Not kept past a bound, for a system asked outside of frames.
    std::vector<uint64_t> layout_order, previous_layout_order;
    static constexpr std::size_t kOrderKept = std::size_t(1) << 16;
    // Entries used in this frame, so that dropping idle ones can tell when there is nothing
    // to drop without walking the maps.
    std::size_t lines_used = 0, layouts_used = 0;
    ItemShapes items;
    FaceNames faces;
    uint64_t frame = 1;
    std::size_t idle_capacity = 0;
    TextStats stats;
    // Where the first paragraph laid out goes while a measurement is watched (watch_layouts).
    std::shared_ptr<const TextLayout> *watch = nullptr;

    Impl() {
        // The process's font configuration, loaded once and shared. Pango
        // loads it on a thread of its own as soon as a font map exists (the
        // toolkit's, or this one): its load is awaited, since loading it
        // here at the same time would read every file twice.
        font_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        (void)pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(font_map));
        config = FcConfigReference(nullptr);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_map), config);
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(font_map), 96);
        context = pango_font_map_create_context(font_map);
        cairo_font_options_t *opts = cairo_font_options_create();
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
        pango_cairo_context_set_font_options(context, opts);
        cairo_font_options_destroy(opts);
        pango_context_set_round_glyph_positions(context, FALSE);
        faces.config = config;
        // Unless one is set, pango itemizes in the process's default language.
        PangoLanguage *language = pango_context_get_language(context);
        if (!language)
            language = pango_language_get_default();
        if (language && pango_language_includes_script(language, PANGO_SCRIPT_LATIN))
            faces.latin = language;
        g_object_set_data(G_OBJECT(context), kFaceNames, &faces);
    }
    ~Impl() {
        lines.clear();
        layouts.clear();
        items.map.clear();
        // Shaped lines kept elsewhere hold the context and may lay themselves out later.
        g_object_set_data(G_OBJECT(context), kFaceNames, nullptr);
        g_object_unref(context);
        g_object_unref(font_map);
        FcConfigDestroy(config);
    }

    static uint64_t mix(uint64_t h, uint64_t v) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);
    }
    static uint64_t bits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    static uint64_t hash_bytes(std::string_view s, uint64_t h) {
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = mix(h, w);
        }
        uint64_t tail = 0;
        if (i < s.size())
            std::memcpy(&tail, s.data() + i, s.size() - i);
        return mix(h, tail ^ (uint64_t(s.size()) << 56));
    }
    static uint64_t hash_color(uint64_t h, Hsla c) {
        return mix(h, (bits(c.h) << 32 | bits(c.s)) ^ (bits(c.l) << 32 | bits(c.a)) * 31);
    }
    // Equal inputs hash alike; a collision only costs a miss, as entries are compared in full.
    static uint64_t hash_runs(uint64_t h, std::span<const TextRun> runs) {
        for (auto &r : runs) {
            h = mix(h, uint64_t(r.len) ^ bits(r.font.weight) << 40 ^ uint64_t(r.font.style) << 36);
            h = hash_bytes(r.font.family, h);
            for (auto &f : r.font.fallbacks)
                h = hash_bytes(f, h);
            h = hash_bytes(r.font.features, h);
            h = hash_color(h, r.color);
            if (r.background)
                h = hash_color(h, *r.background);
            h = mix(h, uint64_t(r.underline.has_value()) | uint64_t(r.strikethrough.has_value())
                                                               << 1);
        }
        return h;
    }
    static uint64_t hash_params(uint64_t h, const TextLayoutParams &p) {
        h = mix(h, bits(p.font_size) << 32 | bits(p.line_height));
        h = mix(h, p.wrap_width ? bits(*p.wrap_width) : uint64_t(1) << 40);
        return mix(h, uint64_t(p.truncate) | uint64_t(p.break_words) << 1 |
                          uint64_t(p.line_clamp ? *p.line_clamp : -1) << 8 |
                          uint64_t(p.align) << 4);
    }
};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {}
TextSystem::~TextSystem() = default;

namespace {

// The font configuration finds a font by a file name, and the text system
// opens that file again whenever it draws with a face it let go. The bytes of
// an embedded font are kept in a memory file that no folder lists, reached
// through this process's descriptor: it goes with the process however the
// process ends, where a file in the temporary folder would stay behind after a
// crash or a kill. A font, once added, stays in the process's configuration
// for the life of the process, and so does its memory file; the same bytes
// added again (each app object adds its fonts) reuse it.
struct EmbeddedFontFile {
    int fd = -1;
    std::size_t size = 0;
    std::string path;
    std::vector<FcConfig *> added_to;
};

struct EmbeddedFontFiles {
    std::mutex mu;
    std::vector<EmbeddedFontFile> files;
};

EmbeddedFontFiles &embedded_font_files() {
    // Never destroyed: the configuration may use the files until the process ends.
    static auto *files = new EmbeddedFontFiles;
    return *files;
}

bool same_font_bytes(const EmbeddedFontFile &file, std::string_view bytes) {
    if (file.size != bytes.size())
        return false;
    std::string kept(bytes.size(), '\0');
    return pread(file.fd, kept.data(), kept.size(), 0) == ssize_t(kept.size()) && kept == bytes;
}

// The family of the first face in the font file at `path`; nothing when it is not a font.
std::optional<std::string> embedded_font_family(const std::string &path) {
    int count = 0;
    FcPattern *pattern =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8 *>(path.c_str()), 0, nullptr, &count);
    if (!pattern)
        return std::nullopt;
    FcChar8 *family = nullptr;
    std::string name;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family)
        name = reinterpret_cast<const char *>(family);
    FcPatternDestroy(pattern);
    return name;
}

} // namespace

core_base::Result<std::string, TextError> TextSystem::add_font(std::string_view bytes) {
    auto &im = *impl_;
    auto &all = embedded_font_files();
    std::lock_guard lock(all.mu);
    auto file = std::find_if(all.files.begin(), all.files.end(),
                             [&](const EmbeddedFontFile &f) { return same_font_bytes(f, bytes); });
    std::optional<std::string> name;
    if (file == all.files.end()) {
        EmbeddedFontFile fresh;
        fresh.fd = memfd_create("ui-font", MFD_CLOEXEC);
        fresh.size = bytes.size();
        fresh.path = "/proc/self/fd/" + std::to_string(fresh.fd);
        std::size_t written = 0;
        while (fresh.fd >= 0 && written < bytes.size()) {
            ssize_t n = write(fresh.fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        if (fresh.fd < 0 || written < bytes.size()) {
            if (fresh.fd >= 0)
                close(fresh.fd);
            return core_base::err(TextError{"cannot keep the font"});
        }
        name = embedded_font_family(fresh.path);
        if (!name) {
            close(fresh.fd);
            return core_base::err(TextError{"not a font"});
        }
        file = all.files.insert(all.files.end(), std::move(fresh));
    } else {
        name = embedded_font_family(file->path);
        if (!name)
            return core_base::err(TextError{"not a font"});
    }
    if (std::find(file->added_to.begin(), file->added_to.end(), im.config) ==
        file->added_to.end()) {
        if (!FcConfigAppFontAddFile(im.config,
                                    reinterpret_cast<const FcChar8 *>(file->path.c_str())))
            return core_base::err(TextError{"the font was refused"});
        file->added_to.push_back(im.config);
    }
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(im.font_map));
    pango_context_changed(im.context);
    im.lines.clear();
    im.layouts.clear();
    im.items.map.clear();
    // The added face may be the one a family now settles on.
    im.faces.found.clear();
    im.lines_used = im.layouts_used = im.items.used = 0;
    im.added_families.push_back(*name);
    return *name;
}

std::vector<std::string> TextSystem::families() const {
    PangoFontFamily **families = nullptr;
    int n = 0;
    pango_font_map_list_families(impl_->font_map, &families, &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(pango_font_family_get_name(families[i]));
    g_free(families);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The glyphs of one run that starts at `run_x` (Pango units) and at byte `offset` of the
// text; gives where the run ends. Counted in 64 bits: Pango's own sums are ints of 1/1024 px,
// which a line of a few million pixels (a megabyte without a space) runs past.
int64_t append_glyphs(ShapedLine &line, const PangoGlyphString *gs, int offset, int64_t run_x,
                      float baseline) {
    int64_t x = run_x;
    for (int i = 0; i < gs->num_glyphs; ++i) {
        const PangoGlyphInfo &g = gs->glyphs[i];
        ShapedGlyph sg;
        sg.id = g.glyph;
        sg.position = {float(x + g.geometry.x_offset) / PANGO_SCALE, baseline};
        sg.index = std::size_t(offset + gs->log_clusters[i]);
        line.glyphs.push_back(sg);
        x += g.geometry.width;
    }
    return x;
}

} // namespace

void shape_by_layout(PangoContext *context, ShapedLine &line) {
    PangoLayout *layout = new_text_layout(context, line.text, line.font_size, line.runs, 0);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    float baseline = float(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    line.ascent = baseline;
    line.descent = float(logical.height) / PANGO_SCALE - baseline;
    line.glyphs.clear();
    // One paragraph's runs stand side by side, in visual order: each starts where the one
    // before ended (the layout's own positions are ints too).
    int64_t x = 0;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun *run = pango_layout_iter_get_run_readonly(iter);
        if (!run)
            continue;
        x = append_glyphs(line, run->glyphs, run->item->offset, x, baseline);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    line.width = float(std::max<int64_t>(x, logical.width)) / PANGO_SCALE;
    // Kept: painting would build the same layout again.
    line.impl = std::make_shared<TextImpl>(context);
    line.impl->layout = layout;
}

namespace {

// The start of the `n` characters before `at`, or of as many as there are.
std::size_t chars_back(std::string_view s, std::size_t at, int n) {
    while (at > 0 && n > 0) {
        --at;
        while (at > 0 && core_base::text::utf8_continuation(s[at]))
            --at;
        --n;
    }
    return at;
}

// The end of the `n` characters from `at`, or of as many as there are.
std::size_t chars_forward(std::string_view s, std::size_t at, int n) {
    while (at < s.size() && n > 0) {
        ++at;
        while (at < s.size() && core_base::text::utf8_continuation(s[at]))
            ++at;
        --n;
    }
    return at;
}

struct ItemKey {
    std::string_view text; // with its context
    std::size_t before = 0, length = 0;
    const PangoAnalysis *analysis = nullptr;
    uint64_t hash = 0;
};

uint64_t key_mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

ItemKey item_key(std::string_view text, const PangoItem *item) {
    const auto offset = std::size_t(item->offset), end = offset + std::size_t(item->length);
    const std::size_t from = chars_back(text, offset, ItemShapes::CONTEXT);
    const std::size_t to = chars_forward(text, end, ItemShapes::CONTEXT);
    ItemKey k{text.substr(from, to - from), offset - from, end - offset, &item->analysis, 0};
    const PangoAnalysis &a = item->analysis;
    uint64_t h = key_mix(3, uint64_t(k.before) << 32 | k.length);
    std::size_t i = 0;
    for (; i + 8 <= k.text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, k.text.data() + i, 8);
        h = key_mix(h, w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, k.text.data() + i, k.text.size() - i);
    h = key_mix(h, tail);
    h = key_mix(h, uint64_t(reinterpret_cast<uintptr_t>(a.font)));
    h = key_mix(h, uint64_t(reinterpret_cast<uintptr_t>(a.language)));
    h = key_mix(h, uint64_t(a.level) | uint64_t(a.gravity) << 8 | uint64_t(a.flags) << 16 |
                       uint64_t(a.script) << 24);
    for (GSList *l = a.extra_attrs; l; l = l->next)
        h = key_mix(h, uint64_t(static_cast<PangoAttribute *>(l->data)->klass->type));
    k.hash = h;
    return k;
}

bool same_item(const ItemShapes::Entry &e, const ItemKey &k) {
    const PangoAnalysis &a = *k.analysis;
    if (e.text != k.text || e.before != k.before || e.length != k.length || e.font != a.font ||
        e.language != a.language || e.level != a.level || e.gravity != a.gravity ||
        e.flags != a.flags || e.script != a.script)
        return false;
    std::size_t i = 0;
    for (GSList *l = a.extra_attrs; l; l = l->next, ++i)
        if (i >= e.attrs.size() ||
            !pango_attribute_equal(e.attrs[i], static_cast<PangoAttribute *>(l->data)))
            return false;
    return i == e.attrs.size();
}

void fill_item(ItemShapes::Entry &e, const ItemKey &k) {
    const PangoAnalysis &a = *k.analysis;
    e.text = std::string(k.text);
    e.before = k.before;
    e.length = k.length;
    e.font = a.font ? PANGO_FONT(g_object_ref(a.font)) : nullptr;
    e.language = a.language;
    e.level = a.level;
    e.gravity = a.gravity;
    e.flags = a.flags;
    e.script = a.script;
    for (GSList *l = a.extra_attrs; l; l = l->next)
        e.attrs.push_back(pango_attribute_copy(static_cast<PangoAttribute *>(l->data)));
}

} // namespace

ShapedItems::ShapedItems() : shapes_(std::make_unique<ItemShapes>()) {}
ShapedItems::~ShapedItems() = default;

namespace {

// The entry of `shapes` that holds the item, when one does.
ItemShapes::Entry *found_item(ItemShapes &shapes, const ItemKey &key) {
    auto found = shapes.map.find(key.hash);
    if (found == shapes.map.end() || !found->second.glyphs || !same_item(found->second, key))
        return nullptr;
    mark_used(found->second.frame, shapes.frame, shapes.used);
    return &found->second;
}

// The entry of `shapes` for the item: the one that holds it, else a new one for it to be
// shaped into; nothing when another item holds its slot (it is shaped and dropped then).
ItemShapes::Entry *item_entry(ItemShapes &shapes, const ItemKey &key) {
    auto [slot, fresh] = shapes.map.try_emplace(key.hash);
    if (!fresh && !same_item(slot->second, key))
        return nullptr;
    if (fresh)
        fill_item(slot->second, key);
    mark_used(slot->second.frame, shapes.frame, shapes.used);
    return &slot->second;
}

} // namespace

bool shape_by_items(PangoContext *context, ShapedLine &line, ItemShapes *kept, bool add,
                    ItemShapes *shared) {
    // An empty line takes its height from the font alone and tabs stop at the layout's tab
    // stops: both are the layout's to answer.
    const std::string &text = line.text;
    if (text.empty() || text.find('\t') != std::string::npos)
        return false;
    const int len = int(text.size());
    PangoAttrList *attrs = pango_attr_list_new();
    // The base font first, so that the runs' own attributes override it.
    PangoFontDescription *desc = base_font(context, text, line.font_size, line.runs);
    put_attr(attrs, pango_attr_font_desc_new(desc), 0, G_MAXUINT);
    pango_font_description_free(desc);
    add_run_attrs(context, attrs, text, line.runs, true);
    // The paragraph's direction follows its first strong character, as a layout's does.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    PangoDirection dir = pango_find_base_dir(text.data(), len);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (dir == PANGO_DIRECTION_NEUTRAL)
        dir = pango_context_get_base_dir(context);
    GList *items = pango_itemize_with_base_dir(context, dir, text.data(), 0, len, attrs, nullptr);
    pango_attr_list_unref(attrs);

    struct Shaped {
        PangoItem *item;
        PangoGlyphString *glyphs;
        bool owned; // not kept in `kept`
    };
    std::vector<Shaped> shaped;
    int top = 0, bottom = 0;
    bool first = true;
    for (GList *l = items; l; l = l->next) {
        auto *item = static_cast<PangoItem *>(l->data);
        ItemShapes::Entry *entry = nullptr;
        ItemKey key;
        if (kept || shared) {
            key = item_key(text, item);
            if (kept && add)
                entry = item_entry(*kept, key);
            else if (kept)
                entry = found_item(*kept, key);
            if (!entry && !add && shared)
                entry = item_entry(*shared, key);
        }
        int item_top, item_bottom;
        PangoGlyphString *gs;
        if (entry && entry->glyphs) {
            gs = entry->glyphs;
            item_top = entry->top;
            item_bottom = entry->bottom;
        } else {
            gs = pango_glyph_string_new();
            pango_shape_item(item, text.data(), len, nullptr, gs, PANGO_SHAPE_NONE);
            PangoRectangle logical;
            pango_glyph_string_extents(gs, item->analysis.font, nullptr, &logical);
            item_top = logical.y;
            item_bottom = int(std::int64_t(logical.y) + logical.height);
            if (entry) {
                entry->glyphs = gs;
                entry->top = item_top;
                entry->bottom = item_bottom;
            }
        }
        if (first || item_top < top)
            top = item_top;
        if (first || item_bottom > bottom)
            bottom = item_bottom;
        first = false;
        shaped.push_back({item, gs, entry == nullptr});
    }
    // Glyphs go left to right: runs in their visual order.
    GList *visual = pango_reorder_items(items);
    int64_t run_x = 0;
    const float baseline = float(-top) / PANGO_SCALE;
    line.glyphs.clear();
    std::size_t glyph_count = 0;
    for (const Shaped &s : shaped)
        glyph_count += std::size_t(s.glyphs->num_glyphs);
    line.glyphs.reserve(glyph_count);
    for (GList *l = visual; l; l = l->next) {
        auto *item = static_cast<PangoItem *>(l->data);
        auto it = std::find_if(shaped.begin(), shaped.end(),
                               [&](const Shaped &s) { return s.item == item; });
        run_x = append_glyphs(line, it->glyphs, item->offset, run_x, baseline);
    }
    g_list_free(visual);
    for (auto &s : shaped) {
        if (s.owned)
            pango_glyph_string_free(s.glyphs);
        pango_item_free(s.item);
    }
    g_list_free(items);
    line.width = float(run_x) / PANGO_SCALE;
    line.ascent = baseline;
    line.descent = float(bottom - top) / PANGO_SCALE - baseline;
    return true;
}

PangoContext *text_context(TextSystem &system) {
    return system.impl().context;
}

PangoLayout *line_layout(const ShapedLine &line) {
    TextImpl &impl = *line.impl;
    if (!impl.layout) {
        impl.layout = new_text_layout(impl.context, line.text, line.font_size, line.runs, 0);
        pango_layout_set_single_paragraph_mode(impl.layout, TRUE);
    }
    return impl.layout;
}

namespace {

uint64_t line_key(std::string_view text, float font_size, const std::vector<TextRun> &runs) {
    using Impl = TextSystem::Impl;
    return Impl::hash_runs(Impl::hash_bytes(text, Impl::mix(1, Impl::bits(font_size))), runs);
}

bool same_line(const ShapedLine &line, std::string_view text, float font_size,
               const std::vector<TextRun> &runs) {
    return line.text == text && line.font_size == font_size && line.runs == runs;
}

// A line shaped anew; the items it shapes are kept for reuse when `keep_items`, else they go
// to `shared` when given.
std::shared_ptr<ShapedLine> new_line(TextSystem::Impl &im, std::string_view text,
                                     float font_size, const std::vector<TextRun> &runs,
                                     bool keep_items, ItemShapes *shared = nullptr) {
    ++im.stats.shaped;
    auto line = std::make_shared<ShapedLine>();
    line->text = std::string(text);
    line->font_size = font_size;
    line->runs = runs;
    if (shape_by_items(im.context, *line, &im.items, keep_items, shared))
        line->impl = std::make_shared<TextImpl>(im.context);
    else
        shape_by_layout(im.context, *line);
    return line;
}

} // namespace

std::shared_ptr<const ShapedLine> TextSystem::shape_line(std::string_view text, float font_size,
                                                         const std::vector<TextRun> &runs) {
    auto &im = *impl_;
    auto [slot, fresh] = im.lines.try_emplace(line_key(text, font_size, runs));
    Impl::LineEntry &entry = slot->second;
    if (!fresh && same_line(*entry.line, text, font_size, runs)) {
        ++im.stats.reused;
        mark_used(entry.frame, im.frame, im.lines_used);
        return entry.line;
    }
    entry.line = new_line(im, text, font_size, runs, true);
    mark_used(entry.frame, im.frame, im.lines_used);
    return entry.line;
}

std::shared_ptr<const ShapedLine> TextSystem::measure_line(std::string_view text, float font_size,
                                                           const std::vector<TextRun> &runs,
                                                           ShapedItems *shared) {
    auto &im = *impl_;
    if (auto found = im.lines.find(line_key(text, font_size, runs));
        found != im.lines.end() && same_line(*found->second.line, text, font_size, runs)) {
        ++im.stats.reused;
        mark_used(found->second.frame, im.frame, im.lines_used);
        return found->second.line;
    }
    return new_line(im, text, font_size, runs, false, shared ? &shared->shapes() : nullptr);
}

std::shared_ptr<const TextLayout> TextSystem::layout(std::string_view text,
                                                     const std::vector<TextRun> &runs,
                                                     const TextLayoutParams &p) {
    return layout_text(*this, text, runs, p);
}

std::shared_ptr<const TextLayout> *watch_layouts(TextSystem &system,
                                                 std::shared_ptr<const TextLayout> *into) {
    return std::exchange(system.impl().watch, into);
}

namespace {
std::shared_ptr<const TextLayout> find_or_make_layout(TextSystem &system, std::string_view text,
                                                      std::span<const TextRun> runs,
                                                      const TextLayoutParams &p);
} // namespace

std::shared_ptr<const TextLayout> layout_text(TextSystem &system, std::string_view text,
                                              std::span<const TextRun> runs,
                                              const TextLayoutParams &p) {
    std::shared_ptr<const TextLayout> out = find_or_make_layout(system, text, runs, p);
    if (std::shared_ptr<const TextLayout> *watch = system.impl().watch; watch && !*watch)
        *watch = out;
    return out;
}

namespace {
std::shared_ptr<const TextLayout> find_or_make_layout(TextSystem &system, std::string_view text,
                                                      std::span<const TextRun> runs,
                                                      const TextLayoutParams &p) {
    auto &im = system.impl();
    auto same = [&](const TextSystem::Impl::LayoutEntry &e) {
        return e.layout->text == text && e.layout->params == p &&
               std::equal(e.layout->runs.begin(), e.layout->runs.end(), runs.begin(), runs.end());
    };
    auto remember = [&im](uint64_t key) {
        if (im.layout_order.size() < TextSystem::Impl::kOrderKept)
            im.layout_order.push_back(key);
    };
    // A frame most often asks for the frame before's texts in the same order: the layout
    // asked for at this place then is compared first, which spares working out the key. An
    // entry is kept under its inputs' key, so one that matches in full is this text's.
    const std::size_t at = im.layout_order.size();
    if (at < im.previous_layout_order.size()) {
        const uint64_t expected = im.previous_layout_order[at];
        TextSystem::Impl::LayoutEntry *e = im.layouts.find(expected);
        if (e && same(*e)) {
            remember(expected);
            ++im.stats.reused;
            mark_used(e->frame, im.frame, im.layouts_used);
            return e->layout;
        }
    }
    uint64_t key = TextSystem::Impl::hash_params(
        TextSystem::Impl::hash_runs(TextSystem::Impl::hash_bytes(text, 2), runs), p);
    remember(key);
    auto [entry, fresh] = im.layouts.try_emplace(key);
    if (!fresh && same(entry)) {
        ++im.stats.reused;
        mark_used(entry.frame, im.frame, im.layouts_used);
        return entry.layout;
    }
    ++im.stats.shaped;
    auto out = std::make_shared<TextLayout>();
    out->text = std::string(text);
    out->params = p;
    const float size = layout_size(im.context, text, p.font_size, runs);
    // The layout's lengths times `k` are the text's.
    const float k = p.font_size / size;
    // The most bytes a text may have and still not reach the longest line (at two ems a
    // byte, more than any character takes).
    const float unreached = kLongestLine / k / (size * 2);
    // A text cut to a line or a few shows no more of itself than a line's length, and the
    // library ellipsizes by measuring all that does not fit in its ints, which a text that
    // reaches past the longest line overflows (its extents came out at minus two thousand
    // million): only the start such a text can show is laid out, cut between characters.
    std::string_view laid = text;
    if ((p.truncate || p.line_clamp) && float(text.size()) > unreached) {
        std::size_t end = std::size_t(unreached);
        while (end > 0 && !stretch_may_end(text, end))
            --end;
        laid = text.substr(0, end);
    }
    PangoLayout *layout = new_text_layout(im.context, laid, size, runs, p.line_height / k);
    // No line is laid out longer than the shaping library can measure: past that its glyphs
    // come out on top of one another. Only a text long enough to reach it is held to it, as
    // a width given to a centred or right-aligned line would move it. A text cut above
    // still counts as one that reaches: it breaks as the whole text would.
    const bool reaches = float(text.size()) > unreached;
    std::optional<float> held = p.wrap_width;
    if (held)
        held = std::min(std::max(0.f, *held), kLongestLine);
    else if (reaches)
        held = kLongestLine;
    // Where a stretch ends near a line's end, the library may leave the stretch's last
    // character past the width: a text shaped in stretches is broken that much shorter.
    if (held && in_stretches(laid))
        held = std::max(0.f, *held - 2 * p.font_size);
    if (held) {
        pango_layout_set_width(layout, int(*held / k * PANGO_SCALE));
        // Words break only where the text allows, and a longer word overflows its width;
        // unless the style breaks long words (a word longer than its line then breaks
        // between its characters, the widest word staying the text's narrowest width), or
        // the line would run past the shaping library's reach.
        const bool anywhere = p.break_words || reaches;
        pango_layout_set_wrap(layout, anywhere ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
        // A word broken for want of room is not hyphenated: a name or an address would
        // read as holding a hyphen it does not have.
        if (anywhere) {
            PangoAttrList *attrs = pango_attr_list_copy(pango_layout_get_attributes(layout));
            put_attr(attrs, pango_attr_insert_hyphens_new(FALSE), 0, G_MAXUINT);
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
    }
    if (p.truncate || p.line_clamp) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        if (p.line_clamp)
            pango_layout_set_height(layout, -std::max(1, *p.line_clamp));
        else if (!held)
            pango_layout_set_width(layout, -1);
    }
    if (p.truncate && !p.line_clamp && held)
        pango_layout_set_height(layout, -1);
    switch (p.align) {
    case TextAlign::Left:
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    case TextAlign::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlign::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    }
    out->impl = std::make_shared<TextImpl>(im.context);
    out->impl->layout = layout;
    out->impl->scale = k;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const float exact_width = float(std::int64_t(logical.x) + logical.width) / PANGO_SCALE * k,
                exact_height = float(logical.height) / PANGO_SCALE * k;
    float width = exact_width;
    if (p.wrap_width && p.align != TextAlign::Left)
        width = std::max(width, *p.wrap_width);
    out->size = {std::ceil(width - 0.01f), std::ceil(exact_height - 0.01f)};
    out->exact_width = exact_width;
    out->exact_height = exact_height;
    out->line_count = pango_layout_get_line_count(layout);
    out->line_height = out->line_count ? out->size.height / float(out->line_count) : 0;
    out->first_baseline = float(pango_layout_get_baseline(layout)) / PANGO_SCALE * k;
    out->ellipsised = pango_layout_is_ellipsized(layout) || laid.size() < text.size();
    if (const PangoLayoutLine *first = pango_layout_get_line_readonly(layout, 0))
        out->right_to_left = first->resolved_dir == PANGO_DIRECTION_RTL;
    out->runs.assign(runs.begin(), runs.end());
    entry.layout = out;
    mark_used(entry.frame, im.frame, im.layouts_used);
    return out;
}
} // namespace

namespace {

// What `frame` used stays; of the rest, the `keep` used last stay too.
template <class Map, class F> void for_each_entry(const Map &map, F f) {
    for (const auto &[key, entry] : map)
        f(key, entry);
}
template <class F> void for_each_entry(const TextSystem::Impl::LayoutTable &table, F f) {
    table.for_each(f);
}
template <class Map, class P> void erase_entries_if(Map &map, P idle) {
    std::erase_if(map, [&](const auto &e) { return idle(e.second); });
}
template <class P> void erase_entries_if(TextSystem::Impl::LayoutTable &table, P idle) {
    table.erase_if(idle);
}

template <class Map>
void drop_idle(Map &map, uint64_t frame, std::size_t keep, std::size_t used) {
    if (map.size() <= used + keep)
        return; // no more idle entries than are kept
    if (keep == 0) {
        erase_entries_if(map, [&](const auto &entry) { return entry.frame != frame; });
        return;
    }
    std::vector<std::pair<uint64_t, uint64_t>> idle; // last frame used, key
    for_each_entry(map, [&](uint64_t key, const auto &entry) {
        if (entry.frame != frame)
            idle.emplace_back(entry.frame, key);
    });
    if (idle.size() <= keep)
        return;
    auto cut = idle.end() - std::ptrdiff_t(keep);
    std::nth_element(idle.begin(), cut, idle.end());
    for (auto it = idle.begin(); it != cut; ++it)
        map.erase(it->second);
}

} // namespace

void TextSystem::finish_frame() {
    auto &im = *impl_;
    drop_idle(im.lines, im.frame, im.idle_capacity, im.lines_used);
    drop_idle(im.layouts, im.frame, im.idle_capacity, im.layouts_used);
    drop_idle(im.items.map, im.frame, im.idle_capacity, im.items.used);
    ++im.frame;
    std::swap(im.layout_order, im.previous_layout_order);
    im.layout_order.clear();
    im.items.frame = im.frame;
    im.lines_used = im.layouts_used = im.items.used = 0;
}

void TextSystem::set_idle_capacity(std::size_t entries) {
    impl_->idle_capacity = entries;
}

const TextStats &TextSystem::stats() const {
    return impl_->stats;
}

std::string cut_text(std::string_view given, std::size_t most_chars) {
    std::string text(given);
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        char *valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        text = valid;
        g_free(valid);
    }
    const auto most = glong(std::min<std::size_t>(most_chars, G_MAXINT / 2));
    const glong chars = g_utf8_strlen(text.data(), gssize(text.size()));
    if (chars <= most)
        return text;
    // The boundaries of a prefix a little longer than the bound: the last
    // one within the bound is where the text is cut.
    const glong scanned = std::min(chars, most + 32);
    const char *end = g_utf8_offset_to_pointer(text.data(), scanned);
    std::vector<PangoLogAttr> attrs(std::size_t(scanned) + 1);
    pango_get_log_attrs(text.data(), int(end - text.data()), -1, pango_language_get_default(),
                        attrs.data(), int(attrs.size()));
    glong cut = most;
    while (cut > 0 && !attrs[std::size_t(cut)].is_cursor_position)
        --cut;
    text.resize(std::size_t(g_utf8_offset_to_pointer(text.data(), cut) - text.data()));
    return text + "…";
}

std::size_t utf16_to_utf8(std::string_view text, std::size_t utf16_offset) {
    return core_base::text::utf8_offset_of_utf16(text, utf16_offset);
}

std::size_t utf8_to_utf16(std::string_view text, std::size_t utf8_offset) {
    return core_base::text::utf16_offset_of_utf8(text, utf8_offset);
}

float ShapedLine::x_for_index(std::size_t index) const {
    for (auto &g : glyphs)
        if (g.index >= index)
            return g.position.x;
    return width;
}

std::optional<std::size_t> ShapedLine::index_for_x(float x) const {
    if (x < 0 || x >= width)
        return std::nullopt;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        float next = i + 1 < glyphs.size() ? glyphs[i + 1].position.x : width;
        if (x >= glyphs[i].position.x && x < next)
            return glyphs[i].index;
    }
    return std::nullopt;
}

std::size_t ShapedLine::closest_index_for_x(float x) const {
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        float next = i + 1 < glyphs.size() ? glyphs[i + 1].position.x : width;
        if (x < (glyphs[i].position.x + next) / 2)
            return glyphs[i].index;
    }
    return text.size();
}

std::optional<std::size_t> TextLayout::index_for_position(Point p) const {
    if (!impl)
        return std::nullopt;
    int index = 0, trailing = 0;
    const float k = impl->scale;
    gboolean inside = pango_layout_xy_to_index(impl->layout, int(p.x / k * PANGO_SCALE),
                                               int(p.y / k * PANGO_SCALE), &index, &trailing);
    if (!inside)
        return std::nullopt;
    return std::size_t(index);
}

Point TextLayout::position_for_index(std::size_t index) const {
    if (!impl)
        return {};
    PangoRectangle r;
    pango_layout_index_to_pos(impl->layout, int(std::min(index, text.size())), &r);
    return {float(r.x) / PANGO_SCALE * impl->scale, float(r.y) / PANGO_SCALE * impl->scale};
}

} // namespace gui
