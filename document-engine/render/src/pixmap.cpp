// Pixmaps from pictures, and their cache by media name.
#include "scribola_render/pixmap.hpp"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "media_source.hpp"
#include "scribola_geom/picture.hpp"

namespace scribola_render {

namespace pic = scribola_geom::picture;

namespace {

constexpr std::uint64_t kPixmapDecodeLimit = 536870912;
constexpr std::uint64_t kMaxDecodedPixels = 67108864;   // decoded at most
constexpr std::uint64_t kReduceAbove = 33554432; // kept reduced above
constexpr std::uint64_t kReducedPixels = 16777216;
// At 4 bytes a pixel, kReduceAbove pixels cost 134217728 bytes, exactly this limit, and a reduced
// pixmap costs at most half of it. Change these constants together: raising kReduceAbove alone
// would leave the largest pixmaps uncached and decoded on every call.
constexpr std::uint64_t kCacheBytes = 134217728;
constexpr std::size_t kCacheEntries = 256;

// One sample of a decoded picture as an 8-bit level.
std::uint8_t level(const std::uint8_t* p, pic::ColorType t, int channel) {
    switch (t) {
    case pic::ColorType::L8:
    case pic::ColorType::La8:
    case pic::ColorType::Rgb8:
    case pic::ColorType::Rgba8: return p[channel];
    case pic::ColorType::L16:
    case pic::ColorType::La16:
    case pic::ColorType::Rgb16:
    case pic::ColorType::Rgba16: {
        std::uint16_t v;
        // Samples are copied out because the pixel bytes need not be aligned for wider types.
        std::memcpy(&v, p + 2 * channel, 2);
        // Keeps the high byte of the native-order sample, so 0x80FF becomes 0x80.
        return std::uint8_t(v >> 8);
    }
    case pic::ColorType::Rgb32F:
    case pic::ColorType::Rgba32F: {
        float v;
        std::memcpy(&v, p + 4 * channel, 4);
        // Values outside 0 to 1 are clamped, and NaN or infinity becomes 0. A sample of 0.5 gives
        // 127.5, which rounds to 128.
        return std::uint8_t(std::lround(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * 255 : 0));
    }
    }
    return 0;
}

} // namespace

// Spreads the listed colour types to four 8-bit channels without premultiplying; missing alpha
// becomes 255. An empty result means the image holds fewer bytes than its size calls for, and
// decode_pixmap relies on that.
std::vector<std::uint8_t> straight_rgba(const pic::Image& im) {
    const unsigned bpp = pic::bytes_per_pixel(im.color);
    const bool grey = im.color == pic::ColorType::L8 || im.color == pic::ColorType::La8 ||
                      im.color == pic::ColorType::L16 || im.color == pic::ColorType::La16;
    const bool alpha = im.color == pic::ColorType::La8 || im.color == pic::ColorType::La16 ||
                       im.color == pic::ColorType::Rgba8 || im.color == pic::ColorType::Rgba16 ||
                       im.color == pic::ColorType::Rgba32F;
    const std::size_t n = std::size_t(im.width) * im.height;
    if (im.pixels.size() < n * bpp) return {};
    std::vector<std::uint8_t> out(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const auto* p = im.pixels.data() + i * bpp;
        auto* o = out.data() + i * 4;
        if (grey) {
            // Grey layouts hold one level, repeated for the three colours, so their alpha is
            // channel 1 rather than 3.
            o[0] = o[1] = o[2] = level(p, im.color, 0);
            o[3] = alpha ? level(p, im.color, 1) : 255;
        } else {
            for (int c = 0; c < 3; ++c) o[c] = level(p, im.color, c);
            o[3] = alpha ? level(p, im.color, 3) : 255;
        }
    }
    return out;
}

namespace {

// The pixmap with each block of i × i pixels averaged into one.
Pixmap reduced(const Pixmap& src) {
    const std::uint64_t px = std::uint64_t(src.width) * src.height;
    // The square root gives the block side for the wanted area, but rounding the sides up can
    // still overshoot. For 8191 × 8193 it gives 2, hence 4096 × 4097 = 16781312 pixels, over the
    // limit, so the loop below moves on to 3 and 2731 × 2731.
    std::uint64_t i = std::max<std::uint64_t>(2, std::uint64_t(std::ceil(std::sqrt(double(px) / double(kReducedPixels)))));
    auto side = [&](std::uint32_t v) { return (v + i - 1) / i; };
    while (side(src.width) * side(src.height) > kReducedPixels) ++i;
    Pixmap out;
    out.width = std::uint32_t(side(src.width));
    out.height = std::uint32_t(side(src.height));
    out.pixels.resize(std::size_t(out.width) * out.height * 4);
    for (std::uint32_t y = 0; y < out.height; ++y)
        for (std::uint32_t x = 0; x < out.width; ++x) {
            // Blocks at the right and bottom edges may be cut short, so the pixels are counted
            // instead of assuming i * i. Rounding the sides up leaves at least one pixel in each
            // block, so the count is not zero. Averaging premultiplied values weights colours by
            // their alpha.
            std::uint64_t sum[4] = {0, 0, 0, 0}, count = 0;
            for (std::uint64_t sy = y * i; sy < std::min<std::uint64_t>((y + 1) * i, src.height); ++sy)
                for (std::uint64_t sx = x * i; sx < std::min<std::uint64_t>((x + 1) * i, src.width); ++sx, ++count)
                    for (int c = 0; c < 4; ++c) sum[c] += src.pixels[(sy * src.width + sx) * 4 + c];
            for (int c = 0; c < 4; ++c)
                out.pixels[(std::size_t(y) * out.width + x) * 4 + c] = std::uint8_t(sum[c] / count);
        }
    return out;
}

using Entry = MediaEntry<std::optional<SharedPixmap>>;

// The lock guards both the entries and the total, which is the sum of the entries' costs.
struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t total = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

} // namespace

// Takes the buffer over and premultiplies it in place, rejecting a size that does not match
// exactly.
std::optional<Pixmap> pixmap_from_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    if (width < 1 || width > 65535 || height < 1 || height > 65535 ||
        rgba.size() != std::size_t(width) * height * 4)
        return std::nullopt;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255, which is 100.
        for (int c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t((rgba[i + c] * a + 127) / 255);
    }
    return Pixmap{width, height, std::move(rgba)};
}

