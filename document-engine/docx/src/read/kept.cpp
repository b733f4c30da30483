// What the model does not hold travels in the passthrough map with records
// that tell the writer where it hangs: the macro project, custom XML data,
// parts behind relationships the reader does not know, and every part
// carried for them.
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "read/parts.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

constexpr std::size_t MAX_MACRO_PARTS = 64;
constexpr std::size_t MAX_ROOT_RELS = 1'024;

// Empty text leaves the key out altogether, so having no records shows as a missing key and not as
// an empty value.
void store(ReadCtx& ctx, const std::string& key, const std::string& text) {
    if (!text.empty())
        ctx.doc.passthrough[key] = scribola_doc::Bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// One line per record, with no escaping: a tab or line break inside a field would shift the fields
// after it, hence the has_break tests before the calls. An empty last field still gets its tab, so
// {"P", "a", ""} ends in a tab and a newline.
std::string record(std::initializer_list<std::string_view> fields) {
    std::string out;
    for (auto f : fields) {
        if (!out.empty())
            out += '\t';
        out += f;
    }
    return out + "\n";
}

// Compares relationship types by their ending, whatever namespace precedes it:
// ".../relationships/customXml" gives "customXml". A type without a slash comes back whole.
std::string_view last_segment(std::string_view type) {
    auto slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// Goes by the local name of the root, so the prefix does not matter. Text that is absent or does
// not parse counts as no.
bool holds_sources(const ReadCtx& ctx, const std::string& target) {
    auto text = part_text(ctx, target);
    if (!text)
        return false;
    auto root = xml::parse(*text);
    return root && root->local() == "Sources";
}

} // namespace

void read_macro_project(ReadCtx& ctx, const Rels& rels) {
    const Rel* rel = find_rel(rels, "http://schemas.microsoft.com/office/2006/relationships/vbaProject");
    if (!rel)
        return;
    const scribola_doc::Bytes* project = package::find_block_ci(*ctx.parts, rel->target);
    if (!project || (*project)->empty())
        return;
    // Stored under this fixed name wherever the package kept the project.
    ctx.doc.passthrough["word/vbaProject.bin"] = *project;
    const auto& types = content_types(ctx);
    std::string records;
    std::size_t carried = 0;
    for (const auto& r : package::read_rels(*ctx.parts, rel->target)) {
        if (r.external)
            continue;
        std::string name = r.target;
        // Only the folder is brought to lower case: "Word/vbaData.xml" becomes "word/vbaData.xml",
        // which then passes the case-sensitive prefix test below.
        if (core_base::text::ascii_lower(std::string_view(name).substr(0, 5)) == "word/")
            name.replace(0, 5, "word/");
        auto given = package::content_type_of(types, name);
        std::string type = given ? std::string(*given) : "application/octet-stream";
        std::string lower = core_base::text::ascii_lower(name);
        // Related parts have to lie under word/ and must be neither relationship parts nor the
        // project itself, under its own name or the fixed one, which would collide with the entry
        // stored above.
        if (!name.starts_with("word/") || lower.ends_with(".rels") || core_base::text::ascii_iequal(name, rel->target) ||
            lower == "word/vbaproject.bin" || has_break(r.type) || has_break(name) || has_break(type)) {
            SEVO_WARN("scribola_docx::read", "docx: not carrying VBA-related part " + shown(name));
            continue;
        }
        const scribola_doc::Bytes* bytes = package::find_block_ci(*ctx.parts, name);
        if (!bytes) {
            SEVO_WARN("scribola_docx::read", "docx: VBA-related part " + shown(name) +
                                                 " is missing; keeping the project without it");
            continue;
        }
        // Counts only parts that were found, and stops at the 65th; the records gathered up to
        // then are still stored.
        if (carried >= MAX_MACRO_PARTS) {
            SEVO_WARN("scribola_docx::read", "docx: more than " + std::to_string(MAX_MACRO_PARTS) +
                                                 " VBA-related parts; the rest are dropped");
            break;
        }
        ++carried;
        records += record({r.type, name, type});
        // emplace leaves an entry already held under this name as it is, so a part related twice
        // gets two records but one set of bytes.
        ctx.doc.passthrough.emplace(name, *bytes);
    }
    store(ctx, "scribola:vbaProject.related", records);
}

void keep_roots(ReadCtx& ctx, const Rels& top, const Rels& rels) {
    // The letter tells the writer which table a root hangs from: P for the package's own
    // relationships, D for those of the main part.
    const std::pair<std::string_view, const Rels*> tables[] = {{"P", &top}, {"D", &rels}};

    std::string custom;
    for (auto [letter, table] : tables) {
        std::size_t seen = 0;
        for (const auto& r : *table) {
            if (r.external || last_segment(r.type) != "customXml")
                continue;
            if (++seen > MAX_ROOT_RELS)
                break;
            if (r.type.empty() || r.target.empty() || has_break(r.type) || has_break(r.target))
                continue;
            // A bibliography already read into ctx.doc.sources would otherwise be carried a second
            // time. With no sources read, the part is kept like other custom XML.
            if (!ctx.doc.sources.empty() && holds_sources(ctx, r.target))
                continue;
            if (package::content_type_of(content_types(ctx), r.target) == "application/inkml+xml")
                continue;
            if (read_embedded_parts(ctx, r.target))
                custom += record({letter, r.type, r.target});
        }
    }
    store(ctx, "scribola:customXml.roots", custom);

    // Kinds passed over in the second walk, in both tables. customXml and vbaProject are here
    // because the walk above and read_macro_project deal with them.
    static constexpr std::string_view modelled[] = {
        "officeDocument", "core-properties", "extended-properties", "custom-properties", "styles", "numbering",
        "settings", "theme", "fontTable", "footnotes", "endnotes", "comments", "commentsExtended", "commentsIds",
        "commentsExtensible", "customXml", "vbaProject", "header", "footer", "image", "hyperlink", "oleObject",
        "package", "chart", "chartEx", "diagramData", "diagramDrawing", "diagramLayout", "diagramQuickStyle",
        "diagramColors", "video", "audio", "media", "control", "subDocument", "ink"};
    std::string unmodelled;
    bool glossary_seen = false;
    for (auto [letter, table] : tables) {
        std::size_t seen = 0;
        for (const auto& r : *table) {
            if (r.external)
                continue;
            // This count takes in modelled kinds too. read_main_part stops filling
            // ctx.known_rel_ids at the same 1,024, so the main part's relationships that get this
            // far are ones whose use was looked for.
            if (++seen > MAX_ROOT_RELS)
                break;
            std::string_view kind = last_segment(r.type);
            if (std::find(std::begin(modelled), std::end(modelled), kind) != std::end(modelled))
                continue;
            // Ids are unique only within one table, so an rId5 used in the body says nothing about
            // the package's rId5.
            if (letter == "D" && ctx.used_rel_ids.count(r.id))
                continue;
            // The glossary is carried as a part even though read_glossary models it, so that an
            // unchanged one can be written back. Only the first relationship of this kind counts,
            // with the package's table walked before the main part's.
            if (kind == "glossaryDocument") {
                if (glossary_seen)
                    continue;
                glossary_seen = true;
            }
            if (r.type.empty() || r.target.empty() || has_break(r.type) || has_break(r.target))
                continue;
            if (read_embedded_parts(ctx, r.target))
                unmodelled += record({letter, r.type, r.target});
        }
    }
    store(ctx, "scribola:unmodelled.roots", unmodelled);
}

void store_embedded_records(ReadCtx& ctx) {
    if (ctx.embedded_parts.empty())
        return;
    std::string text;
    for (const auto& [name, part] : ctx.embedded_parts)
        if (!has_break(name) && !has_break(part.content_type))
            text += record({"P", name, part.content_type});
    // A second pass, so that the P records, which name the parts, all stand before the R records,
    // which give their relationships.
    for (const auto& [name, part] : ctx.embedded_parts)
        for (const auto& r : part.rels)
            if (!has_break(r.id) && !has_break(r.type) && !has_break(r.target))
                text += record({"R", name, r.id, r.type, r.target, r.external ? "E" : "I"});
    store(ctx, "scribola:embedded.parts", text);
    // Assignment, unlike the emplace for macro parts, replaces an entry of the same name.
    for (const auto& [name, bytes] : ctx.kept_bytes)
        ctx.doc.passthrough[name] = bytes;
}

} // namespace scribola_docx::read
