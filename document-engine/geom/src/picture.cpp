/*
 * Recognises a picture by its leading bytes, estimates the memory that decoding takes and decodes
 * it within a budget. Probing picks the format, screens TIFF compression, adds up the coefficient
 * memory of progressive JPEGs and reads the header through the matching codec. The resulting Probe
 * carries the estimate, and its decode compares that with the budget before any pixel buffer is
 * allocated. Each failure comes back as a Refusal whose text depends on its kind. Asking for the
 * size alone skips the estimate and the TIFF screening.
 */
#include "codecs.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core_base/bytes.hpp"

namespace scribola_geom::picture {

using core_base::err;

// Channels times bytes per channel, with no row padding. The size of the pixel buffer rests on
// this, so a new ColorType needs its own case rather than the final 4.
unsigned bytes_per_pixel(ColorType t) {
    switch (t) {
    case ColorType::L8: return 1;
    case ColorType::La8: return 2;
    case ColorType::Rgb8: return 3;
    case ColorType::Rgba8: return 4;
    case ColorType::L16: return 2;
    case ColorType::La16: return 4;
    case ColorType::Rgb16: return 6;
    case ColorType::Rgba16: return 8;
    case ColorType::Rgb32F: return 12;
    case ColorType::Rgba32F: return 16;
    }
    return 4;
}

std::string Refusal::text() const {
    switch (kind) {
    case Kind::Unsupported: return "not a supported picture (PNG, JPEG, GIF, WebP, BMP or TIFF)";
    case Kind::Unreadable: return detail;
    case Kind::TooLarge:
        return "the picture is too large (" + std::to_string(width) + " \u00D7 " +
               std::to_string(height) + " pixels)";
    case Kind::Damaged: return "the picture is damaged (" + detail + ")";
    }
    return {};
}

namespace {

Refusal unsupported() { return {Refusal::Kind::Unsupported, {}, 0, 0}; }
Refusal too_large(uint32_t w, uint32_t h) { return {Refusal::Kind::TooLarge, {}, w, h}; }
Refusal damaged(std::string why) { return {Refusal::Kind::Damaged, std::move(why), 0, 0}; }
Refusal tiff_refusal() { return {Refusal::Kind::Unreadable, std::string(tiff_unreadable), 0, 0}; }

bool starts(std::string_view b, std::string_view sig) {
    return b.size() >= sig.size() && b.substr(0, sig.size()) == sig;
}

// The format by its leading bytes; nothing for refused or unknown formats.
std::optional<PictureFormat> recognise(std::string_view b) {
    using namespace std::string_view_literals;
    // The sv suffix matters for the TIFF signatures further down, which contain a zero byte: a
    // plain literal would end there and compare fewer bytes.
    if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return PictureFormat::Png;
    if (starts(b, "\xFF\xD8\xFF"sv)) return PictureFormat::Jpeg;
    if (starts(b, "GIF89a") || starts(b, "GIF87a")) return PictureFormat::Gif;
    // Bytes 4 to 7 are skipped, since RIFF keeps a length there. "RIFF1234WAVE" is a RIFF
    // container too, but not a picture.
    if (b.size() >= 12 && starts(b, "RIFF") && b.substr(8, 4) == "WEBP") return PictureFormat::WebP;
    if (starts(b, "MM\0*"sv) || starts(b, "II*\0"sv)) return PictureFormat::Tiff;
    if (starts(b, "DDS ")) return std::nullopt;
    if (starts(b, "BM")) return PictureFormat::Bmp;
    return std::nullopt; // icons, Radiance, AVIF, OpenEXR, QOI, any-maps, farbfeld, the rest
}

using core_base::bytes::u16;
using core_base::bytes::u32;

// Walks the first directory of a TIFF and accepts it only if the compression in entry 259 is one
// of the listed values. A broken header, or a directory that runs past the end, is refused as
// well.
bool tiff_compression_ok(std::string_view b) {
    if (b.size() < 8 || b[0] != b[1] || (b[0] != 'I' && b[0] != 'M')) return false;
    bool le = b[0] == 'I';
    if (u16(b, 2, le) != 42)
        return false;
    // Kept in 64 bits so that adding to an offset near the 32-bit limit cannot wrap round and pass
    // the bounds checks.
    uint64_t dir = u32(b, 4, le);
    if (dir + 2 > b.size()) return false;
    uint16_t n = u16(b, size_t(dir), le);
    for (uint16_t i = 0; i < n; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count: with the directory at 8, the
        // second entry starts at 22.
        uint64_t e = dir + 2 + 12 * uint64_t(i);
        if (e + 12 > b.size()) return false;
        if (u16(b, size_t(e), le) != 259)
            continue;
        uint16_t type = u16(b, size_t(e + 2), le);
        uint32_t count = u32(b, size_t(e + 4), le);
        if (count != 1) return false;
        uint32_t value;
        // The field must be read at the width its type states. In a big-endian TIFF a 16-bit value
        // fills the first two bytes, so reading four would shift it up by 16 bits.
        if (type == 3)
            value = u16(b, size_t(e + 8), le);
        else if (type == 4)
            value = u32(b, size_t(e + 8), le);
        else return false;
        if (value >= 65536) return false;
        return value == 1 || value == 4 || value == 5 || value == 8 || value == 32773 ||
               value == 32946;
    }
    // A directory without entry 259 is accepted.
    return true;
}

// Working memory of progressive JPEG decoding, from the frame headers.
uint64_t jpeg_coefficient_memory(std::string_view b) {
    // Holds the largest need of the progressive frames met so far; it stays 0 for a baseline JPEG
    // whose markers can be followed.
    uint64_t d = 0;
    size_t pos = 2;
    // Used when the markers cannot be followed. It takes the size from the decoder's header and
    // charges 8192 bytes per 32 × 32 tile: 1000 × 1000 pixels make 32 × 32 tiles, or 8388608
    // bytes. From 2^51 tiles on the product would overflow, so it saturates. If the header cannot
    // be read either, the need found so far stands.
    auto fallback = [&] {
        auto h = codec::jpeg(b, {}, nullptr);
        if (h.ok) {
            uint64_t t = ((uint64_t(h.width) + 31) / 32) * ((uint64_t(h.height) + 31) / 32);
            uint64_t bytes = t >= (uint64_t(1) << 51) ? UINT64_MAX : t * 8192;
            d = std::max(d, bytes);
        }
        return d;
    };
    while (true) {
        if (pos >= b.size() || uint8_t(b[pos]) != 0xFF) return fallback();
        while (pos < b.size() && uint8_t(b[pos]) == 0xFF) ++pos;
        if (pos >= b.size()) return fallback();
        uint8_t m = uint8_t(b[pos]);
        ++pos;
        // Stops at the end of the image or at the first scan, since entropy-coded data follows
        // there and cannot be walked by segment lengths.
        if (m == 0xD9 || m == 0xDA) return d;
        // These markers stand alone, with no length after them.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
        if (pos + 2 > b.size()) return fallback();
        size_t len = core_base::bytes::be16(b, pos);
        // The length counts its own two bytes, so anything below 2 is invalid and would not carry
        // the walk past the length field.
        if (len < 2 || pos + len > b.size()) return fallback();
        // Only progressive frame types count, because they keep coefficients for the whole picture
        // until the last scan.
        if (m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE) {
            std::string_view p = b.substr(pos + 2, len - 2);
            if (p.size() < 6) return fallback();
            size_t n = uint8_t(p[5]);
            if (p.size() < 6 + 3 * n) return fallback();
            uint64_t height = core_base::bytes::be16(p, 1);
            uint64_t width = core_base::bytes::be16(p, 3);
            uint64_t hmax = 1, vmax = 1, blocks = 0;
            for (size_t c = 0; c < n; ++c) {
                uint64_t s = uint8_t(p[6 + 3 * c + 1]);
                uint64_t hh = s >> 4, vv = s & 15;
                // Sampling factors are forced into 1 to 4, which also keeps the divisors below
                // from being zero.
                hh = hh == 0 ? 1 : std::min<uint64_t>(hh, 4);
                vv = vv == 0 ? 1 : std::min<uint64_t>(vv, 4);
                hmax = std::max(hmax, hh);
                vmax = std::max(vmax, vv);
                blocks += hh * vv * 128;
            }
            // Rounds up to whole sampling units. For 1000 × 1000 with factors 2×2, 1×1 and 1×1, a
            // unit is 16 pixels wide and takes 6 × 128 = 768 bytes; 63 × 63 units need 3048192
            // bytes.
            uint64_t cols = (width + 8 * hmax - 1) / (8 * hmax);
            uint64_t rows = (height + 8 * vmax - 1) / (8 * vmax);
            uint64_t need;
            if (__builtin_mul_overflow(cols, rows, &need) || __builtin_mul_overflow(need, blocks, &need))
                return fallback();
            d = std::max(d, need);
        }
        pos += len;
    }
}

// A null out asks for the header alone; otherwise out must have room for all the pixels.
codec::Header run_codec(PictureFormat f, std::string_view b, const codec::Limits& lim, uint8_t* out) {
    switch (f) {
    case PictureFormat::Png: return codec::png(b, lim, out);
    case PictureFormat::Jpeg: return codec::jpeg(b, lim, out);
    case PictureFormat::Gif: return codec::gif(b, lim, out);
    case PictureFormat::WebP: return codec::webp(b, lim, out);
    case PictureFormat::Tiff: return codec::tiff(b, lim, out);
    case PictureFormat::Bmp: return codec::bmp(b, lim, out);
    }
    return {};
}

} // namespace

core_base::Result<Probe, Refusal> probe(std::string_view bytes) {
    auto format = recognise(bytes);
    if (!format) return err(unsupported());
    uint64_t d = 0;
    // Comes before the codec runs, so that a TIFF with other compression gets its own message and
    // not a decoder error.
    if (*format == PictureFormat::Tiff && !tiff_compression_ok(bytes)) return err(tiff_refusal());
    if (*format == PictureFormat::Jpeg) d = jpeg_coefficient_memory(bytes);
    auto h = run_codec(*format, bytes, {0, 0, decode_budget}, nullptr);
    if (!h.ok) return err(damaged(h.error));
    if (h.width == 0 || h.height == 0) return err(damaged("it has no pixels"));
    uint64_t p = uint64_t(h.width) * h.height, bpp = bytes_per_pixel(h.color);
    uint64_t a, b, c;
    // The estimate is the largest of the pixels plus coefficient memory, the pixels with 4 more
    // bytes each, and 8 bytes per pixel. For 37 × 23 RGB without coefficients these are 2553, 5957
    // and 6808, so 6808 counts. Overflow is reported as too large.
    if (__builtin_mul_overflow(p, bpp, &a) || __builtin_add_overflow(a, d, &a) ||
        __builtin_mul_overflow(p, bpp + 4, &b) || __builtin_mul_overflow(p, uint64_t(8), &c))
        return err(too_large(h.width, h.height));
    return Probe{bytes, std::max({a, b, c}), h.width, h.height, *format};
}

core_base::Result<Image, Refusal> Probe::decode(uint64_t budget) const {
    if (budget < estimate) return err(too_large(width, height));
    // Reads the header again, with the probed size as the limit, and sizes the buffer from this
    // result.
    auto h = run_codec(format, bytes, {width, height, budget}, nullptr);
    if (!h.ok) return err(damaged(h.error));
    uint64_t n = uint64_t(h.width) * h.height * bytes_per_pixel(h.color);
    if (budget < n) return err(damaged("memory limit exceeded"));
    Image img;
    img.width = h.width;
    img.height = h.height;
    img.color = h.color;
    img.pixels.resize(size_t(n));
    // The pixel buffer is already paid for, so the decoder gets only what is left. The check
    // against n above keeps this subtraction from wrapping.
    auto got = run_codec(format, bytes, {width, height, budget - n}, img.pixels.data());
    if (!got.ok) return err(damaged(got.error));
    return img;
}

core_base::Result<Image, Refusal> decode(std::string_view bytes, uint64_t budget) {
    auto p = probe(bytes);
    if (!p.ok()) return std::move(p).take_err();
    return p->decode(budget);
}

std::optional<PixelSize> image_size(std::string_view bytes) {
    auto format = recognise(bytes);
    if (!format) return std::nullopt;
    // A PNG states its size in its first chunk: a header that stands whole
    // (13 bytes and its check sum) is read without the decoder, which would
    // want the chunks after it too.
    if (*format == PictureFormat::Png && bytes.size() >= 33 && core_base::bytes::be32(bytes, 8) == 13 &&
        bytes.substr(12, 4) == "IHDR") {
        // Width and height follow the 8-byte signature, the 4-byte length and the 4-byte chunk
        // type, hence 16 and 20. The 33 bytes asked for are 8 + 4 + 4 + 13 + 4.
        const uint32_t w = core_base::bytes::be32(bytes, 16), h = core_base::bytes::be32(bytes, 20);
        if (w == 0 || h == 0) return std::nullopt;
        return PixelSize{w, h};
    }
    // Other formats, and a PNG that does not open with a whole 13-byte IHDR, go through the
    // codec's header read.
    auto h = run_codec(*format, bytes, {0, 0, decode_budget}, nullptr);
    if (!h.ok || h.width == 0 || h.height == 0) return std::nullopt;
    return PixelSize{h.width, h.height};
}

} // namespace scribola_geom::picture