// The limits are tested on the probe's figures, before the pixels are decoded.
std::optional<Pixmap> decode_pixmap(std::string_view bytes) {
    auto probe = pic::probe(bytes);
    if (!probe || probe->estimate > kPixmapDecodeLimit) return std::nullopt;
    if (probe->width == 0 || probe->height == 0 || std::uint64_t(probe->width) * probe->height > kMaxDecodedPixels)
        return std::nullopt;
    auto image = probe->decode(kPixmapDecodeLimit);
    if (!image) return std::nullopt;
    auto rgba = straight_rgba(*image);
    if (rgba.empty()) return std::nullopt;
    // The size comes from the decoded image rather than the probe, since that is what the samples
    // were laid out by.
    return pixmap_from_rgba(image->width, image->height, std::move(rgba));
}

std::optional<SharedPixmap> cached_pixmap(const std::map<std::string, scribola_doc::Bytes>& media,
                                          const std::string& name) {
    auto it = media.find(name);
    if (it == media.end() || !it->second) return std::nullopt;
    const auto& bytes = *it->second;
    const Source source = source_of(it->second);
    auto& c = cache();
    {
        // The lock is released before decoding so that other threads are not held up. Two threads
        // may then decode the same picture, and the later one replaces the entry.
        std::lock_guard g(c.lock);
        // A name alone does not identify a picture, so the entry must also stem from the same
        // bytes. The returned value may be empty: failed decodes are remembered too, at cost 0.
        if (auto e = c.entries.find(name); e != c.entries.end() && e->second.source.is(it->second)) return e->second.value;
    }
    std::optional<SharedPixmap> value;
    if (auto pm = decode_pixmap(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        if (std::uint64_t(pm->width) * pm->height > kReduceAbove) *pm = reduced(*pm);
        value = std::make_shared<const Pixmap>(std::move(*pm));
    }
    const std::uint64_t cost = value ? std::uint64_t((*value)->width) * (*value)->height * 4 : 0;
    if (cost > kCacheBytes) return value;
    std::lock_guard g(c.lock);
    if (auto old = c.entries.find(name); old != c.entries.end()) {
        // The old cost comes off first so that a replaced entry is not counted twice; the minimum
        // stops the unsigned total from wrapping.
        c.total -= std::min(c.total, old->second.bytes);
        c.entries.erase(old);
    }
    if (c.entries.empty()) {
        c.total = 0;
    } else if (c.entries.size() >= kCacheEntries || c.total + cost > kCacheBytes) {
        // A full cache is emptied outright instead of evicting by age. Pixmaps still in use live
        // on through their shared pointers.
        c.entries.clear();
        c.total = 0;
    }
    c.entries[name] = Entry{source, value, cost};
    c.total += cost;
    return value;
}

} // namespace scribola_render
