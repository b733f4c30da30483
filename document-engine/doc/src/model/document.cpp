// The document: handles, positions and errors, new documents, and the stories
// and parts a document is made of.
#include "scribola_doc/document.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include "core_base/text.hpp"

namespace scribola_doc {

// ---- handles ----

BlockRef para_block(Paragraph p) {
    return BlockRef(Block(std::move(p)));
}
BlockRef table_block(Table t) {
    return BlockRef(Block(std::move(t)));
}

// Joins n onto the preceding paragraph when that one is a short drop cap paragraph, so the letter
// and the text after it become one paragraph. The last block must be a paragraph with drop_cap
// set, no section break and at most 16 bytes of text, and n must have no drop cap of its own. In
// every other case n is simply appended.
void push_para_after_drop_cap(Blocks& out, Paragraph n) {
    const Paragraph* letter = out.empty() ? nullptr : out.back()->para();
    if (!letter || !letter->props.drop_cap || letter->section || letter->text.size() > 16 || n.props.drop_cap) {
        out.push_back(para_block(std::move(n)));
        return;
    }
    // The copy has to come before the erase: letter points into the last block of out, which the
    // next step removes.
    Paragraph p = *letter;
    out.erase(out.size() - 1, out.size());
    // The joined paragraph looks like n. Only the three drop cap settings are carried over from
    // the letter's paragraph.
    props::ParaProps merged = n.props;
    merged.drop_cap = p.props.drop_cap;
    merged.drop_cap_margin = p.props.drop_cap_margin;
    merged.drop_cap_distance = p.props.drop_cap_distance;
    // Only the first run of each paragraph is asked for its font. Both are read here because
    // append takes n's content away further down.
    std::optional<std::string> f = p.runs.empty() ? std::nullopt : p.runs.front().props.font;
    std::optional<std::string> g = n.runs.empty() ? std::nullopt : n.runs.front().props.font;
    // When the letter has a font that differs from the text's, its runs take the text's font, even
    // if that is unset, and the letter's own font moves to drop_cap_font. With equal fonts, or
    // none on the letter, nothing needs recording.
    if (f && f != g) {
        for (auto& r : p.runs)
            r.props.font = g;
        merged.drop_cap_font = f;
    }
    p.append(std::move(n));
    // Set after append, so the merged properties are the ones that stand, whatever append did to
    // p.props.
    p.props = std::move(merged);
    out.push_back(para_block(std::move(p)));
}

std::string_view name(PartKind k) {
    // The table is indexed by the numeric value of the kind, so its order has to follow the
    // enumerators of PartKind. A kind added there needs its name at the same place here.
    static const std::string_view n[] = {"header",  "footer",  "footnote",
                                         "endnote", "comment", "textBox"};
    return n[static_cast<int>(k)];
}

// ---- positions and errors ----

std::string StoryRef::text() const {
    return is_body ? "Body" : "Part(" + std::to_string(id) + ")";
}

// A path is a block index followed by groups of row, cell and block. The last three entries are
// cut off to get the enclosing table: {5,1,2,0} gives the table at {5}, row 1, cell 2. A path
// shorter than four entries lies in no cell.
std::optional<Path::CellPlace> Path::cell() const {
    if (ix.size() < 4)
        return std::nullopt;
    std::size_t n = ix.size();
    return CellPlace{Path(std::vector<std::uint32_t>(ix.begin(), ix.end() - 3)), ix[n - 3],
                     ix[n - 2]};
}

// An empty path has no last index to replace and comes back empty, so callers that need a real
// index must handle that case themselves.
Path Path::with_last(std::uint32_t i) const {
    Path p = *this;
    if (!p.ix.empty())
        p.ix.back() = i;
    return p;
}

std::string Path::text() const {
    std::string s;
    for (std::size_t i = 0; i < ix.size(); ++i) {
        if (i)
            s += '/';
        s += std::to_string(ix[i]);
    }
    return s;
}

// Which fields matter depends on the kind: message is the place for NoParagraph and the whole text
// for Invalid, while the other two use offset or story instead.
std::string DocError::text() const {
    switch (kind) {
    case Kind::NotCharBoundary:
        return "offset " + std::to_string(offset) + " is not a character boundary in the paragraph";
    case Kind::NoParagraph:
        return "no paragraph at " + message;
    case Kind::NoStory:
        return "no story " + story.text();
    case Kind::Invalid:
        break;
    }
    return message;
}

// ---- creation ----

namespace {

// Every new document starts from the same built-in style sheet, and most
// never change it (a message composer, a field): they share one, built once,
// and the first write to a document's styles makes that document its own copy.
const Cow<StyleSheet>& builtin_styles() {
    static const Cow<StyleSheet> sheet = StyleSheet::builtin();
    return sheet;
}

} // namespace

// A body holds at least one paragraph, so even a blank document has a place for a position to
// point at.
Document Document::new_() {
    Document d;
    d.body.push_back(para_block(Paragraph()));
    d.styles = builtin_styles();
    return d;
}

// Makes one paragraph per line, and the text after the last line feed counts as a line too.
// "a\r\nb\n" gives three paragraphs, "a", "b" and an empty one, and an empty text gives one empty
// paragraph.
Document Document::from_text(std::string_view text) {
    Document d = new_();
    // Drops the blank paragraph new_ puts in, which would otherwise stand before the first line.
    d.body.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Removes all carriage returns at the end of a line, not just one. Those in the middle of
        // a line stay in the text.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        d.body.push_back(para_block(Paragraph::with_text(line, CharProps{})));
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    d.ensure_nonempty();
    return d;
}

namespace {
// The rule for a list of blocks is that it ends with a paragraph. A list ending in a table needs
// one added, or there would be no place for text after the table.
bool needs_para(const Blocks& list) {
    return list.empty() || list.back()->is_table();
}
} // namespace

namespace {
// Gives the table at body[i] a paragraph in each cell that ends without one;
// nothing is made writable unless a cell needs it. True when it wrote.
bool fill_table_cells(Blocks& body, std::size_t i, const Block& b) {
    if (!b.is_table())
        return false;
    // The first pass only reads, through the const block, to learn whether a write is needed. It
    // looks at this table's own cells and does not enter tables nested in them.
    bool any = false;
    for (auto& r : b.table()->rows)
        for (auto& c : r.cells)
            any = any || needs_para(c.blocks);
    if (!any)
        return false;
    // The write goes through body[i] rather than b, because make_mut may give this list a block of
    // its own in place of a shared one. The index i must therefore name the same block as b.
    for (auto& r : body[i].make_mut().table()->rows)
        for (auto& c : r.cells)
            if (needs_para(c.blocks))
                c.blocks.push_back(para_block(Paragraph()));
    return true;
}

// Parts are held to a looser rule than the body: only a part with no blocks at all gets a
// paragraph.
void fill_parts(std::map<std::uint32_t, Part>& parts) {
    for (auto& [id, part] : parts)
        if (part.blocks.empty())
            part.blocks.push_back(para_block(Paragraph()));
}
} // namespace

void Document::ensure_nonempty() {
    if (needs_para(body))
        body.push_back(para_block(Paragraph()));
    // One pass with the list's own iterator, no lookup by index.
    std::size_t i = 0;
    for (auto it = std::as_const(body).begin(); it != std::as_const(body).end(); ++it, ++i)
        fill_table_cells(body, i, **it);
    fill_parts(parts);
}

// Does the same work as the overload without arguments, but only for blocks that body does not
// share with filled. The caller must pass a list that has already been filled, since the shared
// blocks are skipped without a look.
void Document::ensure_nonempty(const Blocks& filled) {
    if (needs_para(body))
        body.push_back(para_block(Paragraph()));
    // A const reference to body, not a copy, so chunks read through it after a write are the ones
    // now in the list.
    const Blocks& read = body;
    // A list rearranged (sorted, say) reaches its blocks out of memory
    // order: the kind of a block some places on, kept at the end of the
    // block, is fetched while this one is looked at. The walk goes chunk by
    // chunk, so no handle is looked up by its index.
    constexpr std::size_t AHEAD = 16;
    for (const auto& [first, last] : body.unshared_ranges(filled))
        for (std::size_t c = read.chunk_of(first); c < read.chunk_count(); ++c) {
            // lo is the list index of the chunk's first block. Chunks are taken whole, so a few
            // blocks outside the range may be looked at as well; fill_table_cells leaves them
            // alone if their cells already end in paragraphs.
            const std::size_t lo = read.chunk_range(c).first;
            if (lo >= last)
                break;
            std::span<const BlockRef> handles = read.chunk(c);
            const std::span<const BlockRef> next =
                c + 1 < read.chunk_count() ? read.chunk(c + 1) : std::span<const BlockRef>();
            for (std::size_t k = 0; k < handles.size(); ++k) {
                // Finds the handle 16 places on, crossing into the next chunk if need be. In a
                // chunk of 20, k = 3 looks at handles[19] and k = 4 at next[0]. Past the end of
                // the next chunk there is nothing to fetch.
                const BlockRef* ahead = k + AHEAD < handles.size()                 ? &handles[k + AHEAD]
                                        : k + AHEAD - handles.size() < next.size() ? &next[k + AHEAD - handles.size()]
                                                                                   : nullptr;
                if (ahead)
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead->get()) + sizeof(Block) - 1);
                // Filling a cell makes the chunk this list's own, which
                // may put a copy in its place.
                if (fill_table_cells(body, lo + k, *handles[k]))
                    handles = read.chunk(c);
            }
        }
    fill_parts(parts);
}

