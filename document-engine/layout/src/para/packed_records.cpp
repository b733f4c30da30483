// The packed forms of a layout's clusters and glyphs: what is kept, what is
// derived, and the side lists of the records that do not fit.
#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <vector>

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

// Gives back a list's room past an eighth more than it holds (giving it back
// moves the list: it holds its old room and its new one meanwhile).
template <class V> void fit(V& v) {
    if (v.capacity() > v.size() + v.size() / 8)
        v.shrink_to_fit();
}

// A list made afresh from plain records: appended one by one, then sealed.
template <class List, class Record> List& made_from(List& list, const std::vector<Record>& v) {
    list = List();
    list.reserve(v.size());
    for (const Record& r : v)
        list.push_back(r);
    list.seal();
    return list;
}

// The records of a list to change: made when there are none, copied first
// while another layout still shares them.
template <class Data> Data& owned(std::shared_ptr<Data>& d) {
    if (d.use_count() == 1) [[likely]]
        return *d;
    d = d ? std::make_shared<Data>(*d) : std::make_shared<Data>();
    return *d;
}

// Whether a list being sealed is there to seal: an empty one is none.
template <class Data> bool sealable(std::shared_ptr<Data>& d) {
    if (d && d->packed.empty())
        d.reset();
    return d != nullptr;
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

void merge_counts(std::vector<std::pair<float, std::size_t>>& counts) {
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return std::bit_cast<std::uint32_t>(a.first) < std::bit_cast<std::uint32_t>(b.first);
    });
    std::size_t w = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
        if (w > 0 && std::bit_cast<std::uint32_t>(counts[w - 1].first) == std::bit_cast<std::uint32_t>(counts[r].first))
            counts[w - 1].second += counts[r].second;
        else
            counts[w++] = counts[r];
    }
    counts.resize(w);
}

void ClusterList::hash_widths(std::vector<std::uint32_t>& slots, const std::vector<float>& widths) {
    std::size_t n = 64;
    while (n < 4 * widths.size())
        n *= 2;
    slots.assign(n, 0);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        std::size_t h = width_slot(std::bit_cast<std::uint32_t>(widths[k]), n - 1);
        while (slots[h] != 0)
            h = (h + 1) & (n - 1);
        slots[h] = std::uint32_t(k + 1);
    }
}

ClusterList& ClusterList::operator=(std::vector<Cluster> v) {
    return made_from(*this, v);
}

ClusterList::Data& ClusterList::own() {
    return owned(d_);
}

void ClusterList::reserve(std::size_t n) {
    Data& d = own();
    d.packed.reserve(n);
    if (d.wide_at.empty())
        d.width_at.reserve(n);
    else
        d.wide_at.reserve(n);
    d.blocks.reserve((n >> block_bits) + 1);
}

void ClusterList::seal() {
    if (!sealable(d_))
        return;
    Data& d = own();
    fit(d.packed), fit(d.width_at), fit(d.wide_at), fit(d.blocks), fit(d.kept), fit(d.widths);
    std::vector<std::uint32_t>().swap(d.slots);
}

long ClusterList::width_entry(float w) {
    Data& d = *d_;
    // The table of distinct widths in the order met, by bit pattern (a signed
    // zero or a non-number reads back as it was given), found through a small
    // open hash while the clusters are made: a layout is made for every
    // paragraph, so this stays one step a cluster. Once sealed (a line filler
    // changing a tab's width), a short search of the table serves.
    const std::uint32_t wb = std::bit_cast<std::uint32_t>(w);
    std::size_t slot = 0;
    if (d.slots.empty()) {
        for (std::size_t at = 0; at < d.widths.size(); ++at)
            if (std::bit_cast<std::uint32_t>(d.widths[at]) == wb)
                return long(at);
    } else {
        const std::size_t mask = d.slots.size() - 1;
        slot = width_slot(wb, mask);
        while (d.slots[slot] != 0) {
            if (std::bit_cast<std::uint32_t>(d.widths[d.slots[slot] - 1]) == wb)
                return long(d.slots[slot] - 1);
            slot = (slot + 1) & mask;
        }
    }
    // Widths past the two-byte index (never in practice) keep their clusters
    // whole.
    if (d.widths.size() == wide_max - 1)
        return -1;
    d.widths.push_back(w);
    const std::size_t at = d.widths.size() - 1;
    if (at == narrow_max) {
        d.wide_at.assign(d.width_at.begin(), d.width_at.end());
        d.wide_at.reserve(d.width_at.capacity());
        std::vector<std::uint8_t>().swap(d.width_at);
    }
    if (!d.slots.empty()) {
        d.slots[slot] = std::uint32_t(at + 1);
        if (2 * d.widths.size() > d.slots.size())
            hash_widths(d.slots, d.widths);
    }
    return long(at);
}

