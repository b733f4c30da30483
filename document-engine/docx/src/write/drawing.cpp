// Drawings written: the frame and its placement, pictures, shapes with their
// fills, outlines, effects and text boxes, groups and canvases, and the
// markup kept for charts, diagrams and ink.
#include "write/drawing.hpp"

#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/chart_spec.hpp"
#include "scribola_docx/smart_art.hpp"
#include "scribola_doc/shape_effects.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::drawing::ShapeKind;
using scribola_doc::para::Float;
using scribola_doc::wrap::RelativeFrom;
using scribola_doc::wrap::WrapMode;

// Embedded and linked pictures share this relationship type; the last argument of add_relationship
// tells an external target from a part of the package.
constexpr std::string_view IMAGE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view DRAW_LOG = "scribola_docx::write::story";

std::string num(std::int64_t v) { return std::to_string(v); }

// An "a:srgbClr" that always carries its "a:alpha", an opaque one too (the
// effect colours).
void write_colour_alpha(std::string& out, scribola_doc::props::Rgb rgb, float transparency) {
    // Transparency is a percentage and alpha its complement in thousandths of a percent: 25 gives
    // (100 - 25) * 1000 = 75000. A NaN or infinite transparency counts as opaque.
    const float t = std::isfinite(transparency) ? std::clamp(transparency, 0.0f, 100.0f) : 0.0f;
    xml::write_start(out, "a:srgbClr", {{"val", rgb.hex()}});
    xml::write_empty(out, "a:alpha", {{"val", num(std::llround((100.0 - t) * 1000))}});
    xml::write_end(out, "a:srgbClr");
}

// An "a:srgbClr", with an "a:alpha" only when not opaque.
void write_colour(std::string& out, scribola_doc::props::Rgb rgb, float transparency) {
    if (std::isfinite(transparency) && transparency > 0)
        write_colour_alpha(out, rgb, transparency);
    else
        xml::write_empty(out, "a:srgbClr", {{"val", rgb.hex()}});
}

// Brings a rotation into the range from 0 up to but not including 360 degrees, so -90 becomes 270.
// The last test is for tiny negative angles: in float, -0.0000001 + 360 rounds to 360 itself,
// which has to come out as 0.
float turn(float rot) {
    if (!std::isfinite(rot))
        return 0;
    float r = std::fmod(rot, 360.0f);
    if (r < 0)
        r += 360;
    return r >= 0 && r < 360 ? r : 0.0f;
}

// The two axes accept different names, hence two functions. A value that has no name on the
// horizontal axis, such as Line or TopMargin, falls back to the column.
std::string_view h_rel_name(RelativeFrom r) {
    switch (r) {
    case RelativeFrom::Margin: return "margin";
    case RelativeFrom::Page: return "page";
    case RelativeFrom::LeftMargin: return "leftMargin";
    case RelativeFrom::RightMargin: return "rightMargin";
    case RelativeFrom::InsideMargin: return "insideMargin";
    case RelativeFrom::OutsideMargin: return "outsideMargin";
    case RelativeFrom::Character: return "character";
    default: return "column";
    }
}

// The vertical counterpart: Line, TopMargin and BottomMargin have names here, while Character or
// LeftMargin falls back to the paragraph.
std::string_view v_rel_name(RelativeFrom r) {
    switch (r) {
    case RelativeFrom::Margin: return "margin";
    case RelativeFrom::Page: return "page";
    case RelativeFrom::TopMargin: return "topMargin";
    case RelativeFrom::BottomMargin: return "bottomMargin";
    case RelativeFrom::InsideMargin: return "insideMargin";
    case RelativeFrom::OutsideMargin: return "outsideMargin";
    case RelativeFrom::Line: return "line";
    default: return "paragraph";
    }
}

// Start and End are the two values whose names depend on the axis; Center, Inside and Outside read
// the same on both.
std::string_view align_name(scribola_doc::wrap::FloatAlign a, bool horizontal) {
    using scribola_doc::wrap::FloatAlign;
    switch (a) {
    case FloatAlign::Start: return horizontal ? "left" : "top";
    case FloatAlign::Center: return "center";
    case FloatAlign::End: return horizontal ? "right" : "bottom";
    case FloatAlign::Inside: return "inside";
    case FloatAlign::Outside: return "outside";
    }
    return "center";
}

std::string_view wrap_text_name(scribola_doc::wrap::WrapText t) {
    using scribola_doc::wrap::WrapText;
    switch (t) {
    case WrapText::Left: return "left";
    case WrapText::Right: return "right";
    case WrapText::Largest: return "largest";
    default: return "bothSides";
    }
}

// A kind without a case here is written as a rectangle. That includes text boxes, and also a
// Freeform that carries no path data, because write_shape then takes its preset branch.
std::string_view preset_name(ShapeKind k) {
    switch (k) {
    case ShapeKind::RoundedRectangle: return "roundRect";
    case ShapeKind::Ellipse: return "ellipse";
    case ShapeKind::FlowchartOr: return "flowChartOr";
    case ShapeKind::Triangle: return "triangle";
    case ShapeKind::RightTriangle: return "rtTriangle";
    case ShapeKind::Diamond: return "diamond";
    case ShapeKind::Line: return "line";
    case ShapeKind::Arrow: return "rightArrow";
    case ShapeKind::ArrowLeft: return "leftArrow";
    case ShapeKind::ArrowUp: return "upArrow";
    case ShapeKind::ArrowDown: return "downArrow";
    case ShapeKind::Star: return "star5";
    case ShapeKind::Heart: return "heart";
    case ShapeKind::StraightConnector: return "straightConnector1";
    case ShapeKind::ElbowConnector: return "bentConnector3";
    case ShapeKind::CurvedConnector: return "curvedConnector3";
    default: return "rect";
    }
}

// write_shape uses this twice: connectors get their own non-visual element, which can name the
// shapes they join, and they get no fill. A plain Line is not a connector, so its fill is ruled
// out separately there.
bool is_connector(ShapeKind k) {
    return k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector || k == ShapeKind::CurvedConnector;
}

std::string_view ink_tool_name(scribola_doc::freeform::InkTool t) {
    switch (t) {
    case scribola_doc::freeform::InkTool::Pencil: return "Pencil";
    case scribola_doc::freeform::InkTool::Highlighter: return "Highlighter";
    default: return "Pen";
    }
}

// Sets the id counter once per context. Both id functions call it first, so the order in which
// drawings ask for ids does not matter. If next_shape_id() is 12, the counter starts at 11 and the
// first new id is 12.
void seed(WriteCtx& ctx) {
    auto& d = ctx.drawing;
    if (d.seeded)
        return;
    d.seeded = true;
    // Counter values come after the ids the document's shapes already hold.
    d.drawing_ids = ctx.doc->next_shape_id() - 1;
}

// The next free drawing id. Ids already handed out are skipped, also those
// that shapes took as their own: the counter starts above the ids the
// document's count of shapes sees, but a shape it does not see may still hold
// one, and a package in which two drawings share a docPr id is refused as
// damaged by the word processors that open it.
std::string next_drawing_id(WriteCtx& ctx) {
    seed(ctx);
    auto& d = ctx.drawing;
    // With the counter at 7 and the ids 8 and 9 in use, the loop steps to 10. At the top of the
    // 32-bit range it stops instead of wrapping round to 0.
    do {
        if (d.drawing_ids < UINT32_MAX)
            ++d.drawing_ids;
    } while (d.used_drawing_ids.count(d.drawing_ids) && d.drawing_ids < UINT32_MAX);
    d.used_drawing_ids.insert(d.drawing_ids);
    return num(d.drawing_ids);
}

// A shape keeps its own id if it has one that no drawing has taken yet. Connectors name the shapes
// they join by id, so a needless new id would cut them loose. A second shape with the same id, or
// one with id 0, gets a fresh number.
std::string drawing_id_for(WriteCtx& ctx, std::uint32_t shape_id) {
    seed(ctx);
    if (shape_id != 0 && !ctx.drawing.used_drawing_ids.count(shape_id)) {
        ctx.drawing.used_drawing_ids.insert(shape_id);
        return num(shape_id);
    }
    return next_drawing_id(ctx);
}

