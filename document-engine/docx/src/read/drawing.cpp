// The frame of a drawing (inline or anchored) and what it holds: pictures,
// shapes, groups, canvases, ink, charts and diagrams; the markup kept for
// the drawings the model does not hold.
#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/parts.hpp"
#include "read/props.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_docx/chart_render.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/xml.hpp"
#include "visitors.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::para::Float;
using scribola_doc::para::GroupChild;
using scribola_doc::wrap::RelativeFrom;
using scribola_doc::wrap::WrapMode;

constexpr std::size_t MAX_ALT = 10'000;
// The limit is in bytes and is compared after the namespace declarations have been added to the
// captured markup.
constexpr std::size_t MAX_CAPTURE = 1'048'576;
constexpr std::string_view DECORATIVE_URI = "{C183D7F6-B498-43B3-948B-1728B52AA6E4}";

float clamped_length(const El& el, std::string_view name, float lo, float hi) {
    return std::clamp(emu_length(el, name), lo, hi);
}

// The text is what the object itself carries as its description; the other member, with the title
// and the decorative mark, goes to the float.
struct AltRead {
    std::string text;
    scribola_doc::para::AltText alt;
};

} // namespace

// The mark needs an explicit value: a decorative element without val does not count, nor does one
// with "false", "off" or "0", while any other value does. The extension's uri is compared without
// regard to case.
bool decorative_mark(const El& cnv) {
    const El* list = cnv.child("a:extLst");
    if (!list)
        return false;
    for (const El* ext : list->elements()) {
        if (ext->name != "a:ext" || !core_base::text::ascii_iequal(ext->attr("uri").value_or(""), DECORATIVE_URI))
            continue;
        for (const El* c : ext->elements())
            if (c->local() == "decorative") {
                auto v = c->attr("val");
                if (v && !(*v == "false" || *v == "off" || *v == "0"))
                    return true;
            }
    }
    return false;
}

namespace {

AltRead read_alt_text(const El* doc_pr) {
    AltRead r;
    if (!doc_pr)
        return r;
    std::string title = first_chars(doc_pr->attr("title").value_or(""), MAX_ALT);
    std::string descr = first_chars(doc_pr->attr("descr").value_or(""), MAX_ALT);
    // The description is preferred and the title stands in when it is empty. The title is also
    // stored on its own, so a picture with only the title "Map" has "Map" in both places.
    r.text = descr.empty() ? title : descr;
    r.alt.title = title;
    r.alt.decorative = decorative_mark(*doc_pr);
    return r;
}

// Fills either the horizontal or the vertical half of the float and leaves the other half
// untouched, so the two position elements may come in either order.
void read_position(const El& el, bool horizontal, Float& f) {
    auto rel = el.attr("relativeFrom").value_or("");
    // The starting value is also the answer for a missing or unknown relativeFrom: column across,
    // paragraph down. That is why "column" needs no entry in the horizontal table.
    RelativeFrom r = horizontal ? RelativeFrom::Column : RelativeFrom::Paragraph;
    static const std::pair<std::string_view, RelativeFrom> h_names[] = {
        {"margin", RelativeFrom::Margin},           {"page", RelativeFrom::Page},
        {"leftMargin", RelativeFrom::LeftMargin},   {"rightMargin", RelativeFrom::RightMargin},
        {"insideMargin", RelativeFrom::InsideMargin}, {"outsideMargin", RelativeFrom::OutsideMargin},
        {"character", RelativeFrom::Character}};
    static const std::pair<std::string_view, RelativeFrom> v_names[] = {
        {"margin", RelativeFrom::Margin},           {"page", RelativeFrom::Page},
        {"paragraph", RelativeFrom::Paragraph},     {"topMargin", RelativeFrom::TopMargin},
        {"bottomMargin", RelativeFrom::BottomMargin}, {"insideMargin", RelativeFrom::InsideMargin},
        {"outsideMargin", RelativeFrom::OutsideMargin}, {"line", RelativeFrom::Line}};
    if (horizontal) {
        for (const auto& [n, v] : h_names)
            if (n == rel)
                r = v;
    } else {
        for (const auto& [n, v] : v_names)
            if (n == rel)
                r = v;
    }
    // Alignment and offset are read independently and both are stored. Without an align element
    // the alignment stays empty, and without a usable offset the offset is 0.
    std::optional<scribola_doc::wrap::FloatAlign> align;
    if (const El* a = el.child("wp:align"))
        align = parse_float_align(core_base::text::trim_white_space(a->text()));
    float offset = 0;
    if (const El* o = el.child("wp:posOffset")) {
        auto v = parse_measure(o->text(), 12700);
        offset = v && std::isfinite(*v) ? *v : 0.0f;
    }
    if (horizontal) {
        f.h_rel = r;
        f.h_align = align;
        f.x = offset;
    } else {
        f.v_rel = r;
        f.v_align = align;
        f.y = offset;
    }
}

// Gives an empty result when the outline adds nothing: two points or fewer cannot enclose an area,
// and an unedited outline along the full rectangle is the same as having none.
scribola_doc::Shared<scribola_doc::wrap::WrapPolygon> read_wrap_polygon(const El& poly) {
    std::vector<std::pair<std::int64_t, std::int64_t>> pts;
    std::size_t looked = 0;
    for (const El* c : poly.elements()) {
        if (c->name != "wp:start" && c->name != "wp:lineTo")
            continue;
        // Allows 1024 vertices and one closing point. Unreadable vertices count as well, so the
        // work is bounded whatever the element holds.
        if (++looked > 1025)
            break;
        auto x = xml::parse_number(c->attr("x").value_or(""));
        auto y = xml::parse_number(c->attr("y").value_or(""));
        // A vertex needs both coordinates, present and numeric. One that fails is left out and the
        // remaining ones still form the outline.
        if (x && y && c->attr("x") && c->attr("y"))
            pts.emplace_back(*x, *y);
    }
    // A closing point that repeats the first is dropped, as the outline is held open. Four points
    // are required, so a closed triangle of four entries becomes three, while a shorter list is
    // left as it is.
    if (pts.size() >= 4 && pts.back() == pts.front())
        pts.pop_back();
    bool edited = attr_flag(poly, "edited");
    // The outline's coordinates run from 0 to 21600 across the object whatever its size, so these
    // four corners are its full box. They are looked up in any order, which covers either
    // direction and any starting corner.
    if (pts.size() == 4 && !edited) {
        const std::pair<std::int64_t, std::int64_t> corners[] = {{0, 0}, {21600, 0}, {0, 21600}, {21600, 21600}};
        bool all = std::all_of(std::begin(corners), std::end(corners), [&](const auto& c) {
            return std::find(pts.begin(), pts.end(), c) != pts.end();
        });
        if (all)
            return {};
    }
    // Reached when 1025 vertices were read and the last did not close the outline.
    if (pts.size() > 1024)
        pts.resize(1024);
    if (pts.size() <= 2)
        return {};
    scribola_doc::wrap::WrapPolygon wp;
    wp.edited = edited;
    // Clamping comes before the narrowing cast, so a huge coordinate ends at the limit of 86400,
    // four times the object's extent, and does not wrap around.
    for (auto [x, y] : pts)
        wp.points.emplace_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(x, -86400, 86400)),
                               static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -86400, 86400)));
    return wp;
}

