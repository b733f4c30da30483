// The pages of the body's bookmarks for PAGEREF fields outside the body:
// each bookmark on the page where the line holding its start is placed.
#include "page_ops.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/fields.hpp"

namespace scribola_layout::pageflow {

bool resolve_bookmark(const BookmarkEnv &env, PendingMark &entry) {
    std::size_t i = 0;
    if (entry.memo && entry.memo->first == env.layout) {
        i = entry.memo->second;
    } else if (env.layout) {
        const auto &lines = env.layout->lines;
        const std::size_t n = lines.size();
        while (i + 1 < n && entry.offset >= lines[i + 1].start_offset &&
               ((lines[i].ending < 1 || lines[i].ending > 3) || entry.offset >= lines[i].end_offset))
            ++i;
        entry.memo = std::pair(env.layout, i);
    }
    if (i < env.first || i >= env.end) return true;
    (*env.out)[std::move(entry.name)] = {env.number, env.format};
    entry.name.clear();
    return false;
}

bool parts_use_pageref(const scribola_doc::Document &doc) {
    // Named as field evaluation names it, so every field it shows as a page
    // reference finds its bookmark in the map.
    auto pageref = [](std::string_view instr) { return fields::field_name(instr) == "PAGEREF"; };
    bool found = false;
    // Headers and footers count as well as notes and comments: they are laid
    // out after the bookmark map, so their page references show final pages.
    for (const auto &[id, part] : doc.parts) {
        if (part.kind == scribola_doc::PartKind::TextBox) continue;
        for (std::size_t b = 0; b < part.blocks.size() && !found; ++b)
            scribola_doc::for_each_para(*part.blocks[b], [&](const scribola_doc::Paragraph &p) {
                for (const auto &o : p.objects) {
                    if (const auto *f = o.as<scribola_doc::para::InlineObject::Field>()) found = found || pageref(f->instr);
                    if (const auto *s = o.as<scribola_doc::para::InlineObject::FieldStart>()) found = found || pageref(s->instr);
                }
            });
        if (found) return true;
    }
    return false;
}

std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>>
bookmark_pages(const PassCtx &pass, const std::vector<Page> &pages) {
    std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>> out;
    if (!pass.doc) return out;
    const auto &doc = *pass.doc;
    // Each name once, the first start in the body winning.
    std::map<Path, std::vector<PendingMark>> pending;
    std::set<std::string> names;
    const auto paths = doc.para_paths(scribola_doc::StoryRef::body());
    for (const auto &path : paths) {
        const auto *block = doc.block(scribola_doc::StoryRef::body(), path);
        const auto *p = block ? block->para() : nullptr;
        if (!p) continue;
        const auto offsets = p->object_offsets();
        for (std::size_t k = 0; k < p->objects.size() && k < offsets.size(); ++k)
            if (const auto *b = p->objects[k].as<scribola_doc::para::InlineObject::BookmarkStart>();
                b && names.insert(b->name).second)
                pending[path.ix].push_back(PendingMark{b->name, offsets[k], std::nullopt});
    }
    for (const auto &page : pages) {
        if (pending.empty()) break;
        const auto format = page.section < pass.sections.size() ? pass.sections[page.section].second.page_num_format
                                                                : scribola_doc::NumFormat::Decimal;
        for (const auto &item : page.items) {
            const auto *l = std::get_if<Placed::Lines>(&item.v);
            if (!l || !l->story.is_body) continue;
            const auto it = pending.find(l->path);
            if (it == pending.end()) continue;
            const BookmarkEnv env{l->layout.get(), l->first, l->end, page.number, format, &out};
            // Resolving takes the name out of its entry, so it runs in a loop
            // of its own rather than as a predicate, which may not change
            // what it is asked about; those still pending close up behind.
            auto &list = it->second;
            std::size_t kept = 0;
            for (std::size_t k = 0; k < list.size(); ++k)
                if (resolve_bookmark(env, list[k])) {
                    if (kept != k) list[kept] = std::move(list[k]);
                    ++kept;
                }
            list.resize(kept);
            if (list.empty()) pending.erase(it);
        }
    }
    return out;
}

} // namespace scribola_layout::pageflow
