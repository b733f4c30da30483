#pragma once
// The drawing readers: the frame of a "w:drawing" (inline or anchored), the
// pictures, shapes, groups, canvases, ink and graphic frames it holds, the
// DrawingML colours and fills they use, and the markup kept for drawings the
// model does not hold. None of them fails or reports: what cannot be read is
// left out.
#include <cstdint>
#include <functional>
#include <set>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "read/story.hpp"
#include "scribola_doc/chart.hpp"
#include "scribola_doc/smart_art.hpp"

namespace scribola_docx::read {

using scribola_doc::drawing::Fill;
using scribola_doc::drawing::ShapeKind;
using scribola_doc::props::Rgb;

// ---- small readers ----
struct Spin {
    float rot = 0;
    bool flip_h = false, flip_v = false;
};
// The turn and flips of an "a:xfrm" (the element itself, or its first "a:xfrm" child).
Spin read_xfrm(const El* el);
// The flag rule of drawing markup: absent, "0", "off" and "false" are false.
bool attr_flag(const El& el, std::string_view name);
bool is_true_value(std::string_view v);
// An unsigned 32-bit decimal with one optional leading "+".
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);
ShapeKind preset_shape_kind(std::string_view prst);
std::optional<ShapeKind> vml_shape_kind(std::uint32_t type);
std::optional<scribola_doc::wrap::FloatAlign> parse_float_align(std::string_view text);

// ---- colours ----
struct Colour {
    Rgb rgb;
    float transparency = 0; // percent
};
bool is_colour_element(std::string_view name);
std::optional<std::size_t> scheme_colour_index(std::string_view name);
std::optional<Rgb> preset_colour(std::string_view name);
std::optional<Colour> read_colour(const El& el, const std::vector<Rgb>& theme,
                                  const std::optional<Colour>& placeholder = std::nullopt);
std::optional<Rgb> fill_colour(const El& fill, const std::vector<Rgb>& theme);
// The colour of an effect among sibling elements, without a theme.
Colour read_plain_colour(const El& parent, bool& found);

// ---- Word 2010 text effects of runs ----
std::optional<Colour> read_w14_color(const El& parent, const std::vector<Rgb>& scheme);
std::optional<scribola_doc::wordart::TextFill> read_w14_fill(const El& el, const std::vector<Rgb>& scheme);
// One "w14:" element of a run's properties into the effects being built.
void read_w14_effect(const El& el, const std::vector<Rgb>& scheme, scribola_doc::wordart::TextEffects& fx);

// ---- fills ----
// A fill element's fill (solid, gradient, pattern foreground), or none.
std::optional<Fill> read_fill(const El& el, const std::vector<Rgb>& theme,
                              const std::optional<Colour>& placeholder = std::nullopt);
// The fill among a properties element's children: a fill, explicitly no fill
// (an empty optional inside), or unset (none).
std::optional<std::optional<Fill>> read_fill_choice(const El& props, const std::vector<Rgb>& theme,
                                                    const std::optional<Fill>& group_fill);
std::array<float, 4> read_rel_rect(const El* el, std::array<float, 4> fallback);
std::optional<std::uint32_t> parse_percentage(std::string_view text);

// ---- the drawing ----
std::optional<InlineObject> read_anchor(ReadCtx& ctx, std::uint32_t depth, const El& drawing, const Rels& rels);
std::optional<InlineObject> read_picture(ReadCtx& ctx, const El& data, const Rels& rels, std::string_view alt,
                                         const scribola_doc::para::Float& fl, float w, float h);
InlineObject::Shape read_shape(ReadCtx& ctx, std::uint32_t depth, const El& wsp, const Rels& rels,
                               scribola_doc::para::Float placement, float w, float h);
struct TreeXfrm {
    float dx = 0, dy = 0, sx = 1, sy = 1;
};
// A length attribute in EMU, in points; 0 when missing or unreadable.
float emu_length(const El& el, std::string_view name);
// The transform of a shape's or group's properties ("a:xfrm", else
// "w14:xfrm"), in points: offset and extent, and the child offset and extent
// when they are given.
struct GroupXfrm {
    float off_x = 0, off_y = 0, cx = 0, cy = 0;
    bool has_ch_off = false, has_ch_ext = false;
    float ch_x = 0, ch_y = 0, ch_cx = 0, ch_cy = 0;
};
GroupXfrm read_group_xfrm(const El* props);
void read_shape_tree(ReadCtx& ctx, std::uint32_t depth, const El& container, const Rels& rels, TreeXfrm t,
                     std::uint32_t nesting, std::vector<scribola_doc::para::GroupChild>& out);
// An ink drawing keeping its markup, shown as the picture of that media key
// (none when empty).
InlineObject ink_object(scribola_doc::Shared<scribola_doc::drawing::Embedded> kept, std::string media,
                        scribola_doc::para::Float f, float w, float h);
// Whether a "w14:contentPart" names an ink part of the package.
bool names_ink_part(ReadCtx& ctx, const El* part, const Rels& rels);
// The element's markup with every namespace it may use declared, and the
// relationships it names; none when it cannot be kept whole.
scribola_doc::Shared<scribola_doc::drawing::Embedded>
capture_embedded(ReadCtx& ctx, const El& el, const Rels& rels, const std::vector<std::string>& extra_ids = {});
std::uint32_t read_text_box_story(ReadCtx& ctx, std::uint32_t depth, const El& content, const Rels& rels);
// Ink that a run holds as a "w:contentPart": a graphic of no size whose
// markup is kept whole; none for a content part that is not ink.
std::optional<InlineObject> read_content_part(ReadCtx& ctx, const El& part, const Rels& rels);
// The objects of a "w:pict" (legacy VML), in order; in a header or footer
// its watermark becomes the document's setting instead.
std::vector<InlineObject> read_pict(ReadCtx& ctx, std::uint32_t depth, bool header_footer, const El& pict,
                                    const Rels& rels);