// Ids start at 1 and normally go one past the largest in use, so a gap left by a removed part is
// not filled again while larger ids exist.
DocResult<std::uint32_t> Document::try_add_part(PartKind kind, Blocks blocks) {
    std::uint32_t id = 1;
    if (!parts.empty()) {
        // The map is ordered by id, so its last key is the largest.
        std::uint32_t largest = parts.rbegin()->first;
        if (largest < std::numeric_limits<std::uint32_t>::max()) {
            id = largest + 1;
        } else {
            // Once the largest possible id is taken, the lowest gap is used instead. The
            // candidates count up beside the sorted keys, and the first one below its key is free:
            // with keys 1, 2, 5 and the maximum, 3 is compared with 5 and chosen.
            std::optional<std::uint32_t> found;
            std::uint32_t i = 0;
            for (auto& [k, _] : parts) {
                std::uint32_t cand = i + 1;
                if (cand == std::numeric_limits<std::uint32_t>::max())
                    return core_base::err(DocError::invalid("no free part id"));
                if (cand < k) {
                    found = cand;
                    break;
                }
                ++i;
            }
            id = found ? *found : static_cast<std::uint32_t>(parts.size() + 1);
        }
    }
    // A part is never added without blocks, so its story has a first block from the start.
    if (blocks.empty())
        blocks.push_back(para_block(Paragraph()));
    Part p;
    p.kind = kind;
    p.blocks = std::move(blocks);
    parts.emplace(id, std::move(p));
    return id;
}