// Ink carries its tool and, when known, its order in the name: a pen stroke with id 7 and order 2
// is called "Ink Pen 7 #2". Other shapes are just "Shape" and the id.
std::string shape_name(const InlineObject::Shape& s, std::string_view id) {
    if (s.freeform && s.freeform->ink) {
        std::string n = "Ink " + std::string(ink_tool_name(*s.freeform->ink)) + " " + std::string(id);
        if (s.freeform->order)
            n += " #" + num(*s.freeform->order);
        return n;
    }
    return "Shape " + std::string(id);
}

void write_effects(std::string& out, const scribola_doc::drawing::ShapeEffects& in) {
    // Emptiness is tested on the sanitized copy, so effects of which cleaning leaves nothing don't
    // produce an empty a:effectLst. The order below, glow, shadow, soft edge, is the one the
    // schema sets.
    auto fx = in.sanitized();
    if (fx.is_empty())
        return;
    auto len = [](float v) { return num(emu(v, -14400, 14400)); };
    xml::write_start(out, "a:effectLst");
    if (fx.glow) {
        xml::write_start(out, "a:glow", {{"rad", len(fx.glow->size)}});
        write_colour_alpha(out, fx.glow->color, fx.glow->transparency);
        xml::write_end(out, "a:glow");
    }
    if (fx.shadow) {
        const auto& s = *fx.shadow;
        // This reduced angle and limited distance serve to find the alignment; the attributes
        // below are written from the shadow's own values.
        float angle = std::isfinite(s.angle) ? std::clamp(s.angle, -1e6f, 1e6f) : 45.0f;
        angle = std::fmod(angle, 360.0f);
        if (angle < 0)
            angle += 360;
        float dist = std::isfinite(s.distance) ? std::clamp(s.distance, 0.0f, 200.0f) : 0.0f;
        double dy = dist * std::sin(angle * M_PI / 180), dx = dist * std::cos(angle * M_PI / 180);
        // The shadow is anchored at the side opposite to the one it falls on. At 45 degrees and
        // distance 3, dx and dy are both about 2.1, so sx and sy are 1 and table[2][2] gives "tl".
        // Offsets within 0.01 count as none, so a shadow with no distance gets "ctr". The y axis
        // points down, which makes a positive dy the bottom.
        int sy = dy > 0.01 ? 1 : dy < -0.01 ? -1 : 0, sx = dx > 0.01 ? 1 : dx < -0.01 ? -1 : 0;
        static constexpr std::string_view table[3][3] = {
            {"br", "b", "bl"}, {"r", "ctr", "l"}, {"tr", "t", "tl"}};
        std::string_view algn = table[sy + 1][sx + 1];
        // The direction is in 60000ths of a degree, so 45 is written as 2700000; blur and distance
        // are lengths in EMU.
        xml::write_start(out, "a:outerShdw",
                         {{"blurRad", len(s.blur)},
                          {"dist", len(s.distance)},
                          {"dir", num(static_cast<std::int64_t>(std::llround(static_cast<double>(s.angle) * 60000)))},
                          {"algn", algn},
                          {"rotWithShape", s.rot_with_shape ? "1" : "0"}});
        write_colour_alpha(out, s.color, s.transparency);
        xml::write_end(out, "a:outerShdw");
    }
    if (fx.soft_edge)
        xml::write_empty(out, "a:softEdge", {{"rad", len(*fx.soft_edge)}});
    xml::write_end(out, "a:effectLst");
}

void write_text_box(WriteCtx& ctx, std::string& out, const InlineObject::Shape& s, PartRels& rels,
                    std::size_t depth) {
    // Stays null when the shape has no story, when the id is not among the document's parts, or
    // when the part is not a text box. The shape then gets no text element, but still its
    // wps:bodyPr at the end.
    const scribola_doc::Part* part = nullptr;
    if (s.story)
        if (auto it = ctx.doc->parts.find(*s.story);
            it != ctx.doc->parts.end() && it->second.kind == scribola_doc::PartKind::TextBox)
            part = &it->second;
    if (part) {
        // A chain's later boxes name their place in it; its first holds the text.
        auto& d = ctx.drawing;
        // The table from story to box number and position is built once per context, at the first
        // text box that has a part, and reused afterwards. Chains are numbered from 1 in the order
        // text_box_chains() gives them.
        if (!d.links_made) {
            d.links_made = true;
            std::uint32_t box = 0;
            for (const auto& chain : ctx.doc->text_box_chains()) {
                ++box;
                for (std::size_t i = 0; i < chain.size(); ++i)
                    d.links.insert_or_assign(chain[i], std::make_pair(box, static_cast<std::uint32_t>(i)));
            }
        }
        std::optional<std::pair<std::uint32_t, std::uint32_t>> link;
        if (auto it = d.links.find(*s.story); it != d.links.end())
            link = it->second;
        // In the first chain of three boxes, the first writes wps:txbx with id 1 and the text, the
        // second wps:linkedTxbx with id 1 and seq 1, the third the same with seq 2. Writing the
        // text in a later box too would duplicate it.
        if (link && link->second != 0) {
            xml::write_empty(out, "wps:linkedTxbx", {{"id", num(link->first)}, {"seq", num(link->second)}});
        } else if (ctx.drawing.box_budget.enter(*s.story)) {
            // The budget has let this story in, so leave() is owed once its content is closed. If
            // enter() refuses, the text is left out and the function goes on to the body
            // properties.
            if (link)
                xml::write_start(out, "wps:txbx", {{"id", num(link->first)}});
            else
                xml::write_start(out, "wps:txbx");
            xml::write_start(out, "w:txbxContent");
            // The content needs a paragraph: a story written already, or one
            // without blocks (a later box of a chain that stayed unlinked),
            // gives an empty one.
            if (!ctx.drawing.written_text_boxes.insert(*s.story).second || part->blocks.empty()) {
                xml::write_empty(out, "w:p");
            } else {
                // The story was marked as written before its blocks are. A box that turns up
                // inside its own text therefore meets the mark and gets the empty paragraph above,
                // instead of recursing without end.
                write_blocks(ctx, out, part->blocks, rels, false, depth + 1);
            }
            xml::write_end(out, "w:txbxContent");
            xml::write_end(out, "wps:txbx");
            ctx.drawing.box_budget.leave();
        }
    }
    std::vector<std::pair<std::string, std::string>> attrs;
    if (part) {
        // A direction or anchor that matches none of these cases gets no attribute, which leaves
        // the format's default: horizontal text, held at the top.
        if (part->vert == "vert" || part->vert == "vert270")
            attrs.emplace_back("vert", part->vert);
        else if (part->vert == "stacked")
            attrs.emplace_back("vert", "wordArtVert");
        if (part->anchor == "center" || part->anchor == "middle")
            attrs.emplace_back("anchor", "ctr");
        else if (part->anchor == "bottom")
            attrs.emplace_back("anchor", "b");
        // The inset goes out without conversion, so it must already be in EMU and in the order
        // left, top, right, bottom. The limit of 20116800 is 1584 points at 12700 to the point,
        // the same as for the wrap distances in write_placement.
        if (part->inset) {
            const char* names[] = {"lIns", "tIns", "rIns", "bIns"};
            for (std::size_t i = 0; i < 4; ++i)
                attrs.emplace_back(names[i], num(std::min<std::int64_t>((*part->inset)[i], 20'116'800)));
        }
    }
    std::optional<scribola_doc::wordart::TextWarp> warp;
    if (s.extra.warp)
        warp = s.extra.warp->sanitized();
    // A shape can have a text warp without a text part, but fitting the box to its text makes
    // sense just with one. With neither, wps:bodyPr needs no children and is written as an empty
    // element.
    const bool fit = part && part->auto_fit;
    if (!warp && !fit) {
        write_empty_owned(out, "wps:bodyPr", attrs);
        return;
    }
    write_start_owned(out, "wps:bodyPr", attrs);
    if (warp) {
        xml::write_start(out, "a:prstTxWarp", {{"prst", warp->preset}});
        if (warp->adj.empty()) {
            xml::write_empty(out, "a:avLst");
        } else {
            xml::write_start(out, "a:avLst");
            // A preset's adjustments are guides whose formula is a constant, hence the "val "
            // before the number: 50000 becomes "val 50000".
            for (const auto& [n, v] : warp->adj)
                xml::write_empty(out, "a:gd", {{"name", n}, {"fmla", "val " + num(v)}});
            xml::write_end(out, "a:avLst");
        }
        xml::write_end(out, "a:prstTxWarp");
    }
    if (fit)
        xml::write_empty(out, "a:spAutoFit");
    xml::write_end(out, "wps:bodyPr");
}

