// SmartArt diagrams of our own: the data, layout, style and colour parts, the
// layout of the eight kinds into shapes and their drawing part.
#include "scribola_docx/smart_art.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core_base/text.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/xml.hpp"
#include "read/drawing.hpp"
#include "text_util.hpp"

namespace scribola_docx::smart_art {

namespace {

using scribola_doc::smart_art::SmartArtColors;
using scribola_doc::smart_art::SmartArtLayout;
using scribola_doc::smart_art::SmartArtSpec;

constexpr std::string_view DGM = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
constexpr std::string_view A = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view DSP = "http://schemas.microsoft.com/office/drawing/2008/diagram";
constexpr std::string_view R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr double PI = 3.14159265358979323846;

// One row feeds both the data model and the layout definition, so ids and categories agree between
// the two parts. The views point at string literals, so they stay valid for the whole run.
struct LayoutRow {
    std::string_view type_id, category, title, desc, alg;
    std::vector<std::pair<std::string_view, std::string_view>> params;
    std::string_view geometry;
};

const LayoutRow& layout_row(SmartArtLayout l) {
    // The enum's numeric value is the row index, so the rows must stand in the enum's order.
    // Moving a row without moving its enumerator would give a diagram another kind's id, algorithm
    // and geometry.
    static const LayoutRow rows[] = {
        {"urn:microsoft.com/office/officeart/2005/8/layout/default", "list", "Basic List",
         "Shows items of equal weight as blocks in rows.", "snake",
         {{"grDir", "tL"}, {"flowDir", "row"}, {"contDir", "sameDir"}}, "rect"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/process1", "process", "Basic Process",
         "Shows steps in order, left to right, with arrows between them.", "lin",
         {{"linDir", "fromL"}, {"nodeVertAlign", "mid"}}, "roundRect"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/cycle2", "cycle", "Basic Cycle",
         "Shows steps that repeat, around a circle.", "cycle", {{"stAng", "0"}, {"spanAng", "360"}}, "ellipse"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/hierarchy1", "hierarchy", "Hierarchy",
         "Shows a tree: each item below the item it belongs to.", "hierChild", {{"linDir", "fromL"}, {"chAlign", "t"}},
         "roundRect"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/pyramid1", "pyramid", "Basic Pyramid",
         "Shows parts that build on each other, largest at the bottom.", "pyra", {{"linDir", "fromT"}}, "trapezoid"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/radial1", "cycle", "Basic Radial",
         "Shows items around a central idea: the first item is the centre.", "cycle",
         {{"stAng", "0"}, {"spanAng", "360"}, {"ctrShpMap", "fNode"}}, "ellipse"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/matrix3", "matrix", "Basic Matrix",
         "Shows parts of a whole as quadrants.", "snake", {{"grDir", "tL"}, {"flowDir", "row"}, {"contDir", "sameDir"}},
         "roundRect"},
        {"urn:microsoft.com/office/officeart/2005/8/layout/venn1", "relationship", "Basic Venn",
         "Shows overlapping ideas as overlapping circles.", "cycle", {{"stAng", "0"}, {"spanAng", "360"}}, "ellipse"},
    };
    // A value past the table falls back to row 7, the Venn row, instead of reading beyond the
    // array. A ninth kind needs this limit raised along with its row.
    return rows[std::min<std::size_t>(static_cast<std::size_t>(l), 7)];
}

void val(std::string& out, std::string_view name, std::string_view v) { xml::write_empty(out, name, {{"val", v}}); }

// Points without words of their own, the document root and the transitions, still get a text body
// here. It holds one paragraph with no run, just the end-of-paragraph properties.
void empty_text_body(std::string& out) {
    xml::write_start(out, "dgm:t");
    xml::write_empty(out, "a:bodyPr");
    xml::write_empty(out, "a:lstStyle");
    xml::write_start(out, "a:p");
    xml::write_empty(out, "a:endParaRPr", {{"lang", "en-US"}});
    xml::write_end(out, "a:p");
    xml::write_end(out, "dgm:t");
}

// Counts code points, not bytes, so a two-byte letter such as é counts once in the width
// estimates. The loop moves on by the decoded length, so it relies on that length being at least
// 1.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        i += core_base::text::utf8_decode(s, i).length;
        ++n;
    }
    return n;
}

// Converts points to EMU at 12700 to the point, so 72 pt gives 914400. NaN and infinity become 0,
// and the result is held within plus or minus 1e9.
std::int64_t emu_len(double pt) {
    if (!std::isfinite(pt))
        return 0;
    return static_cast<std::int64_t>(std::clamp<double>(std::llround(pt * 12700.0), -1e9, 1e9));
}
// For extents, which may not be negative: a value below zero becomes 0. Offsets go through emu_len
// instead, since a shape may start left of or above the drawing's origin.
std::int64_t emu_size(double pt) { return emu_len(std::isfinite(pt) && pt < 0 ? 0 : pt); }

// ---- layout helpers ----

std::vector<SmartArtLine> shape_lines(const SmartArtSpec& spec, std::size_t i, bool with_descendants) {
    // The result has at least one line: the item's own text, or an empty string when the index is
    // past the end. Callers can therefore pass index 0 without looking first.
    std::vector<SmartArtLine> out;
    out.push_back({i < spec.items.size() ? spec.items[i].text : std::string(), false});
    if (!with_descendants || i >= spec.items.size())
        return out;
    // The outline is flat, so an item's descendants are the unbroken run of deeper items after it.
    // With levels 0, 1, 2, 0, item 0 collects items 1 and 2 and stops at item 3. Both depths get
    // the same bullet and the same sub flag, so the deeper nesting is flattened.
    for (std::size_t j = i + 1; j < spec.items.size() && spec.items[j].level > spec.items[i].level; ++j)
        out.push_back({"\xE2\x80\xA2 " + spec.items[j].text, true});
    return out;
}

// Gives an accent number from 1. The colourful scheme cycles through six, so index 5 gives 6 and
// index 6 gives 1 again, and a shape with no index gets 1. The other schemes ignore the index and
// use the enum value plus one.
std::uint32_t accent_of(const SmartArtSpec& spec, std::optional<std::size_t> index) {
    if (spec.colors == SmartArtColors::Colorful)
        return index ? static_cast<std::uint32_t>(*index % 6 + 1) : 1;
    return static_cast<std::uint32_t>(spec.colors) + 1;
}

// Collects shapes in paint order: what is added later lies on top, and the layouts depend on that
// to hide line ends under boxes. The spec is held by reference and must outlive the builder.
struct Builder {
    const SmartArtSpec& spec;
    std::vector<Sh> out;

    // The returned reference points into the vector, so it holds just until the next node or line
    // is added. The default text box leaves 6% on both sides and 88% between. Circles pass 0.15
    // and 0.7, because the largest square inside a circle is about 0.707 of its diameter.
    Sh& node(std::string geometry, double x, double y, double w, double h, std::optional<std::size_t> colour,
             double inset = 0.06, double size = 0.88) {
        Sh s;
        s.geometry = std::move(geometry);
        s.x = float(x);
        s.y = float(y);
        s.w = float(w);
        s.h = float(h);
        s.text_x = float(x + inset * w);
        s.text_y = float(y + inset * h);
        s.text_w = float(size * w);
        s.text_h = float(size * h);
        // The accent goes into both fills, even though a light outline does not use it. Layouts
        // that later change a fill's kind can then read the accent back from the shape.
        std::uint32_t a = accent_of(spec, colour);
        s.fill = {ShapeFill::Kind::Accent, 0, a};
        s.line_fill = {ShapeFill::Kind::Light, 0, a};
        out.push_back(std::move(s));
        return out.back();
    }
    // Takes two end points but stores a box with non-negative sides, which loses the direction.
    // The flip restores it.
    void line(double x1, double y1, double x2, double y2, std::optional<std::size_t> colour) {
        Sh s;
        s.geometry = "line";
        s.x = s.text_x = float(std::min(x1, x2));
        s.y = s.text_y = float(std::min(y1, y2));
        s.w = s.text_w = float(std::abs(x2 - x1));
        s.h = s.text_h = float(std::abs(y2 - y1));
        // The product is negative when the line rises to the right or falls to the left, as from
        // (0, 10) to (10, 0). A plain line runs from top left to bottom right, so that case needs
        // mirroring. Horizontal and vertical lines give 0 and stay unflipped.
        s.flip_h = (x2 - x1) * (y2 - y1) < 0;
        std::uint32_t a = accent_of(spec, colour);
        s.fill = {ShapeFill::Kind::None, 0, a};
        // Tints count in thousandths of a percent, so 60000 is 60%.
        s.line_fill = {ShapeFill::Kind::AccentTint, 60000, a};
        s.line_width = 1.5f;
        out.push_back(std::move(s));
    }
};

