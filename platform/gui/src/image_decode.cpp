// Pictures from bytes: the header read by hand (cheap, on any thread), the
// pixels by the system's image readers under a size cap, and the same off
// the UI thread for pictures that arrive from outside.
#include "core_base/bytes.hpp"
#include "gui/app.hpp"
#include "gui/img.hpp"
#include "jpeg_fit.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace gui {

namespace {

// Reads numbers at byte offsets in either byte order. u8 does not check its index, so callers
// compare the size first. The view does not own the bytes.
struct HeaderBytes {
    std::string_view b;
    uint32_t u8(std::size_t i) const { return static_cast<unsigned char>(b[i]); }
    uint32_t be16(std::size_t i) const { return core_base::bytes::be16(b, i); }
    uint32_t be32(std::size_t i) const { return core_base::bytes::be32(b, i); }
    uint32_t le16(std::size_t i) const { return core_base::bytes::le16(b, i); }
    uint32_t le24(std::size_t i) const { return core_base::bytes::le24(b, i); }
    uint32_t le32(std::size_t i) const { return core_base::bytes::le32(b, i); }
    bool at(std::size_t i, std::string_view s) const { return b.substr(i, s.size()) == s; }
};

// A side of zero counts as no header at all, so a header that is returned has both sides above
// zero.
std::optional<ImageHeader> sized(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0)
        return std::nullopt;
    return ImageHeader{width, height};
}

