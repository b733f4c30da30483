// Permission regions and bookmarks, read from the marker objects in the text.
#include "scribola_doc/document.hpp"

#include "core_base/text.hpp"

namespace scribola_doc {

namespace {

using IO = para::InlineObject;

// Calls `visit(path, paragraph, offset, object)` for every object standing on
// a placeholder of every paragraph of the story, in document order.
template <class F> void each_marker(const Document& d, StoryRef s, F&& visit) {
    for (const Path& path : d.para_paths(s)) {
        const Block* b = d.block(s, path);
        const para::Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets())
            if (const IO* o = p->object_at(off))
                visit(path, *p, off, *o);
    }
}

} // namespace

// Case does not matter: a group of "Everyone" counts as well.
bool PermRange::everyone() const { return core_base::text::ascii_iequal(group, "everyone"); }

std::vector<PermRange> Document::perm_ranges() const {
    std::vector<PermRange> out;
    for (StoryRef s : all_stories()) {
        // Indices, not pointers, because `out` may reallocate as it grows.
        std::vector<std::size_t> open; // indices into `out`, this story only
        each_marker(*this, s, [&](const Path& path, const para::Paragraph&, std::size_t off, const IO& o) {
            if (auto* start = o.as<IO::PermStart>()) {
                // A start marker at offset 10 opens its range at 13, past the placeholder, while
                // the end below is the end marker's own offset, so neither marker lies inside the
                // range.
                Pos at{s, path, off + 3};
                out.push_back(PermRange{start->id, start->group, start->editor, at, at});
                open.push_back(out.size() - 1);
            } else if (auto* end = o.as<IO::PermEnd>()) {
                // Searched from the newest start, so when two open ranges share an id the later
                // one closes first. An end marker that matches no open start is ignored.
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (out[*it].id == end->id) {
                        out[*it].end = Pos{s, path, off};
                        // `it` runs backwards; this gives the forward iterator to the same
                        // element. The erase invalidates `it`, hence the break.
                        open.erase(std::next(it).base());
                        break;
                    }
            }
        });
        if (open.empty())
            continue;
        // Ranges still open reach to the end of the story's last paragraph, or to offset 0 when
        // the last block is not a paragraph.
        auto paths = para_paths(s);
        Path last = paths.empty() ? Path{0} : paths.back();
        const Block* b = block(s, last);
        const para::Paragraph* p = b ? b->para() : nullptr;
        Pos end{s, last, p ? p->text.size() : 0};
        for (std::size_t i : open)
            out[i].end = end;
    }
    return out;
}

// Searches the body only. Each position is that of the marker itself, and repeated names are all
// kept, in document order.
std::vector<std::pair<std::string, Pos>> Document::bookmarks() const {
    std::vector<std::pair<std::string, Pos>> out;
    StoryRef body = StoryRef::body();
    each_marker(*this, body, [&](const Path& path, const para::Paragraph&, std::size_t off, const IO& o) {
        if (auto* m = o.as<IO::BookmarkStart>())
            out.emplace_back(m->name, Pos{body, path, off});
    });
    return out;
}

} // namespace scribola_doc