void write_fill(std::string& out, const ShapeFill& f, bool alpha_on, std::uint32_t alpha) {
    // The theme has accents 1 to 6, so 0 is written as 1 and larger numbers as 6, which keeps the
    // scheme colour name valid.
    std::uint32_t n = std::clamp<std::uint32_t>(f.accent == 0 ? 1 : f.accent, 1, 6);
    std::string accent = "accent" + std::to_string(n);
    // Alpha reaches just the two accent kinds. A light fill is written opaque whatever the caller
    // passes, and no fill has no colour to carry it.
    switch (f.kind) {
    case ShapeFill::Kind::None: xml::write_empty(out, "a:noFill"); return;
    case ShapeFill::Kind::Light:
        xml::write_start(out, "a:solidFill");
        val(out, "a:schemeClr", "lt1");
        xml::write_end(out, "a:solidFill");
        return;
    case ShapeFill::Kind::Accent:
        xml::write_start(out, "a:solidFill");
        if (alpha_on) {
            xml::write_start(out, "a:schemeClr", {{"val", accent}});
            val(out, "a:alpha", std::to_string(alpha));
            xml::write_end(out, "a:schemeClr");
        } else {
            val(out, "a:schemeClr", accent);
        }
        xml::write_end(out, "a:solidFill");
        return;
    case ShapeFill::Kind::AccentTint:
        xml::write_start(out, "a:solidFill");
        xml::write_start(out, "a:schemeClr", {{"val", accent}});
        val(out, "a:tint", std::to_string(f.tint));
        if (alpha_on)
            val(out, "a:alpha", std::to_string(alpha));
        xml::write_end(out, "a:schemeClr");
        xml::write_end(out, "a:solidFill");
        return;
    }
}

// Writes the references in the order the schema wants: line, fill, effect, font. The zero colours
// are fillers, since the drawing's shapes state their own fill and outline; the font colour
// follows the dark flag.
void style_refs(std::string& out, bool dark) {
    for (auto [name, idx] : {std::pair<const char*, const char*>{"a:lnRef", "2"}, {"a:fillRef", "1"}, {"a:effectRef", "0"}}) {
        xml::write_start(out, name, {{"idx", idx}});
        xml::write_empty(out, "a:scrgbClr", {{"r", "0"}, {"g", "0"}, {"b", "0"}});
        xml::write_end(out, name);
    }
    xml::write_start(out, "a:fontRef", {{"idx", "minor"}});
    val(out, "a:schemeClr", dark ? "tx1" : "lt1");
    xml::write_end(out, "a:fontRef");
}

// The caller must close the root element it opens here. The relationships prefix is declared on
// request, and the layout definition needs it because its shapes carry an r:blip attribute.
void header(std::string& out, std::string_view root, std::string_view unique_id, bool with_r) {
    out += xml::XML_DECLARATION;
    if (with_r)
        xml::write_start(out, root, {{"xmlns:dgm", DGM}, {"xmlns:a", A}, {"xmlns:r", R}, {"uniqueId", unique_id}});
    else
        xml::write_start(out, root, {{"xmlns:dgm", DGM}, {"xmlns:a", A}, {"uniqueId", unique_id}});
}

// A layout node's common tail: its shape, what it presents, no constraints or rules.
void node_tail(std::string& out, std::string_view geometry, const std::vector<xml::Attr>& pres_of) {
    // An empty geometry leaves out the type attribute, which makes the node a container that
    // arranges its children without drawing a shape.
    if (geometry.empty())
        xml::write_start(out, "dgm:shape", {{"r:blip", ""}});
    else
        xml::write_start(out, "dgm:shape", {{"type", geometry}, {"r:blip", ""}});
    xml::write_empty(out, "dgm:adjLst");
    xml::write_end(out, "dgm:shape");
    xml::write_empty(out, "dgm:presOf", xml::Attrs(pres_of));
    xml::write_empty(out, "dgm:constrLst");
    xml::write_empty(out, "dgm:ruleLst");
}

// A leaf of the layout tree: a node whose algorithm places text in the given shape. The label
// picks the entry in the style and colour definitions, so it must be one of the labels those parts
// write.
void text_node(std::string& out, std::string_view name, std::string_view label, std::string_view geometry,
               const std::vector<xml::Attr>& pres_of) {
    xml::write_start(out, "dgm:layoutNode", {{"name", name}, {"styleLbl", label}});
    xml::write_empty(out, "dgm:alg", {{"type", "tx"}});
    node_tail(out, geometry, pres_of);
    xml::write_end(out, "dgm:layoutNode");
}

const std::vector<xml::Attr> ITEM_PRES = {{"axis", "desc;self"}, {"ptType", "node;node"}, {"st", "1;1"}, {"cnt", "0;1"}};
// For nodes that present one point alone: connectors, and items whose descendants get nodes of
// their own, as in the hierarchy and round the radial centre.
const std::vector<xml::Attr> SELF_PRES = {{"axis", "self"}};

} // namespace

// Puts k in the last twelve hex digits of a fixed GUID, so 10 ends in 00000000000A. The same spec
// thus gives the same ids each time, and different k below 2^48 give different ids. The buffer has
// room for a full 64-bit value too.
std::string model_id(std::uint64_t k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{5743A57A-0000-4000-8000-%012llX}", static_cast<unsigned long long>(k));
    return buf;
}

// An item's ids, in order: its point, the connection to its parent, the parent transition and the
// sibling transition. Numbering starts at 1 because 0 is the document point: item 0 takes 1 to 4,
// item 2 takes 9 to 12.
std::array<std::string, 4> point_ids(std::size_t i) {
    const std::uint64_t b = 4 * static_cast<std::uint64_t>(i);
    return {model_id(b + 1), model_id(b + 2), model_id(b + 3), model_id(b + 4)};
}

// Both the data model and the colour definition take their id from here, so the reference and its
// target match. Index 0 gives accent1_2, and 6 or more gives the colourful set.
std::pair<std::string, std::string> colors_def_id(std::size_t colors) {
    if (colors >= 6)
        return {"urn:microsoft.com/office/officeart/2005/8/colors/colorful1", "colorful"};
    std::string n = std::to_string(colors + 1);
    return {"urn:microsoft.com/office/officeart/2005/8/colors/accent" + n + "_2", "accent" + n};
}

std::string_view layout_type_id(SmartArtLayout layout) { return layout_row(layout).type_id; }