// Returns 0 on failure. That can't be mistaken for a part, as try_add_part gives out ids from 1
// upwards.
std::uint32_t Document::add_part(PartKind kind, Blocks blocks) {
    auto r = try_add_part(kind, std::move(blocks));
    return r ? *r : 0;
}

namespace {

void walk_blocks(const Blocks& list, const std::function<void(const Paragraph&)>& f) {
    for (auto& b : list)
        for_each_para(*b, f);
}

} // namespace

// Takes the largest shape id in the body and all parts and adds one: ids 3 and 7 give 8, and a
// document without shapes gives 1. Paragraphs inside table cells are reached too, through
// for_each_para.
std::uint32_t Document::next_shape_id() const {
    std::uint32_t best = 0;
    bool found = false;
    auto visit = [&](const Paragraph& p) {
        for (auto& o : p.objects) {
            if (auto s = o.as<InlineObject::Shape>()) {
                best = std::max(best, s->extra.id);
                found = true;
            } else if (auto g = o.as<InlineObject::Group>()) {
                // Shapes that are direct children of a group count as well, since they carry ids
                // from the same range. A group inside a group is not opened.
                for (auto& c : g->children)
                    if (auto cs = c.obj.as<InlineObject::Shape>()) {
                        best = std::max(best, cs->extra.id);
                        found = true;
                    }
            }
        }
    };
    walk_blocks(body, visit);
    for (auto& [id, part] : parts)
        walk_blocks(part.blocks, visit);
    if (!found)
        return 1;
    // At the largest value the id stays where it is, as adding one would wrap round to 0.
    if (best == std::numeric_limits<std::uint32_t>::max())
        return best;
    return best + 1;
}

// The body comes first, then the parts by rising id, which is the order of the map.
std::vector<StoryRef> Document::all_stories() const {
    std::vector<StoryRef> out{StoryRef::body()};
    for (auto& [id, _] : parts)
        out.push_back(StoryRef::part(id));
    return out;
}

// ---- lookups ----

const Blocks* Document::story(StoryRef s) const {
    if (s.is_body)
        return &body;
    // The pointer leads into the map's own node. A std::map does not move its nodes, so it
    // survives the adding of other parts, but not the removal of this one.
    auto it = parts.find(s.id);
    return it == parts.end() ? nullptr : &it->second.blocks;
}

Blocks* Document::story_mut(StoryRef s) {
    if (s.is_body)
        return &body;
    auto it = parts.find(s.id);
    return it == parts.end() ? nullptr : &it->second.blocks;
}

namespace {
// Beyond the first block index a path grows by row, cell and block together, so the valid lengths
// are 0, 1, 4, 7 and so on.
bool well_formed(const Path& p) {
    return p.empty() || (p.size() - 1) % 3 == 0;
}
} // namespace

// Returns the list that the last index of the path counts in, without checking that index; callers
// do that. For {5,1,2,0} the loop runs once, through block 5, row 1, cell 2, and returns that
// cell's blocks. A path of one entry or none gives the story's top list.
const Blocks* Document::container(StoryRef s, const Path& p) const {
    const Blocks* list = story(s);
    if (!list || !well_formed(p))
        return nullptr;
    for (std::size_t i = 0; i + 1 < p.size(); i += 3) {
        if (p[i] >= list->size())
            return nullptr;
        const Table* t = (*list)[p[i]]->table();
        if (!t || p[i + 1] >= t->rows.size())
            return nullptr;
        const Row& r = t->rows[p[i + 1]];
        if (p[i + 2] >= r.cells.size())
            return nullptr;
        list = &r.cells[p[i + 2]].blocks;
    }
    return list;
}

const BlockRef* Document::block_ref(StoryRef s, const Path& p) const {
    const Blocks* list = container(s, p);
    if (!list)
        return nullptr;
    std::uint32_t i = p.last();
    return i < list->size() ? &(*list)[i] : nullptr;
}

const Block* Document::block(StoryRef s, const Path& p) const {
    const BlockRef* b = block_ref(s, p);
    return b ? b->get() : nullptr;
}

// Null both when there is no block at the position and when the block is a table.
const Paragraph* Document::para_at(const Pos& p) const {
    const Block* b = block(p.story, p.path);
    return b ? b->para() : nullptr;
}

