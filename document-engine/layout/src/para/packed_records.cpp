// The packed forms of a layout's clusters and glyphs: what is kept, what is
// derived, and the side lists of the records that do not fit.
#include <algorithm>
#include <bit>
#include <limits>

#include "scribola_layout/para.hpp"

namespace scribola_layout::para {

ClusterList &ClusterList::operator=(std::vector<Cluster> v) {
    if (v.empty()) {
        d_.reset();
        return *this;
    }
    auto d = std::make_shared<Data>();
    const std::size_t n = v.size();
    d->packed.resize(n);
    d->blocks.resize(((n - 1) >> block_bits) + 1);
    for (std::size_t b = 0; b < d->blocks.size(); ++b)
        d->blocks[b] = {v[b << block_bits].start, v[b << block_bits].first_glyph};
    d->end = v.back().end;
    d->glyph_end = v.back().glyph_end;
    constexpr std::uint32_t step_max = std::numeric_limits<std::uint8_t>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const Cluster &c = v[i];
        const Block &b = d->blocks[i >> block_bits];
        // The last cluster's ends are kept apart; any other one's must be the
        // next one's start and first glyph to be derived.
        const bool ends_follow =
            i + 1 == n || (c.end == v[i + 1].start && c.glyph_end == v[i + 1].first_glyph);
        const bool fits = ends_follow && c.start >= b.start && c.start - b.start <= step_max &&
                          c.first_glyph >= b.glyph && c.first_glyph - b.glyph <= step_max &&
                          std::uint8_t(c.kind) <= 7 && c.break_after <= 3 && c.comma_or_period <= 1 &&
                          c.style_run <= run_mask;
        Packed &p = d->packed[i];
        if (!fits) {
            p.bits = whole;
            d->kept.emplace_back(std::uint32_t(i), c);
            continue;
        }
        p.width = c.width;
        p.start = std::uint8_t(c.start - b.start);
        p.glyph = std::uint8_t(c.first_glyph - b.glyph);
        p.bits = std::uint16_t(c.style_run | std::uint32_t(c.kind) << 9 | std::uint32_t(c.break_after) << 12 |
                               std::uint32_t(c.comma_or_period) << 14);
    }
    d->kept.shrink_to_fit();
    d_ = std::move(d);
    return *this;
}

const Cluster &ClusterList::kept(std::size_t i) const {
    const auto &k = d_->kept;
    auto it = std::lower_bound(k.begin(), k.end(), i, [](const auto &e, std::size_t v) { return e.first < v; });
    return it->second;
}

std::vector<Cluster> ClusterList::to_vector() const {
    std::vector<Cluster> v;
    v.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) v.push_back((*this)[i]);
    return v;
}

void ClusterList::set_width(std::size_t i, float w) {
    if (d_.use_count() > 1) d_ = std::make_shared<Data>(*d_);
    Packed &p = d_->packed[i];
    if (!(p.bits & whole)) {
        p.width = w;
        return;
    }
    auto &k = d_->kept;
    auto it = std::lower_bound(k.begin(), k.end(), i, [](const auto &e, std::size_t v) { return e.first < v; });
    it->second.width = w;
}

bool ClusterList::operator==(const ClusterList &o) const {
    if (size() != o.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i] != o[i]) return false;
    return true;
}

GlyphList &GlyphList::operator=(std::vector<Glyph> v) {
    if (v.empty()) {
        d_.reset();
        return *this;
    }
    auto d = std::make_shared<Data>();
    d->packed.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Glyph &g = v[i];
        // Bit for bit: a glyph at -0 keeps its sign.
        if (std::bit_cast<std::uint32_t>(g.x) != 0 || std::bit_cast<std::uint32_t>(g.y) != 0 || (g.id & whole)) {
            d->packed[i] = whole;
            d->kept.emplace_back(std::uint32_t(i), g);
        } else {
            d->packed[i] = g.id;
        }
    }
    d->kept.shrink_to_fit();
    d_ = std::move(d);
    return *this;
}

const Glyph &GlyphList::kept(std::size_t i) const {
    const auto &k = d_->kept;
    auto it = std::lower_bound(k.begin(), k.end(), i, [](const auto &e, std::size_t v) { return e.first < v; });
    return it->second;
}

std::vector<Glyph> GlyphList::to_vector() const {
    std::vector<Glyph> v;
    v.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) v.push_back((*this)[i]);
    return v;
}

bool GlyphList::operator==(const GlyphList &o) const {
    if (size() != o.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i] != o[i]) return false;
    return true;
}

} // namespace scribola_layout::para