// Writes the points first, then the connections that make a tree of them, then the link to the
// ready-made drawing. Both loops rebuild the ids with point_ids, so nothing has to be carried from
// one to the other.
std::string data_model_xml(const SmartArtSpec& spec, std::string_view drawing_rel_id) {
    const LayoutRow& row = layout_row(spec.layout);
    auto [cs_id, cs_cat] = colors_def_id(static_cast<std::size_t>(spec.colors));
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "dgm:dataModel", {{"xmlns:dgm", DGM}, {"xmlns:a", A}});
    xml::write_start(out, "dgm:ptLst");
    const std::string doc = model_id(0);
    xml::write_start(out, "dgm:pt", {{"modelId", doc}, {"type", "doc"}});
    // The ids here must equal the uniqueId of the layout, style and colour definitions. Layout and
    // colours share their source with those parts, but the style id is a literal that
    // style_def_xml repeats, so the two must change together.
    xml::write_empty(out, "dgm:prSet",
                     {{"loTypeId", row.type_id},
                      {"loCatId", row.category},
                      {"qsTypeId", "urn:microsoft.com/office/officeart/2005/8/quickstyle/simple1"},
                      {"qsCatId", "simple"},
                      {"csTypeId", cs_id},
                      {"csCatId", cs_cat}});
    xml::write_empty(out, "dgm:spPr");
    empty_text_body(out);
    xml::write_end(out, "dgm:pt");
    // Each item becomes three points: the one with its text and two transitions.
    for (std::size_t i = 0; i < spec.items.size(); ++i) {
        auto ids = point_ids(i);
        xml::write_start(out, "dgm:pt", {{"modelId", ids[0]}});
        xml::write_empty(out, "dgm:prSet");
        xml::write_empty(out, "dgm:spPr");
        xml::write_start(out, "dgm:t");
        xml::write_empty(out, "a:bodyPr");
        xml::write_empty(out, "a:lstStyle");
        xml::write_start(out, "a:p");
        xml::write_start(out, "a:r");
        xml::write_empty(out, "a:rPr", {{"lang", "en-US"}});
        xml::write_text_element(out, "a:t", {}, spec.items[i].text);
        xml::write_end(out, "a:r");
        xml::write_end(out, "a:p");
        xml::write_end(out, "dgm:t");
        xml::write_end(out, "dgm:pt");
        // Both transitions name the item's connection, which in turn names them in its parTransId
        // and sibTransId. The references must agree in both directions.
        for (auto [id, type] : {std::pair{ids[2], "parTrans"}, std::pair{ids[3], "sibTrans"}}) {
            xml::write_start(out, "dgm:pt", {{"modelId", id}, {"type", type}, {"cxnId", ids[1]}});
            xml::write_empty(out, "dgm:prSet");
            xml::write_empty(out, "dgm:spPr");
            empty_text_body(out);
            xml::write_end(out, "dgm:pt");
        }
    }
    xml::write_end(out, "dgm:ptLst");
    xml::write_start(out, "dgm:cxnLst");
    const auto parents = spec.parents();
    // Counts the children handed out so far for each source. Slot 0 is the document and slot i + 1
    // is item i, hence the extra element.
    std::vector<std::uint32_t> counters(spec.items.size() + 1, 0);
    for (std::size_t i = 0; i < spec.items.size(); ++i) {
        auto ids = point_ids(i);
        const auto p = i < parents.size() ? parents[i] : std::nullopt;
        // An item without a parent hangs from the document point. If items 0 and 3 have no parent
        // and items 1 and 2 belong to item 0, the srcOrd values are 0, 0, 1, 1: siblings count
        // from 0 under their own source.
        std::size_t source = p ? *p + 1 : 0;
        std::string src = p ? point_ids(*p)[0] : doc;
        xml::write_empty(out, "dgm:cxn",
                         {{"modelId", ids[1]},
                          {"srcId", src},
                          {"destId", ids[0]},
                          {"srcOrd", std::to_string(counters[source]++)},
                          {"destOrd", "0"},
                          {"parTransId", ids[2]},
                          {"sibTransId", ids[3]}});
    }
    xml::write_end(out, "dgm:cxnLst");
    xml::write_empty(out, "dgm:bg");
    xml::write_empty(out, "dgm:whole");
    // Ties the model to the part with the finished shapes. The caller must pass the id of the
    // relationship that leads to the output of drawing_xml.
    xml::write_start(out, "dgm:extLst");
    xml::write_start(out, "a:ext", {{"uri", DSP}});
    xml::write_empty(out, "dsp:dataModelExt", {{"xmlns:dsp", DSP}, {"relId", drawing_rel_id}, {"minVer", DGM}});
    xml::write_end(out, "a:ext");
    xml::write_end(out, "dgm:extLst");
    xml::write_end(out, "dgm:dataModel");
    return out;
}

// Describes how a consumer can lay the diagram out again from the data model. It is separate from
// layout_shapes, which computes fixed positions, so a change to a kind's look may have to be made
// in both.
std::string layout_def_xml(SmartArtLayout layout) {
    const LayoutRow& row = layout_row(layout);
    std::string out;
    header(out, "dgm:layoutDef", row.type_id, true);
    val(out, "dgm:title", row.title);
    val(out, "dgm:desc", row.desc);
    xml::write_start(out, "dgm:catLst");
    xml::write_empty(out, "dgm:cat", {{"type", row.category}, {"pri", "1000"}});
    xml::write_end(out, "dgm:catLst");
    xml::write_start(out, "dgm:layoutNode", {{"name", "diagram"}});
    xml::write_start(out, "dgm:alg", {{"type", row.alg}});
    for (const auto& [t, v] : row.params)
        xml::write_empty(out, "dgm:param", {{"type", t}, {"val", v}});
    xml::write_end(out, "dgm:alg");
    // The outermost node has no geometry and presents no point; it just holds the nodes that the
    // loops below create.
    xml::write_start(out, "dgm:shape", {{"r:blip", ""}});
    xml::write_empty(out, "dgm:adjLst");
    xml::write_end(out, "dgm:shape");
    xml::write_empty(out, "dgm:presOf");
    xml::write_empty(out, "dgm:constrLst");
    xml::write_empty(out, "dgm:ruleLst");
    // A branch holds an item's box and a container below it for the children. The container first
    // draws the connectors and then repeats the branch for each child.
    if (layout == SmartArtLayout::Hierarchy) {
        xml::write_start(out, "dgm:forEach", {{"name", "branches"}, {"axis", "ch"}, {"ptType", "node"}});
        xml::write_start(out, "dgm:layoutNode", {{"name", "branch"}});
        xml::write_empty(out, "dgm:alg", {{"type", "hierRoot"}});
        node_tail(out, "", {});
        text_node(out, "item", "node1", row.geometry, SELF_PRES);
        xml::write_start(out, "dgm:layoutNode", {{"name", "below"}});
        xml::write_start(out, "dgm:alg", {{"type", "hierChild"}});
        xml::write_empty(out, "dgm:param", {{"type", "chAlign"}, {"val", "t"}});
        xml::write_end(out, "dgm:alg");
        node_tail(out, "", {});
        xml::write_start(out, "dgm:forEach", {{"name", "joins"}, {"axis", "ch"}, {"ptType", "parTrans"}});
        xml::write_start(out, "dgm:layoutNode", {{"name", "join"}, {"styleLbl", "connector"}});
        xml::write_start(out, "dgm:alg", {{"type", "conn"}});
        // A bent line from the bottom centre of the parent to the top centre of the child, the
        // same elbow that lay_out_hierarchy draws by hand.
        for (auto [t, v] : {std::pair{"dim", "1D"}, {"connRout", "bend"}, {"begPts", "bCtr"}, {"endPts", "tCtr"}})
            xml::write_empty(out, "dgm:param", {{"type", t}, {"val", v}});
        xml::write_end(out, "dgm:alg");
        node_tail(out, "conn", SELF_PRES);
        xml::write_end(out, "dgm:layoutNode");
        xml::write_end(out, "dgm:forEach");
        // Refers back to the outer loop by name, which makes the definition recursive, so a tree
        // of any depth is covered. Renaming "branches" there without changing it here would break
        // the recursion.
        xml::write_empty(out, "dgm:forEach", {{"name", "deeper"}, {"ref", "branches"}});
        xml::write_end(out, "dgm:layoutNode");
        xml::write_end(out, "dgm:layoutNode");
        xml::write_end(out, "dgm:forEach");
    } else if (layout == SmartArtLayout::Radial) {
        // The count of 1 takes the first top-level item alone as the centre.
        xml::write_start(out, "dgm:forEach", {{"name", "middle"}, {"axis", "ch"}, {"ptType", "node"}, {"cnt", "1"}});
        xml::write_start(out, "dgm:layoutNode", {{"name", "centre"}, {"styleLbl", "node1"}});
        xml::write_empty(out, "dgm:alg", {{"type", "tx"}});
        node_tail(out, row.geometry, SELF_PRES);
        // The spokes are the centre's children, so they sit inside its node.
        xml::write_start(out, "dgm:forEach", {{"name", "around"}, {"axis", "ch"}, {"ptType", "node"}});
        text_node(out, "spoke", "node1", row.geometry, ITEM_PRES);
        xml::write_end(out, "dgm:forEach");
        xml::write_end(out, "dgm:layoutNode");
        xml::write_end(out, "dgm:forEach");
    } else {
        xml::write_start(out, "dgm:forEach", {{"name", "items"}, {"axis", "ch"}, {"ptType", "node"}});
        // The Venn label differs so that its text comes out dark in the style and colour
        // definitions; the other kinds share light text on a solid accent.
        text_node(out, "item", layout == SmartArtLayout::Venn ? "venn" : "node1", row.geometry, ITEM_PRES);
        // The arrow is drawn from the sibling transition that follows an item, which is why the
        // data model writes such a point for each one.
        if (layout == SmartArtLayout::Process || layout == SmartArtLayout::Cycle) {
            xml::write_start(out, "dgm:forEach",
                             {{"name", "arrows"}, {"axis", "followSib"}, {"ptType", "sibTrans"}, {"cnt", "1"}});
            xml::write_start(out, "dgm:layoutNode", {{"name", "arrow"}, {"styleLbl", "connector"}});
            xml::write_start(out, "dgm:alg", {{"type", "conn"}});
            xml::write_empty(out, "dgm:param", {{"type", "dim"}, {"val", "2D"}});
            xml::write_end(out, "dgm:alg");
            node_tail(out, "rightArrow", SELF_PRES);
            xml::write_end(out, "dgm:layoutNode");
            xml::write_end(out, "dgm:forEach");
        }
        xml::write_end(out, "dgm:forEach");
    }
    xml::write_end(out, "dgm:layoutNode");
    xml::write_end(out, "dgm:layoutDef");
    return out;
}