// Starts from defaults and lets the anchor's children overwrite them, so an anchor with no wrap
// element is read as square wrapping. Of two wrap elements the later decides the mode.
Float read_anchor_float(const El& anchor) {
    Float f;
    f.wrap = WrapMode::Square;
    f.v_rel = RelativeFrom::Column;
    if (auto z = anchor.attr("relativeHeight"))
        f.z = parse_decimal_u32(*z).value_or(0);
    // Read before the children because the handler needs it: behindDoc decides between behind and
    // in front of the text, and only when the wrap element is wrapNone.
    const bool behind = attr_flag(anchor, "behindDoc");
    auto handle = [&](const El& c) {
        const std::string_view n = c.name;
        // A missing or unknown wrapText means that text flows on both sides.
        auto side = [&] {
            auto v = c.attr("wrapText");
            return (v ? scribola_doc::wrap::wrap_text_from_ooxml(*v) : std::nullopt)
                .value_or(scribola_doc::wrap::WrapText::BothSides);
        };
        if (n == "wp:wrapSquare") {
            f.wrap = WrapMode::Square;
            f.wrap_text = side();
        } else if (n == "wp:wrapTight" || n == "wp:wrapThrough") {
            f.wrap = n == "wp:wrapTight" ? WrapMode::Tight : WrapMode::Through;
            f.wrap_text = side();
            const El* poly = c.child("wp:wrapPolygon");
            // Assigned even when there is no polygon, so that an outline from an earlier wrap
            // element does not survive.
            f.wrap_polygon = poly ? read_wrap_polygon(*poly) : scribola_doc::Shared<scribola_doc::wrap::WrapPolygon>{};
        } else if (n == "wp:wrapTopAndBottom") {
            f.wrap = WrapMode::TopAndBottom;
        } else if (n == "wp:wrapNone") {
            f.wrap = behind ? WrapMode::BehindText : WrapMode::InFrontOfText;
        } else if (n == "wp:positionH" || n == "wp:positionV") {
            read_position(c, n == "wp:positionH", f);
        }
    };
    for (const El* c : anchor.elements()) {
        if (c->name == "mc:AlternateContent") {
            // Of alternate content only the fallback branch is read. Its children go through the
            // same handler at their place among the siblings.
            if (const El* fb = c->child("mc:Fallback"))
                for (const El* k : fb->elements())
                    handle(*k);
            continue;
        }
        handle(*c);
    }
    // The model has a single distance for left and right, so the larger is taken: 9 on the left
    // and 12 on the right give 12. Top and bottom stay separate.
    float l = clamped_length(anchor, "distL", 0, 1584), r = clamped_length(anchor, "distR", 0, 1584);
    f.dist = std::max(l, r);
    f.dist_top = clamped_length(anchor, "distT", 0, 1584);
    f.dist_bottom = clamped_length(anchor, "distB", 0, 1584);
    // True only when the attribute is there and says no; an anchor that does not mention
    // layoutInCell keeps the ordinary layout inside the cell.
    f.outside_cell = anchor.attr("layoutInCell").has_value() && !attr_flag(anchor, "layoutInCell");
    return f;
}

