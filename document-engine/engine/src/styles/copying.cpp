// Styles copied from one document into another. A copied style brings the
// styles it needs (its parent when the target has none of that name, the
// other half of a mutual link), takes an id that is free in the target or the
// id of the same-named style it replaces, and has its references rewritten to
// point at the target's styles; the list its paragraphs number with comes
// along as a new list definition. Nothing here fails: what cannot be carried
// over is left out of the copy.
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core_base/text.hpp"
#include "scribola_engine/session.hpp"
#include "styles/templates.hpp"

namespace scribola_engine::cmd::templates {

namespace {

using scribola_doc::Numbering;
using scribola_doc::Style;
using scribola_doc::StyleSheet;

constexpr std::size_t WANTED_AT_MOST = 10000;

// Names match with A-Z folded and nothing else.
std::string name_key(std::string_view name) { return core_base::text::ascii_lower(name); }

std::optional<std::uint32_t> largest(const auto& records) {
    std::optional<std::uint32_t> top;
    for (const auto& r : records)
        top = std::max(top.value_or(0), r.id);
    return top;
}

struct Copy {
    Copy(scribola_doc::Document& target, const scribola_doc::Document& source)
        : target(target), source(source), src(*source.styles) {
        for (const Style& s : src.styles)
            by_id.try_emplace(s.id, &s);
        index_target();
    }

    scribola_doc::Document& target;
    const scribola_doc::Document& source;
    const StyleSheet& src;
    // The source's first style of each id.
    std::unordered_map<std::string_view, const Style*> by_id;
    std::vector<std::string> wanted;
    std::unordered_set<std::string> wanted_set;
    std::unordered_map<std::string, std::string> ids;
    std::unordered_map<std::uint32_t, std::uint32_t> lists;

    // The target's first style of each id and of each name, kept up to date
    // as the copies go in, so that a large sheet is not scanned per style.
    std::unordered_map<std::string, std::size_t> target_ids, target_names;

    const Style* source_style(std::string_view id) const {
        const auto at = by_id.find(id);
        return at == by_id.end() ? nullptr : at->second;
    }
    void index_target() {
        target_ids.clear();
        target_names.clear();
        const auto& styles = target.styles->styles;
        for (std::size_t i = 0; i < styles.size(); ++i) {
            target_ids.try_emplace(styles[i].id, i);
            target_names.try_emplace(name_key(styles[i].name), i);
        }
    }
    const Style* target_style(const std::string& id) const {
        const auto at = target_ids.find(id);
        return at == target_ids.end() ? nullptr : &target.styles->styles[at->second];
    }
    const Style* target_named(std::string_view name) const {
        const auto at = target_names.find(name_key(name));
        return at == target_names.end() ? nullptr : &target.styles->styles[at->second];
    }
    // In place of the target's style of the same id, else at the end.
    void put(Style copy) {
        auto& styles = target.styles.mut().styles;
        if (const auto at = target_ids.find(copy.id); at != target_ids.end()) {
            const bool renamed = name_key(styles[at->second].name) != name_key(copy.name);
            styles[at->second] = std::move(copy);
            if (renamed)
                index_target();
            return;
        }
        target_ids.emplace(copy.id, styles.size());
        target_names.try_emplace(name_key(copy.name), styles.size());
        styles.push_back(std::move(copy));
    }
    std::vector<std::pair<std::string, std::string>> copied;
    jsonkit::Array added, replaced, skipped;

    // The requested styles and those they depend on.
    void close_over(const std::vector<std::string>& requested) {
        std::vector<std::string> stack(requested.rbegin(), requested.rend());
        std::unordered_set<std::string> visited;
        while (!stack.empty()) {
            const std::string id = std::move(stack.back());
            stack.pop_back();
            if (wanted.size() >= WANTED_AT_MOST)
                break;
            if (src.styles.empty() || !visited.insert(id).second)
                continue;
            const Style* s = source_style(id);
            if (!s)
                continue;
            wanted.push_back(id);
            wanted_set.insert(id);
            if (s->linked)
                if (const Style* partner = source_style(*s->linked);
                    partner && partner->linked == s->id)
                    stack.push_back(partner->id);
            if (s->based_on)
                if (const Style* parent = source_style(*s->based_on);
                    parent && !target_named(parent->name))
                    stack.push_back(parent->id);
        }
    }

