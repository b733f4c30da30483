// The background effect choice and the compositing of one camera frame:
// the person mask smoothed, the background blurred on a grid of cells (or a
// solid colour), blended in by the mask.
#include "sevo_fx/background.hpp"

#include "core_base/text.hpp"
#include "sampling.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace sevo_fx::background {

std::string Effect::key() const {
    switch (kind) {
    case Kind::Blur: return payload == std::uint8_t(BlurKind::Portrait) ? "blur-portrait" : "blur-standard";
    case Kind::Colour: return "colour-" + std::to_string(unsigned(payload));
    case Kind::None: break;
    }
    return "none";
}

Effect Effect::from_key(std::string_view key) {
    if (key == "blur" || key == "blur-standard")
        return blur(BlurKind::Standard);
    if (key == "blur-portrait")
        return blur(BlurKind::Portrait);
    constexpr std::string_view colour_prefix = "colour-";
    if (key.substr(0, colour_prefix.size()) == colour_prefix) {
        auto n = core_base::text::plus_digits(key.substr(colour_prefix.size()));
        if (n && *n < 3)
            return colour(std::uint8_t(*n));
    }
    return {};
}

namespace {

constexpr unsigned GRID_W = Model::MASK_WIDTH, GRID_H = Model::MASK_HEIGHT;
constexpr std::size_t GRID = std::size_t(GRID_W) * GRID_H;
// Weights above this are person enough to leave the camera's pixel alone.
constexpr float CLEARLY_PERSON = 0.995f;

struct BlurShape {
    unsigned cell;
    int radius;
};
constexpr BlurShape STANDARD{4, 7}, PORTRAIT{2, 6};

constexpr std::array<std::array<float, 3>, 3> COLOURS = {{{232, 229, 224}, {46, 50, 56}, {92, 115, 102}}};

using sampling::Tap;
using sampling::tap;
using sampling::mapped_tap;

float lerp2(const float* row0, const float* row1, Tap tx, float fy) {
    return (1 - fy) * ((1 - tx.f) * row0[tx.i0] + tx.f * row0[tx.i1]) +
           fy * ((1 - tx.f) * row1[tx.i0] + tx.f * row1[tx.i1]);
}

} // namespace

// The per-cell records are read as flat rows of floats.
static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float) && sizeof(std::array<float, 3>) == 3 * sizeof(float));

struct Background::State {
    std::vector<float> previous_mask;
    std::vector<float> smooth_mask;
    std::vector<std::array<float, 4>> cells;
    std::vector<std::array<float, 4>> row_sums;
    std::vector<std::array<float, 3>> blurred;
    std::vector<float> cell_mask;
    unsigned cell_size = 0;
    unsigned cols = 0, rows = 0;
    std::uint64_t frame_count = 0;
    // Working buffers reused from frame to frame: per-column taps of the
    // compositing pass, one cell row's channel sums, the disc sums of every
    // cell, and rows of the mask and of the blur interpolated across the
    // frame's width.
    std::vector<Tap> mask_x, blur_x;
    std::vector<std::uint32_t> sums;
    std::vector<std::array<float, 4>> disc;
    struct WideRow {
        long source = -1;
        std::vector<float> values;
    };
    std::array<WideRow, 2> mask_rows, blur_rows;

    void smooth();
    void blur(std::span<const std::uint8_t> rgb, unsigned width, unsigned height, BlurShape shape);
    void composite(std::span<std::uint8_t> rgb, unsigned width, unsigned height, const float* colour);
};

// Box-filters the mask by three in each direction, then sharpens the edge:
// weights below 0.3 become background, above 0.7 person, smoothly between.
void Background::State::smooth() {
    std::vector<float> h(GRID);
    const float* m = previous_mask.data();
    for (unsigned y = 0; y < GRID_H; ++y) {
        const float* row = m + y * GRID_W;
        for (unsigned x = 0; x < GRID_W; ++x)
            h[y * GRID_W + x] = (row[x == 0 ? 0 : x - 1] + row[x] + row[std::min(x + 1, GRID_W - 1)]) / 3;
    }
    smooth_mask.resize(GRID);
    for (unsigned y = 0; y < GRID_H; ++y) {
        const float* up = h.data() + (y == 0 ? 0 : y - 1) * GRID_W;
        const float* mid = h.data() + y * GRID_W;
        const float* down = h.data() + std::min(y + 1, GRID_H - 1) * GRID_W;
        for (unsigned x = 0; x < GRID_W; ++x) {
            const float v = (up[x] + mid[x] + down[x]) / 3;
            const float t = std::clamp((v - 0.3f) / 0.4f, 0.0f, 1.0f);
            smooth_mask[y * GRID_W + x] = t * t * (3 - 2 * t);
        }
    }
}

