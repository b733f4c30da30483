// Kept object markup in the stories: an embedded object's or kept graphic's
// markup turned back into an element that fits the new package, its parts
// copied, its relationships made anew and their ids renumbered in it.
#include <cmath>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/math.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write::embed {

namespace {

constexpr std::string_view LOG = "scribola_docx::write::embed";
constexpr std::size_t MAX_WALK = 256;

void rewrite(xml::El& el, const std::map<std::string, std::string>& ids, std::size_t depth) {
    if (depth > MAX_WALK)
        return;
    for (auto& [k, v] : el.attrs)
        if (xml::is_relationship_attr(el.name, k))
            if (auto it = ids.find(v); it != ids.end())
                v = it->second;
    for (auto& c : el.children)
        if (auto* e = c.element())
            rewrite(*e, ids, depth + 1);
}

std::uint64_t copy_cost(const WriteCtx& ctx, const std::vector<std::string>& targets) {
    std::set<std::string> seen;
    std::vector<std::string> work(targets.begin(), targets.end());
    std::uint64_t cost = 0;
    while (!work.empty() && seen.size() < 4096) {
        std::string part = std::move(work.back());
        work.pop_back();
        if (!seen.insert(part).second)
            continue;
        std::uint64_t size = 0;
        if (auto b = ctx.doc->passthrough.find(part); b != ctx.doc->passthrough.end() && b->second)
            size = b->second->size();
        cost = cost + 4096 + size < cost ? UINT64_MAX : cost + 4096 + size;
        if (auto entry = ctx.kept_parts.find(part); entry != ctx.kept_parts.end())
            for (const auto& r : entry->second.rels)
                if (!r.external)
                    work.push_back(r.target);
    }
    return cost;
}

void set_attr(xml::El& el, std::string_view name, const std::string& value) {
    for (auto& [k, v] : el.attrs)
        if (k == name) {
            v = value;
            return;
        }
    if (!value.empty())
        el.attrs.emplace_back(std::string(name), value);
}

std::string emu(float pt) {
    double v = std::isnan(pt) ? 0 : std::clamp<double>(pt, 0, 14400);
    return std::to_string(static_cast<long long>(std::round(v * 12700)));
}

void set_extent_attrs(xml::El& el, float w, float h) {
    for (auto& [k, v] : el.attrs) {
        if (k == "cx")
            v = emu(w);
        else if (k == "cy")
            v = emu(h);
    }
}

} // namespace

std::vector<std::string> collect_rel_ids(const xml::El& el) {
    std::vector<std::string> ids;
    std::vector<std::pair<const xml::El*, std::size_t>> stack{{&el, 0}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        for (const auto& [k, v] : e->attrs)
            if (xml::is_relationship_attr(e->name, k) && std::find(ids.begin(), ids.end(), v) == ids.end())
                ids.push_back(v);
        if (depth >= MAX_WALK)
            continue;
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            if (const auto* c = it->element())
                stack.emplace_back(c, depth + 1);
    }
    return ids;
}

void place_kept_markup(WriteCtx& ctx, xml::El& el, const std::string& alt, float w, float h, std::size_t depth) {
    if (depth > MAX_WALK)
        return;
    if (el.name == "a:ext" || el.name == "wp:extent") {
        set_extent_attrs(el, w, h);
    } else if (el.name == "wp:docPr") {
        if (ctx.drawing_ids != UINT32_MAX)
            ++ctx.drawing_ids;
        for (auto& [k, v] : el.attrs)
            if (k == "id")
                v = std::to_string(ctx.drawing_ids);
        set_attr(el, "descr", alt);
    } else if (el.name == "v:shape") {
        set_attr(el, "alt", alt);
    }
    for (auto& c : el.children)
        if (auto* e = c.element())
            place_kept_markup(ctx, *e, alt, w, h, depth + 1);
}

std::optional<xml::El> embedded_markup(WriteCtx& ctx, const scribola_doc::graphic::Embedded& kept, PartRels& rels,
                                       const std::optional<Placement>& placement) {
    if (kept.xml.size() > ctx.kept_markup_budget) {
        SEVO_WARN(LOG, "docx: too much embedded-object markup; the rest is left out");
        return std::nullopt;
    }
    ctx.kept_markup_budget -= kept.xml.size();
    // Markup from a damaged file or the document's JSON form: it must stand on
    // its own inside the part before anything of it is written.
    if (auto ok = xml::check_kept_markup(kept.xml); !ok) {
        SEVO_WARN(LOG, "docx: an embedded object's markup is malformed (" + ok.error().text() + "); it is left out");
        return std::nullopt;
    }
    auto wrapped = xml::parse(math::wrap_fragment(kept.xml), {}, true);
    if (!wrapped)
        return std::nullopt;
    auto elements = wrapped->elements();
    if (elements.size() != 1) {
        SEVO_WARN(LOG, "docx: an embedded object's markup is not one element; it is left out");
        return std::nullopt;
    }
    xml::El tree = elements[0]->clone();
    auto used = collect_rel_ids(tree);
    for (const auto& id : used) {
        bool found = false;
        for (const auto& r : kept.refs)
            found = found || (r.id == id && (r.external || has_kept_part(ctx, r.target)));
        if (!found) {
            SEVO_WARN(LOG, "docx: an embedded object's parts are missing; it is left out");
            return std::nullopt;
        }
    }
    std::vector<std::string> targets;
    for (const auto& r : kept.refs)
        if (!r.external)
            targets.push_back(r.target);
    std::map<std::string, std::string> fresh;
    std::map<std::string, std::string>* names = &ctx.kept_names;
    bool shared = false;
    for (const auto& t : targets)
        shared = shared || ctx.kept_names.count(t);
    if (shared) {
        std::uint64_t cost = copy_cost(ctx, targets);
        if (cost <= ctx.kept_parts_budget) {
            ctx.kept_parts_budget -= cost;
            names = &fresh;
        }
    }
    std::map<std::string, std::string> ids;
    std::vector<std::size_t> queued;
    for (const auto& r : kept.refs) {
        if (r.external) {
            ids[r.id] = package::add_relationship(rels, r.kind, r.target, true);
            continue;
        }
        auto copy = copy_kept_part(ctx, r.target, *names, queued);
        if (!copy)
            continue;
        ids[r.id] = package::add_relationship(rels, r.kind, relative_target("word/document.xml", *copy), false);
    }
    for (const auto& id : used)
        if (!ids.count(id)) {
            SEVO_WARN(LOG, "docx: an embedded object lost a part; it is left out");
            return std::nullopt;
        }
    for (std::size_t at : queued) {
        auto& part = ctx.story_parts[at];
        if (part.content_type.find("diagramData") == std::string::npos)
            continue;
        std::string out;
        constexpr std::string_view KEY = "relId=\"";
        std::size_t i = 0;
        for (;;) {
            auto k = part.bytes.find(KEY, i);
            auto close = k == std::string::npos ? k : part.bytes.find('"', k + KEY.size());
            if (close == std::string::npos) {
                out.append(part.bytes, i, std::string::npos);
                break;
            }
            std::string value = part.bytes.substr(k + KEY.size(), close - k - KEY.size());
            out.append(part.bytes, i, k + KEY.size() - i);
            auto it = ids.find(value);
            out += it != ids.end() && core_base::text::utf8_valid(value) ? it->second : value;
            out += '"';
            i = close + 1;
        }
        part.bytes = std::move(out);
    }
    rewrite(tree, ids, 0);
    if (placement)
        place_kept_markup(ctx, tree, placement->alt, placement->w, placement->h, 0);
    return tree;
}

} // namespace scribola_docx::write::embed
