// Font preparation: limits, reading the face, and subsetting it for embedding.
#include "internal.hpp"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "core_base/bytes.hpp"

namespace drevik_pdf::write {

// Each pointer stays null when `font` gives up before making it, hence the tests. The blob reads
// straight from `bytes`, and as a member that string is destroyed only after this body has run, so
// the memory outlasts the handles released here.
FontSource::~FontSource() {
    if (metrics) hb_font_destroy(metrics);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
}

// Null `variations` means none were asked for. Sizes are compared before the values are looked at,
// and a file of exactly `max_font_bytes` still passes. Infinite and NaN values have to stop here:
// `embed` clamps values to the axis range, and std::clamp hands a NaN back unchanged.
core_base::Result<void, WriteError> check_font_limits(uint64_t bytes,
                                                      const std::vector<Variation>* variations) {
    if (bytes > max_font_bytes) return core_base::err(WriteError{WriteError::FontTooLarge, {}, {}});
    if (variations) {
        if (variations->size() > max_variations)
            return core_base::err(WriteError{WriteError::BadVariations, {}, {}});
        for (const auto& v : *variations)
            if (!std::isfinite(v.value))
                return core_base::err(WriteError{WriteError::BadVariations, {}, {}});
    }
    return {};
}

namespace {

// Reduces the face's PostScript name to letters, digits, '-' and '_', so "Some Font+Bold" becomes
// "SomeFontBold". The result has 1 to 100 characters: a missing name, or one with nothing left,
// becomes "Font".
std::string postscript_name_of(hb_face_t* face) {
    char buf[128];
    // Goes in as the size of the buffer and comes back as the length written.
    unsigned len = sizeof buf;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, buf);
    std::string out;
    for (unsigned i = 0; i < len && buf[i]; ++i) {
        char c = buf[i];
        // Only characters that need no escaping in a PDF name.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            out += c;
    }
    if (out.empty()) out = "Font";
    return out.substr(0, 100);
}

struct HbFace {
    hb_face_t* f = nullptr;
    ~HbFace() { if (f) hb_face_destroy(f); }
};
struct HbFont {
    hb_font_t* f = nullptr;
    ~HbFont() { if (f) hb_font_destroy(f); }
};
struct HbInput {
    hb_subset_input_t* in = nullptr;
    ~HbInput() { if (in) hb_subset_input_destroy(in); }
};

// HarfBuzz answers a request for a missing table with an empty blob, so the length tells. The
// reference taken must be given back either way.
bool has_table(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* b = hb_face_reference_table(face, tag);
    bool has = hb_blob_get_length(b) > 0;
    hb_blob_destroy(b);
    return has;
}

WriteError unreadable() { return WriteError{WriteError::FontUnreadable, {}, {}}; }

} // namespace

