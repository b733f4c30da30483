// Word-processing shapes: geometry, fill and outline, effects, text boxes
// and WordArt warps; and the members of groups and canvases.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::para::Float;
using scribola_doc::para::GroupChild;

// Tested before each member against the one output list that nested groups share, so it bounds the
// flattened total and not the members of a single group.
constexpr std::size_t MAX_MEMBERS = 1000;
// A group met at this nesting is skipped together with its members; this also bounds the recursion
// of read_shape_tree.
constexpr std::uint32_t MAX_GROUP_NESTING = 8;
// In EMU, of which 12700 make a point, so the largest inset is 1584 points. It also lets the
// clamped value fit the 32-bit fields of the text box part.
constexpr std::int64_t MAX_INSET = 20'116'800;

// Reads a geometry guide that is a plain constant: "val 25000" gives 25000. Guides built on
// another operator give none, so callers keep the default adjustment.
std::optional<std::int64_t> guide_value(std::string_view fmla) {
    if (!fmla.starts_with("val"))
        return std::nullopt;
    std::string_view t = core_base::text::trim_white_space(fmla.substr(3));
    // std::from_chars takes a minus sign but not a plus sign, so a leading plus is dropped first.
    if (t.starts_with("+"))
        t.remove_prefix(1);
    if (t.empty() || !(t[0] == '-' || (t[0] >= '0' && t[0] <= '9')))
        return std::nullopt;
    // Any signed 64-bit value, whatever its number of digits; past the range, none.
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The number must fill the rest of the text: "val 12x" and "val 1 2" give none and not a
    // partial value.
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return n;
}

// Kinds that enclose no area; read_shape drops the fill of a shape of these kinds.
bool is_line_kind(ShapeKind k) {
    return k == ShapeKind::Line || k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector ||
           k == ShapeKind::CurvedConnector;
}

// Resolves a style's fill reference against the theme's lists. The reference must carry its own
// colour, which is handed to the theme entry and is also the solid fallback when the entry is out
// of range or unreadable.
std::optional<Fill> style_fill(const ReadCtx& ctx, const El& ref) {
    auto idx = xml::parse_number(ref.attr("idx").value_or(""));
    // Index 0, a negative index or an unreadable one means that the style gives no fill.
    if (!idx || *idx < 1)
        return std::nullopt;
    auto colour = read_colour(ref, ctx.theme_colors);
    if (!colour)
        return std::nullopt;
    Fill solid{scribola_doc::fill::SolidFill{colour->rgb, colour->transparency}};
    const std::vector<El>& list = *idx <= 1000 ? ctx.fill_styles : ctx.bg_fill_styles;
    // Indexes are one-based in two ranges: 1 is entry 0 of the fill styles and 1001 is entry 0 of
    // the background fill styles.
    std::int64_t at = *idx <= 1000 ? *idx - 1 : *idx - 1001;
    if (at < 0 || static_cast<std::size_t>(at) >= list.size())
        return solid;
    const El& entry = list[static_cast<std::size_t>(at)];
    if (entry.name == "a:noFill")
        return std::nullopt;
    if (auto f = read_fill(entry, ctx.theme_colors, colour))
        return f;
    return solid;
}

