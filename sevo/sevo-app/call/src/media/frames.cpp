// Camera frames to I420 (straight from the camera's own YUV where it has
// it, else through RGB, fitted and converted); I420 halved and shown as
// BGRA. Limited range throughout, so black stays black end to end.
#include "sevo_app/call/video.hpp"

#include "frames.hpp"

#include <turbojpeg.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace sevo_app::call::media {

namespace {

// Needed because valid YUV can lie outside RGB: Y 235 with V 240 gives a red of 434 in yuv_pixel,
// which becomes 255.
std::uint8_t rgb_byte(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

// C = Y − 16, D = U − 128, E = V − 128, integer BT.601 limited range.
void yuv_pixel(int y, int u, int v, std::uint8_t* rgb) {
    // The factors are scaled by 256 and the 128 rounds before the shift. Y 16 gives 128 >> 8 = 0
    // and Y 235 gives 65390 >> 8 = 255, with neutral chroma. Negative sums stay negative through
    // the shift and are clamped to 0.
    const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
    rgb[0] = rgb_byte((c + 409 * e) >> 8);
    rgb[1] = rgb_byte((c - 100 * d - 208 * e) >> 8);
    rgb[2] = rgb_byte((c + 516 * d) >> 8);
}

std::string frame_too_short() {
    return "the frame is shorter than its size";
}

// One JPEG frame's decompressor, its header read: the picture must be what
// the camera said, checked before any pixel buffer is made for it.
struct JpegFrame {
    // Owned here and destroyed once; a copy would destroy it a second time, hence the deleted
    // copying.
    tjhandle h = nullptr;
    // Borrowed from the caller's bytes, so it is valid only as long as they are.
    unsigned char* data = nullptr;
    unsigned long size = 0;
    int subsampling = 0, colourspace = 0;
    JpegFrame() = default;
    JpegFrame(const JpegFrame&) = delete;
    JpegFrame& operator=(const JpegFrame&) = delete;
    ~JpegFrame() {
        if (h) tjDestroy(h);
    }
};

// Returns the error text, or nothing on success. After a failure the decompressor stays in `f`,
// whose destructor frees it.
std::optional<std::string> open_jpeg(JpegFrame& f, std::span<const std::uint8_t> bytes, std::uint32_t width,
                                     std::uint32_t height) {
    f.h = tjInitDecompress();
    if (!f.h)
        return std::string("JPEG: no decompressor");
    int w = 0, h = 0;
    // Decompression only reads these bytes; const is dropped just to fit the field.
    f.data = const_cast<unsigned char*>(bytes.data());
    f.size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(f.h, f.data, f.size, &w, &h, &f.subsampling, &f.colourspace) != 0)
        return "JPEG: " + std::string(tjGetErrorStr2(f.h));
    // The callers size their buffers from width and height, so a JPEG of any other size must stop
    // here. The signs are tested first because the casts would turn a negative side into a large
    // number.
    if (w <= 0 || h <= 0 || std::uint32_t(w) != width || std::uint32_t(h) != height)
        return std::string("JPEG: its size is not the frame's");
    return std::nullopt;
}

core_base::Result<Rgb, std::string> jpeg_rgb(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                             std::uint32_t height) {
    JpegFrame tj;
    if (auto bad = open_jpeg(tj, bytes, width, height))
        return core_base::err(std::move(*bad));
    const int w = int(width), h = int(height);
    auto* data = tj.data;
    Rgb out;
    out.width = width;
    out.height = height;
    out.bytes.resize(std::size_t(width) * height * 3);
    // Pitch 0 means rows of w × 3 bytes without padding, just as `out` is sized.
    // TJFLAG_STOPONWARNING turns a damaged or cut-off JPEG into an error instead of a partly
    // decoded picture.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(bytes.size()), out.bytes.data(), w, 0, h, TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0)
        return core_base::err("JPEG: " + std::string(tjGetErrorStr2(tj.h)));
    return out;
}

} // namespace