// The background's colour per cell: a disc average of the cells around it,
// weighted towards background cells and bright ones, so that the person does
// not bleed into the blur and highlights keep their glow.
void Background::State::blur(std::span<const std::uint8_t> rgb, unsigned width, unsigned height, BlurShape shape) {
    const unsigned c = shape.cell;
    const int d = shape.radius;
    cell_size = c;
    cols = (width + c - 1) / c;
    rows = (height + c - 1) / c;
    const std::size_t n = std::size_t(cols) * rows;
    cells.resize(n);
    cell_mask.resize(n);
    blurred.assign(n, {0, 0, 0});
    row_sums.resize(std::size_t(cols + 1) * rows);

    std::vector<Tap> cx(cols);
    for (unsigned k = 0; k < cols; ++k)
        cx[k] = mapped_tap(k, cols, GRID_W);
    // Channel sums of one cell row; the pixel values are whole numbers, so
    // integer sums equal the single-precision ones.
    sums.resize(std::size_t(cols) * 3);
    const std::size_t stride = std::size_t(width) * 3;
    for (unsigned r = 0; r < rows; ++r) {
        const Tap ty = mapped_tap(r, rows, GRID_H);
        const float* m0 = smooth_mask.data() + ty.i0 * GRID_W;
        const float* m1 = smooth_mask.data() + ty.i1 * GRID_W;
        std::fill(sums.begin(), sums.end(), 0u);
        const unsigned y_end = std::min(height, r * c + c);
        for (unsigned y = r * c; y < y_end; ++y) {
            const std::uint8_t* p = rgb.data() + y * stride;
            for (unsigned k = 0; k < cols; ++k) {
                std::uint32_t* s = &sums[k * 3];
                const unsigned x_end = std::min(width, k * c + c);
                for (unsigned x = k * c; x < x_end; ++x) {
                    s[0] += p[x * 3];
                    s[1] += p[x * 3 + 1];
                    s[2] += p[x * 3 + 2];
                }
            }
        }
        const unsigned ch = y_end - r * c;
        std::array<float, 4>* rs = &row_sums[std::size_t(r) * (cols + 1)];
        rs[0] = {0, 0, 0, 0};
        for (unsigned k = 0; k < cols; ++k) {
            const std::size_t i = std::size_t(r) * cols + k;
            const float mc = lerp2(m0, m1, cx[k], ty.f);
            cell_mask[i] = mc;
            const float count = float(ch * (std::min(width, k * c + c) - k * c));
            const float R = float(sums[k * 3]) / count, G = float(sums[k * 3 + 1]) / count,
                        B = float(sums[k * 3 + 2]) / count;
            const float luma = (0.299f * R + 0.587f * G + 0.114f * B) / 255;
            const float hl = std::max((luma - 0.85f) / 0.15f, 0.0f);
            const float w = (1 - mc) * (1 - mc) * (1 + 24 * hl * hl) + 0.0001f;
            cells[i] = {R * w, G * w, B * w, w};
            for (unsigned j = 0; j < 4; ++j)
                rs[k + 1][j] = rs[k][j] + cells[i][j];
        }
    }

    std::vector<int> half(std::size_t(2 * d + 1));
    for (int i = 0; i <= 2 * d; ++i)
        half[i] = int(std::floor(std::sqrt(std::max(float(d) / 2 + float(i * (2 * d - i)), 0.0f))));
    // Each cell's disc sum: for every disc row, the span of that cell row's
    // running sums the disc covers. Taken a disc row at a time across all
    // cells, so that the middle of a row is one straight loop.
    disc.assign(n, {0, 0, 0, 0});
    const int ncols = int(cols);
    for (unsigned r = 0; r < rows; ++r) {
        float* acc = disc[std::size_t(r) * cols].data();
        for (int dy = -d; dy <= d; ++dy) {
            const int row = std::clamp(int(r) + dy, 0, int(rows) - 1);
            const int hw = half[dy + d];
            const float* rs = row_sums[std::size_t(row) * (cols + 1)].data();
            auto edge = [&](int k) {
                const int right = std::min(ncols, k + 1 + hw), left = std::max(k - hw, 0);
                for (int j = 0; j < 4; ++j)
                    acc[k * 4 + j] += rs[right * 4 + j] - rs[left * 4 + j];
            };
            const int first = std::min(hw, ncols), last = std::max(first, ncols - 1 - hw);
            for (int k = 0; k < first; ++k)
                edge(k);
            // Here left = k − hw and right = k + 1 + hw, both inside the row.
            for (int i = 4 * first; i < 4 * last; ++i)
                acc[i] += rs[i + 4 * (1 + hw)] - rs[i - 4 * hw];
            for (int k = last; k < ncols; ++k)
                edge(k);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (cell_mask[i] > CLEARLY_PERSON)
            continue;
        const auto& acc = disc[i];
        if (acc[3] > 0.05f)
            blurred[i] = {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3]};
        else
            blurred[i] = {cells[i][0] / cells[i][3], cells[i][1] / cells[i][3], cells[i][2] / cells[i][3]};
    }
}

