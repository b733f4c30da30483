// Walks over the stories of a document: the stories a body links to, text
// boxes pruned when their anchor goes, and notes converted between kinds.
#include "scribola_doc/story_walk.hpp"

#include <algorithm>
#include <utility>

#include "scribola_doc/box_budget.hpp"

namespace scribola_doc {

namespace {

// Follows links from paragraphs to the stories they lead to, and edits parts on the strength of
// what it finds. walk_stories() is the core: given starting stories and a function that lists an
// object's links, it returns the stories reached. shown_stories() uses it to list what is
// displayed, and prune_text_boxes() to drop the boxes nobody reaches. The note functions gather
// the notes cited in a text box, or turn footnotes into endnotes and back, changing the parts and
// the references to them together.
void blocks_paras(const Blocks& blocks, const ParaVisitor& visit) {
    for (const auto& b : blocks)
        for_each_para(*b, visit);
}

// A link counts only if the part it names is of a kind the link allows.
bool accepts(const StoryLink& l, PartKind k) {
    return std::find(l.kinds.begin(), l.kinds.end(), k) != l.kinds.end();
}

const std::vector<PartKind> NOTES{PartKind::Footnote, PartKind::Endnote};
const std::vector<PartKind> TEXT_BOX{PartKind::TextBox};

} // namespace

std::vector<StoryRef> Document::walk_stories(std::vector<StoryRef> starts, const StoryLinks& links) const {
    // Holds what is already queued, so stories that link to each other in a circle are walked once
    // and the loop ends.
    std::set<StoryRef> seen(starts.begin(), starts.end());
    // A story named twice among the starts is walked once: each story is
    // visited once, and a repeat could only lead to the same stories again.
    std::vector<StoryRef> work;
    for (const auto& s : starts)
        if (std::find(work.begin(), work.end(), s) == work.end())
            work.push_back(s);
    // The list grows while it is read, so it is walked by index: a push_back may move the
    // elements. The result has the starts first, then the stories in the order they were found. A
    // start without blocks stays in the result.
    for (std::size_t i = 0; i < work.size(); ++i) {
        const Blocks* blocks = story(work[i]);
        if (!blocks)
            continue;
        std::vector<StoryLink> found;
        blocks_paras(*blocks, [&](const Paragraph& p) {
            for (const auto& o : p.objects)
                for (auto& l : links(o))
                    found.push_back(std::move(l));
        });
        for (const auto& l : found) {
            auto it = parts.find(l.id);
            if (it == parts.end() || !accepts(l, it->second.kind))
                continue;
            if (seen.insert(StoryRef::part(l.id)).second)
                work.push_back(StoryRef::part(l.id));
        }
    }
    return work;
}

std::vector<StoryLink> story_links(const InlineObject& obj) {
    // Either kind of note will do, so the link holds whichever kind the part has.
    if (auto* n = obj.as<InlineObject::NoteRef>())
        return {{n->id, NOTES}};
    return text_box_links(obj);
}

std::vector<StoryLink> text_box_links(const InlineObject& obj) {
    std::vector<StoryLink> out;
    for (std::uint32_t id : obj.text_boxes())
        out.push_back({id, TEXT_BOX});
    return out;
}

std::vector<StoryLink> shown_story_links(const InlineObject& obj,
                                         const std::set<std::uint32_t>& continuation) {
    auto links = story_links(obj);
    std::erase_if(links, [&](const StoryLink& l) { return continuation.count(l.id) > 0; });
    return links;
}

std::vector<StoryRef> Document::shown_stories() const {
    std::set<std::uint32_t> continuation;
    // The first box of a chain stands for the whole chain and the others are left out: of 4, 7, 9
    // only 4 can be reached through its link.
    for (const auto& chain : text_box_chains())
        for (std::size_t i = 1; i < chain.size(); ++i)
            continuation.insert(chain[i]);
    StoryLinks links = [&](const InlineObject& o) { return shown_story_links(o, continuation); };
    std::vector<StoryRef> first = walk_stories({StoryRef::body()}, links);

    std::vector<StoryRef> shown;
    // Passes over an unset id, a missing part, a part that is neither header nor footer, and one
    // already listed.
    auto add = [&](const std::optional<std::uint32_t>& id) {
        if (!id)
            return;
        auto it = parts.find(*id);
        if (it == parts.end() ||
            (it->second.kind != PartKind::Header && it->second.kind != PartKind::Footer))
            return;
        if (std::find(shown.begin(), shown.end(), StoryRef::part(*id)) == shown.end())
            shown.push_back(StoryRef::part(*id));
    };
    const bool even_odd = settings->even_odd_headers;
    // Carried from section to section: a section that sets no header of its own goes on with the
    // last one set. If the first section sets default header 5 and the second sets none, the
    // second shows 5 as well, and add() lists it once.
    section::HeaderSet heads, foots;
    for (const auto& [block, sect] : sections()) {
        (void)block;
        for (int role = 0; role < 2; ++role) {
            const section::HeaderSet& own = role == 0 ? sect->headers : sect->footers;
            section::HeaderSet& run = role == 0 ? heads : foots;
            if (own.default_)
                run.default_ = own.default_;
            if (own.first)
                run.first = own.first;
            if (own.even)
                run.even = own.even;
            // On a section with a title page the first-page header comes first and the default one
            // last; without one the default leads. An even header is listed only when the settings
            // turn those on.
            add(sect->title_page ? run.first : run.default_);
            if (even_odd)
                add(run.even);
            if (sect->title_page)
                add(run.default_);
        }
    }
    // Walked apart from the body and joined after it, leaving out what the body already reached,
    // so the body's stories keep their place at the front.
    std::vector<StoryRef> second = walk_stories(shown, links);
    std::set<StoryRef> in_first(first.begin(), first.end());
    for (const auto& s : second)
        if (!in_first.count(s))
            first.push_back(s);
    return first;
}

std::size_t Document::prune_text_boxes() {
    bool any = std::any_of(parts.begin(), parts.end(),
                           [](const auto& p) { return p.second.kind == PartKind::TextBox; });
    if (!any)
        return 0;
    // The body and each part that is not a text box are starts, so a box stays if one of them
    // leads to it, directly or through other boxes. Two boxes that link only to each other are
    // removed.
    std::vector<StoryRef> starts{StoryRef::body()};
    for (const auto& [id, part] : parts)
        if (part.kind != PartKind::TextBox)
            starts.push_back(StoryRef::part(id));
    auto reached = walk_stories(starts, text_box_links);
    std::set<StoryRef> keep(reached.begin(), reached.end());
    std::size_t removed = 0;
    for (auto it = parts.begin(); it != parts.end();) {
        if (it->second.kind == PartKind::TextBox && !keep.count(StoryRef::part(it->first))) {
            // erase() returns the next entry; the erased iterator cannot be advanced.
            it = parts.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Waits until the removals are done, then clears each next that names a part no longer there,
    // so that no chain leads to a missing box.
    if (removed)
        for (auto& [id, part] : parts)
            if (part.next && !parts.count(*part.next))
                part.next.reset();
    return removed;
}

// An index past the end, or an object that is not a note reference, adds nothing.
bool collect_note(std::vector<std::uint32_t>& notes, const Paragraph& p, std::size_t index) {
    if (index < p.objects.size())
        if (auto* n = p.objects[index].as<InlineObject::NoteRef>())
            notes.push_back(n->id);
    return true;
}

namespace {

void notes_in_box(const Document& doc, std::uint32_t id, BoxBudget& budget,
                  std::vector<std::uint32_t>& notes) {
    // at() throws for an unknown id; both callers look the part up first.
    const Part& part = doc.parts.at(id);
    blocks_paras(part.blocks, [&](const Paragraph& p) {
        for (std::size_t i = 0; i < p.objects.size(); ++i) {
            if (!collect_note(notes, p, i))
                continue;
            // An inner box is entered where its anchor stands, so its notes take their place among
            // those of the outer box in reading order. A note cited twice appears twice. The
            // budget decides whether a box may be entered, and each enter() that succeeds needs
            // its leave() after the recursion.
            for (std::uint32_t inner : p.objects[i].text_boxes()) {
                auto it = doc.parts.find(inner);
                if (it == doc.parts.end() || it->second.kind != PartKind::TextBox)
                    continue;
                if (!budget.enter(inner))
                    continue;
                notes_in_box(doc, inner, budget, notes);
                budget.leave();
            }
        }
    });
}

// Whether some paragraph of the block cites one of the notes.
bool cites(const Block& b, const std::set<std::uint32_t>& ids) {
    bool found = false;
    for_each_para(b, [&](const Paragraph& p) {
        for (const auto& o : p.objects)
            if (auto* n = o.as<InlineObject::NoteRef>(); n && ids.count(n->id))
                found = true;
    });
    return found;
}

void convert_blocks(Blocks& blocks, const std::set<std::uint32_t>& ids, bool inside_note) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // In a note each block is changed, as its paragraph styles change too. Elsewhere a block
        // is first searched for references, so that make_mut() is called only on blocks with
        // something to change.
        if (!inside_note && !cites(*blocks[i], ids))
            continue;
        for_each_para_mut(blocks[i].make_mut(),
                          [&](Paragraph& p) { convert_note_refs(ids, p, inside_note); });
    }
}

} // namespace

std::vector<std::uint32_t> Document::notes_in_text_box(std::uint32_t id) const {
    std::vector<std::uint32_t> notes;
    auto it = parts.find(id);
    if (it == parts.end() || it->second.kind != PartKind::TextBox)
        return notes;
    BoxBudget budget;
    // The outer box is entered as well, so the budget knows of it when an inner box links back.
    budget.enter(id);
    notes_in_box(*this, id, budget, notes);
    budget.leave();
    return notes;
}

// Swaps the footnote and endnote forms of the text and reference styles. Other styles, and an
// unset one, stay as they are.
void swap_note_style(OptText& style) {
    if (!style)
        return;
    std::string_view s = *style;
    if (s == "FootnoteText")
        style = "EndnoteText";
    else if (s == "EndnoteText")
        style = "FootnoteText";
    else if (s == "FootnoteReference")
        style = "EndnoteReference";
    else if (s == "EndnoteReference")
        style = "FootnoteReference";
}

void convert_note_refs(const std::set<std::uint32_t>& ids, Paragraph& p, bool inside_note) {
    auto converting = [&](const InlineObject& o) {
        auto* n = o.as<InlineObject::NoteRef>();
        return n && ids.count(n->id) > 0;
    };
    // Nothing to convert, so the paragraph keeps its content and touch() is not called.
    if (!inside_note && std::none_of(p.objects.begin(), p.objects.end(), converting))
        return;
    auto offsets = p.object_offsets();
    std::vector<std::size_t> marks;
    for (std::size_t i = 0; i < p.objects.size() && i < offsets.size(); ++i) {
        if (!converting(p.objects[i]))
            continue;
        auto* n = p.objects[i].as<InlineObject::NoteRef>();
        // Turns the kind round rather than setting it, so a second pass over the same reference
        // would undo the first.
        n->kind = n->kind == para::NoteKind::Footnote ? para::NoteKind::Endnote
                                                      : para::NoteKind::Footnote;
        marks.push_back(offsets[i]);
    }
    std::size_t start = 0;
    for (auto& run : p.runs) {
        std::size_t end = start + run.len;
        // A run changes style if a converted marker starts in it. After 5 bytes of text, a marker
        // at 5 lies in the run from 5 to 8, not in the one that ends at 5. Several markers in one
        // run still swap the style only once.
        if (std::any_of(marks.begin(), marks.end(),
                        [&](std::size_t m) { return m >= start && m < end; }))
            swap_note_style(run.props.style);
        start = end;
    }
    // The note's own text also changes from footnote to endnote style or back, in the paragraph
    // and its mark.
    if (inside_note) {
        swap_note_style(p.props.style);
        swap_note_style(p.mark.style);
    }
    p.touch();
}

// Returns how many notes were converted. With both flags set, footnotes and endnotes change
// places.
std::size_t Document::convert_notes(bool footnotes, bool endnotes) {
    // The ids are gathered before anything changes, because the references are chosen by id and
    // those in the body are converted before the parts.
    std::set<std::uint32_t> ids;
    for (const auto& [id, part] : parts)
        if ((footnotes && part.kind == PartKind::Footnote) ||
            (endnotes && part.kind == PartKind::Endnote))
            ids.insert(id);
    if (ids.empty())
        return 0;
    convert_blocks(body, ids, false);
    // Each part is visited, not just the notes, since references may also stand in other parts. A
    // note being converted changes its kind along with its blocks.
    for (auto& [id, part] : parts) {
        if (ids.count(id)) {
            part.kind = part.kind == PartKind::Footnote ? PartKind::Endnote : PartKind::Footnote;
            convert_blocks(part.blocks, ids, true);
        } else {
            convert_blocks(part.blocks, ids, false);
        }
    }
    return ids.size();
}

} // namespace scribola_doc
