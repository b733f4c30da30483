// The package's properties: the core ones into the document's record, a few
// extended ones kept as text for the writer, the custom ones as a list.
#include "core_base/text.hpp"
#include "read/parts.hpp"
#include "scribola_docx/bibliography.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

constexpr std::string_view CORE_REL = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// The limit counts property elements looked at, not entries kept, so a long run of nameless or
// empty ones also ends the scan.
constexpr std::size_t MAX_CUSTOM = 10'000;
constexpr std::size_t MAX_KEPT_VALUE = 2048;

// An absent part and one that does not parse give the same empty result, without a warning. The
// callers then leave the fields they would have filled as they were.
std::optional<El> parse_part(const ReadCtx& ctx, std::string_view name) {
    auto text = part_text(ctx, name);
    if (!text)
        return std::nullopt;
    auto root = xml::parse(*text);
    if (!root)
        return std::nullopt;
    return std::move(*root);
}

void read_core(ReadCtx& ctx, const Rels& top) {
    const Rel* rel = find_rel_any(top, CORE_REL);
    // With no relationship to follow, the customary part name is tried. The extended and custom
    // properties have no such fallback and are skipped without a relationship.
    auto root = parse_part(ctx, rel ? std::string_view(rel->target) : "docProps/core.xml");
    if (!root)
        return;
    auto& core = ctx.doc.core.mut();
    // Elements are taken in file order and assigned, so when a name occurs twice the later value
    // wins.
    for (const El* e : root->elements()) {
        std::string text = e->text();
        std::string value(core_base::text::trim_white_space(text));
        const std::string& n = e->name;
        if (n == "cp:revision") {
            auto v = xml::parse_number(value);
            // The revision is forced into 32 unsigned bits before the cast: -3 becomes 0,
            // 5000000000 becomes 4294967295, and text that is no number gives 0.
            core.revision = v ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(*v, 0, UINT32_MAX)) : 0;
            continue;
        }
        std::string* field = n == "dc:title"             ? &core.title
                             : n == "dc:subject"         ? &core.subject
                             : n == "dc:creator"         ? &core.creator
                             : n == "cp:keywords"        ? &core.keywords
                             : n == "dc:description"     ? &core.description
                             : n == "cp:category"        ? &core.category
                             : n == "cp:lastModifiedBy"  ? &core.last_modified_by
                             : n == "dcterms:created"    ? &core.created
                             : n == "dcterms:modified"   ? &core.modified
                                                         : nullptr;
        if (field)
            *field = std::move(value);
    }
}

// Builds one text block with a line per kept property: local name, tab, value, newline. ScaleCrop
// holding false becomes "ScaleCrop", a tab, "false" and a newline.
void read_extended(ReadCtx& ctx, const Rels& top) {
    const Rel* rel = find_rel_any(top, "extended-properties");
    if (!rel)
        return;
    auto root = parse_part(ctx, rel->target);
    if (!root)
        return;
    static constexpr std::string_view kept[] = {"Template",      "Manager",       "Company",
                                                "ScaleCrop",     "SharedDoc",     "HyperlinkBase",
                                                "LinksUpToDate", "HyperlinksChanged"};
    std::string lines;
    for (const El* e : root->elements()) {
        std::string_view local = e->local();
        if (std::find(std::begin(kept), std::end(kept), local) == std::end(kept))
            continue;
        std::string text = e->text();
        // Tab and newline are the separators of the block, so a value holding either would break
        // its lines apart. Such a value is dropped whole, as is one over 2048 bytes; neither is
        // cut short.
        if (text.size() > MAX_KEPT_VALUE || text.find_first_of("\t\n") != std::string::npos)
            continue;
        lines.append(local).append("\t").append(text).append("\n");
    }
    // The entry is made only when something was kept, so its absence means there was nothing to
    // keep.
    if (!lines.empty())
        ctx.doc.passthrough["scribola:app.kept"] = scribola_doc::Bytes(std::vector<std::uint8_t>(lines.begin(), lines.end()));
}

// Recursive serializer. Past 256 levels a subtree is left out, which bounds the stack use; the
// enclosing elements are still closed, so the result stays well formed.
void write_raw(std::string& out, const El& e, std::size_t depth) {
    if (depth >= 256)
        return;
    out += "<" + e.name;
    for (const auto& [k, v] : e.attrs) {
        // Namespace declarations are left out, the default one as well as the prefixed ones. The
        // fragment keeps its prefixes, so it can only be parsed again inside markup that declares
        // them.
        if (k.starts_with("xmlns"))
            continue;
        out += " " + k + "=\"";
        xml::escape_to(out, v);
        out += "\"";
    }
    if (e.children.empty()) {
        out += "/>";
        return;
    }
    out += ">";
    for (const auto& c : e.children) {
        if (const El* child = c.element())
            write_raw(out, *child, depth + 1);
        else
            xml::escape_to(out, *c.text());
    }
    out += "</" + e.name + ">";
}

} // namespace

