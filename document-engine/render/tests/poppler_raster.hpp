// Poppler's raster of a PDF's first page at 144 dpi (scale 2, as our own
// raster tests draw), for the painters' tests to compare pixel by pixel.
#pragma once

#include "drevik_pdf_testing/pdf_peers.hpp"

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace poppler_raster {

struct Raster {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // empty when poppler or the PNG failed
};

// `format` is libpng's PNG_FORMAT_RGB or PNG_FORMAT_RGBA; the PNG is kept in
// `dir` as "peer.png".
inline Raster at_144_dpi(const std::filesystem::path& pdf, const std::filesystem::path& dir, std::uint32_t format) {
    Raster out;
    if (pdf_peers::run("pdftoppm -r 144 -png -singlefile " + pdf_peers::shell_quoted(pdf) + ' ' +
                       pdf_peers::shell_quoted(dir / "peer"))
            .status != 0)
        return out;
    const auto bytes = pdf_peers::read_file(dir / "peer.png");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return out;
    image.format = format;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return out;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(pixels);
    return out;
}

} // namespace poppler_raster
