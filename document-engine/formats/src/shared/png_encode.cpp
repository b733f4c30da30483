// PNG encoding of decoded pictures through the PNG library's memory writer.
#include "shared/png_encode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <png.h>

namespace scribola_formats {

namespace {

using scribola_geom::picture::ColorType;
using scribola_geom::picture::Image;

// `at` counts samples, not pixels or bytes, so the wider formats multiply it by their sample size.
// The result lies in 0 to 1 whatever the format.
float sample(const Image &im, std::size_t at, ColorType t) {
    switch (t) {
    case ColorType::L16: case ColorType::La16: case ColorType::Rgb16: case ColorType::Rgba16: {
        std::uint16_t v;
        // The pixels are kept as bytes, so wider samples are copied out rather than read through a
        // cast pointer, which could be misaligned. They are taken in the machine's own byte order.
        std::memcpy(&v, im.pixels.data() + at * 2, 2);
        return static_cast<float>(v) / 65535.0f;
    }
    case ColorType::Rgb32F: case ColorType::Rgba32F: {
        float v;
        std::memcpy(&v, im.pixels.data() + at * 4, 4);
        // Infinities and NaN become 0, since clamp would let a NaN through to the rounding in
        // png_encode.
        return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    }
    default:
        return static_cast<float>(im.pixels[at]) / 255.0f;
    }
}

} // namespace

std::vector<std::uint8_t> png_encode(const Image &im) {
    if (im.width == 0 || im.height == 0)
        return {};
    const std::uint64_t count = static_cast<std::uint64_t>(im.width) * im.height;
    // Keeps the RGBA size, four bytes a pixel, within 32 bits: 32768 by 32768 is one pixel too
    // many and gives an empty result.
    if (count > std::numeric_limits<std::uint32_t>::max() / 4)
        return {};
    unsigned channels = 4;
    switch (im.color) {
    case ColorType::L8: case ColorType::L16: channels = 1; break;
    case ColorType::La8: case ColorType::La16: channels = 2; break;
    case ColorType::Rgb8: case ColorType::Rgb16: case ColorType::Rgb32F: channels = 3; break;
    default: channels = 4; break;
    }
    // Checked once here because sample indexes without a bounds check. Surplus bytes are ignored.
    if (im.pixels.size() < count * scribola_geom::picture::bytes_per_pixel(im.color))
        return {};
    std::vector<std::uint8_t> rgba(count * 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        float c[4] = {0, 0, 0, 1};
        for (unsigned k = 0; k < channels; ++k)
            c[k] = sample(im, i * channels + k, im.color);
        if (channels <= 2) {
            // Grey with alpha was read into c[0] and c[1], so the alpha must move to c[3] before
            // the grey is spread over c[1].
            c[3] = channels == 2 ? c[1] : 1.0f;
            c[1] = c[2] = c[0];
        }
        for (unsigned k = 0; k < 4; ++k)
            rgba[i * 4 + k] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = im.width;
    image.height = im.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer the call only reports the size needed. The zero row stride means tightly
    // packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    // The second call sets `size` to the bytes it wrote, so the vector is cut to that.
    out.resize(size);
    return out;
}

} // namespace scribola_formats
