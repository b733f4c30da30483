// PNG output: straight alpha made row by row while encoding, so the raster
// is never copied whole.
#include "scribola_render/render.hpp"

#include <core_telemetry/log.hpp>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace scribola_render {

namespace {

struct Sink {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

void write_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + n);
}
void flush_nothing(png_structp) {}
void on_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    sink->error = message ? message : "unknown error";
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

void unpremultiply_row(std::uint8_t* row, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, row += 4) {
        const unsigned a = row[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) row[c] = std::uint8_t(std::min(255u, (row[c] * 255u + a / 2) / a));
    }
}

} // namespace

std::vector<std::uint8_t> Rendered::to_png() const {
    const unsigned __int128 count = (unsigned __int128)width * height;
    if (count >= ((unsigned __int128)1 << 62)) {
        SEVO_ERROR("scribola_render", "PNG encode: size " + std::to_string(width) + "\u00d7" + std::to_string(height) + " overflows");
        return {};
    }
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        SEVO_ERROR("scribola_render", "PNG encode: bad size " + std::to_string(width) + "\u00d7" + std::to_string(height));
        return {};
    }
    Sink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        SEVO_ERROR("scribola_render", "PNG encode: out of memory");
        return {};
    }
    const std::size_t row_bytes = std::size_t(width) * 4;
    const std::size_t usable = pixels.size() / 4 * 4;
    std::vector<std::uint8_t> row(row_bytes);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        SEVO_ERROR("scribola_render", "PNG encode: " + sink.error);
        return {};
    }
    png_set_write_fn(png, &sink, write_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Pixels past the end of a short buffer are transparent black.
        const std::size_t start = std::size_t(y) * row_bytes;
        const std::size_t have = start < usable ? std::min(row_bytes, usable - start) : 0;
        if (have) std::memcpy(row.data(), pixels.data() + start, have);
        std::memset(row.data() + have, 0, row_bytes - have);
        if (premultiplied) unpremultiply_row(row.data(), width);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(sink.bytes);
}

} // namespace scribola_render
