// The metafile interpreter: EMF and WMF records played against a drawing state.
#include "core_base/bytes.hpp"
#include "core_base/text.hpp"
#include "scribola_metafile/dib.hpp"
#include "scribola_metafile/picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <type_traits>

namespace scribola_metafile {

// A value outside the three enumerators falls out of the switch and gives an empty string.
std::string to_string(MetafileError e) {
    switch (e) {
    case MetafileError::NotMetafile: return "not a metafile";
    case MetafileError::BadHeader: return "the metafile header is damaged";
    case MetafileError::NoRecords: return "the metafile has no records";
    }
    return {};
}

namespace {

constexpr double pi = 3.14159265358979323846;

// Record fields read past a record's end are 0.
using core_base::bytes::le16_or0;
using core_base::bytes::le32_or0;
// The unsigned value is reinterpreted as two's complement, so the bytes FF FF FF FF read as -1.
int32_t rdi32(std::string_view b, uint64_t at) {
    return int32_t(le32_or0(b, at));
}
int16_t rdi16(std::string_view b, uint64_t at) {
    return int16_t(le16_or0(b, at));
}
// The four bytes are copied rather than cast through a pointer, which keeps to the aliasing rules.
// The result can be NaN or infinite, so what is computed from it has to be tested for that later.
float rdf32(std::string_view b, uint64_t at) {
    uint32_t u = le32_or0(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// The top byte of the record's value is dropped and replaced by FF, so every colour read this way
// is opaque: 0x000000FF becomes 0xFF0000FF.
Color colorref(uint32_t c) { return (c & 0xFFFFFF) | 0xFF000000u; }

// One path step: kind 0 moves, 1 draws a line, 2 draws a cubic curve and 3 closes the figure. The
// array holds x, y pairs: one for a move or line, three for a curve (two control points, then the
// end), none for a close.
struct Op {
    uint8_t kind;
    double p[6];
};

// The width is in logical units and is scaled in draw(). A style whose low four bits are 5 means
// no outline at all.
struct Pen {
    double width = 0;
    uint32_t style = 0;
    Color color = 0xFF000000u;
};
// Style 0 is a solid fill; draw() fills nothing for any other style.
struct Brush {
    uint32_t style = 0;
    Color color = 0xFFFFFFFFu;
};
// Height is in logical units: a positive one marks a cell height, and 0 is read as 16 by
// emf_text(). Escapement is in tenths of a degree, and a weight of 600 or more counts as bold.
struct Font {
    int32_t height = 16, escapement = 0, weight = 400;
    bool italic = false;
    std::u16string face;
};
// The kind says which of the three members holds a value. A Placeholder takes up a slot in the
// object table but changes nothing when it is selected.
struct Obj {
    enum Kind { PenObj, BrushObj, FontObj, Placeholder } kind = Placeholder;
    Pen pen;
    Brush brush;
    Font font;
};
// Logical to device coordinates in two steps: the world transform m, then the window (wo, we) onto
// the viewport (vo, ve), as the mapping mode directs.
struct Mapping {
    double wox = 0, woy = 0, wex = 1, wey = 1, vox = 0, voy = 0, vex = 1, vey = 1;
    double m[6] = {1, 0, 0, 1, 0, 0};
    // Device units per millimetre, here 96 / 25.4. parse_emf() replaces them when the header gives
    // usable device sizes.
    double dpmx = 3.7795275590551185, dpmy = 3.7795275590551185;
    int32_t mode = 1;

    // Modes 2 to 6 have a fixed unit, given in the table in millimetres, and their y axis points
    // up, hence the minus sign. Mode 1 is one to one, and the other modes divide viewport by
    // window extent. In mode 2, 100 units are 10 mm, or about 37.8 device units at the default
    // density.
    std::pair<double, double> scale() const {
        static const double unit[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 0.017638888888888888};
        if (mode >= 2 && mode <= 6) return {unit[mode] * dpmx, -unit[mode] * dpmy};
        // A zero window extent gives a factor of 1 on that axis instead of a division by zero.
        double sx = wex == 0 ? 1 : vex / wex, sy = wey == 0 ? 1 : vey / wey;
        // Mode 7 uses one magnitude on both axes, the smaller, while each axis keeps its
        // direction: factors 2 and -0.5 become 0.5 and -0.5.
        if (mode == 7) {
            double s = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        if (mode == 1) return {1, 1};
        return {sx, sy};
    }
    // The world transform comes first, then the window origin is taken off, the scale applied and
    // the viewport origin added. With an identity transform, wox 10, vox 5 and a factor of 2, x =
    // 20 gives 5 + 2 * 10 = 25.
    std::pair<double, double> map(double x, double y) const {
        double wx = m[0] * x + m[2] * y + m[4], wy = m[1] * x + m[3] * y + m[5];
        auto [sx, sy] = scale();
        return {vox + sx * (wx - wox), voy + sy * (wy - woy)};
    }
};
// The state that save() copies and restore() puts back. save() fills it by position, so the order
// of the members here must match the list there.
struct Saved {
    std::optional<Font> font;
    Mapping map;
    Pen pen;
    Brush brush;
    Color text_color;
    uint32_t align;
    bool even_odd, suppressed;
};

// A finished figure in device coordinates. No stroke means no outline, which differs from a stroke
// whose width is 0.
struct RawShape {
    std::vector<Op> ops;
    std::optional<std::pair<Color, double>> stroke;
    Color fill = 0;
    bool filled = false, even_odd = true;
};
// w and h count pixels in rgba, while x, y, width and height place the image in device
// coordinates.
struct RawImage {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    double x = 0, y = 0, width = 0, height = 0;
};
// Position, size and advances are in device units and the angle is in radians. align keeps the
// record's raw bits until Fit turns them into the two alignments.
struct RawText {
    std::string text;
    std::vector<double> advances;
    std::string face;
    double x = 0, y = 0, size = 0, angle = 0;
    Color color = 0;
    bool cell_height = false, bold = false, italic = false;
    uint32_t align = 0;
};
using Raw = std::variant<RawShape, RawImage, RawText>;

struct Frame {
    double x = 0, y = 0, w = 0, h = 0;
};

// Fit divides by the width and height, so a frame has to be finite with a positive area before it
// is used as given.
bool frame_ok(const Frame& f) {
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.w) && std::isfinite(f.h) &&
           f.w > 0 && f.h > 0;
}

// How the played records' device coordinates become the picture's: the frame
// moved to the origin and scaled to the picture's size. An item that does not
// come out finite is dropped.
struct Fit {
    using Path = PathList<PathCommand, float>;
    Frame frame;
    // diag is the picture's diagonal, the upper limit for a stroke's width.
    double sx = 1, sy = 1, diag = 0;
    float width = 0, height = 0;

    // A frame 1000 wide for a picture 720 wide gives a factor of 0.72. A frame that finish()
    // measures from the items can have no width or height, as with a single straight line, so a
    // zero extent gets a factor of 1.
    Fit(const Frame& f, double size_w, double size_h) : frame(f) {
        width = std::isfinite(size_w) ? float(size_w) : 0;
        height = std::isfinite(size_h) ? float(size_h) : 0;
        sx = frame.w > 0 ? size_w / frame.w : 1;
        sy = frame.h > 0 ? size_h / frame.h : 1;
        diag = std::hypot(double(width), double(height));
    }
    float cx(double x) const { return float((x - frame.x) * sx); }
    float cy(double y) const { return float((y - frame.y) * sy); }

    // The points are counted first so that the path is allocated once. A single coordinate that is
    // not finite drops the whole shape, since a path with one point missing would be a different
    // figure.
    std::optional<PictureItem> item(RawShape& s) const {
        Shape out;
        size_t points = 0;
        for (const auto& op : s.ops) points += size_t(Path::points_of(op.kind));
        out.commands.reserve(s.ops.size(), points);
        bool finite = true;
        for (const auto& op : s.ops) {
            float xy[6] = {0, 0, 0, 0, 0, 0};
            for (int i = 0; i < Path::points_of(op.kind); ++i) {
                xy[2 * i] = cx(op.p[2 * i]);
                xy[2 * i + 1] = cy(op.p[2 * i + 1]);
                // The test is made on the narrowed float, so that a value which fits a double but
                // not a float is caught as well.
                finite = finite && std::isfinite(xy[2 * i]) && std::isfinite(xy[2 * i + 1]);
            }
            out.commands.push(op.kind, xy);
        }
        if (!finite) return std::nullopt;
        if (s.stroke) {
            // The width is scaled by the mean of the two factors and capped at the diagonal: width
            // 2 with factors 0.5 and 1 gives 1.5. An infinite width becomes the diagonal, while a
            // NaN leaves the shape without an outline but still in the picture.
            double w = std::min(s.stroke->second * (sx + sy) / 2, diag);
            if (std::isfinite(w)) out.stroke = Stroke{s.stroke->first, float(w)};
        }
        out.fill = s.fill;
        out.filled = s.filled;
        out.even_odd = s.even_odd;
        return PictureItem{std::move(out)};
    }
    // The pixels are moved out of the raw image, so it can be converted just once.
    std::optional<PictureItem> item(RawImage& im) const {
        Image out{std::move(im.rgba), im.w, im.h, cx(im.x), cy(im.y), float(im.width * sx),
                  float(im.height * sy)};
        if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.width) ||
            !std::isfinite(out.height))
            return std::nullopt;
        return PictureItem{std::move(out)};
    }
    // The size follows the vertical factor and the advances the horizontal one, both by magnitude,
    // so a mirrored axis does not turn them negative.
    std::optional<PictureItem> item(RawText& t) const {
        Text out;
        out.text = std::move(t.text);
        out.face = std::move(t.face);
        out.x = cx(t.x);
        out.y = cy(t.y);
        out.size = float(t.size * std::fabs(sy));
        // Written as !(size > 0) so that a NaN size is rejected together with zero and negative
        // ones.
        if (!std::isfinite(out.x) || !std::isfinite(out.y) || !(out.size > 0) || !std::isfinite(out.size))
            return std::nullopt;
        bool bad = false;
        out.advances.reserve(t.advances.size());
        for (double a : t.advances) {
            float v = float(a * std::fabs(sx));
            bad = bad || !std::isfinite(v);
            out.advances.push_back(v);
        }
        if (bad) return std::nullopt;
        out.angle = std::isfinite(t.angle) ? float(t.angle) : 0;
        out.color = t.color;
        out.cell_height = t.cell_height;
        out.bold = t.bold;
        out.italic = t.italic;
        // Horizontal alignment is in bits 1 and 2, vertical in bits 3 and 4. A value of 0x1E gives
        // 6 and 0x18, that is centred on the baseline; combinations not listed fall back to left
        // and top.
        uint32_t h = t.align & 6, v = t.align & 0x18;
        out.h_align = h == 2 ? HAlign::Right : h == 6 ? HAlign::Centre : HAlign::Left;
        out.v_align = v == 8 ? VAlign::Bottom : v == 0x18 ? VAlign::Baseline : VAlign::Top;
        return PictureItem{std::move(out)};
    }
};

// The drawing state and everything made from it. parse_emf() and parse_wmf() feed it one record at
// a time; the drawing calls meet in draw(), bitmap() or emf_text(), and those hand their results
// to emit().
struct Interp {
    std::string_view data;
    Mapping map;
    Pen pen;
    Brush brush;
    std::optional<Font> font;
    uint32_t align = 0;
    Color text_color = 0xFF000000u;
    // The current point stays in logical coordinates and is mapped when it is used, so a change of
    // mapping after a move applies to it too.
    double cur_x = 0, cur_y = 0;
    // While bracket is set, figures are collected in path instead of being drawn. suppressed turns
    // drawing off, and stop ends the playing loop after the current record.
    bool even_odd = true, suppressed = false, bracket = false, stop = false;
    // The steps here are already mapped, so a later change of mapping does not move what the path
    // holds.
    std::vector<Op> path;
    // The object table, indexed by handle. An empty entry is a deleted or unused slot.
    std::vector<std::optional<Obj>> objects;
    // Slots emptied by delete_object(), kept sorted so that the lowest is first. Each entry must
    // lie inside objects and be empty there, because store_new() writes to it without a check.
    std::set<size_t> free_slots;
    std::vector<Saved> saved;
    std::vector<Raw> out;
    // Where the fit is known before the records are played (an EMF whose
    // header gives its frame), each item goes to the picture as it is made,
    // and the path buffer it was built in is kept for the next shape;
    // otherwise the items wait in `out` for the fit worked out at the end.
    std::optional<Fit> fit;
    std::vector<PictureItem> items;
    std::vector<Op> spare_ops;
    size_t emitted = 0;
    // Running total of the sizes passed to emit(), held against max_payload.
    uint64_t payload = 0;
    // The points of one poly record, lent to the next.
    std::vector<std::pair<double, double>> spare_pts;
    bool window_ext_set = false, viewport_ext_set = false;
    // True while a WMF has no usable placeable box, in which case the picture's frame has to come
    // from the window records or from the items.
    bool plain_wmf = false;

