// Layout results: the line index's key hash and the pass context.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/page.hpp"

#include "scribola_doc/section.hpp"

namespace scribola_layout {

std::size_t LineKeyHash::operator()(const LineKey &k) const {
    std::vector<std::uint8_t> b;
    b.reserve(8 + 4 * k.path.size());
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(k.story.is_body ? 0 : 1), put(k.story.id);
    for (auto v : k.path) put(v);
    return std::size_t(contour::siphash13(b.data(), b.size()));
}

PassCtx::PassCtx() = default;
PassCtx::~PassCtx() = default;

} // namespace scribola_layout
