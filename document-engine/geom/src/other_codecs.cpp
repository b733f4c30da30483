// GIF, WebP, TIFF and BMP through giflib, libwebp, libtiff and stb_image.
#include "codecs.hpp"

#include <gif_lib.h>
#include <tiffio.h>
#include <webp/decode.h>

#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>

namespace scribola_geom::picture::codec {

namespace {

// The cursor giflib reads through. The bytes belong to the caller, and pos never passes size
// because each read advances it only by what was copied.
struct GifInput {
    const uint8_t* data;
    size_t size, pos;
};
// Giflib's read callback: copies what is left when n asks for more, so a truncated file shows up
// as a short count. With 100 bytes and pos 90, a request for 20 returns 10.
int gif_read_bytes(GifFileType* g, GifByteType* out, int n) {
    auto* in = static_cast<GifInput*>(g->UserData);
    size_t take = std::min(size_t(n < 0 ? 0 : n), in->size - in->pos);
    std::memcpy(out, in->data + in->pos, take);
    in->pos += take;
    return int(take);
}

std::string gif_error_text(int code) {
    const char* s = GifErrorString(code);
    return s ? s : "unknown GIF error";
}

// Paints the first image of the file onto a transparent canvas of the
// logical screen size.
bool gif_first_frame(GifFileType* g, uint8_t* out, std::string& error) {
    // Colour indices run from 0 to 255, so -1 matches none and every pixel counts as opaque until
    // an extension names a transparent index.
    int transparent = -1;
    GifRecordType type;
    do {
        if (DGifGetRecordType(g, &type) == GIF_ERROR) return error = gif_error_text(g->Error), false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* ext;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                return error = gif_error_text(g->Error), false;
            // ext[0] is the length of the sub-block. Bit 0 of the flags in ext[1] says whether the
            // index in ext[4] is in force.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks have to be read through to the null that ends them, or the
            // next record type would be read from the middle of this extension.
            while (ext) {
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    return error = gif_error_text(g->Error), false;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(g) == GIF_ERROR) return error = gif_error_text(g->Error), false;
            const GifImageDesc& d = g->Image;
            // The image's own colour table wins over the one for the whole screen. With neither,
            // map is null and put_row paints nothing.
            ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
            if (d.Width <= 0 || d.Height <= 0) return error = "the image has no pixels", false;
            std::vector<GifPixelType> line(size_t(d.Width));
            // Copies the decoded line to row y of the image, clipped to the canvas, since the
            // image's rectangle may reach past the screen. On a screen 10 wide, an image at Left 8
            // with Width 4 paints columns 8 and 9 and drops two. Pixels that are transparent or
            // outside the colour table leave the canvas as it was.
            auto put_row = [&](int y) {
                int cy = d.Top + y;
                if (cy < 0 || cy >= g->SHeight) return;
                for (int x = 0; x < d.Width; ++x) {
                    int cx = d.Left + x;
                    if (cx < 0 || cx >= g->SWidth) continue;
                    int idx = line[size_t(x)];
                    if (idx == transparent || !map || idx >= map->ColorCount) continue;
                    uint8_t* px = out + (size_t(cy) * size_t(g->SWidth) + size_t(cx)) * 4;
                    px[0] = map->Colors[idx].Red;
                    px[1] = map->Colors[idx].Green;
                    px[2] = map->Colors[idx].Blue;
                    px[3] = 255;
                }
            };
            if (d.Interlace) {
                // Interlaced rows are stored in four passes, and lines can only be read in stored
                // order, so y follows the passes. For a height of 10 that is 0, 8, then 4, then 2,
                // 6, then 1, 3, 5, 7, 9.
                static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int y = start[pass]; y < d.Height; y += step[pass]) {
                        if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR)
                            return error = gif_error_text(g->Error), false;
                        put_row(y);
                    }
            } else {
                for (int y = 0; y < d.Height; ++y) {
                    if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR)
                        return error = gif_error_text(g->Error), false;
                    put_row(y);
                }
            }
            // Stops at the first image; later frames are not read.
            return true;
        }
    } while (type != TERMINATE_RECORD_TYPE);
    error = "the file holds no image";
    return false;
}