std::string style_def_xml() {
    std::string out;
    header(out, "dgm:styleDef", "urn:microsoft.com/office/officeart/2005/8/quickstyle/simple1", false);
    val(out, "dgm:title", "Flat");
    val(out, "dgm:desc", "");
    xml::write_start(out, "dgm:catLst");
    xml::write_empty(out, "dgm:cat", {{"type", "simple"}, {"pri", "1000"}});
    xml::write_end(out, "dgm:catLst");
    // The same flat scene is written once for the whole definition and once inside each label.
    auto scene = [&] {
        xml::write_start(out, "dgm:scene3d");
        xml::write_empty(out, "a:camera", {{"prst", "orthographicFront"}});
        xml::write_empty(out, "a:lightRig", {{"rig", "threePt"}, {"dir", "t"}});
        xml::write_end(out, "dgm:scene3d");
    };
    scene();
    // The labels must cover the ones layout_def_xml puts on its nodes, and colors_def_xml keeps
    // the same three.
    for (std::string_view label : {"node1", "connector", "venn"}) {
        xml::write_start(out, "dgm:styleLbl", {{"name", label}});
        scene();
        xml::write_empty(out, "dgm:sp3d");
        xml::write_empty(out, "dgm:txPr");
        xml::write_start(out, "dgm:style");
        style_refs(out, label == "venn");
        xml::write_end(out, "dgm:style");
        xml::write_end(out, "dgm:styleLbl");
    }
    xml::write_end(out, "dgm:styleDef");
    return out;
}

std::string colors_def_xml(SmartArtColors colors) {
    const std::size_t index = static_cast<std::size_t>(colors);
    auto [id, category] = colors_def_id(index);
    std::string out;
    header(out, "dgm:colorsDef", id, false);
    val(out, "dgm:title", index >= 6 ? std::string("Colorful") : "Accent " + std::to_string(index + 1));
    val(out, "dgm:desc", "");
    xml::write_start(out, "dgm:catLst");
    xml::write_empty(out, "dgm:cat", {{"type", category}, {"pri", "1000"}});
    xml::write_end(out, "dgm:catLst");
    for (std::string_view label : {"node1", "connector", "venn"}) {
        xml::write_start(out, "dgm:styleLbl", {{"name", label}});
        // The colourful set lists six accents and cycles through them from node to node. A single
        // accent is listed once and repeated, and its number is the index plus one.
        if (index >= 6) {
            xml::write_start(out, "dgm:fillClrLst", {{"meth", "cycle"}});
            for (int n = 1; n <= 6; ++n)
                val(out, "a:schemeClr", "accent" + std::to_string(n));
        } else {
            xml::write_start(out, "dgm:fillClrLst", {{"meth", "repeat"}});
            val(out, "a:schemeClr", "accent" + std::to_string(index + 1));
        }
        xml::write_end(out, "dgm:fillClrLst");
        xml::write_start(out, "dgm:linClrLst", {{"meth", "repeat"}});
        val(out, "a:schemeClr", "lt1");
        xml::write_end(out, "dgm:linClrLst");
        xml::write_empty(out, "dgm:effectClrLst");
        xml::write_empty(out, "dgm:txLinClrLst");
        xml::write_start(out, "dgm:txFillClrLst", {{"meth", "repeat"}});
        // Matches the font colour that style_def_xml gives the same label: dark for Venn, light
        // for the others.
        val(out, "a:schemeClr", label == "venn" ? "tx1" : "lt1");
        xml::write_end(out, "dgm:txFillClrLst");
        xml::write_empty(out, "dgm:txEffectClrLst");
        xml::write_end(out, "dgm:styleLbl");
    }
    xml::write_end(out, "dgm:colorsDef");
    return out;
}

// Fills lines greedily with an estimated width of 0.55 of the font size per character. At size 10
// and width 60, "alpha beta" takes 55 and fits, while adding " gamma" would make 88, so that word
// starts line two. Text without words gives no lines.
std::vector<std::string> wrap_words(std::string_view text, std::size_t max_lines, float size, float width) {
    std::vector<std::string> lines;
    if (max_lines == 0)
        return lines;
    // Without a positive width and size there is nothing to measure against, so the words end up
    // on a single line.
    const bool limited = width > 0 && size > 0;
    std::string current;
    double running = 0;
    for (auto word : white_space_words(text)) {
        // The first word of a line is taken without a width test, so a word wider than the box
        // stands whole on its own line. Callers that care must test word widths themselves, as
        // drawing_xml does.
        const double ww = double(size) * double(char_count(word)) * 0.55;
        if (current.empty()) {
            current = std::string(word);
        } else {
            // The space before the word counts as a character. It is added before the test so that
            // the line is measured as it would be written; on a break the count starts again from
            // 0.
            running += double(size) * 0.55;
            if (limited && running + ww > width) {
                // The line just filled is the last one allowed, so the remaining words are dropped
                // without an ellipsis. With a limit of 1, the example above returns "alpha beta".
                if (lines.size() + 1 >= max_lines) {
                    lines.push_back(std::move(current));
                    return lines;
                }
                lines.push_back(std::move(current));
                current = std::string(word);
                running = 0;
            } else {
                current += ' ';
                current += word;
            }
        }
        running += ww;
    }
    if (!current.empty() && lines.size() < max_lines)
        lines.push_back(std::move(current));
    return lines;
}