bool ClusterList::index_width(std::size_t i, float w) {
    const long at = width_entry(w);
    if (at < 0)
        return false;
    Data& d = *d_;
    if (d.wide_at.empty())
        d.width_at[i] = std::uint8_t(at);
    else
        d.wide_at[i] = std::uint16_t(at);
    return true;
}

void ClusterList::place(std::size_t i, const Cluster& c) {
    Data& d = *d_;
    const Block& b = d.blocks[i >> block_bits];
    constexpr std::uint32_t step_max = std::numeric_limits<std::uint8_t>::max();
    // The last cluster's ends are kept apart; any other one's must be the
    // next one's start and first glyph to be derived.
    const bool ends_follow =
        i + 1 == d.packed.size() || (c.end == start_at(i + 1) && c.end_glyph == glyph_at(i + 1));
    const bool fits = ends_follow && c.start >= b.start && c.start - b.start <= step_max &&
                      c.first_glyph >= b.glyph && c.first_glyph - b.glyph <= step_max &&
                      std::uint8_t(c.kind) <= 7 && c.break_after <= 3 && c.comma_or_period <= 1 &&
                      c.style_run <= run_mask && index_width(i, c.width);
    Packed& p = d.packed[i];
    auto& k = d.kept;
    if (!fits) {
        if (p.bits & whole) {
            kept_at(k, i)->second = c;
        } else {
            p.bits = whole;
            k.insert(kept_at(k, i), {std::uint32_t(i), c});
        }
        return;
    }
    if (p.bits & whole)
        k.erase(kept_at(k, i));
    p.start = std::uint8_t(c.start - b.start);
    p.glyph = std::uint8_t(c.first_glyph - b.glyph);
    p.bits = std::uint16_t(c.style_run | std::uint32_t(c.kind) << 9 |
                           std::uint32_t(c.break_after) << 12 |
                           std::uint32_t(c.comma_or_period) << 14);
}

void ClusterList::keep_whole(std::size_t i) {
    Packed& p = d_->packed[i];
    if (p.bits & whole)
        return;
    const Cluster c = (*this)[i];
    p.bits = whole;
    d_->kept.insert(kept_at(d_->kept, i), {std::uint32_t(i), c});
}

void ClusterList::push_back_slow(const Cluster& c) {
    Data& d = own();
    if (d.slots.empty())
        hash_widths(d.slots, d.widths);
    const std::size_t i = d.packed.size();
    // The last cluster read its ends from the list's; a new one after a gap
    // (or after glyphs of no cluster) leaves it whole.
    if (i > 0 && (d.end != c.start || d.end_glyph != c.first_glyph))
        keep_whole(i - 1);
    if ((i & ((std::size_t(1) << block_bits) - 1)) == 0)
        d.blocks.push_back({c.start, c.first_glyph});
    d.packed.push_back({});
    if (d.wide_at.empty())
        d.width_at.push_back(0);
    else
        d.wide_at.push_back(0);
    d.end = c.end;
    d.end_glyph = c.end_glyph;
    place(i, c);
}

void ClusterList::set(std::size_t i, const Cluster& c) {
    const Cluster old = (*this)[i];
    // Widths by bit pattern: a signed zero is a change.
    if (old == c && std::bit_cast<std::uint32_t>(old.width) == std::bit_cast<std::uint32_t>(c.width))
        return;
    own();
    // The cluster before derives its ends from this one's start.
    if (i > 0 && (c.start != old.start || c.first_glyph != old.first_glyph))
        keep_whole(i - 1);
    if (i + 1 == d_->packed.size())
        d_->end = c.end, d_->end_glyph = c.end_glyph;
    place(i, c);
}

void ClusterList::set_break_slow(std::size_t i, std::uint8_t b) {
    Packed& p0 = d_->packed[i];
    if (!(p0.bits & whole) && b <= 3) {
        if (((p0.bits >> 12) & 3) == b)
            return;
        Packed& p = own().packed[i];
        p.bits = std::uint16_t((p.bits & ~(3u << 12)) | std::uint32_t(b) << 12);
        return;
    }
    Cluster c = (*this)[i];
    c.break_after = b;
    set(i, c);
}