// inline_ must be what write_placement returned for the same frame; with the other value the
// closing tag would not match the opening one.
void write_frame_end(std::string& out, bool inline_) {
    xml::write_end(out, inline_ ? "wp:inline" : "wp:anchor");
    xml::write_end(out, "w:drawing");
}

// Opens a frame down to a:graphicData and leaves it open for the caller's content. The result has
// to be handed to close_frame, which needs it to pick the right end tag.
bool open_frame(WriteCtx& ctx, std::string& out, const Float& f, std::string_view id, std::string_view name,
                std::string_view descr, float w, float h, std::string_view uri) {
    xml::write_start(out, "w:drawing");
    bool inline_ = write_placement(ctx, out, f, id, name, descr, w, h);
    xml::write_empty(out, "wp:cNvGraphicFramePr");
    xml::write_start(out, "a:graphic");
    xml::write_start(out, "a:graphicData", {{"uri", uri}});
    return inline_;
}

void close_frame(std::string& out, bool inline_) {
    xml::write_end(out, "a:graphicData");
    xml::write_end(out, "a:graphic");
    write_frame_end(out, inline_);
}

// Looks up the file name that a media key has in the package. No result means the package holds no
// such file, and callers must then not write a relationship to it.
std::optional<std::string> media_file(const WriteCtx& ctx, const std::string& media) {
    auto it = ctx.media_names.find(media);
    if (it == ctx.media_names.end())
        return std::nullopt;
    return it->second;
}

// Unlike open_frame, this adds no a:graphic or a:graphicData, because the element passed in is an
// a:graphic that brings its own. It writes the frame complete, so there is nothing for the caller
// to close.
void write_kept_drawing(WriteCtx& ctx, std::string& out, const Float& f, std::string_view id, std::string_view name,
                        std::string_view descr, const xml::El& graphic, float w, float h) {
    xml::write_start(out, "w:drawing");
    bool inline_ = write_placement(ctx, out, f, id, name, descr, w, h);
    xml::write_empty(out, "wp:cNvGraphicFramePr");
    graphic.write_to(out);
    write_frame_end(out, inline_);
}

// A chart made or kept as data: a chart part of our own writing, and the
// frame's markup naming it.
std::optional<xml::El> chart_element(WriteCtx& ctx, const scribola_doc::chart::ChartSpec& spec, PartRels& rels) {
    std::string name;
    // Tries chart1, chart2 and so on until a name is new. Names are compared in lower case because
    // part names in a package don't differ by case alone. The insertion also reserves the name for
    // the rest of the write.
    for (std::uint64_t n = 1;; ++n) {
        name = "word/charts/chart" + std::to_string(n) + ".xml";
        if (ctx.taken_names.insert(core_base::text::ascii_lower(name)).second)
            break;
    }
    ctx.story_parts.push_back({name, scribola_docx::chart_spec::chart_xml(spec),
                               "application/vnd.openxmlformats-officedocument.drawingml.chart+xml", {}});
    std::string id = package::add_relationship(
        rels, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
        relative_target("word/document.xml", name), false);
    // The markup is parsed into an element so that write_graphic can treat a new chart and kept
    // markup alike. The relationship id is put in here, so the relationship has to exist first.
    auto el = xml::parse("<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
                         "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\""
                         "http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"" +
                         id + "\"/></a:graphicData></a:graphic>");
    if (!el)
        return std::nullopt;
    return std::move(*el);
}

// A diagram of our own: its five parts, named with one shared number, and the
// frame's markup naming them.
std::optional<xml::El> write_smart_art(WriteCtx& ctx, const scribola_doc::smart_art::SmartArtSpec& spec,
                                       PartRels& rels, float w, float h) {
    // The order of the stems fixes the indices used below: 0 data, 1 layout, 2 style, 3 colours, 4
    // drawing.
    const auto names = allocate_part_names(ctx.taken_names, {"word/diagrams/data", "word/diagrams/layout",
                                                             "word/diagrams/quickStyle", "word/diagrams/colors",
                                                             "word/diagrams/drawing"});
    if (names.size() != 5) // no number left for the parts
        return std::nullopt;
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string drawing_type = "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
    // This relationship comes before the parts are made because the text of the data model has to
    // contain its id.
    const std::string drawing_id =
        package::add_relationship(rels, drawing_type, relative_target("word/document.xml", names[4]), false);
    const std::string ct = "application/vnd.openxmlformats-officedocument.drawingml.";
    // Must keep the order of names, since the loop below pairs the two by index.
    const std::array<std::tuple<std::string, std::string, std::string>, 5> parts = {{
        {scribola_docx::smart_art::data_model_xml(spec, drawing_id), ct + "diagramData+xml", base + "diagramData"},
        {scribola_docx::smart_art::layout_def_xml(spec.layout), ct + "diagramLayout+xml", base + "diagramLayout"},
        {scribola_docx::smart_art::style_def_xml(), ct + "diagramStyle+xml", base + "diagramQuickStyle"},
        {scribola_docx::smart_art::colors_def_xml(spec.colors), ct + "diagramColors+xml", base + "diagramColors"},
        {scribola_docx::smart_art::drawing_xml(spec, w, h), "application/vnd.ms-office.drawingml.diagramDrawing+xml",
         drawing_type},
    }};
    std::array<std::string, 5> ids;
    for (std::size_t i = 0; i < 5; ++i) {
        auto& [bytes, type, rel] = parts[i];
        ctx.story_parts.push_back({names[i], bytes, type, {}});
        ids[i] = package::add_relationship(rels, rel, relative_target("word/document.xml", names[i]), false);
    }
    // The frame refers to four of the five parts. The drawing part is not named here; the data
    // model points to it by the id it was given above.
    auto el = xml::parse("<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
                         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"><dgm:relIds xmlns:dgm=\""
                         "http://schemas.openxmlformats.org/drawingml/2006/diagram\" xmlns:r=\""
                         "http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:dm=\"" +
                         ids[0] + "\" r:lo=\"" + ids[1] + "\" r:qs=\"" + ids[2] + "\" r:cs=\"" + ids[3] +
                         "\"/></a:graphicData></a:graphic>");
    if (!el)
        return std::nullopt;
    return std::move(*el);
}

