// The document inspector: what a document carries that its author may not
// want to pass on (comments, tracked changes, personal properties, hidden
// text, headers and footers), and its removal on request. Removals of other
// kinds run their own commands through the session.
#include <algorithm>
#include <set>

#include "core_base/text.hpp"
#include "review/tools.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::tools {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::StoryRef;

namespace {

// Caps the listed hidden entries and the removed-note entries, not the work itself. With 1200
// hidden ranges, `hiddenCount` says 1200, `hidden` lists 1000 and `truncated` is true, while
// removal still goes through all 1200.
constexpr std::size_t HIDDEN_LIMIT = 1000;

// A half-open byte range [start, end) in one paragraph's text. Path and offsets hold only as long
// as nothing at or before them in the document changes, which is why removal walks these ranges
// backwards.
struct HiddenRange {
    StoryRef story;
    Path path;
    std::size_t start = 0, end = 0;
    // True when all the runs and the paragraph mark are hidden. It doesn't promise that the block
    // can be dropped; removable_whole decides that.
    bool whole = false;
};

std::string_view story_name(const Document& d, StoryRef s) {
    if (s.is_body)
        return "body";
    const auto it = d.parts.find(s.id);
    return it == d.parts.end() ? std::string_view("unknown") : scribola_doc::name(it->second.kind);
}

// Objects that only delimit a field, control, bookmark, comment or permission range, with nothing
// of their own to show. Null gives false, and so do note references and opaque objects, which
// therefore count as content.
bool marker(const InlineObject* o) {
    return o && (o->is<InlineObject::FieldStart>() || o->is<InlineObject::FieldEnd>() ||
                 o->is<InlineObject::ControlStart>() || o->is<InlineObject::ControlEnd>() ||
                 o->is<InlineObject::BookmarkStart>() || o->is<InlineObject::BookmarkEnd>() ||
                 o->is<InlineObject::CommentStart>() || o->is<InlineObject::CommentEnd>() ||
                 o->is<InlineObject::PermStart>() || o->is<InlineObject::PermEnd>());
}

// Tells real content from a range made up of markers alone. Objects sit in the text as U+FFFC,
// three bytes each, so a range of just a bookmark start and end spans six bytes and yields false.
// A U+FFFC with no object behind it counts as shown.
bool holds_shown_char(const Paragraph& p, std::size_t a, std::size_t b) {
    std::size_t i = a;
    while (i < b) {
        const auto d = core_base::text::utf8_decode(p.text, i);
        // A decode length of zero still advances one byte, otherwise the loop would never end.
        const std::size_t n = d.length ? d.length : 1;
        if (d.c != 0xFFFC || !marker(p.object_at(i)))
            return true;
        i += n;
    }
    return false;
}

// Control boundaries matter to removal: a paragraph holding one keeps its block, and a range
// holding one is deleted through the document rather than the paragraph.
bool holds_control(const Paragraph& p, std::size_t a, std::size_t b) {
    for (std::size_t off : p.object_offsets())
        if (off >= a && off < b) {
            const InlineObject* o = p.object_at(off);
            if (o && (o->is<InlineObject::ControlStart>() || o->is<InlineObject::ControlEnd>()))
                return true;
        }
    return false;
}

// Whether the paragraph may go with its mark.
bool removable_whole(const Document& d, StoryRef story, const Path& path, const Paragraph& p) {
    const scribola_doc::Blocks* list = d.container(story, path);
    if (!list || path.empty())
        return false;
    const std::uint32_t i = path.last();
    // The last block of a container stays, so a cell or story with a single paragraph (i = 0, size
    // 1) is never left empty. A paragraph carrying a section or a control boundary stays as well.
    if (i + 1 >= list->size() || p.section || holds_control(p, 0, p.text.size()))
        return false;
    // Dropping the sole paragraph between two tables would make them direct neighbours. Reading
    // element i + 1 is in bounds only because of the size check above.
    const bool table_before = i > 0 && (*list)[i - 1]->table();
    const bool table_after = (*list)[i + 1]->table();
    return !(table_before && table_after);
}

// Resolves the run's or mark's own properties together with the paragraph's style, so text hidden
// by that style is found even where the run itself says nothing.
bool hidden_props(const Document& d, const Paragraph& p, const scribola_doc::CharProps& c) {
    const std::optional<std::string> style =
        p.props.style ? std::optional<std::string>(*p.props.style) : std::nullopt;
    return d.styles->resolve_char_in(style, nullptr, c).hidden;
}

// Lists ranges story by story, in paragraph order and then by rising offset. remove_hidden relies
// on this order when it iterates in reverse.
std::vector<HiddenRange> hidden_ranges(const Document& d) {
    std::vector<HiddenRange> out;
    for (StoryRef story : d.all_stories())
        for (const Path& path : d.para_paths(story)) {
            const auto* b = d.block(story, path);
            const Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            std::vector<std::pair<std::size_t, std::size_t>> ranges;
            bool all = true;
            std::size_t at = 0;
            for (const auto& run : p->runs) {
                const std::size_t a = at, e = at + run.len;
                at = e;
                // Empty runs can neither start a range nor clear `all`. An empty paragraph thus
                // keeps `all` true, and its mark alone decides.
                if (run.len == 0)
                    continue;
                if (!hidden_props(d, *p, run.props)) {
                    all = false;
                    continue;
                }
                // Joins touching hidden runs that differ in other formatting. Hidden runs of 3 and
                // 4 bytes, a visible one of 2 and a hidden one of 5 give [0, 7) and [9, 14).
                if (!ranges.empty() && ranges.back().second == a)
                    ranges.back().second = e;
                else
                    ranges.push_back({a, e});
            }
            if (all && hidden_props(d, *p, p->mark)) {
                // A fully hidden paragraph that must keep its block is reported only while it has
                // content. Once emptied it drops out, so the search after a removal doesn't list
                // it again.
                if (removable_whole(d, story, path, *p) || holds_shown_char(*p, 0, p->text.size()))
                    out.push_back({story, path, 0, p->text.size(), true});
                continue;
            }
            for (const auto& [a, e] : ranges)
                if (holds_shown_char(*p, a, e))
                    out.push_back({story, path, a, e, false});
        }
    return out;
}

jsonkit::Value hidden_entry_json(const Document& d, const HiddenRange& r) {
    jsonkit::Object o;
    o.push("story", jsonkit::Value(story_name(d, r.story)));
    std::string text;
    const auto* b = d.block(r.story, r.path);
    // The bounds are checked before `substr`, which throws when the start is past the end of the
    // string. A range that no longer fits gives an empty text instead.
    if (const Paragraph* p = b ? b->para() : nullptr; p && r.end <= p->text.size() && r.start <= r.end)
        text = p->text.substr(r.start, r.end - r.start);
    o.push("text", jsonkit::Value(std::move(text)));
    if (!r.story.is_body)
        o.push("part", jsonkit::Value(r.story.id));
    return jsonkit::Value(std::move(o));
}

// Whether a table style's character formatting hides text, for the whole
// table or any of its conditional parts. The hidden-text search resolves
// runs without their table's style, so such text is reported, not removed.
bool style_hides_text(const Document& d, std::string_view id) {
    const auto folded = d.styles->table_style(id);
    if (!folded)
        return false;
    return std::any_of(scribola_doc::styles::parts_in_applied_order.begin(),
                       scribola_doc::styles::parts_in_applied_order.end(),
                       [&](scribola_doc::styles::TablePart part) { return folded->part(part).chr.hidden == true; });
}

// Bounds the recursion through tables within cells. Top-level tables have depth 0, so tables down
// to depth 32 are checked and the cells of those at depth 32 aren't entered.
constexpr std::size_t NESTED_TABLE_LIMIT = 32;

// Reports an outer table before the tables in its cells. A table whose style hides nothing is
// still descended into, since a nested one may have a different style.
void unsupported_tables(const Document& d, StoryRef story, const scribola_doc::Blocks& blocks, std::size_t depth,
                        jsonkit::Array& out) {
    for (const auto& b : blocks) {
        const scribola_doc::Table* t = b->table();
        if (!t)
            continue;
        if (t->props.style && style_hides_text(d, *t->props.style)) {
            jsonkit::Object o;
            o.push("story", jsonkit::Value(story_name(d, story)));
            o.push("object", jsonkit::Value("table"));
            o.push("style", jsonkit::Value(*t->props.style));
            o.push("reason", jsonkit::Value("text hidden by a table style isn't inspected or removed"));
            out.push_back(jsonkit::Value(std::move(o)));
        }
        if (depth < NESTED_TABLE_LIMIT)
            for (const auto& row : t->rows)
                for (const auto& cell : row.cells)
                    unsupported_tables(d, story, cell.blocks, depth + 1, out);
    }
}

// Per story: the objects kept verbatim from the source file that hide text
// of their own, then the tables whose style hides text.
jsonkit::Array unsupported_hidden(const Document& d) {
    jsonkit::Array out;
    for (StoryRef story : d.all_stories()) {
        for (const Path& path : d.para_paths(story)) {
            const auto* b = d.block(story, path);
            const Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            for (std::size_t off : p->object_offsets()) {
                const auto* q = p->object_at(off) ? p->object_at(off)->as<InlineObject::Opaque>() : nullptr;
                // A plain substring search of the stored XML, where WordprocessingML marks hidden
                // text with a `vanish` element. Objects whose surrounding properties already
                // resolve to hidden are left out here, because hidden_ranges covers them.
                if (!q || q->xml.find("vanish") == std::string::npos || hidden_props(d, *p, controls::props_holding(*p, off)))
                    continue;
                jsonkit::Object o;
                o.push("story", jsonkit::Value(story_name(d, story)));
                o.push("object", jsonkit::Value("opaque"));
                o.push("format", jsonkit::Value(q->format));
                o.push("reason", jsonkit::Value("hidden text inside an object kept from the source file"));
                out.push_back(jsonkit::Value(std::move(o)));
            }
        }
        if (const scribola_doc::Blocks* blocks = d.story(story))
            unsupported_tables(d, story, *blocks, 0, out);
    }
    return out;
}

// Counts body paragraphs, not single revisions: a paragraph with three inserted or deleted runs
// adds one.
std::size_t revised_paragraphs(const Document& d) {
    std::size_t n = 0;
    for (const Path& path : d.para_paths(StoryRef::body())) {
        const auto* b = d.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (p && std::any_of(p->runs.begin(), p->runs.end(),
                             [](const auto& r) { return r.props.ins || r.props.del; }))
            ++n;
    }
    return n;
}

// The note references of every story, as (kind, id, the story holding it).
std::vector<std::tuple<scribola_doc::para::NoteKind, std::uint32_t, StoryRef>>
note_refs(const Document& d) {
    std::vector<std::tuple<scribola_doc::para::NoteKind, std::uint32_t, StoryRef>> out;
    for (StoryRef story : d.all_stories())
        for (const Path& path : d.para_paths(story)) {
            const auto* b = d.block(story, path);
            const Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            for (const auto& o : p->objects)
                if (const auto* r = o.as<InlineObject::NoteRef>())
                    out.push_back({r->kind, r->id, story});
        }
    return out;
}

// Deletes the hidden ranges, then the notes whose last outside reference went with them, and
// returns an entry for each removed note up to the limit. It edits the document directly instead
// of running session commands.
core_base::Result<jsonkit::Array, CmdError> remove_hidden(Session& s) {
    Document& d = s.document;
    const auto ranges = hidden_ranges(d);
    std::set<std::uint32_t> notes;
    // Going from last to first keeps the remaining paths and offsets valid. With [0, 7) and [9,
    // 14) in one paragraph, deleting the later range first leaves the earlier one where it was.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        const auto* b = d.block(it->story, it->path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        // Note ids must be collected before the deletion, since the references vanish with the
        // text.
        for (std::size_t off : p->object_offsets())
            if (off >= it->start && off < it->end)
                if (const auto* o = p->object_at(off); const auto* r = o ? o->as<InlineObject::NoteRef>() : nullptr)
                    notes.insert(r->id);
        // Asked again because earlier steps change the neighbours. In table, hidden A, hidden B,
        // table, both paragraphs pass at first; once B is gone A stands between two tables, so
        // only its text is deleted.
        if (it->whole && removable_whole(d, it->story, it->path, *p)) {
            SEVO_CHECK(d.remove_block(it->story, it->path));
        } else if (holds_control(*p, it->start, it->end)) {
            SEVO_CHECK(d.delete_range(scribola_doc::Pos{it->story, it->path, it->start},
                                      scribola_doc::Pos{it->story, it->path, it->end}));
        } else {
            SEVO_TRY(Paragraph * w, d.para_mut(it->story, it->path));
            SEVO_CHECK(w->delete_(it->start, it->end));
        }
    }
    jsonkit::Array removed;
    // Gathered after all the deletions, so that only references still in the document can keep a
    // note.
    const auto refs = note_refs(d);
    for (std::uint32_t id : notes) {
        const auto part = d.parts.find(id);
        if (part == d.parts.end() || (part->second.kind != scribola_doc::PartKind::Footnote &&
                                      part->second.kind != scribola_doc::PartKind::Endnote))
            continue;
        // A reference inside the note's own story doesn't count, otherwise a note citing itself
        // could never be removed.
        const bool used = std::any_of(refs.begin(), refs.end(), [&](const auto& r) {
            return std::get<1>(r) == id && std::get<2>(r) != StoryRef::part(id);
        });
        if (used)
            continue;
        const bool foot = part->second.kind == scribola_doc::PartKind::Footnote;
        std::string text;
        scribola_doc::blocks_text(part->second.blocks, text, 0, scribola_doc::TextMode::All);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // These three bytes are U+FFFC in UTF-8, the placeholder for objects, which would mean
        // nothing in the reported text.
        for (std::size_t k; (k = text.find("\xEF\xBF\xBC")) != std::string::npos;)
            text.erase(k, 3);
        text = std::string(core_base::text::trim_white_space(text));
        // The limit is 1000 code points, not bytes. Summing decoded lengths puts the cut on a
        // character boundary: 1000 two-byte letters keep 2000 bytes.
        if (core_base::text::utf8_count(text) > 1000) {
            std::size_t cut = 0;
            for (std::size_t c = 0; c < 1000; ++c)
                cut += core_base::text::utf8_decode(text, cut).length;
            text.resize(cut);
        }
        // Kind and text were read beforehand because erasing invalidates `part`. The note goes
        // even when the list of removed entries is already full.
        d.parts.erase(part);
        if (removed.size() < HIDDEN_LIMIT) {
            jsonkit::Object o;
            o.push("kind", jsonkit::Value(foot ? "footnote" : "endnote"));
            o.push("part", jsonkit::Value(id));
            o.push("text", jsonkit::Value(std::move(text)));
            removed.push_back(jsonkit::Value(std::move(o)));
        }
    }
    return removed;
}

} // namespace