namespace {

// The drawing area of a SmartArt outline, its centre and smaller side, and
// the outline's top-level items, which most layouts draw one shape each.
struct ShapeArea {
    double W = 0, H = 0;
    // Indexes into the spec's items, in outline order, so shape_lines can start there and find the
    // descendants that follow.
    std::vector<std::size_t> top; // the items at level 0
    std::size_t N = 0;
    // The layouts divide by this one, so an outline with no top-level item does not divide by
    // zero. Loops over shapes use N, which can be 0.
    double n = 1; // N, at least 1
    double M = 0, cx = 0, cy = 0;
};

ShapeArea shape_area(const SmartArtSpec& spec, double W, double H) {
    ShapeArea a;
    a.W = W, a.H = H;
    for (std::size_t i = 0; i < spec.items.size(); ++i)
        if (spec.items[i].level == 0)
            a.top.push_back(i);
    a.N = a.top.size();
    a.n = double(std::max<std::size_t>(a.N, 1));
    a.M = std::min(W, H), a.cx = W / 2, a.cy = H / 2;
    return a;
}

// Drawing coordinates grow downwards, so in the layouts -90 degrees is the top of a circle and
// rising angles run clockwise.
double art_rad(double deg) { return deg * PI / 180; }

// Boxes in rows and columns, as many columns as give the largest boxes.
void lay_out_basic_list(Builder& b, const ShapeArea& a) {
    const double W = a.W, H = a.H;
    const std::size_t N = a.N;
    std::size_t cols = 1;
    double best = -1;
    // Tries each column count and keeps the one with the widest box, limited by the width or by
    // the height at 3:2. For 4 items in 600 by 300 the candidates are 101.25, 202.5, 180 and 135,
    // so two columns win. On a tie the later, larger count is taken.
    for (std::size_t c = 1; c <= N; ++c) {
        double r = std::ceil(double(N) / double(c));
        double bc = std::min(0.9 * W / double(c), 1.35 * H / r);
        if (bc >= best) {
            best = bc;
            cols = c;
        }
    }
    const std::size_t rows = (N + cols - 1) / cols;
    // Gaps are a tenth of a box, so a row of boxes needs just under 1.1 box widths per column. The
    // factor 0.9 brings that to at most 0.99 of the area, and the grid stays inside it.
    const double bw = std::min(0.9 * W / double(cols), 0.9 * 1.5 * H / double(rows)), bh = bw / 1.5;
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t row = k / cols, col = k % cols;
        // The last row may be short and is centred by its own count: 5 items in 3 columns leave 2
        // there. Full rows use the column count.
        const std::size_t in_row = row + 1 < rows ? cols : N - row * cols;
        double x = (W - (bw * double(in_row) + 0.1 * bw * double(in_row - 1))) / 2 + 1.1 * bw * double(col);
        double y = (H - (bh * double(rows) + 0.1 * bh * double(rows - 1))) / 2 + 1.1 * bh * double(row);
        b.node("rect", x, y, bw, bh, k).lines = shape_lines(b.spec, a.top[k], true);
    }
}

// Boxes in a row with arrows between them.
void lay_out_process(Builder& b, const ShapeArea& a) {
    const double W = a.W, H = a.H, n = a.n;
    const std::size_t N = a.N;
    // The boxes and the gaps of 0.45 box between them fill the width exactly. With 3 boxes in 390
    // the divisor is 3.9, so a box is 100, a gap 45 and the step 145, and the last box ends at
    // 390.
    const double bw = W / ((n - 1) * 0.45 + n), bh = std::min(0.6 * bw, 0.9 * H), g = 0.45 * bw, p = bw + g;
    // One arrow fewer than boxes, each in the colour of the box before it. Subtracting the gap
    // from the next box's left edge gives the start of the gap, and the arrow is centred in it.
    for (std::size_t k = 1; k < N; ++k) {
        const double aw = 0.62 * g, ah = std::min(0.35 * bh, 0.7 * g);
        Sh& arrow = b.node("rightArrow", p * double(k) - g + (g - aw) / 2, H / 2 - ah / 2, aw, ah, k - 1);
        arrow.fill = {ShapeFill::Kind::AccentTint, 60000, arrow.fill.accent};
        arrow.line_fill.kind = ShapeFill::Kind::None;
    }
    for (std::size_t k = 0; k < N; ++k)
        b.node("roundRect", p * double(k), (H - bh) / 2, bw, bh, k).lines = shape_lines(b.spec, a.top[k], true);
}

// Circles round a ring with arrows between them when there is room.
void lay_out_cycle(Builder& b, const ShapeArea& a) {
    const double n = a.n, M = a.M, cx = a.cx, cy = a.cy;
    const std::size_t N = a.N;
    double s, R;
    // Sine of half the angle between neighbours, so 2 * R * q is the straight distance between two
    // adjacent centres.
    const double q = std::sin(art_rad(180 / n));
    // A lone circle has no neighbour to measure against, so it takes half the smaller side and
    // gets no arrows.
    if (N < 2) {
        s = 0.5 * M;
        R = (M - s) / 2;
    } else {
        const double s0 = 0.32 * M;
        s = s0;
        // Circle size and ring radius depend on each other: bigger circles force a smaller ring.
        // Four passes bring them close to agreement, with a circle at most about 0.62 of the
        // distance between centres. For 4 items in a side of 400 the size goes from 128 to about
        // 122.
        for (int i = 0; i < 4; ++i) {
            R = (M - s) / 2;
            s = std::min(s0, 2 * R * q * 0.62);
        }
        // Recomputed from the final size, so that circle and ring together exactly reach the edge
        // of the square.
        R = (M - s) / 2;
        // The arrow takes 60% of the free space between two circles. At 2 points or less it would
        // be too small to read, and the arrows are left out.
        const double al = (2 * R * q - s) * 0.6;
        if (al > 2)
            for (std::size_t j = 0; j < N; ++j) {
                const double ah = std::min(0.6 * al, 0.25 * s);
                // Halfway between circle j and the next one. For 4 items the first arrow sits at
                // -45 degrees, to the upper right.
                const double an = 180 / n + 360 * double(j) / n - 90;
                Sh& arrow = b.node("rightArrow", cx + R * std::cos(art_rad(an)) - al / 2,
                                   cy + R * std::sin(art_rad(an)) - ah / 2, al, ah, j);
                // Turns the arrow along the ring, at right angles to the radius. The arrow at -45
                // degrees is rotated by 45 and points down to the right, in the clockwise order of
                // the items.
                double r = std::fmod(an + 90, 360.0);
                arrow.rotation = float(r < 0 ? r + 360 : r);
                arrow.fill = {ShapeFill::Kind::AccentTint, 60000, arrow.fill.accent};
                arrow.line_fill.kind = ShapeFill::Kind::None;
            }
    }
    for (std::size_t k = 0; k < N; ++k) {
        const double bk = 360 * double(k) / n - 90;
        const double px = N == 1 ? cx : cx + R * std::cos(art_rad(bk)), py = N == 1 ? cy : cy + R * std::sin(art_rad(bk));
        b.node("ellipse", px - s / 2, py - s / 2, s, s, k, 0.15, 0.7).lines = shape_lines(b.spec, a.top[k], true);
    }
}