// Merges the shape's own a:ln with the style's a:lnRef. Colour and width fall back separately, so
// an a:ln that gives just a width still takes its colour from the style.
void read_outline(const ReadCtx& ctx, const El* sp_pr, const El* style, InlineObject::Shape& s) {
    const El* ln = sp_pr ? sp_pr->child("a:ln") : nullptr;
    const El* ln_ref = style ? style->child("a:lnRef") : nullptr;
    std::optional<float> ref_width;
    if (ln_ref) {
        auto idx = xml::parse_number(ln_ref->attr("idx").value_or(""));
        // The theme's line styles are not looked up: index 1 gives 0.5 points, 2 gives 1 point and
        // 3 or more gives 1.5 points. Without a valid index the whole reference is dropped, so its
        // colour is not used either.
        if (idx && *idx >= 1)
            ref_width = *idx == 1 ? 0.5f : *idx == 2 ? 1.0f : 1.5f;
        else
            ln_ref = nullptr;
    }
    std::optional<Rgb> stroke;
    if (ln)
        if (const El* g = ln->child("a:gradFill"))
            if (auto f = read_fill(*g, ctx.theme_colors))
                if (f->kind.index() == 1)
                    s.extra.outline_fill = f;
    if (ln && ln->child("a:noFill")) {
        stroke.reset();
    } else if (s.extra.outline_fill) {
        const auto& g = *std::get<1>(s.extra.outline_fill->kind);
        // A gradient outline also needs one plain colour, taken from the middle stop: index 1 for
        // two or three stops, index 2 for four. An empty stop list gives the default Rgb and so
        // avoids indexing into nothing.
        stroke = g.stops.empty() ? Rgb{} : g.stops[g.stops.size() / 2].color;
    } else {
        // The first fill in document order wins. The style's colour is consulted when a:ln is
        // absent or names none of these fills.
        const El* fill_el = nullptr;
        if (ln)
            for (const El* c : ln->elements())
                if (c->name == "a:gradFill" || c->name == "a:pattFill" || c->name == "a:solidFill") {
                    fill_el = c;
                    break;
                }
        if (fill_el) {
            stroke = fill_colour(*fill_el, ctx.theme_colors);
        } else if (ln_ref) {
            if (auto c = read_colour(*ln_ref, ctx.theme_colors))
                stroke = c->rgb;
        }
    }
    s.stroke = stroke;
    std::optional<float> width;
    if (ln)
        if (auto w = ln->attr("w"))
            if (auto v = parse_measure(*w, 12700); v && std::isfinite(*v))
                width = *v;
    if (!width)
        width = ref_width;
    // The last resort depends on the colour found above, so the stroke must be settled first: 0.75
    // points with a stroke, zero without.
    if (!width)
        width = stroke ? 0.75f : 0.0f;
    s.stroke_width = std::clamp(*width, 0.0f, 100.0f);
    // Dash, cap and arrowheads come from a:ln alone; without it they keep the defaults of the
    // shape.
    if (!ln)
        return;
    using scribola_doc::line_dash::LineDash;
    if (const El* cust = ln->child("a:custDash")) {
        std::vector<scribola_doc::line_dash::DashPair> pairs;
        std::size_t seen = 0;
        for (const El* ds : cust->elements()) {
            if (ds->name != "a:ds")
                continue;
            // Counts each a:ds, even one whose percentages do not parse, so at most 64 entries are
            // examined.
            if (++seen > 64)
                break;
            auto d = parse_percentage(ds->attr("d").value_or(""));
            auto sp = parse_percentage(ds->attr("sp").value_or(""));
            if (d && sp)
                pairs.emplace_back(*d, *sp);
        }
        // A custom dash element takes precedence even when no pair in it is usable: the result is
        // then the default dash, and a:prstDash is not tried.
        s.extra.dash = pairs.empty() ? LineDash{} : LineDash::custom_of(std::move(pairs));
    } else if (const El* prst = ln->child("a:prstDash")) {
        s.extra.dash = LineDash::from_ooxml(prst->attr("val").value_or(""));
    }
    auto cap = ln->attr("cap").value_or("");
    s.extra.cap = cap == "rnd"  ? scribola_doc::line_dash::LineCap::Round
                  : cap == "sq" ? scribola_doc::line_dash::LineCap::Square
                                : scribola_doc::line_dash::LineCap::Flat;
    // An end without a type attribute counts as having no arrowhead, the same as "none".
    auto arrow = [&](const char* name) {
        const El* e = ln->child(name);
        auto t = e ? e->attr("type") : std::nullopt;
        return t && *t != "none";
    };
    s.extra.arrow_start = arrow("a:headEnd");
    s.extra.arrow_end = arrow("a:tailEnd");
}

// Reads the outer shadow, glow and soft edge independently of each other. A null list gives the
// default effects, with none of the three set.
scribola_doc::drawing::ShapeEffects read_effects(const El* list) {
    scribola_doc::drawing::ShapeEffects fx;
    if (!list)
        return fx;
    if (const El* sh = list->child("a:outerShdw")) {
        scribola_doc::effects::Shadow s;
        bool found = false;
        Colour c = read_plain_colour(*sh, found);
        // A shadow whose colour cannot be read is still kept, as opaque black.
        s.color = found ? c.rgb : Rgb{0, 0, 0};
        s.transparency = found ? c.transparency : 0;
        // Angles are in 60000ths of a degree, so 21,600,000 is a full turn. The remainder keeps
        // the sign of the input, hence the correction below: -5,400,000 becomes 16,200,000, which
        // is 270 degrees.
        std::int64_t dir = xml::parse_number(sh->attr("dir").value_or("")).value_or(0) % 21'600'000;
        if (dir < 0)
            dir += 21'600'000;
        s.angle = static_cast<float>(static_cast<double>(dir) / 60000.0);
        auto rws = sh->attr("rotWithShape");
        // A missing attribute means true; just the three spellings of false turn it off.
        s.rot_with_shape = !rws || !(*rws == "false" || *rws == "off" || *rws == "0");
        s.blur = emu_length(*sh, "blurRad");
        s.distance = emu_length(*sh, "dist");
        fx.shadow = s;
    }
    if (const El* g = list->child("a:glow")) {
        scribola_doc::effects::Glow glow;
        bool found = false;
        Colour c = read_plain_colour(*g, found);
        glow.color = found ? c.rgb : Rgb{0x15, 0x60, 0x82};
        glow.transparency = found ? c.transparency : 0;
        glow.size = emu_length(*g, "rad");
        fx.glow = glow;
    }
    if (const El* se = list->child("a:softEdge"))
        fx.soft_edge = emu_length(*se, "rad");
    return fx.sanitized();
}

