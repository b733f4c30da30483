// The pen that turns the font reader's y-up drawing into y-down paths, and
// the font database's cache of glyph outlines per face and glyph.
#include "scribola_fonts/outline.hpp"
#include "scribola_fonts/fontdb.hpp"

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

struct FontDb::OutlineCache {
    std::mutex lock;
    std::unordered_map<uint64_t, SharedPath> paths; // face id and glyph
    size_t elements = 0;
};

// Outlines are kept until the cache holds this many of them or this many
// path elements (so that a few huge hostile glyphs cannot hold gigabytes);
// then it starts over.
constexpr size_t kOutlineCacheEntries = 50'000;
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
    auto path = std::make_shared<Path>(face.glyph_outline(glyph));
    std::lock_guard g(cache.lock);
    if (cache.paths.size() >= kOutlineCacheEntries || cache.elements + path->size() > kOutlineCacheElements) {
        cache.paths.clear();
        cache.elements = 0;
    }
    if (auto old = cache.paths.find(key); old != cache.paths.end()) {
        cache.elements -= std::min(cache.elements, old->second->size());
        cache.paths.erase(old);
    }
    cache.elements += path->size();
    return cache.paths.emplace(key, std::move(path)).first->second;
}

} // namespace scribola_fonts::fontdb