// Accepts landscape and portrait alike: one side may reach the long limit only while the other
// keeps to the short one. A zero side passes.
bool peer_size_ok(std::uint64_t width, std::uint64_t height) {
    return (width <= kMaxPeerLong && height <= kMaxPeerShort) || (width <= kMaxPeerShort && height <= kMaxPeerLong);
}

core_base::Result<Rgb, std::string> camera_rgb(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                               std::uint32_t height, Pixels pixels) {
    // Tested before any size is multiplied or any buffer made, so both sides are at least 1 from
    // here on.
    if (width == 0 || height == 0 || width > kMaxCameraSide || height > kMaxCameraSide)
        return core_base::err(std::string("the frame's size is out of range"));
    // Compressed data has no length that follows from its size in pixels, so it takes its own path
    // before the length checks below.
    if (pixels == Pixels::Mjpeg)
        return jpeg_rgb(bytes, width, height);
    const std::size_t px = std::size_t(width) * height;
    Rgb out;
    out.width = width;
    out.height = height;
    switch (pixels) {
    case Pixels::Yuyv: {
        // Y0 U Y1 V for each pair of pixels; an odd width ends on a whole
        // pair whose second pixel is left out.
        const std::size_t row = std::size_t(width + 1) / 2 * 4;
        // Only a shortage is an error; bytes after the last row are ignored. A width of 5 takes
        // three pairs, so 12 bytes a row.
        if (bytes.size() < row * height)
            return core_base::err(frame_too_short());
        out.bytes.resize(px * 3);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* s = bytes.data() + y * row;
            std::uint8_t* d = out.bytes.data() + std::size_t(y) * width * 3;
            for (std::uint32_t x = 0; x < width; ++x) {
                // Pixels 2 and 3 both point at byte 4 of the row: the first takes its Y from p[0],
                // the second from p[2], and they share U and V.
                const std::uint8_t* p = s + (x / 2) * 4;
                yuv_pixel(x % 2 == 0 ? p[0] : p[2], p[1], p[3], d + x * 3);
            }
        }
        return out;
    }
    case Pixels::Nv12: {
        // Chroma sides are rounded up so that an odd last column or row keeps its sample. A 5 × 3
        // frame needs 15 bytes of Y and 3 × 2 × 2 of UV, 27 in all.
        const std::size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
        if (bytes.size() < px + cw * ch * 2)
            return core_base::err(frame_too_short());
        out.bytes.resize(px * 3);
        const std::uint8_t* uv = bytes.data() + px;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* ys = bytes.data() + std::size_t(y) * width;
            // Rows 0 and 1 share the first chroma row, rows 2 and 3 the second; each row holds cw
            // pairs of U and V.
            const std::uint8_t* uvs = uv + (y / 2) * cw * 2;
            std::uint8_t* d = out.bytes.data() + std::size_t(y) * width * 3;
            for (std::uint32_t x = 0; x < width; ++x)
                yuv_pixel(ys[x], uvs[(x / 2) * 2], uvs[(x / 2) * 2 + 1], d + x * 3);
        }
        return out;
    }
    case Pixels::Gray:
        if (bytes.size() < px)
            return core_base::err(frame_too_short());
        out.bytes.resize(px * 3);
        for (std::size_t i = 0; i < px; ++i)
            std::memset(out.bytes.data() + i * 3, bytes[i], 3);
        return out;
    case Pixels::RawRgb:
    case Pixels::RawBgr:
        if (bytes.size() < px * 3)
            return core_base::err(frame_too_short());
        // Copies exactly the picture and leaves out trailing bytes; BGR then has its first and
        // third byte swapped in place.
        out.bytes.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(px * 3));
        if (pixels == Pixels::RawBgr)
            for (std::size_t i = 0; i < px; ++i)
                std::swap(out.bytes[i * 3], out.bytes[i * 3 + 2]);
        return out;
    case Pixels::Mjpeg: break;
    }
    return core_base::err(std::string("unknown pixel format"));
}

