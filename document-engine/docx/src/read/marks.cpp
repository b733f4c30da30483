// Range markers (bookmarks, comment ranges, permissions), revision numbers and
// move ranges: the package-wide bookkeeping that ties them together.
#include "core_base/text.hpp"
#include "read/story.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

// Turns range markers and tracked changes into inline objects and revision numbers, with the links
// between separate elements held in ReadCtx. range_marker ties ends to starts by id. move_range
// keeps stacks of open move ranges, from which move_revision takes a name and hands it to
// revision, where equal changes share one number. Elements have to come in document order, since a
// moved run is judged by the ranges open at that point. The flags left in move_names are read at
// the end by settle_move_names.
constexpr std::size_t MAX_MARKS = 100'000;
constexpr std::size_t MAX_MOVE_STACK = 64;

// Trimmed of Unicode white space.
std::string trimmed(std::optional<std::string_view> v) {
    return v ? std::string(core_base::text::trim_white_space(*v)) : std::string();
}

} // namespace

// Counts characters and not bytes, and steps by whole UTF-8 sequences so that a cut never splits
// one: "éa" with n = 1 gives the two bytes of "é". substr clamps a last step that runs past the
// end.
std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < n) {
        i += core_base::text::utf8_decode(text, i).length;
        ++count;
    }
    return std::string(text.substr(0, i));
}

// Ids in the file map to the numbers the model uses. While the glossary is read the map is empty,
// so comment ranges inside its entries find nothing.
std::optional<std::uint32_t> comment_index(const ReadCtx& ctx, std::string_view id) {
    if (ctx.comment_ids.empty())
        return std::nullopt;
    auto it = ctx.comment_ids.find(std::string(id));
    if (it == ctx.comment_ids.end())
        return std::nullopt;
    return it->second;
}