// Gives the shape its text story and then copies the body properties onto the part that holds it.
// A box either has its own content or continues another box's text, and both kinds are recorded in
// ctx.textbox_links under the id of the chain.
void read_text_box(ReadCtx& ctx, std::uint32_t depth, const El& wsp, const El* style, const Rels& rels,
                   InlineObject::Shape& s) {
    const El* txbx = wsp.child("wps:txbx");
    const El* content = txbx ? txbx->child("w:txbxContent") : nullptr;
    // From depth 4 on the content is not read, and since the other branch requires that content be
    // absent, the shape ends up without a story.
    if (content && depth < 4) {
        std::uint32_t id = read_text_box_story(ctx, depth, *content, rels);
        if (id != 0) {
            s.story = id;
            ctx.text_box_stories = true;
            // The box that holds the content is entered at sequence 0, ahead of the boxes that
            // continue it.
            if (auto box = parse_decimal_u32(txbx->attr("id").value_or("")))
                ctx.textbox_links.emplace_back(*box, 0, id);
        }
    } else if (!content) {
        if (const El* linked = wsp.child("wps:linkedTxbx")) {
            auto box = parse_decimal_u32(linked->attr("id").value_or(""));
            auto seq = parse_decimal_u32(linked->attr("seq").value_or(""));
            // Sequence 0 is refused here because it marks the box with the content. The part is
            // created empty, as its text belongs to the first box of the chain.
            if (box && seq && *seq != 0) {
                std::uint32_t id = ctx.doc.add_part(scribola_doc::PartKind::TextBox, {});
                if (id != 0) {
                    s.story = id;
                    ctx.text_box_stories = true;
                    ctx.textbox_links.emplace_back(*box, *seq, id);
                }
            }
        }
    }
    const El* body = wsp.child("wps:bodyPr");
    // Body properties live on the part, not on the shape, so they can be applied only once a story
    // id has been set above.
    if (s.story) {
        auto part = ctx.doc.parts.find(*s.story);
        if (part != ctx.doc.parts.end()) {
            auto& p = part->second;
            if (body) {
                auto vert = body->attr("vert").value_or("");
                // Several source directions fold into four words; a missing or unknown value
                // becomes "horz".
                p.vert = vert == "vert" || vert == "eaVert" || vert == "mongolianVert" ? "vert"
                         : vert == "vert270"                                          ? "vert270"
                         : vert == "wordArtVert" || vert == "wordArtVertRtl"          ? "stacked"
                                                                                      : "horz";
                // The middle anchor is kept as "center", the word the layout
                // and the other readers give the part; the writer takes both.
                auto anchor = body->attr("anchor").value_or("");
                p.anchor = anchor == "ctr" || anchor == "dist" ? "center" : anchor == "b" ? "bottom" : "top";
                // The format's default insets in EMU: 7.2 points left and right, 3.6 points top
                // and bottom.
                const std::pair<const char*, std::int64_t> insets[] = {
                    {"lIns", 91440}, {"tIns", 45720}, {"rIns", 91440}, {"bIns", 45720}};
                std::array<std::uint32_t, 4> v{};
                bool differs = false;
                for (std::size_t i = 0; i < 4; ++i) {
                    std::int64_t n = insets[i].second;
                    if (auto a = body->attr(insets[i].first))
                        if (auto parsed = xml::parse_number(*a))
                            n = std::clamp<std::int64_t>(*parsed, 0, MAX_INSET);
                    v[i] = static_cast<std::uint32_t>(n);
                    differs = differs || n != insets[i].second;
                }
                // The insets are stored as a set of four when at least one differs. A file that
                // spells out the defaults thus reads the same as one that leaves them out.
                if (differs)
                    p.inset = v;
                p.auto_fit = body->child("a:spAutoFit") != nullptr;
            }
            if (style)
                if (const El* font = style->child("a:fontRef"))
                    if (auto c = read_colour(*font, ctx.theme_colors))
                        p.auto_color = c->rgb;
        }
    }
    // Read outside the story test, so a warp is kept even for a shape that has no text part.
    if (body)
        if (const El* warp = body->child("a:prstTxWarp"))
            if (auto tw = scribola_doc::wordart::TextWarp::new_(warp->attr("prst").value_or(""))) {
                if (const El* av = warp->child("a:avLst"))
                    for (const El* gd : av->elements()) {
                        auto name = gd->attr("name");
                        auto fmla = gd->attr("fmla");
                        if (gd->name != "a:gd" || !name || !fmla)
                            continue;
                        if (auto v = guide_value(*fmla))
                            tw->set_adj(*name, *v);
                    }
                s.extra.warp = std::move(*tw);
            }
}

