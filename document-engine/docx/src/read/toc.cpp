// The passes over a read body that put its table of contents in the shape
// the document model keeps: entries keep their link but not the link's
// character style, and a table-of-contents field whose entries follow a
// "TOCHeading" paragraph is held by that heading as one field object.
#include <algorithm>

#include "core_base/text.hpp"
#include "read/story.hpp"
#include "scribola_doc/complex_fields.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::para::OBJ;

bool holds_toc_field(const Paragraph& p) {
    return std::any_of(p.objects.begin(), p.objects.end(), [](const InlineObject& o) {
        if (const auto* f = o.as<InlineObject::Field>())
            return is_toc_instr(f->instr);
        if (const auto* f = o.as<InlineObject::FieldStart>())
            return is_toc_instr(f->instr);
        return false;
    });
}

const CharProps& first_text_props(const Paragraph& p) {
    for (const auto& r : p.runs)
        if (r.len != 0)
            return r.props;
    return p.mark;
}

bool is_entry(const Paragraph& p) {
    const auto& style = p.props.style;
    return !p.section && style && style->size() >= 3 && style->compare(0, 3, "TOC") == 0 && *style != "TOCHeading";
}

bool is_heading(const Blocks& blocks, std::size_t i) {
    const Paragraph* p = blocks[i]->para();
    return p && p->props.style && *p->props.style == "TOCHeading";
}

void append_to(Blocks& blocks, std::size_t i, InlineObject obj, const CharProps& props) {
    Paragraph& p = *blocks[i].make_mut().para();
    (void)p.insert_object(p.text.size(), std::move(obj), props);
}

void delete_object(Blocks& blocks, std::size_t i, std::size_t at) {
    (void)blocks[i].make_mut().para()->delete_(at, at + OBJ.size());
}

// Block i - 1 is a heading paragraph, block i the paragraph after it.
void move_toc_field(Blocks& blocks, std::size_t i) {
    if (i == 0 || i >= blocks.size())
        return;
    const Paragraph* heading = blocks[i - 1]->para();
    const Paragraph* first = blocks[i]->para();
    if (!heading || !first || holds_toc_field(*heading) || first->text.compare(0, OBJ.size(), OBJ) != 0 ||
        first->objects.empty())
        return;
    const InlineObject& lead = first->objects.front();
    if (const auto* f = lead.as<InlineObject::Field>()) {
        if (!is_toc_instr(f->instr) || !f->result.empty())
            return;
        InlineObject moved = lead;
        CharProps props = first_text_props(*first);
        delete_object(blocks, i, 0);
        append_to(blocks, i - 1, std::move(moved), props);
        return;
    }
    const auto* start = lead.as<InlineObject::FieldStart>();
    if (!start || !is_toc_instr(start->instr))
        return;
    // The matching end, with starts and ends nesting, in entry paragraphs only.
    int open = 0;
    for (std::size_t j = i; j < blocks.size(); ++j) {
        const Paragraph* p = blocks[j]->para();
        if (!p || !is_entry(*p))
            return;
        auto offsets = p->object_offsets();
        for (std::size_t k = 0; k < p->objects.size(); ++k) {
            if (p->objects[k].is<InlineObject::FieldStart>()) {
                ++open;
            } else if (p->objects[k].is<InlineObject::FieldEnd>() && --open == 0) {
                bool last = k + 1 == p->objects.size();
                const Paragraph* after = j + 1 < blocks.size() ? blocks[j + 1]->para() : nullptr;
                if (!last || (after && is_entry(*after)))
                    return;
                InlineObject::Field field{start->instr, "", start->locked, start->dirty, false, ""};
                CharProps props = first_text_props(*first);
                delete_object(blocks, j, offsets[k]);
                delete_object(blocks, i, 0);
                append_to(blocks, i - 1, InlineObject(std::move(field)), props);
                return;
            }
        }
    }
}

void move_after_headings(Blocks& blocks) {
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (is_heading(blocks, i - 1))
            move_toc_field(blocks, i);
}

// A run that carries a link loses its character style when that is one of
// the link styles.
void drop_link_styles(CharProps& p, const std::vector<std::string>& link_styles) {
    if (p.link && p.style && std::find(link_styles.begin(), link_styles.end(), *p.style) != link_styles.end())
        p.style.reset();
}

// Entries keep their link but lose the link's character style.
void unlink_toc_styles(scribola_doc::Document& doc) {
    std::vector<std::string> link_styles = {"Hyperlink"};
    for (const auto& s : doc.styles->styles)
        if (s.kind == scribola_doc::styles::StyleKind::Character && core_base::text::ascii_iequal(s.name, "Hyperlink"))
            link_styles.push_back(s.id);
    auto scan = scribola_doc::fields::scan_story(scribola_doc::StoryRef::body(), doc.body);
    for (const auto& range : scan.ranges) {
        if (!is_toc_instr(range.instr))
            continue;
        (void)doc.format_range(range.start, range.end, [&](CharProps& p) { drop_link_styles(p, link_styles); });
    }
}

bool is_toc_gallery(const scribola_doc::ContentControl* c) {
    const auto* g = c ? std::get_if<scribola_doc::ControlKind::Gallery>(&c->kind.v) : nullptr;
    return g && !g->list && g->gallery == "Table of Contents";
}

// A table of contents wrapped in a document-part control: the control goes
// when what it wraps reads as the model's table of contents without it.
void unwrap_toc_control(Blocks& body) {
    auto events = scribola_doc::control::control_events(body);
    auto pairs = scribola_doc::control::pair_events(events);
    for (const auto& pair : pairs.pairs) {
        const auto& start = events[pair.start];
        const auto& end = events[pair.end];
        if (pair.depth != 0 || !is_toc_gallery(start.control) || !start.at || !end.at)
            continue;
        const Paragraph* end_para = body[end.block]->para();
        if (!end_para || *end.at + OBJ.size() != end_para->text.size())
            continue;
        std::size_t first = start.block, last = end.block;

        Blocks candidate = body;
        delete_object(candidate, last, *end.at);
        delete_object(candidate, first, 0);
        move_after_headings(candidate);
        if (find_toc_heading(candidate) == std::make_pair(first, last)) {
            body = std::move(candidate);
            return;
        }

        // The control's last paragraph also holds the control's own end
        // marker, after the field end: that paragraph holds nothing else.
        const Paragraph& tail = *body[last]->para();
        bool only_field_end = tail.objects.size() == 2 && tail.objects[0].is<InlineObject::FieldEnd>() &&
                              tail.objects[1].is<InlineObject::ControlEnd>() && tail.text.size() == 2 * OBJ.size() &&
                              !tail.section;
        if (last < first + 2 || !only_field_end)
            return;
        Blocks second = body;
        CharProps props = first_text_props(tail);
        second.erase(last, last + 1);
        // The end marker went with that paragraph: its start goes too, so no
        // control is left open to the end of the body.
        delete_object(second, first, 0);
        std::size_t new_last = last - 1;
        append_to(second, new_last, InlineObject(InlineObject::FieldEnd{}), props);
        const Paragraph* head = second[first]->para();
        if (head && head->plain_text().empty())
            move_toc_field(second, first + 1);
        else
            move_after_headings(second);
        if (find_toc_heading(second) == std::make_pair(first, new_last))
            body = std::move(second);
        return;
    }
}

} // namespace

void toc_passes(scribola_doc::Document& doc) {
    unlink_toc_styles(doc);
    unwrap_toc_control(doc.body);
    move_after_headings(doc.body);
}

} // namespace scribola_docx::read