namespace {

// Full-range JPEG samples to the limited range the rest of the road uses.
struct RangeTables {
    std::array<std::uint8_t, 256> luma{}, chroma{};
    RangeTables() {
        for (int i = 0; i < 256; ++i) {
            // Maps 0 to 16 and 255 to 16 + 219 = 235; the 127 rounds to the nearest step.
            luma[std::size_t(i)] = std::uint8_t(16 + (i * 219 + 127) / 255);
            // Scales the distance from 128, so neutral stays neutral: 0 becomes 16 and 255 becomes
            // 240. Integer division cuts towards zero, so the rounding term must take the sign of
            // the distance.
            chroma[std::size_t(i)] = std::uint8_t(128 + ((i - 128) * 224 + (i >= 128 ? 127 : -127)) / 255);
        }
    }
};

// Built at the first call, which the language makes safe between threads, and only read
// afterwards.
const RangeTables& range_tables() {
    static const RangeTables tables;
    return tables;
}

// The one buffer holds Y, then U, then V, without padding and filled with zeros. 1280 × 720 takes
// 921600 + 2 × 230400 = 1382400 bytes.
I420 i420_of(std::uint32_t width, std::uint32_t height) {
    I420 out;
    out.width = width;
    out.height = height;
    out.bytes.resize(std::size_t(width) * height + 2 * std::size_t((width + 1) / 2) * ((height + 1) / 2));
    return out;
}

// The JPEG's own planes when its chroma is halved across (4:2:0, 4:2:2):
// no RGB is made. Nothing when it has another sampling.
core_base::Result<std::optional<I420>, std::string> jpeg_i420(std::span<const std::uint8_t> bytes,
                                                              std::uint32_t width, std::uint32_t height) {
    JpegFrame tj;
    if (auto bad = open_jpeg(tj, bytes, width, height))
        return core_base::err(std::move(*bad));
    const int w = int(width), h = int(height), subsampling = tj.subsampling, colourspace = tj.colourspace;
    auto* data = tj.data;
    // An empty optional is no error: it tells camera_i420 to go through RGB. Errors are kept for
    // frames that cannot be decoded at all.
    if (colourspace != TJCS_YCbCr || (subsampling != TJSAMP_420 && subsampling != TJSAMP_422))
        return std::optional<I420>{};
    I420 out = i420_of(width, height);
    const std::size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::uint8_t* Y = out.bytes.data();
    std::uint8_t* U = Y + std::size_t(width) * height;
    std::uint8_t* V = U + cw * ch;
    // 4:2:2 has a chroma row for every row: decoded aside, then averaged
    // in pairs of rows.
    std::vector<std::uint8_t> tall;
    unsigned char* planes[3] = {Y, U, V};
    int strides[3] = {int(width), int(cw), int(cw)};
    // Y still goes straight into `out`; only the chroma is sent aside, U into the first half of
    // `tall` and V into the second, each with `height` rows.
    if (subsampling == TJSAMP_422) {
        tall.resize(cw * height * 2);
        planes[1] = tall.data();
        planes[2] = tall.data() + cw * height;
    }
    // Writes the samples as the JPEG stores them, neither enlarging the chroma nor converting
    // colours. The strides equal the plane widths, so the planes lie in `out` without gaps.
    if (tjDecompressToYUVPlanes(tj.h, data, static_cast<unsigned long>(bytes.size()), planes, w, strides, h,
                                TJFLAG_STOPONWARNING) != 0)
        return core_base::err("JPEG: " + std::string(tjGetErrorStr2(tj.h)));
    if (subsampling == TJSAMP_422)
        for (int c = 0; c < 2; ++c) {
            const std::uint8_t* src = planes[1 + c];
            std::uint8_t* dst = c == 0 ? U : V;
            for (std::size_t y = 0; y < ch; ++y) {
                const std::uint8_t* a = src + 2 * y * cw;
                // With an odd height the last row has no partner and is averaged with itself: at
                // height 5, y = 2 would need row 5, so `b` is `a` and the value stays the same.
                const std::uint8_t* b = 2 * y + 1 < height ? a + cw : a;
                for (std::size_t x = 0; x < cw; ++x)
                    dst[y * cw + x] = std::uint8_t((a[x] + b[x] + 1) / 2);
            }
        }
    // The range is narrowed last, after the rows were averaged, so each stored sample passes
    // through a table exactly once.
    const RangeTables& t = range_tables();
    for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i)
        Y[i] = t.luma[Y[i]];
    // V follows U directly, so one run over 2 × cw × ch bytes covers both planes.
    for (std::size_t i = 0; i < 2 * cw * ch; ++i)
        U[i] = t.chroma[U[i]];
    return std::optional<I420>{std::move(out)};
}

} // namespace