// The writable twin of container, with errors in place of null. A failure may come after some
// tables on the way were already made writable, but their content is unchanged.
DocResult<Blocks*> Document::container_mut(StoryRef s, const Path& p) {
    if (p.size() > 1 && (p.size() - 1) % 3 != 0)
        return core_base::err(DocError::no_paragraph(p));
    Blocks* list = story_mut(s);
    if (!list)
        return core_base::err(DocError::no_story(s));
    for (std::size_t i = 0; i + 1 < p.size(); i += 3) {
        if (p[i] >= list->size())
            return core_base::err(DocError::no_paragraph(p));
        // Each table on the way down is made writable before going deeper, because a list inside a
        // shared table must not be changed for its other holders.
        Table* t = (*list)[p[i]].make_mut().table();
        if (!t || p[i + 1] >= t->rows.size())
            return core_base::err(DocError::no_paragraph(p));
        Row& r = t->rows[p[i + 1]];
        if (p[i + 2] >= r.cells.size())
            return core_base::err(DocError::no_paragraph(p));
        list = &r.cells[p[i + 2]].blocks;
    }
    return list;
}

// The path must lead to a paragraph: an index past the end and a table both give the same error.
// Callers use the pointer at once, since later changes to the list may leave it pointing at
// nothing.
DocResult<Paragraph*> Document::para_mut(StoryRef s, const Path& p) {
    SEVO_TRY(Blocks * list, container_mut(s, p));
    std::uint32_t i = p.last();
    if (i < list->size())
        if (Paragraph* para = (*list)[i].make_mut().para())
            return para;
    return core_base::err(DocError::no_paragraph(p));
}

DocResult<Table*> Document::table_mut(StoryRef s, const Path& p) {
    SEVO_TRY(Blocks * list, container_mut(s, p));
    std::uint32_t i = p.last();
    if (i < list->size())
        if (Table* t = (*list)[i].make_mut().table())
            return t;
    return core_base::err(DocError::no_paragraph(p));
}

namespace {
// Moves an offset back to the start of the UTF-8 character it falls in, after capping it at the
// text's length. In "aé", which is three bytes, 2 becomes 1 and 9 becomes 3. The end of the text
// is itself a boundary, so no byte past it is read.
std::size_t back_to_boundary(const std::string& text, std::size_t off) {
    off = std::min(off, text.size());
    while (off > 0 && off < text.size() && core_base::text::utf8_continuation(text[off]))
        --off;
    return off;
}
} // namespace

// Turns a position that may be out of date into one that exists. If its paragraph is still there
// only the offset is adjusted; otherwise the story, the path and the offset are each replaced by
// the nearest thing that fits.
Pos Document::clamp(const Pos& p) const {
    if (const Paragraph* para = para_at(p))
        return {p.story, p.path, back_to_boundary(para->text, p.off)};
    // A part that is gone sends the position to the body, though its old path is still used to
    // choose the paragraph there.
    StoryRef s = (!p.story.is_body && parts.count(p.story.id)) ? p.story : StoryRef::body();
    auto paths = para_paths(s);
    Path path{0};
    if (!paths.empty()) {
        // Picks the last paragraph at or before the old path. With paragraphs at {0}, {1} and {3},
        // the path {2} goes to {1}. A path before them all gets the first one.
        auto it = std::upper_bound(paths.begin(), paths.end(), p.path);
        path = it == paths.begin() ? paths.front() : *(it - 1);
    }
    Pos out{s, path, 0};
    if (const Paragraph* para = para_at(out))
        out.off = back_to_boundary(para->text, p.off);
    return out;
}

// The walk stops at the first paragraph: the paths of all the others are not needed.
Pos Document::start_of(StoryRef s) const {
    std::optional<Path> first;
    visit_paras(s, [&first](const Path& p, const Paragraph&) {
        first = p;
        return false;
    });
    return {s, first ? std::move(*first) : Path{0}, 0};
}

// The last paragraph in document order may lie inside a table cell. The offset is the text's
// length in bytes, and a story without paragraphs gives path {0} at offset 0.
Pos Document::end_of(StoryRef s) const {
    auto paths = para_paths(s);
    Pos p{s, paths.empty() ? Path{0} : paths.back(), 0};
    if (const Paragraph* para = para_at(p))
        p.off = para->text.size();
    return p;
}

namespace {
// A single path is grown and cut back during the whole walk, so a visitor that wants to keep one
// must copy it. The first paragraph in row 0, cell 1 of the table at block 2 is seen as {2,0,1,0}.
// False means the visitor asked to stop.
bool walk_paths(const Blocks& list, Path& path, std::size_t depth,
                const std::function<bool(const Path&, const Paragraph&)>& visit) {
    // Content nested too deep is passed over, and true lets the walk go on with what follows it.
    if (depth > MAX_WALK_DEPTH)
        return true;
    for (std::uint32_t b = 0; b < list.size(); ++b) {
        path.ix.push_back(b);
        bool go = true;
        if (const Paragraph* p = list[b]->para()) {
            go = visit(path, *p);
        } else {
            const Table& t = *list[b]->table();
            for (std::uint32_t r = 0; go && r < t.rows.size(); ++r)
                for (std::uint32_t c = 0; go && c < t.rows[r].cells.size(); ++c) {
                    path.ix.push_back(r);
                    path.ix.push_back(c);
                    go = walk_paths(t.rows[r].cells[c].blocks, path, depth + 1, visit);
                    path.ix.resize(path.ix.size() - 2);
                }
        }
        // The path is cut back before the early return too, so each level leaves it as it was
        // found.
        path.ix.pop_back();
        if (!go)
            return false;
    }
    return true;
}
} // namespace

