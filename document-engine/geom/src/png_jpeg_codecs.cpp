// PNG and JPEG through libpng and libjpeg-turbo. Both report errors by
// longjmp: the functions that call setjmp hold only plain data, so no C++
// object is skipped by a jump.
#include "codecs.hpp"

#include <png.h>
// jpeglib.h needs size_t and FILE first.
#include <cstdio>
#include <cstring>
#include <climits>
#include <csetjmp>
#include <jpeglib.h>

namespace scribola_geom::picture::codec {

namespace {

// Serves libpng both as its read source and as its error target, so it must outlive the whole run.
// pos never passes size, which the read function relies on.
struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char error[256];
};

void png_read_bytes(png_structp p, png_bytep out, size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(p));
    // Compares what is left instead of computing pos + n, which could overflow. png_error does not
    // return, so the copy below runs only when enough bytes remain.
    if (in->size - in->pos < n) png_error(p, "unexpected end of data");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}
// libpng requires its error function not to return. The message is copied first, cut to fit the
// array, because the jump abandons the calls that hold it.
void png_fail(png_structp p, png_const_charp msg) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(p));
    std::snprintf(in->error, sizeof in->error, "%s", msg);
    png_longjmp(p, 1);
}
// Warnings are dropped and decoding goes on.
void png_quiet(png_structp, png_const_charp) {}

// 0 on success; fills the header fields.
int png_run(PngInput* in, uint32_t max_w, uint32_t max_h, uint64_t alloc, uint32_t* w,
            uint32_t* h, int* channels, int* depth, uint8_t* out) {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, in, png_fail, png_quiet);
    if (!p) return 1;
    png_infop info = png_create_info_struct(p);
    // Errors raised from here on land in this branch, which frees both structures. It therefore
    // has to stand before the first call that reads data.
    if (!info || setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, info ? &info : nullptr, nullptr);
        return 1;
    }
    png_set_read_fn(p, in, png_read_bytes);
    // A limit of 0 means that the caller sets none, so the largest size PNG allows is used
    // instead.
    png_set_user_limits(p, max_w ? max_w : PNG_UINT_31_MAX, max_h ? max_h : PNG_UINT_31_MAX);
    // Bounds the memory libpng may take for a single chunk, and clamps the value where size_t is
    // narrower than 64 bits.
    png_set_chunk_malloc_max(p, alloc > PNG_SIZE_MAX ? PNG_SIZE_MAX : png_alloc_size_t(alloc));
    png_read_info(p, info);
    int color = png_get_color_type(p, info);
    // Together these conversions leave one to four channels of 8 or 16 bits, the only shapes
    // color_of knows. A palette becomes RGB, grey below 8 bits is widened, and a tRNS chunk
    // becomes an alpha channel.
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(p);
    if (color == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(p, info) < 8)
        png_set_expand_gray_1_2_4_to_8(p);
    if (png_get_valid(p, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(p);
    if (png_get_bit_depth(p, info) == 16) {
        // PNG stores 16-bit samples with the high byte first. A machine that keeps the low byte
        // first needs them swapped to read them as native uint16_t.
        const uint16_t probe = 1;
        if (*reinterpret_cast<const uint8_t*>(&probe) == 1) png_set_swap(p);
    }
    // Has to be called before png_read_update_info. It returns 7 for an interlaced picture and 1
    // otherwise.
    int passes = png_set_interlace_handling(p);
    // Makes the getters below describe the converted rows: a palette picture with tRNS now reports
    // 4 channels.
    png_read_update_info(p, info);
    *w = png_get_image_width(p, info);
    *h = png_get_image_height(p, info);
    *channels = png_get_channels(p, info);
    *depth = png_get_bit_depth(p, info);
    if (out) {
        size_t stride = png_get_rowbytes(p, info);
        // Each pass goes over the same rows again, and libpng fills in only the pixels of that
        // pass. The buffer must therefore keep its content between passes.
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < *h; ++y) png_read_row(p, out + size_t(y) * stride, nullptr);
    }
    png_destroy_read_struct(&p, &info, nullptr);
    return 0;
}

// Treats every depth other than 16 as 8 bits, which holds after the conversions in png_run.
ColorType color_of(int channels, int depth) {
    bool wide = depth == 16;
    switch (channels) {
    case 1: return wide ? ColorType::L16 : ColorType::L8;
    case 2: return wide ? ColorType::La16 : ColorType::La8;
    case 3: return wide ? ColorType::Rgb16 : ColorType::Rgb8;
    default: return wide ? ColorType::Rgba16 : ColorType::Rgba8;
    }
}