std::optional<InlineObject> range_marker(ReadCtx& ctx, const El& el) {
    std::string id = trimmed(el.attr("w:id"));
    if (el.name == "w:bookmarkStart") {
        if (ctx.bookmarks.size() > MAX_MARKS - 1)
            return std::nullopt;
        std::string name = trimmed(el.attr("w:name"));
        if (name.empty() || name.size() > 256)
            return std::nullopt;
        // A reused id takes the newest name, and ends met later resolve to that one. Entries are
        // not erased at the end marker.
        ctx.bookmarks[id] = name;
        return InlineObject(InlineObject::BookmarkStart{name});
    }
    if (el.name == "w:bookmarkEnd") {
        // The name given at the start wins; the end's own w:name is used only when no start with
        // this id was registered.
        if (auto it = ctx.bookmarks.find(id); it != ctx.bookmarks.end())
            return InlineObject(InlineObject::BookmarkEnd{it->second});
        std::string name = trimmed(el.attr("w:name"));
        if (name.empty() || name.size() > 256)
            return std::nullopt;
        return InlineObject(InlineObject::BookmarkEnd{name});
    }
    if (el.name == "w:commentRangeStart") {
        if (auto n = comment_index(ctx, id))
            return InlineObject(InlineObject::CommentStart{*n});
        return std::nullopt;
    }
    if (el.name == "w:commentRangeEnd") {
        if (auto n = comment_index(ctx, id)) {
            // Noted only for comments the map knows, so the set holds model numbers and not file
            // ids.
            ctx.ended_comments.insert(*n);
            return InlineObject(InlineObject::CommentEnd{*n});
        }
        return std::nullopt;
    }
    if (el.name == "w:permStart") {
        if (ctx.permissions.size() > MAX_MARKS - 1)
            return std::nullopt;
        // The size is taken before the insertion, so new ids are numbered 0, 1, 2 and so on. A
        // repeated id keeps its first number, as emplace does not overwrite.
        auto [it, added] = ctx.permissions.emplace(id, static_cast<std::uint32_t>(ctx.permissions.size()));
        auto value = [&](const char* name) {
            // A value over 256 bytes is treated as absent, not cut, since a shortened group or
            // editor would name someone else.
            auto v = el.attr(name);
            return v && v->size() <= 256 ? std::string(*v) : std::string();
        };
        std::string group = value("w:edGrp"), editor = value("w:ed");
        if (group.empty() && editor.empty())
            return std::nullopt;
        return InlineObject(InlineObject::PermStart{it->second, group, editor});
    }
    if (el.name == "w:permEnd") {
        if (auto it = ctx.permissions.find(id); it != ctx.permissions.end())
            return InlineObject(InlineObject::PermEnd{it->second});
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns an index into ctx.doc.revisions. Changes with the same kind, author, date and move name
// share an entry; a moved deletion therefore stays apart from a plain one by the same author at
// the same time.
std::uint32_t revision(ReadCtx& ctx, RevKind kind, const El& change, std::optional<std::string> move_name) {
    RevisionKey key{kind, first_chars(change.attr("w:author").value_or(""), 256),
                    first_chars(change.attr("w:date").value_or(""), 64), std::move(move_name)};
    if (auto it = ctx.revisions.find(key); it != ctx.revisions.end())
        return it->second;
    auto& list = ctx.doc.revisions.mut();
    scribola_doc::Revision r;
    r.kind = kind == RevKind::Insertion  ? scribola_doc::Revision::Kind::Insert
             : kind == RevKind::Deletion ? scribola_doc::Revision::Kind::Delete
                                         : scribola_doc::Revision::Kind::Format;
    r.author = key.author;
    r.date = key.date;
    r.move_name = key.move_name;
    // The index is the size before the push: with three revisions in the list the new one gets 3.
    // Entries must not be removed or reordered while reading, or the numbers already handed out
    // would point elsewhere.
    auto n = static_cast<std::uint32_t>(list.size());
    list.push_back(std::move(r));
    // Comes last because it moves the key, whose strings were copied into r above.
    ctx.revisions.emplace(std::move(key), n);
    return n;
}

void move_range(ReadCtx& ctx, const El& el) {
    std::string_view name_of = el.name;
    bool from = name_of == "w:moveFromRangeStart" || name_of == "w:moveFromRangeEnd";
    bool start = name_of == "w:moveFromRangeStart" || name_of == "w:moveToRangeStart";
    if (!from && name_of != "w:moveToRangeStart" && name_of != "w:moveToRangeEnd")
        return;
    std::string id = first_chars(el.attr("w:id").value_or(""), 64);
    auto& stack = from ? ctx.move_from_stack : ctx.move_to_stack;
    if (start) {
        std::string name = first_chars(el.attr("w:name").value_or(""), 256);
        // A start refused here sets no flag and opens nothing, so its end finds no match below and
        // is ignored.
        if (name.empty() || stack.size() >= MAX_MOVE_STACK)
            return;
        // At the limit only new names are refused; names already listed go on collecting flags.
        if (ctx.move_names.size() >= MAX_MARKS && !ctx.move_names.count(name))
            return;
        // Each of the four range markers adds its own flag, and settle_move_names keeps a name
        // only when the flags add up to 15.
        ctx.move_names[name] |= from ? MOVE_FROM_STARTED : MOVE_TO_STARTED;
        stack.emplace_back(std::move(id), std::move(name));
        return;
    }
    // Searched from the innermost range outwards, and not just at the top, because ranges may
    // overlap: with a and b open, the end of a closes a and leaves b open.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->first != id)
            continue;
        // Moved out first, as the erase destroys the entry. std::next(it).base() is the forward
        // iterator to the very element that it refers to; it.base() would be the one after.
        std::string name = std::move(it->second);
        stack.erase(std::next(it).base());
        ctx.move_names[name] |= from ? MOVE_FROM_ENDED : MOVE_TO_ENDED;
        (from ? ctx.last_move_from : ctx.last_move_to) = std::move(name);
        return;
    }
}

// A move is stored as a deletion at its source and an insertion at its target, joined by the name
// of the innermost open range on that side. Outside a range the change is kept without a name. The
// name is provisional, because the range may never be closed.
std::uint32_t move_revision(ReadCtx& ctx, MoveKind kind, const El& el) {
    const auto& stack = kind == MoveKind::From ? ctx.move_from_stack : ctx.move_to_stack;
    std::optional<std::string> name;
    if (!stack.empty())
        name = stack.back().second;
    return revision(ctx, kind == MoveKind::From ? RevKind::Deletion : RevKind::Insertion, el, std::move(name));
}

} // namespace scribola_docx::read