void write_graphic(WriteCtx& ctx, std::string& out, const InlineObject::Graphic& g, PartRels& rels) {
    if (!g.graphic)
        return;
    using scribola_doc::graphic::GraphicKind;
    const auto kind = g.graphic->kind;
    std::optional<xml::El> el;
    // A chart held as data takes precedence over both a diagram and kept markup. Without one, a
    // diagram spec comes before kept markup, so the parts are made from the current data where
    // there is some.
    if (g.graphic->smart_art && !g.graphic->chart)
        el = write_smart_art(ctx, g.graphic->smart_art->sanitized(), rels, g.w, g.h);
    else if (g.graphic->source && !g.graphic->chart) {
        // Ink of this form is valid inside a group or canvas, where write_drawing_object handles
        // it as a member. In a frame of its own it would not be, so it is left out and logged.
        if (kind == GraphicKind::Ink && !is_standalone_ink(g.graphic->source->xml)) {
            SEVO_WARN(DRAW_LOG, "docx: group-member ink outside its group can't be written; it is left out");
            return;
        }
        // Kept markup goes into a frame only when it is a graphic, so that a
        // whole drawing is never nested inside a new one.
        // Ink is placed where the object now stands; a chart's or diagram's
        // frame is placed by the drawing written around it.
        if (is_graphic_markup(g.graphic->source->xml))
            el = embed::embedded_markup(ctx, *g.graphic->source, rels,
                                        kind == GraphicKind::Ink
                                            ? std::optional(embed::Placement{g.alt, g.w, g.h, g.float_})
                                            : std::nullopt);
    }
    else if (g.graphic->chart)
        el = chart_element(ctx, g.graphic->chart->sanitized(), rels);
    // Nothing has gone to out up to here, so leaving now can't leave an open element behind. This
    // is where a graphic ends up that has neither usable data nor usable markup.
    if (!el)
        return;
    // Ink that was moved, resized or turned since it was read is drawn so.
    if (kind == GraphicKind::Ink && el->name != "w:contentPart")
        embed::scale_kept_ink(*el, g.float_, g.graphic->w, g.graphic->h, g.w, g.h);
    std::string_view label = kind == GraphicKind::Diagram ? "Diagram " : kind == GraphicKind::Ink ? "Ink " : "Chart ";
    // A content part is written as it is, with no drawing frame around it and no drawing id.
    if (el->name == "w:contentPart") {
        el->write_to(out);
        return;
    }
    if (el->name == "mc:AlternateContent") {
        const xml::El* choice = el->child("mc:Choice");
        const xml::El* fallback = el->child("mc:Fallback");
        // Just the a:graphic inside the choice is reused. The frame around it is written anew, so
        // that the place, size, id and alt text are those of the object now.
        const xml::El* graphic = choice ? choice->find("a:graphic") : nullptr;
        if (!graphic)
            return;
        std::string id = next_drawing_id(ctx);
        std::string name = std::string(label) + id;
        if (fallback) {
            // For ink the requirement is the ink namespace prefix; for other kinds it is what the
            // kept choice asked for. Without a fallback there is no alternative to choose, so the
            // wrapper is left out and the drawing stands alone.
            std::string req = kind == GraphicKind::Ink ? "wpi" : std::string(choice->attr("Requires").value_or(""));
            xml::write_start(out, "mc:AlternateContent");
            xml::write_start(out, "mc:Choice", {{"Requires", req}});
        }
        // The two branches are one object seen by different readers. Going back to this value
        // makes the fallback's frame start from the same stacking counter as the choice's, and
        // both share one id and name. Otherwise one object would use up two heights.
        const auto before = ctx.drawing.relative_heights;
        write_kept_drawing(ctx, out, g.float_, id, name, g.alt, *graphic, g.w, g.h);
        if (fallback) {
            xml::write_end(out, "mc:Choice");
            const xml::El* fg = fallback->find("a:graphic");
            if (kind != GraphicKind::Ink && fg) {
                ctx.drawing.relative_heights = before;
                xml::write_start(out, "mc:Fallback");
                write_kept_drawing(ctx, out, g.float_, id, name, g.alt, *fg, g.w, g.h);
                xml::write_end(out, "mc:Fallback");
            } else {
                // The fallback of ink, or one without a graphic, is copied unchanged, as there is
                // nothing in it to frame anew.
                fallback->write_to(out);
            }
            xml::write_end(out, "mc:AlternateContent");
        }
        return;
    }
    std::string id = next_drawing_id(ctx);
    write_kept_drawing(ctx, out, g.float_, id, std::string(label) + id, g.alt, *el, g.w, g.h);
}

} // namespace

// Gives code outside this file's unnamed namespace ids from the same counter and the same set of
// used ids, so that they can't collide with those handed out here.
std::string new_drawing_id(WriteCtx& ctx) { return next_drawing_id(ctx); }

// Converts points to EMU, 12700 to the point, after limiting them to lo and hi: 72 points give
// 914400. NaN gives 0 even when 0 lies outside the limits, and an infinite value becomes the
// nearer limit, so 14400 at most gives 182880000.
std::int64_t emu(float points, float lo, float hi) {
    if (std::isnan(points))
        return 0;
    double v = std::clamp<double>(points, lo, hi) * 12700.0;
    return static_cast<std::int64_t>(std::llround(v));
}

// Gives the attributes of an a:xfrm, not the element, so that callers can add children of their
// own. A rotation of zero, or one that is not finite, gives no attribute.
std::vector<std::pair<std::string, std::string>> write_xfrm(float rot, bool flip_h, bool flip_v) {
    std::vector<std::pair<std::string, std::string>> attrs;
    if (std::isfinite(rot)) {
        float r = std::fmod(rot, 360.0f);
        if (r < 0)
            r += 360;
        if (r >= 0 && r < 360) {
            // Rotation is in 60000ths of a degree and a full turn is 21600000: -90 becomes 270 and
            // is written as 16200000.
            std::int64_t v = std::llround(static_cast<double>(r) * 60000) % 21'600'000;
            if (v != 0)
                attrs.emplace_back("rot", num(v));
        }
    }
    if (flip_h)
        attrs.emplace_back("flipH", "1");
    if (flip_v)
        attrs.emplace_back("flipV", "1");
    return attrs;
}

// The offset may be negative, as a member can stand left of or above its group's origin, but the
// extent may not: a negative width or height is written as 0.
void write_xfrm_box(std::string& out, float rot, bool flip_h, bool flip_v, float x, float y, float w, float h) {
    write_start_owned(out, "a:xfrm", write_xfrm(rot, flip_h, flip_v));
    xml::write_empty(out, "a:off", {{"x", num(emu(x, -14400, 14400))}, {"y", num(emu(y, -14400, 14400))}});
    xml::write_empty(out, "a:ext", {{"cx", num(emu(w, 0, 14400))}, {"cy", num(emu(h, 0, 14400))}});
    xml::write_end(out, "a:xfrm");
}

void write_line_dash(std::string& out, const scribola_doc::line_dash::LineDash& dash) {
    using scribola_doc::line_dash::DashStyle;
    // Indexed by the numeric value of DashStyle, so a style added or moved in that enum needs the
    // same change here. Solid and Custom return before the lookup.
    static constexpr std::string_view names[] = {"",       "dot",          "dash",    "lgDash",
                                                 "dashDot", "lgDashDot",   "lgDashDotDot", "sysDash",
                                                 "sysDot",  "sysDashDot",  "sysDashDotDot"};
    if (dash.style == DashStyle::Solid)
        return;
    if (dash.style == DashStyle::Custom) {
        if (dash.custom.empty())
            return;
        xml::write_start(out, "a:custDash");
        std::size_t n = 0;
        // At most 64 dash and gap pairs are written; the rest of a longer pattern is dropped. An
        // empty pattern has returned already, which leaves the line solid.
        for (const auto& [d, sp] : dash.custom) {
            if (n++ >= 64)
                break;
            xml::write_empty(out, "a:ds", {{"d", num(d)}, {"sp", num(sp)}});
        }
        xml::write_end(out, "a:custDash");
        return;
    }
    xml::write_empty(out, "a:prstDash", {{"val", names[static_cast<std::size_t>(dash.style)]}});
}

void write_fill(std::string& out, const std::optional<scribola_doc::drawing::Fill>& fill) {
    // A missing fill and one that sanitizing rejects end alike, as an explicit a:noFill, so the
    // caller's element does have a fill child in each case.
    auto clean = fill ? fill->sanitized() : std::nullopt;
    if (!clean) {
        xml::write_empty(out, "a:noFill");
        return;
    }
    if (const auto* solid = std::get_if<scribola_doc::fill::SolidFill>(&clean->kind)) {
        xml::write_start(out, "a:solidFill");
        write_colour(out, solid->color, solid->transparency);
        xml::write_end(out, "a:solidFill");
        return;
    }
    // The kind is a variant whose second alternative is taken to be a gradient behind a pointer.
    // If a further kind of fill is added, std::get would throw here, so it needs a branch above.
    const auto& g = *std::get<1>(clean->kind);
    // Percentages become thousandths of a percent: an edge at 50 is written as 50000. The focus of
    // a path gradient and the tile rectangle both use it, with edges in the order left, top,
    // right, bottom.
    auto rect = [](const std::array<float, 4>& r) {
        std::vector<std::pair<std::string, std::string>> a;
        const char* names[] = {"l", "t", "r", "b"};
        for (std::size_t i = 0; i < 4; ++i)
            a.emplace_back(names[i], num(std::llround(static_cast<double>(r[i]) * 1000)));
        return a;
    };
    std::vector<std::pair<std::string, std::string>> attrs;
    using scribola_doc::fill::TileFlip;
    if (g.flip != TileFlip::None)
        attrs.emplace_back("flip", g.flip == TileFlip::X ? "x" : g.flip == TileFlip::Y ? "y" : "xy");
    if (g.rot_with_shape)
        attrs.emplace_back("rotWithShape", "1");
    write_start_owned(out, "a:gradFill", attrs);
    xml::write_start(out, "a:gsLst");
    // Stop positions are percentages too, so 50 is written as 50000. Each stop has its own
    // transparency. The schema wants the stops first, then the path or linear element, then the
    // tile rectangle.
    for (const auto& s : g.stops) {
        xml::write_start(out, "a:gs", {{"pos", num(std::llround(static_cast<double>(s.pos) * 1000))}});
        write_colour(out, s.color, s.transparency);
        xml::write_end(out, "a:gs");
    }
    xml::write_end(out, "a:gsLst");
    // The two shapes of gradient exclude each other. A path gradient has a focus rectangle in
    // place of an angle.
    if (const auto* path = std::get_if<scribola_doc::fill::PathGradient>(&g.kind.kind)) {
        using scribola_doc::fill::PathShape;
        xml::write_start(out, "a:path",
                         {{"path", path->shape == PathShape::Rect    ? "rect"
                                   : path->shape == PathShape::Shape ? "shape"
                                                                     : "circle"}});
        write_empty_owned(out, "a:fillToRect", rect(path->focus));
        xml::write_end(out, "a:path");
    } else if (const auto* lin = std::get_if<scribola_doc::fill::LinearGradient>(&g.kind.kind)) {
        // The angle of the cleaned fill, reduced to 0 up to 360 degrees as
        // every fill the writer takes is: -45 is written as 315.
        std::vector<std::pair<std::string, std::string>> a{
            {"ang", num(std::llround(static_cast<double>(lin->angle) * 60000))}};
        if (lin->scaled)
            a.emplace_back("scaled", "1");
        write_empty_owned(out, "a:lin", a);
    }
    if (g.tile)
        write_empty_owned(out, "a:tileRect", rect(*g.tile));
    xml::write_end(out, "a:gradFill");
}

