// The Picture Format commands that draw new pixels: corrections, colour
// modes, icon colour, transparency, background removal, downscaling, and the
// remembered looks (artistic effect, picture style, border). Each decodes a
// picture under the decode budget, runs its pixel step, stores the result as
// a PNG and points the picture at it. Blurring, sharpening, inverting and
// resampling work on the picture in the form it was decoded in (its channels
// and bit depth), so a 16-bit or grey picture stays one; the other steps
// work on 8-bit RGBA.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "objects/handlers.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_render/render.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using Image = InlineObject::Image;
namespace pic = scribola_geom::picture;

namespace pixels {

// Samples of a picture, rows top to bottom, `ch` channels a pixel (grey,
// grey and alpha, RGB or RGBA), alpha straight.
template <class T> struct Plane {
    // The buffer holds w × h × ch samples with no padding between rows; the loops below index it
    // on that assumption.
    std::uint32_t w = 0, h = 0;
    std::vector<T> px;
    // Stays 4 when a picture is built from width, height and samples alone, which is how the Rgba
    // values here are made.
    unsigned ch = 4;
    static constexpr T MAX = std::numeric_limits<T>::max();
    // Points at the first channel of a pixel and checks no bounds. The index is worked out in
    // size_t so that large pictures do not wrap at 32 bits: in an RGB picture 4 wide, (2, 1) gives
    // (1 × 4 + 2) × 3 = sample 18.
    T* at(std::uint32_t x, std::uint32_t y) { return px.data() + (std::size_t(y) * w + x) * ch; }
    const T* at(std::uint32_t x, std::uint32_t y) const { return px.data() + (std::size_t(y) * w + x) * ch; }
};
// 8-bit straight RGBA.
using Rgba = Plane<std::uint8_t>;
// A picture in the form it was decoded in: 8 or 16 bits a sample.
using Kept = std::variant<Plane<std::uint8_t>, Plane<std::uint16_t>>;

// Counts pixels, not bytes: at four bytes a pixel the largest canvas takes 256 MiB.
constexpr std::uint64_t LARGEST_CANVAS = 67108864; // 8192 × 8192

CmdError too_large() { return CmdError::failed("picture is too large to edit"); }

// The decoded picture as it is; floating-point samples, which a PNG cannot
// hold, become 8-bit RGBA.
Kept kept_of(pic::Image im) {
    unsigned ch = 4, bytes = 1;
    switch (im.color) {
    case pic::ColorType::L8: ch = 1; break;
    case pic::ColorType::La8: ch = 2; break;
    case pic::ColorType::Rgb8: ch = 3; break;
    case pic::ColorType::Rgba8: ch = 4; break;
    case pic::ColorType::L16: ch = 1, bytes = 2; break;
    case pic::ColorType::La16: ch = 2, bytes = 2; break;
    case pic::ColorType::Rgb16: ch = 3, bytes = 2; break;
    case pic::ColorType::Rgba16: ch = 4, bytes = 2; break;
    case pic::ColorType::Rgb32F: ch = 3, bytes = 4; break;
    case pic::ColorType::Rgba32F: ch = 4, bytes = 4; break;
    }
    // A buffer shorter than its size and colour type call for is not read at all; an opaque white
    // picture of the same size stands in for it.
    const std::size_t n = std::size_t(im.width) * im.height;
    if (im.pixels.size() < n * ch * bytes)
        return Rgba{im.width, im.height, std::vector<std::uint8_t>(n * 4, 255)};
    if (bytes == 1) {
        // Cuts off surplus bytes, because later steps and the PNG writer take the sample count
        // from the vector's size.
        im.pixels.resize(n * ch);
        return Plane<std::uint8_t>{im.width, im.height, std::move(im.pixels), ch};
    }
    if (bytes == 2) {
        // The bytes are copied into properly typed storage instead of being read through a cast
        // pointer, and the samples keep the byte order they have in memory.
        Plane<std::uint16_t> out{im.width, im.height, std::vector<std::uint16_t>(n * ch), ch};
        std::memcpy(out.px.data(), im.pixels.data(), n * ch * 2);
        return out;
    }
    // Filling with 255 first leaves alpha opaque when the source has only three channels.
    Rgba out{im.width, im.height, std::vector<std::uint8_t>(n * 4, 255)};
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned k = 0; k < ch; ++k) {
            float f;
            std::memcpy(&f, im.pixels.data() + (i * ch + k) * 4, 4);
            // NaN and infinities become 0 and the rest is held to 0..1, so the rounding below
            // always lands in 0..255; 0.5 becomes 128.
            f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
            out.px[i * 4 + k] = static_cast<std::uint8_t>(std::lround(f * 255));
        }
    return out;
}

// Any kept form as 8-bit RGBA (16-bit samples scaled).
template <class T> Rgba rgba_of(const Plane<T>& in) {
    const std::size_t n = std::size_t(in.w) * in.h;
    Rgba out{in.w, in.h, std::vector<std::uint8_t>(n * 4, 255)};
    // 65535 / 255 is 257, so this divides by 257 with rounding: 65535 gives 255, 129 gives 1 and
    // 128 gives 0.
    const auto sample = [](T v) -> std::uint8_t {
        if constexpr (sizeof(T) == 1)
            return v;
        else
            return static_cast<std::uint8_t>((unsigned(v) + 128) / 257);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const T* s = in.px.data() + i * in.ch;
        std::uint8_t* d = out.px.data() + i * 4;
        if (in.ch <= 2) {
            // Grey is repeated into red, green and blue; without an alpha channel the 255 from the
            // initial fill remains.
            d[0] = d[1] = d[2] = sample(s[0]);
            if (in.ch == 2)
                d[3] = sample(s[1]);
        } else {
            for (unsigned k = 0; k < in.ch; ++k)
                d[k] = sample(s[k]);
        }
    }
    return out;
}