// The tool is recognised from the drawing's name: the first word must be exactly "Ink", the second
// is compared in any case. "Ink PEN" gives the pen, "ink pen" gives nothing.
std::optional<scribola_doc::freeform::InkTool> ink_tool_from_name(std::string_view name) {
    auto words = white_space_words(name, 64);
    if (words.size() < 2 || words[0] != "Ink")
        return std::nullopt;
    std::string w = core_base::text::ascii_lower(words[1]);
    if (w == "pen")
        return scribola_doc::freeform::InkTool::Pen;
    if (w == "pencil")
        return scribola_doc::freeform::InkTool::Pencil;
    if (w == "highlighter")
        return scribola_doc::freeform::InkTool::Highlighter;
    return std::nullopt;
}

// Takes the first word of the form #number from the fourth word on, so "Ink Pen Stroke #12" gives
// 12. A word such as "#x" is passed over and the search goes on.
std::optional<std::uint32_t> ink_order_from_name(std::string_view name) {
    auto words = white_space_words(name, 64);
    for (std::size_t i = 3; i < words.size(); ++i)
        if (words[i].size() > 1 && words[i][0] == '#')
            if (auto n = parse_decimal_u32(words[i].substr(1)))
                return n;
    return std::nullopt;
}

// Rotation takes part of an effect margin: the turned box already reaches out.
void net_effect_of_rotation(Float& f, float w, float h) {
    // The effect margins are held as left, top, right, bottom, so even indexes use the horizontal
    // pad and odd ones the vertical. With a horizontal pad of 4, a left margin of 10 becomes 6 and
    // one of 3 becomes 0. The rotation must already be set on the float, and a second run would
    // subtract the pad again.
    auto [gx, gy] = f.spin_pad(w, h);
    for (std::size_t i = 0; i < 4; ++i) {
        if (f.effect[i] == 0)
            continue;
        float g = i % 2 == 0 ? gx : gy;
        float v = f.effect[i] - g;
        f.effect[i] = std::isfinite(v) ? std::clamp(v, 0.0f, 1584.0f) : 0.0f;
    }
}

