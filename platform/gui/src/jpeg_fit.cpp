/*
 * Shrinks a large JPEG mostly inside the codec, so the full-size pixels are never held here, and
 * leaves the remaining step to a resampler. The header is read first, since the scale, the cap
 * check and the buffer size all derive from it. Each stage of codec calls runs through a guard
 * that turns the codec's fatal errors into a false return. The codec state lives in one local
 * object, released on every way out.
 */
#include "jpeg_fit.hpp"

#include "gui/resample.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace gui::detail {

namespace {

struct Failure {
    // Must stay the first member: fail() casts the codec's pointer to it back to the whole
    // Failure.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// The codec requires that its error handler never return, so this jumps back into the guarded()
// call in progress.
[[noreturn]] void fail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

// Runs `step` (calls into the codec, holding no object with a destructor of
// its own) and tells whether the codec let it finish. The jump lands in this
// frame alone, which holds nothing the jump could leave stale.
template <class F> [[gnu::noinline]] bool guarded(Failure& failure, F&& step) {
    if (setjmp(failure.jump))
        return false;
    step();
    return true;
}

struct Decompress {
    Failure failure;
    jpeg_decompress_struct cinfo{};
    Decompress() {
        // jpeg_std_error fills in the whole handler table, so the two overrides come after it.
        cinfo.err = jpeg_std_error(&failure.mgr);
        failure.mgr.error_exit = fail;
        failure.mgr.emit_message = quiet; // a damaged file's warnings are not the journal's
        jpeg_create_decompress(&cinfo);
    }
    ~Decompress() { jpeg_destroy_decompress(&cinfo); }
};

} // namespace

std::optional<std::shared_ptr<ImageData>> decode_jpeg_fitted(std::string_view bytes,
                                                             const DecodeOptions& options) {
    if (!options.fit || options.fit->width < 1 || options.fit->height < 1 || bytes.size() < 4 ||
        static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    Decompress d;
    jpeg_decompress_struct& c = d.cinfo;
    bool header = false;
    if (!guarded(d.failure,
                 [&] {
                     jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned long>(bytes.size()));
                     header = jpeg_read_header(&c, TRUE) == JPEG_HEADER_OK;
                 }) ||
        !header)
        return std::shared_ptr<ImageData>();
    if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK)
        return std::nullopt;
    const double w = c.image_width, h = c.image_height;
    // The tighter side decides: 4000x3000 fitted into 900x900 gives min(1, 0.225, 0.3) = 0.225, so
    // 900x675.
    const double scale =
        std::min({1.0, double(options.fit->width) / w, double(options.fit->height) / h});
    if (scale >= 1.0)
        return std::nullopt;
    // A very thin picture could round to zero on its short side; it keeps one pixel.
    const auto to_w = std::uint32_t(std::max(1.0, std::round(w * scale)));
    const auto to_h = std::uint32_t(std::max(1.0, std::round(h * scale)));
    // The least n/8 whose decode still covers the fitted size in both sides.
    c.scale_denom = 8;
    // For 4000x3000 to 900x675, 1/8 gives 500x375, too small, and 2/8 gives 1000x750, which covers
    // it. If nothing smaller does, the loop ends at 8/8, full size.
    for (c.scale_num = 1; c.scale_num < 8; ++c.scale_num)
        if (std::ceil(w * c.scale_num / 8) >= to_w && std::ceil(h * c.scale_num / 8) >= to_h)
            break;
    c.out_color_space = JCS_EXT_RGBA;
    if (!guarded(d.failure, [&] { jpeg_calc_output_dimensions(&c); }))
        return std::shared_ptr<ImageData>();
    const std::uint32_t ow = c.output_width, oh = c.output_height;
    // Multiplied in 64 bits so the product cannot wrap, and checked before the buffer is
    // allocated.
    if (ow == 0 || oh == 0 || std::uint64_t(ow) * oh > options.max_pixels)
        return std::shared_ptr<ImageData>();
    std::vector<std::uint8_t> decoded(std::size_t(ow) * oh * 4);
    unsigned char* base = decoded.data();
    bool whole = true;
    if (!guarded(d.failure,
                 [&] {
                     jpeg_start_decompress(&c);
                     while (whole && c.output_scanline < oh) {
                         unsigned char* rows[8];
                         JDIMENSION n = 0;
                         for (; n < 8 && c.output_scanline + n < oh; ++n)
                             rows[n] = base + std::size_t(c.output_scanline + n) * ow * 4;
                         whole = jpeg_read_scanlines(&c, rows, n) > 0;
                     }
                     // Finishing before all rows are read is an error to the codec.
                     if (whole)
                         jpeg_finish_decompress(&c);
                 }) ||
        !whole)
        return std::shared_ptr<ImageData>();
    auto out = std::make_shared<ImageData>();
    out->width = to_w;
    out->height = to_h;
    out->format = ImageData::Format::Rgba8;
    out->pixels = ow == to_w && oh == to_h
                      ? std::move(decoded)
                      : resample(decoded, ow, oh, to_w, to_h, Filter::Triangle);
    return out;
}

} // namespace gui::detail