// JPEG: the markers before the first frame header are passed over.
std::optional<ImageHeader> jpeg_header(const HeaderBytes &h) {
    // Starts behind the two-byte start marker, which read_image_header has already matched.
    std::size_t i = 2;
    while (i + 4 <= h.b.size()) {
        if (h.u8(i) != 0xFF)
            return std::nullopt;
        uint32_t marker = h.u8(i + 1);
        // Any number of FF bytes may stand before a marker. Moving on by one lets the last of them
        // begin it.
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length follows
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // the end, or a scan without a frame
            return std::nullopt;
        // The length counts its own two bytes, so less than 2 is malformed. A segment at 2 with a
        // length of 16 puts the next marker at 20.
        uint32_t length = h.be16(i + 2);
        if (length < 2)
            return std::nullopt;
        // C0 to CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // After marker, length and one precision byte come the height at 5 and the width at 7, so
        // 9 bytes must be present.
        if (frame)
            return i + 9 <= h.b.size() ? sized(h.be16(i + 7), h.be16(i + 5)) : std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageHeader> webp_header(const HeaderBytes &h) {
    // The farthest read below is the three bytes at 27, which end at byte 29.
    if (h.b.size() < 30)
        return std::nullopt;
    // Lossy: each side has 14 bits, and the two bits above them are a scaling hint that is masked
    // off.
    if (h.at(12, "VP8 ") && h.at(23, "\x9d\x01\x2a"))
        return sized(h.le16(26) & 0x3FFF, h.le16(28) & 0x3FFF);
    if (h.at(12, "VP8L") && h.u8(20) == 0x2F) {
        uint32_t bits = h.le32(21);
        // Lossless: both sides are packed as 14-bit numbers, stored less one, so 99 means 100.
        return sized((bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
    }
    // Extended: the canvas size, in 24 bits a side, also stored less one.
    if (h.at(12, "VP8X"))
        return sized(h.le24(24) + 1, h.le24(27) + 1);
    return std::nullopt;
}

// Expects at least 26 bytes, checked by the caller, as the height ends at byte 25.
std::optional<ImageHeader> bmp_header(const HeaderBytes &h) {
    uint32_t info = h.le32(14);
    if (info == 12) // the oldest header: 16-bit sides
        return sized(h.le16(18), h.le16(20));
    if (info < 40)
        return std::nullopt;
    auto width = int32_t(h.le32(18)), height = int32_t(h.le32(22));
    // The smallest int32 has no positive counterpart, so std::abs could not turn it round. A
    // height of -600 gives 600.
    if (width <= 0 || height == INT32_MIN)
        return std::nullopt;
    return sized(uint32_t(width), uint32_t(std::abs(height))); // negative: rows top down
}

// Handed to the loader's signal by pointer, so it must live until the loader is closed. The
// refusal travels back through it.
struct SizeCheck {
    DecodeOptions options;
    bool refused = false;
};

// Multiplied in 64 bits: 70000 by 70000 would not fit in 32. The signs are tested first, so the
// casts see only positive sides. Exactly max_pixels is allowed.
bool too_large(int width, int height, uint64_t max_pixels) {
    return width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > max_pixels;
}

// Runs once the format's header is read and before the pixels are
// allocated: a zero size tells the format's reader to stop there, a smaller
// one to decode at that size.
void on_size_prepared(GdkPixbufLoader *loader, int width, int height, gpointer data) {
    auto *check = static_cast<SizeCheck *>(data);
    if (too_large(width, height, check->options.max_pixels)) {
        check->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    auto fit = check->options.fit;
    // Without a usable fit the loader keeps the picture's own size.
    if (!fit || fit->width < 1 || fit->height < 1)
        return;
    // The 1.0 keeps small pictures from being enlarged. A picture of 4000×3000 with a fit of
    // 800×800 gets a scale of 0.2 and becomes 800×600. A very thin one keeps at least one pixel a
    // side, as zero would tell the reader to stop.
    double scale = std::min({1.0, double(fit->width) / width, double(fit->height) / height});
    if (scale < 1)
        gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::lround(width * scale))),
                                   std::max(1, int(std::lround(height * scale))));
}

} // namespace

// Recognises a format by its first bytes, never by a name. An empty result means only that the
// size is not known from here: decode_image still tries the system's readers.
std::optional<ImageHeader> read_image_header(std::string_view bytes) {
    HeaderBytes h{bytes};
    if (bytes.size() >= 24 && h.at(0, "\x89PNG\r\n\x1a\n") && h.at(12, "IHDR"))
        return sized(h.be32(16), h.be32(20));
    if (bytes.size() >= 10 && (h.at(0, "GIF87a") || h.at(0, "GIF89a")))
        return sized(h.le16(6), h.le16(8));
    if (bytes.size() >= 26 && h.at(0, "BM"))
        return bmp_header(h);
    if (h.at(0, "RIFF") && h.at(8, "WEBP"))
        return webp_header(h);
    if (bytes.size() >= 4 && h.u8(0) == 0xFF && h.u8(1) == 0xD8)
        return jpeg_header(h);
    return std::nullopt;
}

std::shared_ptr<ImageData> decode_image(std::string_view bytes, uint64_t max_pixels) {
    return decode_image(bytes, DecodeOptions{max_pixels, std::nullopt});
}

std::string encode_png(const ImageData &image) {
    const uint64_t count = uint64_t(image.width) * image.height;
    // Dividing the buffer size avoids an overflow in count * 4. Surplus bytes at the end are
    // allowed, since only count pixels are copied.
    if (count == 0 || count > kMaxImagePixels || image.pixels.size() / 4 < count)
        return {};
    // The writer takes straight-alpha RGBA rows.
    std::vector<uint8_t> rgba(image.pixels.begin(), image.pixels.begin() + count * 4);
    // The swap is done on the copy, so the caller's picture keeps its order.
    if (image.format == ImageData::Format::Bgra8)
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    // The pixbuf borrows these rows without copying them, so rgba must stay alive and unchanged
    // until the pixbuf is released.
    GdkPixbuf *pixbuf =
        gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                 int(image.height), int(image.width) * 4, nullptr, nullptr);
    if (!pixbuf)
        return {};
    gchar *buffer = nullptr;
    gsize size = 0;
    GError *error = nullptr;
    std::string out;
    // If saving fails, out stays empty, which is how the caller learns of it.
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr))
        out.assign(buffer, size);
    g_free(buffer);
    if (error)
        g_error_free(error);
    g_object_unref(pixbuf);
    return out;
}

// An unknown header is not too large. Such bytes go on to the loader, where the size is checked
// again.
bool header_too_large(const std::optional<ImageHeader> &header, uint64_t max_pixels) {
    return header && uint64_t(header->width) * header->height > max_pixels;
}

