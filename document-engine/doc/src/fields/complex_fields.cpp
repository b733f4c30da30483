// Complex fields: pairing start and end markers within each block list.
#include "scribola_doc/complex_fields.hpp"

#include <algorithm>
#include <limits>

namespace scribola_doc::fields {

namespace {


// Clamps instead of wrapping, so an index too large for 32 bits becomes the largest value rather
// than pointing at some low-numbered block.
std::uint32_t sat_index(std::size_t i) {
    return i > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(i);
}

// A start marker waiting for its end. It holds copies of the instruction and position, which are
// moved into the finished range or, if no end turns up, into the strays.
struct OpenField {
    std::string instr;
    bool locked = false;
    Pos start;
};

} // namespace

// Walks one block list and goes into table cells by recursion. Path is shared by all levels and is
// back to its entry value on return. A list nested deeper than MAX_WALK_DEPTH adds neither ranges
// nor strays.
void scan_blocks(StoryRef story, const Blocks& blocks, Path& path, std::size_t depth, FieldScan& out) {
    if (depth > MAX_WALK_DEPTH)
        return;
    // The stack belongs to this call alone, so a field may span paragraphs of one list, but a
    // start inside a cell can't be closed by an end outside it.
    std::vector<OpenField> open;
    std::size_t i = 0;
    for (const BlockRef& b : blocks) {
        // A path alternates block index with row and column: 2, 0, 1, 3 is block 3 in the cell at
        // row 0, column 1 of the table at block 2.
        path.ix.push_back(sat_index(i++));
        if (const Table* t = b->table()) {
            for (std::size_t r = 0; r < t->rows.size(); ++r)
                for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
                    path.ix.push_back(sat_index(r));
                    path.ix.push_back(sat_index(c));
                    scan_blocks(story, t->rows[r].cells[c].blocks, path, depth + 1, out);
                    path.ix.resize(path.ix.size() - 2);
                }
        } else {
            const Paragraph& p = *b->para();
            // Most paragraphs hold no field marker: pass them over before
            // searching their text for placeholders.
            const bool marked = std::any_of(p.objects.begin(), p.objects.end(), [](const InlineObject& o) {
                return o.is<InlineObject::FieldStart>() || o.is<InlineObject::FieldEnd>();
            });
            for (std::size_t off : marked ? p.object_offsets() : std::vector<std::size_t>{}) {
                // An offset counts only if it lies on a character boundary and the text there
                // really holds the three-byte placeholder.
                if (!p.is_boundary(off) || p.text.compare(off, 3, para::OBJ) != 0)
                    continue;
                const InlineObject* o = p.object_at(off);
                if (!o)
                    continue;
                if (const auto* fs = o->as<InlineObject::FieldStart>()) {
                    open.push_back({fs->instr, fs->locked, Pos{story, path, off}});
                } else if (o->is<InlineObject::FieldEnd>()) {
                    if (open.empty()) {
                        out.strays.emplace_back(path, off);
                    } else {
                        // An end closes the latest open start. The depth is the stack size after
                        // the pop, so start, start, end, end yields the inner range with depth 1
                        // first, then the outer one with depth 0.
                        OpenField f = std::move(open.back());
                        open.pop_back();
                        out.ranges.push_back({std::move(f.instr), f.locked, std::move(f.start),
                                              Pos{story, path, off}, sat_index(open.size())});
                    }
                }
            }
        }
        path.ix.pop_back();
    }
    // Starts still open at the end of the list have no partner. They are added after strays found
    // later in the text, so the strays are not in document order.
    for (auto& f : open)
        out.strays.emplace_back(std::move(f.start.path), f.start.off);
}

FieldScan scan_story(StoryRef story, const Blocks& blocks) {
    FieldScan scan;
    Path path;
    scan_blocks(story, blocks, path, 0, scan);
    // Ranges were added when their ends were met, inner before outer. Sorting by start puts an
    // outer field ahead of the fields inside it.
    std::stable_sort(scan.ranges.begin(), scan.ranges.end(), [](const FieldRange& a, const FieldRange& b) {
        if (a.start.path != b.start.path)
            return a.start.path < b.start.path;
        return a.start.off < b.start.off;
    });
    return scan;
}

} // namespace scribola_doc::fields

namespace scribola_doc {

std::vector<fields::FieldRange> Document::field_ranges(StoryRef s) const {
    const Blocks* list = story(s);
    if (!list)
        return {};
    return fields::scan_story(s, *list).ranges;
}

// Steps over a run of adjacent field ends, three bytes each: with ends at 6 and 9, offset 6
// becomes 12. A position that names no paragraph comes back unchanged.
Pos Document::past_field_ends(const Pos& p) const {
    Pos out = p;
    const Block* b = block(p.story, p.path);
    const Paragraph* para = b ? b->para() : nullptr;
    if (!para)
        return out;
    while (const InlineObject* o = para->object_at(out.off)) {
        if (!o->is<InlineObject::FieldEnd>())
            break;
        out.off += 3;
    }
    return out;
}

bool Document::has_unbalanced_field_ranges() const {
    for (StoryRef s : all_stories())
        if (const Blocks* list = story(s); list && !fields::scan_story(s, *list).strays.empty())
            return true;
    return false;
}

// Deletes the markers that found no partner in any story and returns how many deletions succeeded.
std::size_t Document::balance_field_ranges() {
    std::size_t removed = 0;
    for (StoryRef s : all_stories()) {
        const Blocks* list = story(s);
        if (!list)
            continue;
        auto strays = fields::scan_story(s, *list).strays;
        std::sort(strays.begin(), strays.end());
        // Goes from last to first, because each deletion shifts the later text by three bytes.
        // With strays at 4 and 10, removing 10 first leaves 4 correct.
        for (auto it = strays.rbegin(); it != strays.rend(); ++it) {
            auto container = container_mut(s, it->first);
            if (!container)
                continue;
            Blocks& blocks = **container;
            const std::uint32_t index = it->first.last();
            if (index >= blocks.size() || blocks[index]->is_table())
                continue;
            Paragraph* p = blocks[index].make_mut().para();
            if (p && p->delete_(it->second, it->second + 3))
                ++removed;
        }
    }
    return removed;
}

} // namespace scribola_doc