void Document::visit_paras(StoryRef s, const std::function<bool(const Path&, const Paragraph&)>& visit) const {
    const Blocks* list = story(s);
    if (!list)
        return;
    Path path;
    walk_paths(*list, path, 0, visit);
}

// The paths come in document order, which is also their sorted order. clamp, next_para and
// prev_para depend on that for their binary searches.
std::vector<Path> Document::para_paths(StoryRef s) const {
    std::vector<Path> out;
    visit_paras(s, [&out](const Path& p, const Paragraph&) {
        out.push_back(p);
        return true;
    });
    return out;
}

// p has to be the path of a paragraph. The path of a table, or one that no longer exists, gives
// nothing rather than a neighbour, as does the last paragraph. The next one may lie in a table
// cell or outside the current one.
std::optional<Path> Document::next_para(StoryRef s, const Path& p) const {
    auto paths = para_paths(s);
    auto it = std::lower_bound(paths.begin(), paths.end(), p);
    if (it == paths.end() || *it != p || it + 1 == paths.end())
        return std::nullopt;
    return *(it + 1);
}

std::optional<Path> Document::prev_para(StoryRef s, const Path& p) const {
    auto paths = para_paths(s);
    auto it = std::lower_bound(paths.begin(), paths.end(), p);
    if (it == paths.end() || *it != p || it == paths.begin())
        return std::nullopt;
    return *(it - 1);
}

// Counted on the walk, without keeping a path for every paragraph.
std::size_t Document::paragraph_count() const {
    std::size_t n = 0;
    visit_paras(StoryRef::body(), [&n](const Path&, const Paragraph&) {
        ++n;
        return true;
    });
    return n;
}

// ---- sections ----

std::vector<std::pair<std::size_t, const SectionProps*>> Document::sections() const {
    // Pairs the body index of each section's last block with its properties. Breaks at 3 and 6 in
    // a body of ten blocks give ends 3, 6 and 9. The pointers lead into the document, so they
    // should not be kept across an edit.
    std::vector<std::pair<std::size_t, const SectionProps*>> out;
    // Walked chunk by chunk: a look-up per block would search the chunks
    // for each one.
    std::size_t i = 0;
    for (const BlockRef& b : body) {
        if (const Paragraph* p = b->para(); p && p->section)
            out.emplace_back(i, p->section.get());
        ++i;
    }
    // The final section has no paragraph to carry it and is kept in last_section, so the result is
    // never empty. If the last block carries a break, two entries share its index, and the
    // searches below take the earlier one.
    out.emplace_back(body.empty() ? 0 : body.size() - 1, &*last_section);
    return out;
}

// A section covers the blocks up to and including its end, so the first end at or past the block
// decides: with ends 3, 6 and 9, block 4 is in section 1. A block past the last end gives 0.
std::size_t Document::section_index_of(std::size_t block) const {
    auto secs = sections();
    for (std::size_t i = 0; i < secs.size(); ++i)
        if (secs[i].first >= block)
            return i;
    return 0;
}

SectionProps& Document::section_mut(std::size_t block) {
    auto secs = sections();
    // Starts at the last section, so a block past the end of the body gets last_section.
    std::size_t k = secs.size() - 1;
    for (std::size_t i = 0; i < secs.size(); ++i)
        if (secs[i].first >= block) {
            k = i;
            break;
        }
    if (k + 1 != secs.size()) {
        // Only the index from secs is used from here on. make_mut may replace the block, and the
        // pointer in secs would then still lead to the old one.
        Paragraph* p = body[secs[k].first].make_mut().para();
        if (p && p->section) {
            // The caller is about to change the paragraph's section break.
            p->touch();
            return *p->section;
        }
    }
    return last_section.mut();
}

bool Document::remove_section_break(std::size_t block) {
    if (block >= body.size())
        return false;
    // Checked through the const list first, so a call with nothing to remove leaves the block
    // shared.
    const Paragraph* p = std::as_const(body)[block]->para();
    if (!p || !p->section)
        return false;
    Paragraph* w = body[block].make_mut().para();
    SectionProps removed = std::move(*w->section);
    w->section.reset();
    // The paragraph no longer ends a section: its layout must be redone, so
    // it takes a fresh stamp.
    w->touch();
    // Must follow the reset: with the break gone, section_mut finds the section that comes after
    // it. With breaks at 3 and 6, removing the one at 3 hands its properties to the section ending
    // at 6. Before the reset it would return the section being removed.
    section_mut(block).absorb(removed);
    return true;
}

// ---- text insertion and range walking ----

namespace edit {
std::pair<Pos, Pos> ordered(const Pos& a, const Pos& b) {
    if (b < a)
        return {b, a};
    return {a, b};
}
} // namespace edit

DocResult<Pos> Document::insert_text(const Pos& at, std::string_view text, const CharProps& props) {
    SEVO_TRY(Paragraph * p, para_mut(at.story, at.path));
    SEVO_TRY(std::size_t n, p->insert_text(at.off, text, props));
    // Moves on by the count the paragraph reports, which puts the position just after the inserted
    // text.
    return Pos{at.story, at.path, at.off + n};
}

namespace {
// Compares over the common length: -1, 0 or 1 at the first difference.
int cmp_common(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // A path that is the start of another counts as equal to it: {2} against {2,0,1,0} gives 0,
    // and {3} gives 1. This lets the walk below recognise a table that contains one end of the
    // range.
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}
} // namespace