// Builds `found` before anything is removed, so it describes the document as it was on entry.
// Removals then run in the order given; without a `remove` array the call only reports, and items
// that aren't strings are ignored.
CmdResult inspect(Session& s, const jsonkit::Value& args) {
    std::vector<std::string> removals;
    if (const jsonkit::Value* r = args.is_object() ? args.get("remove") : nullptr)
        if (const auto* list = r->as_array())
            for (const auto& item : *list)
                if (const std::string* t = item.as_string())
                    removals.push_back(*t);
    const Document& d = s.document;
    const auto ranges = hidden_ranges(d);
    jsonkit::Object found;
    found.push("comments", jsonkit::Value(static_cast<std::uint64_t>(d.comments->size())));
    found.push("revisions", jsonkit::Value(static_cast<std::uint64_t>(revised_paragraphs(d))));
    found.push("properties", jsonkit::Value(!d.core->creator.empty() || !d.core->last_modified_by.empty()));
    found.push("hiddenText", jsonkit::Value(!ranges.empty()));
    found.push("hiddenCount", jsonkit::Value(static_cast<std::uint64_t>(ranges.size())));
    jsonkit::Array hidden;
    for (std::size_t i = 0; i < ranges.size() && i < HIDDEN_LIMIT; ++i)
        hidden.push_back(hidden_entry_json(d, ranges[i]));
    found.push("hidden", jsonkit::Value(std::move(hidden)));
    found.push("truncated", jsonkit::Value(ranges.size() > HIDDEN_LIMIT));
    found.push("unsupported", jsonkit::Value(unsupported_hidden(d)));
    std::uint64_t headers = 0;
    for (const auto& [id, part] : d.parts)
        headers += part.kind == scribola_doc::PartKind::Header || part.kind == scribola_doc::PartKind::Footer;
    found.push("headers", jsonkit::Value(headers));

    // Checked before the first removal, so a refusal leaves the document as it was. A pure
    // inspection still works while changes are tracked.
    if (!removals.empty() && s.document.settings->track_changes)
        return core_base::err(
            CmdError::failed("the document tracks changes: stop tracking before removing content"));
    jsonkit::Array removed_notes;
    bool hidden_removed = false;
    const jsonkit::Value none{jsonkit::Object{}};
    for (const std::string& what : removals) {
        if (what == "hidden") {
            hidden_removed = true;
            SEVO_TRY(jsonkit::Array notes, remove_hidden(s));
            for (auto& n : notes)
                if (removed_notes.size() < HIDDEN_LIMIT)
                    removed_notes.push_back(std::move(n));
        } else if (what == "headers") {
            SEVO_CHECK(s.run("insert.removeHeader", none));
            SEVO_CHECK(s.run("insert.removeFooter", none));
        } else if (what == "comments") {
            SEVO_CHECK(s.run("review.deleteComment", jsonkit::Value(jsonkit::Object{{"all", true}})));
        } else if (what == "revisions") {
            SEVO_CHECK(s.run("review.acceptAll", none));
        } else if (what == "properties") {
            auto& core = s.document.core.mut();
            core.subject.clear();
            core.creator.clear();
            core.keywords.clear();
            core.description.clear();
            core.category.clear();
            core.last_modified_by.clear();
            core.created.clear();
            core.modified.clear();
            core.revision = 0;
        }
    }
    // Removals can shorten or drop the paragraph the selection points into, so it is brought back
    // within the document before returning.
    s.clamp_selection();
    jsonkit::Array residual;
    // Searches the document afresh instead of trusting the removal. Without a "hidden" request
    // `residual` stays empty, even if hidden text was found. The limit applies to the hidden
    // ranges; unsupported entries are added on top.
    if (hidden_removed) {
        const auto again = hidden_ranges(s.document);
        for (std::size_t i = 0; i < again.size() && i < HIDDEN_LIMIT; ++i)
            residual.push_back(hidden_entry_json(s.document, again[i]));
        for (auto& u : unsupported_hidden(s.document))
            residual.push_back(std::move(u));
    }
    jsonkit::Array removed;
    for (const auto& r : removals)
        removed.push_back(jsonkit::Value(r));
    jsonkit::Object o;
    o.push("found", jsonkit::Value(std::move(found)));
    o.push("removed", jsonkit::Value(std::move(removed)));
    o.push("residual", jsonkit::Value(std::move(residual)));
    o.push("removedNotes", jsonkit::Value(std::move(removed_notes)));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::tools
