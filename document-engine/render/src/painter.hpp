#pragma once
// The raster painter's view of one render: the drawing context, the
// transform of the items and the part of the page that can receive ink.
#include "scribola_render/render.hpp"

#include <cairo.h>

#include "scribola_fonts/outline.hpp"

namespace scribola_render {

using scribola_layout::display::Draw;

struct Visible {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool touches(double a0, double b0, double a1, double b1) const {
        return a1 >= x0 && b1 >= y0 && a0 <= x1 && b0 <= y1;
    }
};

// Draws one display item (and a group's children) onto the context.
void draw_item(cairo_t* cr, const scribola_doc::Document& doc, const Draw& item, const Transform& t,
               const Visible& v, const RenderOptions& options);
// A glyph run filled from its outlines.
void draw_glyph_run(cairo_t* cr, const Draw::Glyphs& run, const Transform& t, const Visible& v,
                    const RenderOptions& options);

struct ColorGlyphEntry;
// A colour glyph under the glyph's transform (font units, y down), in the
// text's colour where the glyph asks for it; false when there is nothing.
bool draw_color_glyph(cairo_t* cr, const ColorGlyphEntry& glyph, const Transform& glyph_t, double upem, Rgb fg,
                      double alpha);
// A preset shape with its shadow, glow or soft edge, fill and outline.
void draw_shape(cairo_t* cr, const Draw::Shape& shape, const Transform& t, const Visible& v,
                const RenderOptions& options);
// A picture of the document's media: a metafile as vectors, a raster picture
// through its cached pixmap, else a grey box.
void draw_picture(cairo_t* cr, const scribola_doc::Document& doc, const Draw::Picture& pic, const Transform& t,
                  const Visible& v, const RenderOptions& options);
// A display paint as the source, in dark-mode inks.
void raster_paint(cairo_t* cr, const scribola_layout::display::Paint& paint, const RenderOptions& options);

// Appends a quadratic segment (as its cubic) and a glyph outline.
void quad_to(cairo_t* cr, double cx, double cy, double x, double y);
void append_outline(cairo_t* cr, const scribola_fonts::fontdb::Path& path);
// Appends path elements that carry a kind (Move, Line, Quad, Cubic, Close)
// and their points, end point last.
template <class Elements> void append_elements(cairo_t* cr, const Elements& path) {
    using El = typename Elements::value_type;
    for (const auto& el : path) {
        const auto& p = el.pts;
        switch (el.kind) {
        case El::Move: cairo_move_to(cr, p[0], p[1]); break;
        case El::Line: cairo_line_to(cr, p[0], p[1]); break;
        case El::Quad: quad_to(cr, p[0], p[1], p[2], p[3]); break;
        case El::Cubic: cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]); break;
        case El::Close: cairo_close_path(cr); break;
        }
    }
}

// Opacity as a paint alpha: in steps of 1/255.
double quantised(float opacity);
Transform multiply(const Transform& t, const Transform& m); // t after m
void set_transform(cairo_t* cr, const Transform& t);
// The bounding box of v's corners mapped through the inverse of m.
Visible through_inverse(const Visible& v, const Transform& m);

} // namespace scribola_render