// Custom geometry into polylines in points, curves flattened.
std::optional<scribola_doc::drawing::Freeform> read_cust_geom(const El& cust, const El* sp_pr, float w, float h) {
    const El* list = cust.child("a:pathLst");
    if (!list)
        return std::nullopt;
    scribola_doc::drawing::Freeform ff;
    ff.w = w;
    ff.h = h;
    std::size_t paths = 0;
    for (const El* path : list->elements()) {
        if (path->name != "a:path")
            continue;
        // Two limits apply: on path elements, so that empty ones cannot run on, and on finished
        // sub-paths, since one path can yield many.
        if (++paths > 256 || ff.paths.size() >= 256)
            break;
        // A path may have its own coordinate space. Without a size of at least 1, the frame's size
        // in EMU stands in, so its coordinates are read as EMU.
        auto dim = [&](const char* n, float frame) {
            auto v = xml::parse_number(path->attr(n).value_or(""));
            return v && *v >= 1 ? static_cast<double>(*v) : static_cast<double>(frame) * 12700.0;
        };
        const double pw = dim("w", w), ph = dim("h", h);
        // Scale from path units to points: a path 21600 wide in a frame 108 points wide gives
        // 0.005, so x = 10800 lands at 54 points. A zero frame size without a path size falls back
        // to the plain EMU factor and avoids dividing by zero.
        const double kx = pw > 0 ? w / pw : 1 / 12700.0, ky = ph > 0 ? h / ph : 1 / 12700.0;
        const bool filled = path->attr("fill").value_or("") != "none";
        std::vector<std::array<double, 2>> cur;
        bool full = false;
        // Turns the collected points into one finished sub-path and empties the collector, which
        // is emptied even when the limit is reached so that no points leak into the next sub-path.
        auto end_sub = [&](bool closed) {
            if (cur.empty() || ff.paths.size() >= 256) {
                cur.clear();
                return;
            }
            scribola_doc::freeform::FreePath fp;
            for (auto [x, y] : cur)
                fp.pts.push_back({static_cast<float>(x * kx), static_cast<float>(y * ky)});
            // Closure is recorded only for paths that take a fill; a closed sub-path under
            // fill="none" is stored as open.
            fp.closed = closed && filled;
            ff.paths.push_back(std::move(fp));
            cur.clear();
        };
        // A sub-path that reaches 5000 points ends the reading of its path.
        auto push = [&](std::array<double, 2> p) {
            if (full)
                return;
            cur.push_back(p);
            full = cur.size() >= 5000;
        };
        for (const El* cmd : path->elements()) {
            if (full)
                break;
            const std::string_view n = cmd->local();
            std::vector<std::array<double, 2>> pts;
            for (const El* pt : cmd->elements()) {
                // Points past the eighth in a command are ignored, which bounds the work of the
                // curve step below.
                if (pt->name != "a:pt" || pts.size() >= 8)
                    continue;
                auto x = xml::parse_number(pt->attr("x").value_or("")).value_or(0);
                auto y = xml::parse_number(pt->attr("y").value_or("")).value_or(0);
                pts.push_back({std::clamp<double>(static_cast<double>(x), -1e12, 1e12),
                               std::clamp<double>(static_cast<double>(y), -1e12, 1e12)});
            }
            if (n == "moveTo") {
                // A move starts a new sub-path, so the points gathered so far are stored first, as
                // an open one.
                end_sub(false);
                if (!pts.empty())
                    push(pts[0]);
            } else if (n == "lnTo") {
                if (!pts.empty())
                    push(pts[0]);
            } else if (n == "close") {
                end_sub(true);
            } else if (n == "cubicBezTo" || n == "quadBezTo") {
                if (pts.empty())
                    continue;
                // A curve needs a current point to start from. Without one, its end point becomes
                // the first point of the sub-path and no curve is drawn.
                if (cur.empty()) {
                    push(pts.back());
                    continue;
                }
                // The current point is the first control point, so quadratic and cubic curves
                // share the same code. It is already in the sub-path, which is why the steps begin
                // at 1/8 and not at 0.
                std::vector<std::array<double, 2>> ctl{cur.back()};
                ctl.insert(ctl.end(), pts.begin(), pts.end());
                for (int k = 1; k <= 8; ++k) {
                    double t = k / 8.0;
                    auto work = ctl;
                    // De Casteljau's method: each pass blends neighbours and leaves one point
                    // fewer, until work[0] is on the curve. For (0,0), (10,0), (10,10) at t = 0.5,
                    // the first pass gives (5,0) and (10,5), the second (7.5,2.5).
                    for (std::size_t m = work.size(); m > 1; --m)
                        for (std::size_t i = 0; i + 1 < m; ++i)
                            work[i] = {work[i][0] + (work[i + 1][0] - work[i][0]) * t,
                                       work[i][1] + (work[i + 1][1] - work[i][1]) * t};
                    push(work[0]);
                }
            }
        }
        // A path that ends without a close command still counts as closed if it returns exactly to
        // its start. The size test comes first because front and back are undefined on an empty
        // vector.
        end_sub(cur.size() >= 3 && cur.front() == cur.back());
    }
    // Opacity comes from the first colour of the outline's solid fill: 50000 gives 0.5. Without an
    // alpha element, or with an unreadable value, it stays 1.
    double alpha = 1;
    if (sp_pr)
        if (const El* ln = sp_pr->child("a:ln"))
            if (const El* solid = ln->child("a:solidFill"))
                for (const El* c : solid->elements())
                    if (is_colour_element(c->name)) {
                        if (const El* a = c->child("a:alpha"))
                            alpha = static_cast<double>(std::clamp<std::int64_t>(
                                        xml::parse_number(a->attr("val").value_or("")).value_or(100000), 0, 100000)) /
                                    100000.0;
                        break;
                    }
    ff.alpha = static_cast<float>(alpha);
    ff.w = std::isfinite(ff.w) ? std::clamp(ff.w, 0.0f, 1'000'000.0f) : 0.0f;
    ff.h = std::isfinite(ff.h) ? std::clamp(ff.h, 0.0f, 1'000'000.0f) : 0.0f;
    // With no sub-path to draw the result is none, and read_shape then keeps the kind it had
    // already chosen.
    if (ff.paths.empty())
        return std::nullopt;
    return ff;
}

