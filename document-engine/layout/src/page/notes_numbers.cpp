// Numbering the footnote and endnote references of the body before a pass
// places anything: per section settings, restarts per section or per page
// (pages known from the previous pass), references inside text boxes.
#include "notes_numbers.hpp"

#include <algorithm>

#include "scribola_doc/document.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/flow.hpp"

namespace scribola_layout::fields {

namespace {

using scribola_doc::para::InlineObject;
using scribola_doc::section::NoteProps;
using scribola_doc::section::NoteRestart;

// A section's settings of one kind of note; what it leaves unset comes from
// the document's, and the format last from the document's format of the kind.
NoteWalk::Half half_of(const NoteProps &own, const NoteProps &doc, scribola_doc::NumFormat format) {
    NoteWalk::Half h;
    // Numbering starts at 1 at the least and at 32767 at the most.
    h.start = std::clamp<std::uint32_t>(own.num_start.value_or(doc.num_start.value_or(1)), 1, 32767);
    h.format = own.num_fmt.value_or(doc.num_fmt.value_or(format));
    // The values are used as plain numbers by the switch in `number_note`: 1 restarts per section,
    // 2 per page, anything else runs on.
    h.restart = std::uint8_t(own.num_restart.value_or(doc.num_restart.value_or(NoteRestart::Continuous)));
    return h;
}

// Stays at the largest value instead of wrapping round to 0.
std::uint32_t up(std::uint32_t v) { return v < UINT32_MAX ? v + 1 : v; }

// Declared ahead because paragraphs and text boxes walk into each other.
void walk_para(NoteWalk &w, const scribola_doc::Document &doc, std::size_t block, const scribola_doc::Paragraph &p);

// Paragraphs in a box are numbered under the top-level `block` that holds the box, so they take
// that block's section. Each successful `enter` is paired with a `leave` once the box's blocks are
// done; a box that is refused is passed over.
void walk_boxes(NoteWalk &w, const scribola_doc::Document &doc, std::size_t block, const InlineObject &o) {
    for (auto id : o.text_boxes()) {
        const auto it = doc.parts.find(id);
        if (it == doc.parts.end() || !w.boxes.enter(id)) continue;
        for (std::size_t b = 0; b < it->second.blocks.size(); ++b)
            scribola_doc::for_each_para(*it->second.blocks[b],
                                        [&](const scribola_doc::Paragraph &q) { walk_para(w, doc, block, q); });
        w.boxes.leave();
    }
}

// An object is numbered before its boxes are entered, so references inside a box come ahead of
// those in later objects of the same paragraph.
void walk_para(NoteWalk &w, const scribola_doc::Document &doc, std::size_t block, const scribola_doc::Paragraph &p) {
    for (std::size_t k = 0; k < p.objects.size(); ++k)
        if (number_note(w, block, p, k) && !p.objects[k].text_boxes().empty()) walk_boxes(w, doc, block, p.objects[k]);
}

} // namespace

// Keeps pointers to the document and the page map, so both must outlive the walk. `sections` and
// `settings` grow together and share one index.
NoteWalk::NoteWalk(const scribola_doc::Document &doc, const NotePages &note_pages, bool hide_deleted_text,
                   bool hide_moved_text)
    : pages(&note_pages), doc(&doc), hide_deleted(hide_deleted_text), hide_moved(hide_moved_text) {
    const auto secs = doc.sections();
    for (const auto &[last, props] : secs) {
        sections.push_back(last);
        settings.push_back({half_of(props->footnote_pr, doc.settings->footnote_pr, doc.settings->footnote_format),
                            half_of(props->endnote_pr, doc.settings->endnote_pr, doc.settings->endnote_format)});
    }
}

// Blocks must come in ascending order, since the section cursor only moves forward.
bool number_note(NoteWalk &w, std::size_t block, const scribola_doc::Paragraph &para, std::size_t object) {
    // Visibility is worked out once per paragraph and kept under its address. Walking a box
    // replaces it, so it is computed again for the outer paragraph when the walk returns there.
    if (w.hidden_of != &para) {
        w.hidden_of = &para;
        w.hidden.assign(para.objects.size(), false);
        // Hidden formatting hides no reference here: only the tracked changes
        // the view leaves out and hidden floating objects do.
        const auto out_of_view = w.doc ? object_visibility(*w.doc, para, nullptr, true, w.hide_deleted, w.hide_moved)
                                       : std::vector<std::uint8_t>{};
        for (std::size_t k = 0; k < para.objects.size(); ++k) {
            const auto *f = scribola_doc::para::placement_of(para.objects[k]);
            w.hidden[k] = (f && f->hidden) || (k < out_of_view.size() && out_of_view[k]);
        }
    }
    if (object < w.hidden.size() && w.hidden[object]) return false;
    // True here and for objects that are no note reference: nothing is numbered, but the caller
    // may still go into their text boxes.
    if (object >= para.objects.size()) return true;
    const auto *ref = para.objects[object].as<InlineObject::NoteRef>();
    if (!ref) return true;
    while (w.cursor + 1 < w.sections.size() && block > w.sections[w.cursor]) ++w.cursor;
    // With sections ending at blocks 4 and 9, block 5 moves the cursor to index 1. Blocks past the
    // last end stay in the last section.
    const std::size_t i = w.cursor;
    const bool endnote = ref->kind != scribola_doc::para::NoteKind::Footnote;
    const int kind = endnote ? 1 : 0;
    static const NoteWalk::Half fallback_foot{}, fallback_end{1, scribola_doc::NumFormat::LowerRoman, 0};
    const NoteWalk::Half &S = i < w.settings.size() ? (endnote ? w.settings[i].second : w.settings[i].first)
                                                    : (endnote ? fallback_end : fallback_foot);
    // Only footnotes look up a page. An endnote's stays empty, so a per-page restart lets endnotes
    // run on.
    std::optional<std::size_t> page;
    if (!endnote && w.pages)
        if (const auto it = w.pages->find(ref->id); it != w.pages->end()) page = it->second;
    auto &R = w.running[kind];
    // The first reference of a kind takes the start number whatever the restart rule.
    std::uint32_t number = S.start;
    if (R.seen) {
        switch (S.restart) {
        case 1: number = i != R.section ? S.start : up(R.number); break;
        // An unknown page continues the count; a known page restarts it unless the previous
        // reference was on the same one. From start 1, footnotes on pages 0, 0 and 1 get 1, 2 and
        // 1.
        case 2: number = !page || (R.page && *R.page == *page) ? up(R.number) : S.start; break;
        // A later section's own start number has no effect while numbering is continuous.
        default: number = up(R.number); break;
        }
    }
    // Stored only after the number is chosen, because the rules above compare with the previous
    // reference of the same kind.
    R.seen = true, R.section = i, R.number = number, R.page = page;
    // The ordinal counts references of the kind through the whole walk and ignores restarts.
    w.ordinals[kind] = up(w.ordinals[kind]);
    (*w.map)[ref->id] = NoteNum{i, number, w.ordinals[kind], S.format};
    return true;
}

std::shared_ptr<std::map<std::uint32_t, NoteNum>> number_notes(const scribola_doc::Document &doc,
                                                               const NotePages &note_pages, bool hide_deleted,
                                                               bool hide_moved) {
    NoteWalk w(doc, note_pages, hide_deleted, hide_moved);
    for (std::size_t b = 0; b < doc.body.size(); ++b)
        scribola_doc::for_each_para(*doc.body[b], [&](const scribola_doc::Paragraph &p) { walk_para(w, doc, b, p); });
    // The map is shared, so it stays valid after the walk is gone.
    return w.map;
}

std::uint64_t notes_fingerprint(const std::map<std::uint32_t, NoteNum> &map) {
    std::vector<std::uint8_t> b;
    // Bytes go in lowest first, so the result does not depend on the machine's byte order.
    auto put = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    // The count and each format in 64 bits, the ids and numbers in 32, as
    // the bookmark key does it.
    put(map.size(), 8);
    // The map runs in id order, so equal numbering gives equal bytes. Two notes make 8 + 2 * 16 =
    // 40 bytes.
    for (const auto &[id, n] : map) put(id, 4), put(n.number, 4), put(std::uint64_t(n.format), 8);
    return contour::siphash13(b.data(), b.size());
}

} // namespace scribola_layout::fields