core_base::Result<I420, std::string> camera_i420(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                                 std::uint32_t height, Pixels pixels) {
    if (width == 0 || height == 0 || width > kMaxCameraSide || height > kMaxCameraSide)
        return core_base::err(std::string("the frame's size is out of range"));
    const std::size_t px = std::size_t(width) * height, cw = (width + 1) / 2, ch = (height + 1) / 2;
    // Formats that already hold Y or YUV return from their case; a `break` leads to the way
    // through RGB at the end. YUYV and NV12 samples are copied without the range tables, being
    // taken as limited range just as yuv_pixel takes them.
    switch (pixels) {
    case Pixels::Yuyv: {
        const std::size_t row = cw * 4;
        if (bytes.size() < row * height)
            return core_base::err(frame_too_short());
        I420 out = i420_of(width, height);
        std::uint8_t* Y = out.bytes.data();
        std::uint8_t* U = Y + px;
        std::uint8_t* V = U + cw * ch;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* s = bytes.data() + y * row;
            std::uint8_t* d = Y + std::size_t(y) * width;
            // Whole pairs only: at width 5 this writes columns 0 to 3, and the line after the loop
            // takes column 4 from byte 8, leaving out the pair's second Y.
            for (std::uint32_t x = 0; x + 1 < width; x += 2) {
                d[x] = s[x * 2];
                d[x + 1] = s[x * 2 + 2];
            }
            if (width % 2 == 1)
                d[width - 1] = s[(width - 1) * 2];
        }
        // Each chroma sample is the mean of the pair's two rows.
        for (std::size_t y = 0; y < ch; ++y) {
            const std::uint8_t* a = bytes.data() + 2 * y * row;
            // The last row of an odd height stands in for its missing partner, so nothing past the
            // frame is read.
            const std::uint8_t* b = 2 * y + 1 < height ? a + row : a;
            for (std::size_t x = 0; x < cw; ++x) {
                // Byte 1 of each group of four is U and byte 3 is V. The added 1 rounds halves up:
                // 100 and 101 give 101.
                U[y * cw + x] = std::uint8_t((a[x * 4 + 1] + b[x * 4 + 1] + 1) / 2);
                V[y * cw + x] = std::uint8_t((a[x * 4 + 3] + b[x * 4 + 3] + 1) / 2);
            }
        }
        return out;
    }
    case Pixels::Nv12: {
        if (bytes.size() < px + cw * ch * 2)
            return core_base::err(frame_too_short());
        I420 out = i420_of(width, height);
        std::uint8_t* Y = out.bytes.data();
        std::uint8_t* U = Y + px;
        std::uint8_t* V = U + cw * ch;
        std::memcpy(Y, bytes.data(), px);
        const std::uint8_t* uv = bytes.data() + px;
        // I420 keeps U and V in separate planes, so the interleaved pairs are split; their
        // resolution is already right.
        for (std::size_t i = 0; i < cw * ch; ++i) {
            U[i] = uv[i * 2];
            V[i] = uv[i * 2 + 1];
        }
        return out;
    }
    case Pixels::Gray: {
        if (bytes.size() < px)
            return core_base::err(frame_too_short());
        I420 out = i420_of(width, height);
        // Grey samples are taken as full range, so they pass the luma table: 0 becomes 16 and 255
        // becomes 235.
        const RangeTables& t = range_tables();
        for (std::size_t i = 0; i < px; ++i)
            out.bytes[i] = t.luma[bytes[i]];
        // 128 is chroma without colour; the zeros left by i420_of would tint the picture.
        std::memset(out.bytes.data() + px, 128, 2 * cw * ch);
        return out;
    }
    case Pixels::Mjpeg: {
        // Three outcomes: an error ends here, finished planes are returned, and an empty optional
        // goes on to the RGB path below.
        auto planes = jpeg_i420(bytes, width, height);
        if (!planes)
            return core_base::err(std::move(planes.error()));
        if (*planes)
            return std::move(**planes);
        break;
    }
    case Pixels::RawRgb:
    case Pixels::RawBgr: break;
    }
    auto rgb = camera_rgb(bytes, width, height, pixels);
    if (!rgb)
        return core_base::err(std::move(rgb.error()));
    return rgb_to_i420(*rgb);
}

