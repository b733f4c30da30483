// Named places and hyperlinks: the bookmark commands, the link commands and
// the bookmark operations other commands find and remove bookmarks with.
// A link is only stored: the engine opens none, and those that open or write
// links check the scheme.
#include <algorithm>
#include <charconv>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "links/handlers.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::props::CharProps;
using session::Selection;

// ---- bookmark operations ----

bool insert::bookmark_name_ok(std::string_view name) {
    if (name.empty())
        return false;
    // Counts code points, not bytes, so forty letters of three bytes (120 bytes) still pass. An
    // empty name has to be turned away before this, because the loop would not run for it and it
    // would count as good.
    std::size_t chars = 0;
    int32_t i = 0;
    const auto len = static_cast<int32_t>(name.size());
    while (i < len) {
        UChar32 c;
        U8_NEXT(name.data(), i, len, c);
        // U8_NEXT yields a negative value for ill-formed UTF-8, so a broken byte sequence rejects
        // the whole name.
        if (c < 0)
            return false;
        const bool alpha = u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
        const auto type = u_charType(c);
        const bool numeric =
            type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        // An underscore or an alphabetic character may stand anywhere, a numeral not in first
        // place: `a1` and `_1` pass, `1a` fails. The count grows after this test, so the 41st
        // character makes it 41 and is refused.
        const bool ok = c == '_' || alpha || (chars > 0 && numeric);
        if (!ok || ++chars > 40)
            return false;
    }
    return true;
}

// Looks in one paragraph for the end marker of the name and returns the marker's own offset, so
// the bookmarked text stops just before it. A path that leads to no paragraph gives nullopt, which
// bookmark_span takes as a reason to try the next path.
std::optional<Pos> insert::bookmark_end(const scribola_doc::Document& d, const Pos& start_marker,
                                        std::string_view name, const Path& path) {
    const auto* b = d.block(start_marker.story, path);
    const Paragraph* p = b ? b->para() : nullptr;
    if (!p)
        return std::nullopt;
    const bool first = path == start_marker.path;
    for (std::size_t off : p->object_offsets()) {
        // In the start marker's own paragraph an end marker at or before it belongs to something
        // earlier, so the search begins after it. In later paragraphs the offset of the start says
        // nothing and is not compared.
        if (first && off <= start_marker.off)
            continue;
        const InlineObject* o = p->object_at(off);
        const auto* end = o ? o->as<InlineObject::BookmarkEnd>() : nullptr;
        if (end && end->name == name)
            return Pos{start_marker.story, path, off};
    }
    return std::nullopt;
}

// Goes from the start marker's paragraph on through the story and takes the first end marker of
// the name. With no end marker, or a start path that is not in the story, the span is empty and
// lies just after the start marker.
std::pair<Pos, Pos> insert::bookmark_span(const scribola_doc::Document& d, std::string_view name,
                                          const Pos& start_marker) {
    Pos start = start_marker;
    // A marker fills three offsets in the paragraph, so the text of a bookmark whose marker is at
    // 10 starts at 13. Near SIZE_MAX the sum would wrap round to a small offset, so it stops at
    // the maximum.
    start.off = start_marker.off > SIZE_MAX - 3 ? SIZE_MAX : start_marker.off + 3;
    const auto paths = d.para_paths(start_marker.story);
    for (auto it = std::find(paths.begin(), paths.end(), start_marker.path); it != paths.end(); ++it)
        if (auto end = bookmark_end(d, start_marker, name, *it))
            return {start, *end};
    return {start, start};
}

std::optional<std::pair<Pos, Pos>> insert::bookmark_range(const scribola_doc::Document& d,
                                                         std::string_view name) {
    // Names are compared exactly, and with duplicates the first entry in the order of
    // d.bookmarks() wins. No such name gives nullopt, while a bookmark without an end marker still
    // gives an empty range.
    for (const auto& [n, pos] : d.bookmarks())
        if (n == name)
            return bookmark_span(d, name, pos);
    return std::nullopt;
}

namespace {

// True for a start or an end marker alike, so deleting by name also clears a marker whose partner
// is gone.
bool marks_bookmark(const InlineObject& o, std::string_view name) {
    if (const auto* st = o.as<InlineObject::BookmarkStart>())
        return st->name == name;
    if (const auto* en = o.as<InlineObject::BookmarkEnd>())
        return en->name == name;
    return false;
}

// The paths of the paragraphs below `blocks` that hold a marker of the name,
// found without touching (or copying) any other block.
void paths_with_marker(const scribola_doc::Blocks& blocks, std::string_view name,
                       std::vector<std::uint32_t>& at, std::vector<Path>& out) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // `at` is one stack shared by the whole recursion and must leave each step as it came in.
        // A paragraph that is block 1 of the cell in row 0, column 2 of table 4 is recorded as {4,
        // 0, 2, 1}.
        at.push_back(static_cast<std::uint32_t>(i));
        const scribola_doc::Block& b = *blocks[i];
        if (const Paragraph* p = b.para()) {
            if (std::any_of(p->objects.begin(), p->objects.end(),
                            [&](const InlineObject& o) { return marks_bookmark(o, name); }))
                out.emplace_back(at);
        } else if (const auto* t = b.table()) {
            for (std::size_t r = 0; r < t->rows.size(); ++r)
                for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
                    at.push_back(static_cast<std::uint32_t>(r));
                    at.push_back(static_cast<std::uint32_t>(c));
                    paths_with_marker(t->rows[r].cells[c].blocks, name, at, out);
                    // Takes the row and column off again; the block index below them was already
                    // popped inside the recursive call.
                    at.resize(at.size() - 2);
                }
        }
        at.pop_back();
    }
}

} // namespace

