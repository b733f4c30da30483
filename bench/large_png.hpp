#pragma once
// A 6000 x 4000 PNG of about 2 MB, as a pasted photo would be.
#include <cairo.h>

#include <cstdint>
#include <random>
#include <string>

namespace bench_png {

// A surface of smooth shading, as a photo's sky is.
inline cairo_surface_t *shaded_surface(int width, int height) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t *cr = cairo_create(s);
    cairo_pattern_t *shade = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgb(shade, 0, 0.2, 0.4, 0.7);
    cairo_pattern_add_color_stop_rgb(shade, 1, 0.9, 0.7, 0.3);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// The surface as PNG bytes; the surface is released.
inline std::string png_of(cairo_surface_t *s) {
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void *closure, const unsigned char *bytes, unsigned int length) {
            static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(bytes), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// A photo-like picture: smooth shading with a band of noise, which PNG
// packs to about 2 MB.
inline const std::string &large_png() {
    static const std::string png = [] {
        cairo_surface_t *s = shaded_surface(6000, 4000);
        std::mt19937 random(7);
        unsigned char *data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 1800; y < 1890; ++y)
            for (int x = 0; x < 6000; ++x)
                reinterpret_cast<uint32_t *>(data + std::size_t(y) * std::size_t(stride))[x] ^=
                    random() & 0x1F1F1F;
        cairo_surface_mark_dirty(s);
        return png_of(s);
    }();
    return png;
}

} // namespace bench_png
