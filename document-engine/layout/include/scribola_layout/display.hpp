#pragma once
// Display lists: the drawing items a laid-out page becomes (glyph runs,
// rectangles, rules, pictures, shapes, groups, screen-only marks), the
// options of one request, and the builders that turn pages, placed records,
// paragraph pieces and inline objects into items. Nothing here paints: PDF
// export and the page renderer walk the lists in order, later over earlier.
//
// Coordinates are page points, origin top left, y down. Builders never fail:
// what they cannot find they leave out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_doc/drawing.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc {
class Document;
struct Revision;
namespace para {
struct InlineObject;
struct Paragraph;
} // namespace para
namespace fill {
struct Fill;
}
} // namespace scribola_doc

namespace scribola_fonts::fontdb {
class FontFace;
}

namespace scribola_layout {

struct Page;
struct Placed;
namespace para {
struct ParaLayout;
}

namespace display {

using scribola_doc::props::Rgb;
using Face = scribola_fonts::fontdb::FontFace;

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Box {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// How a rule is stroked; lengths are multiples of its width. Codes above
// DashDot draw like DashDot.
enum class LineStyle : std::uint8_t {
    Solid,
    Dotted,      // 1 on, 2 off
    Dashed,      // 4 on, 2 off
    Double,      // two lines 0.6 w wide, 0.9 w to either side
    Triple,      // three lines 0.6 w wide at -1.8 w, 0, +1.8 w
    Wave,        // arcs of 2a, a = max(1.2 w, 0.8), stroked 0.8 w
    DenseDotted, // 1 on, 1 off
    DenseDashed, // 3 on, 1 off
    DashDot,     // 3 on, 1 off, 1 on, 1 off
};

// The line style and width a document border style is drawn with.
std::pair<LineStyle, float> border_line(scribola_doc::props::BorderStyle style, float width);

// An angle in degrees (clockwise on the page) and two mirrorings.
struct Spin {
    float angle = 0;
    bool flip_h = false, flip_v = false;
    bool operator==(const Spin&) const = default;
    // The affine map (a, b, c, d, e, f: x' = a x + c y + e, y' = b x + d y + f)
    // that mirrors and then turns about the centre.
    std::array<double, 6> matrix(float cx, float cy) const;
};

struct PaintStop {
    float offset = 0; // 0..1 along the gradient
    Rgb color;
    float alpha = 1;
    bool operator==(const PaintStop&) const = default;
};

// The fill of a shape or path.
struct Paint {
    struct Solid {
        Rgb color;
        float alpha = 1;
        bool operator==(const Solid&) const = default;
    };
    struct Linear {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<PaintStop> stops;
        bool operator==(const Linear&) const = default;
    };
    struct Radial {
        float radius = 0, cx = 0, cy = 0;
        std::vector<PaintStop> stops;
        bool operator==(const Radial&) const = default;
    };
    std::variant<Solid, Linear, Radial> v;
    bool operator==(const Paint&) const = default;

    // The same paint with every alpha multiplied by the factor.
    Paint faded(float factor) const;
};

// The paint of a document fill over the box of what it fills.
std::optional<Paint> paint_for(const scribola_doc::fill::Fill& fill, const Box& box);

using scribola_doc::graphic::PathSeg;
using scribola_doc::line_dash::LineCap;

// One element of a double-precision outline path (text as outlines).
struct ArtSeg {
    enum Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
    Kind kind = Move;
    std::array<double, 6> pts{};
    bool operator==(const ArtSeg&) const = default;
};

// A segment path in double precision for the painters: one element a
// segment, in order (a kind beyond the four becomes a close).
std::vector<ArtSeg> seg_path(const std::vector<PathSeg>& segs);

// One display-list item; it owns everything it holds.
struct Draw {
    struct Glyph {
        std::uint32_t id = 0;
        float x = 0, y = 0; // origin on the baseline
        bool operator==(const Glyph&) const = default;
    };
    using Range = std::pair<std::size_t, std::size_t>;
    struct Glyphs {
        std::vector<Glyph> glyphs;
        std::string text;              // what the run shows, for extraction
        std::vector<Range> glyph_text; // per glyph, its bytes of `text`
        std::optional<std::string> link;
        const Face* face = nullptr; // a registered face, valid for the process
        std::optional<Rgb> background;
        float size = 0;
        float alpha = 1; // 0: invisible but extractable
        float scale = 1; // horizontal
        bool fake_bold = false, fake_italic = false;
        Rgb color;
        bool operator==(const Glyphs&) const = default;
    };
    struct FillRect {
        Box rect;
        float alpha = 1;
        Rgb color;
        bool highlight = false; // behind a text run
        bool operator==(const FillRect&) const = default;
    };
    struct LineSeg {
        std::optional<Rgb> background;
        Point from, to;
        float width = 0;
        float alpha = 1;
        LineStyle style = LineStyle::Solid;
        Rgb color;
        bool operator==(const LineSeg&) const = default;
    };
    struct Picture {
        std::string data; // the encoded picture, or the media id it is kept under
        std::string label;
        Box rect;
        std::array<float, 4> crop{}; // left, top, right, bottom as the document gives them
        float alpha = 1;
        std::uint8_t flag = 0;
        bool operator==(const Picture&) const = default;
    };
    struct Shape {
        std::vector<float> dash;             // on/off lengths; empty: solid
        std::optional<std::uint32_t> corner; // the shape's corner setting, for the preset path
        std::optional<Paint> fill;
        Box rect;
        scribola_doc::drawing::ShapeEffects effects;
        std::optional<Rgb> stroke;
        float stroke_width = 0;
        LineCap cap = LineCap::Flat;
        scribola_doc::drawing::ShapeKind kind = scribola_doc::drawing::ShapeKind::Rectangle;
        bool operator==(const Shape&) const = default;
    };
    struct Polyline {
        std::vector<Point> points;
        float width = 0;
        float alpha = 1;
        Rgb color;
        bool operator==(const Polyline&) const = default;
    };
    struct SegPath {
        std::vector<PathSeg> segs;
        std::vector<float> dash;
        std::optional<Paint> fill;
        std::optional<Rgb> stroke;
        float stroke_width = 0;
        LineCap cap = LineCap::Flat;
        bool operator==(const SegPath&) const = default;
    };
    struct Group {
        std::string alt_text;
        std::vector<Draw> children;
        std::uint8_t graphic_kind = 255; // chart 0, diagram 1, ink 2; 255 a shape
        bool operator==(const Group&) const;
    };
    // A formatting mark, drawn on screen only.
    struct MarkGlyph {
        char32_t ch = 0;
        std::optional<Rgb> color; // none: the renderer's mark colour
        float x = 0, y = 0, size = 0;
        bool operator==(const MarkGlyph&) const = default;
    };
    // Children mapped by x' = a x + c y + dx, y' = b x + d y + dy with
    // (a, b, c, d) = (1, 0, 0, 1), (0, 1, -1, 0) for turn 1 and (0, -1, 1, 0)
    // for turn 2.
    struct Turned {
        std::vector<Draw> children;
        float dx = 0, dy = 0;
        std::uint8_t turn = 0;
        bool operator==(const Turned&) const;
    };
    struct Spun {
        std::vector<Draw> children;
        Spin spin;
        Point centre;
        bool operator==(const Spun&) const;
    };
    struct Clipped {
        std::vector<Draw> children;
        Box clip;
        bool operator==(const Clipped&) const;
    };
    struct ArtPath {
        std::vector<ArtSeg> path;
        scribola_doc::wordart::TextEffects effects;
        std::optional<Rgb> background;
        float alpha = 1;
        Rgb color;
        bool operator==(const ArtPath&) const = default;
    };
    // A short label in the mark font, drawn on screen only.
    struct MarkLabel {
        std::string text;
        float x = 0, y = 0, size = 0;
        bool operator==(const MarkLabel&) const = default;
    };

    std::variant<Glyphs, FillRect, LineSeg, Picture, Shape, Polyline, SegPath, Group, MarkGlyph,
                 Turned, Spun, Clipped, ArtPath, MarkLabel>
        v;

    template <class T> const T* as() const { return std::get_if<T>(&v); }
    template <class T> T* as() { return std::get_if<T>(&v); }
    bool operator==(const Draw&) const = default;
};

// ---- options -------------------------------------------------------------

enum class ChangedLines : std::uint8_t { Outside, Left, Right, None };

// How inserted (and moved-to) text is marked.
struct InsertMark {
    enum Value : std::uint8_t {
        Underline,
        DoubleUnderline,
        Bold,
        Italic,
        Strikethrough,
        ColorOnly,
        None
    };
    Value value = Underline;
    constexpr InsertMark(Value v = Underline) : value(v) {}
    constexpr operator Value() const { return value; }
    // The names of the values, in their order: the track changes options'
    // words for them.
    static constexpr std::array<std::string_view, 7> names{
        "underline", "doubleUnderline", "bold", "italic", "strikethrough", "colorOnly", "none"};
    // The whole name, byte for byte ("underline", "doubleUnderline", ...).
    static std::optional<InsertMark> parse(std::string_view name);
};

// How deleted (and moved-from) text is marked.
struct DeleteMark {
    enum Value : std::uint8_t {
        Strikethrough,
        DoubleStrikethrough,
        Hidden,
        Caret,
        Hash,
        Underline,
        ColorOnly,
        None,
        Bold,
        Italic,
        DoubleUnderline
    };
    Value value = Strikethrough;
    constexpr DeleteMark(Value v = Strikethrough) : value(v) {}
    constexpr operator Value() const { return value; }
    static constexpr std::array<std::string_view, 11> names{
        "strikethrough", "doubleStrikethrough", "hidden", "caret",  "hash",           "underline",
        "colorOnly",     "none",                "bold",   "italic", "doubleUnderline"};
    // The whole name, byte for byte ("strikethrough", "doubleStrikethrough", ...).
    static std::optional<DeleteMark> parse(std::string_view name);
};

// An inline or floating object: its paragraph and its byte offset there.
struct ObjectPos {
    scribola_doc::StoryRef story;
    std::vector<std::uint32_t> path;
    std::uint64_t offset = 0;
    bool operator==(const ObjectPos& o) const {
        return story == o.story && path == o.path && offset == o.offset;
    }
};

struct DisplayOptions {
    std::optional<ObjectPos> hidden_object; // left out, with the text of its text boxes
    bool show_comments = false;
    bool show_insertions_deletions = true;
    bool show_formatting = true;
    std::optional<Rgb> insert_color, delete_color, move_from_color,
        move_to_color;                      // none: the author's
    std::optional<Rgb> changed_lines_color; // none: (80, 80, 80)
    ChangedLines changed_lines = ChangedLines::Outside;
    InsertMark insert_mark = InsertMark::Underline;
    InsertMark move_to_mark = InsertMark::DoubleUnderline;
    DeleteMark delete_mark = DeleteMark::Strikethrough;
    DeleteMark move_from_mark = DeleteMark::DoubleStrikethrough;
    bool show_tabs = false, show_spaces = false, show_paragraph_marks = false,
         show_all_marks = false;
    bool fade_margin_items = false;
    bool fade_main = false;
    bool show_markup = true;
    bool equation_boxes = false;
    bool hide_ink = false;
};

// ---- turning and mirroring ------------------------------------------------

// Appends the items, wrapped in one Spun item about the box centre when the
// spin turns (angle not a multiple of 360) or mirrors.
void spin_wrap(const Spin& spin, const Box& box, std::vector<Draw> items, std::vector<Draw>& out);
// The spin of a child inside a parent: angles add (subtract under a single
// mirroring), flips combine by exclusive or; reduced into [0, 360).
Spin combine_spin(const Spin& parent, const Spin& child);
// The shadow angle (degrees) that keeps a shadow's page direction when its
// shape is turned by the combined spin; unchanged when it turns with the shape.
float shadow_angle(float angle, bool rot_with_shape, const Spin& parent, const Spin& own);
// The effects with their shadow's angle corrected so.
scribola_doc::drawing::ShapeEffects
corrected_effects(const scribola_doc::drawing::ShapeEffects& effects, const Spin& parent,
                  const Spin& own);
// The spin of an object's placement: angle reduced into [0, 360), 0 when not
// finite; no placement: no spin.
Spin object_spin(const scribola_doc::para::InlineObject& obj);

// ---- revision colours ------------------------------------------------------

// The author's place among the distinct authors of the revision list, in
// order of first appearance; 0 when absent.
std::uint32_t author_index(const std::vector<scribola_doc::Revision>& revisions,
                           std::string_view author);
// The six author colours.
Rgb author_color(std::uint32_t index);

// ---- objects ---------------------------------------------------------------

// The frame an inline object is drawn in, inside its box standing on the
// baseline y: less the effect extent, and for a turned object its own frame
// scaled to the box width and centred.
Box object_frame(const scribola_doc::para::InlineObject* obj, float x, float y, float width,
                 float height);

// Draws a picture, drawing, shape or shape group into the box. A group's
// members are clipped to its box under a canvas, and always with
// `clip_group` (a floating group, which its page record bounds).
void draw_object(const scribola_doc::para::InlineObject& obj, const Box& box, const Spin& parent,
                 bool hide_ink, std::vector<Draw>& out, float alpha, bool clip_group = false);

// One shape drawn unturned into its box (the caller wraps it for its spin):
// a preset becomes one Shape item that the consumers outline; lines and
// connectors become stroked paths with their arrowheads; freeforms become
// filled paths and polylines, ink ones left out under `hide_ink`. `effects`
// are the shape's with the shadow corrected. No alpha: the items keep the
// opacity of their own paints.
void draw_shape(scribola_doc::drawing::ShapeKind kind, const Box& box,
                const std::optional<scribola_doc::drawing::Fill>& fill, std::optional<Rgb> stroke,
                float stroke_width, const scribola_doc::drawing::ShapeEffects& effects,
                const scribola_doc::drawing::Freeform* freeform,
                const scribola_doc::drawing::ShapeExtra& extra, bool hide_ink,
                std::vector<Draw>& out);
// The filled triangle at the last point of a path, pointing along its last
// step that has a length; none for fewer than two distinct points.
std::optional<Draw::SegPath> arrowhead(const std::vector<Point>& points, float width, Rgb color);
// The items of a drawing (chart, diagram, ink) scaled from its own space into
// the box: one item or none per drawing item, in order. Text items name
// their font or take `default_font`.
void draw_graphic(std::string_view default_font, const scribola_doc::drawing::Graphic& graphic,
                  const Box& box, float alpha, std::vector<Draw>& out);
// The font name a document's drawings set their text in when they name none.
std::string_view default_font_name(const scribola_doc::Document& doc);

// A legacy check-box field: a square, with two diagonals when checked.
void check_box(const Box& box, bool checked, Rgb color, std::vector<Draw>& out, float alpha);

// ---- text lines --------------------------------------------------------------

// The items of lines [first_line, end_line) of one paragraph piece whose
// first line's top is at y, with x added to every layout x. `own` stands for
// the paragraph the path names when the layout made the paragraph itself.
void para_lines(const scribola_doc::Document& doc, scribola_doc::StoryRef story,
                const std::vector<std::uint32_t>& path, const para::ParaLayout& layout,
                std::size_t first_line, std::size_t end_line, const DisplayOptions& options,
                float x, float y, float alpha, bool upright_east_asian, std::vector<Draw>& out,
                const scribola_doc::para::Paragraph* own = nullptr);

// Where the inline objects of lines [first_line, end_line) stand when the
// lines are placed as para_lines places them: each object's index in the
// paragraph, its text offset and its frame.
struct InlineFrame {
    std::uint32_t object = 0;
    std::uint64_t offset = 0;
    Box box;
};
std::vector<InlineFrame> inline_frames(const scribola_doc::para::Paragraph& p, const para::ParaLayout& layout,
                                       std::size_t first_line, std::size_t end_line, float x, float y);

// Four rules around [left, right] x [top, bottom], pushed out by the
// border's space.
void border_box(const scribola_doc::props::Border& border, std::vector<Draw>& out, float left,
                float right, float top, float bottom, float alpha);

// The width of a label text in the mark font at the size.
float mark_text_width(std::string_view text, float size);

// ---- vertical text -------------------------------------------------------------

// Whether the character stands upright in vertical text (ideographs, kana,
// Hangul, fullwidth forms and the like).
bool is_upright_char(char32_t c);
// Whether the first character of glyph `index`'s range of `text` is upright;
// false for a missing, empty or misplaced range.
bool upright_cluster(const std::vector<Draw::Range>& ranges, std::string_view text,
                     std::size_t index);
// A copy of the run restricted to glyphs [first, end).
Draw::Glyphs run_slice(const Draw::Glyphs& run, std::size_t first, std::size_t end);
// The items of a piece turned clockwise with every upright glyph turned back
// to stand upright on the page.
std::vector<Draw> upright_runs(std::vector<Draw> items);

// ---- pages -------------------------------------------------------------------

struct PageLayer {
    float alpha = 1;
    std::vector<Draw> items;
};

// Header and footer content, then the main content, then the change bars.
std::vector<Draw> page_display(const scribola_doc::Document& doc, const Page& page,
                               const DisplayOptions& options);
// The same in two layers (header and footer; main content with change bars),
// every item at full strength and each layer at its own alpha.
std::vector<PageLayer> page_layers(const scribola_doc::Document& doc, const Page& page,
                                   const DisplayOptions& options);
// How many records after record `index` of the list are the text of a shape
// that bends its text (drawn with it, bent as one, by draw_placed_list); 0
// for any other record.
std::size_t warped_text_records(const scribola_doc::Document& doc, const std::vector<Placed>& list,
                                std::size_t index);
void draw_placed_list(const scribola_doc::Document& doc,
                      const std::vector<const std::vector<Placed>*>& lists,
                      const DisplayOptions& options, std::vector<Draw>& out, float alpha);
void draw_placed(const scribola_doc::Document& doc, const Placed& placed,
                 const DisplayOptions& options, const Spin& parent, std::vector<Draw>& out,
                 float alpha);
void change_bars(const scribola_doc::Document& doc, const Page& page, const DisplayOptions& options,
                 std::vector<Draw>& out, float alpha);

} // namespace display
} // namespace scribola_layout
