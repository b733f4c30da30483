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
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

struct Decompress {
    jpeg_decompress_struct cinfo{};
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
    Failure failure;
    d.cinfo.err = jpeg_std_error(&failure.mgr);
    failure.mgr.error_exit = fail;
    failure.mgr.emit_message = quiet; // warnings of a damaged file are not the journal's
    auto out = std::make_shared<ImageData>();
    if (setjmp(failure.jump))
        return std::shared_ptr<ImageData>();
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK)
        return std::shared_ptr<ImageData>();
    if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK)
        return std::nullopt;
    const double w = d.cinfo.image_width, h = d.cinfo.image_height;
    const double scale =
        std::min({1.0, double(options.fit->width) / w, double(options.fit->height) / h});
    if (scale >= 1.0)
        return std::nullopt;
    const auto to_w = std::uint32_t(std::max(1.0, std::round(w * scale)));
    const auto to_h = std::uint32_t(std::max(1.0, std::round(h * scale)));
    // The least n/8 whose decode still covers the fitted size in both sides.
    d.cinfo.scale_denom = 8;
    for (d.cinfo.scale_num = 1; d.cinfo.scale_num < 8; ++d.cinfo.scale_num)
        if (std::ceil(w * d.cinfo.scale_num / 8) >= to_w &&
            std::ceil(h * d.cinfo.scale_num / 8) >= to_h)
            break;
    d.cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&d.cinfo);
    const std::uint32_t ow = d.cinfo.output_width, oh = d.cinfo.output_height;
    if (ow == 0 || oh == 0 || std::uint64_t(ow) * oh > options.max_pixels)
        return std::shared_ptr<ImageData>();
    std::vector<std::uint8_t> decoded(std::size_t(ow) * oh * 4);
    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < oh) {
        unsigned char* rows[8];
        JDIMENSION n = 0;
        for (; n < 8 && d.cinfo.output_scanline + n < oh; ++n)
            rows[n] = decoded.data() + std::size_t(d.cinfo.output_scanline + n) * ow * 4;
        if (jpeg_read_scanlines(&d.cinfo, rows, n) == 0)
            return std::shared_ptr<ImageData>();
    }
    jpeg_finish_decompress(&d.cinfo);
    out->width = to_w;
    out->height = to_h;
    out->format = ImageData::Format::Rgba8;
    out->pixels = ow == to_w && oh == to_h
                      ? std::move(decoded)
                      : resample(decoded, ow, oh, to_w, to_h, Filter::Triangle);
    return out;
}

} // namespace gui::detail