namespace {

// One row of a grid (`channels` values per cell) interpolated across the
// frame's width: the horizontal half of the bilinear sample, which every
// pixel row between the same two grid rows shares. Two rows are kept, the
// pair the current pixel row samples between.
template <class Row>
const float* wide_row(std::array<Row, 2>& rows, long source, const float* grid, unsigned grid_cols,
                      unsigned channels, const std::vector<Tap>& taps, long keep) {
    for (Row& r : rows)
        if (r.source == source)
            return r.values.data();
    Row& r = rows[0].source == keep ? rows[1] : rows[0];
    r.source = source;
    r.values.resize(taps.size() * channels);
    const float* g = grid + std::size_t(source) * grid_cols * channels;
    for (std::size_t j = 0; j < taps.size(); ++j)
        for (unsigned ch = 0; ch < channels; ++ch)
            r.values[j * channels + ch] =
                (1 - taps[j].f) * g[taps[j].i0 * channels + ch] + taps[j].f * g[taps[j].i1 * channels + ch];
    return r.values.data();
}

} // namespace

// Blends each pixel with the background (the solid colour when given, else
// the blurred cells) by its person weight.
void Background::State::composite(std::span<std::uint8_t> rgb, unsigned width, unsigned height,
                                  const float* colour) {
    mask_x.resize(width);
    for (unsigned j = 0; j < width; ++j)
        mask_x[j] = mapped_tap(j, width, GRID_W);
    const float cs = float(std::max(cell_size, 1u));
    if (!colour) {
        blur_x.resize(width);
        for (unsigned j = 0; j < width; ++j)
            blur_x[j] = tap((float(j) + 0.5f) / cs - 0.5f, cols);
    }
    for (auto* wide : {&mask_rows, &blur_rows})
        for (auto& r : *wide)
            r.source = -1;
    const std::size_t stride = std::size_t(width) * 3;
    for (unsigned i = 0; i < height; ++i) {
        const Tap my = mapped_tap(i, height, GRID_H);
        const float* m0 = wide_row(mask_rows, my.i0, smooth_mask.data(), GRID_W, 1, mask_x, my.i1);
        const float* m1 = wide_row(mask_rows, my.i1, smooth_mask.data(), GRID_W, 1, mask_x, my.i0);
        Tap by{0, 0, 0};
        const float* b0 = nullptr;
        const float* b1 = nullptr;
        if (!colour) {
            by = tap((float(i) + 0.5f) / cs - 0.5f, rows);
            b0 = wide_row(blur_rows, by.i0, blurred[0].data(), cols, 3, blur_x, by.i1);
            b1 = wide_row(blur_rows, by.i1, blurred[0].data(), cols, 3, blur_x, by.i0);
        }
        std::uint8_t* p = rgb.data() + i * stride;
        for (unsigned j = 0; j < width; ++j) {
            const float a = (1 - my.f) * m0[j] + my.f * m1[j];
            if (a > CLEARLY_PERSON)
                continue;
            std::uint8_t* px = p + j * 3;
            for (unsigned ch = 0; ch < 3; ++ch) {
                const float bg = colour ? colour[ch] : (1 - by.f) * b0[j * 3 + ch] + by.f * b1[j * 3 + ch];
                // max and min rather than a clamp: no branches in the loop.
                px[ch] = std::uint8_t(std::min(std::max((1 - a) * bg + a * float(px[ch]), 0.0f), 255.0f));
            }
        }
    }
}

Background::Background() : state_(std::make_unique<State>()) {}
Background::~Background() = default;
Background::Background(Background&&) noexcept = default;
Background& Background::operator=(Background&&) noexcept = default;

void Background::apply(Effect effect, const std::optional<Model>& model, std::span<std::uint8_t> rgb,
                       unsigned width, unsigned height) {
    State& s = *state_;
    if (effect.kind == Effect::Kind::None || width < 4 || height < 4 ||
        std::uint64_t(width) * height * 3 > rgb.size()) {
        s.previous_mask.clear();
        return;
    }
    const bool portrait = effect.kind == Effect::Kind::Blur && effect.payload == std::uint8_t(BlurKind::Portrait);
    if (!model) {
        // Without a mask the whole frame counts as background.
        s.previous_mask.clear();
        s.smooth_mask.assign(GRID, 0.0f);
        s.blur(rgb, width, height, portrait ? PORTRAIT : STANDARD);
        s.composite(rgb, width, height, nullptr);
        return;
    }
    const std::uint64_t n = s.frame_count++;
    // The network runs on every second frame; the frames between reuse the
    // last smoothed mask.
    if (n % 2 == 1 || s.previous_mask.empty()) {
        auto fresh = model->mask(rgb, width, height);
        // A mask of another size than the grid is as unusable as an error.
        if (!fresh || fresh->size() != GRID)
            return;
        if (s.previous_mask.size() == fresh->size()) {
            for (std::size_t i = 0; i < GRID; ++i)
                s.previous_mask[i] = s.previous_mask[i] * 0.4f + (*fresh)[i] * 0.6f;
        } else {
            s.previous_mask = std::move(*fresh);
        }
        s.smooth();
    }
    if (effect.kind == Effect::Kind::Colour) {
        s.composite(rgb, width, height, COLOURS[std::min<unsigned>(effect.payload, 2)].data());
        return;
    }
    s.blur(rgb, width, height, portrait ? PORTRAIT : STANDARD);
    s.composite(rgb, width, height, nullptr);
}

} // namespace sevo_fx::background
