// Metafiles recognised, parsed once per version of their bytes and kept with
// their bitmaps as pixmaps; text shaped for pictures and watermarks.
#include "scribola_render/picture.hpp"

#include <core_base/bytes.hpp>
#include <core_base/text.hpp>
#include <core_telemetry/log.hpp>

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "media_source.hpp"
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/fontdb.hpp"

namespace scribola_render {

namespace {

// 128 MiB, held against the sum of vector_cost over the entries. A single picture costing more
// than this is handed back without being stored.
constexpr std::uint64_t kVectorCacheBytes = 134217728;
constexpr std::size_t kVectorCacheEntries = 256;
// At the largest size, 30000 x 30000 x 4 is 3,600,000,000 bytes, so the size product in
// usable_bitmap cannot overflow.
constexpr std::uint32_t kMaxBitmapSide = 30000;

using VectorEntry = MediaEntry<SharedVector>;
// Entries are keyed by media name, and total is the sum of their costs. Both are touched only
// while lock is held.
struct VectorCache {
    std::mutex lock;
    std::unordered_map<std::string, VectorEntry> entries;
    std::uint64_t total = 0;
};
VectorCache& vector_cache() {
    static VectorCache c;
    return c;
}

// Stops at the maximum instead of wrapping, so a huge cost cannot pass for a small one when
// compared with the cache limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

} // namespace

std::optional<scribola_metafile::Picture> parse_metafile(std::string_view bytes) {
    auto parsed = scribola_metafile::parse(bytes);
    if (!parsed) return std::nullopt;
    const float w = parsed->width, h = parsed->height;
    // Infinite or NaN sizes are refused as well as zero and negative ones, so callers get a
    // picture with a real extent.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return std::nullopt;
    return std::move(*parsed);
}

// The pixel buffer must be exactly width x height x 4 bytes: a 10 x 5 image needs 200.
bool usable_bitmap(const scribola_metafile::Image& im) {
    return im.pixel_width >= 1 && im.pixel_width <= kMaxBitmapSide && im.pixel_height >= 1 &&
           im.pixel_height <= kMaxBitmapSide && im.rgba.size() == std::size_t(im.pixel_width) * im.pixel_height * 4;
}

std::optional<Vector> make_vector(std::string_view bytes) {
    auto parsed = parse_metafile(bytes);
    if (!parsed) return std::nullopt;
    Vector v;
    v.picture = std::move(*parsed);
    // pixmaps runs parallel to items: a slot stays null where the item is no image, or its bitmap
    // is unusable or fails to convert.
    v.pixmaps.resize(v.picture.items.size());
    for (std::size_t i = 0; i < v.picture.items.size(); ++i) {
        auto* im = std::get_if<scribola_metafile::Image>(&v.picture.items[i]);
        if (!im || !usable_bitmap(*im)) continue;
        // The pixels move into the pixmap: the picture keeps only the box.
        if (auto pm = pixmap_from_rgba(im->pixel_width, im->pixel_height, std::move(im->rgba)))
            v.pixmaps[i] = std::make_shared<const Pixmap>(std::move(*pm));
        // Runs whether or not a pixmap came out. A moved-from vector has no promised contents, so
        // it is emptied and its storage given up.
        im->rgba.clear();
        im->rgba.shrink_to_fit();
    }
    return v;
}

// An estimate in bytes: a 100 x 50 pixmap adds 20,000, a shape of 10 commands 280, and a text of 5
// bytes with 5 advances 25.
std::uint64_t vector_cost(const Vector& v) {
    std::uint64_t cost = 0;
    for (const auto& pm : v.pixmaps)
        if (pm && *pm) cost = saturating_add(cost, std::uint64_t((*pm)->width) * (*pm)->height * 4);
    for (const auto& item : v.picture.items) {
        if (const auto* s = std::get_if<scribola_metafile::Shape>(&item))
            cost = saturating_add(cost, std::uint64_t(s->commands.size()) * 28);
        else if (const auto* t = std::get_if<scribola_metafile::Text>(&item))
            cost = saturating_add(cost, t->text.size() + std::uint64_t(t->advances.size()) * 4);
    }
    return cost;
}

// Null means an absent name, no bytes, something other than a metafile, or a metafile that failed
// to parse. Only the last takes a cache slot.
SharedVector cached_vector(const std::map<std::string, scribola_doc::Bytes>& media, const std::string& name) {
    auto it = media.find(name);
    if (it == media.end() || !it->second) return nullptr;
    const auto& bytes = *it->second;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!scribola_metafile::is_metafile(view)) return nullptr;
    const Source source = source_of(it->second);
    auto& c = vector_cache();
    {
        std::lock_guard g(c.lock);
        // The name alone is not enough: the entry must also come from these bytes, or a replaced
        // picture would show its old content.
        if (auto e = c.entries.find(name); e != c.entries.end() && e->second.source.is(it->second)) return e->second.value;
    }
    // Parsing happens outside the lock, so a slow picture does not hold up other threads. Two
    // threads may parse the same one; the later to finish replaces the other's entry.
    SharedVector value;
    // A failed parse is stored too, as null at cost 0, so the same bytes are neither parsed nor
    // warned about again while the entry lasts.
    std::uint64_t cost = 0;
    if (auto v = make_vector(view)) {
        cost = vector_cost(*v);
        value = std::make_shared<const Vector>(std::move(*v));
    } else {
        // The name is the document's: escaped, it cannot break the line.
        std::string message = "picture `";
        core_base::text::append_shown_escaped(message, name, core_base::text::Quote::Keep);
        SEVO_WARN("scribola_render", message + "` is a metafile that could not be read");
    }
    if (cost > kVectorCacheBytes) return value;
    std::lock_guard g(c.lock);
    if (auto old = c.entries.find(name); old != c.entries.end()) {
        // The old cost leaves the total before the limits are tested, so a replacement isn't
        // counted twice. The min keeps the unsigned total from wrapping below zero.
        c.total -= std::min(c.total, old->second.bytes);
        c.entries.erase(old);
    }
    if (c.entries.empty()) {
        c.total = 0;
    } else if (c.entries.size() >= kVectorCacheEntries || saturating_add(c.total, cost) > kVectorCacheBytes) {
        // Everything goes at once rather than the oldest entry: with 100 MiB held, a 40 MiB
        // picture empties the cache and then stands alone. Vectors already handed out stay alive
        // through their shared pointers.
        c.entries.clear();
        c.total = 0;
    }
    c.entries[name] = VectorEntry{source, value, cost};
    c.total = saturating_add(c.total, cost);
    return value;
}

