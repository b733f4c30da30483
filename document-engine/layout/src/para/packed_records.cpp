// The packed forms of a layout's clusters and glyphs: what is kept, what is
// derived, and the side lists of the records that do not fit.
#include <algorithm>
#include <bit>
#include <limits>

#include "scribola_layout/para.hpp"

namespace scribola_layout::para {

namespace {

// The side list of whole records is sorted by index: a record kept apart is
// found by halving, and the same search gives where a new one goes.
template <class Kept> auto kept_at(Kept& k, std::size_t i) {
    return std::lower_bound(k.begin(), k.end(), i,
                            [](const auto& e, std::size_t v) { return e.first < v; });
}

template <class Record, class List> std::vector<Record> unpacked(const List& list) {
    std::vector<Record> v;
    v.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        v.push_back(list[i]);
    return v;
}

template <class List> bool same_records(const List& a, const List& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

ClusterList& ClusterList::operator=(std::vector<Cluster> v) {
    if (v.empty()) {
        d_.reset();
        return *this;
    }
    auto d = std::make_shared<Data>();
    const std::size_t n = v.size();
    d->packed.resize(n);
    // The table of distinct widths in the order met, by bit pattern (a
    // signed zero or a non-number reads back as it was given), found through
    // a small open hash: a layout is made for every paragraph, so this stays
    // one pass. Widths past the two-byte index (never in practice) keep
    // their clusters whole.
    constexpr std::uint16_t no_width = 0xffff; // an index no table reaches while it is met
    std::vector<std::uint16_t> index(n, no_width);
    {
        unsigned shift = 32 - 6;
        while ((std::size_t(1) << (32 - shift)) < 2 * std::min<std::size_t>(n, wide_max) &&
               shift > 0)
            --shift;
        // A table index + 1 a slot; 0 marks an empty one.
        std::vector<std::uint32_t> slots(std::size_t(1) << (32 - shift), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t wb = std::bit_cast<std::uint32_t>(v[i].width);
            std::size_t h = (wb * 0x9e3779b1u) >> shift;
            while (slots[h] != 0 && std::bit_cast<std::uint32_t>(d->widths[slots[h] - 1]) != wb)
                h = (h + 1) & mask;
            if (slots[h] == 0) {
                if (d->widths.size() == wide_max - 1)
                    continue; // full: kept whole
                d->widths.push_back(v[i].width);
                slots[h] = std::uint32_t(d->widths.size());
            }
            index[i] = std::uint16_t(slots[h] - 1);
        }
    }
    d->widths.shrink_to_fit();
    const bool wide = d->widths.size() > narrow_max;
    if (wide)
        d->wide_at.resize(n);
    else
        d->width_at.resize(n);
    d->blocks.resize(((n - 1) >> block_bits) + 1);
    for (std::size_t b = 0; b < d->blocks.size(); ++b)
        d->blocks[b] = {v[b << block_bits].start, v[b << block_bits].first_glyph};
    d->end = v.back().end;
    d->glyph_end = v.back().glyph_end;
    constexpr std::uint32_t step_max = std::numeric_limits<std::uint8_t>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const Cluster& c = v[i];
        const Block& b = d->blocks[i >> block_bits];
        // The last cluster's ends are kept apart; any other one's must be the
        // next one's start and first glyph to be derived.
        const bool ends_follow =
            i + 1 == n || (c.end == v[i + 1].start && c.glyph_end == v[i + 1].first_glyph);
        const bool fits = ends_follow && c.start >= b.start && c.start - b.start <= step_max &&
                          c.first_glyph >= b.glyph && c.first_glyph - b.glyph <= step_max &&
                          std::uint8_t(c.kind) <= 7 && c.break_after <= 3 &&
                          c.comma_or_period <= 1 && c.style_run <= run_mask;
        Packed& p = d->packed[i];
        if (!fits || index[i] == no_width) {
            p.bits = whole;
            d->kept.emplace_back(std::uint32_t(i), c);
            continue;
        }
        const std::size_t w = index[i];
        if (wide)
            d->wide_at[i] = std::uint16_t(w);
        else
            d->width_at[i] = std::uint8_t(w);
        p.start = std::uint8_t(c.start - b.start);
        p.glyph = std::uint8_t(c.first_glyph - b.glyph);
        p.bits = std::uint16_t(c.style_run | std::uint32_t(c.kind) << 9 |
                               std::uint32_t(c.break_after) << 12 |
                               std::uint32_t(c.comma_or_period) << 14);
    }
    d->kept.shrink_to_fit();
    d_ = std::move(d);
    return *this;
}

bool ClusterList::index_width(std::size_t i, float w) {
    Data& d = *d_;
    const std::uint32_t wb = std::bit_cast<std::uint32_t>(w);
    std::size_t at = 0;
    while (at < d.widths.size() && std::bit_cast<std::uint32_t>(d.widths[at]) != wb)
        ++at;
    if (at == d.widths.size()) {
        if (at == wide_max)
            return false;
        d.widths.push_back(w);
        if (at == narrow_max) {
            d.wide_at.assign(d.width_at.begin(), d.width_at.end());
            d.width_at = {};
        }
    }
    if (d.wide_at.empty())
        d.width_at[i] = std::uint8_t(at);
    else
        d.wide_at[i] = std::uint16_t(at);
    return true;
}

const Cluster& ClusterList::kept(std::size_t i) const {
    return kept_at(d_->kept, i)->second;
}

std::vector<Cluster> ClusterList::to_vector() const {
    return unpacked<Cluster>(*this);
}

void ClusterList::set_width(std::size_t i, float w) {
    if (d_.use_count() > 1)
        d_ = std::make_shared<Data>(*d_);
    Packed& p = d_->packed[i];
    auto& k = d_->kept;
    auto it = kept_at(k, i);
    if (p.bits & whole) {
        it->second.width = w;
        return;
    }
    if (index_width(i, w))
        return;
    // The table is full: the cluster is kept whole from now on.
    Cluster c = (*this)[i];
    c.width = w;
    p.bits = whole;
    k.insert(it, {std::uint32_t(i), c});
}

bool ClusterList::operator==(const ClusterList& o) const {
    return same_records(*this, o);
}

GlyphList& GlyphList::operator=(std::vector<Glyph> v) {
    if (v.empty()) {
        d_.reset();
        return *this;
    }
    auto d = std::make_shared<Data>();
    d->packed.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Glyph& g = v[i];
        // Bit for bit: a glyph at -0 keeps its sign.
        if (std::bit_cast<std::uint32_t>(g.x) != 0 || std::bit_cast<std::uint32_t>(g.y) != 0 ||
            g.id >= whole) {
            d->packed[i] = whole;
            d->kept.emplace_back(std::uint32_t(i), g);
        } else {
            d->packed[i] = std::uint16_t(g.id);
        }
    }
    d->kept.shrink_to_fit();
    d_ = std::move(d);
    return *this;
}

const Glyph& GlyphList::kept(std::size_t i) const {
    return kept_at(d_->kept, i)->second;
}

std::vector<Glyph> GlyphList::to_vector() const {
    return unpacked<Glyph>(*this);
}

bool GlyphList::operator==(const GlyphList& o) const {
    return same_records(*this, o);
}

} // namespace scribola_layout::para