    // The one way into the output, and where both limits hold: an item that would exceed either is
    // not added and playing stops. An item that Fit later drops still counts. The size is the
    // caller's estimate in bytes.
    template <class Item> void emit(Item&& item, uint64_t size) {
        if (emitted >= max_items || payload + size > max_payload) {
            stop = true;
            return;
        }
        ++emitted;
        payload += size;
        if (!fit) {
            out.emplace_back(std::forward<Item>(item));
            return;
        }
        if (auto done = fit->item(item)) items.push_back(std::move(*done));
        // Fit::item() copies a shape's steps and leaves its vector alone, so the buffer can be
        // taken back here once the item is converted.
        if constexpr (std::is_same_v<std::decay_t<Item>, RawShape>) {
            spare_ops = std::move(item.ops);
            spare_ops.clear();
        }
    }
    // An empty path buffer, the last shape's where it can be had.
    std::vector<Op> take_ops() {
        // A moved-from vector is valid but its contents are unspecified, so both vectors are
        // cleared. The capacity moves along with the buffer.
        std::vector<Op> ops = std::move(spare_ops);
        spare_ops.clear();
        ops.clear();
        return ops;
    }

    // --- paths ------------------------------------------------------------
    // The current mapping with its scale worked out once, for the many points
    // of one record.
    struct Mapper {
        // A reference, with the scale beside it as a copy: if the mapping changes while a Mapper
        // is alive, the two disagree. Build a new one for each record.
        const Mapping& map;
        double sx, sy;
        explicit Mapper(const Mapping& m) : map(m) { std::tie(sx, sy) = m.scale(); }
        // The same formula as Mapping::map(); the two must stay in step, or figures drift apart
        // from text and images.
        void to(double x, double y, double* out) const {
            const double* m = map.m;
            double wx = m[0] * x + m[2] * y + m[4], wy = m[1] * x + m[3] * y + m[5];
            out[0] = map.vox + sx * (wx - map.wox);
            out[1] = map.voy + sy * (wy - map.woy);
        }
        // Fills the first pair only. For a curve, the caller writes the other two through to() at
        // p + 2 and p + 4.
        Op point(uint8_t kind, double x, double y) const {
            Op op{kind, {0, 0, 0, 0, 0, 0}};
            to(x, y, op.p);
            return op;
        }
    };
    // Takes x, y pairs, at most three. A lone value at the end is ignored, and an empty list gives
    // a step whose coordinates are all 0.
    Op mapped(uint8_t kind, std::initializer_list<double> logical) const {
        Op op{kind, {0, 0, 0, 0, 0, 0}};
        auto it = logical.begin();
        Mapper mp(map);
        for (size_t i = 0; i + 1 < logical.size() && i < 6; i += 2) mp.to(it[i], it[i + 1], op.p + i);
        return op;
    }
    // All vector figures end here. ops must be in device coordinates already; fills and strokes
    // say what the figure allows, and the current brush and pen decide what is actually painted.
    void draw(std::vector<Op> ops, bool fills, bool strokes) {
        // This comes before the test for suppressed, so a path is collected even while drawing is
        // off; the state that counts is the one in force when the path is painted. Steps beyond
        // max_points are dropped.
        if (bracket) {
            for (auto& op : ops)
                if (path.size() < max_points) path.push_back(op);
            return;
        }
        if (suppressed) return;
        bool fill = fills && brush.style == 0;
        bool stroke = strokes && (pen.style & 0xF) != 5;
        // A single step is just a move and has nothing to paint.
        if ((!fill && !stroke) || ops.size() < 2) return;
        RawShape s;
        s.ops = std::move(ops);
        s.fill = brush.color;
        s.filled = fill;
        s.even_odd = even_odd;
        if (stroke) {
            auto [sx, sy] = map.scale();
            // The root of the determinant is the mean stretch of the world transform: factors 2
            // and 8 give a determinant of 16 and a stretch of 4, so a pen 3 wide becomes 12 at a
            // mapping scale of 1.
            double det = std::fabs(map.m[0] * map.m[3] - map.m[1] * map.m[2]);
            double w = std::fabs(pen.width) * std::sqrt(det) * (std::fabs(sx) + std::fabs(sy)) / 2;
            // A zero width is passed on as 0 without the product, because 0 times an infinite
            // scale would be NaN.
            s.stroke = std::make_pair(pen.color, pen.width == 0 ? 0.0 : w);
        }
        // 56 bytes a step is the size of an Op where doubles align to 8 bytes: 8 for the padded
        // kind and 48 for the coordinates.
        uint64_t size = 56 * uint64_t(s.ops.size());
        emit(std::move(s), size);
    }