// path holds the place of list on entry and is put back to that length on return. The paragraphs
// from start to end, both included, are added to out in document order.
void collect_paths_between(const Blocks& list, std::vector<std::uint32_t>& path,
                           std::vector<Path>& out, std::size_t level, const Path& start,
                           const Path& end) {
    if (level > MAX_WALK_DEPTH)
        return;
    std::size_t entry = path.size();
    // Blocks before the start's own index at this level all come before the
    // start: the walk begins there, so a range deep in a long story costs
    // what it holds rather than what precedes it.
    std::uint32_t from = 0;
    // The length test comes first because equal reads as many entries of start as path has. For
    // start {5,1,2,0} the top level begins at block 5, while cell {5,1,3} is not on the way to the
    // start and begins at 0.
    if (entry < start.ix.size() && std::equal(path.begin(), path.end(), start.ix.begin()))
        from = std::min<std::uint32_t>(start.ix[entry], static_cast<std::uint32_t>(list.size()));
    for (std::uint32_t i = from; i < list.size(); ++i) {
        path.push_back(i);
        // Later blocks at this level lie even further past the end, so the whole level is
        // finished.
        if (cmp_common(path, end.ix) > 0) {
            path.resize(entry);
            return;
        }
        if (cmp_common(path, start.ix) < 0) {
            path.pop_back();
            continue;
        }
        if (list[i]->is_para()) {
            // The full comparison is needed here, as cmp_common ignores extra length. If start is
            // {2,0,0,0} but block 2 is a paragraph, the two compare as equal there, yet {2} sorts
            // before the start and is left out.
            if (start.ix <= path && path <= end.ix)
                out.emplace_back(path);
        } else {
            const Table& t = *list[i]->table();
            for (std::uint32_t r = 0; r < t.rows.size(); ++r)
                for (std::uint32_t c = 0; c < t.rows[r].cells.size(); ++c) {
                    path.push_back(r);
                    path.push_back(c);
                    // Cells wholly before the start or after the end are not entered.
                    if (cmp_common(path, start.ix) >= 0 && cmp_common(path, end.ix) <= 0)
                        collect_paths_between(t.rows[r].cells[c].blocks, path, out, level + 1,
                                              start, end);
                    path.resize(path.size() - 2);
                }
        }
        path.pop_back();
    }
    path.resize(entry);
}

std::vector<Path> Document::paths_between(const Pos& a, const Pos& b) const {
    auto [s, e] = edit::ordered(a, b);
    std::vector<Path> out;
    // A range can't span two stories, so such a pair gives no paths.
    if (s.story != e.story)
        return out;
    const Blocks* list = story(s.story);
    if (!list)
        return out;
    std::vector<std::uint32_t> path;
    collect_paths_between(*list, path, out, 0, s.path, e.path);
    return out;
}

std::vector<Path> Document::para_paths_in(const Pos& a, const Pos& b) const {
    auto [s, e] = edit::ordered(a, b);
    auto out = paths_between(s, e);
    // A range that ends at the very start of a paragraph covers none of its text, so that
    // paragraph is left out: from {0} at 3 to {2} at 0 gives {0} and {1}. At least one paragraph
    // is kept.
    if (e.off == 0 && s.path != e.path && out.size() > 1 && out.back() == e.path)
        out.pop_back();
    return out;
}

void for_each_para(const Block& b, const ParaVisitor& visit) {
    if (const Paragraph* p = b.para()) {
        visit(*p);
        return;
    }
    // An explicit stack takes the place of recursion, so deep nesting does not use up the call
    // stack and no depth limit applies.
    std::vector<const Block*> stack{&b};
    while (!stack.empty()) {
        const Block* cur = stack.back();
        stack.pop_back();
        if (const Paragraph* p = cur->para()) {
            visit(*p);
            continue;
        }
        const Table& t = *cur->table();
        // Push in reverse so blocks pop in document order.
        for (auto r = t.rows.rbegin(); r != t.rows.rend(); ++r)
            for (auto c = r->cells.rbegin(); c != r->cells.rend(); ++c)
                for (std::size_t k = c->blocks.size(); k-- > 0;)
                    stack.push_back(std::as_const(c->blocks)[k].get());
    }
}

// Every block inside a table is made writable as it is pushed, whether or not the visitor changes
// it. Use for_each_para where reading is enough.
void for_each_para_mut(Block& b, const ParaVisitorMut& visit) {
    if (Paragraph* p = b.para()) {
        visit(*p);
        return;
    }
    std::vector<Block*> stack{&b};
    while (!stack.empty()) {
        Block* cur = stack.back();
        stack.pop_back();
        if (Paragraph* p = cur->para()) {
            visit(*p);
            continue;
        }
        Table& t = *cur->table();
        for (auto r = t.rows.rbegin(); r != t.rows.rend(); ++r)
            for (auto c = r->cells.rbegin(); c != r->cells.rend(); ++c)
                for (std::size_t k = c->blocks.size(); k-- > 0;)
                    stack.push_back(&c->blocks[k].make_mut());
    }
}

