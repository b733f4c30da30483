// Lookups the package-level steps share.
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "read/parts.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {
// Finds relationships by type and loads the parts they point to. A type without a slash gets the
// REL_BASE prefix, while one with a slash is taken as a full URI. load_related chains find_rel,
// part_text and the parser and passes a parse error on, which related_part turns into none.
// load_part_tree works by part name instead and keeps its results in ctx.part_trees.
std::string wanted_type(std::string_view type) {
    return type.find('/') == std::string_view::npos ? std::string(REL_BASE) + std::string(type) : std::string(type);
}
} // namespace

const Rel* find_rel_any(const Rels& rels, std::string_view type) {
    std::string wanted = wanted_type(type);
    for (const auto& r : rels)
        if (util::names_match(r.type, wanted))
            return &r;
    return nullptr;
}

const Rel* find_rel(const Rels& rels, std::string_view type) {
    const Rel* r = find_rel_any(rels, type);
    return r && !r->external ? r : nullptr;
}

// Needs ctx.parts to be set. The view borrows the package's bytes, so it must not outlive them.
std::optional<std::string_view> part_text(const ReadCtx& ctx, std::string_view name) {
    const auto* bytes = package::find_part_ci(*ctx.parts, name);
    if (!bytes)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

const El* load_part_tree(ReadCtx& ctx, std::string_view name) {
    if (auto it = ctx.part_trees.find(std::string(name)); it != ctx.part_trees.end())
        return it->second.get();
    std::shared_ptr<const El> tree;
    if (auto text = part_text(ctx, name))
        if (auto root = xml::parse(*text))
            tree = std::make_shared<const El>(std::move(*root));
    // A null tree is stored as well, so a missing or unparsable part is not tried again under that
    // name. The cache owns the tree; callers get a borrowed pointer.
    return ctx.part_trees.emplace(std::string(name), std::move(tree)).first->second.get();
}

DocxResult<std::optional<RelatedPart>> load_related(const ReadCtx& ctx, const Rels& rels, std::string_view type) {
    const Rel* rel = find_rel(rels, type);
    if (!rel)
        return std::optional<RelatedPart>();
    auto text = part_text(ctx, rel->target);
    if (!text)
        return std::optional<RelatedPart>();
    SEVO_TRY(El root, xml::parse(*text));
    return std::optional<RelatedPart>(RelatedPart{rel, *text, std::move(root)});
}

std::optional<El> related_part(const ReadCtx& ctx, const Rels& rels, std::string_view type) {
    auto loaded = load_related(ctx, rels, type);
    if (!loaded || !*loaded)
        return std::nullopt;
    return std::move((*loaded)->root);
}

} // namespace scribola_docx::read