    // Each wanted style into the target, in source order, its references as yet the source's.
    void place() {
        for (const Style& s : src.styles) {
            if (!wanted_set.contains(s.id))
                continue;
            const Style* same = target_named(s.name);
            std::string id;
            if (same && same->kind != s.kind) {
                skipped.push_back(jsonkit::Value(s.name));
                continue;
            }
            if (same) {
                id = same->id;
                replaced.push_back(jsonkit::Value(s.name));
            } else {
                id = target_style(s.id) ? target.styles->new_id(s.name) : s.id;
                added.push_back(jsonkit::Value(s.name));
            }
            const Style* holder = target_style(id);
            Style copy = s;
            copy.builtin = holder && holder->builtin ? true : s.builtin;
            copy.id = id;
            put(std::move(copy));
            ids[s.id] = id;
            copied.emplace_back(s.id, id);
        }
    }

    std::optional<std::string> resolve(const std::optional<std::string>& ref) const {
        if (!ref)
            return std::nullopt;
        if (auto at = ids.find(*ref); at != ids.end())
            return at->second;
        if (const Style* s = source_style(*ref))
            if (const Style* t = target_named(s->name))
                return t->id;
        return std::nullopt;
    }

    // The target list that stands for the source's list `num`, copied on first use.
    std::optional<std::uint32_t> list_for(std::uint32_t num) {
        if (auto at = lists.find(num); at != lists.end())
            return at->second;
        const Numbering& from = *source.numbering;
        const Numbering::Num* instance = nullptr;
        for (const auto& n : from.nums)
            if (n.id == num) {
                instance = &n;
                break;
            }
        const Numbering::AbstractNum* definition = nullptr;
        for (std::size_t i = 0; instance && !definition && i < from.abstracts.size(); ++i)
            if (from.abstracts[i].id == instance->abstract_id)
                definition = &from.abstracts[i];
        if (!definition)
            return std::nullopt;
        const Numbering& into = *target.numbering;
        constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
        const auto abstract_top = largest(into.abstracts), num_top = largest(into.nums);
        if ((abstract_top && *abstract_top == top) || (num_top && *num_top == top))
            return std::nullopt;
        Numbering::AbstractNum a;
        a.id = abstract_top ? *abstract_top + 1 : 0;
        a.name = definition->name;
        a.levels = definition->levels;
        for (auto& level : a.levels) {
            if (!level.style)
                continue;
            if (auto at = ids.find(*level.style); at != ids.end())
                level.style = at->second;
            else if (!target_style(*level.style))
                level.style.reset();
        }
        Numbering::Num n = *instance;
        n.id = num_top ? *num_top + 1 : 1;
        n.abstract_id = a.id;
        Numbering& out = target.numbering.mut();
        out.abstracts.push_back(std::move(a));
        out.nums.push_back(n);
        lists[num] = n.id;
        return n.id;
    }

    // The copies' references, pointing into the target.
    void rewrite() {
        for (const auto& [source_id, target_id] : copied) {
            const Style* s = source_style(source_id);
            if (!s)
                continue;
            std::optional<std::string> based_on = resolve(s->based_on);
            if (based_on == target_id)
                based_on.reset();
            const std::optional<std::string> next = resolve(s->next);
            std::optional<std::string> linked;
            if (s->linked)
                if (auto at = ids.find(*s->linked); at != ids.end())
                    linked = at->second;
            std::optional<scribola_doc::props::NumRef> numbering;
            if (const auto& ref = s->para.numbering; ref && ref->num == 0)
                numbering = ref;
            else if (ref)
                if (auto num = list_for(ref->num))
                    numbering = scribola_doc::props::NumRef{*num, ref->level};
            if (const auto at = target_ids.find(target_id); at != target_ids.end()) {
                Style* t = &target.styles.mut().styles[at->second];
                t->based_on = std::move(based_on);
                t->next = next;
                t->linked = std::move(linked);
                t->para.numbering = numbering;
            }
        }
    }

    jsonkit::Value result() {
        jsonkit::Object o;
        o.push("added", jsonkit::Value(std::move(added)));
        o.push("replaced", jsonkit::Value(std::move(replaced)));
        o.push("skipped", jsonkit::Value(std::move(skipped)));
        return jsonkit::Value(std::move(o));
    }
};

} // namespace

jsonkit::Value copy_styles(scribola_doc::Document& target, const scribola_doc::Document& source,
                           const std::vector<std::string>& ids) {
    Copy c(target, source);
    c.close_over(ids);
    c.place();
    c.rewrite();
    return c.result();
}

jsonkit::Value apply_template_styles(scribola_doc::Document& target,
                                     const scribola_doc::Document& templ) {
    StyleSheet& sheet = target.styles.mut();
    sheet.default_chr = templ.styles->default_chr;
    sheet.default_para = templ.styles->default_para;
    std::vector<std::string> ids;
    ids.reserve(templ.styles->styles.size());
    for (const Style& s : templ.styles->styles)
        ids.push_back(s.id);
    return copy_styles(target, templ, ids);
}

} // namespace scribola_engine::cmd::templates
