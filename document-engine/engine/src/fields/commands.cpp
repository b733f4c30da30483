// The field commands: finding the fields of a story and the ones the
// selection picks, showing codes or results, editing a code, locking,
// unlinking and moving from field to field, and the F9 update.
#include <algorithm>
#include <memory>

#include "core_base/text.hpp"
#include "fields/command_handlers.hpp"
#include "scribola_doc/complex_fields.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::fields {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

bool pos_less(const Pos& a, const Pos& b) { return a < b; }

// An inline object takes up three bytes of its paragraph's offsets, so this is the position right
// behind a field or marker.
Pos after(const Pos& p) { return Pos{p.story, p.path, p.off + 3}; }

CmdError no_field() { return CmdError::failed("there is no field in the selection"); }

} // namespace

// Simple fields come from the objects of each paragraph, complex ones from the document's field
// ranges. Complex entries carry code as false, because only a simple field has a code display
// state here.
std::vector<FieldAt> story_fields(const Session& s, StoryRef story) {
    std::vector<FieldAt> out;
    for (const auto& path : s.document.para_paths(story)) {
        const auto* b = s.document.block(story, path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets())
            if (const auto* o = p->object_at(off))
                if (const auto* f = o->as<InlineObject::Field>())
                    out.push_back(FieldAt{Pos{story, path, off}, std::nullopt, f->instr, f->locked, f->code});
    }
    for (const auto& r : s.document.field_ranges(story))
        out.push_back(FieldAt{r.start, r.end, r.instr, r.locked, false});
    // The ranges were appended behind all the simple fields, so the two groups have to be merged
    // by position. selected and goto_field depend on this order.
    std::stable_sort(out.begin(), out.end(), [](const FieldAt& a, const FieldAt& b) { return pos_less(a.pos, b.pos); });
    return out;
}

// The fields are returned as copies, so callers may change the document while walking them, but
// the positions hold only until an edit shifts the text.
std::vector<FieldAt> selected(const Session& s) {
    const auto [start, end] = s.selection.ordered();
    auto all = story_fields(s, start.story);
    // For a caret the nearest match wins: a simple field starting at it, then a simple field
    // ending at it, then a complex field around it. At most one field is returned.
    if (start == end) {
        for (const auto& f : all)
            if (!f.end && f.pos == start)
                return {f};
        // The test on the offset keeps the subtraction below from going under zero near the start
        // of a paragraph.
        if (start.off >= 3)
            for (const auto& f : all)
                if (!f.end && f.pos.path == start.path && f.pos.off == start.off - 3)
                    return {f};
        // Walking backwards meets the latest start first, which for nested fields is the
        // innermost. With fields starting at 0 and 10 around a caret at 15, the one at 10 is
        // picked. Both marker positions count as inside.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->end && !pos_less(start, it->pos) && !pos_less(*it->end, start))
                return {*it};
        return {};
    }
    std::vector<FieldAt> out;
    // Only the start decides: a complex field that begins in the range is picked even if it ends
    // beyond it, while one that began earlier is not. A field starting exactly at the range's end
    // is left out.
    for (const auto& f : all)
        if (!pos_less(f.pos, start) && pos_less(f.pos, end))
            out.push_back(f);
    return out;
}

// Switches the picked fields that show their code back to their result. Complex fields drop out at
// the first test, since story_fields never sets code for them.
core_base::Result<void, CmdError> show_results(Session& s) {
    for (const auto& f : selected(s)) {
        if (!f.code)
            continue;
        SEVO_TRY(Paragraph * p, s.document.para_mut(f.pos.story, f.pos.path));
        if (auto* o = p->object_at_mut(f.pos.off))
            if (auto* fld = o->as<InlineObject::Field>())
                fld->code = false;
        p->touch();
    }
    return {};
}

CmdResult update_fields(Session& s, const jsonkit::Value& args) {
    const bool all = p::boolean(args, "all").value_or(false);
    // The update runs first, so show_results looks up the selected fields afresh in the document
    // as the update left it.
    SEVO_CHECK(references::update_fields_in(s, all));
    SEVO_CHECK(show_results(s));
    return sel_result(s);
}

CmdResult field_codes(Session& s, const jsonkit::Value& args) {
    // Without a value argument the command flips the current state; with one it sets it, so
    // repeating the call changes nothing more.
    s.view.show_field_codes = p::boolean(args, "value").value_or(!s.view.show_field_codes);
    s.relayout();
    jsonkit::Object o;
    o.push("value", s.view.show_field_codes);
    return jsonkit::Value(std::move(o));
}

