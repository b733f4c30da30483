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
    // Per-column taps of the compositing pass, kept between frames of one size.
    std::vector<Tap> mask_x, blur_x;
    std::vector<std::uint32_t> sums;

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
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned k = 0; k < cols; ++k) {
            const std::size_t i = std::size_t(r) * cols + k;
            if (cell_mask[i] > CLEARLY_PERSON)
                continue;
            float acc[4] = {0, 0, 0, 0};
            for (int dy = -d; dy <= d; ++dy) {
                const int row = std::clamp(int(r) + dy, 0, int(rows) - 1);
                const int hw = half[dy + d];
                const int right = std::min(int(cols), int(k) + 1 + hw);
                const int left = std::max(int(k) - hw, 0);
                const std::array<float, 4>* rs = &row_sums[std::size_t(row) * (cols + 1)];
                for (unsigned j = 0; j < 4; ++j)
                    acc[j] += rs[right][j] - rs[left][j];
            }
            if (acc[3] > 0.05f)
                blurred[i] = {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3]};
            else
                blurred[i] = {cells[i][0] / cells[i][3], cells[i][1] / cells[i][3], cells[i][2] / cells[i][3]};
        }
    }
}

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
    const std::size_t stride = std::size_t(width) * 3;
    for (unsigned i = 0; i < height; ++i) {
        const Tap my = mapped_tap(i, height, GRID_H);
        const float* m0 = smooth_mask.data() + my.i0 * GRID_W;
        const float* m1 = smooth_mask.data() + my.i1 * GRID_W;
        Tap by{0, 0, 0};
        const std::array<float, 3>* b0 = nullptr;
        const std::array<float, 3>* b1 = nullptr;
        if (!colour) {
            by = tap((float(i) + 0.5f) / cs - 0.5f, rows);
            b0 = blurred.data() + std::size_t(by.i0) * cols;
            b1 = blurred.data() + std::size_t(by.i1) * cols;
        }
        std::uint8_t* p = rgb.data() + i * stride;
        for (unsigned j = 0; j < width; ++j) {
            const float a = lerp2(m0, m1, mask_x[j], my.f);
            if (a > CLEARLY_PERSON)
                continue;
            float bg[3];
            if (colour) {
                bg[0] = colour[0], bg[1] = colour[1], bg[2] = colour[2];
            } else {
                const Tap bx = blur_x[j];
                for (unsigned ch = 0; ch < 3; ++ch)
                    bg[ch] = (1 - by.f) * ((1 - bx.f) * b0[bx.i0][ch] + bx.f * b0[bx.i1][ch]) +
                             by.f * ((1 - bx.f) * b1[bx.i0][ch] + bx.f * b1[bx.i1][ch]);
            }
            std::uint8_t* px = p + j * 3;
            for (unsigned ch = 0; ch < 3; ++ch)
                px[ch] = std::uint8_t(std::clamp((1 - a) * bg[ch] + a * float(px[ch]), 0.0f, 255.0f));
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
