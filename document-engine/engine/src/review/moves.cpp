// Tracked moves: the cut that starts one, the paste that completes it, and
// accepting or rejecting both of its sides at once.
#include "scribola_engine/moves.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::moves {

namespace {

using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::Revision;
using scribola_doc::StoryRef;

// The last character of s[0, end) and where it starts.
std::pair<char32_t, std::size_t> char_before(std::string_view s, std::size_t end) {
    // `end` must be greater than zero, or this subtraction wraps; strip_back and move_sized both
    // test that first. The walk goes back over at most three continuation bytes, as a UTF-8
    // character has at most four bytes.
    std::size_t k = end - 1;
    while (k > 0 && end - k < 4 && core_base::text::utf8_continuation(s[k]))
        --k;
    const auto d = core_base::text::utf8_decode(s, k);
    // The decoded character must finish exactly at `end`. Otherwise the last byte alone counts as
    // U+FFFD, so a caller stripping backwards still moves by one byte on malformed text.
    if (!d.valid || k + d.length != end)
        return {0xFFFD, end - 1};
    return {d.c, k};
}

// Strips trailing characters for which `drop` holds; gives the new end.
template <class Drop> std::size_t strip_back(std::string_view s, std::size_t end, Drop drop) {
    while (end > 0) {
        auto [c, at] = char_before(s, end);
        if (!drop(c))
            break;
        end = at;
    }
    return end;
}

// Stops at the start of the second word, so a long text is not read to its end. Undecodable bytes
// count as part of a word.
bool at_least_two_words(std::string_view s) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = core_base::text::utf8_decode(s, i);
        const bool space = d.valid && core_base::text::is_white_space(d.c);
        if (!space && !in_word && ++words >= 2)
            return true;
        in_word = !space;
        // A decoded length of zero still advances by one byte, which guarantees that the loop
        // ends.
        i += d.length ? d.length : 1;
    }
    return false;
}

// The revision that a mark names when it belongs to one of the moves.
bool in_moves(const std::vector<Revision>& revisions, const std::optional<std::uint32_t>& mark,
              const std::set<std::string>& names) {
    if (!mark || *mark >= revisions.size())
        return false;
    const auto& name = revisions[*mark].move_name;
    return name && names.count(*name);
}

// A mark with no revision, an index out of range or a revision without a move name adds nothing;
// the set removes duplicates when several runs belong to one move.
void collect_name(const Document& d, const std::optional<std::uint32_t>& mark,
                  std::set<std::string>& out) {
    if (mark && *mark < d.revisions->size() && (*d.revisions)[*mark].move_name)
        out.insert(*(*d.revisions)[*mark].move_name);
}

// A name no revision of the document carries, counting from move1.
std::string free_move_name(const Document& d) {
    // Names are gathered over all revisions, including any whose text is no longer marked. Gaps
    // are filled: with move1 and move3 in use the result is move2.
    std::set<std::string> used;
    for (const Revision& r : *d.revisions)
        if (r.move_name)
            used.insert(*r.move_name);
    std::uint64_t counter = 1;
    return next_move_name(used, counter);
}

// Settles the move parts in one paragraph; the paragraph may be joined with the next.
core_base::Result<void, CmdError> resolve_para(Session& s, StoryRef story, const Path& path,
                                               const std::set<std::string>& names, bool accept) {
    const Document& d = s.document;
    const scribola_doc::Block* block = d.block(story, path);
    const Paragraph* p = block ? block->para() : nullptr;
    if (!p)
        return core_base::ok;
    // Ranges and mark flags are worked out before the paragraph is opened for change. A paragraph
    // without a part in these moves returns below without being opened at all.
    const std::vector<MoveRun> ranges = move_runs(p->runs, *d.revisions, names);
    const bool mark_ins = in_moves(*d.revisions, p->mark.ins, names);
    const bool mark_del = in_moves(*d.revisions, p->mark.del, names);
    if (ranges.empty() && !mark_ins && !mark_del)
        return core_base::ok;

    SEVO_TRY(auto pm, s.document.para_mut(story, path));
    Paragraph& para = *pm;
    // The ranges are handled from last to first, because deleting one shifts the offsets after it
    // but not those before it.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        // Accepting removes the text at the old place and keeps it at the new one; rejecting does
        // the opposite. A run that is both moved to and moved from was a stop on the way, so it
        // goes in either case. Where text stays, only the marks of these moves are cleared.
        const bool remove = (r->moved_from && accept) || (r->moved_to && (!accept || r->moved_from));
        SEVO_CHECK(remove ? para.delete_(r->start, r->end)
                         : para.format(r->start, r->end, [&](scribola_doc::CharProps& c) {
                               if (r->moved_to)
                                   c.ins.reset();
                               if (r->moved_from)
                                   c.del.reset();
                           }));
    }
    if (!mark_ins && !mark_del)
        return core_base::ok;
    // The paragraph mark follows the same table as the runs: a moved-from mark goes on accept, a
    // moved-to mark goes on reject, and one that is both always goes. Removing a paragraph mark
    // means joining the paragraph with the next.
    const bool join = (mark_del && (accept || mark_ins)) || (mark_ins && !mark_del && !accept);
    if (join) {
        SEVO_TRY(bool joined, join_next_para(s, story, path));
        if (joined)
            return core_base::ok;
    }
    // Reached when the mark stays or when there was nothing to join. The paragraph is fetched
    // again because a join was possibly tried since the first fetch, and its marks are then
    // cleared so that no part of the move is left pending.
    SEVO_TRY(auto again, s.document.para_mut(story, path));
    if (mark_ins)
        again->mark.ins.reset();
    if (mark_del)
        again->mark.del.reset();
    again->touch();
    return core_base::ok;
}

} // namespace

