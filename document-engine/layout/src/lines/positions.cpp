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
// (added to when none fits and room is left), or nothing.
class StepCoder {
public:
    StepCoder(const std::vector<float>* shared, std::size_t room)
        : shared_(shared), n_shared_(shared ? shared->size() : 0), room_(room) {}

    std::optional<std::uint8_t> code(float prev, float next) {
        const auto fits = [&](float s) { return float_bits(prev + s) == float_bits(next); };
        const float d = next - prev;
        // Most differences recur along a line, and so does the step that
        // fitted them last.
        std::uint16_t &hint = hints_[(float_bits(d) * 2654435761u) >> (32 - hint_bits)];
        if (hint != none && fits(step(hint)))
            return std::uint8_t(hint);
        const auto found = search(prev, next, d, fits);
        if (found)
            hint = *found;
        return found;
    }

    std::vector<float> own;

private:
    static constexpr unsigned hint_bits = 6;
    static constexpr std::uint16_t none = 0xffff;

    float step(std::size_t code) const { return code < n_shared_ ? (*shared_)[code] : own[code - n_shared_]; }

    template <class Fits> std::optional<std::uint8_t> search(float prev, float next, float d, const Fits &fits) {
        if (n_shared_ && std::isfinite(d)) {
            // A step that fits lies within a couple of units in the last
            // place of the larger value from the exact difference.
            const double dd = double(next) - double(prev);
            const double tol = (std::fabs(double(prev)) + std::fabs(double(next))) * 0x1p-22 +
                               double(std::numeric_limits<float>::denorm_min());
            const auto& s = *shared_;
            for (auto it = std::lower_bound(s.begin(), s.end(), dd - tol,
                                            [](float a, double b) { return double(a) < b; });
                 it != s.end() && double(*it) <= dd + tol; ++it)
                if (fits(*it))
                    return std::uint8_t(it - s.begin());
        }
        for (std::size_t k = 0; k < own.size(); ++k)
            if (fits(own[k]))
                return std::uint8_t(n_shared_ + k);
        if (own.size() == room_)
            return std::nullopt;
        // The difference fits unless it was rounded; then a neighbour may.
        // A NaN is never a step: added to a NaN, which of the two comes out
        // depends on the order the compiler gave the operands.
        if (std::isnan(d))
            return std::nullopt;
        for (const float s : {d, std::nextafter(d, std::numeric_limits<float>::infinity()),
                              std::nextafter(d, -std::numeric_limits<float>::infinity())})
            if (fits(s)) {
                own.push_back(s);
                return std::uint8_t(n_shared_ + own.size() - 1);
            }
        return std::nullopt;
    }

    const std::vector<float>* shared_;
    std::size_t n_shared_;
    std::size_t room_;
    std::array<std::uint16_t, 1u << hint_bits> hints_ = filled_hints();
    static std::array<std::uint16_t, 1u << hint_bits> filled_hints() {
        std::array<std::uint16_t, 1u << hint_bits> h;
        h.fill(none);
        return h;
    }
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
    codes.clear();
    codes.reserve(n - checks(n));
    bool coded = true;
    for (std::size_t i = 1; i < n && coded; ++i) {
        if (i % (1u << check_bits) == 0)
            continue;
        const auto c = coder.code(v[i - 1], v[i]);
        coded = c.has_value();
        if (coded)
            codes.push_back(*c);
    }
    const std::size_t own = coder.own.size();
    if (!coded || (checks(n) + own) * sizeof(float) + codes.size() >= n * sizeof(float)) {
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
    std::copy(coder.own.begin(), coder.own.end(), f + checks(n));
    std::memcpy(reinterpret_cast<std::uint8_t*>(f + checks(n) + own), codes.data(), codes.size());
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
