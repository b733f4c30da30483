#include "sevo_app/ui/views/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sevo_app::views {

namespace {

constexpr double kSupport = 3.0;

double sinc(double x) {
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < kSupport ? sinc(x) * sinc(x / kSupport) : 0.0; }

// The taps of every output sample along one axis: output i reads `count[i]`
// source samples from `first[i]` on, with weights from `weight[offset[i]]`.
struct Taps {
    std::vector<std::uint32_t> first, count, offset;
    std::vector<float> weight;
};

Taps taps_for(std::uint32_t from, std::uint32_t to) {
    Taps taps;
    taps.first.resize(to);
    taps.count.resize(to);
    taps.offset.resize(to);
    const double ratio = double(from) / double(to);
    const double scale = std::max(ratio, 1.0);
    const double support = kSupport * scale;
    std::vector<double> w;
    for (std::uint32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * ratio;
        const auto lo = std::int64_t(std::max(std::floor(centre - support), 0.0));
        const auto hi = std::min(std::int64_t(std::ceil(centre + support)), std::int64_t(from) - 1);
        w.clear();
        double sum = 0.0;
        for (std::int64_t j = lo; j <= hi; ++j) {
            w.push_back(lanczos3((double(j) + 0.5 - centre) / scale));
            sum += w.back();
        }
        // Trim the zero weights at both ends, so the inner loops skip them.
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

std::uint8_t to_byte(float v) { return std::uint8_t(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f)); }

} // namespace

std::vector<std::uint8_t> resample_lanczos3(std::span<const std::uint8_t> rgba,
                                            std::uint32_t width, std::uint32_t height,
                                            std::uint32_t to_width, std::uint32_t to_height) {
    const std::size_t out_bytes = std::size_t(to_width) * to_height * 4;
    std::vector<std::uint8_t> out(out_bytes);
    if (out_bytes == 0 || width == 0 || height == 0)
        return out;
    const std::size_t row_bytes = std::size_t(width) * 4;
    if (width == to_width && height == to_height) {
        std::copy_n(rgba.begin(), out_bytes, out.begin());
        return out;
    }

    // Rows: height source rows become to_height rows of floats, width wide.
    const Taps rows = taps_for(height, to_height);
    std::vector<float> tall(std::size_t(to_height) * row_bytes);
    for (std::uint32_t y = 0; y < to_height; ++y) {
        float *dst = tall.data() + y * row_bytes;
        const float *w = rows.weight.data() + rows.offset[y];
        for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
            const std::uint8_t *src = rgba.data() + (rows.first[y] + k) * row_bytes;
            const float wk = w[k];
            for (std::size_t x = 0; x < row_bytes; ++x)
                dst[x] += wk * float(src[x]);
        }
    }

    // Columns: each row of floats becomes to_width pixels.
    const Taps cols = taps_for(width, to_width);
    for (std::uint32_t y = 0; y < to_height; ++y) {
        const float *src = tall.data() + y * row_bytes;
        std::uint8_t *dst = out.data() + std::size_t(y) * to_width * 4;
        for (std::uint32_t x = 0; x < to_width; ++x) {
            const float *w = cols.weight.data() + cols.offset[x];
            const float *s = src + std::size_t(cols.first[x]) * 4;
            float acc[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < cols.count[x]; ++k)
                for (int c = 0; c < 4; ++c)
                    acc[c] += w[k] * s[k * 4 + c];
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = to_byte(acc[c]);
        }
    }
    return out;
}

} // namespace sevo_app::views