// A picture that is already 8-bit with four channels hands over its buffer without a copy; callers
// therefore move their picture in. Every other form goes through rgba_of.
Rgba to_rgba(Kept k) {
    if (auto* p = std::get_if<Plane<std::uint8_t>>(&k); p && p->ch == 4)
        return std::move(*p);
    return std::visit([](const auto& p) { return rgba_of(p); }, k);
}

// The taps of a Gaussian of this sigma: 1 + 2 × ⌊k / 2⌋.
std::vector<float> gaussian(float sigma) {
    // Sigma must be above zero, or the centre tap becomes 0 / 0. The width grows with sigma and
    // never drops below three taps: sigma 3 gives k = 17, half = 8 and 17 taps; sigma 1 gives k =
    // 4, half = 2 and 5 taps.
    const int k = static_cast<int>(std::max(3.0f, 2 * ((sigma - 0.8f) / 0.3f + 1) + 1));
    const int half = k / 2;
    std::vector<float> w(std::size_t(2 * half + 1));
    float sum = 0;
    for (int i = -half; i <= half; ++i) {
        const float v = std::exp(-0.5f * (float(i) / sigma) * (float(i) / sigma));
        w[std::size_t(i + half)] = v;
        sum += v;
    }
    // Scaling the taps to a sum of 1 keeps flat areas at their own value after a blur.
    for (float& v : w)
        v /= sum;
    return w;
}

// A separable Gaussian blur of every channel; edge pixels repeat. Rows are
// blurred across into a ring of as many rows as the kernel has taps, and
// each output row sums its ring rows: both loops run along whole rows.
template <class T> Plane<T> blur(const Plane<T>& in, float sigma) {
    // An empty picture has no edge pixel to repeat, and the clamps below would get an upper bound
    // of -1.
    if (in.w == 0 || in.h == 0)
        return in;
    const auto k = gaussian(sigma);
    const int taps = int(k.size()), half = taps / 2;
    const std::size_t ch = in.ch, row = std::size_t(in.w) * ch;
    // One source row with `half` copies of its edge pixel on either side, so the summing loop
    // needs no bounds test for each sample.
    std::vector<float> padded((std::size_t(in.w) + 2 * std::size_t(half)) * ch);
    std::vector<std::vector<float>> ring(std::size_t(taps), std::vector<float>(row, 0.0f));
    const auto across = [&](std::uint32_t y, std::vector<float>& dst) {
        const T* src = in.px.data() + std::size_t(y) * row;
        for (int x = -half; x < int(in.w) + half; ++x) {
            const T* p = src + std::size_t(std::clamp(x, 0, int(in.w) - 1)) * ch;
            float* q = padded.data() + std::size_t(x + half) * ch;
            for (std::size_t c = 0; c < ch; ++c)
                q[c] = p[c];
        }
        std::fill(dst.begin(), dst.end(), 0.0f);
        // Tap t reads the padded row t pixels further on, so output pixel x gathers source pixels
        // x - half to x + half. Going tap by tap keeps the inner loop a plain run over the row.
        for (int t = 0; t < taps; ++t) {
            const float wt = k[std::size_t(t)];
            const float* from = padded.data() + std::size_t(t) * ch;
            float* to = dst.data();
            for (std::size_t i = 0; i < row; ++i)
                to[i] += wt * from[i];
        }
    };
    Plane<T> out{in.w, in.h, std::vector<T>(in.px.size()), in.ch};
    const int H = int(in.h);
    // Ring slot of source row r (clamped into the picture).
    std::vector<int> slot_row(std::size_t(taps), -1);
    std::vector<float> acc(row);
    for (int y = 0; y < H; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int t = -half; t <= half; ++t) {
            const int r = std::clamp(y + t, 0, H - 1);
            // The window spans at most `taps` consecutive rows, so no two of them share a slot and
            // each source row is blurred across only once. With 5 taps, y = 3 needs rows 1 to 5,
            // and row 5 takes slot 0 from row 0, which is no longer needed.
            const std::size_t slot = std::size_t(r % taps);
            if (slot_row[slot] != r) {
                across(std::uint32_t(r), ring[slot]);
                slot_row[slot] = r;
            }
            const float wt = k[std::size_t(t + half)];
            const float* from = ring[slot].data();
            for (std::size_t i = 0; i < row; ++i)
                acc[i] += wt * from[i];
        }
        T* dst = out.px.data() + std::size_t(y) * row;
        // Adding 0.5 before the cast, which truncates, rounds to the nearest value; the clamp
        // comes first because converting an out-of-range float is undefined.
        for (std::size_t i = 0; i < row; ++i)
            dst[i] = static_cast<T>(std::clamp(acc[i] + 0.5f, 0.0f, float(Plane<T>::MAX)));
    }
    return out;
}

// Unsharp mask: a channel further than the threshold from its blurred value
// gets the difference added once more.
template <class T> Plane<T> unsharp(const Plane<T>& in, float sigma, int threshold) {
    Plane<T> soft = blur(in, sigma);
    Plane<T> out = in;
    for (std::size_t i = 0; i < out.px.size(); ++i) {
        // With threshold 2, a sample of 100 whose blurred value is 90 becomes 110, while one
        // blurred to 98 stays at 100. This leaves faint noise alone. The comparison reads `in`, so
        // samples already changed do not affect later ones.
        const int v = in.px[i], diff = v - soft.px[i];
        if (std::abs(diff) > threshold)
            out.px[i] = static_cast<T>(std::clamp(v + diff, 0, int(Plane<T>::MAX)));
    }
    return out;
}