struct TiffInput {
    const uint8_t* data;
    uint64_t size, pos;
    std::string* error;
};
tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* in = static_cast<TiffInput*>(h);
    // tiff_seek may leave pos past the end. The inner min then makes the remainder 0 instead of
    // letting the unsigned subtraction wrap: size 100 and pos 120 give 100 - 100.
    uint64_t take = std::min<uint64_t>(uint64_t(n < 0 ? 0 : n), in->size - std::min(in->pos, in->size));
    std::memcpy(buf, in->data + in->pos, size_t(take));
    in->pos += take;
    return tsize_t(take);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
// The offset is unsigned, so a step backwards arrives as a wrapped value and the addition wraps
// back to the right place. The result is not held to the size; tiff_read copes with that.
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
    auto* in = static_cast<TiffInput*>(h);
    uint64_t base = whence == SEEK_CUR ? in->pos : whence == SEEK_END ? in->size : 0;
    in->pos = base + off;
    return in->pos;
}
// Nothing to release: the bytes are the caller's.
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffInput*>(h)->size; }
int tiff_error(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    auto* err = static_cast<std::string*>(user);
    // Only the first message is kept, so later ones raised in the same call don't replace it.
    if (err->empty()) *err = buf;
    return 1; // handled: nothing reaches stderr
}
// Warnings are dropped, not stored, so they can't end up as the error text of a picture.
int tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

} // namespace

