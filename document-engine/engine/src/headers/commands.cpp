// Header and footer editing: the caret goes into the header or footer a page
// shows, one is made where the page has none (the session remembers it), and
// closing the editing takes the made ones that stayed empty out again, so
// that opening a header and closing it leaves the document as it was.
#include "headers/handlers.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"

namespace scribola_engine::cmd::insert {

namespace {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::PartKind;
using scribola_doc::Pos;
using scribola_doc::Paragraph;
using scribola_doc::StoryRef;
using scribola_doc::section::HeaderSet;
using session::Selection;

// Lets one body of code serve both headers and footers: the flag picks the part kind, the
// paragraph style, the id of the create command and the section's slot set. Exported commands pass
// Kind{false} for headers and Kind{true} for footers.
struct Kind {
    bool footer;
    PartKind part() const { return footer ? PartKind::Footer : PartKind::Header; }
    const char* style() const { return footer ? "Footer" : "Header"; }
    const char* create() const { return footer ? "insert.createFooter" : "insert.createHeader"; }
    // Returns a reference into the section, so writing through it changes the section; the const
    // overload lets lookups run without opening the document for change.
    HeaderSet& set(scribola_doc::SectionProps& sec) const { return footer ? sec.footers : sec.headers; }
    const HeaderSet& set(const scribola_doc::SectionProps& sec) const {
        return footer ? sec.footers : sec.headers;
    }
    // Answers from the laid-out page and not from the section's slots; the two can differ when a
    // page draws nothing for a slot.
    std::optional<std::uint32_t> shown(const scribola_layout::Page& page) const {
        return footer ? page.footer_story : page.header_story;
    }
};

// Variant 0 is the default slot, 1 the first-page slot, and any other number the even-page slot.
// The result is a reference, so header_part_for and create can assign a new id through it.
template <class Set> auto& slot(Set& set, std::uint8_t variant) {
    return variant == 0 ? set.default_ : variant == 1 ? set.first : set.even;
}

// "page": a count; negative, infinite or not a number counts as absent.
std::optional<std::size_t> page_arg(const jsonkit::Value& args) {
    const jsonkit::Value* v = args.is_object() ? args.get("page") : nullptr;
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    if (!n)
        return std::nullopt;
    // An unsigned integer is taken as it is, because going through a double would round values
    // above 2^53.
    if (n->is_u64())
        return static_cast<std::size_t>(n->u64());
    const double d = n->f64();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    // The cap comes before the cast, since converting a double too large for the target type is
    // undefined. A fraction is cut off, so 2.7 gives page 2.
    return static_cast<std::size_t>(std::min(d, 1e18));
}

// Slots and laid-out pages hold plain ids, so callers check here that the id still has a part
// before they put the caret in it or return it.
bool has_part(const Document& d, std::uint32_t id) { return d.parts.count(id) != 0; }

std::size_t focus_block(const Session& s) {
    const auto& path = s.selection.focus.path;
    return path.empty() ? 0 : path[0];
}

// The section holding the body block: the first whose last block is at or after it.
const scribola_doc::SectionProps& section_of(const Document& d, std::size_t block) {
    // With sections ending at blocks 4 and 9, block 5 gives the second. A block past all of them,
    // say 12, falls through to the last section, so the list must not be empty.
    const auto secs = d.sections();
    for (const auto& [last, props] : secs)
        if (last >= block)
            return *props;
    return *secs.back().second;
}

// The part starts as a single empty styled paragraph, the very shape empty_created_parts looks for
// later. No section names it yet: the caller has to store the returned id in a slot.
std::uint32_t add_empty_part(Session& s, Kind k) {
    Paragraph p;
    p.props.style = std::string(k.style());
    scribola_doc::Blocks blocks;
    blocks.push_back(scribola_doc::para_block(std::move(p)));
    return s.document.add_part(k.part(), std::move(blocks));
}

// The page's header or footer when it shows one the document has; the
// bad-parameters error past the last page.
core_base::Result<std::optional<std::uint32_t>, CmdError> page_part(Session& s, std::size_t page, Kind k,
                                                                    std::uint8_t* variant = nullptr) {
    // The shared pointer is kept in a local so that the layout outlives the page pointer taken
    // from it.
    auto laid = s.layout();
    const auto* pages = session::pages_of(*laid);
    if (!pages || page >= pages->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
    const auto& pg = pages->pages[page];
    // Written before the search for a part, so create learns which slot to fill even when the page
    // shows nothing.
    if (variant)
        *variant = pg.header_kind;
    // Only what the page shows: a section slot naming a part the layout could not
    // draw is no header of this page.
    const auto id = k.shown(pg);
    if (id && has_part(s.document, *id))
        return id;
    // A page without a part is a success with an empty optional, not an error; create and edit
    // both rely on telling the two apart.
    return std::optional<std::uint32_t>();
}

// The variant of the page the caret is on; inside a header or footer, of the
// page being edited.
std::uint8_t caret_variant(Session& s) {
    auto laid = s.layout();
    const auto* pages = session::pages_of(*laid);
    if (!pages)
        return 0;
    std::optional<std::size_t> page;
    // One header can be drawn on many pages, so a caret inside it does not tell the page. There
    // the page number stored by create or edit is used instead.
    if (s.selection.focus.story.is_body) {
        if (auto c = pages->caret_on(s.selection.focus, s.page_hint()))
            page = c->page;
    } else {
        page = s.header_page;
    }
    // The stored page can lie past the end once the document has become shorter; the default
    // variant is the answer then.
    return page && *page < pages->pages.size() ? pages->pages[*page].header_kind : 0;
}

// The part for the caret's section and page variant, made when missing.
std::uint32_t header_part_for(Session& s, Kind k) {
    const std::size_t block = focus_block(s);
    const std::uint8_t variant = caret_variant(s);
    // The lookup goes through the const section, so the section is opened for change only when a
    // part has to be made.
    if (auto id = slot(k.set(section_of(s.document, block)), variant); id && has_part(s.document, *id))
        return *id;
    const std::uint32_t id = add_empty_part(s, k);
    slot(k.set(s.document.section_mut(block)), variant) = id;
    return id;
}

jsonkit::Value story_result(std::uint32_t id) {
    jsonkit::Object o;
    o.push("story", static_cast<std::uint64_t>(id));
    return jsonkit::Value(std::move(o));
}

// The caret goes to the end of the part, so typing continues what is there. fill and
// header_footer_step put it at the start instead.
jsonkit::Value enter(Session& s, std::uint32_t id) {
    s.selection = Selection::caret(s.document.end_of(StoryRef::part(id)));
    return story_result(id);
}

// Given a page, it reuses what that page shows or makes a part for it; without one it works from
// the caret's section and page variant. Made parts go into new_parts, which is how closing tells
// them from headers that were there before.
CmdResult create(Session& s, const jsonkit::Value& args, Kind k) {
    std::uint32_t id = 0;
    if (auto page = page_arg(args)) {
        // caret_variant reads this once the caret sits in the part and no longer in the body.
        s.header_page = *page;
        std::uint8_t variant = 0;
        SEVO_TRY(auto found, page_part(s, *page, k, &variant));
        if (found) {
            id = *found;
        } else {
            id = add_empty_part(s, k);
            // The first section's slot, whichever section the page belongs to.
            slot(k.set(s.document.section_mut(0)), variant) = id;
            s.new_parts.push_back(id);
        }
    } else {
        // header_part_for does not say whether it found or made the part, so growth of the part
        // table decides. An existing part must stay out of new_parts, or closing would remove it
        // when it is empty.
        const std::size_t before = s.document.parts.size();
        id = header_part_for(s, k);
        if (s.document.parts.size() > before)
            s.new_parts.push_back(id);
    }
    return enter(s, id);
}

// The page comes from the arguments, else from the caret if it is in the body. With a page, the
// header shown there is opened or the create command is run for it; without one, the section's
// default slot decides.
CmdResult edit(Session& s, const jsonkit::Value& args, Kind k) {
    auto page = page_arg(args);
    if (!page && s.selection.focus.story.is_body) {
        auto laid = s.layout();
        if (const auto* pages = session::pages_of(*laid))
            if (auto c = pages->caret_on(s.selection.focus, s.page_hint()))
                page = c->page;
    }
    if (page) {
        // A page past the last one ends the command here with the error from page_part.
        SEVO_TRY(auto found, page_part(s, *page, k));
        if (!found)
            return s.run(k.create(), jsonkit::Value(jsonkit::Object{{"page", static_cast<std::uint64_t>(*page)}}));
        s.header_page = *page;
        // Only the view changes: the layout is made anew, and the generation,
        // which counts changes of the document, stays.
        s.relayout();
        return enter(s, *found);
    }
    // Reached when no page is known: the caret is already outside the body, or the layout could
    // not place it. The first-page and even-page slots are not looked at here.
    if (auto id = k.set(section_of(s.document, focus_block(s))).default_; id && has_part(s.document, *id)) {
        s.relayout();
        return enter(s, *id);
    }
    return s.run(k.create(), jsonkit::Value(jsonkit::Object{}));
}

// Slots naming other parts keep their value, so a section can lose its first-page header and keep
// its default one.
void clear_part_slots(HeaderSet& set, const std::vector<std::uint32_t>& ids) {
    for (auto* slot_ : {&set.default_, &set.first, &set.even})
        if (*slot_ && std::find(ids.begin(), ids.end(), **slot_) != ids.end())
            slot_->reset();
}

// Read-only counterpart of clear_part_slots, used to find out whether a section needs opening for
// change at all.
bool slots_hold(const HeaderSet& set, const std::vector<std::uint32_t>& ids) {
    for (const auto* slot_ : {&set.default_, &set.first, &set.even})
        if (*slot_ && std::find(ids.begin(), ids.end(), **slot_) != ids.end())
            return true;
    return false;
}


using scribola_doc::props::Align;

Paragraph styled_para(std::string_view text, Kind k) {
    Paragraph p = Paragraph::with_text(text, scribola_doc::CharProps());
    p.props.style = std::string(k.style());
    return p;
}

// The stored result starts as "1" whatever the instruction, for NUMPAGES as well as PAGE.
InlineObject::Field page_field(std::string instr) {
    InlineObject::Field f;
    f.instr = std::move(instr);
    f.result = "1";
    return f;
}

float caret_text_width(const Session& s) {
    const auto& sec = section_of(s.document, focus_block(s));
    // A page 612 wide with margins of 72 and no gutter gives 468. The floor of 18 keeps the width
    // positive when the margins use up the page: 300 and 320 would give -8.
    return std::max(sec.page_w - sec.margin_left - sec.margin_right - sec.gutter, 18.0f);
}

// "blankThree", "title" and "pageNumber" have their own content; any other name gives the "[Type
// here]" paragraph, so an unknown preset is no error.
scribola_doc::Blocks preset_blocks(const Session& s, std::string_view preset, Kind k) {
    scribola_doc::Blocks blocks;
    if (preset == "blankThree") {
        const float w = caret_text_width(s);
        auto t = scribola_doc::Table::new_(1, 3, w);
        t.props.style = std::string("TableNormal");
        t.props.width = w;
        t.props.fixed = true;
        scribola_doc::props::Borders none;
        none.top = none.left = none.bottom = none.right = none.between = none.inside_v = scribola_doc::props::Border{};
        t.props.borders = none;
        const Align aligns[3] = {Align::Left, Align::Center, Align::Right};
        for (std::size_t c = 0; c < t.rows[0].cells.size() && c < 3; ++c) {
            Paragraph p = styled_para("", k);
            p.props.align = aligns[c];
            scribola_doc::Blocks cell;
            cell.push_back(scribola_doc::para_block(std::move(p)));
            t.rows[0].cells[c].blocks = std::move(cell);
        }
        blocks.push_back(scribola_doc::table_block(std::move(t)));
        // An empty paragraph follows the table, so the story ends in a paragraph that can take the
        // caret.
        blocks.push_back(scribola_doc::para_block(styled_para("", k)));
        return blocks;
    }
    Paragraph p;
    if (preset == "title") {
        // An untitled document gets a visible placeholder; the title is copied in as plain text,
        // so changing it later does not change the header.
        const std::string& title = s.document.core->title;
        p = styled_para(title.empty() ? "[Document title]" : title, k);
        p.props.align = Align::Center;
    } else if (preset == "pageNumber") {
        p = styled_para("", k);
        p.props.align = Align::Center;
        (void)p.insert_object(0, InlineObject(page_field("PAGE")), scribola_doc::CharProps());
    } else {
        p = styled_para("[Type here]", k);
    }
    blocks.push_back(scribola_doc::para_block(std::move(p)));
    return blocks;
}

// One paragraph of the kind's style per line of `text` (split at line feeds,
// each line whole); a final line feed gives a last, empty paragraph.
scribola_doc::Blocks lines_to_paragraphs(std::string_view text, Kind k) {
    scribola_doc::Blocks blocks;
    std::size_t from = 0;
    while (true) {
        // "a\nb\n" gives "a", "b" and an empty paragraph. Empty text gives one empty paragraph, so
        // the part is never left without a block.
        const auto nl = text.find('\n', from);
        blocks.push_back(scribola_doc::para_block(
            styled_para(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from), k)));
        if (nl == std::string_view::npos)
            break;
        from = nl + 1;
    }
    return blocks;
}

// Text wins over a preset when both are given. With neither, the content stays and only the caret
// moves. A part made on this path is not entered in new_parts, so closing does not count it among
// the ones to drop.
CmdResult fill(Session& s, const jsonkit::Value& args, Kind k) {
    const std::uint32_t id = header_part_for(s, k);
    if (const auto text = p::str(args, "text")) {
        SEVO_CHECK(s.document.set_story(StoryRef::part(id), lines_to_paragraphs(*text, k)));
    } else if (const auto preset = p::str(args, "preset")) {
        SEVO_CHECK(s.document.set_story(StoryRef::part(id), preset_blocks(s, *preset, k)));
    }
    s.selection = Selection::caret(s.document.start_of(StoryRef::part(id)));
    return story_result(id);
}
} // namespace

std::vector<std::uint32_t> empty_created_parts(const Session& s) {
    std::vector<std::uint32_t> out;
    // The list may still hold ids of parts already removed from the document; those are passed
    // over.
    for (std::uint32_t id : s.new_parts) {
        auto it = s.document.parts.find(id);
        if (it == s.document.parts.end())
            continue;
        const auto& part = it->second;
        if (part.kind != PartKind::Header && part.kind != PartKind::Footer)
            continue;
        // A second paragraph is enough to keep a part, even if both are empty.
        if (part.blocks.size() != 1)
            continue;
        const Paragraph* p = part.blocks[0]->para();
        if (p && p->text.empty() && p->objects.empty())
            out.push_back(id);
    }
    return out;
}

// Clears the slots first and erases the parts afterwards, so no section is left naming a part that
// is gone. The last section's properties live on the document, those of earlier sections on the
// paragraphs that end them.
bool remove_header_parts(Document& doc, const std::vector<std::uint32_t>& ids) {
    if (ids.empty())
        return false;
    // Tested read-only first, so that a section naming none of the ids is not opened for change.
    if (slots_hold(doc.last_section->headers, ids) || slots_hold(doc.last_section->footers, ids)) {
        clear_part_slots(doc.last_section.mut().headers, ids);
        clear_part_slots(doc.last_section.mut().footers, ids);
    }
    // Section breaks in table cells too: no break may name a removed part.
    for (const scribola_doc::Path& path : doc.para_paths(StoryRef::body())) {
        const auto* b = doc.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p || !p->section || !(slots_hold(p->section->headers, ids) || slots_hold(p->section->footers, ids)))
            continue;
        auto opened = doc.para_mut(StoryRef::body(), path);
        if (!opened)
            continue;
        // The writable paragraph is fetched anew and used from here on, because opening it may
        // give a different object from the one read above.
        Paragraph* mp = *opened;
        mp->touch();
        clear_part_slots(mp->section->headers, ids);
        clear_part_slots(mp->section->footers, ids);
    }
    bool removed = false;
    // The erase stands left of the ||, so it runs for each id; the other way round, the first
    // success would skip the rest.
    for (std::uint32_t id : ids)
        removed = doc.parts.erase(id) > 0 || removed;
    return removed;
}