// Decides whether cut text is large enough to count as a move: it contains a line break, or it is
// at least two words ending like a sentence. For `He left.) ` the space goes first, then the
// bracket, the full stop is found and two words remain, so it counts; `Stop.` has one word and
// does not.
bool move_sized(std::string_view text) {
    std::size_t end = strip_back(text, text.size(), [](char32_t c) { return c == 0x20 || c == 0xA0; });
    if (end == 0)
        return false;
    if (text.substr(0, end).find('\n') != std::string_view::npos)
        return true;
    // Closing quotes and brackets may follow the final punctuation, so they are taken off before
    // the last character is judged.
    end = strip_back(text, end, [](char32_t c) {
        return c == 0x2019 || c == 0x201D || c == '"' || c == '\'' || c == ')';
    });
    if (end == 0)
        return false;
    const char32_t last = char_before(text, end).first;
    if (last != '.' && last != '!' && last != '?' && last != 0x2026)
        return false;
    return at_least_two_words(text.substr(0, end));
}

// Gives false, with nothing changed, when the cut does not qualify as a tracked move, and true
// once the deletion has been made here. The clipboard text is what gets measured and remembered,
// so it must be filled before this call.
core_base::Result<bool, CmdError> cut_tracked(Session& s) {
    if (!s.track_changes() || !s.document.settings->track_moves)
        return false;
    const auto [start, end] = s.selection.ordered();
    // The range may span several paragraphs but must lie in one story and must not be empty.
    if (!(start.story == end.story) || (start.path == end.path && start.off == end.off))
        return false;
    if (!move_sized(s.clipboard_text))
        return false;

    // A revision of its own: the paste that completes the move names it.
    s.document.revisions.mut().push_back(
        Revision{Revision::Kind::Delete, s.author(), iso_from_unix_secs(now_secs()), std::nullopt});
    // Marks refer to revisions by index, so the new one is appended at the end and the existing
    // indexes keep their meaning.
    const auto rev = static_cast<std::uint32_t>(s.document.revisions->size() - 1);
    SEVO_TRY(DeleteOutcome out, delete_para_range(s, start, end, rev));
    s.selection = session::Selection::caret(out.pos);
    // If the deletion left no mark carrying the revision, there is no old side for a paste to pair
    // with, and no move is remembered.
    if (rev_in_use(s, rev))
        s.pending_move = session::PendingMove{rev, s.clipboard_text, s.author()};
    return true;
}

// Pairs a paste with the remembered cut. On success both revisions share one fresh name, and the
// index of the new insertion revision is returned for the pasted text; otherwise nothing is
// returned and the revisions stay as they were.
std::optional<std::uint32_t> take_paste(Session& s, const scribola_doc::edit::Fragment& fragment) {
    // The remembered cut is used up even when the paste does not match, so one cut can complete at
    // most one move.
    std::optional<session::PendingMove> pending = std::move(s.pending_move);
    s.pending_move.reset();
    if (!pending)
        return std::nullopt;
    const auto& revs = *s.document.revisions;
    const std::uint32_t rev = pending->revision;
    // The paste must be the same text by the same author, and the cut's revision must still be a
    // marked, unnamed deletion. An edit, undo or resolution in between can break any of these, and
    // the paste is then not treated as a move.
    if (!s.document.settings->track_moves || pending->author != s.author() ||
        fragment.plain_text() != pending->text || !rev_in_use(s, rev) || rev >= revs.size() ||
        revs[rev].kind != Revision::Kind::Delete || revs[rev].move_name)
        return std::nullopt;
    std::string name = free_move_name(s.document);
    auto& changed = s.document.revisions.mut();
    changed[rev].move_name = name;
    // The insertion takes over the date of the deletion, so both sides of the move bear the same
    // author and time.
    changed.push_back(
        Revision{Revision::Kind::Insert, s.author(), changed[rev].date, std::move(name)});
    return static_cast<std::uint32_t>(changed.size() - 1);
}