Rgb fit_720p(Rgb picture) {
    const std::uint32_t W = picture.width, H = picture.height;
    // Small pictures are never enlarged.
    if (W <= 1280 && H <= 720)
        return picture;
    // The larger ratio makes both sides fit and keeps the proportions: 1440 × 1440 gives
    // max(1.125, 2) = 2 and so 720 × 720. Clearing the lowest bit makes the sides even, as halved
    // chroma wants them.
    const float k = std::max(float(W) / 1280.0f, float(H) / 720.0f);
    const std::uint32_t w = std::uint32_t(float(W) / k) & ~1u, h = std::uint32_t(float(H) / k) & ~1u;
    // A very thin picture can shrink to a side of 0, which span_of would divide by; it is returned
    // as it came.
    if (w == 0 || h == 0)
        return picture;
    // Each output pixel spans source columns [x0[x], x1[x]) and rows
    // [y0, y1): the floor of its start, the ceiling of its end, at least one.
    const auto span_of = [](std::uint32_t i, std::uint32_t src, std::uint32_t dst) {
        // From 1920 to 1280 columns, output 0 covers [0, 2) and output 1 covers [1, 3): neighbours
        // may share a source column. The products are 64-bit so that they cannot overflow.
        const std::uint32_t a = std::uint32_t(std::uint64_t(i) * src / dst);
        const std::uint32_t e = std::uint32_t((std::uint64_t(i + 1) * src + dst - 1) / dst);
        return std::pair{a, std::max(std::min(src, e), a + 1)};
    };
    // The column spans are the same for every row, so they are worked out once.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cols(w);
    for (std::uint32_t x = 0; x < w; ++x)
        cols[x] = span_of(x, W, w);
    Rgb out;
    out.width = w;
    out.height = h;
    out.bytes.resize(std::size_t(w) * h * 3);
    // Holds one sum per source column and channel over the rows of the current output row. Adding
    // the rows first means that columns shared by two output pixels are not summed down twice.
    std::vector<std::uint32_t> sums(std::size_t(W) * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        const auto [y0, y1] = span_of(y, H, h);
        std::fill(sums.begin(), sums.end(), 0u);
        for (std::uint32_t sy = y0; sy < y1; ++sy) {
            const std::uint8_t* row = picture.bytes.data() + std::size_t(sy) * W * 3;
            for (std::size_t i = 0; i < std::size_t(W) * 3; ++i)
                sums[i] += row[i];
        }
        std::uint8_t* d = out.bytes.data() + std::size_t(y) * w * 3;
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto [x0, x1] = cols[x];
            // Spans are at least one wide, so `n` is never 0. Where two columns and two rows meet,
            // it is 4 and the pixel is their mean, cut down to a whole number.
            const std::uint32_t n = (x1 - x0) * (y1 - y0);
            for (int c = 0; c < 3; ++c) {
                std::uint32_t s = 0;
                for (std::uint32_t sx = x0; sx < x1; ++sx)
                    s += sums[std::size_t(sx) * 3 + c];
                d[x * 3 + c] = std::uint8_t(s / n);
            }
        }
    }
    return out;
}