CmdResult edit_header(Session& s, const jsonkit::Value& args) { return edit(s, args, Kind{false}); }
CmdResult edit_footer(Session& s, const jsonkit::Value& args) { return edit(s, args, Kind{true}); }
CmdResult create_header(Session& s, const jsonkit::Value& args) { return create(s, args, Kind{false}); }
CmdResult create_footer(Session& s, const jsonkit::Value& args) { return create(s, args, Kind{true}); }

// Leaves header editing: drops the parts that stayed empty and puts the caret back into the body.
CmdResult close_header(Session& s, const jsonkit::Value&) {
    // Taken and cleared in one step, so a saved selection serves a single closing.
    std::optional<Selection> saved = std::exchange(s.part_return_selection, std::nullopt);
    bool in_part = false;
    if (!s.selection.focus.story.is_body) {
        // Must be settled before the removal below, which can erase the very part the caret is in.
        // Parts of other kinds do not count, and then the saved selection is not restored.
        auto it = s.document.parts.find(s.selection.focus.story.id);
        in_part = it != s.document.parts.end() &&
                  (it->second.kind == PartKind::Header || it->second.kind == PartKind::Footer);
    }
    // The removal is run as a command of its own, and only when there is something to remove.
    if (!empty_created_parts(s).empty())
        (void)s.run("insert.removeEmptyHeaders", jsonkit::Value(jsonkit::Object{}));
    // Set after the removal, because that command may itself move the caret to the start of the
    // body.
    s.selection = saved && in_part ? *saved : Selection::caret(s.document.start_of(StoryRef::body()));
    // The body may have changed while the header was edited: the saved selection can point past its end.
    s.clamp_selection();
    return sel_result(s);
}

