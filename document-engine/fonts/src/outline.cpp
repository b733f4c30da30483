// Glyph outlines drawn through the shaping library's outline reader into
// y-down paths, cached per face and glyph by the font database.
#include "scribola_fonts/outline.hpp"
#include "scribola_fonts/fontdb.hpp"

#include <hb.h>

#include <mutex>
#include <unordered_map>

namespace scribola_fonts::fontdb {

void FlipPen::move_to(float x, float y) { path_.push_back({PathEl::Move, {x, -double(y)}}); }
void FlipPen::line_to(float x, float y) { path_.push_back({PathEl::Line, {x, -double(y)}}); }
void FlipPen::quad_to(float cx, float cy, float x, float y) {
    path_.push_back({PathEl::Quad, {cx, -double(cy), x, -double(y)}});
}
void FlipPen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    path_.push_back({PathEl::Cubic, {c1x, -double(c1y), c2x, -double(c2y), x, -double(y)}});
}
void FlipPen::close() { path_.push_back({PathEl::Close, {}}); }

void close_open_contour(Path& path) {
    if (!path.empty() && path.back().kind != PathEl::Close) path.push_back({PathEl::Close, {}});
}

namespace {

FlipPen& pen_of(void* data) { return *static_cast<FlipPen*>(data); }

hb_draw_funcs_t* flip_pen_funcs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { pen_of(d).move_to(x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { pen_of(d).line_to(x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                pen_of(d).quad_to(cx, cy, x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
               float x, float y, void*) { pen_of(d).curve_to(c1x, c1y, c2x, c2y, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { pen_of(d).close(); }, nullptr,
            nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

struct FontDb::OutlineCache {
    std::mutex lock;
    std::unordered_map<uint64_t, SharedPath> paths; // face id and glyph
    size_t elements = 0;
};

// Outlines are kept until the cache holds this many path elements; then it
// starts over.
constexpr size_t kOutlineCacheElements = 4'000'000;

SharedPath FontDb::outline(const FontFace& face, uint32_t glyph) {
    std::call_once(outline_once_, [&] { outline_cache_ = std::make_shared<OutlineCache>(); });
    auto& cache = *outline_cache_;
    // Face ids are never reused, unlike the addresses of dropped faces.
    uint64_t key = (uint64_t(face.id) << 32) | glyph;
    {
        std::lock_guard g(cache.lock);
        if (auto it = cache.paths.find(key); it != cache.paths.end()) return it->second;
    }
    auto path = std::make_shared<Path>();
    if (hb_font_t* font = face.shaper_instance()) {
        FlipPen pen(*path);
        hb_font_get_glyph_shape(font, glyph, flip_pen_funcs(), &pen);
        close_open_contour(*path);
    }
    std::lock_guard g(cache.lock);
    if (cache.elements + path->size() > kOutlineCacheElements) {
        cache.paths.clear();
        cache.elements = 0;
    }
    cache.elements += path->size();
    return cache.paths.emplace(key, std::move(path)).first->second;
}

} // namespace scribola_fonts::fontdb