I420 rgb_to_i420(const Rgb& p) {
    const std::uint32_t w = p.width, h = p.height;
    const std::uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    I420 out;
    out.width = w;
    out.height = h;
    out.bytes.resize(std::size_t(w) * h + 2 * std::size_t(cw) * ch);
    // Too few bytes give a zero-filled frame of the stated size, so the buffer's length matches
    // its width and height either way.
    if (p.bytes.size() < std::size_t(w) * h * 3)
        return out;
    std::uint8_t* Y = out.bytes.data();
    std::uint8_t* U = Y + std::size_t(w) * h;
    std::uint8_t* V = U + std::size_t(cw) * ch;
    const std::uint8_t* s = p.bytes.data();
    for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i) {
        // White gives 255 × 0.859 + 16 = 235.045, stored as 235, and black gives 16: the limited
        // range.
        const float y = 0.257f * s[i * 3] + 0.504f * s[i * 3 + 1] + 0.098f * s[i * 3 + 2] + 16.0f;
        Y[i] = std::uint8_t(std::min(y, 255.0f));
    }
    for (std::uint32_t by = 0; by < ch; ++by) {
        // At an odd side the last block has a single row or column, and the mean is taken over the
        // pixels that exist: at width 5, block 2 has min(2, 1) = 1 column.
        const std::uint32_t rows = std::min(2u, h - by * 2);
        for (std::uint32_t bx = 0; bx < cw; ++bx) {
            const std::uint32_t cols = std::min(2u, w - bx * 2);
            float r = 0, g = 0, b = 0;
            for (std::uint32_t dy = 0; dy < rows; ++dy)
                for (std::uint32_t dx = 0; dx < cols; ++dx) {
                    const std::uint8_t* px = s + (std::size_t(by * 2 + dy) * w + bx * 2 + dx) * 3;
                    r += px[0];
                    g += px[1];
                    b += px[2];
                }
            const float n = float(rows * cols);
            r /= n;
            g /= n;
            b /= n;
            // The weights in each line add up to 0, so grey lands at about 128. Pure blue gives
            // 0.439 × 255 + 128 = 239.9, cut to 239.
            const float u = -0.148f * r - 0.291f * g + 0.439f * b + 128.0f;
            const float v = 0.439f * r - 0.368f * g - 0.071f * b + 128.0f;
            U[std::size_t(by) * cw + bx] = std::uint8_t(std::clamp(u, 0.0f, 255.0f));
            V[std::size_t(by) * cw + bx] = std::uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
    }
    return out;
}

namespace {

// `w` and `h` are the output's sides: the source must hold 2 × w columns and 2 × h rows. The added
// 2 rounds to nearest: 10, 11, 11 and 11 give 45 / 4 = 11.
void halve_plane(const std::uint8_t* src, std::size_t src_row, std::uint32_t w, std::uint32_t h, std::uint8_t* dst) {
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* a = src + std::size_t(y * 2) * src_row;
        const std::uint8_t* b = a + src_row;
        for (std::uint32_t x = 0; x < w; ++x)
            dst[std::size_t(y) * w + x] = std::uint8_t((a[x * 2] + a[x * 2 + 1] + b[x * 2] + b[x * 2 + 1] + 2) / 4);
    }
}

} // namespace