// Counts the table that owns the rows as 1, so a table holding another in one of its cells gives
// 2. The level travels with each block on the stack, and the largest one reached is the result.
std::size_t table_depth(const std::vector<Row>& rows) {
    std::size_t best = 1;
    std::vector<std::pair<const Block*, std::size_t>> stack;
    for (auto& r : rows)
        for (auto& c : r.cells)
            for (auto& b : c.blocks)
                stack.emplace_back(b.get(), 1);
    while (!stack.empty()) {
        auto [b, level] = stack.back();
        stack.pop_back();
        const Table* t = b->table();
        if (!t)
            continue;
        std::size_t next = level == std::numeric_limits<std::size_t>::max() ? level : level + 1;
        best = std::max(best, next);
        for (auto& r : t->rows)
            for (auto& c : r.cells)
                for (auto& cb : c.blocks)
                    stack.emplace_back(cb.get(), next);
    }
    return best;
}

// ---- block and paragraph edits ----

DocStatus Document::insert_block(StoryRef s, const Path& p, Block b) {
    if (const Table* t = b.table()) {
        // Adds the depth of the place to that of the table itself, so a table with others inside
        // is judged by its deepest one. The check comes before container_mut, so a refused table
        // leaves the document untouched.
        std::size_t depth = p.depth() + table_depth(t->rows);
        if (depth > MAX_TABLE_NESTING)
            return core_base::err(DocError::invalid("tables can't nest more than " +
                                                    std::to_string(MAX_TABLE_NESTING) + " deep"));
    }
    SEVO_TRY(Blocks * list, container_mut(s, p));
    std::uint32_t i = p.last();
    // An index equal to the size is allowed and appends the block; anything smaller inserts before
    // the block now at that index.
    if (i > list->size())
        return core_base::err(DocError::no_paragraph(p));
    list->insert(i, BlockRef(std::move(b)));
    return core_base::ok;
}

DocResult<Block> Document::remove_block(StoryRef s, const Path& p) {
    SEVO_TRY(Blocks * list, container_mut(s, p));
    std::uint32_t i = p.last();
    if (i >= list->size())
        return core_base::err(DocError::no_paragraph(p));
    BlockRef taken = list->take(i);
    // Taking out the only block, or the last paragraph after a table, would leave a list without a
    // closing paragraph. An empty one is put in its place, so the list need not get shorter.
    if (needs_para(*list))
        list->push_back(para_block(Paragraph()));
    return std::move(taken).take();
}

DocResult<Pos> Document::split_paragraph(const Pos& at) {
    SEVO_TRY(Paragraph * p, para_mut(at.story, at.path));
    // The split comes before any change to the list, so a bad offset returns its error with no
    // paragraph added.
    SEVO_TRY(Paragraph second, p->split_off(at.off));
    SEVO_TRY(Blocks * list, container_mut(at.story, at.path));
    std::size_t i = std::min<std::size_t>(at.path.last() + 1, list->size());
    list->insert(i, para_block(std::move(second)));
    // with_last leaves an empty path empty, so that case is written out. The new position is the
    // start of the second half, one block further on.
    Path np = at.path.empty() ? Path{1} : at.path.with_last(at.path.last() + 1);
    return Pos{at.story, np, 0};
}

DocResult<Pos> Document::insert_object(const Pos& at, InlineObject obj, const CharProps& props) {
    SEVO_TRY(Paragraph * p, para_mut(at.story, at.path));
    SEVO_CHECK(p->insert_object(at.off, std::move(obj), props));
    return Pos{at.story, at.path, at.off + 3};
}

// Replaces the whole content of a story that must already exist; a part is not created here. An
// empty list is given one paragraph.
DocStatus Document::set_story(StoryRef s, Blocks blocks) {
    Blocks* list = story_mut(s);
    if (!list)
        return core_base::err(DocError::no_story(s));
    *list = std::move(blocks);
    if (list->empty())
        list->push_back(para_block(Paragraph()));
    return core_base::ok;
}

// Goes from the outside in: a table's controls come before those of its rows, then its cells, then
// what the cells hold. The order is that of the document, and content nested too deep is skipped.
void visit_controls(const Blocks& list, const std::function<void(const ContentControl&)>& visit,
                    std::size_t depth) {
    if (depth > MAX_WALK_DEPTH)
        return;
    for (auto& b : list) {
        if (const Paragraph* p = b->para()) {
            for (auto& o : p->objects)
                if (auto cs = o.as<InlineObject::ControlStart>(); cs && cs->control)
                    visit(*cs->control);
            continue;
        }
        const Table& t = *b->table();
        for (auto& c : t.controls.open)
            visit(c);
        for (auto& r : t.rows) {
            for (auto& c : r.controls.open)
                visit(c);
            for (auto& cell : r.cells) {
                for (auto& c : cell.controls.open)
                    visit(c);
                visit_controls(cell.blocks, visit, depth + 1);
            }
        }
    }
}

// ---- formatting edits ----

