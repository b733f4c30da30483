/*
 * Turns the bitmap of a metafile record into top-down RGBA, applies the record's blend or raster
 * operation to it and finds its place in device coordinates. decode checks the header, colour
 * table and pixel data for size before it reads a row, then keeps only the part of the source
 * rectangle inside the bitmap and shrinks the destination to match. adjust changes such pixels in
 * place, and place turns a mirrored mapping into mirrored pixels. info_length repeats decode's
 * header arithmetic without needing the pixels. Nothing is kept between calls.
 */
#include "scribola_metafile/dib.hpp"
#include "core_base/bytes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace scribola_metafile::dib {

namespace {

// Header fields read past the data are 0.
using core_base::bytes::le16_or0;
using core_base::bytes::le32_or0;

// One channel of a bit-field pixel scaled to 0..255. An empty mask gives 0
// (it has no bits to scale, and shifting a 32-bit value by 32 is undefined).
struct Channel {
    uint64_t mask = 0, shift = 0, max = 0;
    explicit Channel(uint32_t m) : mask(m) {
        // Without this return the search for the lowest set bit would never find one.
        if (m == 0) return;
        while (!((m >> shift) & 1)) ++shift;
        max = uint64_t(m) >> shift;
    }
    uint8_t operator()(uint32_t px) const {
        if (max == 0) return 0;
        uint64_t v = (uint64_t(px) & mask) >> shift;
        // Adding half of max rounds to the nearest value. Mask 0x7C00 has shift 10 and max 31, so
        // 16 becomes (15 + 4080) / 31 = 132.
        return uint8_t(std::min<uint64_t>(255, (max / 2 + v * 255) / max));
    }
};

} // namespace

std::optional<Bitmap> decode(std::string_view info, std::string_view pixels, bool alpha_top,
                             SourceRect src, Rect dest) {
    // The last field read from every header, the number of colours used, ends at byte 36.
    if (info.size() < 36) return std::nullopt;
    uint32_t header = le32_or0(info, 0);
    // Both are read as signed: a negative height means that the rows are stored top to bottom.
    int64_t width = int32_t(le32_or0(info, 4)), height = int32_t(le32_or0(info, 8));
    uint16_t bits = le16_or0(info, 14);
    uint32_t compression = le32_or0(info, 16), used = le32_or0(info, 32);
    if (header < 40 || width <= 0 || height == 0) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    // 0 is plain pixels and 3 is bit fields; run-length and other packed forms are refused.
    if (compression != 0 && compression != 3) return std::nullopt;
    if (compression == 3 && info.size() < 52) return std::nullopt;
    bool bottom_up = height > 0;
    // |INT32_MIN| does not fit in 32 bits; the height is held in 64.
    uint64_t h = uint64_t(height < 0 ? -height : height), w = uint64_t(width);

    uint32_t rmask, gmask, bmask;
    uint64_t table_at = header;
    if (compression == 3) {
        rmask = le32_or0(info, 40);
        gmask = le32_or0(info, 44);
        bmask = le32_or0(info, 48);
        // The three masks follow a 40-byte header and push the colour table to 52; a longer header
        // already contains them.
        if (header == 40) table_at = 52;
    } else if (bits == 16) {
        rmask = 0x7C00, gmask = 0x03E0, bmask = 0x001F;
    } else {
        rmask = 0xFF0000, gmask = 0xFF00, bmask = 0xFF;
    }
    if (w * h < 1 || w * h > max_pixels) return std::nullopt;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
    uint64_t stride = ((w * bits + 31) / 32) * 4;
    if (uint64_t(pixels.size()) < stride * h) return std::nullopt;
    uint64_t entries;
    // A count of 0, or one too large for the depth, means a full table.
    if (bits <= 8) entries = used >= 1 && used <= (1u << bits) ? used : (1u << bits);
    else entries = std::min<uint64_t>(used, 256);
    if (info.size() < table_at + 4 * entries) return std::nullopt;

    // An empty source rectangle selects the whole bitmap. For bottom-up rows its y counts from the
    // bottom: with 100 rows, y 10 and height 20 become y 70 from the top.
    if (src.width <= 0 || src.height <= 0) src = {0, 0, int64_t(w), int64_t(h)};
    else if (bottom_up) src.y = int64_t(h) - src.y - src.height;
    int64_t x0 = std::max<int64_t>(src.x, 0), y0 = std::max<int64_t>(src.y, 0);
    int64_t x1 = std::min<int64_t>(src.x + src.width, int64_t(w));
    int64_t y1 = std::min<int64_t>(src.y + src.height, int64_t(h));
    if (x1 <= x0 || y1 <= y0) return std::nullopt;

    Bitmap out;
    out.width = uint32_t(x1 - x0);
    out.height = uint32_t(y1 - y0);
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    Channel r(rmask), g(gmask), b(bmask);
    for (int64_t y = y0; y < y1; ++y) {
        uint64_t stored = bottom_up ? h - 1 - uint64_t(y) : uint64_t(y);
        std::string_view row = pixels.substr(size_t(stored * stride), size_t(stride));
        uint8_t* dst = out.rgba.data() + size_t(y - y0) * out.width * 4;
        for (int64_t x = x0; x < x1; ++x, dst += 4) {
            if (bits <= 8) {
                uint64_t bit = uint64_t(x) * bits;
                uint8_t byte = uint8_t(row[size_t(bit / 8)]);
                // The leftmost pixel sits in the highest bits: at 4 bits, pixel 1 is shifted by 8
                // - 4 - 4 = 0 and is the low half of byte 0.
                uint32_t idx = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the table keeps the zeros from assign and comes out as opaque
                // black.
                if (idx < entries) {
                    size_t e = size_t(table_at + 4 * uint64_t(idx));
                    dst[0] = uint8_t(info[e + 2]);
                    dst[1] = uint8_t(info[e + 1]);
                    dst[2] = uint8_t(info[e]);
                }
                dst[3] = 255;
            } else if (bits == 24) {
                size_t at = size_t(x) * 3;
                dst[0] = uint8_t(row[at + 2]);
                dst[1] = uint8_t(row[at + 1]);
                dst[2] = uint8_t(row[at]);
                dst[3] = 255;
            } else {
                uint32_t px =
                    bits == 16 ? le16_or0(row, size_t(x) * 2) : le32_or0(row, size_t(x) * 4);
                dst[0] = r(px);
                dst[1] = g(px);
                dst[2] = b(px);
                dst[3] = bits == 32 && alpha_top ? uint8_t(px >> 24) : 255;
            }
        }
    }
    // `src` is still unclipped here, so the scale is the record's own. Source x -10 and width 100
    // onto 200 units scale by 2, and the visible part starts 20 units in.
    double sx = dest.width / double(src.width), sy = dest.height / double(src.height);
    out.dest = {dest.x + sx * double(x0 - src.x), dest.y + sy * double(y0 - src.y),
                sx * double(out.width), sy * double(out.height)};
    return out;
}