I420 halve(const I420& f) {
    const std::uint32_t w = f.width, h = f.height;
    I420 out;
    // Even sides make the new chroma exactly half of the luma: a width of 1282 gives 640, and w /
    // 4 = 320 chroma columns.
    out.width = (w / 2) & ~1u;
    out.height = (h / 2) & ~1u;
    const std::uint32_t cw = w / 4, ch = h / 4;
    const std::size_t src_cw = (w + 1) / 2, src_ch = (h + 1) / 2;
    out.bytes.resize(std::size_t(out.width) * out.height + 2 * std::size_t(cw) * ch);
    // A frame shorter than its size is not read; the result then has the halved size and holds
    // zeros.
    if (f.bytes.size() < std::size_t(w) * h + 2 * src_cw * src_ch)
        return out;
    // The chroma planes are read with rows of floor(w/2): the camera's
    // frames have even sides, where that is their row length.
    const std::uint8_t* u = f.bytes.data() + std::size_t(w) * h;
    const std::uint8_t* v = u + src_cw * src_ch;
    std::uint8_t* Y = out.bytes.data();
    halve_plane(f.bytes.data(), w, out.width, out.height, Y);
    halve_plane(u, w / 2, cw, ch, Y + std::size_t(out.width) * out.height);
    halve_plane(v, w / 2, cw, ch, Y + std::size_t(out.width) * out.height + std::size_t(cw) * ch);
    return out;
}

void planes_to_bgra(const std::uint8_t* Y, const std::uint8_t* U, const std::uint8_t* V, std::size_t y_stride,
                    std::size_t c_stride, std::uint32_t w, std::uint32_t h, bool mirror, std::uint8_t* out) {
    // Undoes the weights of rgb_to_i420: Y 16 gives 0 and Y 235 gives 219 × 1.164 = 254.9, cut to
    // 254.
    const float ky = 1.164f, kvr = 1.596f, kvg = -0.813f, kug = -0.391f, kub = 2.018f;
    const auto byte = [](float v) { return std::uint8_t(std::min(std::max(v, 0.0f), 255.0f)); };
#if defined(__SSE2__)
    const __m128 k16 = _mm_set1_ps(16.0f), k128 = _mm_set1_ps(128.0f);
    const __m128 mky = _mm_set1_ps(ky), mkvr = _mm_set1_ps(kvr), mkvg = _mm_set1_ps(kvg), mkug = _mm_set1_ps(kug),
                 mkub = _mm_set1_ps(kub);
    const __m128i opaque = _mm_set1_epi8(char(0xFF)), none = _mm_setzero_si128();
    // Cutting towards zero and then saturating to 0..255 in the packs gives
    // what clamping first and cutting after gives: the values stay far
    // inside the 16-bit range.
    const auto channel = [&](__m128 lo, __m128 hi) {
        // The second operand fills the upper eight bytes with zeros; only the lower eight, one for
        // each pixel, are used.
        return _mm_packus_epi16(_mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi)), none);
    };
    // Reads exactly four bytes, at any alignment, and widens them to four floats. With x + 8 <= w
    // the chroma reads end at x / 2 + 3, still inside the row.
    const auto four = [&](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), none);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, none));
    };
#endif
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* yr = Y + std::size_t(y) * y_stride;
        const std::uint8_t* ur = U + std::size_t(y / 2) * c_stride;
        const std::uint8_t* vr = V + std::size_t(y / 2) * c_stride;
        std::uint8_t* d = out + std::size_t(y) * w * 4;
        std::uint32_t x = 0;
