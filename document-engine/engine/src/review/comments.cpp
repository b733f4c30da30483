// Comments: each is a record of the document with its text in a story of its
// own, anchored in the text by a start and an end object carrying its id;
// replies name the comment they answer and carry no anchors.
#include <algorithm>
#include <map>
#include <set>

#include "core_base/text.hpp"
#include "review/handlers.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::review {

using scribola_doc::CommentInfo;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using CommentStart = InlineObject::CommentStart;
using CommentEnd = InlineObject::CommentEnd;

namespace {

// The largest 32-bit value and the highest id a comment can have: read_id refuses anything above
// it, and free_comment_id stops counting there.
constexpr std::uint32_t NO_ID = 4294967295u;
// The most paragraphs edit_comment makes from one text; lines after that are dropped.
constexpr std::size_t EDIT_LINES = 10'000;

// "id" when present: a non-negative integer below 2^32, else the error.
core_base::Result<std::optional<std::uint32_t>, CmdError> read_id(const jsonkit::Value& args) {
    // A missing "id" is not an error here: the caller decides whether to refuse it or to use the
    // comment at the caret. An "id" that is present but isn't a fitting number is refused, null
    // included.
    const jsonkit::Value* v = args.is_object() ? args.get("id") : nullptr;
    if (!v)
        return std::optional<std::uint32_t>();
    const auto* n = v->as_number();
    if (!n || !n->is_u64() || n->u64() > NO_ID)
        return core_base::err(CmdError::bad_params("`id` must be a non-negative 32-bit JSON integer"));
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(n->u64()));
}

// Reply and edit need a text, though it may be empty. new_comment doesn't use this and takes a
// missing text as empty.
core_base::Result<std::string, CmdError> read_text(const jsonkit::Value& args) {
    auto t = p::str(args, "text");
    if (!t)
        return core_base::err(CmdError::bad_params("`text` (string) is required"));
    return std::string(*t);
}

// The text of a new comment or reply goes into a single paragraph as it is; only edit_comment
// splits it into lines.
scribola_doc::Blocks one_paragraph(std::string_view text) {
    scribola_doc::Blocks b;
    b.push_back(scribola_doc::para_block(Paragraph::with_text(text, {})));
    return b;
}

// One paragraph per line of `text` (split at line feeds, carriage returns at
// a line's end dropped), the first `limit` lines only. An empty text or a
// final line feed still gives a last, empty paragraph.
scribola_doc::Blocks comment_lines_to_paragraphs(std::string_view text, std::size_t limit) {
    scribola_doc::Blocks blocks;
    std::size_t from = 0, lines = 0;
    while (lines < limit) {
        // "a\r\nb" gives the paragraphs "a" and "b", and "a\n" gives "a" and an empty one. After
        // the last line feed `from` equals the text's length, which substr still allows and
        // answers with an empty line. A carriage return in the middle of a line is kept.
        const std::size_t nl = text.find('\n', from);
        std::string_view line = text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        blocks.push_back(scribola_doc::para_block(Paragraph::with_text(line, {})));
        ++lines;
        if (nl == std::string_view::npos)
            break;
        from = nl + 1;
    }
    return blocks;
}

// Adds the comment's story and its record; gives (id, part).
core_base::Result<std::pair<std::uint32_t, std::uint32_t>, CmdError>
add_comment(Session& s, std::string_view text, std::optional<std::uint32_t> parent) {
    // The id first: when none is free, no story is left behind without a record.
    SEVO_TRY(const std::uint32_t id, free_comment_id(s.document));
    SEVO_TRY(const std::uint32_t part,
             s.document.try_add_part(scribola_doc::PartKind::Comment, one_paragraph(text)));
    // The record is filled in after its story exists, because it has to name the part that holds
    // the text. A parent makes it a reply; without one it is a comment of its own.
    CommentInfo c;
    c.author = s.author();
    c.initials = s.user_initials();
    c.date = now_iso();
    c.date_utc = c.date;
    c.parent = parent;
    c.part = part;
    s.document.comments.mut()[id] = std::move(c);
    return std::pair{id, part};
}