CmdResult remove_empty_headers(Session& s, const jsonkit::Value&) {
    // The layout is dropped only if a part really went away.
    if (remove_header_parts(s.document, empty_created_parts(s)))
        s.relayout();
    // A caret left in a removed part would name a story that is gone.
    if (!s.selection.focus.story.is_body && !has_part(s.document, s.selection.focus.story.id))
        s.selection = Selection::caret(s.document.start_of(StoryRef::body()));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::insert

namespace scribola_engine::cmd::insert {

CmdResult header(Session& s, const jsonkit::Value& args) { return fill(s, args, Kind{false}); }
CmdResult footer(Session& s, const jsonkit::Value& args) { return fill(s, args, Kind{true}); }

// Either puts a page field at the caret ("current") or replaces the content of the header ("top")
// or the footer (any other position) with a numbered paragraph.
CmdResult page_number(Session& s, const jsonkit::Value& args) {
    const std::string_view position = p::str(args, "position").value_or("bottom");
    const std::string_view align = p::str(args, "align").value_or("center");
    // Any format containing "of" selects the form with the page total.
    const bool x_of_y = p::str(args, "format").value_or("").find("of") != std::string_view::npos;
    if (position == "current") {
        // Read before the selection is deleted, so the field takes the formatting in force at the
        // caret before the text around it changes.
        const auto props = s.typing_props();
        SEVO_TRY(const auto del, cmd::delete_selection(s));
        SEVO_TRY(const auto after, s.document.insert_object(del.pos, InlineObject(page_field("PAGE")), props));
        s.selection = Selection::caret(after);
        return sel_result(s);
    }
    const Kind k{position != "top"};
    // The part follows the caret's section and page variant, so with the caret on a first page
    // that has its own variant, the number goes into the first-page slot.
    const std::uint32_t id = header_part_for(s, k);
    // The two spaces are meant: the page field goes between them.
    Paragraph p = styled_para(x_of_y ? "Page  of " : "", k);
    p.props.align = align == "left" ? Align::Left : align == "right" ? Align::Right : Align::Center;
    p.props.tabs = std::vector<scribola_doc::props::TabStop>{
        scribola_doc::props::TabStop{0, scribola_doc::props::TabAlign::Clear, scribola_doc::props::TabLeader::None}};
    if (x_of_y) {
        scribola_doc::CharProps bold;
        bold.bold = true;
        // The text is 9 characters long, so the total goes in at 9 and the page number then at 5,
        // between the two spaces, reading "Page 1 of 1". Adding at the end first leaves offset 5
        // where it was.
        SEVO_CHECK(p.insert_object(p.text.size(), InlineObject(page_field("NUMPAGES")), bold));
        SEVO_CHECK(p.insert_object(5, InlineObject(page_field("PAGE")), bold));
    } else {
        SEVO_CHECK(p.insert_object(0, InlineObject(page_field("PAGE")), scribola_doc::CharProps()));
    }
    scribola_doc::Blocks blocks;
    blocks.push_back(scribola_doc::para_block(std::move(p)));
    // Replaces whatever the part held. Unlike fill, this leaves the selection where it is.
    SEVO_CHECK(s.document.set_story(StoryRef::part(id), std::move(blocks)));
    return story_result(id);
}

// Empties the header slots; the parts themselves stay in the document.
CmdResult remove_header(Session& s, const jsonkit::Value&) {
    auto clear = [](HeaderSet& set) { set.default_.reset(), set.first.reset(), set.even.reset(); };
    clear(s.document.last_section.mut().headers);
    for (std::size_t i = 0; i < s.document.body.size(); ++i) {
        // Read through a const view first, so blocks that end no section are not opened for
        // change.
        const Paragraph* p = std::as_const(s.document.body)[i]->para();
        if (!p || !p->section)
            continue;
        Paragraph* mp = s.document.body[i].make_mut().para();
        clear(mp->section->headers);
        mp->touch();
    }
    s.relayout();
    return sel_result(s);
}

CmdResult remove_footer(Session& s, const jsonkit::Value&) {
    auto& set = s.document.last_section.mut().footers;
    set.default_.reset(), set.first.reset(), set.even.reset();
    s.relayout();
    return sel_result(s);
}

} // namespace scribola_engine::cmd::insert

namespace scribola_engine::cmd::tools {

using scribola_doc::StoryRef;
using session::Selection;

// Steps through the headers and footers in section order, wrapping at both ends, and fails when
// the caret is in the body.
CmdResult header_footer_step(Session& s, int step) {
    if (s.selection.focus.story.is_body)
        return core_base::err(CmdError::failed("edit a header or footer first"));
    std::vector<std::uint32_t> list;
    for (const auto& [last, props] : s.document.sections())
        for (const auto* set : {&props->headers, &props->footers})
            for (const auto* slot_ : {&set->default_, &set->first, &set->even})
                if (*slot_ && std::find(list.begin(), list.end(), **slot_) == list.end())
                    list.push_back(**slot_);
    const std::uint32_t current = s.selection.focus.story.id;
    const auto it = std::find(list.begin(), list.end(), current);
    // A part no section names counts as standing at the first place, so a step of 1 from it goes
    // to the second entry.
    const long pos = it == list.end() ? 0 : static_cast<long>(it - list.begin());
    // An empty list counts as length 1, which keeps the remainder below from dividing by zero; the
    // target is then the current part.
    const long n = list.empty() ? 1 : static_cast<long>(list.size());
    // The remainder keeps the sign of its left side in C++, so n is added back: with 3 entries,
    // one step back from 0 gives -1, then 2.
    const long next = ((pos + step) % n + n) % n;
    const std::uint32_t target = list.empty() ? current : list[static_cast<std::size_t>(next)];
    s.selection = Selection::caret(s.document.start_of(StoryRef::part(target)));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::tools

namespace scribola_engine::cmd::insert {

CmdResult next_part(Session& s, const jsonkit::Value&) { return tools::header_footer_step(s, 1); }
CmdResult previous_part(Session& s, const jsonkit::Value&) { return tools::header_footer_step(s, -1); }

// Linking means naming no part of its own: with its slots empty, the section takes over what the
// section before it shows. Headers are meant unless "footer" is true.
CmdResult link_to_previous(Session& s, const jsonkit::Value& args) {
    const bool footer = p::boolean(args, "footer").value_or(false);
    auto& sec = s.document.section_mut(focus_block(s));
    auto& set = footer ? sec.footers : sec.headers;
    set.default_.reset(), set.first.reset(), set.even.reset();
    s.relayout();
    jsonkit::Object o;
    o.push("linked", true);
    return jsonkit::Value(std::move(o));
}

// Sets the distances given and leaves the others, then answers with both values as stored, so the
// caller sees any clamping: 400 comes back as 300.
CmdResult position(Session& s, const jsonkit::Value& args) {
    auto& sec = s.document.section_mut(focus_block(s));
    // Infinite or not-a-number input is ignored; clamping would turn infinity into 300 and let
    // not-a-number through.
    if (auto v = p::f32(args, "header"); v && std::isfinite(*v))
        sec.header = std::clamp(*v, 0.0f, 300.0f);
    if (auto v = p::f32(args, "footer"); v && std::isfinite(*v))
        sec.footer = std::clamp(*v, 0.0f, 300.0f);
    jsonkit::Object o;
    o.push("header", static_cast<double>(sec.header));
    o.push("footer", static_cast<double>(sec.footer));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::insert

namespace scribola_engine::cmd::insert {

CmdResult page_break(Session& s, const jsonkit::Value&) {
    // A form feed in the text stands for the page break.
    SEVO_TRY(const auto done, cmd::insert_text(s, "\f", true));
    (void)done;
    return sel_result(s);
}

// Two breaks with a paragraph between them: the first ends the current page, the second ends the
// blank one.
CmdResult blank_page(Session& s, const jsonkit::Value&) {
    SEVO_TRY(const auto done, cmd::insert_text(s, "\f", true));
    (void)done;
    SEVO_TRY(const Pos start, cmd::new_paragraph(s, s.selection.focus, true));
    // The new paragraph is where the blank page begins, and this break pushes the following text
    // to the page after it.
    SEVO_TRY(const Pos after, s.document.insert_text(start, "\f", scribola_doc::CharProps()));
    (void)after;
    // Back before the second break, so the caret stands on the blank page and not after it.
    s.selection = Selection::caret(start);
    return sel_result(s);
}

// Builds the page as a fragment and puts it in front of the body in one insertion. Title, subtitle
// and author fall back to defaults when not given.
CmdResult cover_page(Session& s, const jsonkit::Value& args) {
    const auto text = [&](std::string_view key, std::string fallback) {
        const auto v = p::str(args, key);
        return v ? std::string(*v) : fallback;
    };
    const std::string title = text("title", "Document Title");
    const std::string subtitle = text("subtitle", "Document subtitle");
    const std::string author = text("author", s.author());
    const auto accent = scribola_doc::props::Rgb::parse("156082");
    scribola_doc::edit::Fragment cover;
    auto add = [&](Paragraph p) { cover.blocks.push_back(scribola_doc::Block(std::move(p))); };
    // Empty paragraphs do the vertical placing: eight above the title, and fourteen between the
    // subtitle and the author.
    for (int i = 0; i < 8; ++i)
        add(Paragraph());
    {
        scribola_doc::CharProps big;
        big.size = 44.0f;
        big.color = scribola_doc::props::TextColor::parse("156082");
        Paragraph p = Paragraph::with_text(title, big);
        p.props.style = std::string("Title");
        scribola_doc::props::Borders b;
        b.bottom = scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, 2.0f, accent, 6.0f};
        p.props.borders = b;
        add(std::move(p));
    }
    {
        Paragraph p = Paragraph::with_text(subtitle, scribola_doc::CharProps());
        p.props.style = std::string("Subtitle");
        add(std::move(p));
    }
    for (int i = 0; i < 14; ++i)
        add(Paragraph());
    {
        scribola_doc::CharProps strong;
        strong.bold = true;
        strong.color = scribola_doc::props::TextColor::parse("156082");
        add(Paragraph::with_text(author, strong));
    }
    // The form feed after the date ends the cover page, so the old text starts on a new one.
    add(Paragraph::with_text(format_date("MMMM d, yyyy") + "\f", scribola_doc::CharProps()));
    const Pos start = s.document.start_of(StoryRef::body());
    // Splitting at the very start leaves an empty paragraph in front of the old first one. The
    // cover goes into that, and the old text keeps a paragraph of its own instead of being joined
    // to the date line.
    SEVO_TRY(const Pos split, s.document.split_paragraph(start));
    (void)split;
    SEVO_TRY(const Pos end, s.document.insert_fragment(s.document.start_of(StoryRef::body()), cover));
    (void)end;
    s.selection = Selection::caret(s.document.start_of(StoryRef::body()));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::insert