void ClusterList::resize(std::size_t n) {
    if (n >= size())
        return;
    if (n == 0) {
        d_.reset();
        return;
    }
    Data& d = own();
    // The new last cluster's ends, derived from the first one dropped.
    const std::uint32_t end = start_at(n), end_glyph = glyph_at(n);
    d.end = end, d.end_glyph = end_glyph;
    d.packed.resize(n);
    if (d.wide_at.empty())
        d.width_at.resize(n);
    else
        d.wide_at.resize(n);
    d.blocks.resize(((n - 1) >> block_bits) + 1);
    d.kept.erase(kept_at(d.kept, n), d.kept.end());
}

const Cluster& ClusterList::kept(std::size_t i) const {
    return kept_at(d_->kept, i)->second;
}

std::vector<Cluster> ClusterList::to_vector() const {
    return unpacked<Cluster>(*this);
}

std::vector<std::pair<float, std::size_t>> ClusterList::width_counts() const {
    std::vector<std::pair<float, std::size_t>> out;
    if (!d_)
        return out;
    const Data& d = *d_;
    // A cluster kept whole has its own width; its index, counted here and
    // taken back below, is none (0 before the table has an entry).
    std::vector<std::size_t> count(d.widths.size() + 1);
    if (d.wide_at.empty())
        for (const std::uint8_t w : d.width_at)
            ++count[w];
    else
        for (const std::uint16_t w : d.wide_at)
            ++count[w];
    for (const auto& [i, c] : d.kept)
        --count[d.wide_at.empty() ? d.width_at[i] : d.wide_at[i]];
    out.reserve(d.widths.size() + d.kept.size());
    for (std::size_t k = 0; k < d.widths.size(); ++k)
        if (count[k])
            out.emplace_back(d.widths[k], count[k]);
    if (!d.kept.empty()) {
        for (const auto& [i, c] : d.kept)
            out.emplace_back(c.width, 1);
        merge_counts(out);
    }
    return out;
}

void ClusterList::set_width(std::size_t i, float w) {
    Data& d = own();
    Packed& p = d.packed[i];
    if (p.bits & whole) {
        kept_at(d.kept, i)->second.width = w;
        return;
    }
    if (index_width(i, w))
        return;
    // The table is full: the cluster is kept whole from now on.
    Cluster c = (*this)[i];
    c.width = w;
    p.bits = whole;
    d.kept.insert(kept_at(d.kept, i), {std::uint32_t(i), c});
}

bool ClusterList::operator==(const ClusterList& o) const {
    return same_records(*this, o);
}

GlyphList& GlyphList::operator=(std::vector<Glyph> v) {
    return made_from(*this, v);
}

GlyphList::Data& GlyphList::own() {
    return owned(d_);
}

void GlyphList::push_back_slow(const Glyph& g) {
    Data& d = own();
    if (alone(g)) {
        d.packed.push_back(std::uint16_t(g.id));
        return;
    }
    d.kept.emplace_back(std::uint32_t(d.packed.size()), g);
    d.packed.push_back(whole);
}

void GlyphList::set(std::size_t i, const Glyph& g) {
    Data& d = own();
    auto& k = d.kept;
    const bool was_whole = d.packed[i] == whole;
    if (alone(g)) {
        if (was_whole)
            k.erase(kept_at(k, i));
        d.packed[i] = std::uint16_t(g.id);
    } else if (was_whole) {
        kept_at(k, i)->second = g;
    } else {
        d.packed[i] = whole;
        k.insert(kept_at(k, i), {std::uint32_t(i), g});
    }
}

void GlyphList::move_by(std::size_t i, float dx) {
    Glyph g = (*this)[i];
    g.x += dx;
    set(i, g);
}

void GlyphList::move_by(std::size_t i, float dx, float dy) {
    Glyph g = (*this)[i];
    g.x += dx;
    g.y += dy;
    set(i, g);
}

void GlyphList::resize(std::size_t n) {
    if (n == size())
        return;
    if (n == 0) {
        d_.reset();
        return;
    }
    Data& d = own();
    if (n < d.packed.size())
        d.kept.erase(kept_at(d.kept, n), d.kept.end());
    d.packed.resize(n, 0);
}

void GlyphList::reserve(std::size_t n) {
    own().packed.reserve(n);
}

void GlyphList::seal() {
    if (!sealable(d_))
        return;
    Data& d = own();
    fit(d.packed), fit(d.kept);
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