std::vector<scribola_layout::para::ShapedGlyph> shape_text(const scribola_fonts::fontdb::FontFace& face,
                                                           std::string_view text) {
    using scribola_layout::para::shape_run;
    std::vector<scribola_layout::para::ShapedGlyph> glyphs;
    bool rtl = false;
    const auto runs = scribola_fonts::direction_runs(text);
    for (const auto& run : runs) rtl = rtl || run.rtl;
    // Right-to-left text goes direction run by direction run (script runs
    // within, by shape_run) for both painters, so they set it alike.
    if (rtl) {
        for (const auto& run : runs) {
            auto part = shape_run(face, text.substr(run.start, run.end - run.start), {}, nullptr, 0, run.rtl);
            // shape_run counts clusters from the start of the piece it was given. Cluster 2 in a
            // run starting at byte 6 becomes 8 in the whole text.
            for (auto& g : part) g.cluster += run.start;
            glyphs.insert(glyphs.end(), part.begin(), part.end());
        }
        return glyphs;
    }
    glyphs = shape_run(face, text, {}, nullptr, 0, false);
    // Symbol fonts keep their glyphs at U+F000 plus the legacy code.
    for (auto& g : glyphs) {
        // Only glyphs the font lacked (id 0) are looked up again; those already found keep their
        // shaping.
        if (g.id != 0 || g.cluster >= text.size()) continue;
        const auto c = static_cast<unsigned char>(text[g.cluster]);
        char32_t ch = c;
        if (c >= 0x80) {
            // Only two-byte UTF-8 sequences can still give a code below 0x100, so longer ones are
            // passed over. Bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, looked up at U+F0E9.
            if ((c & 0xE0) != 0xC0 || g.cluster + 1 >= text.size()) continue;
            ch = char32_t((c & 0x1F) << 6 | (static_cast<unsigned char>(text[g.cluster + 1]) & 0x3F));
        }
        if (ch >= 0x100) continue;
        if (const auto id = face.glyph_for(0xF000 + ch); id != 0) {
            // The advance must change with the id, since the shaped one belonged to the missing
            // glyph. If the symbol lookup fails too, both stay as they were.
            g.id = id;
            g.x_advance = std::int32_t(face.advance(id));
        }
    }
    return glyphs;
}

} // namespace scribola_render
