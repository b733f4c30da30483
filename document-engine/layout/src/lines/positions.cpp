// A line's positions kept as step codes: the encoder, copies and the reads
// of the whole list.
#include "scribola_layout/para.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace scribola_layout::para {
namespace {

std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The code of the step that leads from `prev` to `next` with the very bits
// of `next`, found among the shared steps (sorted) or the line's own ones
// (added to when none fits and room is left), or nothing. Every code's step
// stands in one table (the shared ones, then the own), read at once.
class StepCoder {
public:
    StepCoder(const std::vector<float>* shared, std::size_t room)
        : n_shared_(shared ? shared->size() : 0), room_(room) {
        if (shared)
            std::copy(shared->begin(), shared->end(), table_.begin());
        hints_.fill(none);
    }

    // Inlined: called for every entry of every line.
    [[gnu::always_inline]] int code(float prev, float next) {
        const float d = next - prev;
        // Most differences recur along a line, and so does the step that
        // fitted them last.
        std::uint16_t& hint = hints_[(float_bits(d) * 2654435761u) >> (32 - hint_bits)];
        if (hint != none && float_bits(prev + table_[hint]) == float_bits(next)) [[likely]]
            return hint;
        const int found = search(prev, next, d);
        if (found >= 0)
            hint = std::uint16_t(found);
        return found;
    }

    std::size_t own_size() const { return n_own_; }
    const float* own() const { return table_.data() + n_shared_; }

private:
    static constexpr unsigned hint_bits = 6;
    static constexpr std::uint16_t none = 0xffff;

    int search(float prev, float next, float d) {
        const auto fits = [&](float s) { return float_bits(prev + s) == float_bits(next); };
        if (n_shared_ && std::isfinite(d)) {
            // A step that fits lies within a couple of units in the last
            // place of the larger value from the exact difference.
            const double dd = double(next) - double(prev);
            const double tol = (std::fabs(double(prev)) + std::fabs(double(next))) * 0x1p-22 +
                               double(std::numeric_limits<float>::denorm_min());
            const float* s = table_.data();
            for (const float* it = std::lower_bound(s, s + n_shared_, dd - tol,
                                                    [](float a, double b) { return double(a) < b; });
                 it != s + n_shared_ && double(*it) <= dd + tol; ++it)
                if (fits(*it))
                    return int(it - s);
        }
        for (std::size_t k = 0; k < n_own_; ++k)
            if (fits(own()[k]))
                return int(n_shared_ + k);
        if (n_own_ == room_)
            return -1;
        // The difference fits unless it was rounded; then a neighbour may.
        // A NaN is never a step: added to a NaN, which of the two comes out
        // depends on the order the compiler gave the operands.
        if (std::isnan(d))
            return -1;
        for (const float s : {d, std::nextafter(d, std::numeric_limits<float>::infinity()),
                              std::nextafter(d, -std::numeric_limits<float>::infinity())})
            if (fits(s)) {
                table_[n_shared_ + n_own_] = s;
                return int(n_shared_ + n_own_++);
            }
        return -1;
    }

    std::size_t n_shared_;
    std::size_t n_own_ = 0;
    std::size_t room_;
    std::array<float, 256> table_{};
    std::array<std::uint16_t, 1u << hint_bits> hints_;
};

} // namespace

void PositionList::Free::operator()(Head* h) const noexcept {
    h->~Head();
    ::operator delete(static_cast<void*>(h));
}

std::unique_ptr<PositionList::Head, PositionList::Free> PositionList::make(std::size_t n, std::size_t own,
                                                                           std::uint16_t n_shared) {
    const std::size_t floats = n_shared == raw ? n : checks(n) + own;
    const std::size_t size = sizeof(Head) + floats * sizeof(float) + (n_shared == raw ? 0 : n - checks(n));
    std::unique_ptr<Head, Free> d(new (::operator new(size)) Head);
    d->n = std::uint32_t(n), d->own = std::uint16_t(own), d->n_shared = n_shared;
    return d;
}

std::size_t PositionList::bytes() const {
    const Head& h = *d_;
    return h.n_shared == raw ? h.n * sizeof(float) : (checks(h.n) + h.own) * sizeof(float) + h.n - checks(h.n);
}