void write_cnv_pr(std::string& out, std::string_view element, std::string_view id, std::string_view name,
                  std::string_view descr, const scribola_doc::para::AltText& alt, bool hidden) {
    std::vector<std::pair<std::string, std::string>> attrs{{"id", std::string(id)}, {"name", std::string(name)}};
    // The description is left out when it merely repeats the title: title "Logo" with description
    // "Logo" gives the title attribute alone. An empty description is still written.
    if (descr.empty() || descr != alt.title)
        attrs.emplace_back("descr", std::string(descr));
    if (!alt.title.empty())
        attrs.emplace_back("title", alt.title);
    if (hidden)
        attrs.emplace_back("hidden", "1");
    std::string el(element);
    // The mark for a decorative object has no attribute of its own, so it goes into an extension
    // and the element needs children. Objects without it take the shorter empty form.
    if (!alt.decorative) {
        write_empty_owned(out, el, attrs);
        return;
    }
    write_start_owned(out, el, attrs);
    xml::write_start(out, "a:extLst");
    xml::write_start(out, "a:ext", {{"uri", DECORATIVE_EXT}});
    xml::write_empty(out, "adec:decorative",
                     {{"xmlns:adec", "http://schemas.microsoft.com/office/drawing/2017/decorative"}, {"val", "1"}});
    xml::write_end(out, "a:ext");
    xml::write_end(out, "a:extLst");
    xml::write_end(out, el);
}

// Writes the placement from the opening wp:inline or wp:anchor to wp:docPr, in schema order, and
// leaves that element open. Returns true for inline, which the caller needs to close it by the
// right name.
bool write_placement(WriteCtx& ctx, std::string& out, const Float& f, std::string_view id, std::string_view name,
                     std::string_view descr, float w, float h) {
    const std::string cx = num(emu(w, 0, 14400)), cy = num(emu(h, 0, 14400));
    const bool inline_ = f.wrap == WrapMode::Inline;
    if (inline_) {
        xml::write_start(out, "wp:inline", {{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}});
    } else {
        auto& counter = ctx.drawing.relative_heights;
        // An object with a z of its own keeps it, and the counter then follows it; one without
        // takes the next value. After an object at z 10, the next one with z 0 gets 11. At the top
        // of the 32-bit range the value stays put instead of wrapping to 0.
        std::uint32_t z = f.z != 0 ? f.z : (counter < UINT32_MAX ? counter + 1 : UINT32_MAX);
        counter = z;
        // Left and right share one distance, while top and bottom have their own above. Each is
        // held between 0 and 1584 points.
        const std::string d = num(emu(f.dist, 0, 1584));
        xml::write_start(out, "wp:anchor",
                         {{"distT", num(emu(f.dist_top, 0, 1584))},
                          {"distB", num(emu(f.dist_bottom, 0, 1584))},
                          {"distL", d},
                          {"distR", d},
                          {"simplePos", "0"},
                          {"relativeHeight", num(z)},
                          {"behindDoc", f.wrap == WrapMode::BehindText ? "1" : "0"},
                          {"locked", "0"},
                          {"layoutInCell", f.outside_cell ? "0" : "1"},
                          {"allowOverlap", "1"}});
        xml::write_empty(out, "wp:simplePos", {{"x", "0"}, {"y", "0"}});
        xml::write_start(out, "wp:positionH", {{"relativeFrom", h_rel_name(f.h_rel)}});
        // An alignment replaces the offset: the schema allows one of the two, so f.x is ignored
        // while h_align is set. The vertical axis below works the same way.
        if (f.h_align)
            xml::write_text_element(out, "wp:align", {}, align_name(*f.h_align, true));
        else
            xml::write_text_element(out, "wp:posOffset", {}, num(emu(f.x, -14400, 14400)));
        xml::write_end(out, "wp:positionH");
        xml::write_start(out, "wp:positionV", {{"relativeFrom", v_rel_name(f.v_rel)}});
        if (f.v_align)
            xml::write_text_element(out, "wp:align", {}, align_name(*f.v_align, false));
        else
            xml::write_text_element(out, "wp:posOffset", {}, num(emu(f.y, -14400, 14400)));
        xml::write_end(out, "wp:positionV");
    }
    xml::write_empty(out, "wp:extent", {{"cx", cx}, {"cy", cy}});
    {
        // wp:extent holds the size before rotation, so what the turned box needs beyond it has to
        // go into the effect extent.
        float r = turn(f.rot);
        double rad = r * M_PI / 180;
        auto lim = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 4000.0f) : 0.0f; };
        double bw = lim(w), bh = lim(h);
        // Width and height of the upright box around the turned one. A 100 by 50 box turned by 90
        // degrees gives rw 50 and rh 100, so mx is -25 and my is 25: the frame shrinks by 25
        // points at left and right and grows by 25 at top and bottom.
        double rw = bw * std::abs(std::cos(rad)) + bh * std::abs(std::sin(rad));
        double rh = bw * std::abs(std::sin(rad)) + bh * std::abs(std::cos(rad));
        double mx = (rw - bw) / 2, my = (rh - bh) / 2;
        auto side = [&](std::size_t i, double m) {
            // The object's own effect margin is added to the share from rotation, side by side in
            // the order left, top, right, bottom. The sum may be negative, hence the lower limit
            // of -14400.
            float e = std::isfinite(f.effect[i]) ? std::clamp(f.effect[i], 0.0f, 1584.0f) : 0.0f;
            return num(emu(static_cast<float>(m + e), -14400, 14400));
        };
        xml::write_empty(out, "wp:effectExtent", {{"l", side(0, mx)}, {"t", side(1, my)}, {"r", side(2, mx)}, {"b", side(3, my)}});
    }
    if (!inline_) {
        switch (f.wrap) {
        case WrapMode::Square:
            xml::write_empty(out, "wp:wrapSquare", {{"wrapText", wrap_text_name(f.wrap_text)}});
            break;
        case WrapMode::Tight:
        case WrapMode::Through: {
            const char* el = f.wrap == WrapMode::Tight ? "wp:wrapTight" : "wp:wrapThrough";
            xml::write_start(out, el, {{"wrapText", wrap_text_name(f.wrap_text)}});
            // Wrap polygons use a grid of 21600 units across the object, whatever its size, so
            // these four corners are its full box. They serve when there is no polygon or it has
            // fewer than three points, too few to enclose an area.
            std::vector<scribola_doc::wrap::IPoint> pts{{0, 0}, {0, 21600}, {21600, 21600}, {21600, 0}};
            bool edited = false;
            if (f.wrap_polygon && f.wrap_polygon->points.size() >= 3) {
                pts = f.wrap_polygon->points;
                edited = f.wrap_polygon->edited;
            }
            xml::write_start(out, "wp:wrapPolygon", {{"edited", edited ? "1" : "0"}});
            for (std::size_t i = 0; i < pts.size(); ++i)
                xml::write_empty(out, i == 0 ? "wp:start" : "wp:lineTo",
                                 {{"x", num(pts[i].first)}, {"y", num(pts[i].second)}});
            // The first point is repeated to close the outline. The four corners above thus give
            // one wp:start and four wp:lineTo.
            xml::write_empty(out, "wp:lineTo", {{"x", num(pts[0].first)}, {"y", num(pts[0].second)}});
            xml::write_end(out, "wp:wrapPolygon");
            xml::write_end(out, el);
            break;
        }
        case WrapMode::TopAndBottom: xml::write_empty(out, "wp:wrapTopAndBottom"); break;
        default: xml::write_empty(out, "wp:wrapNone"); break;
        }
    }
    // Follows the wrap element, as the schema demands. The id given here is the one that has to be
    // unique among the drawings of the package.
    write_cnv_pr(out, "wp:docPr", id, name, descr, f.alt, f.hidden);
    return inline_;
}