// A member's frame in points, after the transforms of its enclosing groups have been applied.
struct Placed {
    float x = 0, y = 0, w = 0, h = 0;
};

} // namespace

// Gives a length in points; a missing, unreadable or non-finite value is 0, so callers need no
// check of their own.
float emu_length(const El& el, std::string_view name) {
    auto v = measure_attr(el, name, 12700);
    return v && std::isfinite(*v) ? *v : 0.0f;
}

// Serves groups, single shapes, pictures and ink parts alike. Missing elements leave zeros, and
// positions are held to 14400 points either way, sizes to 0 through 14400.
GroupXfrm read_group_xfrm(const El* props) {
    GroupXfrm g;
    if (!props)
        return g;
    const El* x = props->child("a:xfrm");
    if (!x)
        x = props->child("w14:xfrm");
    if (!x)
        return g;
    auto len = [](const El* e, const char* n, float lo, float hi) {
        return e ? std::clamp(emu_length(*e, n), lo, hi) : 0.0f;
    };
    const El* off = x->child("a:off");
    g.off_x = len(off, "x", -14400, 14400);
    g.off_y = len(off, "y", -14400, 14400);
    const El* ext = x->child("a:ext");
    g.cx = len(ext, "cx", 0, 14400);
    g.cy = len(ext, "cy", 0, 14400);
    if (const El* co = x->child("a:chOff")) {
        // The flag separates a child origin given as 0 from one that is absent; read_shape_tree
        // needs the same distinction for the child extent.
        g.has_ch_off = true;
        g.ch_x = len(co, "x", -14400, 14400);
        g.ch_y = len(co, "y", -14400, 14400);
    }
    if (const El* ce = x->child("a:chExt")) {
        g.has_ch_ext = true;
        g.ch_cx = len(ce, "cx", 0, 14400);
        g.ch_cy = len(ce, "cy", 0, 14400);
    }
    return g;
}