const Paragraph* comment_para(const Document& d, StoryRef story, const Path& path) {
    const scribola_doc::Block* b = d.block(story, path);
    return b ? b->para() : nullptr;
}

// The comment id of a start (or end) anchor object.
std::optional<std::uint32_t> start_anchor_id(const InlineObject* o) {
    if (const auto* c = o ? o->as<CommentStart>() : nullptr)
        return c->id;
    return std::nullopt;
}
std::optional<std::uint32_t> end_anchor_id(const InlineObject* o) {
    if (const auto* c = o ? o->as<CommentEnd>() : nullptr)
        return c->id;
    return std::nullopt;
}

// A story that isn't shown gets the length of the list as its rank. It thus sorts after the shown
// ones, and step_comment recognises it by that value.
std::size_t story_rank(const std::vector<StoryRef>& shown, StoryRef s) {
    const auto it = std::find(shown.begin(), shown.end(), s);
    return static_cast<std::size_t>(it - shown.begin());
}

// Story by its place among the shown stories, then path, then offset.
bool before(const std::vector<StoryRef>& shown, const Pos& a, const Pos& b) {
    const std::size_t ra = story_rank(shown, a.story), rb = story_rank(shown, b.story);
    if (ra != rb)
        return ra < rb;
    if (a.path != b.path)
        return a.path < b.path;
    return a.off < b.off;
}

} // namespace

// Takes the number after the highest id, so gaps left by deleted comments aren't filled while
// there is room above: 0, 1 and 5 give 6. Only when the highest possible id is in use does it look
// for the first gap.
core_base::Result<std::uint32_t, CmdError> free_comment_id(const Document& d) {
    const auto& map = *d.comments;
    if (map.empty())
        return 0u;
    const std::uint32_t largest = map.rbegin()->first;
    if (largest < NO_ID)
        return largest + 1;
    // The map is ordered and unique: the first gap is the answer.
    std::uint32_t i = 0;
    for (const auto& [id, c] : map) {
        // Counts along with the sorted ids and stops at the first one that is ahead of the count.
        // For 0, 1 and 4294967295 the count is 2 when the last id comes up, so 2 is free.
        if (id > i)
            return i;
        // Stops before the count would wrap round to 0.
        if (i == NO_ID)
            break;
        ++i;
    }
    if (i < NO_ID)
        return i;
    return core_base::err(CmdError::failed("no free comment id"));
}

// Gives the comments with a start anchor in the shown stories first, in the order they are met,
// then the rest without a position, such as replies. An anchor whose id has no record is listed as
// well; comment_json leaves it out later.
std::vector<std::pair<std::uint32_t, std::optional<Pos>>> comment_list(const Session& s) {
    std::vector<std::pair<std::uint32_t, std::optional<Pos>>> out;
    const Document& d = s.document;
    if (d.comments->empty())
        return out;
    std::set<std::uint32_t> listed;
    for (StoryRef story : d.shown_stories())
        for (const Path& path : d.para_paths(story)) {
            const Paragraph* p = comment_para(d, story, path);
            if (!p)
                continue;
            for (std::size_t off : p->object_offsets())
                if (auto id = start_anchor_id(p->object_at(off))) {
                    out.push_back({*id, Pos{story, path, off}});
                    listed.insert(*id);
                }
        }
    for (const auto& [id, c] : *d.comments)
        if (!listed.count(id))
            out.push_back({id, std::nullopt});
    return out;
}