// x and y are the place inside a group or canvas; a picture in a frame of its own is written at 0,
// 0, since the frame places it.
void write_picture(WriteCtx& ctx, std::string& out, const InlineObject::Image& im, std::string_view name,
                   PartRels& rels, float x, float y) {
    auto file = im.media.empty() ? std::nullopt : media_file(ctx, im.media);
    // A picture whose bytes are gone writes nothing: a relationship to a
    // media part the package does not hold would break the file.
    if (!file && im.link.empty())
        return;
    // The blip can have an embedded copy, a link, or both. The media file is recorded as used when
    // it is embedded, not when the picture is merely linked.
    std::vector<xml::Attr> blip;
    std::string rid, link_rid;
    if (file) {
        rid = package::add_relationship(rels, IMAGE_REL, "media/" + *file, false);
        ctx.used_media.insert(im.media);
        blip.emplace_back("r:embed", rid);
    }
    // A picture linked from outside the package keeps its link, as an
    // external relationship beside any copy of its bytes.
    if (!im.link.empty()) {
        link_rid = package::add_relationship(rels, IMAGE_REL, im.link, true);
        blip.emplace_back("r:link", link_rid);
    }
    xml::write_start(out, "pic:pic");
    xml::write_start(out, "pic:nvPicPr");
    write_cnv_pr(out, "pic:cNvPr", "0", name, im.alt, im.float_.alt, im.float_.hidden);
    xml::write_start(out, "pic:cNvPicPr");
    xml::write_empty(out, "a:picLocks", {{"noChangeAspect", "1"}, {"noChangeArrowheads", "1"}});
    xml::write_end(out, "pic:cNvPicPr");
    xml::write_end(out, "pic:nvPicPr");
    xml::write_start(out, "pic:blipFill");
    xml::write_empty(out, "a:blip", blip);
    // Crops are fractions of the picture per side, written in thousandths of a percent: 0.25
    // becomes 25000. If no side is above zero there is no a:srcRect; if one is, a negative or
    // non-finite side next to it counts as 0.
    if (std::any_of(std::begin(im.crop), std::end(im.crop), [](float c) { return c > 0; })) {
        auto c = [](float v) {
            float k = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
            return num(std::llround(static_cast<double>(k) * 100000));
        };
        xml::write_empty(out, "a:srcRect", {{"l", c(im.crop[0])}, {"t", c(im.crop[1])}, {"r", c(im.crop[2])}, {"b", c(im.crop[3])}});
    }
    xml::write_start(out, "a:stretch");
    xml::write_empty(out, "a:fillRect");
    xml::write_end(out, "a:stretch");
    xml::write_end(out, "pic:blipFill");
    // The picture's rectangle comes last because the schema wants the non-visual properties, the
    // fill and the shape properties in this order.
    xml::write_start(out, "pic:spPr", {{"bwMode", "auto"}});
    write_xfrm_box(out, im.float_.rot, im.float_.flip_h, im.float_.flip_v, x, y, im.w, im.h);
    xml::write_start(out, "a:prstGeom", {{"prst", "rect"}});
    xml::write_empty(out, "a:avLst");
    xml::write_end(out, "a:prstGeom");
    xml::write_end(out, "pic:spPr");
    xml::write_end(out, "pic:pic");
}

