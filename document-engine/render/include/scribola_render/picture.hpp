#pragma once
// Pictures as both painters draw them: the metafile test, parsed metafiles
// with their bitmaps in a process-wide cache, text shaped for pictures and
// watermarks, and the outlines of preset shapes.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/shape.hpp"
#include "scribola_metafile/picture.hpp"
#include "scribola_render/pixmap.hpp"

namespace scribola_render {

// A parsed metafile and, parallel to its items, a premultiplied pixmap for
// every bitmap item that is 1..30,000 pixels a side with exactly 4 bytes a
// pixel.
struct Vector {
    scribola_metafile::Picture picture;
    std::vector<std::optional<SharedPixmap>> pixmaps;
};
using SharedVector = std::shared_ptr<const Vector>;

// The metafile parsed, or nothing when it does not read or its frame is not
// positive and finite.
std::optional<scribola_metafile::Picture> parse_metafile(std::string_view bytes);
// Whether a metafile bitmap can be drawn: 1..30,000 pixels a side with
// exactly 4 bytes (RGBA) a pixel.
bool usable_bitmap(const scribola_metafile::Image& image);
// The metafile parsed as above, its usable bitmaps moved into pixmaps.
std::optional<Vector> make_vector(std::string_view bytes);
// What a vector holds: 4 bytes a pixel of its pixmaps, 28 a path element, a
// text's bytes and 4 a spacing entry.
std::uint64_t vector_cost(const Vector& vector);
// The parsed metafile of the named media, once per version of its bytes;
// null when the media is missing, is not a metafile or does not read. The
// cache holds at most 128 MiB and 256 entries and is emptied whole when full.
SharedVector cached_vector(const std::map<std::string, scribola_doc::Bytes>& media, const std::string& name);

// The text shaped in the face in text order, with the neutral language:
// direction runs when it holds right-to-left characters, script runs
// within; a character below U+0100 the face lacks is taken at U+F000 plus
// it from a symbol font's map.
std::vector<scribola_layout::para::ShapedGlyph> shape_text(const scribola_fonts::fontdb::FontFace& face,
                                                           std::string_view text);

// The outline of a preset shape in the rectangle (x0, y0)-(x1, y1), corners
// as given; `adjust` is the first adjustment in 1/100000 (rounded
// rectangles read it).
std::vector<scribola_layout::display::ArtSeg> shape_path(scribola_doc::drawing::ShapeKind kind, double x0, double y0,
                                                         double x1, double y1, std::optional<std::uint32_t> adjust);

// A colour glyph as the painters keep it: the face's colour data, and a
// strike bitmap as a premultiplied RGBA pixmap.
struct ColorGlyphEntry {
    scribola_fonts::fontdb::ColorGlyph glyph;
    std::optional<Pixmap> pixmap;
};
using SharedColorGlyph = std::shared_ptr<const ColorGlyphEntry>;
// What a colour glyph counts for in the cache: 64 bytes, plus 4 a strike
// pixel or 64 a paint operation; a glyph with no colour form (null) 64.
std::uint64_t color_glyph_cost(const ColorGlyphEntry* glyph);
// The strike size asked for at `ppem` pixels per em: the smallest power of
// two at or above it, at most 4,096; 1 at or below 1 pixel, 64 when not a
// finite number.
std::uint32_t strike_size(double ppem);
// A colour strike's bitmap as a premultiplied RGBA pixmap, each colour kept
// at or below its alpha; none when its size is outside 1 to 65,535 pixels a
// side or its bytes are fewer than its pixels need.
std::optional<Pixmap> strike_pixmap(const scribola_fonts::fontdb::BitmapGlyph& bitmap);
// The colour glyph of a face with colour glyphs, read once per face, glyph
// and strike size; null for a plain glyph. The cache holds at most 64 MiB and
// 4,096 glyphs and is emptied whole when full.
SharedColorGlyph cached_color_glyph(const scribola_fonts::fontdb::FontFace& face, std::uint32_t glyph, double ppem);

// One stretch of a sweep gradient: from angle a0 to a1 (degrees, counter-
// clockwise, y up) the straight RGBA colour (0..1) goes linearly from c0 to c1.
struct SweepStep {
    double a0 = 0, a1 = 0;
    std::array<double, 4> c0{}, c1{};
};
// The stretches of a sweep gradient covering 0 to 360 degrees, the text's
// colour given for the foreground; none when the sweep draws nothing.
std::vector<SweepStep> sweep_steps(const scribola_fonts::fontdb::color_op::SweepGradient& sweep,
                                   scribola_doc::props::Rgb fg);
// Whether the paint operations composite a layer by a Porter-Duff operator
// other than painting over (modes 0 to 12 but 3).
bool uses_porter_duff(const std::vector<scribola_fonts::fontdb::ColorOp>& ops);
// Whether the paint operations need something a PDF cannot say: a Porter-Duff
// composite as above, or a linear or radial gradient that repeats or reflects
// (PDF shadings only pad).
bool needs_color_raster(const std::vector<scribola_fonts::fontdb::ColorOp>& ops);
// A linear or radial colour-glyph gradient as both painters draw it: stop
// offsets (clamped to +-1,000,000) are spread over 0..1 and the geometry
// moved to the span from the first stop to the last, so that each stop lands
// where it lies (painters take offsets in 0..1 only) and repeating and
// reflecting go by the stops' span. A radial gradient whose
// stretched circles would need a negative radius keeps its circles with its
// offsets clamped to 0..1.
scribola_fonts::fontdb::color_op::LinearGradient spread_stops(scribola_fonts::fontdb::color_op::LinearGradient g);
scribola_fonts::fontdb::color_op::RadialGradient spread_stops(scribola_fonts::fontdb::color_op::RadialGradient g);
// Whether a gradient's geometry can be drawn: every coordinate finite and
// below 10,000,000 in size, a radial one's end radius above 0 (a negative
// start radius counts as 0). A linear one that cannot draws nothing; a radial
// one fills with its last stop's colour.
bool usable_gradient(const scribola_fonts::fontdb::color_op::LinearGradient& g);
bool usable_gradient(const scribola_fonts::fontdb::color_op::RadialGradient& g);
// A colour glyph's paint operations drawn into a premultiplied RGBA pixmap at
// `scale` pixels a font unit, with the box it covers in font units (y down,
// as a strike bitmap's); at most 2,048 pixels a side (the scale is lowered to
// fit); nothing when no paint shows.
struct ColorRaster {
    Pixmap pixmap;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::optional<ColorRaster> raster_color_glyph(const ColorGlyphEntry& glyph, double upem, double scale,
                                              scribola_doc::props::Rgb fg);

// One band of a shape's shadow or glow: its colour and opacity, how far it
// grows the shape and how far it moves it. Shadow bands come first.
struct EffectBand {
    scribola_doc::props::Rgb color;
    double alpha = 1, spread = 0, dx = 0, dy = 0;
};
// The bands of the effects (made safe to draw first).
std::vector<EffectBand> effect_bands(const scribola_doc::effects::ShapeEffects& effects);

} // namespace scribola_render