namespace {

// Applies the accumulated scale and shift to a member's own frame. Values are bounded again here,
// because scaling can push figures that were in range past it or make them non-finite.
Placed place(const TreeXfrm& t, const GroupXfrm& g) {
    auto size = [](float v) { return !std::isfinite(v) || v < 0 ? 0.0f : std::min(v, 14400.0f); };
    auto pos = [](float v) { return std::isfinite(v) ? std::clamp(v, -14400.0f, 14400.0f) : 0.0f; };
    return {pos(t.dx + t.sx * g.off_x), pos(t.dy + t.sy * g.off_y), size(t.sx * g.cx), size(t.sy * g.cy)};
}

void read_cnv_pr(const El* cnv, Float& f) {
    if (!cnv)
        return;
    std::string title = first_chars(cnv->attr("title").value_or(""), 10000);
    std::string descr = first_chars(cnv->attr("descr").value_or(""), 10000);
    // The title stands in for an empty description, so a member with either one has alternative
    // text.
    f.alt.text = descr.empty() ? title : descr;
    f.alt.title = title;
    f.hidden = attr_flag(*cnv, "hidden");
    f.alt.decorative = decorative_mark(*cnv);
}

// An ink member of a group or canvas: a drawing of the ink kind keeping the
// content part's markup, or, inside alternate content with a fallback, the
// whole block (both branches), shown as the fallback's picture.
std::optional<InlineObject> read_content_part(ReadCtx& ctx, const El& part, const El* block, const Rels& rels,
                                              float w, float h) {
    if (!names_ink_part(ctx, &part, rels))
        return std::nullopt;
    auto kept = capture_embedded(ctx, part, rels);
    // Without captured markup there is nothing to keep, and the caller may then turn to the
    // fallback.
    if (!kept)
        return std::nullopt;
    std::string media;
    const El* choice = block ? choose_alternate(*block) : nullptr;
    const El* fallback = block ? block->child("mc:Fallback") : nullptr;
    // A block that cannot be kept whole (its fallback names a relationship
    // that is not there) leaves the ink part's own markup, as a single
    // drawing's alternate content does: the ink is not lost for it.
    auto whole = choice && choice->name == "mc:Choice" && fallback
                     ? capture_embedded(ctx, rebuilt_block(*choice, *fallback), rels)
                     : decltype(kept){};
    if (whole) {
        kept = std::move(whole);
        // The fallback's picture is used as the visible image only when the whole block was kept;
        // otherwise the media name stays empty.
        if (const El* pic = fallback->child("pic:pic"))
            if (auto shown = read_picture(ctx, *pic, rels, {}, Float{}, w, h))
                if (const auto* im = shown->as<InlineObject::Image>())
                    media = im->media;
    }
    Float f;
    Spin s = read_xfrm(part.child("w14:xfrm"));
    f.rot = s.rot;
    f.flip_h = s.flip_h;
    f.flip_v = s.flip_v;
    return ink_object(std::move(kept), std::move(media), std::move(f), w, h);
}

} // namespace