// A tree: each item centred over its leaves, a level a row, joined by
// elbow lines.
void lay_out_hierarchy(Builder& b, const ShapeArea& a) {
    const SmartArtSpec& spec = b.spec;
    const double W = a.W, H = a.H;
    const auto parents = spec.parents();
    const std::size_t count = spec.items.size();
    std::vector<std::vector<std::size_t>> children(count);
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < parents.size() && parents[i])
            children[*parents[i]].push_back(i);
        else
            roots.push_back(i);
    }
    std::vector<double> leaves(count, 1);
    // Runs backwards because a child comes after its parent in the outline, so the children's
    // counts are final when the parent adds them up. An item without children keeps its count of
    // 1.
    for (std::size_t i = count; i-- > 0;)
        if (!children[i].empty()) {
            double sum = 0;
            for (auto c : children[i])
                sum += leaves[c];
            leaves[i] = sum;
        }
    double L = 0;
    std::uint8_t deepest = 0;
    for (auto r : roots)
        L += leaves[r];
    for (const auto& it : spec.items)
        deepest = std::max(deepest, it.level);
    // One column per leaf and one row per level. A root over a leaf and a branch with 3 leaves has
    // 4 columns, each 100 wide in an area of 400. The lower limit on L guards the division.
    const double cw = W / std::max(L, 1.0), rh = H / (double(deepest) + 1);
    // The box is limited by both column and row, so neighbours never touch, and t centres it in
    // its row. With columns and rows of 100 it is 88 by 62 and t is 19.
    const double nw = std::min(0.88 * cw, 0.62 * 1.8 * rh), nh = std::min(0.62 * rh, 0.8 * nw), t = (rh - nh) / 2;
    std::vector<double> left(count, 0);
    double cursor = 0;
    for (auto r : roots) {
        left[r] = cursor;
        cursor += cw * leaves[r];
    }
    // Runs forwards, the reverse of the leaf count: a parent's left edge must be known before it
    // is shared out. Its children split its span from left to right by their leaf counts.
    for (std::size_t i = 0; i < count; ++i) {
        double c = left[i];
        for (auto ch : children[i]) {
            left[ch] = c;
            c += cw * leaves[ch];
        }
    }
    // The middle of the item's span of columns, which centres a parent over its leaves, not over
    // its direct children.
    auto centre = [&](std::size_t i) { return left[i] + cw * leaves[i] / 2; };
    for (std::size_t i = 0; i < count; ++i) {
        if (children[i].empty())
            continue;
        // From the bottom of the parent to the top of the first child's row, with the horizontal
        // bar halfway between.
        const double y1 = t + nh + rh * spec.items[i].level, y2 = t + rh * spec.items[children[i][0]].level;
        const double ym = (y1 + y2) / 2;
        b.line(centre(i), y1, centre(i), ym, i);
        // Starting from the parent's own centre makes the bar reach the parent's stub even when
        // the children lie to one side of it.
        double lo = centre(i), hi = centre(i);
        for (auto ch : children[i]) {
            lo = std::min(lo, centre(ch));
            hi = std::max(hi, centre(ch));
        }
        // A single child has the same centre as its parent, so no bar is needed and the two
        // vertical pieces meet.
        if (hi - lo > 0.5)
            b.line(lo, ym, hi, ym, i);
        for (auto ch : children[i])
            b.line(centre(ch), ym, centre(ch), y2, i);
    }
    // The boxes come after the lines so that they cover the line ends. Each item has its own box,
    // so the descendants' texts are not repeated in it.
    for (std::size_t i = 0; i < count; ++i)
        b.node("roundRect", centre(i) - nw / 2, t + rh * spec.items[i].level, nw, nh, i).lines =
            shape_lines(spec, i, false);
}

// A triangle on top of trapezoids that widen downwards.
void lay_out_pyramid(Builder& b, const ShapeArea& a) {
    const double W = a.W, H = a.H, n = a.n;
    const std::size_t N = a.N;
    // The base is at most 1.3 times the height, so a wide area does not flatten the pyramid.
    const double pw = std::min(W, 1.3 * H), x0 = (W - pw) / 2, bh = H / n;
    for (std::size_t k = 0; k < N; ++k) {
        if (k == 0) {
            const double tw = pw / n, x = x0 + (pw - tw) / 2;
            Sh& s = b.node("triangle", x, 0, tw, bh, 0);
            // The tip is too narrow for text, so the text box lies in the lower part, from 40% to
            // 96% of the height.
            s.text_x = float(x + 0.22 * tw);
            s.text_y = float(0.4 * bh);
            s.text_w = float(0.56 * tw);
            s.text_h = float(0.56 * bh);
            s.lines = shape_lines(b.spec, a.top[0], true);
            continue;
        }
        // The top edge equals the bottom edge of the level above and widths grow evenly, so the
        // sides form straight lines through all levels.
        const double an = pw * double(k) / n, bb = pw * double(k + 1) / n;
        const double x = x0 + (pw - bb) / 2, y = bh * double(k);
        Sh& s = b.node("trapezoid", x, y, bb, bh, k);
        // The preset wants the slant on one side as a share of the shape's shorter side, in units
        // of 1/100000. With a top of 100, a bottom of 200 and a height of 100 that is 50 / 100, so
        // 50000. The floor of 0.01 keeps the division defined.
        double adj = std::trunc((bb - an) / 2 / std::max(std::min(bb, bh), 0.01) * 100000);
        s.adjust = static_cast<std::int64_t>(std::clamp(adj, 0.0, 10'000'000.0));
        // Text uses 80% of the level's mean width, so that it mostly clears the slanted sides.
        const double tb = 0.8 * (an + bb) / 2;
        s.text_x = float(W / 2 - tb / 2);
        s.text_y = float(y + 0.08 * bh);
        s.text_w = float(tb);
        s.text_h = float(0.84 * bh);
        s.lines = shape_lines(b.spec, a.top[k], true);
    }
}

// The first item in a centre circle, its children on spokes round it.
void lay_out_radial(Builder& b, const ShapeArea& a) {
    const SmartArtSpec& spec = b.spec;
    const double M = a.M, cx = a.cx, cy = a.cy;
    const auto parents = spec.parents();
    std::vector<std::size_t> spokes;
    // Items without a parent become spokes as well as the first item's children, so further
    // top-level items stay visible. Anything deeper appears as a bulleted line in its spoke.
    for (std::size_t i = 1; i < spec.items.size(); ++i)
        if (!(i < parents.size() && parents[i]) || *parents[i] == 0)
            spokes.push_back(i);
    if (spokes.empty()) {
        const double s = 0.5 * M;
        b.node("ellipse", cx - s / 2, cy - s / 2, s, s, std::nullopt, 0.15, 0.7).lines = shape_lines(spec, 0, false);
        return;
    }
    const double m = double(spokes.size());
    // A single spoke would give sin(180), practically 0, and a circle of no size, so 1 stands in
    // for it.
    const double q = spokes.size() == 1 ? 1 : std::sin(art_rad(180 / m));
    const double s0 = 0.24 * M;
    double s = s0;
    // The same back-and-forth as in the cycle: a spoke is at most 0.24 of the side and 0.85 of the
    // distance to its neighbour, and M - s is twice the ring radius.
    for (int i = 0; i < 4; ++i)
        s = std::min(s0, q * (M - s) * 0.85);
    const double R = (M - s) / 2;
    // The centre circle stops 0.03 * M short of the spokes and is at most 0.36 * M. With 4 spokes
    // and M at 400, R is 152 and s is 96, so the room is 184 and the limit of 144 applies. The
    // floor keeps it visible when the room runs out.
    const double c = std::max(std::min(0.36 * M, 2 * (R - s / 2 - 0.03 * M)), 0.05 * M);
    auto angle = [&](std::size_t j) { return 360 * double(j) / m - 90; };
    // The lines run from centre to centre and are added first, so the circles painted later hide
    // the parts inside them.
    for (std::size_t j = 0; j < spokes.size(); ++j)
        b.line(cx, cy, cx + R * std::cos(art_rad(angle(j))), cy + R * std::sin(art_rad(angle(j))), std::nullopt);
    b.node("ellipse", cx - c / 2, cy - c / 2, c, c, std::nullopt, 0.15, 0.7).lines = shape_lines(spec, 0, false);
    for (std::size_t j = 0; j < spokes.size(); ++j) {
        const double px = cx + R * std::cos(art_rad(angle(j))), py = cy + R * std::sin(art_rad(angle(j)));
        // The colour index starts at 1 because the centre already has the first accent; in the
        // colourful scheme the first spoke gets accent 2.
        b.node("ellipse", px - s / 2, py - s / 2, s, s, j + 1, 0.15, 0.7).lines = shape_lines(spec, spokes[j], true);
    }
}