    // An elliptic arc as cubic curves (logical coordinates, then mapped).
    void arc_ops(std::vector<Op>& ops, double cx, double cy, double rx, double ry, double start,
                 double sweep) const {
        // One curve for each quarter turn or part of one, so a full turn takes 4. The lower limit
        // gives a zero sweep one curve, and the upper one bounds the work.
        int n = int(std::ceil(std::fabs(sweep) / (pi / 2)));
        n = std::clamp(n, 1, 8);
        double seg = sweep / n;
        // The usual handle length for a circular arc: for a quarter turn, 4/3 * tan(22.5°) is
        // about 0.5523 of the radius. A negative sweep makes k negative, which turns the handles
        // to follow the arc backwards.
        double k = 4.0 / 3.0 * std::tan(seg / 4);
        for (int i = 0; i < n; ++i) {
            double a = start + seg * i, b = a + seg;
            // The start point is used for the handles but not written out: the caller must already
            // have moved or drawn to it.
            double x0 = cx + rx * std::cos(a), y0 = cy + ry * std::sin(a);
            double x3 = cx + rx * std::cos(b), y3 = cy + ry * std::sin(b);
            double x1 = x0 - k * rx * std::sin(a), y1 = y0 + k * ry * std::cos(a);
            double x2 = x3 + k * rx * std::sin(b), y2 = y3 - k * ry * std::cos(b);
            // Mapping the four points of a cubic with an affine transform gives the transformed
            // curve exactly, so rotation and skew need no further work.
            ops.push_back(mapped(2, {x1, y1, x2, y2, x3, y3}));
        }
    }
    // Starts at angle 0, the end of the horizontal radius, since arc_ops() expects to find the
    // path there.
    void ellipse(double l, double t, double r, double b) {
        double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        std::vector<Op> ops{mapped(0, {cx + rx, cy})};
        arc_ops(ops, cx, cy, rx, ry, 0, 2 * pi);
        ops.push_back({3, {0, 0, 0, 0, 0, 0}});
        draw(std::move(ops), true, true);
    }
    // The corners are mapped one by one, so a rotated or skewed world transform gives the right
    // parallelogram.
    void rectangle(double l, double t, double r, double b) {
        draw({mapped(0, {l, t}), mapped(1, {r, t}), mapped(1, {r, b}), mapped(1, {l, b}),
              {3, {0, 0, 0, 0, 0, 0}}},
             true, true);
    }
    // cw and ch are the full width and height of the corner ellipse, hence the halving. Each
    // radius is capped at half the side so that opposite corners cannot overlap: a 100 by 40 box
    // with corners of 60 by 60 gets radii 30 and 20.
    void round_rect(double l, double t, double r, double b, double cw, double ch) {
        double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
        std::vector<Op> ops{mapped(0, {l + rx, t}), mapped(1, {r - rx, t})};
        // The outline runs along the top and on through the right, bottom and left sides. Each
        // quarter arc starts where the edge before it ended, which arc_ops() relies on.
        arc_ops(ops, r - rx, t + ry, rx, ry, -pi / 2, pi / 2);
        ops.push_back(mapped(1, {r, b - ry}));
        arc_ops(ops, r - rx, b - ry, rx, ry, 0, pi / 2);
        ops.push_back(mapped(1, {l + rx, b}));
        arc_ops(ops, l + rx, b - ry, rx, ry, pi / 2, pi / 2);
        ops.push_back(mapped(1, {l, t + ry}));
        arc_ops(ops, l + rx, t + ry, rx, ry, pi, pi / 2);
        ops.push_back({3, {0, 0, 0, 0, 0, 0}});
        draw(std::move(ops), true, true);
    }
    // kind 0 arc, 1 chord, 2 pie
    void arc(int kind, double l, double t, double r, double b, double sx, double sy, double ex, double ey) {
        double cx = (l + r) / 2, cy = (t + b) / 2;
        // The floor, the smallest normal double, keeps a flat box from dividing by zero while the
        // angles are worked out. The true radii are put back below, so such a box is still drawn
        // flat.
        double rx = std::max(std::fabs(r - l) / 2, 2.2250738585072014e-308);
        double ry = std::max(std::fabs(b - t) / 2, 2.2250738585072014e-308);
        // Dividing by the radii turns the ellipse into a circle, so the two given points set
        // directions from the centre and need not lie on the curve.
        double t1 = std::atan2((sy - cy) / ry, (sx - cx) / rx);
        double t2 = std::atan2((ey - cy) / ry, (ex - cx) / rx);
        // The arc runs towards falling angles, which is counter-clockwise where y points down.
        // Starting at the right (0) and ending at the top (-pi/2) gives d = pi/2, a quarter turn;
        // swapping the ends gives -pi/2, raised to 3pi/2, the other three quarters.
        double d = std::fmod(t1 - t2, 2 * pi);
        if (d < 0) d += 2 * pi;
        double sweep = -d;
        // Equal start and end directions mean the whole ellipse, not an empty arc.
        if (std::fabs(sweep) < 1e-12) sweep = -2 * pi;
        rx = std::fabs(r - l) / 2;
        ry = std::fabs(b - t) / 2;
        std::vector<Op> ops;
        double x0 = cx + rx * std::cos(t1), y0 = cy + ry * std::sin(t1);
        // A pie goes from the centre to the start of the arc and returns to the centre afterwards.
        // A chord has just the closing step, which draws the straight side.
        if (kind == 2) {
            ops.push_back(mapped(0, {cx, cy}));
            ops.push_back(mapped(1, {x0, y0}));
        } else {
            ops.push_back(mapped(0, {x0, y0}));
        }
        arc_ops(ops, cx, cy, rx, ry, t1, sweep);
        if (kind == 2) ops.push_back(mapped(1, {cx, cy}));
        if (kind >= 1) ops.push_back({3, {0, 0, 0, 0, 0, 0}});
        // A plain arc stays open, so it is stroked but not filled.
        draw(std::move(ops), kind != 0, true);
    }