// Builds one shape from its markup, with w and h already in points. The order matters: the kind is
// settled before the fill, which line kinds lose, and custom geometry comes last because it
// overrides the kind.
InlineObject::Shape read_shape(ReadCtx& ctx, std::uint32_t depth, const El& wsp, const Rels& rels, Float placement,
                               float w, float h) {
    InlineObject::Shape s;
    const El* sp_pr = wsp.child("wps:spPr");
    const El* style = wsp.child("wps:style");
    Spin spin = read_xfrm(sp_pr);
    placement.rot = spin.rot;
    placement.flip_h = spin.flip_h;
    placement.flip_v = spin.flip_v;
    const El* prst_geom = sp_pr ? sp_pr->child("a:prstGeom") : nullptr;
    std::string_view prst = prst_geom ? prst_geom->attr("prst").value_or("rect") : "rect";
    s.kind = preset_shape_kind(prst);
    const El* cnv_sp = wsp.child("wps:cNvSpPr");
    const El* txbx = wsp.child("wps:txbx");
    // The explicit text box flag wins over any preset. Content alone turns just a rectangle into a
    // text box, so an ellipse with text stays an ellipse.
    if (cnv_sp && is_true_value(cnv_sp->attr("txBox").value_or("")))
        s.kind = ShapeKind::TextBox;
    else if (s.kind == ShapeKind::Rectangle && txbx && txbx->child("w:txbxContent"))
        s.kind = ShapeKind::TextBox;
    else if (!(txbx && txbx->child("w:txbxContent")) && wsp.child("wps:linkedTxbx"))
        s.kind = ShapeKind::TextBox; // before the fill, which a line kind would lose
    // Fill: the shape's own, else the style's reference.
    std::optional<std::optional<Fill>> own = sp_pr ? read_fill_choice(*sp_pr, ctx.theme_colors, ctx.group_fill)
                                                   : std::nullopt;
    if (own)
        s.fill = *own;
    else if (const El* ref = style ? style->child("a:fillRef") : nullptr)
        s.fill = style_fill(ctx, *ref);
    if (is_line_kind(s.kind))
        s.fill.reset();
    s.effects = read_effects(sp_pr ? sp_pr->child("a:effectLst") : nullptr);
    read_text_box(ctx, depth, wsp, style, rels, s);
    read_outline(ctx, sp_pr, style, s);
    if (prst == "roundRect" && prst_geom)
        if (const El* av = prst_geom->child("a:avLst"))
            for (const El* gd : av->elements())
                if (gd->name == "a:gd" && gd->attr("name").value_or("") == "adj") {
                    if (auto v = guide_value(gd->attr("fmla").value_or("")))
                        s.extra.corner = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*v, 0, 50000));
                    break;
                }
    if (const El* cn = wsp.child("wps:cNvCnPr")) {
        // Reads one glued end of a connector. An id below 1 or unreadable leaves the end free,
        // while a bad site index just falls back to 0.
        auto end = [&](const char* name) -> std::optional<scribola_doc::connector::ConnEnd> {
            const El* e = cn->child(name);
            if (!e)
                return std::nullopt;
            auto id = xml::parse_number(e->attr("id").value_or(""));
            if (!id || *id < 1)
                return std::nullopt;
            auto idx = xml::parse_number(e->attr("idx").value_or("")).value_or(0);
            scribola_doc::connector::ConnEnd c;
            // The cap on large ids is the same one read_shape_tree applies to a shape's own id, so
            // the two sides still compare equal.
            c.id = static_cast<std::uint32_t>(std::min<std::int64_t>(*id, 0xFFFFFFFF));
            c.site = static_cast<std::uint32_t>(std::clamp<std::int64_t>(idx, 0, 64));
            ctx.kept_shape_ids.insert(c.id);
            return c;
        };
        s.extra.start = end("a:stCxn");
        s.extra.end = end("a:endCxn");
    }
    // If the custom geometry yields no path, the shape keeps its preset or text box kind.
    if (const El* cust = sp_pr ? sp_pr->child("a:custGeom") : nullptr)
        if (auto ff = read_cust_geom(*cust, sp_pr, w, h)) {
            s.kind = ShapeKind::Freeform;
            s.freeform = ff->sanitized();
        }
    s.w = w;
    s.h = h;
    s.float_ = std::move(placement);
    return s;
}

