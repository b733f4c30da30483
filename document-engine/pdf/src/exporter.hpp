#pragma once
// The state of one export pass and the operations the driver, the painter,
// the text drawer and the structure steps share.
#include "scribola_pdf/export.hpp"

#include <array>
#include <drevik_pdf/write.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_render/picture.hpp"

namespace scribola_pdf {

namespace pdf = drevik_pdf::write;
using scribola_layout::display::Draw;
using Face = scribola_fonts::fontdb::FontFace;

struct LinkRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string target;
};

struct CachedFont {
    const Face* face = nullptr;
    std::optional<pdf::Font> font;
    // By glyph: 0 not asked yet, 1 the glyph advances nothing, 2 it advances.
    std::vector<std::uint8_t> advances;
};

// A metafile of the export: its parsed picture and its bitmaps as the
// writer's images (none for a bitmap that could not be made one).
struct VectorImages {
    scribola_metafile::Picture picture; // its bitmaps' pixels given to the writer

    std::vector<std::optional<pdf::Image>> images;
};

struct Exporter {
    Exporter(const scribola_doc::Document& d, const scribola_layout::DocLayout& l, const PdfOptions& o,
             const std::set<std::uint32_t>& outlines)
        : doc(d), layout(l), options(o), outline_fonts(outlines) {}

    const scribola_doc::Document& doc;
    const scribola_layout::DocLayout& layout;
    const PdfOptions& options;
    std::unordered_map<std::size_t, std::size_t> page_map; // layout page → output position
    const std::set<std::uint32_t>& outline_fonts;
    std::set<std::uint32_t> pass_outline_fonts; // found not embeddable during this pass
    std::map<std::uint32_t, CachedFont> fonts;
    std::map<std::uint32_t, std::shared_ptr<const std::unordered_map<std::uint32_t, char32_t>>> glyph_maps;
    std::optional<PdfError> error;
    std::vector<pdf::Tag> tags;
    std::map<std::pair<scribola_doc::StoryRef, std::vector<std::uint32_t>>, std::size_t> para_tags;
    std::vector<LinkRect> links;
    std::optional<std::map<std::string, scribola_doc::Pos>> bookmarks;
    // Where each bookmark a link asked for lands, by the bookmark's name.
    std::map<std::string, std::optional<pdf::Destination>> destinations;
    std::vector<PagePlacement> placements; // by output position
    // Pictures by media name, made once per export; none: could not be made.
    std::map<std::string, std::optional<pdf::Image>> images;
    std::map<std::string, std::shared_ptr<const VectorImages>> vectors;

    // Painter.
    // The display of records [first, first + count) of a list of the page,
    // drawn as a one-page view of them alone.
    std::vector<Draw> item_display(const scribola_layout::Page& page, const std::vector<scribola_layout::Placed>& list,
                                   std::size_t first, std::size_t count,
                                   const scribola_layout::display::DisplayOptions& opts) const;
    void draw_item(pdf::Surface& s, const Draw& item);
    void draw_picture(pdf::Surface& s, const Draw::Picture& pic);
    std::shared_ptr<const VectorImages> vector_of(pdf::Surface& s, const std::string& name);
    std::optional<pdf::Image> image_of(pdf::Surface& s, const std::string& name);
    void vector_text(pdf::Surface& s, const scribola_metafile::Text& text, const scribola_metafile::Affine& m);
    // The page picture and the text watermark behind a page's content.
    void page_picture(pdf::Surface& s, double width, double height);
    void watermark(pdf::Surface& s, double width, double height, const scribola_layout::Page& page);
    void draw_tagged(pdf::Surface& s, const Draw& item);