    // Points of a poly record: `count` pairs of 16- or 32-bit values at `at`.
    bool read_points(std::string_view rec, uint64_t at, uint64_t count, bool small,
                     std::vector<std::pair<double, double>>& pts) const {
        // The offset is checked before it is subtracted, so the unsigned difference cannot wrap.
        // On failure pts is left as it was; a count of 0 succeeds with an empty list.
        uint64_t need = count * (small ? 4 : 8);
        if (count > max_points || at > rec.size() || rec.size() - at < need) return false;
        // The whole run lies inside the record: read it without checking each value.
        pts.resize(size_t(count));
        const auto* b = reinterpret_cast<const uint8_t*>(rec.data() + at);
        if (small) {
            for (auto& pt : pts) {
                pt = {int16_t(core_base::bytes::le16(b)), int16_t(core_base::bytes::le16(b + 2))};
                b += 4;
            }
        } else {
            auto le = [](const uint8_t* q) { return int32_t(core_base::bytes::le32(q)); };
            for (auto& pt : pts) {
                pt = {le(b), le(b + 4)};
                b += 8;
            }
        }
        return true;
    }
    enum class Poly { Bezier, Polygon, Polyline, BezierTo, PolylineTo };
    // The two "To" kinds start from the current point and leave it at the last point given; the
    // other three start at their own first point and do not touch it.
    void poly(Poly kind, const std::vector<std::pair<double, double>>& pts) {
        if (pts.empty()) return;
        std::vector<Op> ops = take_ops();
        ops.reserve(pts.size() + 2);
        size_t first = 0;
        bool to = kind == Poly::BezierTo || kind == Poly::PolylineTo;
        if (to) {
            // In a path that already has steps the figure simply continues, because a move here
            // would start a new figure and break the outline. Otherwise the current point has to
            // be written first.
            if (!(bracket && !path.empty())) ops.push_back(mapped(0, {cur_x, cur_y}));
        } else {
            ops.push_back(mapped(0, {pts[0].first, pts[0].second}));
            first = 1;
        }
        Mapper mp(map);
        if (kind == Poly::Bezier || kind == Poly::BezierTo) {
            // Curves take three points at a time, and an incomplete group at the end is ignored.
            // With 7 points a Bezier starts at the first and makes curves from 1 to 3 and 4 to 6;
            // with 6 points, the last two are left out.
            for (size_t i = first; i + 2 < pts.size() + 0 && i + 2 <= pts.size() - 1; i += 3) {
                Op op = mp.point(2, pts[i].first, pts[i].second);
                mp.to(pts[i + 1].first, pts[i + 1].second, op.p + 2);
                mp.to(pts[i + 2].first, pts[i + 2].second, op.p + 4);
                ops.push_back(op);
            }
        } else {
            for (size_t i = first; i < pts.size(); ++i) ops.push_back(mp.point(1, pts[i].first, pts[i].second));
        }
        if (kind == Poly::Polygon) ops.push_back({3, {0, 0, 0, 0, 0, 0}});
        if (to) {
            cur_x = pts.back().first;
            cur_y = pts.back().second;
        }
        draw(std::move(ops), kind == Poly::Polygon, true);
    }
    // All the figures go into one shape, so that the fill rule works between them and an inner
    // polygon can cut a hole. The counts must add up to pts.size(), which both callers ensure by
    // reading exactly that many points.
    void poly_poly(bool closed, const std::vector<uint64_t>& counts,
                   const std::vector<std::pair<double, double>>& pts) {
        std::vector<Op> ops = take_ops();
        ops.reserve(pts.size() + 2 * counts.size());
        size_t at = 0;
        Mapper mp(map);
        for (uint64_t n : counts) {
            // A count of 0 makes no figure. Counts 4, 0, 3 start figures at points 0 and 4, and at
            // ends on 7.
            if (n > 0) {
                ops.push_back(mp.point(0, pts[at].first, pts[at].second));
                for (size_t i = 1; i < n; ++i) ops.push_back(mp.point(1, pts[at + i].first, pts[at + i].second));
                if (closed) ops.push_back({3, {0, 0, 0, 0, 0, 0}});
            }
            at += size_t(n);
        }
        draw(std::move(ops), closed, true);
    }

    // --- objects and state ------------------------------------------------
    void store(size_t h, Obj obj) {
        // In an EMF the record names its own handle, which is used directly as the index. The
        // limit also bounds the resize, since one large handle would otherwise allocate a table of
        // that length.
        if (h >= max_objects) return;
        if (objects.size() <= h) objects.resize(h + 1);
        // The slot is in use again and must leave the free list, or store_new() could overwrite
        // it.
        free_slots.erase(h);
        objects[h] = std::move(obj);
    }
    void store_new(Obj obj) { // the WMF rule: the lowest free slot
        // WMF records do not name a slot; later records count on this rule to know the index. Once
        // the table is full, the object is dropped.
        if (!free_slots.empty()) {
            size_t h = *free_slots.begin();
            free_slots.erase(free_slots.begin());
            objects[h] = std::move(obj);
        } else if (objects.size() < max_objects) {
            objects.push_back(std::move(obj));
        }
    }
    // The entry is emptied but not removed, so the other handles keep their meaning. select()
    // copies the object, so deleting one that is selected does not change the current pen, brush
    // or font.
    void delete_object(size_t h) {
        if (h < objects.size()) {
            objects[h].reset();
            free_slots.insert(h);
        }
    }
    // stock_bit marks a built-in object: 0x80000000 in an EMF, 0x8000 in a WMF. The bits below it
    // are the stock number, so 0x80000005 selects number 5, a brush that does not fill.
    void select(uint32_t index, uint32_t stock_bit) {
        if (index & stock_bit) {
            switch (index & (stock_bit - 1)) {
            case 0: case 18: brush = {0, 0xFFFFFFFFu}; break;
            case 1: brush = {0, 0xFFC0C0C0u}; break;
            case 2: brush = {0, 0xFF808080u}; break;
            case 3: brush = {0, 0xFF404040u}; break;
            case 4: brush = {0, 0xFF000000u}; break;
            case 5: brush = {1, 0xFFFFFFFFu}; break;
            case 6: pen = {0, 0, 0xFFFFFFFFu}; break;
            case 7: case 19: pen = {0, 0, 0xFF000000u}; break;
            // The null pen: style 5 makes draw() leave out the outline.
            case 8: pen = {0, 5, 0xFF000000u}; break;
            // All stock fonts are treated alike: with no font set, emf_text() uses the defaults of
            // Font.
            case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: font.reset(); break;
            default: break;
            }
            return;
        }
        // An unknown or deleted handle leaves the state as it is, and so does a Placeholder, which
        // matches none of the kinds below.
        if (index >= objects.size() || !objects[index]) return;
        const Obj& o = *objects[index];
        if (o.kind == Obj::PenObj) pen = o.pen;
        else if (o.kind == Obj::BrushObj) brush = o.brush;
        else if (o.kind == Obj::FontObj) font = o.font;
    }
    // At the limit playing stops altogether; skipping one save and going on would pair the later
    // restores with the wrong states.
    void save() {
        if (saved.size() >= max_saved) {
            stop = true;
            return;
        }
        saved.push_back({font, map, pen, brush, text_color, align, even_odd, suppressed});
    }
    // A negative n counts back from the newest state and a positive one counts from the oldest,
    // starting at 1. With three states saved, -1 takes the third and keeps two, while 2 takes the
    // second and keeps one. Zero and numbers out of range do nothing. The 64-bit parameter lets
    // the smallest 32-bit value be negated.
    void restore(int64_t n) {
        size_t idx;
        if (n < 0) {
            if (uint64_t(-n) > saved.size()) return;
            idx = saved.size() - size_t(-n);
        } else if (n > 0) {
            if (uint64_t(n) > saved.size()) return;
            idx = size_t(n - 1);
        } else {
            return;
        }
        const Saved& s = saved[idx];
        font = s.font;
        map = s.map;
        pen = s.pen;
        brush = s.brush;
        text_color = s.text_color;
        align = s.align;
        even_odd = s.even_odd;
        suppressed = s.suppressed;
        // Drops the restored state and all that were saved after it. This has to come last,
        // because s refers to an element that goes away here.
        saved.resize(idx);
    }
    // Fills with black for 0x42, white for 0xFF0062 and otherwise the brush, if it is solid. The
    // pen and brush are swapped for the call to rectangle() and put back afterwards, so the fill
    // has no outline and the state is unchanged. Callers test bracket and suppressed first; in a
    // bracket the rectangle would join the path.
    void fill_rect(uint32_t rop, double x, double y, double w, double h) {
        Color c;
        if (rop == 0x42) c = 0xFF000000u;
        else if (rop == 0xFF0062) c = 0xFFFFFFFFu;
        else if (brush.style == 0) c = brush.color;
        else return;
        Brush keep_b = brush;
        Pen keep_p = pen;
        brush = {0, c};
        pen.style = 5;
        rectangle(x, y, x + w, y + h);
        brush = keep_b;
        pen = keep_p;
    }
    void bitmap(std::string_view info, std::string_view pixels, bool alpha_top, dib::SourceRect src,
                dib::Rect dest, dib::Flags flags) {
        // A path collects outlines only, so an image met inside a bracket is skipped.
        if (bracket || suppressed) return;
        auto bm = dib::decode(info, pixels, alpha_top, src, dest);
        if (!bm) return;
        dib::adjust(bm->rgba, flags);
        // The placement uses the mapping in force now, so that the image is already in device
        // coordinates like the other items.
        auto placed = dib::place([this](double x, double y) { return map.map(x, y); }, std::move(*bm));
        // Taken before the pixels are moved out in the call below.
        uint64_t size = placed.rgba.size();
        emit(RawImage{std::move(placed.rgba), placed.pixel_width, placed.pixel_height, placed.x,
                      placed.y, placed.width, placed.height},
             size);
    }