// Removes all markers of the name in all stories and moves the selection along with the text. The
// result tells whether a start marker was among them: a lone end marker is removed too but still
// reports false.
core_base::Result<bool, CmdError> insert::delete_bookmark_named(Session& s, std::string_view name) {
    bool found = false;
    for (const StoryRef story : s.document.all_stories()) {
        const scribola_doc::Blocks* blocks = s.document.story(story);
        if (!blocks)
            continue;
        std::vector<std::uint32_t> at;
        std::vector<Path> paths;
        // The paths are gathered before anything changes, and para_mut is then called just for
        // paragraphs that hold a marker. They stay valid during the loop, since deleting markers
        // takes no block out of the story.
        paths_with_marker(*blocks, name, at, paths);
        for (const Path& path : paths) {
            const Paragraph* p = s.document.block(story, path)->para();
            std::vector<std::size_t> marked;
            for (std::size_t off : p->object_offsets()) {
                const InlineObject* o = p->object_at(off);
                if (!o || !marks_bookmark(*o, name))
                    continue;
                marked.push_back(off);
                // The start marker is what makes a bookmark exist for the caller, so
                // insert_delete_bookmark answers with an error when none was seen.
                if (o->is<InlineObject::BookmarkStart>())
                    found = true;
            }
            SEVO_TRY(auto para, s.document.para_mut(story, path));
            // Back to front, so the offsets still to come stay right. With markers at 5 and 12, 12
            // to 15 goes first and 5 is unaffected; the other way round the second marker would
            // have slid to 9.
            for (auto m = marked.rbegin(); m != marked.rend(); ++m) {
                SEVO_CHECK(para->delete_(*m, *m + 3));
                // Shifts a selection end behind the removed marker. With markers at 5 and 12 an
                // end at 20 goes to 17 and then 14; an end inside the three offsets, such as 13,
                // falls back to 12.
                for (Pos* end : {&s.selection.anchor, &s.selection.focus})
                    if (end->story == story && end->path == path && end->off > *m)
                        end->off = end->off >= *m + 3 ? end->off - 3 : *m;
            }
        }
    }
    s.clamp_selection();
    return found;
}

namespace {

// ---- headings as link targets ----
// The table-of-contents code lists the headings a link can go to and keeps
// their hidden bookmarks.
using HeadingTarget = references::HeadingEntry;

std::vector<HeadingTarget> heading_targets(const Session& s) { return references::heading_entries(s); }

core_base::Result<std::string, CmdError> heading_bookmark(Session& s, const Path& path,
                                                          std::size_t k) {
    return references::toc_bookmark(s, path, k);
}

CmdError name_required() {
    return CmdError::bad_params("`name` (string) is required");
}

} // namespace

