// Parts the model does not hold travel with the document: a kept part brings
// every part its relationships reach, under caps a hostile package cannot
// push past, and nothing outside the package is ever named.
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "read/parts.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

constexpr std::string_view EMBED_LOG = "scribola_docx::read::embed";
// Limits on the parts kept per document, the relationships per part, the depth of an element walk
// and the distinct ids gathered from one object.
constexpr std::size_t MAX_KEPT = 4'096;
constexpr std::size_t MAX_RELS = 1'024;
constexpr std::size_t MAX_WALK = 256;
constexpr std::size_t MAX_IDS = 64;

} // namespace

// Reads the content types on first use and keeps them in the context, so repeated lookups by
// keep_part do not parse them again. The returned reference points into `ctx`.
const package::ContentTypes& content_types(ReadCtx& ctx) {
    if (!ctx.content_types)
        ctx.content_types = package::read_content_types(*ctx.parts);
    return *ctx.content_types;
}

// Copies one part's bytes and content type into the context, with an empty relationship list that
// read_embedded_parts fills in later. It does not look for an earlier copy, so callers check
// embedded_parts first. False means that nothing was stored.
bool keep_part(ReadCtx& ctx, std::string_view name) {
    std::string lower = core_base::text::ascii_lower(name);
    // Relationship parts are refused because relationships travel as records on the kept part, and
    // the main part because it is the document being read.
    if (name.empty() || has_break(name) || lower.ends_with(".rels") || lower == "[content_types].xml" ||
        core_base::text::ascii_iequal(name, ctx.main_part)) {
        SEVO_WARN(EMBED_LOG, "docx: not carrying part " + shown(name) + " for an embedded object");
        return false;
    }
    if (ctx.embedded_parts.size() >= MAX_KEPT) {
        SEVO_WARN(EMBED_LOG, "docx: more than " + std::to_string(MAX_KEPT) +
                              " parts for embedded objects; the rest are dropped");
        return false;
    }
    const scribola_doc::Bytes* block = package::find_block_ci(*ctx.parts, name);
    if (!block) {
        SEVO_WARN(EMBED_LOG, "docx: part " + shown(name) + " of an embedded object is missing");
        return false;
    }
    auto type = package::content_type_of(content_types(ctx), name);
    std::string content_type = type && !has_break(*type) ? std::string(*type) : "application/octet-stream";
    ctx.kept_bytes.emplace(std::string(name), *block);
    ctx.embedded_parts.emplace(std::string(name), package::KeptPart{std::move(content_type), {}});
    return true;
}

// Keeps a part and everything its internal relationships reach, using a work list instead of
// recursion so that long chains do not deepen the call stack. The result speaks for the named part
// alone: it is true even when some parts further along could not be kept.
bool read_embedded_parts(ReadCtx& ctx, std::string_view name) {
    if (ctx.embedded_parts.count(std::string(name)))
        return true;
    if (!keep_part(ctx, name))
        return false;
    std::vector<std::string> work{std::string(name)};
    while (!work.empty()) {
        std::string part = std::move(work.back());
        work.pop_back();
        Rels rels = package::read_rels(*ctx.parts, part);
        if (rels.size() > MAX_RELS) {
            SEVO_WARN(EMBED_LOG, "docx: part " + shown(part) + " has more than " + std::to_string(MAX_RELS) +
                                  " relationships; the rest are dropped");
            rels.resize(MAX_RELS);
        }
        Rels recorded;
        for (auto& r : rels) {
            if (has_break(r.id) || has_break(r.type) || has_break(r.target))
                continue;
            // The first recorded relationship with a given id wins. One skipped earlier does not
            // reserve its id, so a later duplicate can still take it.
            if (std::any_of(recorded.begin(), recorded.end(), [&](const Rel& o) { return o.id == r.id; }))
                continue;
            // A part enters embedded_parts before it is queued, so it is queued once and cycles
            // end: if A points to B and B back to A, the second link is recorded without another
            // visit. An internal link whose target cannot be kept is left out, so no recorded one
            // dangles. External links are recorded without fetching anything.
            if (!r.external && !ctx.embedded_parts.count(r.target)) {
                if (!keep_part(ctx, r.target))
                    continue;
                work.push_back(r.target);
            }
            recorded.push_back(std::move(r));
        }
        ctx.embedded_parts[part].rels = std::move(recorded);
    }
    return true;
}

// Gathers distinct relationship ids in document order, an element's own before its children's.
// False means that a 65th distinct id turned up, and `ids` then holds just the first 64. Repeats
// do not count towards the limit.
bool collect_rel_ids(const El& el, std::vector<std::string>& ids, std::size_t depth) {
    if (depth >= MAX_WALK)
        return true;
    for (const auto& [k, v] : el.attrs) {
        if (!xml::is_relationship_attr(el.name, k) || std::find(ids.begin(), ids.end(), v) != ids.end())
            continue;
        if (ids.size() >= MAX_IDS)
            return false;
        ids.push_back(v);
    }
    for (const El* c : el.elements())
        if (!collect_rel_ids(*c, ids, depth + 1))
            return false;
    return true;
}

// Needs no cap on ids, unlike collect_rel_ids, because `used` can only receive members of `known`.
void mark_used_rel_ids(const El& el, const std::set<std::string>& known, std::set<std::string>& used,
                       std::size_t depth) {
    if (depth >= MAX_WALK)
        return;
    for (const auto& [k, v] : el.attrs)
        if (xml::is_relationship_attr(el.name, k) && known.count(v))
            used.insert(v);
    for (const auto& c : el.children)
        if (const El* e = c.element())
            mark_used_rel_ids(*e, known, used, depth + 1);
}

} // namespace scribola_docx::read
