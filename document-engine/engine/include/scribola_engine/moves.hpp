#pragma once
// Tracked moves: under tracked changes a cut passage pasted elsewhere becomes
// a move, its deletion and insertion revisions sharing a name ("move1", ...).
// The cut leaves a pending move in the session; the next paste completes it;
// accepting or rejecting any part of a move settles both sides.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_doc {
struct Revision;
namespace edit {
struct Fragment;
}
} // namespace scribola_doc

namespace scribola_engine::cmd::moves {

// Whether a cut text is big enough to be a move: a paragraph or more, or at
// least two words ending in a sentence mark (closing quotes and brackets and
// trailing spaces aside).
bool move_sized(std::string_view text);

// Performs the cut of the selection as the source of a move: true when it did,
// false when a move does not apply (the caller deletes the ordinary way).
// Reads the clipboard text that the cut's copy has just stored.
core_base::Result<bool, CmdError> cut_tracked(Session& s);

// Takes the session's pending move; when the fragment about to be pasted
// completes it, names both sides and gives the new insertion revision.
std::optional<std::uint32_t> take_paste(Session& s, const scribola_doc::edit::Fragment& fragment);

// Whether any run or paragraph mark of any story carries the revision.
bool rev_in_use(const Session& s, std::uint32_t rev);

// The body, then every part in ascending id.
std::vector<scribola_doc::StoryRef> all_stories(const scribola_doc::Document& d);

// The move names that the range touches. The end paragraph's own mark counts
// only when its path is `mark_path`.
std::set<std::string> names_in(const Session& s, const scribola_doc::Pos& start,
                               const scribola_doc::Pos& end,
                               const std::optional<scribola_doc::Path>& mark_path);

// The first of "move{n}", "move{n+1}", ... with n the counter that the set
// of names in use does not hold; the counter ends one past the number taken.
std::string next_move_name(const std::set<std::string>& used, std::uint64_t& counter);

// A run of a paragraph that belongs to one of a set of moves: its byte range
// and whether it lies on the moved-to side (inserted by the move) or the
// moved-from side (deleted by it), or both.
struct MoveRun {
    std::size_t start = 0, end = 0;
    bool moved_to = false, moved_from = false;
    bool operator==(const MoveRun&) const = default;
};
// The runs, in order, whose insertion or deletion is a revision of the list
// that carries one of the names; marks past the list or naming revisions
// without a move name never match.
std::vector<MoveRun> move_runs(std::span<const scribola_doc::para::Run> runs,
                               const std::vector<scribola_doc::Revision>& revisions,
                               const std::set<std::string>& names);

// Accepts or rejects every part of the named moves, in every story.
core_base::Result<void, CmdError> resolve(Session& s, const std::set<std::string>& names,
                                          bool accept);

} // namespace scribola_engine::cmd::moves