void write_shape(WriteCtx& ctx, std::string& out, const InlineObject::Shape& s, const std::string* member_id,
                 PartRels& rels, std::size_t depth, float x, float y) {
    const bool ink = s.kind == ShapeKind::Freeform && s.freeform && s.freeform->ink;
    xml::write_start(out, "wps:wsp");
    // A shape in a frame of its own passes null here, since wp:docPr already holds its id, name
    // and alt text. A group member has no such frame, so it has to carry them itself.
    if (member_id)
        write_cnv_pr(out, "wps:cNvPr", *member_id, shape_name(s, *member_id), s.float_.alt.text, s.float_.alt,
                     s.float_.hidden);
    // The three forms differ in what readers make of the shape: a connector may name the shapes
    // and connection sites it joins, a text box is flagged as such, and the rest have no marks. A
    // connector joined at one end writes that end alone.
    if (is_connector(s.kind)) {
        if (!s.extra.start && !s.extra.end) {
            xml::write_empty(out, "wps:cNvCnPr");
        } else {
            xml::write_start(out, "wps:cNvCnPr");
            if (s.extra.start)
                xml::write_empty(out, "a:stCxn", {{"id", num(s.extra.start->id)}, {"idx", num(s.extra.start->site)}});
            if (s.extra.end)
                xml::write_empty(out, "a:endCxn", {{"id", num(s.extra.end->id)}, {"idx", num(s.extra.end->site)}});
            xml::write_end(out, "wps:cNvCnPr");
        }
    } else if (s.kind == ShapeKind::TextBox) {
        xml::write_empty(out, "wps:cNvSpPr", {{"txBox", "1"}});
    } else {
        xml::write_empty(out, "wps:cNvSpPr");
    }
    xml::write_start(out, "wps:spPr");
    write_xfrm_box(out, turn(s.float_.rot), s.float_.flip_h, s.float_.flip_v, x, y, s.w, s.h);
    if (s.kind == ShapeKind::Freeform && s.freeform) {
        const auto& ff = *s.freeform;
        xml::write_start(out, "a:custGeom");
        for (const char* e : {"a:avLst", "a:gdLst", "a:ahLst", "a:cxnLst"})
            xml::write_empty(out, e);
        xml::write_empty(out, "a:rect", {{"l", "0"}, {"t", "0"}, {"r", "r"}, {"b", "b"}});
        xml::write_start(out, "a:pathLst");
        // At most 256 paths are written, and below at most 5000 points of each.
        std::size_t paths = 0;
        for (const auto& p : ff.paths) {
            if (paths++ >= 256)
                break;
            // The path's own grid is the size the points were made for, and falls back to the
            // shape's size when unset. If it differs from the shape's size, the reader scales the
            // points: a grid 50 wide in a shape 100 wide draws them at twice their distance.
            float pw = ff.w > 0 ? ff.w : std::max(s.w, 0.0f), ph = ff.h > 0 ? ff.h : std::max(s.h, 0.0f);
            std::vector<std::pair<std::string, std::string>> attrs{{"w", num(emu(pw, 0, 14400))},
                                                                   {"h", num(emu(ph, 0, 14400))}};
            // An open path is told not to fill, as a reader would otherwise fill it as if its ends
            // were joined. Ink is not filled even when closed.
            if (ink || !p.closed)
                attrs.emplace_back("fill", "none");
            write_start_owned(out, "a:path", attrs);
            auto point = [&](const char* cmd, const scribola_doc::freeform::FreePoint& pt) {
                xml::write_start(out, cmd);
                xml::write_empty(out, "a:pt", {{"x", num(emu(pt[0], -14400, 14400))}, {"y", num(emu(pt[1], -14400, 14400))}});
                xml::write_end(out, cmd);
            };
            std::size_t n = std::min<std::size_t>(p.pts.size(), 5000);
            for (std::size_t i = 0; i < n; ++i)
                point(i == 0 ? "a:moveTo" : "a:lnTo", p.pts[i]);
            // A lone point is only a move and draws nothing, so a line back to the same point is
            // added, which gives the stroke something to show as a dot.
            if (n == 1)
                point("a:lnTo", p.pts[0]);
            if (p.closed)
                xml::write_empty(out, "a:close");
            xml::write_end(out, "a:path");
        }
        xml::write_end(out, "a:pathLst");
        xml::write_end(out, "a:custGeom");
    } else {
        xml::write_start(out, "a:prstGeom", {{"prst", preset_name(s.kind)}});
        // The corner is in 100000ths of the shorter side, and 50000, half of it, is as round as
        // this preset gets. Without a stored corner the list stays empty and the preset's own
        // default applies.
        if (s.kind == ShapeKind::RoundedRectangle && s.extra.corner) {
            xml::write_start(out, "a:avLst");
            xml::write_empty(out, "a:gd", {{"name", "adj"}, {"fmla", "val " + num(std::min<std::uint32_t>(*s.extra.corner, 50000))}});
            xml::write_end(out, "a:avLst");
        } else {
            xml::write_empty(out, "a:avLst");
        }
        xml::write_end(out, "a:prstGeom");
    }
    // Lines, connectors and ink have no inside to fill, so a fill stored on them is not written.
    if (ink || !s.fill || s.kind == ShapeKind::Line || is_connector(s.kind))
        xml::write_empty(out, "a:noFill");
    else
        write_fill(out, s.fill);
    std::string_view cap = s.extra.cap == scribola_doc::line_dash::LineCap::Square  ? "sq"
                           : s.extra.cap == scribola_doc::line_dash::LineCap::Round ? "rnd"
                                                                                    : "";
    if (s.stroke) {
        std::vector<std::pair<std::string, std::string>> attrs{
            {"w", num(emu(s.stroke_width, 0, 100))}};
        if (ink)
            attrs.emplace_back("cap", "rnd");
        else if (!cap.empty())
            attrs.emplace_back("cap", std::string(cap));
        write_start_owned(out, "a:ln", attrs);
        // Finds one colour that stands for the outline's fill: the colour of a solid one, or the
        // middle stop of a gradient, which is index 1 of three stops. A gradient without stops
        // gives the default colour.
        std::optional<scribola_doc::props::Rgb> own;
        if (s.extra.outline_fill) {
            if (const auto* solid = std::get_if<scribola_doc::fill::SolidFill>(&s.extra.outline_fill->kind))
                own = solid->color;
            else if (const auto& g = *std::get<1>(s.extra.outline_fill->kind); true)
                own = g.stops.empty() ? scribola_doc::props::Rgb{} : g.stops[g.stops.size() / 2].color;
        }
        // The detailed outline fill is used while its colour agrees with the plain stroke colour.
        // When they differ the stroke wins and a gradient is lost; ink goes by the stroke in any
        // case.
        if (!ink && own && *own == *s.stroke) {
            write_fill(out, s.extra.outline_fill);
        } else {
            // Opacity belongs to freeforms, and other shapes count as opaque. It is a fraction, so
            // 0.5 gives an alpha of 50000. At 1 or more, or when not finite, no a:alpha is
            // written.
            float opacity = s.kind == ShapeKind::Freeform && s.freeform ? s.freeform->alpha : 1.0f;
            if (!std::isfinite(opacity))
                opacity = 1;
            xml::write_start(out, "a:solidFill");
            if (opacity < 1) {
                xml::write_start(out, "a:srgbClr", {{"val", s.stroke->hex()}});
                xml::write_empty(out, "a:alpha",
                                 {{"val", num(std::llround(std::clamp(opacity, 0.0f, 1.0f) * 100000.0))}});
                xml::write_end(out, "a:srgbClr");
            } else {
                xml::write_empty(out, "a:srgbClr", {{"val", s.stroke->hex()}});
            }
            xml::write_end(out, "a:solidFill");
        }
        // The children of a:ln have a fixed order: fill, dash, join, then the start and end
        // arrows. Anything added here has to fit into it.
        write_line_dash(out, s.extra.dash);
        if (ink)
            xml::write_empty(out, "a:round");
        if (s.extra.arrow_start)
            xml::write_empty(out, "a:headEnd", {{"type", "triangle"}});
        if (s.extra.arrow_end)
            xml::write_empty(out, "a:tailEnd", {{"type", "triangle"}});
        xml::write_end(out, "a:ln");
    } else {
        // Having no outline is stated with a:noFill instead of leaving a:ln out. The cap and dash
        // are still written, so they are not lost while the outline is off.
        std::vector<std::pair<std::string, std::string>> attrs;
        if (!cap.empty())
            attrs.emplace_back("cap", std::string(cap));
        write_start_owned(out, "a:ln", attrs);
        xml::write_empty(out, "a:noFill");
        write_line_dash(out, s.extra.dash);
        xml::write_end(out, "a:ln");
    }
    // Effects follow the outline and close the shape properties; the text and wps:bodyPr then come
    // after wps:spPr. The schema sets this order too.
    write_effects(out, s.effects);
    xml::write_end(out, "wps:spPr");
    write_text_box(ctx, out, s, rels, depth);
    xml::write_end(out, "wps:wsp");
}

// Tells whether markup can go into write_graphic: a bare graphic, a content part, or an alternate
// content whose choice holds a drawing with a graphic. A w:drawing at the root is refused, as are
// markup that does not parse and an empty choice.
bool is_graphic_markup(std::string_view markup) {
    auto root = xml::parse(markup);
    if (!root)
        return false;
    if (root->name == "a:graphic" || root->name == "w:contentPart")
        return true;
    if (root->name != "mc:AlternateContent")
        return false;
    const xml::El* choice = root->child("mc:Choice");
    if (!choice || choice->elements().empty())
        return false;
    const xml::El* drawing = choice->child("w:drawing");
    return drawing && drawing->find("a:graphic");
}

// Decides whether kept ink can stand outside a group. A w14:contentPart, at the root or as the
// first element of the choice, is the form of a group member and gives false, and so does markup
// that does not parse. Other markup gives true.
bool is_standalone_ink(std::string_view markup) {
    auto root = xml::parse(markup);
    if (!root)
        return false;
    if (root->name == "w14:contentPart")
        return false;
    if (root->name != "mc:AlternateContent")
        return true;
    const xml::El* choice = root->child("mc:Choice");
    auto kids = choice ? choice->elements() : std::vector<const xml::El*>{};
    return kids.empty() || kids.front()->name != "w14:contentPart";
}

// Searches the tree for transforms and gives them the position, size, turn and flips of the object
// now. A transform that is found is not searched further, but its siblings are. Below 256 levels
// the search stops, so deeply nested markup can't exhaust the stack.
void patch_kept_xfrm(xml::El& el, float x, float y, float w, float h, const Float& f, std::size_t depth) {
    if (depth > 256)
        return;
    if (el.name != "a:xfrm" && el.name != "w14:xfrm") {
        for (auto& c : el.children)
            if (auto* k = c.element())
                patch_kept_xfrm(*k, x, y, w, h, f, depth + 1);
        return;
    }
    // The old attributes go first, for otherwise an attribute could appear twice, which is not
    // well-formed, or an old flip could outlive its removal. Other attributes stay as they were.
    std::erase_if(el.attrs, [](const auto& a) { return a.first == "rot" || a.first == "flipH" || a.first == "flipV"; });
    for (auto& a : write_xfrm(turn(f.rot), f.flip_h, f.flip_v))
        el.attrs.push_back(std::move(a));
    std::erase_if(el.children, [](const xml::Node& n) {
        const xml::El* e = n.element();
        return e && (e->name == "a:off" || e->name == "a:ext");
    });
    xml::El off("a:off"), ext("a:ext");
    off.attrs = {{"x", num(emu(x, -14400, 14400))}, {"y", num(emu(y, -14400, 14400))}};
    // A size is clamped before it is converted: an endless one is the largest.
    auto size = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 14400.0f); };
    ext.attrs = {{"cx", num(emu(size(w), 0, 14400))}, {"cy", num(emu(size(h), 0, 14400))}};
    // Both go to the front, so the extent is put in first and the offset then lands before it. The
    // result is a:off, a:ext and after them whatever other children the transform kept.
    el.children.insert(el.children.begin(), xml::Node(std::move(ext)));
    el.children.insert(el.children.begin(), xml::Node(std::move(off)));
}