// Flattens a group or canvas into one list: nested groups add no entry of their own, but pass a
// combined transform down to their members. New members are appended to out, in document order.
void read_shape_tree(ReadCtx& ctx, std::uint32_t depth, const El& container, const Rels& rels, TreeXfrm t,
                     std::uint32_t nesting, std::vector<GroupChild>& out) {
    // An ink content part, placed by its own transform and named by the
    // properties inside it.
    auto add_ink = [&](const El& part, const El* block) {
        Placed p = place(t, read_group_xfrm(&part));
        // A false result tells the caller that nothing was added, so that it can try the fallback.
        auto ink = read_content_part(ctx, part, block, rels, p.w, p.h);
        if (!ink)
            return false;
        auto& g = *ink->as<InlineObject::Graphic>();
        if (const El* nv = part.child("w14:nvContentPartPr"))
            read_cnv_pr(nv->child("w14:cNvPr"), g.float_);
        // Ink and pictures hold their alternative text on the object itself, so it is moved out of
        // the float properties; a shape keeps it there.
        g.alt = g.float_.alt.text;
        g.float_.alt.text.clear();
        out.push_back(GroupChild{p.x, p.y, std::move(*ink)});
        return true;
    };
    for (const El* child : container.elements()) {
        if (out.size() >= MAX_MEMBERS)
            return;
        const El* member = child;
        if (child->name == "mc:AlternateContent") {
            const El* branch = choose_alternate(*child);
            auto kids = branch ? branch->elements() : std::vector<const El*>{};
            if (kids.empty())
                continue;
            // Just the first element of the chosen branch is taken as the member.
            member = kids.front();
            if (member->name == "w14:contentPart" && branch->name == "mc:Choice") {
                if (add_ink(*member, child))
                    continue;
                // Unreadable ink: its fallback stands in.
                const El* fb = child->child("mc:Fallback");
                auto fk = fb ? fb->elements() : std::vector<const El*>{};
                if (fk.empty())
                    continue;
                // The fallback's first element goes through the same dispatch below as an ordinary
                // member, so it may be a picture, a shape or a group.
                member = fk.front();
            }
        }
        const std::string_view n = member->name;
        if (n == "w14:contentPart") {
            add_ink(*member, nullptr);
            continue;
        }
        if (n == "wpg:grpSp" || n == "wpg:wgp") {
            if (nesting >= MAX_GROUP_NESTING)
                continue;
            const El* props = member->child("wpg:grpSpPr");
            GroupXfrm g = read_group_xfrm(props);
            // The child extent counts only if both its sides are positive; otherwise the group's
            // own size is the divisor, giving scale 1 for sizes of at least a point. The floor of
            // 1 prevents division by zero.
            float div_x = g.has_ch_ext && g.ch_cx > 0 && g.ch_cy > 0 ? g.ch_cx : std::max(g.cx, 1.0f);
            float div_y = g.has_ch_ext && g.ch_cx > 0 && g.ch_cy > 0 ? g.ch_cy : std::max(g.cy, 1.0f);
            float s_x = g.cx / div_x, s_y = g.cy / div_y;
            float c_x = g.has_ch_off ? g.ch_x : 0, c_y = g.has_ch_off ? g.ch_y : 0;
            // Maps child coordinates through this group into the outer space. With offset 100,
            // width 200, child origin 50, child width 400 and no outer transform, the scale is 0.5
            // and the shift 75: child x = 50 lands at 100 and x = 450 at 300, the group's two
            // edges.
            TreeXfrm inner{t.dx + t.sx * (g.off_x - c_x * s_x), t.dy + t.sy * (g.off_y - c_y * s_y), t.sx * s_x,
                           t.sy * s_y};
            // A group's fill holds for its own members, so it is put back after the recursion;
            // otherwise later siblings would inherit it. A group that states no fill passes on the
            // one it inherited.
            auto saved = ctx.group_fill;
            if (props)
                if (auto choice = read_fill_choice(*props, ctx.theme_colors, ctx.group_fill))
                    ctx.group_fill = *choice;
            read_shape_tree(ctx, depth, *member, rels, inner, nesting + 1, out);
            ctx.group_fill = std::move(saved);
            continue;
        }
        if (n == "wps:wsp") {
            // The frame must be placed first, since read_shape needs the final size to scale
            // custom geometry.
            Placed p = place(t, read_group_xfrm(member->child("wps:spPr")));
            Float f;
            auto shape = read_shape(ctx, depth, *member, rels, f, p.w, p.h);
            const El* cnv = member->child("wps:cNvPr");
            read_cnv_pr(cnv, shape.float_);
            if (cnv)
                if (auto id = xml::parse_number(cnv->attr("id").value_or("")); id && *id >= 1) {
                    shape.extra.id = static_cast<std::uint32_t>(std::min<std::int64_t>(*id, 0xFFFFFFFF));
                    // Set as soon as one member shape has an id of its own.
                    ctx.prune_shape_ids = true;
                }
            out.push_back(GroupChild{p.x, p.y, InlineObject(std::move(shape))});
        } else if (n == "pic:pic") {
            Placed p = place(t, read_group_xfrm(member->child("pic:spPr")));
            Float f;
            auto pic = read_picture(ctx, *member, rels, {}, f, p.w, p.h);
            // An unreadable picture is left out, and the members after it are still read.
            if (!pic)
                continue;
            auto* im = pic->as<InlineObject::Image>();
            read_cnv_pr(member->find("pic:cNvPr"), im->float_);
            im->alt = im->float_.alt.text;
            im->float_.alt.text.clear();
            out.push_back(GroupChild{p.x, p.y, std::move(*pic)});
        }
    }
}

} // namespace scribola_docx::read