std::string raw_value_xml(const El& e) {
    std::string out;
    write_raw(out, e, 0);
    return out;
}

// A simple value is stored as its type name and text: an i4 element holding 7 gives the type "i4"
// and the value "7". Any other kind, such as a vector, is stored under the type "raw" with its
// markup, so its inner structure is not lost.
std::vector<scribola_doc::CustomProp> read_custom_props(const El& root) {
    static constexpr std::string_view typed[] = {"lpwstr", "lpstr", "bstr", "int",  "i1",       "i2",
                                                 "i4",     "i8",    "uint", "ui1",  "ui2",      "ui4",
                                                 "ui8",    "r4",    "r8",   "cy",   "bool",     "date",
                                                 "filetime", "error", "clsid", "decimal"};
    std::vector<scribola_doc::CustomProp> out;
    std::size_t seen = 0;
    for (const El* p : root.elements()) {
        if (p->local() != "property")
            continue;
        if (++seen > MAX_CUSTOM)
            break;
        auto name = p->attr("name");
        auto values = p->elements();
        if (!name || name->empty() || values.empty())
            continue;
        // Only the first child element counts as the value; further ones are ignored.
        const El& value = *values.front();
        std::string_view local = value.local();
        if (std::find(std::begin(typed), std::end(typed), local) != std::end(typed))
            out.push_back({std::string(*name), std::string(local), value.text()});
        else
            out.push_back({std::string(*name), "raw", raw_value_xml(value)});
    }
    return out;
}

void read_bibliography_parts(ReadCtx& ctx, const Rels& top, const Rels& rels) {
    constexpr std::size_t MAX_CANDIDATES = 64;
    std::vector<std::string> candidates;
    // The package's own relationships come before the document's, and a target named in both is
    // listed once. The order matters later, because the first bibliography style found is the one
    // kept.
    for (const Rels* table : {&top, &rels})
        for (const auto& r : *table)
            if (!r.external && util::names_match(r.type, std::string(REL_BASE) + "customXml") &&
                candidates.size() < MAX_CANDIDATES &&
                std::find(candidates.begin(), candidates.end(), r.target) == candidates.end())
                candidates.push_back(r.target);
    // Parts under the customary names item1 to item16 are added even when no relationship names
    // them, as long as the candidate list has room.
    for (int i = 1; i <= 16 && candidates.size() < MAX_CANDIDATES; ++i) {
        std::string name = "customXml/item" + std::to_string(i) + ".xml";
        if (package::find_part_ci(*ctx.parts, name) &&
            std::find(candidates.begin(), candidates.end(), name) == candidates.end())
            candidates.push_back(std::move(name));
    }
    // One record of seen sources serves all candidates, so the list reader is told what earlier
    // parts already gave.
    bibliography::SeenSources seen;
    for (const auto& name : candidates) {
        if (ctx.doc.sources.size() >= bibliography::MAX_SOURCES)
            break;
        auto text = part_text(ctx, name);
        if (!text)
            continue;
        auto root = xml::parse(*text);
        if (!root) {
            warn_unreadable("customXml bibliography", root.error());
            continue;
        }
        // Custom XML parts can hold any kind of data, so another root element is normal and passes
        // without a warning.
        if (root->local() != "Sources")
            continue;
        // The reader gets only the room that is left. The check at the top of the loop guarantees
        // the subtraction does not wrap below zero.
        auto list = bibliography::read_source_list(*root, seen, bibliography::MAX_SOURCES - ctx.doc.sources.size());
        for (auto& s : list.sources)
            ctx.doc.sources.push_back(std::move(s));
        auto& settings = ctx.doc.settings.mut();
        if (list.style && !settings.bib_style)
            settings.bib_style = std::move(list.style);
    }
}

// The custom properties come last because a missing relationship ends the function there. The
// stored list is replaced only when the part parses.
void read_package_properties(ReadCtx& ctx, const Rels& top) {
    read_core(ctx, top);
    read_extended(ctx, top);
    const Rel* rel = find_rel_any(top, "custom-properties");
    if (!rel)
        return;
    if (auto root = parse_part(ctx, rel->target))
        ctx.doc.custom_props = read_custom_props(*root);
}

} // namespace scribola_docx::read