void write_drawing_object(WriteCtx& ctx, std::string& out, const InlineObject& obj, const scribola_doc::CharProps&,
                          PartRels& rels, std::size_t depth) {
    if (const auto* im = obj.as<InlineObject::Image>()) {
        // An embedded object behind the picture goes back as it came, fitted
        // to the new package; without its parts the picture stands alone.
        if (im->ole)
            if (auto el = embed::embedded_markup(ctx, *im->ole, rels, embed::Placement{im->alt, im->w, im->h, im->float_},
                                                 &im->media)) {
                el->write_to(out);
                return;
            }
        // Tested before an id is taken and a frame is opened: write_picture would write nothing
        // for such a picture, and an empty frame would remain.
        if (im->link.empty() && !media_file(ctx, im->media))
            return;
        std::string id = next_drawing_id(ctx);
        bool inline_ = open_frame(ctx, out, im->float_, id, "Picture " + id, im->alt, im->w, im->h,
                                  "http://schemas.openxmlformats.org/drawingml/2006/picture");
        write_picture(ctx, out, *im, "Picture " + id, rels, 0, 0);
        close_frame(out, inline_);
    } else if (const auto* s = obj.as<InlineObject::Shape>()) {
        // A copy, because the effect margins and the wrap polygon below are worked out for this
        // write and the document must not change.
        Float f = s->float_;
        // The margin on each side is the larger of the stored one and what the effects need. A
        // stored 2 where a shadow reaches 5 points gives 5, so the frame has room for the shadow.
        const auto need = s->effects.extent();
        for (std::size_t i = 0; i < 4; ++i)
            f.effect[i] = std::max(std::isfinite(f.effect[i]) ? f.effect[i] : 0.0f, need[i]);
        // A tight or through wrap without a polygon of its own follows the
        // shape's outline rather than its box.
        if ((f.wrap == WrapMode::Tight || f.wrap == WrapMode::Through) && !f.wrap_polygon)
            if (auto outline = scribola_doc::wrap::shape_outline(s->kind, s->extra.corner, s->w, s->h))
                if (auto polygon = scribola_doc::wrap::WrapPolygon::from_unit(false, *outline))
                    f.wrap_polygon = std::move(*polygon);
        std::string id = drawing_id_for(ctx, s->extra.id);
        bool inline_ = open_frame(ctx, out, f, id, shape_name(*s, id), s->float_.alt.text, s->w, s->h,
                                  "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
        write_shape(ctx, out, *s, nullptr, rels, depth, 0, 0);
        close_frame(out, inline_);
    } else if (const auto* g = obj.as<InlineObject::Group>()) {
        // A canvas and a group differ in their root element and in what comes before the members:
        // a canvas has a background and an outline, a group has a transform. The loop over the
        // members serves both.
        const bool canvas = g->canvas.has_value();
        std::string id = next_drawing_id(ctx);
        std::string name = (canvas ? "Canvas " : "Group ") + id;
        bool inline_ = open_frame(ctx, out, g->float_, id, name, g->float_.alt.text, g->w, g->h,
                                  canvas ? "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"
                                         : "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup");
        if (canvas) {
            xml::write_start(out, "wpc:wpc");
            xml::write_start(out, "wpc:bg");
            write_fill(out, g->canvas->fill);
            xml::write_end(out, "wpc:bg");
            xml::write_start(out, "wpc:whole");
            if (g->canvas->stroke) {
                xml::write_start(out, "a:ln", {{"w", num(emu(g->canvas->stroke_width, 0, 100))}});
                write_fill(out, scribola_doc::drawing::Fill{scribola_doc::fill::SolidFill{*g->canvas->stroke, 0}});
            } else {
                xml::write_start(out, "a:ln");
                // A canvas without an outline says so with a:noFill, which is what write_fill
                // makes of an absent fill.
                write_fill(out, std::nullopt);
            }
            xml::write_end(out, "a:ln");
            xml::write_end(out, "wpc:whole");
        } else {
            xml::write_start(out, "wpg:wgp");
            xml::write_empty(out, "wpg:cNvGrpSpPr");
            xml::write_start(out, "wpg:grpSpPr");
            auto spin = g->float_.spin();
            write_start_owned(out, "a:xfrm", write_xfrm(spin.angle, spin.flip_h, spin.flip_v));
            xml::write_empty(out, "a:off", {{"x", "0"}, {"y", "0"}});
            xml::write_empty(out, "a:ext", {{"cx", num(emu(g->w, 0, 14400))}, {"cy", num(emu(g->h, 0, 14400))}});
            // The child offset and extent set the members' own coordinate system. A group 200
            // points wide with ch_w 100 shows a member at x 10 twenty points from its left edge.
            xml::write_empty(out, "a:chOff", {{"x", "0"}, {"y", "0"}});
            xml::write_empty(out, "a:chExt", {{"cx", num(emu(g->ch_w, 0, 14400))}, {"cy", num(emu(g->ch_h, 0, 14400))}});
            xml::write_end(out, "a:xfrm");
            xml::write_end(out, "wpg:grpSpPr");
        }
        std::size_t members = 0;
        // At most 1000 members are written. The counter also runs over members that write nothing,
        // so the numbers in the picture names below can have gaps.
        for (const auto& c : g->children) {
            if (members++ >= 1000)
                break;
            if (const auto* im = c.obj.as<InlineObject::Image>()) {
                // The members' pictures carry no frame, so a picture with neither a file nor a
                // link is simply skipped.
                if (!im->link.empty() || media_file(ctx, im->media))
                    write_picture(ctx, out, *im, "Picture " + std::to_string(members), rels, c.x, c.y);
            } else if (const auto* sh = c.obj.as<InlineObject::Shape>()) {
                // Members draw their ids from the same set as whole drawings, so a shape in a
                // group can't share an id with a drawing outside it.
                std::string mid = drawing_id_for(ctx, sh->extra.id);
                write_shape(ctx, out, *sh, &mid, rels, depth, c.x, c.y);
            } else if (const auto* ink = c.obj.as<InlineObject::Graphic>()) {
                // Ink keeps its own markup, moved to where the member now stands.
                const auto* items = ink->graphic ? &ink->graphic->items : nullptr;
                // The picture shown for the ink, if its first item is one. Its media key is passed
                // along with the kept markup when it is not empty.
                const auto* shown = !items || items->empty()
                                        ? nullptr
                                        : std::get_if<scribola_doc::graphic::ImageItem>(&items->front().item);
                if (ink->graphic && ink->graphic->kind == scribola_doc::graphic::GraphicKind::Ink &&
                    ink->graphic->source)
                    if (auto el = embed::embedded_markup(ctx, *ink->graphic->source, rels, std::nullopt,
                                                         shown && !shown->media.empty() ? &shown->media : nullptr)) {
                        // The markup still has the place it was read with, so its transforms are
                        // brought up to date before it is written. No placement is passed above,
                        // because a member has no frame of its own.
                        patch_kept_xfrm(*el, c.x, c.y, ink->w, ink->h, ink->float_);
                        el->write_to(out);
                    }
            }
        }
        if (canvas) {
            // The canvas element has no transform of its own, so a turn or flip is kept in an
            // extension with a URI of our own. It comes after the members, where the schema puts
            // extensions, and is left out when there is nothing to keep.
            auto spin = g->float_.spin();
            if (spin.angle != 0 || spin.flip_h || spin.flip_v) {
                xml::write_start(out, "wpc:extLst");
                xml::write_start(out, "a:ext", {{"uri", "urn:scribola:canvas-xfrm"}});
                write_empty_owned(out, "a:xfrm", write_xfrm(spin.angle, spin.flip_h, spin.flip_v));
                xml::write_end(out, "a:ext");
                xml::write_end(out, "wpc:extLst");
            }
            xml::write_end(out, "wpc:wpc");
        } else {
            xml::write_end(out, "wpg:wgp");
        }
        close_frame(out, inline_);
    } else if (const auto* gr = obj.as<InlineObject::Graphic>()) {
        // Handles its own frame, since kept ink and alternate content need a different one or
        // none; so there is no open_frame or close_frame here.
        write_graphic(ctx, out, *gr, rels);
    }
}

} // namespace scribola_docx::write
