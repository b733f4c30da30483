// Which sections a page command changes: the focus section and every section
// the selection touches, and the section JSON the page commands answer with.
#include <algorithm>

#include "page/handlers.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::page {

using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::section::SectionProps;

namespace {

// The result runs parallel to `sections()`: index k here is section k there, which the callers
// rely on when they switch between position and key.
std::vector<std::size_t> end_indices(const scribola_doc::Document& d) {
    std::vector<std::size_t> out;
    for (const auto& [end, props] : d.sections()) {
        (void)props;
        out.push_back(end);
    }
    return out;
}

// Needs `ends` in ascending order. With ends {4, 9}, block 4 gives 0, block 5 gives 1 and block 10
// gives `none`.
std::size_t first_at_or_after(const std::vector<std::size_t>& ends, std::size_t b, std::size_t none) {
    for (std::size_t k = 0; k < ends.size(); ++k)
        if (b <= ends[k])
            return k;
    return none;
}

bool names_part(const scribola_doc::section::HeaderSet& h, std::uint32_t id) {
    return h.default_ == id || h.first == id || h.even == id;
}

} // namespace

std::size_t section_index_of_focus(const Session& s) {
    const Pos& f = s.selection.focus;
    const auto secs = s.document.sections();
    const auto ends = end_indices(s.document);
    // A header or footer belongs to the first section that names it, even if later sections share
    // it. Otherwise the story is looked up as a note, and the section is that of the body
    // paragraph holding its reference.
    if (!f.story.is_body) {
        for (std::size_t k = 0; k < secs.size(); ++k)
            if (names_part(secs[k].second->headers, f.story.id) ||
                names_part(secs[k].second->footers, f.story.id))
                return k;
        for (std::size_t b = 0; b < s.document.body.size(); ++b) {
            const Paragraph* p = s.document.body[b]->para();
            if (!p)
                continue;
            for (const auto& o : p->objects)
                if (const auto* n = o.as<scribola_doc::InlineObject::NoteRef>(); n && n->id == f.story.id)
                    return first_at_or_after(ends, b, 0);
        }
        return 0;
    }
    // The first path element is the top-level block, so a focus inside a table cell counts for the
    // section that holds the table.
    const std::size_t b = f.path.empty() ? 0 : f.path[0];
    return first_at_or_after(ends, b, 0);
}

std::vector<std::size_t> sections_in_selection(const Session& s) {
    const auto [start, end] = s.selection.ordered();
    const auto ends = end_indices(s.document);
    if (ends.empty())
        return {};
    // Outside the body there is no block range to walk, so just the focus's section is returned.
    if (!start.story.is_body || !end.story.is_body) {
        const std::size_t k = section_index_of_focus(s);
        return {k < ends.size() ? ends[k] : 0};
    }
    const std::size_t sb = start.path.empty() ? 0 : start.path[0];
    const std::size_t eb = end.path.empty() ? 0 : end.path[0];
    // With ends {4, 9} and a selection from block 2 to block 6, `ks` is 0 and `ke` is 1, giving
    // {4, 9}. `ke` falls back to `ks`, so the loop yields at least one key.
    const std::size_t ks = first_at_or_after(ends, sb, 0);
    const std::size_t ke = first_at_or_after(ends, eb, ks);
    std::vector<std::size_t> out;
    for (std::size_t k = ks; k <= ke && k < ends.size(); ++k)
        out.push_back(ends[k]);
    return out;
}

bool selection_sectionable(const Session& s) {
    if (s.selection.anchor == s.selection.focus)
        return false;
    // A paragraph in a table cell has a path of four elements (block, row, cell, block), so a
    // length under 4 keeps both ends out of tables.
    const auto [a, b] = s.selection.ordered();
    return a.story.is_body && b.story.is_body && a.path.size() < 4 && b.path.size() < 4;
}

// Returns a copy; changing it leaves the document as it was. Edits go through `change_sections`.
SectionProps sect(const Session& s) {
    const auto secs = s.document.sections();
    const std::size_t k = section_index_of_focus(s);
    if (k < secs.size())
        return *secs[k].second;
    return SectionProps();
}

jsonkit::Value sect_json(const Session& s) {
    return scribola_engine::json::section_props_to_value(sect(s));
}

void change_sections(Session& s, const SectionChange& change) {
    // The list of keys is complete before the first change runs. `section_mut` is given the end
    // block index, not the section's position.
    for (std::size_t key : sections_in_selection(s))
        change(s.document.section_mut(key));
}

jsonkit::Value update_sections(Session& s, const SectionChange& change) {
    // The change comes first so that the answer shows the new values. It describes the focus
    // section alone, even when several were changed.
    change_sections(s, change);
    return sect_json(s);
}

} // namespace scribola_engine::cmd::page