// The result points into the given table and is valid only as long as that table is. Of several
// entries with one id the first is found; null means there is none.
const Rel* rel_by_id(const Rels& rels, std::string_view id) {
    for (const auto& r : rels)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

// Wraps kept ink markup in a graphic whose one item is an image over the whole frame, from 0,0 to
// the given width and height. The media name may be empty, as it is when ink is read from a frame.
InlineObject ink_object(scribola_doc::Shared<scribola_doc::drawing::Embedded> kept, std::string media, Float f,
                        float w, float h) {
    scribola_doc::drawing::Graphic g;
    g.kind = scribola_doc::graphic::GraphicKind::Ink;
    g.items.push_back({scribola_doc::graphic::ImageItem{{0, 0, w, h}, std::move(media)}});
    g.source = std::move(kept);
    g.w = w;
    g.h = h;
    InlineObject::Graphic obj;
    obj.w = w;
    obj.h = h;
    obj.float_ = std::move(f);
    obj.graphic = std::move(g);
    return InlineObject(std::move(obj));
}

// A content part whose relationship leads to an ink part of the package.
bool names_ink_part(ReadCtx& ctx, const El* part, const Rels& rels) {
    auto id = part ? part->attr("r:id") : std::nullopt;
    if (!id)
        return false;
    const Rel* rel = rel_by_id(rels, *id);
    if (!rel || rel->external ||
        !util::names_match(rel->type, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml"))
        return false;
    // The relationship type is shared by every kind of custom XML, so the content type is what
    // tells ink from other data.
    auto type = package::content_type_of(content_types(ctx), rel->target);
    return type && *type == "application/inkml+xml";
}

namespace {

std::optional<InlineObject> read_ink(ReadCtx& ctx, const El& graphic, const El& data, const Rels& rels,
                                     std::string_view alt, Float f, float w, float h) {
    const El* part = data.child("w14:contentPart");
    // This check also covers a missing content part, which makes the later use of the pointer
    // valid.
    if (!names_ink_part(ctx, part, rels))
        return std::nullopt;
    auto kept = capture_embedded(ctx, graphic, rels);
    if (!kept)
        return std::nullopt;
    Spin s = read_xfrm(part->child("w14:xfrm"));
    f.rot = s.rot;
    f.flip_h = s.flip_h;
    f.flip_v = s.flip_v;
    // Done here because the caller returns ink directly, ahead of the common step that nets the
    // margins of pictures, shapes and groups.
    net_effect_of_rotation(f, w, h);
    auto obj = ink_object(std::move(kept), {}, std::move(f), w, h);
    obj.as<InlineObject::Graphic>()->alt = std::string(alt);
    return obj;
}

// Collects the digits of the file name and ignores the folders: "word/diagrams/data3.xml" gives
// "3". A name without digits gives an empty string, which the caller must not treat as a match.
std::string part_number(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string out;
    for (char c : slash == std::string_view::npos ? path : path.substr(slash + 1))
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

namespace {

constexpr std::string_view CHART_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
constexpr std::string_view DIAGRAM_DATA_REL =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData";
constexpr std::string_view DIAGRAM_DRAWING_REL = "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";

// Null when the id is unknown, when the target lies outside the package, or when the relationship
// is of another type, so a result can be used as a part name.
const Rel* internal_rel(const Rels& rels, std::string_view id, std::string_view type) {
    const Rel* rel = rel_by_id(rels, id);
    return rel && !rel->external && util::names_match(rel->type, type) ? rel : nullptr;
}

// Items a drawing costs of the document's budget: a path one and its segments.
std::uint64_t item_cost(const std::vector<scribola_doc::graphic::GraphicItem>& items) {
    // A path of 10 segments costs 11, and any other item costs 1 whatever it contains.
    std::uint64_t n = 0;
    for (const auto& it : items)
        if (const auto* p = std::get_if<scribola_doc::graphic::PathItem>(&it.item))
            n += 1 + p->segs.size();
        else
            n += 1;
    return n;
}

// A chart part, read once: what its frames draw at any size and, when our
// own writer made it, its data. None when the part is missing or does not
// parse.
const ReadCtx::ChartPartRead* chart_part(ReadCtx& ctx, const std::string& name) {
    // The entry is created before the part is loaded and stays empty if loading fails. A later
    // frame naming the same part then finds that empty entry and gets null without another
    // attempt.
    auto [it, fresh] = ctx.chart_parts.try_emplace(name);
    if (fresh)
        if (const El* tree = load_part_tree(ctx, name)) {
            ReadCtx::ChartPartRead read;
            read.drawing = chart_render::read_chart(*tree, ctx.theme_colors);
            if (auto spec = chart_spec_of(*tree))
                read.spec = std::move(*spec);
            it->second = std::move(read);
        }
    return it->second ? &*it->second : nullptr;
}

// A diagram data part, read once: the relationship id of its drawing part
// and, when our own writer made it, the diagram's outline. None when the part
// is missing or does not parse.
const ReadCtx::DiagramDataRead* diagram_data_part(ReadCtx& ctx, const std::string& name) {
    // Caches failures the same way as the chart parts: an empty entry means the part was tried and
    // gave nothing.
    auto [it, fresh] = ctx.diagram_data_parts.try_emplace(name);
    if (fresh)
        if (const El* tree = load_part_tree(ctx, name)) {
            ReadCtx::DiagramDataRead read;
            const El* ext = tree->find("dsp:dataModelExt");
            if (auto rid = ext ? ext->attr("relId") : std::nullopt)
                read.drawing_rel = std::string(*rid);
            if (auto spec = smart_art_spec_of(*tree))
                read.spec = std::move(*spec);
            it->second = std::move(read);
        }
    return it->second ? &*it->second : nullptr;
}

} // namespace

// A chart or diagram: its picture drawn from the chart part or the diagram's
// drawing part, its data when our own writer gives back the stored part, and
// otherwise the frame's markup kept to be written back.
InlineObject read_graphic_frame(ReadCtx& ctx, const El& graphic, const El& graphic_data, const Rels& rels, bool diagram,
                                   std::string_view alt, Float f, float w, float h) {
    using scribola_doc::graphic::GraphicKind;
    const GraphicKind kind = diagram ? GraphicKind::Diagram : GraphicKind::Chart;
    // The part the picture comes from: the chart part, or the diagram's
    // drawing part (named by the data part, else matched by its number).
    std::optional<std::string> target;
    const ReadCtx::DiagramDataRead* data_read = nullptr;
    // Relationship ids that the frame's own markup does not mention. The diagram's drawing part is
    // reached through the data part, so without this list a capture of the frame would leave it
    // out.
    std::vector<std::string> extra;
    if (!diagram) {
        if (const El* c = graphic_data.child("c:chart"))
            if (auto id = c->attr("r:id"))
                if (const Rel* rel = internal_rel(rels, *id, CHART_REL))
                    target = rel->target;
    } else if (const El* ids = graphic_data.child("dgm:relIds")) {
        if (auto dm = ids->attr("r:dm"))
            if (const Rel* rel = internal_rel(rels, *dm, DIAGRAM_DATA_REL)) {
                // A data part that does not load names no drawing part, which
                // is then found by the number both parts share.
                data_read = diagram_data_part(ctx, rel->target);
                const std::optional<std::string> rid = data_read ? data_read->drawing_rel : std::nullopt;
                if (const Rel* dr = rid ? internal_rel(rels, *rid, DIAGRAM_DRAWING_REL) : nullptr) {
                    target = dr->target;
                    extra.emplace_back(*rid);
                } else if (const std::string n = part_number(rel->target); !n.empty()) {
                    // The first drawing part with the same number is taken, so data2.xml is paired
                    // with drawing2.xml. A data part without a number is not paired at all, since
                    // it would match other unnumbered names.
                    for (const auto& r : rels)
                        if (!r.external && util::names_match(r.type, DIAGRAM_DRAWING_REL) && part_number(r.target) == n) {
                            target = r.target;
                            extra.emplace_back(r.id);
                            break;
                        }
                }
            }
    }
    scribola_doc::Shared<scribola_doc::drawing::Graphic> shared;
    // Without a part to draw from there is no picture. The frame then carries its kept markup and
    // its size, and is not entered in the cache.
    if (!target) {
        scribola_doc::drawing::Graphic g;
        g.kind = kind;
        g.source = capture_embedded(ctx, graphic, rels, extra);
        g.w = w;
        g.h = h;
        shared = std::move(g);
    } else {
        // The same part drawn at another size gives other items, so the size belongs to the key.
        // The bit patterns make the comparison exact. Frames with equal keys share one graphic,
        // while alternative text and position stay with each object.
        auto key = std::make_tuple(std::uint8_t(kind), *target, std::bit_cast<std::uint32_t>(w),
                                   std::bit_cast<std::uint32_t>(h));
        if (auto it = ctx.graphics.find(key); it != ctx.graphics.end()) {
            shared = it->second;
        } else {
            scribola_doc::drawing::Graphic g;
            g.kind = kind;
            g.w = w;
            g.h = h;
            if (!diagram) {
                if (const ReadCtx::ChartPartRead* chart = chart_part(ctx, *target)) {
                    // An exhausted budget stops the drawing of items only; the chart's data is
                    // still attached below.
                    if (ctx.item_budget > 0)
                        chart_render::draw_chart(g.items, *chart->drawing, w, h);
                    g.chart = chart->spec;
                }
            } else {
                const El* tree = load_part_tree(ctx, *target);
                if (tree && ctx.item_budget > 0) {
                    // The drawing part has its own relationships, and the picture ids inside it
                    // are resolved against those, not against the document's.
                    const Rels drawing_rels = package::read_rels(*ctx.parts, *target);
                    g.items = drawing_shape_items(*tree, ctx.theme_colors,
                                                  [&](std::string_view id) { return import_media(ctx, drawing_rels, id); },
                                                  w, h);
                }
                if (data_read)
                    g.smart_art = data_read->spec;
            }
            g.items.shrink_to_fit(); // kept for the document's life
            const std::uint64_t cost = item_cost(g.items);
            // The budget stops at 0 and does not wrap: with 300 left, a drawing that costs 500 is
            // kept whole and leaves 0, so the frames after it get no items.
            ctx.item_budget = cost >= ctx.item_budget ? 0 : ctx.item_budget - cost;
            // The markup is captured only when neither chart data nor a diagram outline was
            // recovered, since with either of them the frame can be written from the data.
            if (!g.chart && !g.smart_art)
                g.source = capture_embedded(ctx, graphic, rels, extra);
            shared = std::move(g);
            ctx.graphics[key] = shared;
        }
    }
    // These frames skip the step that nets margins against rotation, where other objects lose
    // their negative margins, so negative values are raised to 0 here.
    for (auto& e : f.effect)
        e = std::max(e, 0.0f);
    InlineObject::Graphic obj;
    obj.w = w;
    obj.h = h;
    obj.alt = std::string(alt);
    obj.float_ = std::move(f);
    obj.graphic = std::move(shared);
    return InlineObject(std::move(obj));
}

// Gives nothing when no child could be read, so an empty group does not enter the document.
std::optional<InlineObject> read_group(ReadCtx& ctx, std::uint32_t depth, const El& wgp, const Rels& rels, Float f,
                                       float w, float h) {
    const El* props = wgp.child("wpg:grpSpPr");
    const GroupXfrm xf = read_group_xfrm(props);
    Spin s = read_xfrm(props);
    f.rot = s.rot;
    f.flip_h = s.flip_h;
    f.flip_v = s.flip_v;
    // The children's coordinate space defaults to the group's own size, but at least 1 each way,
    // so that it is never zero. A declared child extent replaces it only when both of its sides
    // are positive.
    float ch_w = std::max(w, 1.0f), ch_h = std::max(h, 1.0f);
    TreeXfrm t;
    if (xf.has_ch_ext && xf.ch_cx > 0 && xf.ch_cy > 0) {
        ch_w = xf.ch_cx;
        ch_h = xf.ch_cy;
    }
    // Shifts the children so that their space starts at 0: with a child offset of 100, a child at
    // 130 lands at 30.
    if (xf.has_ch_off) {
        t.dx = -xf.ch_x;
        t.dy = -xf.ch_y;
    }
    // The group's fill is lent to the shapes inside it through the context. The outer value is set
    // aside and cleared first, so a group without a fill does not pass on that of its parent.
    auto saved = std::move(ctx.group_fill);
    ctx.group_fill.reset();
    if (props)
        if (auto choice = read_fill_choice(*props, ctx.theme_colors, std::nullopt))
            ctx.group_fill = *choice;
    std::vector<GroupChild> children;
    read_shape_tree(ctx, depth, wgp, rels, t, 0, children);
    // Must come before the early return below, or the shapes after an empty group would see the
    // wrong fill.
    ctx.group_fill = std::move(saved);
    if (children.empty())
        return std::nullopt;
    InlineObject::Group g;
    g.w = w;
    g.h = h;
    g.float_ = std::move(f);
    g.ch_w = ch_w;
    g.ch_h = ch_h;
    g.children = std::move(children);
    return InlineObject(std::move(g));
}

// Unlike a group, a canvas without children is still returned, because its frame, background and
// outline count on their own.
InlineObject read_canvas(ReadCtx& ctx, std::uint32_t depth, const El& wpc, const Rels& rels, Float f, float w,
                         float h) {
    Spin s;
    // Rotation and flips come from an extension entry with this uri; without one the canvas is not
    // turned.
    if (const El* list = wpc.child("wpc:extLst"))
        for (const El* ext : list->elements())
            if (ext->name == "a:ext" && ext->attr("uri").value_or("") == "urn:scribola:canvas-xfrm") {
                s = read_xfrm(ext);
                break;
            }
    f.rot = s.rot;
    f.flip_h = s.flip_h;
    f.flip_v = s.flip_v;
    scribola_doc::para::CanvasStyle style;
    if (const El* bg = wpc.child("wpc:bg"))
        if (auto choice = read_fill_choice(*bg, ctx.theme_colors, ctx.group_fill))
            style.fill = *choice;
    if (const El* whole = wpc.child("wpc:whole"))
        if (const El* ln = whole->child("a:ln")) {
            // Only a directly given RGB colour sets the outline's colour. The width is read
            // whether or not a colour was found.
            if (const El* solid = ln->child("a:solidFill"))
                if (const El* srgb = solid->child("a:srgbClr"))
                    style.stroke = Rgb::parse(srgb->attr("val").value_or(""));
            style.stroke_width = clamped_length(*ln, "w", 0, 100);
        }
    std::vector<GroupChild> children;
    read_shape_tree(ctx, depth, wpc, rels, TreeXfrm{}, 0, children);
    InlineObject::Group g;
    g.w = w;
    g.h = h;
    g.float_ = std::move(f);
    g.ch_w = std::max(w, 1.0f);
    g.ch_h = std::max(h, 1.0f);
    g.children = std::move(children);
    g.canvas = std::move(style);
    return InlineObject(std::move(g));
}

// Sends the frame's content to the reader for its kind and then applies what pictures, shapes and
// groups have in common. Ink, charts and diagrams return early and look after their own text and
// margins.
std::optional<InlineObject> read_content(ReadCtx& ctx, std::uint32_t depth, const El& frame, const Rels& rels,
                                         float w, float h, const AltRead& alt, Float f, const El* doc_pr) {
    const El* graphic = frame.child("a:graphic");
    const El* data = graphic ? graphic->child("a:graphicData") : nullptr;
    if (!data)
        return std::nullopt;
    std::string_view uri = data->attr("uri").value_or("");
    if (uri == "http://schemas.microsoft.com/office/word/2010/wordprocessingInk")
        return read_ink(ctx, *graphic, *data, rels, alt.text, std::move(f), w, h);
    if (uri.ends_with("/chart") || uri.ends_with("/diagram"))
        return read_graphic_frame(ctx, *graphic, *data, rels, uri.ends_with("/diagram"), alt.text, std::move(f),
                                     w, h);
    std::optional<InlineObject> obj;
    // The order of the tests matters. Canvas and group come first because they can contain shapes
    // and pictures, which the deeper searches further down would otherwise pick out alone.
    const El* wsp = data->child("wps:wsp");
    if (const El* wpc = data->child("wpc:wpc")) {
        obj = read_canvas(ctx, depth, *wpc, rels, std::move(f), w, h);
    } else if (const El* wgp = data->child("wpg:wgp")) {
        obj = read_group(ctx, depth, *wgp, rels, std::move(f), w, h);
    } else if (wsp && !(wsp->child("wps:spPr") && wsp->child("wps:spPr")->child("a:blipFill"))) {
        // A shape whose properties hold a picture fill does not come here; it goes on to the next
        // test and is read as a picture when it has a blip.
        obj = InlineObject(read_shape(ctx, depth, *wsp, rels, std::move(f), w, h));
    } else if (data->find("a:blip")) {
        obj = read_picture(ctx, *data, rels, alt.text, f, w, h);
    } else if (const El* any = data->find("wps:wsp")) {
        // Last resort: a shape that lies deeper in the data, or one with a picture fill but no
        // blip.
        obj = InlineObject(read_shape(ctx, depth, *any, rels, std::move(f), w, h));
    }
    if (!obj)
        return std::nullopt;
    // A freeform whose name marks it as ink gets the tool and its order number. The freeform is
    // copied, changed and stored back, so that another holder of the shared value does not see the
    // change.
    if (auto* sh = obj->as<InlineObject::Shape>(); sh && sh->freeform && doc_pr) {
        auto name = doc_pr->attr("name").value_or("");
        if (auto tool = ink_tool_from_name(name)) {
            scribola_doc::drawing::Freeform ff = *sh->freeform;
            ff.ink = tool;
            ff.order = ink_order_from_name(name);
            sh->freeform = std::move(ff);
            sh->extra.cap = scribola_doc::line_dash::LineCap::Flat;
        }
    }
    if (!alt.text.empty())
        obj->set_alt_text(alt.text);
    if (auto* sh = obj->as<InlineObject::Shape>(); sh && doc_pr)
        if (auto id = xml::parse_number(doc_pr->attr("id").value_or("")); id && *id >= 1) {
            // An id too large for 32 bits is held at the maximum, so 5000000000 becomes
            // 4294967295, and ids below 1 are not taken. The flag makes the closing pass run,
            // which clears the ids that are not to be kept.
            sh->extra.id = static_cast<std::uint32_t>(std::min<std::int64_t>(*id, 0xFFFFFFFF));
            ctx.prune_shape_ids = true;
        }
    // Runs last because the readers set the rotation, and it measures with the object's own size.
    auto finish = [&](Float& fl, float ow, float oh) { net_effect_of_rotation(fl, ow, oh); };
    if (auto* im = obj->as<InlineObject::Image>())
        finish(im->float_, im->w, im->h);
    else if (auto* sh = obj->as<InlineObject::Shape>())
        finish(sh->float_, sh->w, sh->h);
    else if (auto* g = obj->as<InlineObject::Group>())
        finish(g->float_, g->w, g->h);
    return obj;
}

} // namespace

// Keeps an element as markup that stands alone, with the relationships and parts it refers to. It
// is all or nothing for ids found in the markup: one that cannot be resolved or loaded gives an
// empty result, as a partial copy would refer to something absent. The extra ids are optional, and
// a failing one is passed over.
scribola_doc::Shared<scribola_doc::drawing::Embedded>
capture_embedded(ReadCtx& ctx, const El& el, const Rels& rels, const std::vector<std::string>& extra_ids) {
    std::vector<std::string> ids;
    if (!collect_rel_ids(el, ids))
        return {};
    scribola_doc::drawing::Embedded e;
    for (const auto& id : ids) {
        const Rel* rel = rel_by_id(rels, id);
        if (!rel)
            return {};
        // An external target has no part to load, so only its relationship is recorded.
        if (!rel->external && !read_embedded_parts(ctx, rel->target))
            return {};
        e.refs.push_back({rel->id, rel->type, rel->target, rel->external});
    }
    for (const auto& id : extra_ids) {
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            continue;
        const Rel* rel = rel_by_id(rels, id);
        if (!rel || rel->external || !read_embedded_parts(ctx, rel->target))
            continue;
        e.refs.push_back({rel->id, rel->type, rel->target, rel->external});
    }
    std::string text;
    el.write_to(text);
    std::string decls;
    // The declarations for the known namespaces go on the outermost element, so the prefixes used
    // inside are bound when the text is parsed by itself.
    for (const auto& ns : xml::namespaces()) {
        decls += " xmlns:";
        decls += ns.prefix;
        decls += "=\"";
        xml::escape_to(decls, ns.uri);
        decls += '"';
    }
    // The position just after the opening bracket and the name. For a:graphic that is 1 + 9 = 10,
    // ahead of any attribute. The length is checked first because inserting beyond the end throws.
    const std::size_t head = 1 + el.name.size();
    if (text.size() < head)
        return {};
    text.insert(head, decls);
    if (text.size() > MAX_CAPTURE)
        return {};
    e.xml = std::move(text);
    return e;
}

// For a content part that stands outside a drawing frame. With no frame to read from, size,
// position and alternative text keep their defaults.
std::optional<InlineObject> read_content_part(ReadCtx& ctx, const El& part, const Rels& rels) {
    if (!names_ink_part(ctx, &part, rels))
        return std::nullopt;
    auto kept = capture_embedded(ctx, part, rels);
    if (!kept)
        return std::nullopt;
    scribola_doc::drawing::Graphic g;
    g.kind = scribola_doc::graphic::GraphicKind::Ink;
    g.source = std::move(kept);
    InlineObject::Graphic obj;
    obj.graphic = std::move(g);
    return InlineObject(std::move(obj));
}

// A picture needs embedded media or an external link, and either is enough; with neither, nothing
// is returned. Both are kept when both are there.
std::optional<InlineObject> read_picture(ReadCtx& ctx, const El& data, const Rels& rels, std::string_view alt,
                                         const Float& fl, float w, float h) {
    const El* blip = data.find("a:blip");
    if (!blip)
        return std::nullopt;
    // The caller's float is read-only, so the rotation is set on a copy.
    Float f = fl;
    Spin s = read_xfrm(data.find("pic:spPr"));
    f.rot = s.rot;
    f.flip_h = s.flip_h;
    f.flip_v = s.flip_v;
    // A picture the file links to: the link's address, from a relationship
    // that points outside the package, is kept so that saving gives it back.
    std::string link;
    if (auto id = blip->attr("r:link"))
        for (const auto& r : rels)
            if (r.id == *id && r.external) {
                link = r.target;
                break;
            }
    auto embed = blip->attr("r:embed");
    std::optional<std::string> media = embed ? import_media(ctx, rels, *embed) : std::nullopt;
    if (!media && link.empty())
        return std::nullopt;
    InlineObject::Image im;
    im.media = media.value_or(std::string());
    im.link = std::move(link);
    im.w = w;
    im.h = h;
    im.alt = std::string(alt);
    im.float_ = std::move(f);
    if (const El* src = data.find("a:srcRect")) {
        const char* names[] = {"l", "t", "r", "b"};
        // The crop is written in thousandths of a percent, so 25000 becomes 0.25. A missing or
        // negative value gives 0, and one above 100000 gives 1.
        for (int i = 0; i < 4; ++i) {
            std::int64_t v = xml::parse_number(src->attr(names[i]).value_or("")).value_or(0);
            im.crop[i] = static_cast<float>(static_cast<double>(std::clamp<std::int64_t>(v, 0, 100000)) / 100000.0);
        }
    }
    return InlineObject(std::move(im));
}

// Entry point for a drawing element: gathers size, alternative text and position from the frame,
// then hands its content on. An inline frame is preferred when both kinds are present, and without
// either there is nothing to read.
std::optional<InlineObject> read_anchor(ReadCtx& ctx, std::uint32_t depth, const El& drawing, const Rels& rels) {
    const El* frame = drawing.child("wp:inline");
    const bool inline_ = frame != nullptr;
    if (!frame)
        frame = drawing.child("wp:anchor");
    if (!frame)
        return std::nullopt;
    // A frame without an extent keeps a size of 0 by 0 and is still read.
    float w = 0, h = 0;
    if (const El* ext = frame->child("wp:extent")) {
        w = clamped_length(*ext, "cx", 0, 14400);
        h = clamped_length(*ext, "cy", 0, 14400);
    }
    const El* doc_pr = frame->child("wp:docPr");
    AltRead alt = read_alt_text(doc_pr);
    Float f;
    if (inline_) {
        // The same vertical reference that an anchored float starts from before its position is
        // read.
        f.v_rel = RelativeFrom::Column;
    } else {
        f = read_anchor_float(*frame);
    }
    f.alt = alt.alt;
    f.hidden = doc_pr && attr_flag(*doc_pr, "hidden");
    if (const El* eff = frame->child("wp:effectExtent")) {
        const char* names[] = {"l", "t", "r", "b"};
        // Negative margins are let through at this point; the later steps raise them to 0.
        for (std::size_t i = 0; i < 4; ++i)
            f.effect[i] = clamped_length(*eff, names[i], -1584, 1584);
    }
    return read_content(ctx, depth, *frame, rels, w, h, alt, std::move(f), doc_pr);
}

// Reads the box's content as a story of its own and returns the id of the new part. The result 0
// means that the document took no further part, so callers must treat it as no story.
std::uint32_t read_text_box_story(ReadCtx& ctx, std::uint32_t depth, const El& content, const Rels& rels) {
    StoryState st;
    // The depth travels with the story, so a box inside a box is read one level further down.
    st.text_box_depth = depth + 1;
    Blocks blocks;
    // The fill of a surrounding group does not reach into the text of a box, so it is cleared
    // while the blocks are read and put back for the shapes that follow.
    auto saved = std::move(ctx.group_fill);
    ctx.group_fill.reset();
    read_blocks(ctx, st, content, rels, blocks, 0);
    ctx.group_fill = std::move(saved);
    finish_story(st, blocks);
    auto id = ctx.doc.try_add_part(scribola_doc::PartKind::TextBox, std::move(blocks));
    if (id)
        ctx.text_box_stories = true;
    return id ? *id : 0;
}

void finish_drawings(ReadCtx& ctx) {
    // Linked boxes: each chain's parts in sequence order, each pointing to the next.
    // Of two boxes at one place of a chain the first stays; a chain whose
    // first box (sequence 0) is missing stays unlinked.
    constexpr std::size_t MAX_CHAIN = 256;
    // Each link holds its chain, its sequence number and the id of its part. A copy is sorted, so
    // the context's own list keeps its order.
    auto links = ctx.textbox_links;
    auto place = [](const auto& l) { return std::tie(std::get<0>(l), std::get<1>(l)); };
    // The sort must be stable: among links with equal chain and sequence it keeps the order they
    // were recorded in, which is what lets the next step retain the first.
    std::stable_sort(links.begin(), links.end(), [&](const auto& a, const auto& b) { return place(a) < place(b); });
    links.erase(std::unique(links.begin(), links.end(), [&](const auto& a, const auto& b) { return place(a) == place(b); }),
                links.end());
    // Each round handles one chain, a run of equal first members in the sorted list.
    for (std::size_t head = 0; head < links.size();) {
        std::size_t end = head;
        while (end < links.size() && std::get<0>(links[end]) == std::get<0>(links[head]))
            ++end;
        // Neighbours in the sorted run are joined even when numbers are missing: sequence 0, 1, 3
        // links 1 to 3. At most 256 boxes, so 255 links, are joined in a chain.
        for (std::size_t i = head; std::get<1>(links[head]) == 0 && i + 1 < std::min(end, head + MAX_CHAIN); ++i) {
            auto from = ctx.doc.parts.find(std::get<2>(links[i]));
            std::uint32_t to = std::get<2>(links[i + 1]);
            // Only a text box links, and only to another story that is there:
            // a box linked to itself would make the chain loop, one linked
            // to a missing story would leave it dangling.
            if (from != ctx.doc.parts.end() && from->second.kind == scribola_doc::PartKind::TextBox &&
                to != from->first && ctx.doc.parts.count(to))
                from->second.next = to;
        }
        head = end;
    }
    // The two passes hand each object the filter accepts on to its routine.
    if (ctx.prune_shape_ids)
        ctx.doc.objects_mut(visit::has_drawing_id, keep_shape_ids(ctx.kept_shape_ids));
    // A shape whose story names no text box read from the file loses it, so
    // that no shape is left pointing at a story that is not there.
    if (ctx.text_box_stories)
        ctx.doc.objects_mut(visit::has_text_box_story, keep_read_stories(ctx.doc));
}

// The returned function holds a reference to the set, so the set must outlive it. A shape whose id
// is not in the set gets 0; for a group the same is done to its direct children.
std::function<void(InlineObject&)> keep_shape_ids(const std::set<std::uint32_t>& ids) {
    return [&ids](InlineObject& o) {
        auto clear = [&](InlineObject& x) {
            if (auto* sh = x.as<InlineObject::Shape>(); sh && !ids.count(sh->extra.id))
                sh->extra.id = 0;
        };
        clear(o);
        if (auto* g = o.as<InlineObject::Group>())
            for (auto& c : g->children)
                clear(c.obj);
    };
}

// Holds the document by reference, which must stay alive while the function is used. A shape with
// no story or with story 0 is left alone; otherwise the id must belong to an existing text box
// part, because a part of another kind is no valid target either.
std::function<void(InlineObject&)> keep_read_stories(const scribola_doc::Document& doc) {
    return [&doc](InlineObject& o) {
        auto check = [&](InlineObject& x) {
            if (auto* sh = x.as<InlineObject::Shape>(); sh && sh->story && *sh->story != 0) {
                auto part = doc.parts.find(*sh->story);
                if (part == doc.parts.end() || part->second.kind != scribola_doc::PartKind::TextBox)
                    sh->story.reset();
            }
        };
        check(o);
        if (auto* g = o.as<InlineObject::Group>())
            for (auto& c : g->children)
                check(c.obj);
    };
}

} // namespace scribola_docx::read
