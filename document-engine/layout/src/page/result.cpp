// Layout results: the line index's key hash and the pass context.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/page.hpp"

#include "scribola_doc/section.hpp"

namespace scribola_layout {

std::size_t LineKeyHash::operator()(const LineKey &k) const {
    // Built for every laid-out paragraph of every pass: mixed in place, no
    // buffer to allocate. A fixed mix serves: the keys are story ids and
    // block paths, whose count the document's size bounds, and nothing keyed
    // leaves the process.
    std::uint64_t h = k.story.is_body ? 0x9e3779b97f4a7c15ull : 0xc2b2ae3d27d4eb4full;
    auto mix = [&](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    };
    mix(k.story.id);
    for (auto v : k.path) mix(v);
    mix(k.path.size());
    return std::size_t(h);
}

PassCtx::PassCtx() = default;
PassCtx::~PassCtx() = default;

} // namespace scribola_layout