namespace handlers {

CmdResult insert_bookmark(Session& s, const jsonkit::Value& args) {
    auto name = p::str(args, "name");
    if (!name)
        return core_base::err(name_required());
    if (!insert::bookmark_name_ok(*name))
        return core_base::err(CmdError::bad_params(
            "bookmark names start with a letter, have no spaces and at most 40 characters"));
    // Any earlier bookmark of this name goes first, so the name stays unique. This must come
    // before the selection is read below, because the deletion may move the selection's ends.
    const std::string n(*name);
    SEVO_CHECK(insert::delete_bookmark_named(s, n));
    const auto [start, end] = s.selection.ordered();
    // The end first: the start position stays valid when both share a paragraph.
    SEVO_CHECK(s.document.insert_object(end, InlineObject::BookmarkEnd{n}, CharProps{}));
    SEVO_CHECK(s.document.insert_object(start, InlineObject::BookmarkStart{n}, CharProps{}));
    // The selection stays on its characters, now the bookmark's text: past
    // the end marker's place an end moves with the text, and the start goes
    // after the start marker (a caret between the two markers).
    for (Pos* e : {&s.selection.anchor, &s.selection.focus}) {
        const Pos was = *e;
        // Both tests use the position from before the insertions, so the shifts add up. With 4 to
        // 9 selected in one paragraph, the end at 9 is not past the end marker's place and gains 3
        // from the start marker alone: the selection becomes 7 to 12.
        if (was.story == end.story && was.path == end.path && was.off > end.off)
            e->off += 3;
        if (was.story == start.story && was.path == start.path && was.off >= start.off)
            e->off += 3;
    }
    return sel_result(s);
}

CmdResult insert_delete_bookmark(Session& s, const jsonkit::Value& args) {
    auto name = p::str(args, "name");
    if (!name)
        return core_base::err(name_required());
    SEVO_TRY(bool found, insert::delete_bookmark_named(s, *name));
    if (!found)
        return core_base::err(CmdError::bad_params("no bookmark `" + std::string(*name) + "`"));
    return sel_result(s);
}

CmdResult link_targets(Session& s, const jsonkit::Value&) {
    jsonkit::Array headings;
    for (const auto& h : heading_targets(s))
        headings.push_back(
            jsonkit::Value(jsonkit::Object{{"block", h.block}, {"level", h.level}, {"text", h.text}}));
    jsonkit::Array names;
    std::vector<std::string> seen;
    for (const auto& [n, pos] : s.document.bookmarks()) {
        // Names with a leading underscore are kept out of the list, as hidden ones such as `_top`
        // are not meant for choosing. A repeated name is listed once, at its first place.
        if (n.starts_with('_') || std::find(seen.begin(), seen.end(), n) != seen.end())
            continue;
        seen.push_back(n);
        names.push_back(jsonkit::Value(n));
    }
    return jsonkit::Value(jsonkit::Object{{"top", true},
                                    {"headings", jsonkit::Value(std::move(headings))},
                                    {"bookmarks", jsonkit::Value(std::move(names))}});
}

CmdResult insert_link(Session& s, const jsonkit::Value& args) {
    std::optional<std::string> target;
    std::string shown;
    // The keys are tried in the order url, top, bookmark, heading, and the first usable one
    // decides; `top` set to false falls through to the next. Targets inside the document are
    // stored as `#` and a bookmark name.
    if (auto url = p::str(args, "url")) {
        target = std::string(*url);
        shown = *target;
    } else if (p::boolean(args, "top") == std::optional<bool>(true)) {
        target = "#_top";
        shown = "Top of the Document";
    } else if (auto mark = p::str(args, "bookmark")) {
        const auto marks = s.document.bookmarks();
        if (std::none_of(marks.begin(), marks.end(),
                         [&](const auto& m) { return m.first == *mark; }))
            return core_base::err(CmdError::bad_params("no bookmark `" + std::string(*mark) + "`"));
        target = "#" + std::string(*mark);
        shown = *mark;
    } else if (auto block = p::u64(args, "heading")) {
        const auto heads = heading_targets(s);
        auto h = std::find_if(heads.begin(), heads.end(),
                              [&](const HeadingTarget& t) { return t.block == *block; });
        if (h == heads.end())
            return core_base::err(
                CmdError::bad_params("block " + std::to_string(*block) + " is not a heading"));
        // A heading is named by its block number, but the link needs a bookmark, so this asks for
        // the heading's hidden one. It can fail and takes the session as mutable, which is why the
        // selection is read further down.
        SEVO_TRY(std::string name, heading_bookmark(s, Path{h->block}, h->offset));
        target = "#" + name;
        shown = h->text;
    }
    // With no target given the command changes nothing in the document and asks the user interface
    // to open the link dialog instead.
    if (!target) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "link"}}));
        return sel_result(s);
    }
    // Applies to all kinds of target, the leading `#` included, and counts bytes. It stands before
    // the first edit of the text, so a refused target leaves the text and its formatting as they
    // were.
    if (target->empty() || target->size() > 4096)
        return core_base::err(CmdError::bad_params("bad url"));
    const auto [start, end] = s.selection.ordered();
    // Selected text keeps its wording and just gains the link and its style, so `text` and `shown`
    // play no part here. The lambda holds its own copy of the target.
    if (!s.selection.collapsed()) {
        const std::string t = *target;
        SEVO_CHECK(s.document.format_range(start, end, [t](CharProps& c) {
            c.link = t;
            c.style = "Hyperlink";
        }));
        return sel_result(s);
    }
    // With a bare caret there is nothing to format, so text is inserted: the caller's `text`, or
    // else the url, the heading's text or the bookmark's name.
    const std::string text(p::str(args, "text").value_or(shown));
    CharProps props = s.typing_props();
    props.link = *target;
    props.style = "Hyperlink";
    SEVO_TRY(auto after, s.document.insert_text(start, text, props));
    s.selection = Selection::caret(after);
    // The insertion has moved the caret to the end of the link, so formatting that was waiting for
    // the next typed text at the old place is dropped.
    s.pending_typing_props = CharProps{};
    return sel_result(s);
}

CmdResult insert_remove_link(Session& s, const jsonkit::Value&) {
    // The style is reset just where it is the one insert_link sets; text that carries another
    // character style keeps it and loses the link alone.
    return format::apply(s, [](CharProps& c) {
        c.link.reset();
        if (c.style && *c.style == "Hyperlink")
            c.style.reset();
    });
}

} // namespace handlers
} // namespace scribola_engine::cmd