    // --- EMF --------------------------------------------------------------
    void emf_bitmap_blt(std::string_view rec, uint32_t type) {
        // For types 76 and 77 offset 40 holds the raster operation; for type 114 the same four
        // bytes hold the blend settings, which is why that type is kept out of the comparison
        // below.
        uint32_t rop = le32_or0(rec, 40);
        double x = rdi32(rec, 24), y = rdi32(rec, 28), w = rdi32(rec, 32), h = rdi32(rec, 36);
        // These operations use no source image, so such a record is a plain fill and may be too
        // short to hold a bitmap.
        if (type != 114 && (rop == 0x42 || rop == 0xF00021 || rop == 0xFF0062)) {
            if (!bracket && !suppressed) fill_rect(rop, x, y, w, h);
            return;
        }
        if (rec.size() < 100) return;
        // Held in 64 bits so that an offset plus a length, each up to 32 bits, cannot wrap and
        // pass the check below.
        uint64_t obmi = le32_or0(rec, 84), cbmi = le32_or0(rec, 88), obits = le32_or0(rec, 92),
                 cbits = le32_or0(rec, 96);
        if (obmi + cbmi > rec.size() || obits + cbits > rec.size() || cbits == 0) return;
        dib::SourceRect src{rdi32(rec, 44), rdi32(rec, 48), 0, 0};
        // Type 76 copies without scaling and has no source size of its own, so its width and
        // height stay 0.
        if (type != 76 && rec.size() >= 108) {
            src.width = rdi32(rec, 100);
            src.height = rdi32(rec, 104);
        }
        dib::Flags flags = dib::raster_flags(rop);
        bool alpha_top = false;
        if (type == 114) {
            // Byte 42 is the constant alpha and bit 0 of byte 43 says that the pixels carry alpha
            // of their own.
            bool src_alpha = uint8_t(rec[43]) & 1;
            flags = dib::blend_flags(uint8_t(rec[42]), src_alpha);
            alpha_top = src_alpha;
        }
        bitmap(rec.substr(obmi, cbmi), rec.substr(obits, cbits), alpha_top, src, {x, y, w, h}, flags);
    }
    void emf_dibits(std::string_view rec, uint32_t type) {
        uint64_t obmi = le32_or0(rec, 48), cbmi = le32_or0(rec, 52), obits = le32_or0(rec, 56),
                 cbits = le32_or0(rec, 60);
        if (obmi + cbmi > rec.size() || obits + cbits > rec.size() || cbits == 0) return;
        // Type 80 draws unscaled, so one size serves for source and destination and must be
        // positive. Type 81 has a separate destination size and a raster operation.
        if (type == 80) {
            int64_t w = rdi32(rec, 40), h = rdi32(rec, 44);
            if (w <= 0 || h <= 0) return;
            // The stored pixels begin at the scan line named at offset 68, so the source row is
            // counted from there: row 10 with a first scan of 4 is row 6 of the data. The 64-bit
            // difference may be negative without overflow.
            dib::SourceRect src{rdi32(rec, 32),
                                int64_t(rdi32(rec, 36)) - int64_t(le32_or0(rec, 68)), w, h};
            bitmap(rec.substr(obmi, cbmi), rec.substr(obits, cbits), false, src,
                   {double(rdi32(rec, 24)), double(rdi32(rec, 28)), double(w), double(h)},
                   dib::raster_flags(dib::srccopy));
        } else {
            dib::SourceRect src{rdi32(rec, 32), rdi32(rec, 36), rdi32(rec, 40), rdi32(rec, 44)};
            double dw = rec.size() >= 80 ? rdi32(rec, 72) : 0, dh = rec.size() >= 80 ? rdi32(rec, 76) : 0;
            bitmap(rec.substr(obmi, cbmi), rec.substr(obits, cbits), false, src,
                   {double(rdi32(rec, 24)), double(rdi32(rec, 28)), dw, dh},
                   dib::raster_flags(le32_or0(rec, 68)));
        }
    }
    void emf_text(std::string_view rec) {
        uint64_t n = le32_or0(rec, 44), off = le32_or0(rec, 48), options = le32_or0(rec, 52),
                 dx = le32_or0(rec, 72);
        // The room left is divided rather than n multiplied, and the offset is checked before the
        // subtraction.
        if (n == 0 || off > rec.size() || (rec.size() - off) / 2 < n) return;
        // With this option the string holds glyph indices of a certain font, not characters, so
        // there is no text to take from it.
        if (options & 0x10) return;
        std::u16string u(size_t(n), u'\0');
        for (uint64_t i = 0; i < n; ++i)
            u[size_t(i)] = char16_t(le16_or0(rec, off + 2 * i));
        while (!u.empty() && u.back() == 0) u.pop_back();
        std::string text = core_base::text::utf16_to_utf8(u);
        std::vector<double> adv;
        adv.reserve(u.size());
        // With option 0x2000 the spacing is stored as x, y pairs, 8 bytes a character. Just the x
        // part is read, and the wider step skips the y part.
        uint64_t unit = (options & 0x2000) ? 8 : 4;
        if (dx != 0 && dx <= rec.size() && (rec.size() - dx) / unit >= n) {
            for (size_t i = 0; i < u.size(); ++i) {
                double a = rdi32(rec, dx + unit * i);
                // A character outside the basic plane takes two UTF-16 units. Its second advance
                // is added to the first, which leaves one advance per character: D83D DE00 with 10
                // and 0 gives a single 10.
                bool low = i > 0 && (u[i] & 0xFC00) == 0xDC00 && (u[i - 1] & 0xFC00) == 0xD800;
                if (low && !adv.empty()) adv.back() += a;
                else adv.push_back(a);
            }
        }
        if (bracket) return;
        double x = rdi32(rec, 36), y = rdi32(rec, 40);
        // Bit 0 places the text at the current point instead of the record's, and moves that point
        // along by the total advance. The sum must be taken here, while the advances are still
        // logical; further down they become device distances.
        if (align & 1) {
            x = cur_x;
            y = cur_y;
            double sum = 0;
            for (double a : adv) sum += a;
            cur_x += sum;
        }
        static const Font no_font;
        const Font& f = font ? *font : no_font;
        double h = f.height == 0 ? 16 : f.height;
        // Size and direction are measured by mapping the origin, a point one font height away and
        // a point one unit to the right. This takes in the world transform as well: height -12 at
        // a scale of 2 gives size 24.
        auto [px, py] = map.map(x, y);
        auto [qx, qy] = map.map(x, y + std::fabs(h));
        auto [rx, ry] = map.map(x + 1, y);
        double size = std::hypot(qx - px, qy - py);
        // Escapement is in tenths of a degree counter-clockwise, and y points down, hence the
        // negative divisor: 900 becomes -90 degrees.
        double angle = std::atan2(ry - py, rx - px) + f.escapement / -10.0 * pi / 180;
        if (!std::isfinite(angle)) angle = 0;
        Mapper mp(map);
        for (double& a : adv) {
            double q[2];
            mp.to(x + a, y, q);
            // The mapped distance has no sign, so that of the logical advance is put back for text
            // that steps backwards.
            a = std::copysign(std::hypot(q[0] - px, q[1] - py), a);
        }
        // Trailing NULs and the blanks at both ends are trimmed first, so that a name made up of
        // nothing else also falls back to Arial.
        std::string face = core_base::text::utf16_to_utf8(f.face);
        while (!face.empty() && face.back() == '\0') face.pop_back();
        auto sp = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!face.empty() && sp(face.back())) face.pop_back();
        size_t lead = 0;
        while (lead < face.size() && sp(face[lead])) ++lead;
        face.erase(0, lead);
        if (face.empty()) face = "Arial";
        if (!std::isfinite(px) || !std::isfinite(py) || !(size > 0) || !std::isfinite(size)) return;
        RawText t{std::move(text), std::move(adv), std::move(face), px, py, size, angle, text_color, h > 0,
                  f.weight >= 600, f.italic, align};
        uint64_t bytes = t.text.size() + t.face.size() + 8 * t.advances.size();
        emit(std::move(t), bytes);
    }
    // rec starts with the record's type and size, so its own fields begin at offset 8. A record
    // too short for its fields is skipped, and so is an unknown type.
    void emf_record(uint32_t type, std::string_view rec) {
        auto need = [&](size_t n) { return rec.size() >= n; };
        switch (type) {
        case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: {
            if (!need(28)) return;
            bool small = type >= 85;
            auto& pts = spare_pts;
            if (!read_points(rec, 28, le32_or0(rec, 24), small, pts))
                return;
            // The 16-bit types 85 to 89 match the 32-bit types 2 to 6 in the same order, so 87
            // becomes 4, a polyline.
            uint32_t base = small ? type - 83 : type;
            Poly k = base == 2 ? Poly::Bezier : base == 3 ? Poly::Polygon : base == 4 ? Poly::Polyline
                   : base == 5 ? Poly::BezierTo : Poly::PolylineTo;
            poly(k, pts);
            return;
        }
        case 7: case 8: case 90: case 91: {
            uint64_t n = le32_or0(rec, 24);
            if (n > max_points || !need(32) || rec.size() < 32 + 4 * n) return;
            std::vector<uint64_t> counts;
            uint64_t total = 0;
            // The total is summed from the counts rather than taken from the record, because
            // poly_poly() indexes the points by these counts.
            for (uint64_t i = 0; i < n; ++i) {
                counts.push_back(le32_or0(rec, 32 + 4 * i));
                total += counts.back();
                if (total > max_points) return;
            }
            auto& pts = spare_pts;
            if (!read_points(rec, 32 + 4 * n, total, type >= 90, pts)) return;
            poly_poly(type == 8 || type == 91, counts, pts);
            return;
        }
        case 9: if (need(16)) { map.wex = rdi32(rec, 8); map.wey = rdi32(rec, 12); window_ext_set = true; } return;
        case 10: if (need(16)) { map.wox = rdi32(rec, 8); map.woy = rdi32(rec, 12); } return;
        case 11: if (need(16)) { map.vex = rdi32(rec, 8); map.vey = rdi32(rec, 12); viewport_ext_set = true; } return;
        case 12: if (need(16)) { map.vox = rdi32(rec, 8); map.voy = rdi32(rec, 12); } return;
        case 17: if (need(12)) map.mode = rdi32(rec, 8); return;
        // Every value but 2, the winding rule, is taken as even-odd.
        case 19:
            if (need(12))
                even_odd = le32_or0(rec, 8) != 2;
            return;
        // Drawing mode 11 leaves the destination unchanged, so nothing is drawn while it is set.
        case 20:
            if (need(12))
                suppressed = le32_or0(rec, 8) == 11;
            return;
        case 22:
            if (need(12))
                align = le32_or0(rec, 8);
            return;
        case 24:
            if (need(12))
                text_color = colorref(le32_or0(rec, 8));
            return;
        case 27:
            if (!need(16)) return;
            cur_x = rdi32(rec, 8);
            cur_y = rdi32(rec, 12);
            // Inside a path a move starts a new figure. Outside one it is enough to remember the
            // point.
            if (bracket && path.size() < max_points) path.push_back(mapped(0, {cur_x, cur_y}));
            return;
        case 33: save(); return;
        case 34: if (need(12)) restore(rdi32(rec, 8)); return;
        case 35:
            if (need(32)) for (int i = 0; i < 6; ++i) map.m[i] = rdf32(rec, 8 + 4 * i);
            return;
        case 36: {
            if (!need(36)) return;
            double m[6];
            for (int i = 0; i < 6; ++i) m[i] = rdf32(rec, 8 + 4 * i);
            uint32_t mode = le32_or0(rec, 32);
            // Points are row vectors, so a is applied before b. The product is built in t first,
            // since the calls below pass map.m as both input and result.
            auto mul = [](const double* a, const double* b, double* r) { // r = a then b
                double t[6] = {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],
                               a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3],
                               a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
                std::memcpy(r, t, sizeof t);
            };
            // Mode 1 resets the transform and ignores the record's matrix, 2 applies the new
            // matrix before the current one, 3 after it, and 4 replaces it. If the current one
            // adds 10 and the new one doubles, x = 3 gives 16 in mode 2 and 26 in mode 3.
            if (mode == 1) { double id[6] = {1, 0, 0, 1, 0, 0}; std::memcpy(map.m, id, sizeof id); }
            else if (mode == 2) mul(m, map.m, map.m);
            else if (mode == 3) mul(map.m, m, map.m);
            else if (mode == 4) std::memcpy(map.m, m, sizeof m);
            return;
        }
        case 37:
            if (need(12))
                select(le32_or0(rec, 8), 0x80000000u);
            return;
        case 38:
            if (need(28)) {
                Obj o;
                o.kind = Obj::PenObj;
                o.pen = {double(rdi32(rec, 16)), le32_or0(rec, 12), colorref(le32_or0(rec, 24))};
                store(le32_or0(rec, 8), o);
            }
            return;
        case 39:
            if (need(20)) {
                Obj o;
                o.kind = Obj::BrushObj;
                o.brush = {le32_or0(rec, 12), colorref(le32_or0(rec, 16))};
                store(le32_or0(rec, 8), o);
            }
            return;
        case 40:
            if (need(12))
                delete_object(le32_or0(rec, 8));
            return;
        case 42: if (need(24)) ellipse(rdi32(rec, 8), rdi32(rec, 12), rdi32(rec, 16), rdi32(rec, 20)); return;
        case 43: if (need(24)) rectangle(rdi32(rec, 8), rdi32(rec, 12), rdi32(rec, 16), rdi32(rec, 20)); return;
        case 44:
            if (need(32))
                round_rect(rdi32(rec, 8), rdi32(rec, 12), rdi32(rec, 16), rdi32(rec, 20), rdi32(rec, 24), rdi32(rec, 28));
            return;
        // The three types follow one another, so subtracting 45 gives the kind that arc() expects.
        case 45: case 46: case 47:
            if (need(40))
                arc(type - 45, rdi32(rec, 8), rdi32(rec, 12), rdi32(rec, 16), rdi32(rec, 20),
                    rdi32(rec, 24), rdi32(rec, 28), rdi32(rec, 32), rdi32(rec, 36));
            return;
        // A line is a PolylineTo with one point, which also moves the current point and continues
        // an open path.
        case 54:
            if (need(16)) poly(Poly::PolylineTo, {{double(rdi32(rec, 8)), double(rdi32(rec, 12))}});
            return;
        // Opening a path throws away whatever the last one left behind.
        case 59: bracket = true; path.clear(); return;
        // The collected steps stay in path until a record of type 62, 63 or 64 paints them.
        case 60: bracket = false; return;
        case 61: if (bracket && path.size() < max_points) path.push_back({3, {0, 0, 0, 0, 0, 0}}); return;
        // Type 62 fills, 64 strokes and 63 does both. Painting uses the path up, so a second paint
        // record finds nothing to draw.
        case 62: case 63: case 64: {
            std::vector<Op> ops = std::move(path);
            path.clear();
            bool keep = bracket;
            // With bracket still set, draw() would put the steps back into the path instead of
            // painting them.
            bracket = false;
            draw(std::move(ops), type != 64, type != 62);
            bracket = keep;
            return;
        }
        case 76: case 77: if (need(44)) emf_bitmap_blt(rec, type); return;
        case 114: if (need(44)) emf_bitmap_blt(rec, type); return;
        case 80: case 81: if (need(48)) emf_dibits(rec, type); return;
        case 82:
            // 33 bytes reach up to the italic flag at offset 32. The name at offset 40 may be cut
            // short, and the loop takes as many of its 32 units as the record holds.
            if (need(33)) {
                Obj o;
                o.kind = Obj::FontObj;
                o.font.height = rdi32(rec, 12);
                o.font.escapement = rdi32(rec, 20);
                o.font.weight = rdi32(rec, 28);
                o.font.italic = uint8_t(rec[32]) != 0;
                for (uint64_t i = 0; i < 32 && 40 + 2 * i + 2 <= rec.size(); ++i)
                    o.font.face.push_back(char16_t(le16_or0(rec, 40 + 2 * i)));
                // The name ends at its first NUL: writers leave stray bytes in
                // the rest of the 32 units, which would spoil the face's name.
                size_t nul = o.font.face.find(u'\0');
                if (nul != std::u16string::npos) o.font.face.resize(nul);
                store(le32_or0(rec, 8), o);
            }
            return;
        case 84: if (need(76)) emf_text(rec); return;
        case 95:
            if (need(44)) {
                Obj o;
                o.kind = Obj::PenObj;
                // The pen's LOGPENEX follows the five numbers of its brush
                // picture (the handle, then offsets and sizes).
                uint32_t style = le32_or0(rec, 28);
                // The width counts for geometric pens, which have a bit of 0xF0000 set; other pens
                // get 0. Brush style 1 is hollow, so a pen made with it becomes the null pen.
                o.pen.width = (style & 0xF0000) ? double(le32_or0(rec, 32)) : 0;
                o.pen.style = le32_or0(rec, 36) == 1 ? 5 : (style & 0xF);
                o.pen.color = colorref(le32_or0(rec, 40));
                store(le32_or0(rec, 8), o);
            }
            return;
        default: return;
        }
    }