// Squares in a grid as near square as the count allows.
void lay_out_matrix(Builder& b, const ShapeArea& a) {
    const double W = a.W, H = a.H, n = a.n;
    const std::size_t N = a.N;
    std::size_t cols = 1;
    // Finds the smallest square grid that holds the items: 5 items need 3 columns, and rounding up
    // then gives 2 rows.
    while (double(cols * cols) < n)
        ++cols;
    const std::size_t rows = static_cast<std::size_t>(std::ceil(n / double(cols)));
    // Cells are square, and a box fills 96% of its cell, leaving 2% on each side. A short last row
    // starts at the left, unlike in the basic list.
    const double e = std::min(W / double(cols), H / double(rows)), s = 0.96 * e;
    for (std::size_t k = 0; k < N; ++k) {
        const double x = 0.02 * e + (W - e * double(cols)) / 2 + e * double(k % cols);
        const double y = 0.02 * e + (H - e * double(rows)) / 2 + e * double(k / cols);
        Sh& sh = b.node("roundRect", x, y, s, s, k);
        sh.text_x = float(x + 0.1 * s);
        sh.text_y = float(y + 0.1 * s);
        sh.text_w = sh.text_h = float(0.8 * s);
        sh.lines = shape_lines(b.spec, a.top[k], true);
    }
}

// Overlapping circles round the centre: tinted fills, then outlines, then
// the texts pushed outwards.
void lay_out_venn(Builder& b, const ShapeArea& a) {
    const double n = a.n, M = a.M, cx = a.cx, cy = a.cy;
    const std::size_t N = a.N;
    // Distance of the circles from the middle, in radii. It puts neighbours 1.5 radii apart, less
    // than the 2 at which they would merely touch, so they overlap. For 3 circles it is about
    // 0.87, and a single one stays in the middle.
    const double X = N < 2 ? 0 : std::max(0.75 / std::sin(art_rad(180 / n)), 0.6);
    // Chosen so that r + d is half the smaller side and the figure just reaches the edge: 3
    // circles in 400 give about 107 and 93. Two circles start at the left, so they lie side by
    // side; other counts start at the top.
    const double r = M / (2 * (X + 1)), d = X * r, a0 = N == 2 ? 180 : -90;
    auto at = [&](std::size_t k) {
        const double an = a0 + 360 * double(k) / n;
        return std::pair<double, double>{cx + d * std::cos(art_rad(an)), cy + d * std::sin(art_rad(an))};
    };
    // The fills go first, for all circles, because a later fill would otherwise cover part of an
    // earlier outline. They are tinted and 60% opaque, so the overlaps show.
    for (std::size_t k = 0; k < N; ++k) {
        auto [px, py] = at(k);
        Sh& s = b.node("ellipse", px - r, py - r, 2 * r, 2 * r, k);
        s.fill = {ShapeFill::Kind::AccentTint, 40000, s.fill.accent};
        s.alpha_on = true;
        s.alpha = 60000;
        s.line_fill.kind = ShapeFill::Kind::None;
    }
    for (std::size_t k = 0; k < N; ++k) {
        auto [px, py] = at(k);
        Sh& s = b.node("ellipse", px - r, py - r, 2 * r, 2 * r, k);
        s.fill.kind = ShapeFill::Kind::None;
        // Changing just the kind of the fill left its accent in place, so the outline can still
        // take it from there.
        s.line_fill = {ShapeFill::Kind::Accent, 0, s.fill.accent};
        s.line_width = 1.5f;
    }
    for (std::size_t k = 0; k < N; ++k) {
        auto [px, py] = at(k);
        // Moves the text 0.35 of a radius further out, away from the overlap. A single circle has
        // no outward direction and keeps its text in the middle.
        if (N > 1) {
            const double an = a0 + 360 * double(k) / n;
            px += 0.35 * r * std::cos(art_rad(an));
            py += 0.35 * r * std::sin(art_rad(an));
        }
        // An invisible rectangle carries the text, and the two circles under it have no lines, so
        // the text is written once. It is dark because the fills are pale.
        Sh& s = b.node("rect", px - 0.55 * r, py - 0.4 * r, 1.1 * r, 0.8 * r, k);
        s.fill.kind = ShapeFill::Kind::None;
        s.line_fill.kind = ShapeFill::Kind::None;
        s.dark_text = true;
        s.lines = shape_lines(b.spec, a.top[k], true);
    }
}

} // namespace

// Works in points and limits each side to 0 to 20000; a size that is not finite counts as 0. A
// side under 1 or an empty outline gives no shapes, so the layouts can rely on at least one item
// and a usable area.
std::vector<Sh> layout_shapes(const SmartArtSpec& spec, float width, float height) {
    const double W = std::isfinite(width) ? std::clamp<double>(width, 0, 20000) : 0;
    const double H = std::isfinite(height) ? std::clamp<double>(height, 0, 20000) : 0;
    Builder b{spec, {}};
    if (W < 1 || H < 1 || spec.items.empty())
        return {};
    const ShapeArea a = shape_area(spec, W, H);
    switch (spec.layout) {
    case SmartArtLayout::BasicList: lay_out_basic_list(b, a); break;
    case SmartArtLayout::Process: lay_out_process(b, a); break;
    case SmartArtLayout::Cycle: lay_out_cycle(b, a); break;
    case SmartArtLayout::Hierarchy: lay_out_hierarchy(b, a); break;
    case SmartArtLayout::Pyramid: lay_out_pyramid(b, a); break;
    case SmartArtLayout::Radial: lay_out_radial(b, a); break;
    case SmartArtLayout::Matrix: lay_out_matrix(b, a); break;
    case SmartArtLayout::Venn: lay_out_venn(b, a); break;
    }
    // A member is not moved out by a plain return, so the explicit move saves copying the shapes.
    return std::move(b.out);
}

