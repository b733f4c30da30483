#pragma once
// Pictures as pixmaps for the rasteriser, and the process-wide cache of the
// pixmaps of a document's media by name.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_geom::picture {
struct Image;
} // namespace scribola_geom::picture

namespace scribola_render {

// Premultiplied RGBA, 8 bits per channel, rows from the top; sides 1..65535.
struct Pixmap {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};
using SharedPixmap = std::shared_ptr<const Pixmap>;

// A pixmap from straight RGBA bytes: exactly width × height × 4 of them.
std::optional<Pixmap> pixmap_from_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba);
// A decoded picture's pixels as straight (not premultiplied) 8-bit RGBA,
// 16-bit and float samples taken to 8 bits; empty when its pixel data are
// shorter than its size needs.
std::vector<std::uint8_t> straight_rgba(const scribola_geom::picture::Image& image);
// A picture's bytes decoded into a pixmap: at most 2^26 pixels and 512 MiB of
// decoding.
std::optional<Pixmap> decode_pixmap(std::string_view bytes);
// The pixmap of the named media, decoded once per media buffer; pictures
// above 2^25 pixels are kept reduced.
std::optional<SharedPixmap> cached_pixmap(const std::map<std::string, scribola_doc::Bytes>& media,
                                          const std::string& name);

} // namespace scribola_render