// A "w:pict" whose one shape is a signature line: its picture, with the
// whole element kept behind it for the writer; none for any other.
std::optional<InlineObject> read_signature_line(ReadCtx& ctx, std::uint32_t depth, bool header_footer,
                                                const El& pict, const Rels& rels);
// "N%" is N / 100, "Nf" N / 65536, else the number itself.
std::optional<float> vml_fraction(std::string_view text);
// A VML or CSS colour: "rgb(...)", six or three hex digits, or a colour name.
std::optional<Rgb> parse_vml_color(std::string_view text);
// One property of a VML "style" text, names compared without case.
std::optional<std::string_view> vml_style_value(std::string_view style, std::string_view key);

// Whether a non-visual properties element marks its object decorative.
bool decorative_mark(const El& cnv);

// ---- alternate content of runs ----
// A new alternate-content block of just the chosen branch and the fallback.
El rebuilt_block(const El& choice, const El& fallback);
std::optional<InlineObject> first_vml_object(ReadCtx& ctx, std::uint32_t depth, bool header_footer, const El& pict,
                                             const Rels& rels);
// Ink shown by its fallback picture, the whole block kept; none for another block.
std::optional<InlineObject> read_ink_alternate(ReadCtx& ctx, std::uint32_t depth, bool header_footer, const El& block,
                                               const Rels& rels);
// A chartex chart shown by its fallback picture, the whole block kept.
std::optional<InlineObject> read_chartex_alternate(ReadCtx& ctx, std::uint32_t depth, const El& block,
                                                   const Rels& rels);

// ---- charts ----
// Element trees alike in names, attribute sets, significant text and children.
bool tree_eq(const El& a, const El& b, std::size_t depth = 0);
// The point texts of the first literal cache among a data element's children:
// as many slots as its "c:ptCount" gives (at most 4,001), each point's text
// in the slot of its index.
std::vector<std::string> literal_points(const El& data);
// The children of exactly that name with no "type" attribute, in order, at
// most `limit` of them.
std::vector<const El*> untyped_children(const std::vector<xml::Node>& children, std::string_view name,
                                        std::size_t limit);
// The number format of chart values that sets none.
constexpr std::string_view general_format() { return "General"; }
// The chart's data when our chart writer gives back this very part.
std::optional<scribola_doc::chart::ChartSpec> chart_spec_of(const El& chart_space);

// The digits of a path's last segment ("diagrams/data12.xml" gives "12").
std::string part_number(std::string_view path);

// ---- diagrams ----
// The picture of a relationship id of a diagram drawing, or none.
using ImageResolver = std::function<std::optional<std::string>(std::string_view)>;
// An affine map of a shape's coordinates (no rotation or shear).
struct DrawingMap {
    double x_scale = 1, x_offset = 0, y_scale = 1, y_offset = 0;
};
// A shape's box in EMU from the children of its "a:xfrm" or "dsp:txXfrm".
struct XfrmBox {
    double x = 0, y = 0, cx = 0, cy = 0;
};
std::optional<XfrmBox> read_xfrm_box(const El& xfrm);
// A shape of a diagram drawing as the drawing reader lists them, with the
// map of the groups around it.
struct CollectedShape {
    const El* sp;
    DrawingMap map;
};
struct ShapeFrame {
    const CollectedShape* shape;
    XfrmBox box;
};
// The shapes that have a readable frame (the transform of their first
// "dsp:spPr"), in order, each with its box; the others are skipped.
std::vector<ShapeFrame> diagram_shape_frames(const std::vector<CollectedShape>& shapes);
// A diagram drawing part ("dsp:drawing") drawn into graphic items fitted
// (only ever shrunk) into a box of that size in points.
std::vector<scribola_doc::graphic::GraphicItem> drawing_shape_items(const El& root, const std::vector<Rgb>& theme,
                                                                    const ImageResolver& resolve, float width,
                                                                    float height);
// The preset kind of a diagram shape; none for the presets always drawn as outlines.
std::optional<ShapeKind> diagram_preset_kind(std::string_view prst);
// An adjust value of a preset geometry ("val N" guides only), else the default.
double preset_adjust(const El* prst_geom, std::string_view guide, double fallback);
// The first paragraph's text of a diagram point; none without one.
std::optional<std::string> smart_art_point_text(const El& point);
// The diagram's outline when our data part writer gives back this very part.
std::optional<scribola_doc::smart_art::SmartArtSpec> smart_art_spec_of(const El& data_model);

// The object visitor that clears the drawing ids of a shape, and of the
// shapes among a group's direct children, that `ids` does not hold.
std::function<void(InlineObject&)> keep_shape_ids(const std::set<std::uint32_t>& ids);
// The object visitor that drops the story references of a shape, and of the
// shapes among a group's direct children, to parts the document lacks.
std::function<void(InlineObject&)> keep_read_stories(const scribola_doc::Document& doc);

// The linked text boxes read, made into chains of parts; shape ids no
// connector names cleared; references to text boxes not read dropped.
void finish_drawings(ReadCtx& ctx);

} // namespace scribola_docx::read