// Once the fitted JPEG path gives a result, that result is final, even a null one. Everything else
// goes through the system's loader, with the size checked before, during and after.
std::shared_ptr<ImageData> decode_image(std::string_view bytes, const DecodeOptions &options) {
    // A JPEG drawn smaller is decoded smaller: the cap holds for what is
    // allocated, so a large photo opens.
    if (auto fitted = detail::decode_jpeg_fitted(bytes, options))
        return std::move(*fitted);
    // Refused from the header alone, before any format's reader can allocate
    // (not every reader honours the request to stop below).
    if (header_too_large(read_image_header(bytes), options.max_pixels))
        return nullptr;
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    SizeCheck check{options};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check);
    GError *error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar *>(bytes.data()),
                                      bytes.size(), &error);
    // Cleared to null because close() below needs an empty error to report into.
    if (error) {
        g_error_free(error);
        error = nullptr;
    }
    // The close comes first in the condition, as the loader must be closed even when the write has
    // failed.
    ok = gdk_pixbuf_loader_close(loader, &error) && ok;
    if (error)
        g_error_free(error);
    // Borrowed from the loader, so it may be set to null without a release, and the loader must
    // outlive its use.
    GdkPixbuf *pixbuf = ok && !check.refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // A reader that ignored the request to stop is still not believed.
    if (pixbuf &&
        too_large(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), options.max_pixels))
        pixbuf = nullptr;
    std::shared_ptr<ImageData> out;
    if (pixbuf) {
        // Both branches give a reference of our own, so one release below fits either. The added
        // alpha is opaque.
        GdkPixbuf *rgba = gdk_pixbuf_get_has_alpha(pixbuf)
                              ? g_object_ref(pixbuf)
                              : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
        out = std::make_shared<ImageData>();
        out->width = uint32_t(gdk_pixbuf_get_width(rgba));
        out->height = uint32_t(gdk_pixbuf_get_height(rgba));
        int stride = gdk_pixbuf_get_rowstride(rgba);
        const guchar *px = gdk_pixbuf_read_pixels(rgba);
        out->pixels.resize(std::size_t(out->width) * out->height * 4);
        // The reader may pad its rows, so each is copied from its stride into a packed row of
        // width * 4 bytes.
        for (uint32_t y = 0; y < out->height; ++y)
            std::copy_n(px + std::size_t(y) * std::size_t(stride), out->width * 4,
                        out->pixels.data() + std::size_t(y) * out->width * 4);
        g_object_unref(rgba);
    }
    g_object_unref(loader);
    return out;
}

// A null picture means failure. The state changes only here, from the picture just stored.
void PendingImage::finish(std::shared_ptr<const ImageData> image) {
    image_ = std::move(image);
    state_ = image_ ? State::Ready : State::Failed;
}

// Returns at once with the header filled in where it could be read, so the size can be known
// before the pixels. The caller must keep the result: if it is dropped before the worker is done,
// done is not called.
std::shared_ptr<PendingImage> decode_image(App &app, std::string bytes,
                                           const DecodeOptions &options,
                                           std::function<void(App &)> done) {
    auto pending = std::make_shared<PendingImage>();
    auto header = read_image_header(bytes);
    pending->set_header(header);
    // A JPEG with a fit is let past the header check, as it may be decoded at a smaller size. The
    // worker's decode_image applies the cap to it.
    const bool fitted_jpeg = options.fit && bytes.size() >= 2 &&
                             static_cast<unsigned char>(bytes[0]) == 0xFF &&
                             static_cast<unsigned char>(bytes[1]) == 0xD8;
    if (!fitted_jpeg && header_too_large(header, options.max_pixels)) {
        pending->finish(nullptr);
        // Deferred instead of called here, so the caller need not handle done running inside this
        // call.
        if (done)
            app.defer(std::move(done));
        return pending;
    }
    // Shared, not copied, on its way to the worker.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    // The pending image keeps the task, so a strong pointer in the task's callback would make the
    // two keep each other alive.
    std::weak_ptr<PendingImage> weak = pending;
    pending->keep(app.background<std::shared_ptr<const ImageData>>(
        [shared, options]() -> std::shared_ptr<const ImageData> {
            return decode_image(*shared, options);
        },
        [weak, done = std::move(done)](std::shared_ptr<const ImageData> image, App &app) {
            auto p = weak.lock();
            if (!p)
                return;
            // The state is settled before done runs, so done can read the picture or the failure.
            p->finish(std::move(image));
            if (done)
                done(app);
        }));
    return pending;
}

} // namespace gui