// Finds the innermost comment range open at the caret by walking the anchors of its paragraph up
// to the caret. With start 1 at 0, start 2 at 5 and end 2 at 12, a caret at 9 gives 2 and a caret
// at 20 gives 1. A range that starts in an earlier paragraph isn't seen.
std::optional<std::uint32_t> comment_range_at_caret(const Session& s) {
    const Pos& f = s.selection.focus;
    const Paragraph* p = s.document.para_at(f);
    if (!p)
        return std::nullopt;
    std::vector<std::uint32_t> stack;
    for (std::size_t off : p->object_offsets()) {
        if (off > f.off)
            break;
        const InlineObject* o = p->object_at(off);
        // An end anchor removes its own id wherever it is on the stack, because comment ranges may
        // overlap without one lying inside the other.
        if (auto id = start_anchor_id(o))
            stack.push_back(*id);
        else if (auto e = end_anchor_id(o))
            std::erase(stack, *e);
    }
    if (stack.empty())
        return std::nullopt;
    return stack.back();
}

// Falls back to the first anchor in the caret's paragraph, a start or an end, however far it is
// from the caret. Delete and resolve use this when they get no id.
std::optional<std::uint32_t> comment_at_caret(const Session& s) {
    if (auto id = comment_range_at_caret(s))
        return id;
    const Paragraph* p = s.document.para_at(s.selection.focus);
    if (!p)
        return std::nullopt;
    for (std::size_t off : p->object_offsets()) {
        const InlineObject* o = p->object_at(off);
        if (auto id = start_anchor_id(o))
            return id;
        if (auto id = end_anchor_id(o))
            return id;
    }
    return std::nullopt;
}

// Moves the caret to the next or previous start anchor and wraps round at the ends. Comments
// without a position are passed over, and with no anchors the selection stays as it is.
CmdResult step_comment(Session& s, int direction) {
    std::vector<Pos> anchors;
    for (auto& [id, pos] : comment_list(s))
        if (pos)
            anchors.push_back(*pos);
    if (anchors.empty())
        return sel_result(s);
    const auto shown = s.document.shown_stories();
    // The searches below stop at the first match, so the anchors must be in the very order that
    // before() compares by.
    std::stable_sort(anchors.begin(), anchors.end(),
                     [&](const Pos& a, const Pos& b) { return before(shown, a, b); });
    const Pos& f = s.selection.focus;
    // If the focus is in a story that isn't shown, it has no place among the anchors, and the
    // first or last one is taken without a search.
    const bool focus_shown = story_rank(shown, f.story) < shown.size();
    Pos chosen = direction > 0 ? anchors.front() : anchors.back();
    if (focus_shown) {
        // The comparison is strict, so an anchor exactly at the focus isn't chosen again and
        // repeated steps move on.
        if (direction > 0) {
            for (const Pos& a : anchors)
                if (before(shown, f, a)) {
                    chosen = a;
                    break;
                }
        } else {
            for (auto it = anchors.rbegin(); it != anchors.rend(); ++it)
                if (before(shown, *it, f)) {
                    chosen = *it;
                    break;
                }
        }
    }
    s.selection = session::Selection::caret(chosen);
    return sel_result(s);
}

// Turns one entry of comment_list into JSON, or gives nothing when the id has no record.
std::optional<jsonkit::Value>
comment_json(const Document& d, const std::pair<std::uint32_t, std::optional<Pos>>& entry) {
    const auto it = d.comments->find(entry.first);
    if (it == d.comments->end())
        return std::nullopt;
    const CommentInfo& c = it->second;
    std::string text;
    // If the comment's part is gone, its text is empty rather than an error. One final line feed
    // is dropped, so the end of the last paragraph doesn't show as an empty line.
    if (const auto part = d.parts.find(c.part); part != d.parts.end()) {
        scribola_doc::blocks_text(part->second.blocks, text, 0, scribola_doc::TextMode::All);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
    }
    jsonkit::Object o;
    o.push("id", jsonkit::Value(entry.first));
    o.push("author", jsonkit::Value(c.author));
    o.push("date", jsonkit::Value(c.date));
    o.push("resolved", jsonkit::Value(c.resolved));
    // Parent and anchor are written as null when there is none, so each comment has the same keys.
    o.push("parent", c.parent ? jsonkit::Value(*c.parent) : jsonkit::Value());
    o.push("text", jsonkit::Value(std::move(text)));
    o.push("anchor", entry.second ? pos_json(*entry.second) : jsonkit::Value());
    return jsonkit::Value(std::move(o));
}