    // --- WMF --------------------------------------------------------------
    void wmf_bitmap(std::string_view rec, uint16_t fn) {
        // WMF stores call parameters last to first, so a height comes before its width and a y
        // before its x. The three functions hold the same values at different offsets, and at
        // marks where the bitmap begins.
        uint32_t rop = le32_or0(rec, 6);
        uint64_t at;
        int64_t sx, sy, sw, sh;
        double dx, dy, dw, dh;
        if (fn == 0x0940) {
            // A record this short has no bitmap, and its fields sit two bytes further on than in
            // the long form. It can still be a plain fill.
            if (rec.size() < 26) {
                if (!bracket && !suppressed && (rop == 0x42 || rop == 0xF00021 || rop == 0xFF0062))
                    fill_rect(rop, rdi16(rec, 22), rdi16(rec, 20), rdi16(rec, 18), rdi16(rec, 16));
                return;
            }
            sy = rdi16(rec, 10), sx = rdi16(rec, 12), sh = rdi16(rec, 14), sw = rdi16(rec, 16);
            dy = rdi16(rec, 18), dx = rdi16(rec, 20), dh = double(sh), dw = double(sw);
            at = 22;
        } else if (fn == 0x0B41) {
            if (rec.size() < 30) {
                if (!bracket && !suppressed && (rop == 0x42 || rop == 0xF00021 || rop == 0xFF0062))
                    fill_rect(rop, rdi16(rec, 26), rdi16(rec, 24), rdi16(rec, 22), rdi16(rec, 20));
                return;
            }
            sh = rdi16(rec, 10), sw = rdi16(rec, 12), sy = rdi16(rec, 14), sx = rdi16(rec, 16);
            dh = rdi16(rec, 18), dw = rdi16(rec, 20), dy = rdi16(rec, 22), dx = rdi16(rec, 24);
            at = 26;
        } else {
            if (rec.size() < 28) return;
            sh = rdi16(rec, 12), sw = rdi16(rec, 14), sy = rdi16(rec, 16), sx = rdi16(rec, 18);
            dh = rdi16(rec, 20), dw = rdi16(rec, 22), dy = rdi16(rec, 24), dx = rdi16(rec, 26);
            at = 28;
        }
        std::string_view rest = rec.substr(size_t(at));
        // The header and colour table come first and the pixels follow directly, so this length is
        // where the two parts are split.
        uint64_t len = dib::info_length(rest);
        if (len == 0 || len > rest.size()) return;
        bitmap(rest.substr(0, size_t(len)), rest.substr(size_t(len)), false, {sx, sy, sw, sh},
               {dx, dy, dw, dh}, dib::raster_flags(rop));
    }
    // The size and function number take the first 6 bytes, so the parameters start at offset 6,
    // last one first.
    void wmf_record(uint16_t fn, std::string_view rec) {
        auto need = [&](size_t n) { return rec.size() >= n; };
        auto p = [&](uint64_t at) { return double(rdi16(rec, at)); };
        switch (fn) {
        case 0x001E: save(); return;
        case 0x0103: if (need(8)) map.mode = rdi16(rec, 6); return;
        case 0x0104:
            if (need(8))
                suppressed = le16_or0(rec, 6) == 11;
            return;
        case 0x0106:
            if (need(8))
                even_odd = le16_or0(rec, 6) != 2;
            return;
        case 0x0127: if (need(8)) restore(rdi16(rec, 6)); return;
        case 0x012D:
            if (need(8))
                select(le16_or0(rec, 6), 0x8000);
            return;
        case 0x01F0:
            if (need(8))
                delete_object(le16_or0(rec, 6));
            return;
        case 0x020B: if (need(10)) { map.wox = p(8); map.woy = p(6); } return;
        case 0x020C:
            if (need(10)) {
                map.wex = p(8);
                map.wey = p(6);
                // Until a plain WMF sets a viewport, its first window extent stands in for one, by
                // magnitude. A window of 1000 by -500 gets a viewport of 1000 by 500, so the
                // factors are 1 and -1: same size, with y flipped. Later windows are then scaled
                // against that first one.
                if (plain_wmf && !window_ext_set && !viewport_ext_set) {
                    map.vex = std::fabs(map.wex);
                    map.vey = std::fabs(map.wey);
                }
                window_ext_set = true;
            }
            return;
        case 0x020D: if (need(10)) { map.vox = p(8); map.voy = p(6); } return;
        case 0x020E: if (need(10)) { map.vex = p(8); map.vey = p(6); viewport_ext_set = true; } return;
        case 0x0213: if (need(10)) poly(Poly::PolylineTo, {{p(8), p(6)}}); return;
        case 0x0214:
            if (need(10)) {
                cur_x = p(8);
                cur_y = p(6);
                if (bracket && path.size() < max_points) path.push_back(mapped(0, {cur_x, cur_y}));
            }
            return;
        case 0x02FA:
            if (need(16)) {
                Obj o;
                o.kind = Obj::PenObj;
                o.pen = {p(8), le16_or0(rec, 6), colorref(le32_or0(rec, 12))};
                store_new(o);
            }
            return;
        case 0x02FC:
            if (need(12)) {
                Obj o;
                o.kind = Obj::BrushObj;
                o.brush = {le16_or0(rec, 6), colorref(le32_or0(rec, 8))};
                store_new(o);
            }
            return;
        // These objects are not interpreted, but each still has to take a slot: the indices in
        // later records count them, and without the placeholder every later object would be off by
        // one.
        case 0x00F7: case 0x0142: case 0x01F9: case 0x02FB: case 0x06FF: store_new(Obj{}); return;
        case 0x0324: case 0x0325: {
            if (!need(8)) return;
            auto& pts = spare_pts;
            if (!read_points(rec, 8, le16_or0(rec, 6), true, pts))
                return;
            poly(fn == 0x0324 ? Poly::Polygon : Poly::Polyline, pts);
            return;
        }
        // Offsets 6 to 12 hold bottom, right, top and left, so they are read backwards here and in
        // the two box figures that follow.
        case 0x0418: if (need(14)) ellipse(p(12), p(10), p(8), p(6)); return;
        case 0x041B: if (need(14)) rectangle(p(12), p(10), p(8), p(6)); return;
        case 0x0538: {
            if (!need(8)) return;
            uint64_t n = le16_or0(rec, 6);
            if (rec.size() < 8 + 2 * n) return;
            std::vector<uint64_t> counts;
            // At most 65535 counts of at most 65535 each, so the sum fits easily and can be
            // checked once after the loop.
            uint64_t total = 0;
            for (uint64_t i = 0; i < n; ++i) {
                counts.push_back(le16_or0(rec, 8 + 2 * i));
                total += counts.back();
            }
            if (total > max_points) return;
            auto& pts = spare_pts;
            if (!read_points(rec, 8 + 2 * n, total, true, pts)) return;
            poly_poly(true, counts, pts);
            return;
        }
        case 0x061C: if (need(18)) round_rect(p(16), p(14), p(12), p(10), p(8), p(6)); return;
        case 0x0817: case 0x0830: case 0x081A:
            if (need(22))
                arc(fn == 0x0817 ? 0 : fn == 0x0830 ? 1 : 2, p(20), p(18), p(16), p(14), p(12), p(10),
                    p(8), p(6));
            return;
        case 0x0940: case 0x0B41: case 0x0F43: if (need(10)) wmf_bitmap(rec, fn); return;
        default: return;
        }
    }
};