#if defined(__SSE2__)
        // Eight pixels (four chroma samples) at a time: the same operations
        // in the same order as the plain loop below, four lanes wide, each
        // chroma term made once and given to its two pixels.
        for (; x + 8 <= w; x += 8) {
            const __m128 y_lo = four(yr + x), y_hi = four(yr + x + 4);
            const __m128 du = _mm_sub_ps(four(ur + x / 2), k128), dv = _mm_sub_ps(four(vr + x / 2), k128);
            const __m128 c0 = _mm_mul_ps(_mm_sub_ps(y_lo, k16), mky), c1 = _mm_mul_ps(_mm_sub_ps(y_hi, k16), mky);
            const __m128 rv = _mm_mul_ps(dv, mkvr), gv = _mm_mul_ps(dv, mkvg), gu = _mm_mul_ps(du, mkug),
                         bu = _mm_mul_ps(du, mkub);
            // Doubles the chroma across: lanes t0 t1 t2 t3 become t0 t0 t1 t1 for the first four
            // pixels and t2 t2 t3 t3 for the last four.
            const auto lo = [](__m128 t) { return _mm_unpacklo_ps(t, t); };
            const auto hi = [](__m128 t) { return _mm_unpackhi_ps(t, t); };
            const __m128i b = channel(_mm_add_ps(c0, lo(bu)), _mm_add_ps(c1, hi(bu)));
            const __m128i g = channel(_mm_add_ps(_mm_add_ps(c0, lo(gv)), lo(gu)),
                                      _mm_add_ps(_mm_add_ps(c1, hi(gv)), hi(gu)));
            const __m128i r = channel(_mm_add_ps(c0, lo(rv)), _mm_add_ps(c1, hi(rv)));
            // Interleaving bytes gives B G pairs and R 255 pairs; interleaving those as 16-bit
            // units gives B G R 255 for each pixel, 32 bytes for the eight.
            const __m128i bg = _mm_unpacklo_epi8(b, g), ra = _mm_unpacklo_epi8(r, opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), _mm_unpacklo_epi16(bg, ra));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4 + 16), _mm_unpackhi_epi16(bg, ra));
        }
#endif
        // Takes the columns that the blocks of eight leave, the last four at width 1284, or the
        // whole row without SSE2. The sums are grouped as above, because floats added in another
        // order could round differently.
        for (; x < w; ++x) {
            const float c = (float(yr[x]) - 16.0f) * ky;
            const float du = float(ur[x / 2]) - 128.0f, dv = float(vr[x / 2]) - 128.0f;
            d[x * 4 + 0] = byte(c + du * kub);
            d[x * 4 + 1] = byte((c + dv * kvg) + du * kug);
            d[x * 4 + 2] = byte(c + dv * kvr);
            d[x * 4 + 3] = 255;
        }
        // Done in place on the finished row, so the conversion need not know about it. At w = 0
        // the unsigned w - 1 would wrap to a huge index, which the test prevents.
        if (mirror && w > 1)
            for (std::uint32_t a = 0, b = w - 1; a < b; ++a, --b)
                for (int k = 0; k < 4; ++k)
                    std::swap(d[a * 4 + k], d[b * 4 + k]);
    }
}

event::Frame i420_to_bgra(const I420& frame, bool mirror) {
    event::Frame out;
    out.peer = kLocalPeer;
    out.width = frame.width;
    out.height = frame.height;
    // w - w / 2 is the half rounded up, 3 for a width of 5, matching the plane sizes that i420_of
    // and rgb_to_i420 make.
    const std::size_t w = frame.width, h = frame.height, cw = w - w / 2, ch = h - h / 2;
    // A frame that is too short keeps this fill and shows as opaque white in its stated size.
    out.bgra.assign(w * h * 4, 255);
    if (w == 0 || h == 0 || frame.bytes.size() < w * h + 2 * cw * ch)
        return out;
    const std::uint8_t* y = frame.bytes.data();
    planes_to_bgra(y, y + w * h, y + w * h + cw * ch, w, cw, frame.width, frame.height, mirror, out.bgra.data());
    return out;
}

} // namespace sevo_app::call::media