// ---- handlers ----

CmdResult new_comment(Session& s, const jsonkit::Value& args) {
    const std::string text(p::str(args, "text").value_or(""));
    auto [start, end] = s.selection.ordered();
    // Without a selection the comment is put on the word at the caret. In an empty paragraph both
    // ends stay at the caret.
    if (start == end) {
        if (const Paragraph* p = s.document.para_at(start); p && !p->text.empty()) {
            auto [a, b] = p->word_at(start.off);
            namespace tx = core_base::text;
            // Cuts white space off the end of the word, one whole UTF-8 character at a time, and
            // never past its start. The word "note " at 0-5 becomes 0-4. Bytes that don't decode
            // to a character ending exactly at `b` stop the trimming.
            while (b > a) {
                const std::size_t k = tx::utf8_back(p->text, b, a);
                const auto d = tx::utf8_decode(p->text, k);
                if (!d.valid || k + d.length != b || !tx::is_white_space(d.c))
                    break;
                b = k;
            }
            start.off = a;
            end.off = b;
        }
    }
    // The record comes before the anchors, because both of them carry its id.
    SEVO_TRY(auto made, add_comment(s, text, std::nullopt));
    const auto [id, part] = made;
    // The end goes in first, so that the start's placeholder cannot move it.
    auto props_at = [&](const Pos& at) {
        const Paragraph* p = s.document.para_at(at);
        return p ? p->props_at(at.off).cleared() : scribola_doc::CharProps{};
    };
    SEVO_CHECK(s.document.insert_object(end, InlineObject(CommentEnd{id}), props_at(end)));
    SEVO_CHECK(s.document.insert_object(start, InlineObject(CommentStart{id}), props_at(start)));
    s.view.comments_pane = true;
    jsonkit::Object o;
    o.push("id", jsonkit::Value(id));
    o.push("story", jsonkit::Value(part));
    return jsonkit::Value(std::move(o));
}

CmdResult reply(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto id, read_id(args));
    if (!id)
        return core_base::err(CmdError::bad_params("`id` required"));
    // Checked before add_comment, so a reply to an unknown comment leaves neither a story nor a
    // record behind. The parent may itself be a reply.
    if (!s.document.comments->count(*id))
        return core_base::err(CmdError::failed("no such comment"));
    SEVO_TRY(const std::string text, read_text(args));
    SEVO_TRY(auto made, add_comment(s, text, *id));
    return jsonkit::Value(jsonkit::Object{{"id", jsonkit::Value(made.first)}});
}

CmdResult edit_comment(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto id, read_id(args));
    if (!id)
        return core_base::err(CmdError::bad_params("`id` required"));
    SEVO_TRY(const std::string text, read_text(args));
    const auto it = s.document.comments->find(*id);
    if (it == s.document.comments->end())
        return core_base::err(CmdError::failed("no such comment"));
    // The part number is copied out before the document is changed, so nothing depends on the
    // iterator afterwards.
    const std::uint32_t part = it->second.part;
    // Replaces the whole text of the comment; its record, with author and date, isn't touched.
    SEVO_CHECK(s.document.set_story(StoryRef::part(part), comment_lines_to_paragraphs(text, EDIT_LINES)));
    return jsonkit::Value(jsonkit::Object{{"id", jsonkit::Value(*id)}});
}

