// PNG output: straight alpha made row by row while encoding, so the raster
// is never copied whole. Renders reach hundreds of megabytes: pdf_bench's
// 124 MB page raises the peak by 0.05 times its raster this way and by 1.02
// times with one whole straight-alpha copy encoded after.
#include "scribola_render/render.hpp"

#include <core_telemetry/log.hpp>

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>

namespace scribola_render {

namespace {

// One object serves as both the output target and the error target, so a failed encode leaves its
// message beside whatever bytes were already written.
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
    // libpng requires that an error handler does not return, so control jumps back to the setjmp
    // in write_png.
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

void unpremultiply_row(std::uint8_t* row, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, row += 4) {
        const unsigned a = row[3];
        // Alpha 255 needs no change, and alpha 0 has no colour to recover and would divide by
        // zero.
        if (a == 0 || a == 255) continue;
        // Half the divisor is added to round to nearest: 100 at alpha 128 gives 25564 / 128, which
        // is 199. The cap covers a colour larger than its alpha, which would otherwise overflow
        // the byte.
        for (int c = 0; c < 3; ++c) row[c] = std::uint8_t(std::min(255u, (row[c] * 255u + a / 2) / a));
    }
}

// Writes a PNG of `height` rows of `bits` and `color_type`, each row filled
// by `fill` into a buffer of `row_bytes`; false with the encoder's message in
// `sink.error`. Fast compression with adaptive row filters.
template <class Fill>
bool write_png(Sink& sink, std::uint32_t width, std::uint32_t height, int bits, int color_type,
               std::size_t row_bytes, Fill&& fill) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        sink.error = "out of memory";
        return false;
    }
    // Built before setjmp, so a jump back does not skip its construction and the buffer is freed
    // on either return.
    std::vector<std::uint8_t> row(row_bytes);
    // Any libpng error raised below comes back here with a nonzero value; the structs are released
    // and the caller reads the message from the sink.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, write_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, bits, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, so on a little-endian machine the bytes 34 12
    // must go out as 12 34.
    if (bits == 16 && std::endian::native == std::endian::little)
        png_set_swap(png);
    for (std::uint32_t y = 0; y < height; ++y) {
        // The buffer is reused and still holds the previous row, so the callback has to write all
        // of it.
        fill(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Returns an empty vector on failure, after logging the reason.
std::vector<std::uint8_t> Rendered::to_png() const {
    // The product is formed in 128 bits so that the test itself cannot overflow.
    const unsigned __int128 count = (unsigned __int128)width * height;
    if (count >= ((unsigned __int128)1 << 62)) {
        SEVO_ERROR("scribola_render", "PNG encode: size " + std::to_string(width) + "\u00d7" + std::to_string(height) + " overflows");
        return {};
    }
    // PNG limits each side to 2^31 - 1 and does not allow zero.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        SEVO_ERROR("scribola_render", "PNG encode: bad size " + std::to_string(width) + "\u00d7" + std::to_string(height));
        return {};
    }
    Sink sink;
    const std::size_t row_bytes = std::size_t(width) * 4;
    // Drops a trailing partial pixel: 10 bytes count as 8.
    const std::size_t usable = pixels.size() / 4 * 4;
    const bool done = write_png(sink, width, height, 8, PNG_COLOR_TYPE_RGBA, row_bytes, [&](std::uint32_t y, std::uint8_t* row) {
        // Pixels past the end of a short buffer are transparent black.
        const std::size_t start = std::size_t(y) * row_bytes;
        // Comparing first keeps the unsigned subtraction from wrapping on rows past the end. With
        // 8-byte rows and 12 usable bytes, row 1 starts at 8, copies 4 and has its other 4
        // cleared.
        const std::size_t have = start < usable ? std::min(row_bytes, usable - start) : 0;
        if (have) std::memcpy(row, pixels.data() + start, have);
        std::memset(row + have, 0, row_bytes - have);
        unpremultiply_row(row, width);
    });
    if (!done) {
        SEVO_ERROR("scribola_render", "PNG encode: " + sink.error);
        return {};
    }
    // A member is not moved implicitly on return, so without the move the whole file would be
    // copied.
    return std::move(sink.bytes);
}

// Encodes the samples as given, with no alpha conversion, and returns the reason as an error
// instead of logging it.
core_base::Result<std::vector<std::uint8_t>, std::string> encode_png(const PngSamples& in) {
    // Indexed by channel count minus one, so the range check below must come before its use.
    static constexpr int COLOR_TYPES[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                          PNG_COLOR_TYPE_RGBA};
    if (in.channels < 1 || in.channels > 4 || (in.bits != 8 && in.bits != 16))
        return core_base::err(std::string("unsupported sample layout"));
    if (in.width == 0 || in.height == 0 || in.width > 0x7FFFFFFF || in.height > 0x7FFFFFFF)
        return core_base::err("bad size " + std::to_string(in.width) + "\u00d7" + std::to_string(in.height));
    const std::size_t row_bytes = std::size_t(in.width) * in.channels * (in.bits / 8);
    // Dividing avoids the overflow that multiplying the row size by the height could cause. For 3
    // rows of 10 bytes, 29 bytes give 9 and are refused, while 30 pass.
    if (!in.data || in.size / in.height < row_bytes)
        return core_base::err(std::string("fewer samples than the picture's size"));
    Sink sink;
    const bool done = write_png(sink, in.width, in.height, int(in.bits), COLOR_TYPES[in.channels - 1], row_bytes,
                                [&](std::uint32_t y, std::uint8_t* row) {
                                    // Rows are taken as tightly packed, with no padding between
                                    // them.
                                    std::memcpy(row, in.data + std::size_t(y) * row_bytes, row_bytes);
                                });
    if (!done)
        return core_base::err(std::move(sink.error));
    return std::move(sink.bytes);
}

} // namespace scribola_render