// Turns the played records into the picture. With a fit known beforehand the items are already
// final and the other arguments are not used.
Picture finish(Interp& in, std::optional<Frame> frame, double size_w, double size_h) {
    if (in.fit) {
        Picture pic;
        pic.width = in.fit->width;
        pic.height = in.fit->height;
        pic.items = std::move(in.items);
        return pic;
    }
    if (frame && !frame_ok(*frame)) frame.reset();
    if (!frame) {
        // The bounds start out inverted, so that x0 > x1 still holds at the end if no finite point
        // was found; the picture is then empty.
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        auto add = [&](double x, double y) {
            if (!std::isfinite(x) || !std::isfinite(y)) return;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        };
        for (const auto& r : in.out) {
            if (auto* s = std::get_if<RawShape>(&r)) {
                for (const auto& op : s->ops) {
                    if (op.kind == 3) continue;
                    // Control points are counted too. A curve lies within the hull of its points,
                    // so the bounds may be a little generous but cannot cut it off.
                    int n = op.kind == 2 ? 3 : 1;
                    for (int i = 0; i < n; ++i) add(op.p[2 * i], op.p[2 * i + 1]);
                }
            } else if (auto* im = std::get_if<RawImage>(&r)) {
                add(im->x, im->y);
                add(im->x + im->width, im->y + im->height);
            } else if (auto* t = std::get_if<RawText>(&r)) {
                // Text adds just its reference point, as its extent is not known here.
                add(t->x, t->y);
            }
        }
        if (x0 > x1) return Picture{};
        frame = Frame{x0, y0, x1 - x0, y1 - y0};
        // With measured bounds, one device unit becomes one unit of the picture.
        size_w = x1 - x0;
        size_h = y1 - y0;
    }
    const Fit fit(*frame, size_w, size_h);
    Picture pic;
    pic.width = fit.width;
    pic.height = fit.height;
    pic.items.reserve(in.out.size());
    // Items that cannot be fitted are left out, and the rest keep the order in which they were
    // drawn.
    for (auto& r : in.out)
        if (auto done = std::visit([&](auto& raw) { return fit.item(raw); }, r))
            pic.items.push_back(std::move(*done));
    return pic;
}