// Limits are checked before the bytes are copied. Handles are stored in the source as they are
// made, so an early return releases them through its destructor.
core_base::Result<Font, WriteError> font(std::string_view bytes, uint32_t index,
                                         const std::optional<std::vector<Variation>>& variations) {
    if (auto r = check_font_limits(bytes.size(), variations ? &*variations : nullptr); !r)
        return std::move(r).take_err();
    auto src = std::shared_ptr<FontSource>();
    try {
        src = std::make_shared<FontSource>();
        src->bytes.assign(bytes);
        if (variations) src->variations = *variations;
    } catch (const std::bad_alloc&) {
        return core_base::err(WriteError{WriteError::FontAlloc, {}, {}});
    }
    src->index = index;
    // The blob refers to `src->bytes` without a copy, so that string must not change from here on.
    src->blob = hb_blob_create_or_fail(src->bytes.data(), static_cast<unsigned>(src->bytes.size()),
                                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // `index` counts from 0 within a collection: a file with one face accepts only 0.
    if (!src->blob || index >= hb_face_count(src->blob)) return core_base::err(unreadable());
    src->face = hb_face_create(src->blob, index);
    // hb_face_create gives an empty face for data it cannot use, which shows as zero glyphs.
    if (!src->face || hb_face_get_glyph_count(src->face) == 0 || hb_face_get_upem(src->face) == 0)
        return core_base::err(unreadable());
    // One of the two outline tables that `embed` can write out must be present, so a font with
    // bitmaps alone is refused.
    if (!has_table(src->face, HB_TAG('g', 'l', 'y', 'f')) &&
        !has_table(src->face, HB_TAG('C', 'F', 'F', ' ')))
        return core_base::err(unreadable());
    src->postscript_name = postscript_name_of(src->face);
    src->upem = hb_face_get_upem(src->face);
    src->metrics = hb_font_create(src->face);
    if (!src->variations.empty()) {
        std::vector<hb_variation_t> vars;
        for (const auto& v : src->variations) vars.push_back({v.axis, v.value});
        hb_font_set_variations(src->metrics, vars.data(), static_cast<unsigned>(vars.size()));
    }
    // Comes after the variations are set, since HarfBuzz ignores changes to an immutable font.
    hb_font_make_immutable(src->metrics);
    return Font(std::move(src));
}

// The font keeps HarfBuzz's default scale, so advances come in font units: 1229 at 2048 units per
// em gives about 600.1.
double FontSource::width(uint32_t glyph) const {
    return metrics ? hb_font_get_glyph_h_advance(metrics, glyph) * 1000.0 / upem : 0;
}

// Runs the whole of `embed` for glyph 0 and drops the result, so a font that cannot be subset is
// found before anything is drawn with it.
core_base::Result<void, WriteError> trial_subset(const Font& font) {
    if (!font) return core_base::err(unreadable());
    std::map<uint32_t, std::string> glyphs{{0, {}}};
    auto e = detail::embed(font, glyphs);
    if (!e) return std::move(e).take_err();
    return {};
}

namespace detail {

// Takes the keys of `glyphs` and ignores their texts. Ids past the end of the face are skipped,
// and glyph 0 is added whatever the caller used.
core_base::Result<EmbeddedFont, WriteError> embed(const Font& font,
                                                  const std::map<uint32_t, std::string>& glyphs) {
    auto fail = [&] { return core_base::err(WriteError{WriteError::FontUnreadable, {}, font}); };
    hb_face_t* face = font->face;
    HbInput input{hb_subset_input_create_or_fail()};
    if (!input.in) return fail();
    hb_set_t* gids = hb_subset_input_glyph_set(input.in);
    const unsigned count = hb_face_get_glyph_count(face);
    hb_set_add(gids, 0);
    for (const auto& [g, text] : glyphs)
        if (g < count) hb_set_add(gids, g);
    // Glyph ids must survive subsetting because the page content uses them as character codes.
    hb_subset_input_set_flags(input.in, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    // Text is drawn glyph by glyph: the shaping tables are of no use in the file.
    hb_set_t* drop = hb_subset_input_set(input.in, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('J', 'S', 'T', 'F'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('M', 'A', 'T', 'H'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('D', 'S', 'I', 'G')})
        hb_set_add(drop, t);

    HbFont hbfont{hb_font_create(face)};
    // Only outlines with variation data need instancing (the subsetter's
    // instancer also trips over axes without glyph variations).
    if (hb_ot_var_has_data(face) && has_table(face, HB_TAG('g', 'v', 'a', 'r'))) {
        // Every axis is pinned, to the given value or its default, so the
        // embedded program is a static instance.
        unsigned axes = hb_ot_var_get_axis_count(face);
        std::vector<hb_ot_var_axis_info_t> infos(axes);
        hb_ot_var_get_axis_infos(face, 0, &axes, infos.data());
        std::vector<hb_variation_t> vars;
        for (const auto& info : infos) {
            float value = info.default_value;
            // A later entry for the same axis wins, and entries for axes the face lacks have no
            // effect. On an axis from 100 to 900, 950 becomes 900.
            for (const auto& v : font->variations)
                if (v.axis == info.tag) value = std::clamp(v.value, info.min_value, info.max_value);
            if (!hb_subset_input_pin_axis_location(input.in, face, info.tag, value)) return fail();
            vars.push_back({info.tag, value});
        }
        hb_font_set_variations(hbfont.f, vars.data(), static_cast<unsigned>(vars.size()));
    }
    HbFace sub{hb_subset_or_fail(face, input.in)};
    if (!sub.f) return fail();
    hb_blob_t* blob = hb_face_reference_blob(sub.f);
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    EmbeddedFont out;
    // Copied before the blob is released, as `data` points into it.
    out.file.assign(data ? data : "", data ? len : 0);
    hb_blob_destroy(blob);
    if (out.file.empty()) return fail();
    out.cff = has_table(sub.f, HB_TAG('C', 'F', 'F', ' '));
    if (!out.cff && !has_table(sub.f, HB_TAG('g', 'l', 'y', 'f'))) return fail();

    out.upem = hb_face_get_upem(face);
    const double k = 1000.0 / out.upem;
    hb_position_t pos = 0;
    // A metric the font lacks leaves its field at 0. An ascender of 1900 at 2048 units per em
    // gives about 927.7.
    if (hb_ot_metrics_get_position(hbfont.f, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &pos)) out.ascent = pos * k;
    if (hb_ot_metrics_get_position(hbfont.f, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &pos)) out.descent = pos * k;
    if (hb_ot_metrics_get_position(hbfont.f, HB_OT_METRICS_TAG_CAP_HEIGHT, &pos)) out.cap_height = pos * k;
    hb_font_extents_t ext{};
    hb_font_get_h_extents(hbfont.f, &ext);
    // The font's bounding box from the head table (xMin, yMin, xMax, yMax).
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned hlen = 0;
    const auto* h = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &hlen));
    // Four signed 16-bit values from offset 36 end at byte 44. The cast keeps the sign: 0xFF00 is
    // -256, or -125 at 2048 units per em. A shorter table leaves the box at zeros.
    if (h && hlen >= 44)
        for (int i = 0; i < 4; ++i)
            out.bbox[i] =
                static_cast<int>(std::lround(int16_t(core_base::bytes::be16(h + 36 + 2 * i)) * k));
    hb_blob_destroy(head);
    return out;
}

} // namespace detail
} // namespace drevik_pdf::write