// mgr has to stay the first member: jpeg_fail gets a pointer to it and casts that back to the
// whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char error[JMSG_LENGTH_MAX];
};
void jpeg_fail(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->error);
    // error_exit must not return to libjpeg, so control goes back to the setjmp in jpeg_run once
    // the message is formatted.
    longjmp(e->jump, 1);
}
// Replaces the stock handler that counts and prints warnings, so only fatal errors end a run.
void jpeg_quiet_emit(j_common_ptr, int) {}
void jpeg_quiet_output(j_common_ptr) {}

int jpeg_run(const uint8_t* data, size_t size, uint64_t alloc, JpegError* err, uint32_t* w,
             uint32_t* h, int* channels, int* cmyk, uint8_t* out) {
    jpeg_decompress_struct d;
    d.err = jpeg_std_error(&err->mgr);
    err->mgr.error_exit = jpeg_fail;
    err->mgr.emit_message = jpeg_quiet_emit;
    err->mgr.output_message = jpeg_quiet_output;
    // Reached by the jump from jpeg_fail. Destroying the decompressor releases all its pools,
    // including the CMYK row allocated below.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&d);
        return 1;
    }
    jpeg_create_decompress(&d);
    // The field is a long, so a larger budget is clamped instead of turning negative.
    d.mem->max_memory_to_use = long(alloc > uint64_t(LONG_MAX) ? LONG_MAX : alloc);
    jpeg_mem_src(&d, data, (unsigned long)size);
    jpeg_read_header(&d, TRUE);
    *cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    // The output space must be set after the header is read and before decompression starts.
    // libjpeg turns YCCK into CMYK but offers no step from CMYK to RGB, so that step is done by
    // hand below.
    if (d.num_components == 1) d.out_color_space = JCS_GRAYSCALE;
    else if (*cmyk) d.out_color_space = JCS_CMYK;
    else d.out_color_space = JCS_RGB;
    *w = d.image_width;
    *h = d.image_height;
    *channels = d.num_components == 1 ? 1 : 3;
    if (out) {
        jpeg_start_decompress(&d);
        int comps = d.output_components;
        // CMYK rows are read into the row's own space and narrowed to RGB.
        uint8_t* row4 = nullptr;
        if (comps == 4) {
            // Taken from the image pool so that it is freed with the decompressor even when an
            // error jumps out of the loop.
            row4 = static_cast<uint8_t*>((*d.mem->alloc_small)(
                reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE, size_t(d.output_width) * 4));
        }
        while (d.output_scanline < d.output_height) {
            // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
            uint8_t* dst = out + size_t(d.output_scanline) * d.output_width * size_t(*channels);
            JSAMPROW row = comps == 4 ? row4 : dst;
            jpeg_read_scanlines(&d, &row, 1);
            if (comps == 4) {
                for (size_t x = 0; x < d.output_width; ++x) {
                    unsigned k = row4[4 * x + 3];
                    // Samples count as inverted ink, with 255 for none, so each colour is simply
                    // scaled by black: 200 with k = 128 gives 100, and four times 255 gives white.
                    for (int c = 0; c < 3; ++c) dst[3 * x + c] = uint8_t(row4[4 * x + c] * k / 255);
                }
            }
        }
        jpeg_finish_decompress(&d);
    }
    jpeg_destroy_decompress(&d);
    return 0;
}

} // namespace

Header png(std::string_view bytes, const Limits& lim, uint8_t* out) {
    PngInput in{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, {}};
    uint32_t w = 0, h = 0;
    int ch = 0, depth = 0;
    Header r;
    if (png_run(&in, lim.max_width, lim.max_height, lim.alloc, &w, &h, &ch, &depth, out) != 0) {
        // The message is still empty when libpng could not create its structures, since png_fail
        // has not run then.
        r.error = in.error[0] ? in.error : "the decoder could not start";
        return r;
    }
    r.ok = true;
    r.width = w;
    r.height = h;
    r.color = color_of(ch, depth);
    return r;
}

Header jpeg(std::string_view bytes, const Limits& lim, uint8_t* out) {
    JpegError err{};
    uint32_t w = 0, h = 0;
    int ch = 0, cmyk = 0;
    Header r;
    if (jpeg_run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), lim.alloc, &err, &w,
                 &h, &ch, &cmyk, out) != 0) {
        r.error = err.error;
        return r;
    }
    // A limit of 0 switches that check off, as it does for PNG.
    if ((lim.max_width && w > lim.max_width) || (lim.max_height && h > lim.max_height)) {
        r.error = "the image is larger than its limits";
        return r;
    }
    r.ok = true;
    r.width = w;
    r.height = h;
    // CMYK pictures count as Rgb8 too, since their rows are narrowed to three channels.
    r.color = ch == 1 ? ColorType::L8 : ColorType::Rgb8;
    return r;
}

} // namespace scribola_geom::picture::codec