std::string drawing_xml(const SmartArtSpec& spec, float width, float height) {
    const auto shapes = layout_shapes(spec, width, height);
    // Descendant lines use 80% of the main size, rounded to the nearest half point: 24 gives 19.2
    // and so 19.
    auto sub_of = [](double f) { return std::round(0.8 * f * 2) / 2; };
    double f = 24;
    if (!shapes.empty())
        for (;;) {
            // One size serves the whole drawing, so the fullest shape decides. It starts at 24 and
            // drops by half a point until the text of every shape fits; shapes without text are
            // skipped.
            bool fits = true;
            const double fs = sub_of(f);
            for (const auto& s : shapes) {
                if (s.lines.empty())
                    continue;
                double used = 0;
                for (const auto& l : s.lines) {
                    const double z = l.sub ? fs : f;
                    // wrap_words does not split a word, so a single one wider than the box means
                    // that the size is too large, however much height is left.
                    for (auto w : white_space_words(l.text))
                        if (0.55 * z * double(char_count(w)) > s.text_w)
                            fits = false;
                    if (!fits)
                        break;
                    auto wrapped = wrap_words(l.text, 10000, float(z), s.text_w);
                    // A line of text takes 1.2 times its size, and an item without words still
                    // takes one, because its empty paragraph is written too.
                    used += 1.2 * z * double(std::max<std::size_t>(wrapped.size(), 1));
                }
                if (!fits || used > s.text_h) {
                    fits = false;
                    break;
                }
            }
            if (fits)
                break;
            f -= 0.5;
            // Below this the text would be unreadable, so 5 is used even if it does not fit, which
            // also guarantees that the loop ends.
            if (f <= 5) {
                f = 5;
                break;
            }
        }
    const double fs = sub_of(f);
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "dsp:drawing", {{"xmlns:dgm", DGM}, {"xmlns:dsp", DSP}, {"xmlns:a", A}});
    xml::write_start(out, "dsp:spTree");
    xml::write_start(out, "dsp:nvGrpSpPr");
    xml::write_empty(out, "dsp:cNvPr", {{"id", "0"}, {"name", ""}});
    xml::write_empty(out, "dsp:cNvGrpSpPr");
    xml::write_end(out, "dsp:nvGrpSpPr");
    xml::write_empty(out, "dsp:grpSpPr");
    auto num = [](std::int64_t v) { return std::to_string(v); };
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const Sh& s = shapes[k];
        // Starts at 65536 to stay clear of the data model's ids, which grow by four per item and
        // remain below it for up to 16383 items.
        xml::write_start(out, "dsp:sp", {{"modelId", model_id(65536 + k)}});
        xml::write_start(out, "dsp:nvSpPr");
        xml::write_empty(out, "dsp:cNvPr", {{"id", "0"}, {"name", ""}});
        xml::write_empty(out, "dsp:cNvSpPr");
        xml::write_end(out, "dsp:nvSpPr");
        xml::write_start(out, "dsp:spPr");
        std::vector<std::pair<std::string, std::string>> xa;
        if (s.rotation != 0) {
            // Rotation is written in 60000ths of a degree and brought into 0 to 360 first: 45
            // degrees gives 2700000.
            double r = std::fmod(double(s.rotation), 360.0);
            if (r < 0)
                r += 360;
            xa.emplace_back("rot", num(std::llround(60000 * r)));
        }
        if (s.flip_h)
            xa.emplace_back("flipH", "1");
        // The writer takes attributes in its own type, so the list is built once xa is complete;
        // xa keeps the strings until the element is written.
        std::vector<xml::Attr> xattrs;
        for (const auto& [k2, v] : xa)
            xattrs.emplace_back(k2, v);
        xml::write_start(out, "a:xfrm", xml::Attrs(xattrs));
        xml::write_empty(out, "a:off", {{"x", num(emu_len(s.x))}, {"y", num(emu_len(s.y))}});
        xml::write_empty(out, "a:ext", {{"cx", num(emu_size(s.w))}, {"cy", num(emu_size(s.h))}});
        xml::write_end(out, "a:xfrm");
        xml::write_start(out, "a:prstGeom", {{"prst", s.geometry}});
        if (s.adjust) {
            xml::write_start(out, "a:avLst");
            xml::write_empty(out, "a:gd", {{"name", "adj"}, {"fmla", "val " + num(*s.adjust)}});
            xml::write_end(out, "a:avLst");
        } else {
            xml::write_empty(out, "a:avLst");
        }
        xml::write_end(out, "a:prstGeom");
        write_fill(out, s.fill, s.alpha_on, s.alpha);
        // No outline has to be written out as an empty one. Leaving the element away would let the
        // line reference from style_refs supply an outline, for example round the arrows.
        if (s.line_fill.kind != ShapeFill::Kind::None && s.line_width > 0) {
            xml::write_start(out, "a:ln", {{"w", num(emu_size(s.line_width))}});
            write_fill(out, s.line_fill, false, 0);
        } else {
            xml::write_start(out, "a:ln");
            xml::write_empty(out, "a:noFill");
        }
        xml::write_end(out, "a:ln");
        xml::write_end(out, "dsp:spPr");
        xml::write_start(out, "dsp:style");
        style_refs(out, s.dark_text);
        xml::write_end(out, "dsp:style");
        // Arrows and connecting lines have no text and so get neither a body nor a text rectangle.
        if (!s.lines.empty()) {
            xml::write_start(out, "dsp:txBody");
            // The insets are zero because the text rectangle already leaves the margin, and the
            // fitting above measured against its full width. For the same reason automatic fitting
            // is turned off.
            xml::write_start(out, "a:bodyPr", {{"spcFirstLastPara", "0"}, {"vert", "horz"}, {"wrap", "square"},
                                                {"lIns", "0"}, {"tIns", "0"}, {"rIns", "0"}, {"bIns", "0"},
                                                {"numCol", "1"}, {"spcCol", "0"}, {"anchor", "ctr"}, {"anchorCtr", "0"}});
            xml::write_empty(out, "a:noAutofit");
            xml::write_end(out, "a:bodyPr");
            xml::write_empty(out, "a:lstStyle");
            for (const auto& l : s.lines) {
                // Font sizes are in hundredths of a point, so 19 becomes 1900.
                const std::string sz = num(std::llround(100 * (l.sub ? fs : f)));
                xml::write_start(out, "a:p");
                // Main lines are centred and descendants set to the left. Bullets are off because
                // shape_lines has already put the bullet into the text.
                xml::write_start(out, "a:pPr", {{"lvl", l.sub ? "1" : "0"}, {"algn", l.sub ? "l" : "ctr"}});
                xml::write_empty(out, "a:buNone");
                xml::write_end(out, "a:pPr");
                // An empty item keeps its paragraph and size, so it takes up the height the
                // fitting counted for it.
                if (l.text.empty()) {
                    xml::write_empty(out, "a:endParaRPr", {{"lang", "en-US"}, {"sz", sz}});
                } else {
                    xml::write_start(out, "a:r");
                    xml::write_start(out, "a:rPr", {{"lang", "en-US"}, {"sz", sz}});
                    xml::write_start(out, "a:solidFill");
                    val(out, "a:schemeClr", s.dark_text ? "tx1" : "lt1");
                    xml::write_end(out, "a:solidFill");
                    xml::write_end(out, "a:rPr");
                    xml::write_text_element(out, "a:t", {}, l.text);
                    xml::write_end(out, "a:r");
                }
                xml::write_end(out, "a:p");
            }
            xml::write_end(out, "dsp:txBody");
            // The text has its own rectangle, apart from the shape's, which is how the triangle's
            // text can sit low and the trapezoid's clear of the slanted sides.
            xml::write_start(out, "dsp:txXfrm");
            xml::write_empty(out, "a:off", {{"x", num(emu_len(s.text_x))}, {"y", num(emu_len(s.text_y))}});
            xml::write_empty(out, "a:ext", {{"cx", num(emu_size(s.text_w))}, {"cy", num(emu_size(s.text_h))}});
            xml::write_end(out, "dsp:txXfrm");
        }
        xml::write_end(out, "dsp:sp");
    }
    xml::write_end(out, "dsp:spTree");
    xml::write_end(out, "dsp:drawing");
    return out;
}

// Writes the drawing part and reads it back through the reader for drawings, so what is shown
// comes from the same XML that drawing_xml produces. If that XML does not parse, the result is
// empty.
std::vector<scribola_doc::graphic::GraphicItem> smart_art_items(const SmartArtSpec& spec,
                                                                const std::vector<scribola_doc::props::Rgb>& theme,
                                                                float width, float height) {
    auto root = xml::parse(drawing_xml(spec, width, height));
    if (!root)
        return {};
    return read::drawing_shape_items(*root, theme, {}, width, height);
}

} // namespace scribola_docx::smart_art