CmdResult toggle_code(Session& s, const jsonkit::Value&) {
    std::size_t n = 0;
    for (const auto& f : selected(s)) {
        // Complex fields have no code flag to flip. They are not counted either, so a selection
        // holding nothing else ends in the same error as an empty one.
        if (f.end)
            continue;
        SEVO_TRY(Paragraph * p, s.document.para_mut(f.pos.story, f.pos.path));
        if (auto* o = p->object_at_mut(f.pos.off))
            if (auto* fld = o->as<InlineObject::Field>())
                fld->code = !fld->code;
        p->touch();
        ++n;
    }
    if (n == 0)
        return core_base::err(no_field());
    jsonkit::Object o;
    o.push("fields", static_cast<std::uint64_t>(n));
    return jsonkit::Value(std::move(o));
}

// Replaces the instruction of the first picked field only; with a range selected that is the
// earliest field starting in it.
CmdResult set_code(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto raw, p::req_str(args, "code"));
    const std::string code(core_base::text::trim_white_space(raw));
    // The limit counts bytes after trimming. The three-byte sequence is U+FFFC, the object
    // replacement character, which may not appear inside an instruction.
    if (code.empty() || code.size() > 4096 || code.find("\xEF\xBF\xBC") != std::string::npos)
        return core_base::err(CmdError::bad_params("bad field code"));
    const auto picked = selected(s);
    if (picked.empty())
        return core_base::err(no_field());
    // This refers to an entry of the local copy, so it stays valid while the paragraph is changed
    // below.
    const FieldAt& f = picked.front();
    SEVO_TRY(Paragraph * p, s.document.para_mut(f.pos.story, f.pos.path));
    if (auto* o = p->object_at_mut(f.pos.off)) {
        // A simple field holds its instruction itself, a complex one in its start marker, and
        // f.pos leads to whichever of the two it is.
        if (auto* fld = o->as<InlineObject::Field>())
            fld->instr = code;
        else if (auto* st = o->as<InlineObject::FieldStart>())
            st->instr = code;
    }
    p->touch();
    // The new instruction has to be in place before the update is asked for, since the update gets
    // only the session and reads nothing from this function.
    SEVO_CHECK(references::update_fields_in(s, false));
    jsonkit::Object o;
    o.push("instr", code);
    return jsonkit::Value(std::move(o));
}

// Shared by lock and unlock. It sets the state instead of flipping it, so a mixed selection ends
// up uniform, and the reported count includes fields that already had that state.
CmdResult set_locked(Session& s, bool value) {
    const auto picked = selected(s);
    if (picked.empty())
        return core_base::err(no_field());
    for (const auto& f : picked) {
        SEVO_TRY(Paragraph * p, s.document.para_mut(f.pos.story, f.pos.path));
        if (auto* o = p->object_at_mut(f.pos.off)) {
            if (auto* fld = o->as<InlineObject::Field>())
                fld->locked = value;
            else if (auto* st = o->as<InlineObject::FieldStart>())
                st->locked = value;
        }
        p->touch();
    }
    jsonkit::Object o;
    o.push("fields", static_cast<std::uint64_t>(picked.size()));
    o.push("locked", value);
    return jsonkit::Value(std::move(o));
}

CmdResult lock(Session& s, const jsonkit::Value&) { return set_locked(s, true); }
CmdResult unlock(Session& s, const jsonkit::Value&) { return set_locked(s, false); }

// Selects the next or previous field of the story and wraps around at the ends. With fields at 10
// and 40 and a caret at 10, going forward selects 10 to 13, then the field at 40, then the one at
// 10 again.
CmdResult goto_field(Session& s, bool forward) {
    const auto [start, end] = s.selection.ordered();
    const auto all = story_fields(s, start.story);
    // The wrap-around below takes front() or back(), which need a list that is not empty.
    if (all.empty())
        return core_base::err(CmdError::failed("the document has no fields"));
    const FieldAt* pick = nullptr;
    if (forward) {
        const bool collapsed = start == end;
        // A caret may land on a field starting right at it. A range must move past its own start,
        // or the field selected by the previous step would be found again.
        for (const auto& f : all)
            if (collapsed ? !pos_less(f.pos, start) : pos_less(start, f.pos)) {
                pick = &f;
                break;
            }
        if (!pick)
            pick = &all.front();
    } else {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (pos_less(it->pos, start)) {
                pick = &*it;
                break;
            }
        if (!pick)
            pick = &all.back();
    }
    // The selection spans the whole field; for a complex one it reaches behind the end marker.
    s.selection = session::Selection{pick->pos, after(pick->end ? *pick->end : pick->pos)};
    return sel_result(s);
}

CmdResult next(Session& s, const jsonkit::Value&) { return goto_field(s, true); }
CmdResult previous(Session& s, const jsonkit::Value&) { return goto_field(s, false); }

