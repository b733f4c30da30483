// Pasting a fragment into a document: inline for a single paragraph, else as
// blocks between the two halves of the split target paragraph. Tables shrink
// to the nesting room left at the target and text boxes get stories here.
#include <utility>

#include "scribola_doc/fragment.hpp"

namespace scribola_doc {

namespace {

// Copies the text boxes that the paragraph's objects refer to into the
// document as new parts. Shared by one paste: the budget bounds the copies,
// so boxes that refer to each other in a cycle end.
struct BoxCopier {
    // A paste holds one copier for the fragment's blocks, so `budget` counts down across them and
    // the nested boxes together.
    Document& doc;
    const std::map<std::uint32_t, Part>& parts;
    std::size_t budget = TEXT_BOX_COPY_BUDGET;

    // A box that came with the fragment wins over one of the same id in the document. The
    // document's own text boxes are the fallback, so their ids in a fragment also resolve and get
    // a copy of their own.
    const Part* source(std::uint32_t id) const {
        if (auto it = parts.find(id); it != parts.end())
            return &it->second;
        if (auto it = doc.parts.find(id);
            it != doc.parts.end() && it->second.kind == PartKind::TextBox)
            return &it->second;
        return nullptr;
    }

    // Gives each text box slot of `p` a part of its own and rewrites the slot to the new id. Boxes
    // inside a copied box are handled first, by recursion with `level + 1`, so the blocks already
    // hold their new ids when the part is added.
    void copy(Paragraph& p, std::size_t level) {
        bool handled = false;
        for (InlineObject& o : p.objects)
            for (std::optional<std::uint32_t>* slot : o.text_box_slots()) {
                if (!*slot)
                    continue;
                handled = true;
                // At the level limit, with the budget spent or with an unknown id, the slot is
                // cleared. Left alone it would keep an id that may name an unrelated part in this
                // document.
                const Part* src =
                    level >= MAX_TEXT_BOX_LEVEL || budget == 0 ? nullptr : source(**slot);
                if (!src) {
                    slot->reset();
                    continue;
                }
                --budget;
                Part settings = *src; // map nodes stay put while parts are added
                Blocks blocks;
                for (const BlockRef& ref : settings.blocks) {
                    // The block is copied out of its shared handle, so the slots are rewritten in
                    // the copy and the source story keeps its ids.
                    Block b = *ref;
                    for_each_para_mut(b, [&](Paragraph& inner) {
                        for (const InlineObject& io : inner.objects)
                            if (!io.text_boxes().empty()) {
                                // One call rewrites the slots of all objects in `inner`, so the
                                // search stops at the first object with a box. Going on would copy
                                // the new boxes a second time.
                                copy(inner, level + 1);
                                break;
                            }
                    });
                    blocks.push_back(BlockRef(std::move(b)));
                }
                auto id = doc.try_add_part(PartKind::TextBox, std::move(blocks));
                if (!id) {
                    slot->reset();
                    continue;
                }
                Part& made = doc.parts.at(*id);
                made.vert = std::move(settings.vert);
                made.anchor = std::move(settings.anchor);
                made.inset = settings.inset;
                made.auto_fit = settings.auto_fit;
                made.auto_color = settings.auto_color;
                made.next.reset(); // a chain does not follow its box into another story
                *slot = *id;
            }
        if (handled)
            p.touch();
    }
};

bool refers_to_text_boxes(const Block& b) {
    bool found = false;
    for_each_para(b, [&](const Paragraph& p) {
        for (const InlineObject& o : p.objects)
            if (!o.text_boxes().empty())
                found = true;
    });
    return found;
}

// An empty path has no last index to replace, so it becomes a path of one index.
Path at_index(const Path& p, std::uint32_t i) {
    return p.empty() ? Path{i} : p.with_last(i);
}

// Pasting "XY" at offset 2 of "abcd" splits off "cd", appends both parts to "ab" and returns
// offset 4, just after the pasted text. The target's paragraph properties are saved first and put
// back, so those of the fragment do not apply.
DocResult<Pos> paste_inline(Document& d, const Pos& at, Paragraph f) {
    SEVO_TRY(Paragraph * t, d.para_mut(at.story, at.path));
    SEVO_TRY(Paragraph tail, t->split_off(at.off));
    props::ParaProps own = t->props;
    // The section break belongs at the end of the whole paragraph. It is lifted off the tail, the
    // fragment's own break is dropped, and it goes back on after both appends.
    Boxed<section::SectionProps> brk = std::move(tail.section);
    tail.section.reset();
    const std::size_t len = f.text.size();
    f.section.reset();
    t->append(std::move(f));
    t->append(std::move(tail));
    t->props = std::move(own);
    t->section = std::move(brk);
    return Pos{at.story, at.path, at.off + len};
}

// With the target at index 3 and a list of paragraph, table, paragraph, the first joins the half
// at 3, the table goes in at 4 and the last is put in front of the second half, now at 5. The
// returned position is 5, after the last paragraph's text. A single paragraph does not come here
// but goes to `paste_inline`.
DocResult<Pos> paste_blocks(Document& d, const Pos& at, std::vector<Block> list) {
    SEVO_CHECK(d.split_paragraph(at));
    const std::uint32_t i = at.path.last();
    // From here on `m` is the index of the second half, and it grows by one with each block
    // inserted before it.
    std::uint32_t m = i + 1;
    std::optional<Block> last;
    if (list.size() > 1) {
        last = std::move(list.back());
        list.pop_back();
    }
    Block& first = list.front();
    if (first.is_table()) {
        SEVO_CHECK(d.insert_block(at.story, at_index(at.path, m), std::move(first)));
        m = i + 2;
    } else {
        Paragraph& f = *first.para();
        SEVO_TRY(Paragraph * half, d.para_mut(at.story, at.path));
        // A first half with default properties takes those of the pasted paragraph; otherwise it
        // keeps its own.
        const bool unset = half->props == props::ParaProps{};
        props::ParaProps own = unset ? f.props : half->props;
        f.section.reset();
        half->append(std::move(f));
        half->props = std::move(own);
    }
    for (std::size_t k = 1; k < list.size(); ++k, ++m)
        SEVO_CHECK(d.insert_block(at.story, at_index(at.path, m), std::move(list[k])));
    if (!last)
        return Pos{at.story, at_index(at.path, m), 0};
    if (last->is_table()) {
        SEVO_CHECK(d.insert_block(at.story, at_index(at.path, m), std::move(*last)));
        return Pos{at.story, at_index(at.path, m + 1), 0};
    }
    // The joined paragraph starts from the pasted one, while the section break comes from the
    // second half, which still ends the original paragraph.
    Paragraph joined = std::move(*last->para());
    const std::size_t len = joined.text.size();
    SEVO_TRY(Paragraph * second, d.para_mut(at.story, at_index(at.path, m)));
    Boxed<section::SectionProps> brk = std::move(second->section);
    second->section.reset();
    joined.section.reset();
    joined.append(std::move(*second));
    joined.section = std::move(brk);
    *second = std::move(joined);
    second->touch();
    return Pos{at.story, at_index(at.path, m), len};
}

} // namespace

// Appends `b` to `out` with at most `room` levels of tables. A table of depth 3 with room 2 keeps
// its two outer levels, and the innermost table becomes its paragraphs.
void limit_table_nesting(Block b, std::size_t room, std::vector<Block>& out) {
    Table* t = b.table();
    if (!t || table_depth(t->rows) <= room) {
        out.push_back(std::move(b));
        return;
    }
    if (room == 0) {
        for_each_para(b, [&](const Paragraph& p) { out.emplace_back(p); });
        return;
    }
    for (Row& row : t->rows)
        for (Cell& cell : row.cells) {
            // The results are gathered apart because the loop runs until the cell is empty;
            // pushing them straight back would keep it from ending.
            std::vector<Block> kept;
            while (!cell.blocks.empty())
                limit_table_nesting(cell.blocks.take(0).take(), room - 1, kept);
            for (Block& k : kept)
                cell.blocks.push_back(BlockRef(std::move(k)));
        }
    out.push_back(std::move(b));
}

DocResult<Pos> Document::insert_fragment(const Pos& at, const edit::Fragment& f) {
    const std::size_t level = at.path.depth();
    // The comparison comes first because the subtraction is unsigned and would wrap at a target
    // deeper than the limit.
    const std::size_t room = level > MAX_TABLE_NESTING ? 0 : MAX_TABLE_NESTING - level;
    if (f.blocks.empty())
        return at;
    std::vector<Block> list;
    list.reserve(f.blocks.size());
    for (const Block& b : f.blocks)
        limit_table_nesting(b, room, list);
    // A table without paragraphs can flatten to nothing, and `paste_blocks` needs at least one
    // block.
    if (list.empty())
        return at;
    // The target is checked before any box is copied, so a wrong position adds no parts to the
    // document.
    const Block* target = block(at.story, at.path);
    if (!target || !target->is_para())
        return core_base::err(DocError::no_paragraph(at.path));
    bool boxes = false;
    for (const Block& b : list)
        boxes = boxes || refers_to_text_boxes(b);
    if (boxes) {
        BoxCopier copier{*this, f.parts};
        for (Block& b : list)
            for_each_para_mut(b, [&](Paragraph& p) { copier.copy(p, 0); });
    }
    if (list.size() == 1 && list.front().is_para())
        return paste_inline(*this, at, std::move(*list.front().para()));
    return paste_blocks(*this, at, std::move(list));
}

} // namespace scribola_doc