core_base::Result<Picture, MetafileError> parse_emf(std::string_view b) {
    Interp in;
    in.data = b;
    // The header gives the reference device in pixels (72, 76) and in millimetres (80, 84). All
    // four must be positive, as two are divisors and the others become scales.
    bool metrics = b.size() >= 88 && rdi32(b, 72) >= 1 && rdi32(b, 76) >= 1 && rdi32(b, 80) >= 1 &&
                   rdi32(b, 84) >= 1;
    if (metrics) {
        in.map.dpmx = double(rdi32(b, 72)) / rdi32(b, 80);
        in.map.dpmy = double(rdi32(b, 76)) / rdi32(b, 84);
    }
    // The frame comes from the header alone, so the items can be fitted as
    // they are played.
    std::optional<Frame> frame;
    double w = 0, h = 0;
    int32_t fl = rdi32(b, 24), ft = rdi32(b, 28), fr = rdi32(b, 32), fb = rdi32(b, 36);
    if (fl < fr && ft < fb && metrics) {
        // The header's frame is in hundredths of a millimetre. A width of 2540, one inch, is 96
        // device units at 96 dots an inch, and 72 points in the picture.
        double dx = in.map.dpmx / 100, dy = in.map.dpmy / 100;
        frame = Frame{fl * dx, ft * dy, (double(fr) - fl) * dx, (double(fb) - ft) * dy};
        w = (double(fr) - fl) * 72 / 2540;
        h = (double(fb) - ft) * 72 / 2540;
    } else {
        // Without a usable frame the bounds rectangle serves. It is in device units already, and
        // its size is taken as the picture's.
        int32_t bl = rdi32(b, 8), bt = rdi32(b, 12), br = rdi32(b, 16), bb = rdi32(b, 20);
        if (bl < br && bt < bb) {
            frame = Frame{double(bl), double(bt), double(br) - bl, double(bb) - bt};
            w = frame->w;
            h = frame->h;
        }
    }
    // This must be set before the first record is played, because emit() looks at it to decide
    // where an item goes.
    if (frame && frame_ok(*frame)) in.fit.emplace(*frame, w, h);
    uint64_t pos = le32_or0(b, 4);
    // The first record starts after the header, whose own size field is trusted only if it goes
    // beyond 88 bytes.
    if (pos <= 88) pos = 88;
    bool any = false;
    while (!in.stop && pos <= b.size() && b.size() - pos >= 8) {
        uint32_t type = le32_or0(b, pos);
        uint64_t size = le32_or0(b, pos + 4);
        // Type 14 ends the file. A size that is too small, not a multiple of 4 or longer than the
        // remaining data ends playing too, and what was drawn so far is kept.
        if (type == 14 || size < 8 || size % 4 != 0 || size > b.size() - pos) break;
        any = true;
        in.emf_record(type, b.substr(size_t(pos), size_t(size)));
        pos += size;
    }
    if (!any) return core_base::err(MetafileError::NoRecords);
    return finish(in, frame, w, h);
}

core_base::Result<Picture, MetafileError> parse_wmf(std::string_view b, bool placeable) {
    Interp in;
    in.data = b;
    in.plain_wmf = true;
    uint64_t header = 0;
    double pw = 0, ph = 0;
    int16_t bl = 0, bt = 0, br = 0, bb = 0;
    if (placeable) {
        if (b.size() < 14) return core_base::err(MetafileError::BadHeader);
        bl = rdi16(b, 6), bt = rdi16(b, 8), br = rdi16(b, 10), bb = rdi16(b, 12);
        // The units per inch; if they are missing or 0, 1440 is assumed. A box 2880 wide is then
        // 144 points.
        double inch = b.size() >= 16 && le16_or0(b, 14) != 0 ? le16_or0(b, 14) : 1440;
        header = 22;
        // An empty box is ignored and the file is treated as a plain WMF, though the 22 bytes of
        // this header are still skipped.
        if (br > bl && bb > bt) {
            pw = (double(br) - bl) * 72 / inch;
            ph = (double(bb) - bt) * 72 / inch;
            in.plain_wmf = false;
            // The box becomes the window and its size in points the viewport, so device units are
            // points unless the records change the mapping.
            in.map.wox = bl, in.map.woy = bt, in.map.wex = double(br) - bl, in.map.wey = double(bb) - bt;
            in.map.mode = 8;
            in.map.vex = pw, in.map.vey = ph;
        }
    }
    if (header + 4 > b.size() || le16_or0(b, header + 2) < 9)
        return core_base::err(MetafileError::BadHeader);
    // The header gives its own length in 16-bit words, at least 9 of them, and the records follow
    // it.
    uint64_t pos = header + 2 * uint64_t(le16_or0(b, header + 2));
    bool any = false;
    while (!in.stop && pos <= b.size() && b.size() - pos >= 6) {
        // Record sizes count 16-bit words as well. The smallest is 3 words, a size and a function
        // number, and function 0 marks the end.
        uint64_t size = uint64_t(le32_or0(b, pos)) * 2;
        uint16_t fn = le16_or0(b, pos + 4);
        if (fn == 0 || size < 6 || size > b.size() - pos) break;
        any = true;
        in.wmf_record(fn, b.substr(size_t(pos), size_t(size)));
        pos += size;
    }
    if (!any) return core_base::err(MetafileError::NoRecords);
    std::optional<Frame> frame;
    double w = 0, h = 0;
    // The frame is worked out from the mapping as the last record left it, which is why this comes
    // after the loop.
    bool iso = in.map.mode == 7 || in.map.mode == 8;
    if (!in.plain_wmf) {
        // With no viewport set by the records, the one made from the box still holds and is the
        // frame. Otherwise the box's corners are mapped to find where it ended up.
        if (iso && !in.viewport_ext_set) {
            frame = Frame{0, 0, pw, ph};
        } else {
            auto [x0, y0] = in.map.map(bl, bt);
            auto [x1, y1] = in.map.map(br, bb);
            frame = Frame{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
            // A box that collapsed to no width is dropped, and finish() measures the items
            // instead.
            if (frame->w == 0) frame.reset();
        }
        w = pw, h = ph;
    } else if (in.window_ext_set) {
        if (!in.viewport_ext_set && iso) {
            frame = Frame{0, 0, in.map.vex, in.map.vey};
        } else {
            auto [x0, y0] = in.map.map(in.map.wox, in.map.woy);
            auto [x1, y1] = in.map.map(in.map.wox + in.map.wex, in.map.woy + in.map.wey);
            // Either extent may be negative, so the corners are sorted and the sizes taken by
            // magnitude.
            frame = Frame{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
        }
        if (frame) w = frame->w, h = frame->h;
    }
    return finish(in, frame, w, h);
}

} // namespace

// Tells the formats apart by their first bytes. An EMF needs a first record of type 1 and the
// signature " EMF" at offset 40, so the 44 bytes are checked before it is read.
core_base::Result<Picture, MetafileError> parse(std::string_view b) {
    if (b.size() < 4) return core_base::err(MetafileError::NotMetafile);
    uint32_t first = le32_or0(b, 0);
    if (first == 1 && b.size() >= 44 && le32_or0(b, 40) == 0x464D4520)
        return parse_emf(b);
    if (first == 0x9AC6CDD7u) return parse_wmf(b, true);
    uint16_t lo = uint16_t(first & 0xFFFF), hi = uint16_t(first >> 16);
    // A plain WMF has no signature, so several header fields must agree: type 1 or 2, a header of
    // 9 words and version 0x0100 or 0x0300. The bytes 01 00 09 00 00 03 pass.
    if ((lo == 1 || lo == 2) && hi == 9 && b.size() >= 6 &&
        (le16_or0(b, 4) == 0x0100 || le16_or0(b, 4) == 0x0300))
        return parse_wmf(b, false);
    return core_base::err(MetafileError::NotMetafile);
}

} // namespace scribola_metafile