CmdResult delete_comment(Session& s, const jsonkit::Value& args) {
    std::vector<std::uint32_t> list;
    // A bad "id" is refused before anything else, "all" included.
    SEVO_TRY(auto id, read_id(args));
    if (p::boolean(args, "all") == true) {
        for (const auto& [cid, c] : *s.document.comments)
            list.push_back(cid);
    } else {
        // An id that was given is used without checking that it has a record. Anchors that carry
        // it are still removed, and it still appears in "deleted".
        if (!id)
            id = comment_at_caret(s);
        if (!id)
            return core_base::err(CmdError::failed("no comment here"));
        // The comment and its replies, breadth first.
        std::map<std::uint32_t, std::vector<std::uint32_t>> replies;
        for (const auto& [rid, c] : *s.document.comments)
            if (c.parent)
                replies[*c.parent].push_back(rid);
        list.push_back(*id);
        // Keeps each id from being listed twice, so parents that form a circle can't make the walk
        // endless.
        std::set<std::uint32_t> seen{*id};
        // The list grows while it is walked, hence the index instead of an iterator. If 2 and 3
        // answer 1, and 4 answers 2, it becomes 1, 2, 3, 4.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (auto r = replies.find(list[i]); r != replies.end())
                for (std::uint32_t child : r->second)
                    if (seen.insert(child).second)
                        list.push_back(child);
    }
    const std::set<std::uint32_t> doomed(list.begin(), list.end());
    Document& d = s.document;
    // Goes through all stories and not just the shown ones, so that no anchor is left pointing to
    // a deleted comment.
    for (StoryRef story : d.all_stories())
        for (const Path& path : d.para_paths(story)) {
            const Paragraph* p = comment_para(d, story, path);
            if (!p)
                continue;
            std::vector<std::size_t> offs;
            for (std::size_t off : p->object_offsets()) {
                const InlineObject* o = p->object_at(off);
                auto id = start_anchor_id(o);
                if (!id)
                    id = end_anchor_id(o);
                if (id && doomed.count(*id))
                    offs.push_back(off);
            }
            // A paragraph is opened for writing only when it holds an anchor to remove.
            if (offs.empty())
                continue;
            SEVO_TRY(Paragraph * w, d.para_mut(story, path));
            // Each anchor takes three bytes of text. Removing them from the back keeps the offsets
            // gathered earlier right.
            for (auto off = offs.rbegin(); off != offs.rend(); ++off)
                SEVO_CHECK(w->delete_(*off, *off + 3));
        }
    for (std::uint32_t id : list) {
        auto& map = d.comments.mut();
        // The part is erased before the record, because the record is what names it. Ids without a
        // record are passed over.
        if (auto it = map.find(id); it != map.end()) {
            d.parts.erase(it->second.part);
            map.erase(it);
        }
    }
    // The caret may have been behind a removed anchor or inside a deleted comment's story.
    s.clamp_selection();
    return jsonkit::Value(jsonkit::Object{{"deleted", json::numbers_to_value(list)}});
}

CmdResult resolve_comment(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto id, read_id(args));
    if (!id)
        id = comment_at_caret(s);
    if (!id)
        return core_base::err(CmdError::bad_params("`id` required"));
    // Must come before the lookup with [], which would otherwise create an empty record for an
    // unknown id.
    if (!s.document.comments->count(*id))
        return core_base::err(CmdError::failed("no such comment"));
    CommentInfo& c = s.document.comments.mut()[*id];
    // Without "value" the state is switched over, so the same command resolves a comment and opens
    // it again.
    c.resolved = p::boolean(args, "value").value_or(!c.resolved);
    return sel_result(s);
}

CmdResult next_comment(Session& s, const jsonkit::Value&) { return step_comment(s, +1); }
CmdResult previous_comment(Session& s, const jsonkit::Value&) { return step_comment(s, -1); }

// Keeps the order of comment_list: anchored comments first, then those without a position.
CmdResult comments(Session& s, const jsonkit::Value&) {
    jsonkit::Array out;
    for (const auto& entry : comment_list(s))
        if (auto v = comment_json(s.document, entry))
            out.push_back(std::move(*v));
    return jsonkit::Value(std::move(out));
}

} // namespace scribola_engine::cmd::review
