// The editable form of a diagram frame: kept only when our own data part
// writer gives back the very part it was read from.
#include "read/drawing.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/smart_art.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::smart_art::SmartArtColors;
using scribola_doc::smart_art::SmartArtLayout;
using scribola_doc::smart_art::SmartArtSpec;

// Joins the text nodes directly under the element; text inside nested elements is not taken.
std::string node_text(const El& t) {
    std::string out;
    for (const auto& c : t.children)
        if (const std::string* s = c.text())
            out += *s;
    return out;
}

} // namespace

// Tells a point without a text body or paragraph (no value) from one whose paragraph has no text
// runs (an empty string). The caller refuses the first and accepts the second as an empty item.
std::optional<std::string> smart_art_point_text(const El& point) {
    const El* t = point.child("dgm:t");
    const El* p = t ? t->child("a:p") : nullptr;
    if (!p)
        return std::nullopt;
    std::string text;
    for (const El* r : p->elements()) {
        if (r->name != "a:r")
            continue;
        const El* at = r->child("a:t");
        if (!at)
            continue;
        text += node_text(*at);
    }
    return text;
}

// Gathers a spec from the data model in steps and gives up at the first thing it cannot place.
// What passes is still a candidate until the comparison at the end, which writes the spec out
// again and sets it against the source tree.
std::optional<SmartArtSpec> smart_art_spec_of(const El& root) {
    const El* pts = root.child("dgm:ptLst");
    if (!pts)
        return std::nullopt;
    const El* doc = nullptr;
    for (const El* p : pts->elements())
        if (p->name == "dgm:pt" && p->attr("type").value_or("") == "doc") {
            doc = p;
            break;
        }
    const El* pr = doc ? doc->child("dgm:prSet") : nullptr;
    if (!pr)
        return std::nullopt;
    SmartArtSpec spec;
    auto lo = pr->attr("loTypeId");
    if (!lo)
        return std::nullopt;
    bool found = false;
    // The index is cast straight to the enum, so this bound has to follow the layouts that
    // layout_type_id knows; the colour loop below depends on its bound in the same way.
    for (std::size_t i = 0; i < 8 && !found; ++i)
        if (*lo == scribola_docx::smart_art::layout_type_id(static_cast<SmartArtLayout>(i))) {
            spec.layout = static_cast<SmartArtLayout>(i);
            found = true;
        }
    if (!found)
        return std::nullopt;
    // A missing colour id keeps the spec's default, while an id that matches none of the known
    // ones refuses the diagram.
    if (auto cs = pr->attr("csTypeId")) {
        found = false;
        for (std::size_t i = 0; i < 7 && !found; ++i)
            if (*cs == scribola_docx::smart_art::colors_def_id(i).first) {
                spec.colors = static_cast<SmartArtColors>(i);
                found = true;
            }
        if (!found)
            return std::nullopt;
    }
    // The relationship id is not part of the spec, but data_model_xml needs it to write the same
    // tree.
    const El* ext = root.find("dsp:dataModelExt");
    auto rel_id = ext ? ext->attr("relId") : std::nullopt;
    if (!rel_id)
        return std::nullopt;
    auto doc_id = doc->attr("modelId");
    if (!doc_id)
        return std::nullopt;
    // Points of the default kind; a diagram of more than 100 is none of ours.
    const std::vector<const El*> nodes = untyped_children(pts->children, "dgm:pt", 101);
    if (nodes.size() > 100)
        return std::nullopt;
    // A level stays unset until a connection names its node as the destination. Nodes still unset
    // at the end refuse the diagram.
    std::vector<std::optional<std::uint8_t>> levels(nodes.size());
    auto index_of = [&](std::string_view id) -> std::optional<std::size_t> {
        // The second test keeps an empty id from matching a node that has no modelId.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->attr("modelId").value_or("") == id && nodes[i]->attr("modelId"))
                return i;
        return std::nullopt;
    };
    if (const El* cxns = root.child("dgm:cxnLst")) {
        std::size_t seen = 0;
        for (const El* c : cxns->elements()) {
            if (c->name != "dgm:cxn")
                continue;
            if (++seen > 100)
                break;
            auto dest = index_of(c->attr("destId").value_or(""));
            auto src = c->attr("srcId");
            if (!dest || !src)
                return std::nullopt;
            if (*src == *doc_id) {
                levels[*dest] = 0;
                continue;
            }
            auto from = index_of(*src);
            // A parent must have its level before its children are connected. The links document
            // to A, then A to B give levels 0 and 1; in the reverse order B finds no level on A
            // and the diagram is refused. The test for 255 keeps the 8-bit level from wrapping to
            // 0.
            if (!from || !levels[*from] || *levels[*from] == 255)
                return std::nullopt;
            levels[*dest] = static_cast<std::uint8_t>(*levels[*from] + 1);
        }
    }
    // Items follow the order of the point list, not that of the connections.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto text = smart_art_point_text(*nodes[i]);
        if (!text || !levels[i])
            return std::nullopt;
        spec.items.push_back({std::move(*text), *levels[i]});
    }
    // Sanitizing comes before the comparison, so a spec it changes has to match the source in its
    // changed form.
    spec = std::move(spec).sanitized();
    auto again = xml::parse(scribola_docx::smart_art::data_model_xml(spec, *rel_id));
    if (!again || !tree_eq(*again, root, 0))
        return std::nullopt;
    return spec;
}

} // namespace scribola_docx::read
