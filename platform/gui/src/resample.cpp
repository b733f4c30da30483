#include "gui/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace gui {

namespace {

double sinc(double x) {
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double support_of(Filter f) {
    return f == Filter::Lanczos3 ? 3.0 : 1.0;
}

double kernel(Filter f, double x) {
    x = std::abs(x);
    if (f == Filter::Triangle)
        return x < 1.0 ? 1.0 - x : 0.0;
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The taps of every output sample along one axis: output i reads `count[i]`
// source samples from `first[i]` on, with weights from `weight[offset[i]]`.
struct Taps {
    std::vector<std::uint32_t> first, count, offset;
    std::vector<float> weight;
};

Taps taps_for(std::uint32_t from, std::uint32_t to, Filter filter) {
    Taps taps;
    taps.first.resize(to);
    taps.count.resize(to);
    taps.offset.resize(to);
    const double ratio = double(from) / double(to);
    const double scale = std::max(ratio, 1.0);
    const double support = support_of(filter) * scale;
    std::vector<double> w;
    for (std::uint32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * ratio;
        const auto lo = std::int64_t(std::max(std::floor(centre - support), 0.0));
        const auto hi = std::min(std::int64_t(std::ceil(centre + support)), std::int64_t(from) - 1);
        w.clear();
        double sum = 0.0;
        for (std::int64_t j = lo; j <= hi; ++j) {
            w.push_back(kernel(filter, (double(j) + 0.5 - centre) / scale));
            sum += w.back();
        }
        // The zero weights at both ends are left out of the inner loops.
        std::size_t a = 0, b = w.size();
        while (a < b && w[a] == 0.0)
            ++a;
        while (b > a && w[b - 1] == 0.0)
            --b;
        taps.first[i] = std::uint32_t(lo + std::int64_t(a));
        taps.count[i] = std::uint32_t(b - a);
        taps.offset[i] = std::uint32_t(taps.weight.size());
        for (std::size_t k = a; k < b; ++k)
            taps.weight.push_back(float(sum != 0.0 ? w[k] / sum : 0.0));
    }
    return taps;
}

// The four channels of one pixel at once, in the compiler's vector
// extension (SSE on x86-64, what the target has elsewhere).
typedef float Pixel __attribute__((vector_size(16)));
typedef std::int32_t Whole __attribute__((vector_size(16)));

Pixel load(const float* p) {
    Pixel v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rounded to the nearest whole value and clamped to a byte.
void store(std::uint8_t* out, Pixel v) {
    const Pixel lo = {0, 0, 0, 0}, hi = {255, 255, 255, 255}, half = {0.5f, 0.5f, 0.5f, 0.5f};
    v += half;
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
    const Whole n = __builtin_convertvector(v, Whole);
    for (int c = 0; c < 4; ++c)
        out[c] = std::uint8_t(n[c]);
}

} // namespace

std::vector<std::uint8_t> resample(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t to_width,
                                   std::uint32_t to_height, Filter filter) {
    const std::size_t out_bytes = std::size_t(to_width) * to_height * 4;
    std::vector<std::uint8_t> out(out_bytes);
    if (out_bytes == 0 || width == 0 || height == 0)
        return out;
    if (width == to_width && height == to_height) {
        std::copy_n(rgba.begin(), out_bytes, out.begin());
        return out;
    }
    const std::size_t row_bytes = std::size_t(width) * 4;
    const Taps rows = taps_for(height, to_height, filter);
    const Taps cols = taps_for(width, to_width, filter);
    // One row of the vertical pass at a time, consumed at once by the
    // horizontal pass: the floats never take more than a source row.
    std::vector<float> tall(row_bytes);
    for (std::uint32_t y = 0; y < to_height; ++y) {
        std::fill(tall.begin(), tall.end(), 0.0f);
        const float* wy = rows.weight.data() + rows.offset[y];
        for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
            const std::uint8_t* src = rgba.data() + std::size_t(rows.first[y] + k) * row_bytes;
            const float wk = wy[k];
            float* dst = tall.data();
            for (std::size_t x = 0; x < row_bytes; ++x)
                dst[x] += wk * float(src[x]);
        }
        std::uint8_t* dst = out.data() + std::size_t(y) * to_width * 4;
        for (std::uint32_t x = 0; x < to_width; ++x) {
            const float* w = cols.weight.data() + cols.offset[x];
            const float* s = tall.data() + std::size_t(cols.first[x]) * 4;
            Pixel acc = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < cols.count[x]; ++k)
                acc += w[k] * load(s + k * 4);
            store(dst + x * 4, acc);
        }
    }
    return out;
}

} // namespace gui