// Searches each story's paragraphs, run marks and paragraph marks alike, up to the first match.
// The revision list alone cannot answer this, since an entry may stay there after its last mark is
// gone.
bool rev_in_use(const Session& s, std::uint32_t rev) {
    const Document& d = s.document;
    for (StoryRef story : d.all_stories())
        for (const Path& path : d.para_paths(story)) {
            const scribola_doc::Block* b = d.block(story, path);
            const Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            if (p->mark.ins == rev || p->mark.del == rev)
                return true;
            for (const auto& run : p->runs)
                if (run.props.ins == rev || run.props.del == rev)
                    return true;
        }
    return false;
}

std::set<std::string> names_in(const Session& s, const Pos& start, const Pos& end,
                               const std::optional<Path>& mark_path) {
    const Document& d = s.document;
    std::set<std::string> out;
    for (const Path& path : d.paths_between(start, end)) {
        const scribola_doc::Block* b = d.block(start.story, path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        // Paragraphs between the two ends are taken whole; only the first and last are cut down to
        // the selection's offsets.
        const std::size_t m = path == start.path ? start.off : 0;
        const std::size_t o = path == end.path ? end.off : p->text.size();
        std::size_t t = 0;
        for (const auto& run : p->runs) {
            const std::size_t u = t + run.len;
            // A range takes the runs it overlaps, while a caret also takes those it merely
            // touches. With runs 0 to 4 and 4 to 9, a caret at 4 finds both, but the range 4 to 6
            // finds only the second.
            if ((t < o && m < u) || (m == o && t <= m && m <= u)) {
                collect_name(d, run.props.ins, out);
                collect_name(d, run.props.del, out);
            }
            t = u;
        }
        // A range that runs on into a later paragraph covers this paragraph's mark. In the last
        // paragraph the mark counts only if the caller names that path.
        if (path != end.path || (mark_path && *mark_path == path)) {
            collect_name(d, p->mark.ins, out);
            collect_name(d, p->mark.del, out);
        }
    }
    return out;
}

// The counter is left one past the number handed out, so repeated calls with the same counter give
// different names without adding to `used`. With move1 and move2 taken and a counter of 1, the
// result is move3 and the counter becomes 4.
std::string next_move_name(const std::set<std::string>& used, std::uint64_t& counter) {
    for (;; ++counter) {
        std::string name = "move" + std::to_string(counter);
        if (!used.count(name)) {
            ++counter;
            return name;
        }
    }
}

std::vector<MoveRun> move_runs(std::span<const scribola_doc::para::Run> runs,
                               const std::vector<Revision>& revisions, const std::set<std::string>& names) {
    // Each range is one run, in text order, with its offsets summed from the run lengths.
    // Neighbouring runs are not merged, because they may differ in which side of a move they are.
    std::vector<MoveRun> out;
    std::size_t at = 0;
    for (const auto& run : runs) {
        const bool to = in_moves(revisions, run.props.ins, names);
        const bool from = in_moves(revisions, run.props.del, names);
        if (to || from)
            out.push_back({at, at + run.len, to, from});
        at += run.len;
    }
    return out;
}

core_base::Result<void, CmdError> resolve(Session& s, const std::set<std::string>& names,
                                          bool accept) {
    if (names.empty())
        return core_base::ok;
    // All stories are visited, since the two sides of a move may lie in different ones. Paths are
    // taken from last to first: joining a paragraph with the next one shifts only paths that have
    // already been handled.
    for (StoryRef story : s.document.all_stories()) {
        const std::vector<Path> paths = s.document.para_paths(story);
        for (auto path = paths.rbegin(); path != paths.rend(); ++path)
            SEVO_CHECK(resolve_para(s, story, *path, names, accept));
    }
    return core_base::ok;
}

} // namespace scribola_engine::cmd::moves