// Every colour channel from the channel's maximum down; alpha stays.
template <class T> Plane<T> invert(Plane<T> im) {
    // Three for RGB and RGBA, one for grey and grey with alpha, so an alpha channel, which comes
    // last in a pixel, is skipped.
    const std::size_t colours = im.ch >= 3 ? 3 : 1;
    for (std::size_t i = 0; i < im.px.size(); i += im.ch)
        for (std::size_t c = 0; c < colours; ++c)
            im.px[i + c] = static_cast<T>(Plane<T>::MAX - im.px[i + c]);
    return im;
}

void brightness(Rgba& im, float b) {
    // Turns -100..100 into an offset of up to about 255 either way, cut toward zero: 10 gives 25.5
    // and so 25, and 0.3 changes nothing.
    const int off = static_cast<int>(std::trunc(b * 2.55f));
    for (std::size_t i = 0; i < im.px.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            im.px[i + c] = static_cast<std::uint8_t>(std::clamp(im.px[i + c] + off, 0, 255));
}

// Contrast scales every channel about the middle, alpha included.
void contrast(Rgba& im, float c) {
    // The squared factor runs from 0 at -100 through 1 at 0 to 4 at 100. At 100 a sample of 150
    // becomes 217 and one of 90 falls to 0; at -100 everything lands on 127.
    const double f = ((100.0 + c) / 100.0) * ((100.0 + c) / 100.0);
    // The result depends on the sample value alone, so 256 entries replace the arithmetic for each
    // sample.
    std::uint8_t lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<std::uint8_t>(std::clamp(((v / 255.0 - 0.5) * f + 0.5) * 255.0, 0.0, 255.0));
    for (auto& v : im.px)
        v = lut[v];
}

// Fractions are dropped, not rounded: 99.9 becomes 99.
std::uint8_t clamp_trunc(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// The factor f matters only in the last branch, which also takes any mode name not listed before
// it. Alpha is left as it is.
void colour_mode(Rgba& im, std::string_view mode, double f) {
    for (std::size_t i = 0; i < im.px.size(); i += 4) {
        std::uint8_t* p = im.px.data() + i;
        const double r = p[0], g = p[1], b = p[2];
        // The weights add up to 1, so y stays within 0..255.
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        double nr, ng, nb;
        if (mode == "grayscale") {
            nr = ng = nb = y;
        } else if (mode == "sepia") {
            // The red and green rows add up to more than 1, so bright pixels are cut at 255; white
            // comes out as 255, 255, 238.
            nr = std::min(0.393 * r + 0.769 * g + 0.189 * b, 255.0);
            ng = std::min(0.349 * r + 0.686 * g + 0.168 * b, 255.0);
            nb = std::min(0.272 * r + 0.534 * g + 0.131 * b, 255.0);
        } else if (mode == "washout") {
            // Squeezes 0..255 into the top 35 percent of the range: black becomes 165 and white
            // stays at about 255.
            nr = r * 0.35 + 165.75, ng = g * 0.35 + 165.75, nb = b * 0.35 + 165.75;
        } else if (mode == "blackAndWhite") {
            nr = ng = nb = y > 127 ? 255 : 0;
        } else if (mode == "tint") {
            // Colours now depend on brightness only: black becomes 23, 36, 87 and white 176, 189,
            // 240.
            const double t = 0.6 * y;
            nr = t + 23.6, ng = t + 36.4, nb = t + 87.6;
        } else {
            // Moves each channel along the line through its grey value: f = 0 gives plain grey,
            // and f = 2 doubles the distance from grey, with clamp_trunc cutting what leaves the
            // range.
            nr = y + (r - y) * f, ng = y + (g - y) * f, nb = y + (b - y) * f;
        }
        p[0] = clamp_trunc(nr), p[1] = clamp_trunc(ng), p[2] = clamp_trunc(nb);
    }
}

// Clears the region of the top-left colour that touches the border, span by
// span, each pixel visited at most once as a span member.
void remove_background(Rgba& im, int tol) {
    // Without pixels there is no reference colour, and im.h - 1 below would wrap around.
    if (im.w == 0 || im.h == 0)
        return;
    const std::uint8_t* ref = im.at(0, 0);
    // Copied out as ints so that the differences below can go negative. Only alpha is written
    // later, so matching gives the same answer throughout the fill.
    const int r0 = ref[0], g0 = ref[1], b0 = ref[2];
    const auto matches = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = im.at(x, y);
        // The largest single channel difference decides, and alpha is ignored. With a white
        // reference and tolerance 30, (230, 240, 250) matches at 25 and (220, 255, 255) does not
        // at 35.
        return std::max({std::abs(p[0] - r0), std::abs(p[1] - g0), std::abs(p[2] - b0)}) <= tol;
    };
    // Marks cleared pixels only; a pixel that does not match is simply tested again if it is
    // reached again.
    std::vector<bool> seen(std::size_t(im.w) * im.h);
    const auto visited = [&](std::uint32_t x, std::uint32_t y) { return seen[std::size_t(y) * im.w + x]; };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    // Every border pixel is a seed, so background cut off from the top-left corner is cleared as
    // long as it reaches an edge. A matching area fully enclosed by other colours stays. Corners
    // go in more than once, which the visited test absorbs.
    for (std::uint32_t x = 0; x < im.w; ++x) {
        stack.push_back({x, 0});
        stack.push_back({x, im.h - 1});
    }
    for (std::uint32_t y = 0; y < im.h; ++y) {
        stack.push_back({0, y});
        stack.push_back({im.w - 1, y});
    }
    while (!stack.empty()) {
        const auto [sx, sy] = stack.back();
        stack.pop_back();
        if (visited(sx, sy) || !matches(sx, sy))
            continue;
        // Grows the seed left and right into the longest unvisited matching run of its row.
        std::uint32_t l = sx, r = sx;
        while (l > 0 && !visited(l - 1, sy) && matches(l - 1, sy))
            --l;
        while (r + 1 < im.w && !visited(r + 1, sy) && matches(r + 1, sy))
            ++r;
        for (std::uint32_t x = l; x <= r; ++x) {
            seen[std::size_t(sy) * im.w + x] = true;
            im.at(x, sy)[3] = 0;
        }
        // The rows above and below are searched only between l and r, so the fill spreads through
        // shared sides, not across diagonals.
        for (int dy : {-1, 1}) {
            if ((dy < 0 && sy == 0) || (dy > 0 && sy + 1 >= im.h))
                continue;
            const std::uint32_t ny = std::uint32_t(int(sy) + dy);
            // One seed for each matching run is enough, since the run grows to its full width when
            // popped: matches at x = 3, 4, 5 and 8 push only 3 and 8. This keeps the stack small.
            bool in_run = false;
            for (std::uint32_t x = l; x <= r; ++x) {
                const bool ok = !visited(x, ny) && matches(x, ny);
                if (ok && !in_run)
                    stack.push_back({x, ny});
                in_run = ok;
            }
        }
    }
}

double lanczos3(double x) {
    x = std::fabs(x);
    // The limit of the formula at 0 is 1; computing it there would divide 0 by 0.
    if (x < 1e-9)
        return 1;
    if (x >= 3)
        return 0;
    const double px = M_PI * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One axis of a Lanczos resample (radius 3, widened when shrinking).
template <class T> Plane<T> resample_axis(const Plane<T>& in, std::uint32_t nw, std::uint32_t nh, bool horizontal) {
    const unsigned ch = in.ch;
    Plane<T> out{nw, nh, std::vector<T>(std::size_t(nw) * nh * ch), ch};
    const std::uint32_t src_n = horizontal ? in.w : in.h, dst_n = horizontal ? nw : nh;
    // When shrinking, the kernel widens by the scale so that every source sample counts and fine
    // detail does not alias. From 1200 to 300 samples the scale is 4 and the support 12 on each
    // side; when enlarging it stays 3.
    const double scale = double(src_n) / dst_n, support = 3 * std::max(scale, 1.0);
    const double fscale = std::max(scale, 1.0);
    for (std::uint32_t d = 0; d < dst_n; ++d) {
        // Positions are measured between pixel centres: at scale 4 output sample 0 centres on 2.0,
        // midway between the centres of source samples 1 and 2.
        const double centre = (d + 0.5) * scale;
        // Taps outside the picture are dropped, not repeated; dividing by the sum of the remaining
        // weights makes up for them.
        const long lo = std::max(0L, long(std::floor(centre - support)));
        const long hi = std::min(long(src_n) - 1, long(std::ceil(centre + support)));
        std::vector<double> w;
        double sum = 0;
        for (long s = lo; s <= hi; ++s) {
            const double v = lanczos3((s + 0.5 - centre) / fscale);
            w.push_back(v);
            sum += v;
        }
        if (sum == 0)
            sum = 1;
        // The weights depend only on d, so one set serves the whole output column or row.
        const std::uint32_t other = horizontal ? nh : nw;
        for (std::uint32_t o = 0; o < other; ++o) {
            double acc[4] = {0, 0, 0, 0};
            for (long s = lo; s <= hi; ++s) {
                const T* p = horizontal ? in.at(std::uint32_t(s), o) : in.at(o, std::uint32_t(s));
                const double wt = w[std::size_t(s - lo)];
                for (unsigned c = 0; c < ch; ++c)
                    acc[c] += wt * p[c];
            }
            T* q = horizontal ? out.at(d, o) : out.at(o, d);
            // The kernel has negative lobes, so sharp edges can overshoot the sample range; the
            // value is rounded and clamped before the cast.
            for (unsigned c = 0; c < ch; ++c)
                q[c] = static_cast<T>(std::clamp(std::lround(acc[c] / sum), 0L, long(Plane<T>::MAX)));
        }
    }
    return out;
}

template <class T> Plane<T> resize(const Plane<T>& in, std::uint32_t nw, std::uint32_t nh) {
    // Width first at the old height, then height. Splitting the axes costs two short sums for each
    // sample instead of a full two-dimensional one; the result between them is rounded to the
    // sample type.
    Plane<T> mid = resample_axis(in, nw, in.h, true);
    return resample_axis(mid, nw, nh, false);
}

Rgba nearest(const Rgba& in, std::uint32_t nw, std::uint32_t nh) {
    Rgba out{nw, nh, std::vector<std::uint8_t>(std::size_t(nw) * nh * 4)};
    for (std::uint32_t y = 0; y < nh; ++y)
        for (std::uint32_t x = 0; x < nw; ++x) {
            // The product is taken in 64 bits because x × width can exceed 32. Going from 10
            // columns to 3 picks columns 0, 3 and 6. The source must have at least one pixel, or
            // in.w - 1 wraps.
            const std::uint32_t sx = std::min(in.w - 1, std::uint32_t(std::uint64_t(x) * in.w / nw));
            const std::uint32_t sy = std::min(in.h - 1, std::uint32_t(std::uint64_t(y) * in.h / nh));
            std::memcpy(out.at(x, y), in.at(sx, sy), 4);
        }
    return out;
}

core_base::Result<Rgba, CmdError> blank_canvas(std::uint64_t w, std::uint64_t h,
                                               std::array<std::uint8_t, 4> colour) {
    // Each side is checked before the product, so w × h cannot overflow 64 bits. A canvas of
    // exactly the limit is accepted; 8193 × 8192 is refused.
    if (w == 0 || h == 0 || w > std::numeric_limits<std::uint32_t>::max() ||
        h > std::numeric_limits<std::uint32_t>::max() || w * h > LARGEST_CANVAS)
        return core_base::err(too_large());
    Rgba out{std::uint32_t(w), std::uint32_t(h), std::vector<std::uint8_t>(w * h * 4)};
    for (std::size_t i = 0; i < out.px.size(); i += 4)
        std::memcpy(out.px.data() + i, colour.data(), 4);
    return out;
}

// Porter–Duff source-over with straight alpha.
void composite(Rgba& dst, const Rgba& src, std::uint32_t ox, std::uint32_t oy) {
    for (std::uint32_t y = 0; y < src.h && y + oy < dst.h; ++y)
        for (std::uint32_t x = 0; x < src.w && x + ox < dst.w; ++x) {
            const std::uint8_t* s = src.at(x, y);
            std::uint8_t* d = dst.at(x + ox, y + oy);
            // An opaque source pixel replaces what is below it, which also skips the arithmetic
            // for most of an ordinary photo.
            if (s[3] == 255) {
                std::memcpy(d, s, 4);
                continue;
            }
            // Besides saving work, this keeps `a` above zero for the division below.
            if (s[3] == 0)
                continue;
            const double as = s[3] / 255.0, ad = d[3] / 255.0;
            // Over an opaque pixel `a` is 1: a source of 200 at alpha 128 over 100 gives 200 ×
            // 0.502 + 100 × 0.498, which is stored as 150.
            const double a = as + ad - as * ad;
            for (int c = 0; c < 3; ++c)
                d[c] = clamp_trunc((s[c] * as + d[c] * ad * (1 - as)) / a);
            d[3] = clamp_trunc(a * 255);
        }
}

core_base::Result<Rgba, CmdError> pad_picture(const Rgba& im, std::int64_t margin,
                                              std::array<std::uint8_t, 4> colour) {
    if (margin < 0)
        return core_base::err(too_large());
    // The margin is added on both sides, so 100 × 50 with margin 4 becomes 108 × 58. The sizes are
    // summed in 64 bits, and once the canvas is accepted the margin is known to fit the 32-bit
    // casts below.
    SEVO_TRY(Rgba canvas, blank_canvas(im.w + 2 * std::uint64_t(margin), im.h + 2 * std::uint64_t(margin), colour));
    composite(canvas, im, std::uint32_t(margin), std::uint32_t(margin));
    return canvas;
}

// Blurs a bar that covers positions o to o + w - 1, without drawing it: each output is the share
// of the kernel, centred on p, that falls on the bar. Deep inside a wide bar this is 1, and beyond
// the kernel's reach it is 0.
std::vector<float> shadow_profile(float sigma, std::size_t n, long o, long w) {
    const auto kernel = gaussian(sigma);
    const long K = long(kernel.size()), h = K / 2;
    // Running sums of the kernel, one entry longer than it, so the weight of taps lo to hi - 1 is
    // a single subtraction.
    std::vector<double> c(std::size_t(K + 1), 0);
    for (long j = 0; j < K; ++j)
        c[std::size_t(j + 1)] = c[std::size_t(j)] + kernel[std::size_t(j)];
    std::vector<float> out(n);
    for (std::size_t p = 0; p < n; ++p) {
        const long hi = std::clamp(o + w + h - long(p), 0L, K), lo = std::clamp(o + h - long(p), 0L, K);
        out[p] = float(c[std::size_t(hi)] - c[std::size_t(lo)]);
    }
    return out;
}

core_base::Result<Rgba, CmdError> render_style(const Rgba& im, std::string_view style) {
    const std::uint32_t W = im.w, H = im.h;
    // Margins follow the longer side, with a floor of 4 pixels: 1600 × 900 gives 40, while 100 ×
    // 80 would give 2 and gets 4.
    const std::int64_t m = std::max<std::int64_t>(std::max(W, H) / 40, 4);
    constexpr std::array<std::uint8_t, 4> white{255, 255, 255, 255}, dark{40, 40, 40, 255};
    if (style == "thickFrame") {
        // The white mat goes on first and the dark rim around it: 1600 × 900 with m = 40 gains 80
        // and then 20 on each side, ending at 1800 × 1100.
        SEVO_TRY(Rgba mat, pad_picture(im, 2 * m, white));
        return pad_picture(mat, m / 2, dark);
    }
    if (style == "shadow") {
        SEVO_TRY(Rgba canvas, blank_canvas(W + 2 * std::uint64_t(m), H + 2 * std::uint64_t(m), {0, 0, 0, 0}));
        const float sigma = float(m) / 2;
        const long o = long(m + m / 2);
        const auto px = shadow_profile(sigma, canvas.w, o, long(W));
        const auto py = shadow_profile(sigma, canvas.h, o, long(H));
        // A blurred rectangle is the product of its two one-dimensional profiles, so no
        // two-dimensional blur is run. Alpha peaks at about 90 where both profiles reach 1.
        for (std::uint32_t y = 0; y < canvas.h; ++y)
            for (std::uint32_t x = 0; x < canvas.w; ++x)
                canvas.at(x, y)[3] = static_cast<std::uint8_t>(std::min(std::trunc(px[x] * py[y] * 90.0f), 255.0f));
        composite(canvas, im, 0, 0);
        return canvas;
    }
    if (style == "rounded" || style == "softEdge") {
        Rgba out = im;
        const float shorter = float(std::min(W, H));
        // r is the corner radius and f the width in pixels over which alpha fades in. With a
        // shorter side of 100, rounded uses 12 and 1.5, softEdge 0 and 8.
        const float r = style == "rounded" ? 0.12f * shorter : 0;
        const float f = style == "rounded" ? 1.5f : std::max(0.08f * shorter, 2.0f);
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const float dy = std::max({r - cy, cy - (float(H) - r), 0.0f});
                const float dx = std::max({r - cx, cx - (float(W) - r), 0.0f});
                // d is the distance inward from the outline. dx and dy are both positive only in
                // the corner squares, where it is measured from the arc; elsewhere the nearest
                // straight edge counts. Outside the arc d is negative and alpha becomes 0.
                const float d = r > 0 && dy > 0 && dx > 0
                                    ? r - std::sqrt(dx * dx + dy * dy)
                                    : std::min({cx, float(W) - cx, cy, float(H) - cy});
                std::uint8_t& a = out.at(x, y)[3];
                // Scales the alpha already there, so transparent parts stay transparent. For
                // softEdge with f = 8, an opaque pixel in column 3 has d = 3.5 and ends at 111.
                a = static_cast<std::uint8_t>(std::min(std::trunc(a * std::clamp(d / f, 0.0f, 1.0f)), 255.0f));
            }
        return out;
    }
    // Any style name not handled above gets the plain white margin.
    return pad_picture(im, m, white);
}

Kept render_effect(Kept im, std::string_view effect) {
    if (effect == "blur")
        return std::visit([](const auto& p) -> Kept { return blur(p, 3); }, im);
    if (effect == "sharpen")
        return std::visit([](const auto& p) -> Kept { return unsharp(p, 2, 2); }, im);
    if (effect == "invert")
        return std::visit([](auto& p) -> Kept { return invert(std::move(p)); }, im);
    if (effect == "posterize") {
        Rgba out = to_rgba(std::move(im));
        // Keeps the top two bits, leaving the four levels 0, 85, 170 and 255: 100 becomes 85 and
        // 200 becomes 255.
        for (std::size_t i = 0; i < out.px.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                out.px[i + c] = std::uint8_t((out.px[i + c] >> 6) * 85);
        return out;
    }
    if (effect == "pixelate") {
        Rgba out = to_rgba(std::move(im));
        if (out.w == 0 || out.h == 0)
            return out;
        // Shrinks by 12 and blows up again without smoothing, so each block shows the colour of
        // one source pixel, not an average. 240 × 120 goes through 20 × 10; sides under 12 shrink
        // to a single pixel.
        const Rgba small = nearest(out, std::max(out.w / 12, 1u), std::max(out.h / 12, 1u));
        return nearest(small, out.w, out.h);
    }
    // An unknown effect name leaves the pixels as they are.
    return im;
}

} // namespace pixels

namespace fx {

using pixels::Kept;
using pixels::Rgba;

CmdError picture_unavailable(std::string text) { return CmdError{CmdError::Kind::Unavailable, std::move(text)}; }

// A correction as given, fractions kept, within -100..100.
float correction(const jsonkit::Value& args, std::string_view key) {
    // A missing value counts as 0, which the corrections treat as no change.
    const auto v = p::f32(args, key);
    return v ? std::clamp(*v, -100.0f, 100.0f) : 0.0f;
}

// The returned pointer leads into `keep`, so the caller must hold that vector for as long as it
// uses the picture.
core_base::Result<const Image*, CmdError> first_picture(const Session& s,
                                                        std::vector<objects::SelectedObject>& keep) {
    keep = objects::selected_all(s, 1);
    if (keep.empty())
        return core_base::err(picture_unavailable("no picture"));
    const Image* img = keep.front().object.as<Image>();
    if (!img)
        return core_base::err(picture_unavailable("not a picture"));
    return img;
}

// A picture with no recorded origin is its own original.
std::string original_of(const Session& s, const std::string& id) {
    auto it = s.picture_originals.find(id);
    return it == s.picture_originals.end() ? id : it->second;
}

core_base::Result<Kept, CmdError> decode_media(const Session& s, const std::string& id) {
    auto found = s.document.media.find(id);
    if (found == s.document.media.end() || !found->second)
        return core_base::err(CmdError::failed("picture data missing"));
    const auto& bytes = *found->second;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto decoded = pic::decode(view, pic::decode_budget);
    if (!decoded.ok()) {
        // Only a refusal for size gets the shared message; other refusals carry the decoder's own
        // text.
        if (decoded.error().kind == pic::Refusal::Kind::TooLarge)
            return core_base::err(pixels::too_large());
        return core_base::err(CmdError::failed("can't decode the picture: " + decoded.error().text()));
    }
    return pixels::kept_of(std::move(decoded.value()));
}

// The picture as a PNG in its own channels and bit depth.
core_base::Result<std::vector<std::uint8_t>, CmdError> encode(const Kept& im) {
    // The bit depth comes from the sample type and the byte count from the buffer, so the visitor
    // needs no case for each form.
    auto png = std::visit(
        [](const auto& p) {
            return scribola_render::encode_png(scribola_render::PngSamples{
                p.w, p.h, p.ch, unsigned(sizeof(p.px[0]) * 8), reinterpret_cast<const std::uint8_t*>(p.px.data()),
                p.px.size() * sizeof(p.px[0])});
        },
        im);
    if (!png)
        return core_base::err(CmdError::failed(png.error()));
    return std::move(png.value());
}

// Stores the drawn picture, remembers what it was first made from and points
// the selected picture at it.
CmdResult store_and_point(Session& s, const std::string& source, const Kept& im) {
    SEVO_TRY(auto png, encode(im));
    const std::string id = s.document.add_media(std::move(png), "png");
    // The origin is carried along a chain of edits: if B was made from A and C is now drawn from
    // B, C records A. The source's record is tried first, then that of the picture shown, and with
    // neither the shown picture becomes the origin.
    std::string origin = id;
    if (auto now = objects::selected_all(s, 1); !now.empty()) {
        const Image* img = now.front().object.as<Image>();
        const std::string current = img ? img->media : id;
        if (auto a = s.picture_originals.find(source); a != s.picture_originals.end())
            origin = a->second;
        else if (auto b = s.picture_originals.find(current); b != s.picture_originals.end())
            origin = b->second;
        else
            origin = current;
    }
    // emplace leaves an existing record for this id untouched.
    s.picture_originals.emplace(id, origin);
    return objects::edit_first_object(s, [&id](InlineObject& o) -> std::optional<CmdError> {
        if (auto* img = o.as<Image>())
            img->media = id;
        return std::nullopt;
    });
}

using Step = std::function<core_base::Result<Kept, CmdError>(Kept)>;

// The shared sequence of the pixel commands: from the original picture or the
// one shown now, through the step, stored as PNG.
CmdResult rerender_picture(Session& s, bool from_original, const Step& step) {
    std::vector<objects::SelectedObject> keep;
    SEVO_TRY(const Image* img, first_picture(s, keep));
    // Working from the original keeps repeated settings from piling up, but the result then lacks
    // earlier pixel edits. Commands that pass false build on what is shown. The id is copied
    // because it is still needed after the picture is repointed.
    const std::string source = from_original ? original_of(s, img->media) : img->media;
    // Decoding and the step come before any storing, so a failure in either returns with the
    // document unchanged.
    SEVO_TRY(Kept im, decode_media(s, source));
    SEVO_TRY(Kept done, step(std::move(im)));
    return store_and_point(s, source, done);
}

} // namespace fx

namespace handlers {

using namespace fx;

CmdResult picture_corrections(Session& s, const jsonkit::Value& args) {
    const float b = correction(args, "brightness"), c = correction(args, "contrast"),
                sh = correction(args, "sharpen");
    return rerender_picture(s, true, [=](Kept kept) -> core_base::Result<Kept, CmdError> {
        // The strength sets the blur radius: 50 sharpens with sigma 2 and 100 with sigma 3, while
        // -50 blurs with sigma 2 and -100 with sigma 4.
        const auto sharpen = [sh](const auto& p) -> Kept {
            if (sh > 0)
                return pixels::unsharp(p, sh / 50 + 1, 2);
            if (sh < 0)
                return pixels::blur(p, -sh / 25);
            return p;
        };
        // With brightness and contrast both 0 the picture never passes through 8-bit RGBA, so its
        // channels and depth survive.
        if (b == 0 && c == 0)
            return sh == 0 ? std::move(kept) : std::visit(sharpen, kept);
        // Brightness, then contrast, then sharpening: each clamps its result, so another order
        // would give other pixels.
        Rgba im = pixels::to_rgba(std::move(kept));
        if (b != 0)
            pixels::brightness(im, b);
        if (c != 0)
            pixels::contrast(im, c);
        return sharpen(im);
    });
}

CmdResult picture_color(Session& s, const jsonkit::Value& args) {
    const std::string mode(p::str(args, "mode").value_or("grayscale"));
    const auto sat = p::f32(args, "saturation");
    // A percentage: 150 becomes 1.5, and a missing value means 1. It has an effect only when the
    // mode is none of the named ones.
    const double f = sat ? double(*sat) / 100 : 1.0;
    return rerender_picture(s, true, [&](Kept kept) -> core_base::Result<Kept, CmdError> {
        Rgba im = pixels::to_rgba(std::move(kept));
        pixels::colour_mode(im, mode, f);
        return im;
    });
}

CmdResult picture_icon_color(Session& s, const jsonkit::Value& args) {
    const auto text = p::str(args, "color");
    const auto colour = text ? scribola_doc::props::Rgb::parse(*text) : std::nullopt;
    // Checked before any decoding, so a missing or unreadable colour changes nothing.
    if (!colour)
        return core_base::err(CmdError::bad_params("`color` (RRGGBB) is required"));
    return rerender_picture(s, false, [&](Kept kept) -> core_base::Result<Kept, CmdError> {
        Rgba im = pixels::to_rgba(std::move(kept));
        // Alpha is left alone, so the icon keeps its shape and soft edges while all its colours
        // become one.
        for (std::size_t i = 0; i < im.px.size(); i += 4) {
            im.px[i] = colour->r;
            im.px[i + 1] = colour->g;
            im.px[i + 2] = colour->b;
        }
        return im;
    });
}

CmdResult picture_transparency(Session& s, const jsonkit::Value& args) {
    const float pct = std::clamp(p::f32(args, "percent").value_or(50), 0.0f, 100.0f);
    return rerender_picture(s, true, [=](Kept kept) -> core_base::Result<Kept, CmdError> {
        Rgba im = pixels::to_rgba(std::move(kept));
        // Alpha is multiplied, not replaced: 25 percent takes 200 to 150, and clear pixels stay
        // clear.
        const double keep = 1 - pct / 100.0;
        for (std::size_t i = 3; i < im.px.size(); i += 4)
            im.px[i] = static_cast<std::uint8_t>(std::min(std::trunc(im.px[i] * keep), 255.0));
        return im;
    });
}

CmdResult picture_remove_background(Session& s, const jsonkit::Value& args) {
    // The same scale as a channel difference, 0 to 255; 30 applies when no tolerance is given.
    const int tol = static_cast<int>(std::clamp(p::f32(args, "tolerance").value_or(30), 0.0f, 255.0f));
    return rerender_picture(s, false, [=](Kept kept) -> core_base::Result<Kept, CmdError> {
        Rgba im = pixels::to_rgba(std::move(kept));
        pixels::remove_background(im, tol);
        return im;
    });
}

CmdResult picture_compress(Session& s, const jsonkit::Value& args) {
    double m = 1600;
    // A missing or negative value, or NaN, which fails the comparison, keeps the default of 1600.
    if (const auto v = p::f32(args, "maxPixels"); v && *v >= 0)
        m = std::trunc(double(*v));
    // This limits each side in pixels, not the pixel count, and a request of 0 becomes 32.
    const auto side = static_cast<std::uint32_t>(std::clamp(m, 32.0, 20000.0));
    return rerender_picture(s, false, [=](Kept kept) -> core_base::Result<Kept, CmdError> {
        return std::visit(
            [side](auto& im) -> Kept {
                // Pictures are never enlarged; one that already fits is still stored again as a
                // PNG.
                if (im.w <= side && im.h <= side)
                    return std::move(im);
                // The tighter side sets the ratio, which keeps the proportions: 4000 × 3000 with
                // side 1600 scales by 0.4 to 1600 × 1200. The lower bound of 1 below stops a very
                // thin picture from losing a side.
                const double ratio = std::min(double(side) / im.w, double(side) / im.h);
                const auto nw = static_cast<std::uint32_t>(std::max(std::round(im.w * ratio), 1.0));
                const auto nh = static_cast<std::uint32_t>(std::max(std::round(im.h * ratio), 1.0));
                return pixels::resize(im, nw, nh);
            },
            kept);
    });
}

namespace fx {

using Look = Session::PictureLook;
enum class LookPart { Effect, Style, Border };

// The look the picture shows now, or a fresh one on it as it shows.
Look look_of(const Session& s, const std::string& media) {
    if (auto it = s.picture_looks.find(media); it != s.picture_looks.end()) {
        const auto stored = s.document.media.find(media);
        // The ids matching is not enough: the stored data must be the very object this look was
        // rendered to, compared by address. If the id now holds other data, the remembered look
        // does not describe it.
        const bool same = stored != s.document.media.end() && stored->second && it->second.rendered &&
                          &*stored->second == &*it->second.rendered;
        if (same && s.document.media.count(it->second.base))
            return it->second;
    }
    // The picture as shown becomes the base, so later looks are drawn over it.
    return Look{media, std::nullopt, std::nullopt, std::nullopt, {}};
}

CmdResult change_look(Session& s, const std::function<void(Look&)>& change) {
    std::vector<objects::SelectedObject> keep;
    SEVO_TRY(const Image* img, first_picture(s, keep));
    // The change is made to the remembered settings and everything is drawn again from the base,
    // so switching one part does not stack on its earlier result.
    Look look = look_of(s, img->media);
    change(look);
    // With no part left there is nothing to draw, and the picture goes back to its base data.
    if (!look.effect && !look.style && !look.border) {
        const std::string base = look.base;
        return objects::edit_first_object(s, [&base](InlineObject& o) -> std::optional<CmdError> {
            if (auto* i = o.as<Image>())
                i->media = base;
            return std::nullopt;
        });
    }
    SEVO_TRY(Kept im, decode_media(s, look.base));
    // The order is fixed: effect on the bare picture, then style, then border outermost. Style and
    // border convert to 8-bit RGBA, so only a look with an effect alone can keep 16 bits.
    if (look.effect)
        im = pixels::render_effect(std::move(im), *look.effect);
    if (look.style) {
        SEVO_TRY(Rgba styled, pixels::render_style(pixels::to_rgba(std::move(im)), *look.style));
        im = std::move(styled);
    }
    if (look.border) {
        const auto& [c, w] = *look.border;
        SEVO_TRY(Rgba bordered, pixels::pad_picture(pixels::to_rgba(std::move(im)), w, {c.r, c.g, c.b, 255}));
        im = std::move(bordered);
    }
    SEVO_TRY(auto done, store_and_point(s, look.base, im));
    // The selection is read again because the picture now carries a new media id, and the look is
    // filed under that one.
    if (auto now = objects::selected_all(s, 1); !now.empty())
        if (const Image* shown = now.front().object.as<Image>()) {
            // Kept so that look_of can tell whether this id still holds the data drawn here.
            look.rendered = s.document.media[shown->media];
            s.picture_looks[shown->media] = std::move(look);
        }
    return done;
}

} // namespace fx

using fx::change_look;
using fx::Look;

CmdResult picture_effects(Session& s, const jsonkit::Value& args) {
    const std::string effect(args.is_object() ? p::str(args, "effect").value_or("blur") : "blur");
    return change_look(s, [&](Look& l) {
        // "none" removes only the effect; a style or border stays and is drawn again.
        if (effect == "none")
            l.effect.reset();
        else
            l.effect = effect;
    });
}

CmdResult picture_style(Session& s, const jsonkit::Value& args) {
    const std::string style(args.is_object() ? p::str(args, "style").value_or("simpleFrame") : "simpleFrame");
    return change_look(s, [&](Look& l) {
        l.style = style;
        // Choosing a style drops the border, while a border set afterwards goes around the style.
        l.border.reset();
    });
}

CmdResult picture_border(Session& s, const jsonkit::Value& args) {
    scribola_doc::props::Rgb colour{0, 0, 0};
    // Black and 4 pixels apply when a value is missing, and also when the colour cannot be parsed
    // or the width is negative.
    std::uint32_t width = 4;
    if (args.is_object()) {
        if (const auto t = p::str(args, "color"))
            if (const auto c = scribola_doc::props::Rgb::parse(*t))
                colour = *c;
        // Fractions are cut and the result held to 1..200: 2.9 gives 2 and 0 gives 1.
        if (const auto w = p::f32(args, "width"); w && *w >= 0)
            width = static_cast<std::uint32_t>(std::clamp(std::trunc(*w), 1.0f, 200.0f));
    }
    return change_look(s, [&](Look& l) { l.border = std::make_pair(colour, width); });
}

} // namespace handlers

namespace objects {

core_base::Result<InlineObject, CmdError> touch_object(Session& s, const scribola_doc::Pos& pos) {
    SEVO_TRY(auto para, s.document.para_mut(pos.story, pos.path));
    const InlineObject* o = para->object_at_mut(pos.off);
    if (!o)
        return core_base::err(CmdError::failed("object vanished"));
    // Copied before the paragraph is touched, so the caller gets the object as it was found and
    // holds no pointer into the document.
    InlineObject copy = *o;
    para->touch();
    return copy;
}

} // namespace objects

} // namespace scribola_engine::cmd