    // Text.
    std::optional<pdf::Font> font_for(const Face& face);
    std::shared_ptr<const std::unordered_map<std::uint32_t, char32_t>> glyph_chars(const Face& face);
    void draw_glyph_run(pdf::Surface& s, const Draw::Glyphs& run, const std::vector<Draw::Glyph>& glyphs);
    // A run of a face with colour glyphs: its text unseen, its colour glyphs
    // from their layers or bitmaps, the others filled from their outlines.
    void draw_color_run(pdf::Surface& s, const Draw::Glyphs& run);
    // By face, glyph, strike size and, for glyphs drawn through the raster,
    // the text colour (0xRRGGBB + 1; 0 for strike bitmaps).
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>, std::optional<pdf::Image>>
        color_images;
    // The font-unit box (y down) of each glyph image drawn through the raster.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>, std::array<double, 4>>
        color_boxes;

    // Structure.
    std::vector<pdf::OutlineItem> build_outline(const std::vector<std::uint32_t>& pages);
    void tag_body_item(pdf::Surface& s, const scribola_layout::Placed& placed, std::vector<Draw> items);
    void write_links(pdf::Writer& w, std::uint32_t output_page, const PagePlacement& placement);
    void find_bookmarks();
    std::optional<pdf::Destination> destination_of(const std::string& bookmark, const scribola_doc::Pos& pos);
    // Finds where every bookmark lands while all pages are laid out, for an
    // export that lets go of each page once drawn: a link may point back.
    void settle_destinations();
    std::string outline_title(const scribola_doc::Paragraph& p, const scribola_layout::para::ParaLayout* lay) const;
};

// Coordinates and opacities as the painter takes them.
inline bool usable(double v) { return std::isfinite(v) && std::fabs(v) < 1e6; }
inline double opacity(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; }

// Shapes and paths.
using scribola_doc::drawing::ShapeKind;
std::optional<pdf::Path> preset_path(ShapeKind kind, float x, float y, float w, float h,
                                     std::optional<std::uint32_t> adjustment);
std::optional<pdf::Path> rect_path(float x, float y, float w, float h);
struct Fill {
    pdf::Paint paint;
    double opacity = 1;
};
Fill convert_paint(const scribola_layout::display::Paint& paint);
// The shadow and then the glow of a shape, drawn beneath it.
void draw_effects(pdf::Surface& s, ShapeKind kind, std::optional<std::uint32_t> adjustment, float x,
                  float y, float w, float h, const scribola_doc::effects::ShapeEffects& effects,
                  bool filled, bool outlined, float outline_width);
pdf::Stroke shape_outline(scribola_doc::props::Rgb color, float width, const std::vector<float>& dash,
                          scribola_doc::line_dash::LineCap cap);
// Appends path segments; returns the number of points added.
struct PathBuilder {
    pdf::Path path;
    std::size_t points = 0;
    bool last_move = false, last_close = true;
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    void move(double x, double y);
    void line(double x, double y);
    void quad(double cx, double cy, double x, double y);
    void cubic(double ax, double ay, double bx, double by, double x, double y);
    void close();
    bool drawable() const;
private:
    void see(double x, double y);
    std::string pending_move_;
    double mx_ = 0, my_ = 0;
    void flush_move();
};
void append_segs(PathBuilder& b, const std::vector<scribola_doc::graphic::PathSeg>& segs);
void append_art(PathBuilder& b, const std::vector<scribola_layout::display::ArtSeg>& segs);
std::optional<pdf::Path> glyph_outline_path(const Face& face, const std::vector<Draw::Glyph>& glyphs,
                                            float size);
bool contains_picture(const Draw& item);

// Text alignment helpers (exposed for tests).
std::vector<std::pair<std::size_t, std::size_t>>
glyph_ranges(const std::string& text, const std::vector<Draw::Range>& clusters, std::size_t glyphs,
             const std::vector<std::optional<char32_t>>& glyph_chars, std::string* made_text);
std::vector<std::size_t> visual_order(const std::string& text, const std::vector<Draw::Glyph>& glyphs,
                                      const std::vector<std::pair<std::size_t, std::size_t>>& ranges);

} // namespace scribola_pdf