// A header read stops after the screen size and colour type, so ok does not promise that the file
// holds an image. For decoding, out must hold width * height * 4 bytes of the logical screen, not
// of the first image.
Header gif(std::string_view bytes, const Limits& lim, uint8_t* out) {
    Header r;
    GifInput in{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
    int code = 0;
    GifFileType* g = DGifOpen(&in, gif_read_bytes, &code);
    if (!g) {
        r.error = gif_error_text(code);
        return r;
    }
    r.width = uint32_t(std::max(g->SWidth, 0));
    r.height = uint32_t(std::max(g->SHeight, 0));
    r.color = ColorType::Rgba8;
    if ((lim.max_width && r.width > lim.max_width) || (lim.max_height && r.height > lim.max_height)) {
        r.error = "the image is larger than its limits";
    } else if (out) {
        // gif_first_frame writes only opaque pixels, so the transparent background has to be laid
        // down first.
        std::memset(out, 0, size_t(r.width) * r.height * 4);
        r.ok = gif_first_frame(g, out, r.error);
    } else {
        r.ok = true;
    }
    int close_err;
    DGifCloseFile(g, &close_err);
    return r;
}

Header webp(std::string_view bytes, const Limits& lim, uint8_t* out) {
    Header r;
    WebPBitstreamFeatures f;
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (WebPGetFeatures(data, bytes.size(), &f) != VP8_STATUS_OK) {
        r.error = "the WebP header is damaged";
        return r;
    }
    r.width = uint32_t(f.width);
    r.height = uint32_t(f.height);
    r.color = f.has_alpha ? ColorType::Rgba8 : ColorType::Rgb8;
    if ((lim.max_width && r.width > lim.max_width) || (lim.max_height && r.height > lim.max_height)) {
        r.error = "the image is larger than its limits";
        return r;
    }
    if (out) {
        size_t bpp = f.has_alpha ? 4 : 3;
        // Rows are packed without padding: 5 pixels of RGB make a stride of 15, and 4 such rows a
        // total of 60. The total tells libwebp how much room out has.
        size_t stride = size_t(r.width) * bpp, total = stride * r.height;
        uint8_t* got = f.has_alpha ? WebPDecodeRGBAInto(data, bytes.size(), out, total, int(stride))
                                   : WebPDecodeRGBInto(data, bytes.size(), out, total, int(stride));
        if (!got) {
            r.error = "the WebP data is damaged";
            return r;
        }
    }
    r.ok = true;
    return r;
}

Header tiff(std::string_view bytes, const Limits& lim, uint8_t* out) {
    Header r;
    std::string error;
    TiffInput in{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, &error};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    // Caps each single allocation libtiff makes. The min keeps a huge limit from turning negative
    // in the signed type.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(std::min<uint64_t>(lim.alloc, INT64_MAX)));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiff_error, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiff_warning, nullptr);
    // The "m" in the mode turns memory mapping off, which is why the map and unmap callbacks can
    // be null. Both in and error are used through pointers until TIFFClose, so they must outlive
    // t.
    TIFF* t = TIFFClientOpenExt("picture", "rm", &in, tiff_read, tiff_write, tiff_seek, tiff_close,
                                tiff_size, nullptr, nullptr, opts);
    TIFFOpenOptionsFree(opts);
    if (!t) {
        r.error = error.empty() ? "the TIFF header is damaged" : error;
        return r;
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    r.width = w;
    r.height = h;
    r.color = ColorType::Rgba8; // read through the RGBA interface
    if ((lim.max_width && w > lim.max_width) || (lim.max_height && h > lim.max_height)) {
        r.error = "the image is larger than its limits";
    } else if (out) {
        auto* raster = reinterpret_cast<uint32_t*>(out);
        // The caller's buffer doubles as the raster, one 32-bit word per pixel. Top-left
        // orientation gives rows from top to bottom, and the final 0 asks libtiff to carry on past
        // decoding errors where it can.
        if (!TIFFReadRGBAImageOriented(t, w, h, raster, ORIENTATION_TOPLEFT, 0)) {
            r.error = error.empty() ? "the TIFF data is damaged" : error;
        } else {
            // Turns each packed word into R, G, B, A bytes in place, whatever the machine's byte
            // order. The word is copied to px before its four bytes are overwritten: 0xFF332211
            // becomes 11 22 33 FF.
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                uint32_t px = raster[i];
                out[4 * i] = uint8_t(TIFFGetR(px));
                out[4 * i + 1] = uint8_t(TIFFGetG(px));
                out[4 * i + 2] = uint8_t(TIFFGetB(px));
                out[4 * i + 3] = uint8_t(TIFFGetA(px));
            }
            r.ok = true;
        }
    } else {
        r.ok = true;
    }
    TIFFClose(t);
    return r;
}

Header bmp(std::string_view bytes, const Limits& lim, uint8_t* out) {
    Header r;
    int w = 0, h = 0, comp = 0;
    auto data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // stb_image takes the length as an int, so larger input is refused before the cast.
    if (bytes.size() > INT32_MAX || !stbi_info_from_memory(data, int(bytes.size()), &w, &h, &comp)) {
        const char* why = stbi_failure_reason();
        r.error = why ? why : "the BMP header is damaged";
        return r;
    }
    r.width = uint32_t(w);
    r.height = uint32_t(h);
    // Sources with alpha (2 or 4 channels) become RGBA, the others RGB. The same number is passed
    // to the loader, so the pixels match the colour type reported.
    int want = comp == 4 || comp == 2 ? 4 : 3;
    r.color = want == 4 ? ColorType::Rgba8 : ColorType::Rgb8;
    if ((lim.max_width && r.width > lim.max_width) || (lim.max_height && r.height > lim.max_height)) {
        r.error = "the image is larger than its limits";
        return r;
    }
    if (out) {
        int ow, oh, oc;
        stbi_uc* px = stbi_load_from_memory(data, int(bytes.size()), &ow, &oh, &oc, want);
        // The caller sized out from the header's width and height, so a decode that disagrees with
        // them must not reach the copy below.
        if (!px || ow != w || oh != h) {
            const char* why = stbi_failure_reason();
            r.error = why ? why : "the BMP data is damaged";
            if (px) stbi_image_free(px);
            return r;
        }
        // stb_image allocates its own buffer, so the pixels are copied out and that buffer is
        // freed here.
        std::memcpy(out, px, size_t(w) * size_t(h) * size_t(want));
        stbi_image_free(px);
    }
    r.ok = true;
    return r;
}

} // namespace scribola_geom::picture::codec