uint64_t info_length(std::string_view info) {
    if (info.size() < 36) return 0;
    uint32_t header = le32_or0(info, 0), compression = le32_or0(info, 16),
             used = le32_or0(info, 32);
    uint16_t bits = le16_or0(info, 14);
    // Only the first 36 bytes have to be present, so the length returned can exceed info.size().
    if (header < 40 || bits > 32) return 0;
    uint64_t at = header;
    if (compression == 3 && header == 40) at = 52;
    uint64_t entries;
    if (bits <= 8) entries = used >= 1 && used <= (1u << bits) ? used : (1u << bits);
    else entries = std::min<uint64_t>(used, 256);
    return at + 4 * entries;
}

void adjust(std::vector<uint8_t>& px, Flags flags) {
    if (flags & 1) {
        uint32_t constant = uint32_t((flags >> 8) & 0xFF);
        bool src_alpha = (flags >> 16) & 1;
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            uint32_t a = px[i + 3];
            // Colours premultiplied by alpha are divided back: 64 at alpha 128 becomes 128. Alpha
            // 0 would divide by zero, and 255 changes nothing.
            if (src_alpha && a >= 1 && a <= 254)
                for (int c = 0; c < 3; ++c)
                    px[i + c] = uint8_t(std::min<uint32_t>(255, (a / 2 + px[i + c] * 255u) / a));
            px[i + 3] = uint8_t(a * constant / 255);
        }
        return;
    }
    uint32_t rop = uint32_t(flags >> 32);
    // OR and XOR with black, and AND with white, leave the destination as it was, so such pixels
    // become transparent.
    bool black = rop == srcpaint || rop == srcinvert, white = rop == srcand;
    if (!black && !white) return;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        bool all0 = px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
        bool all255 = px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255;
        if ((black && all0) || (white && all255)) px[i + 3] = 0;
    }
}

// Only two opposite corners are mapped, so the result is an upright rectangle; a rotation in the
// mapping is not kept.
PlacedImage place(const Mapping& to_device, Bitmap bm) {
    auto [ax, ay] = to_device(bm.dest.x, bm.dest.y);
    auto [bx, by] = to_device(bm.dest.x + bm.dest.width, bm.dest.y + bm.dest.height);
    size_t w = bm.width, h = bm.height;
    // The size returned is never negative, so a reversed axis must be shown by the pixels
    // themselves. In an odd width the middle column stays put.
    if (bx < ax)
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w / 2; ++x)
                for (int c = 0; c < 4; ++c)
                    std::swap(bm.rgba[(y * w + x) * 4 + c], bm.rgba[(y * w + w - 1 - x) * 4 + c]);
    if (by < ay)
        for (size_t y = 0; y < h / 2; ++y)
            std::swap_ranges(bm.rgba.begin() + long(y * w * 4), bm.rgba.begin() + long((y + 1) * w * 4),
                             bm.rgba.begin() + long((h - 1 - y) * w * 4));
    return {std::min(ax, bx), std::min(ay, by), std::fabs(bx - ax), std::fabs(by - ay),
            bm.width, bm.height, std::move(bm.rgba)};
}

} // namespace scribola_metafile::dib