DocStatus Document::format_range(const Pos& a, const Pos& b, const para::CharChange& change) {
    auto [s, e] = edit::ordered(a, b);
    for (const Path& path : paths_between(s, e)) {
        SEVO_TRY(Paragraph * p, para_mut(s.story, path));
        // Only the first and last paragraphs can be covered in part. From {0} at 3 to {2} at 4,
        // the first is formatted from 3 to its end, {1} as a whole and {2} from 0 to 4. An error
        // stops the loop with the earlier paragraphs already changed.
        bool is_start = path == s.path, is_end = path == e.path;
        std::size_t from = is_start ? s.off : 0;
        std::size_t to = is_end ? e.off : p->text.size();
        SEVO_CHECK(p->format(from, to, change));
        // The paragraph mark follows the change only if the range covers the paragraph from start
        // to end. An empty paragraph always qualifies, with both ends at 0.
        if (to == p->text.size() && (!is_start || from == 0)) {
            CharProps before = p->mark;
            change(p->mark);
            // A mark does not keep a link. The link is taken off again and the style goes back to
            // the one from before the change, or to none if that was "Hyperlink", while the other
            // changes stay.
            if (p->mark.link) {
                p->mark.link.reset();
                p->mark.style =
                    before.style && *before.style == "Hyperlink" ? std::nullopt : before.style;
            }
            // The mark sets the look of an empty paragraph: a changed mark is a
            // changed paragraph, so it takes a stamp even when no run changed.
            if (!(p->mark == before))
                p->touch();
        }
    }
    return core_base::ok;
}

DocStatus Document::format_paragraphs(const Pos& a, const Pos& b, const ParaChange& change) {
    auto [s, e] = edit::ordered(a, b);
    // Uses para_paths_in, so a paragraph the range only touches at its start keeps its format.
    for (const Path& path : para_paths_in(s, e)) {
        SEVO_TRY(Paragraph * p, para_mut(s.story, path));
        change(p->props);
        // Stamped without comparing, so a change that alters nothing still marks the paragraph as
        // changed.
        p->touch();
    }
    return core_base::ok;
}

// Looks at the same places as restyle_block: the paragraph's style, its mark and its runs. The two
// must stay in step, since a block this test turns down is never restyled.
bool block_uses_style(const Block& b, std::string_view id, std::size_t depth) {
    if (const Paragraph* p = b.para()) {
        if (p->props.style == id || p->mark.style == id)
            return true;
        for (auto& r : p->runs)
            if (r.props.style == id)
                return true;
        return false;
    }
    if (depth >= MAX_WALK_DEPTH)
        return false;
    for (auto& r : b.table()->rows)
        for (auto& c : r.cells)
            for (auto& cb : c.blocks)
                if (block_uses_style(*cb, id, depth + 1))
                    return true;
    return false;
}

// Returns the number of paragraphs changed, not of styles replaced: a paragraph with the style on
// its mark and two runs counts once. An empty repl clears the style.
std::size_t restyle_block(Block& b, std::string_view id, const std::optional<std::string>& repl,
                          std::size_t depth) {
    if (Paragraph* p = b.para()) {
        bool changed = false;
        auto swap = [&](OptText& s) {
            if (s && *s == id) {
                s = repl;
                changed = true;
            }
        };
        swap(p->props.style);
        swap(p->mark.style);
        for (auto& r : p->runs)
            swap(r.props.style);
        if (!changed)
            return 0;
        // Runs that differed only in this style may now have equal properties, so the runs are
        // normalized before the paragraph takes its stamp.
        p->normalize();
        p->touch();
        return 1;
    }
    if (depth >= MAX_WALK_DEPTH)
        return 0;
    std::size_t n = 0;
    for (auto& r : b.table()->rows)
        for (auto& c : r.cells)
            for (std::size_t k = 0; k < c.blocks.size(); ++k)
                if (block_uses_style(*std::as_const(c.blocks)[k], id, depth + 1))
                    n += restyle_block(c.blocks[k].make_mut(), id, repl, depth + 1);
    return n;
}

// Changes the uses of a style in the body and all parts, and returns how many paragraphs were
// affected. The style sheet itself is not touched.
std::size_t Document::restyle(std::string_view id, std::optional<std::string> replacement) {
    std::size_t n = 0;
    auto run = [&](Blocks& list) {
        for (std::size_t k = 0; k < list.size(); ++k)
            if (block_uses_style(*std::as_const(list)[k], id, 0))
                n += restyle_block(list[k].make_mut(), id, replacement, 0);
    };
    run(body);
    for (auto& [_, part] : parts)
        run(part.blocks);
    return n;
}

// Out of line, so that the files using these records do not each compile them.
Document::Document() = default;
Document::Document(const Document&) = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(const Document&) = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Block::Block(const Block&) = default;
Block::Block(Block&&) noexcept = default;
Block& Block::operator=(const Block&) = default;
Block& Block::operator=(Block&&) noexcept = default;
Block::~Block() = default;
bool Block::operator==(const Block&) const = default;

bool Part::operator==(const Part&) const = default;
bool CommentInfo::operator==(const CommentInfo&) const = default;
bool Revision::operator==(const Revision&) const = default;
bool CoreProps::operator==(const CoreProps&) const = default;
bool NoteSeparators::operator==(const NoteSeparators&) const = default;

// Explicit instantiation compiles all members of the template here, where the wrapped types have
// to be complete.
template class Cow<SectionProps>;
template class Cow<std::map<std::uint32_t, CommentInfo>>;
template class Cow<std::vector<Revision>>;
template class Cow<CoreProps>;
template class Cow<NoteSeparators>;

} // namespace scribola_doc