// Finding no field gives an empty array here, not the error the editing commands return. range
// tells a complex field from a simple one.
CmdResult list_selected(Session& s, const jsonkit::Value&) {
    jsonkit::Array out;
    for (const auto& f : selected(s)) {
        jsonkit::Object o;
        o.push("pos", pos_json(f.pos));
        o.push("instr", f.instr);
        o.push("locked", f.locked);
        o.push("range", f.end.has_value());
        o.push("code", f.code);
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

// Turns the picked fields into plain text: a simple field leaves the text it
// showed, a complex field its result between the two markers, which go.
CmdResult unlink(Session& s, const jsonkit::Value&) {
    const auto picked = selected(s);
    if (picked.empty())
        return core_base::err(no_field());
    // Every field is checked before the first edit, so a refusal for one of them leaves the others
    // untouched as well.
    for (const auto& f : picked)
        SEVO_CHECK(controls::check_edit(s, f.pos, after(f.end ? *f.end : f.pos)));
    // The replacement texts are all worked out before anything is deleted, because the positions
    // and the page layout describe the text as it stands now.
    std::vector<std::pair<Pos, std::string>> edits;
    scribola_layout::fields::FieldCtx ctx;
    // What the page shows for the document's own fields.
    auto [file_name, file_path] = s.resolved_filenames();
    ctx.file_name = std::make_shared<const std::string>(std::move(file_name));
    ctx.file_path = std::make_shared<const std::string>(std::move(file_path));
    ctx.title = std::make_shared<const std::string>(s.document.core->title);
    ctx.author = std::make_shared<const std::string>(s.document.core->creator);
    // pages points into the layout that held keeps, so held must stay in scope as long as shown is
    // used.
    const auto held = s.layout();
    const scribola_layout::DocLayout* pages = held ? session::pages_of(*held) : nullptr;
    std::vector<scribola_doc::NumFormat> formats;
    for (const auto& [last, props] : s.document.sections())
        formats.push_back(props->page_num_format);
    // The text a simple field shows on the page it lies on.
    auto shown = [&](const Pos& at, const InlineObject::Field& fld) {
        const std::uint32_t total =
            pages ? static_cast<std::uint32_t>(std::min<std::size_t>(pages->pages.size(), 0xFFFFFFFFu)) : 1;
        // These values stand when there is no layout or the field's place on a page can't be
        // found: page 1, section 1.
        scribola_layout::fields::PageContext pc{1, total, total, 1, 0, 0};
        if (pages)
            if (auto c = pages->caret_on(at, s.page_hint()); c && c->page < pages->pages.size()) {
                const auto& pg = pages->pages[c->page];
                std::uint32_t in_section = 0;
                // Each comparison adds 0 or 1, which counts the pages sharing this page's section.
                // Section indexes start at 0, hence the + 1 in the page context below.
                for (const auto& other : pages->pages)
                    in_section += other.section == pg.section;
                pc = {pg.number, total, in_section, static_cast<std::uint32_t>(pg.section + 1), 0,
                      static_cast<std::uint8_t>(pg.section < formats.size() ? formats[pg.section]
                                                                            : scribola_doc::NumFormat::Decimal)};
            }
        ctx.page = pc;
        return scribola_layout::fields::field_text_on(fld.instr, fld.result, ctx, pc.page).text;
    };
    for (const auto& f : picked) {
        if (f.end) {
            // Only the two markers are removed; the result text between them is not touched and
            // keeps its formatting.
            edits.emplace_back(*f.end, std::string());
            edits.emplace_back(f.pos, std::string());
            continue;
        }
        std::string text;
        if (const Paragraph* p = s.document.para_at(f.pos))
            if (const auto* o = p->object_at(f.pos.off))
                if (const auto* fld = o->as<InlineObject::Field>())
                    text = shown(f.pos, *fld);
        edits.emplace_back(f.pos, std::move(text));
    }
    // Edits run from the last position to the first, since each one shifts the offsets behind it.
    // With fields at 5 and 20, changing 20 first leaves 5 valid.
    std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return pos_less(b.first, a.first); });
    // A position may be edited only once, as a second deletion there would hit the text just
    // inserted. The sort has already put equal positions side by side, as unique needs.
    edits.erase(std::unique(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                edits.end());
    for (const auto& [pos, text] : edits) {
        SEVO_TRY(Paragraph * p, s.document.para_mut(pos.story, pos.path));
        // Without an object at the offset, the deletion would take three bytes of ordinary text.
        if (!p->object_at(pos.off))
            continue;
        // The run holding the object: the text keeps the field's formatting.
        const scribola_doc::CharProps props = p->props_at(pos.off + 1);
        // The properties are read before this deletion, while the object they belong to is still
        // in the paragraph.
        SEVO_CHECK(p->delete_(pos.off, pos.off + 3));
        if (!text.empty())
            SEVO_CHECK(p->insert_text(pos.off, text, props));
    }
    // The paragraphs may have become shorter, so the old selection could point past their end.
    s.clamp_selection();
    jsonkit::Object o;
    o.push("fields", static_cast<std::uint64_t>(picked.size()));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::fields