PositionList::PositionList(const PositionList& o) {
    *this = o;
}

PositionList& PositionList::operator=(const PositionList& o) {
    if (this == &o)
        return *this;
    if (!o.d_) {
        d_.reset();
        return *this;
    }
    auto d = make(o.d_->n, o.d_->own, o.d_->n_shared);
    d->shared = o.d_->shared;
    std::memcpy(static_cast<void*>(d.get() + 1), static_cast<const void*>(o.d_.get() + 1), o.bytes());
    d_ = std::move(d);
    return *this;
}

void PositionList::assign(std::span<const float> v, const Steps& shared) {
    const std::size_t n = v.size();
    if (n == 0 || n > std::numeric_limits<std::uint32_t>::max()) {
        // No line holds four thousand million clusters; an empty list is none.
        d_.reset();
        return;
    }
    const std::vector<float>* table = shared && shared->size() <= shared_max ? shared.get() : nullptr;
    const std::size_t n_shared = table ? table->size() : 0;
    StepCoder coder(table, 256 - n_shared);
    // The codes of the entries between checkpoints, in a list the thread
    // keeps (a line's are copied into its block): no allocation a line.
    thread_local std::vector<std::uint8_t> codes;
    if (codes.size() < n)
        codes.resize(n);
    std::uint8_t* out = codes.data();
    std::size_t written = 0;
    bool coded = true;
    for (std::size_t c0 = 0; c0 < n && coded; c0 += std::size_t(1) << check_bits) {
        const std::size_t end = std::min(n, c0 + (std::size_t(1) << check_bits));
        for (std::size_t i = c0 + 1; i < end; ++i) {
            const int c = coder.code(v[i - 1], v[i]);
            if (c < 0) {
                coded = false;
                break;
            }
            out[written++] = std::uint8_t(c);
        }
    }
    // A line of millions of entries does not leave its room to the thread.
    const auto let_go = [&] {
        if (codes.size() > (std::size_t(1) << 16))
            std::vector<std::uint8_t>().swap(codes);
    };
    const std::size_t own = coder.own_size();
    if (!coded || (checks(n) + own) * sizeof(float) + written >= n * sizeof(float)) {
        let_go();
        auto d = make(n, 0, raw);
        std::memcpy(static_cast<void*>(d.get() + 1), v.data(), n * sizeof(float));
        d_ = std::move(d);
        return;
    }
    auto d = make(n, own, std::uint16_t(n_shared));
    if (table)
        d->shared = shared;
    auto* f = reinterpret_cast<float*>(d.get() + 1);
    for (std::size_t c = 0; c < checks(n); ++c)
        f[c] = v[c << check_bits];
    std::copy(coder.own(), coder.own() + own, f + checks(n));
    std::memcpy(reinterpret_cast<std::uint8_t*>(f + checks(n) + own), codes.data(), written);
    let_go();
    d_ = std::move(d);
}

PositionList::Steps PositionList::shared_steps(std::vector<std::pair<float, std::size_t>> counts) {
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : float_bits(a.first) < float_bits(b.first);
    });
    std::vector<float> chosen;
    for (const auto& [w, count] : counts)
        if (std::isfinite(w) && chosen.size() < shared_max)
            chosen.push_back(w);
    if (chosen.empty())
        return nullptr;
    std::sort(chosen.begin(), chosen.end());
    return std::make_shared<const std::vector<float>>(std::move(chosen));
}

std::vector<float> PositionList::to_vector() const {
    std::vector<float> out(size());
    if (out.empty())
        return out;
    const Head& h = *d_;
    const float* f = floats();
    if (h.n_shared == raw) {
        std::copy(f, f + h.n, out.begin());
        return out;
    }
    const StepTable step = steps();
    const std::uint8_t* code = codes();
    float v = 0;
    for (std::size_t i = 0; i < h.n; ++i) {
        if (i % (1u << check_bits) == 0) {
            v = f[i >> check_bits];
        } else {
            v += step[*code++];
        }
        out[i] = v;
    }
    return out;
}

bool PositionList::operator==(const PositionList& o) const {
    if (size() != o.size())
        return false;
    if (empty())
        return true;
    return to_vector() == o.to_vector();
}

} // namespace scribola_layout::para
