#pragma once
// The editing primitives that typing, paste, Enter and delete share: they take
// care of typing formatting, field ends, content controls, tracked changes,
// lists, next styles and right-to-left paragraphs.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::cmd {

struct InsertOutcome {
    bool changed = false;
    bool touched = false; // changed, or a content control handed over typing formatting
};

struct DeleteOutcome {
    scribola_doc::Pos pos;
    bool changed = false;
};

// Inserts text at the selection. U+2029 and U+000D end a paragraph, U+000B is
// stored as U+000A. `typed` is false for pasted or imported text.
core_base::Result<InsertOutcome, CmdError> insert_text(Session& s, std::string_view text,
                                                       bool typed);
// Splits the paragraph at `at` (Enter); gives where typing continues.
core_base::Result<scribola_doc::Pos, CmdError>
new_paragraph(Session& s, const scribola_doc::Pos& at, bool typed);
// Deletes the selection, or marks it deleted when changes are tracked.
core_base::Result<DeleteOutcome, CmdError> delete_selection(Session& s);
// Tracked deletion of start..end under revision `rev`.
core_base::Result<DeleteOutcome, CmdError> delete_para_range(Session& s,
                                                             const scribola_doc::Pos& start,
                                                             const scribola_doc::Pos& end,
                                                             std::uint32_t rev);
// Whether a tracked deletion of start..end would mark anything new.
bool has_untracked_content(const Session& s, const scribola_doc::Pos& start,
                           const scribola_doc::Pos& end);
core_base::Result<bool, CmdError> join_next_para(Session& s, scribola_doc::StoryRef story,
                                                 const scribola_doc::Path& path);
core_base::Result<bool, CmdError> remove_empty_para(Session& s, scribola_doc::StoryRef story,
                                                    const scribola_doc::Path& path);
// Takes the paragraph out of its list.
scribola_doc::Paragraph& leave_list(scribola_doc::Paragraph& p);
// The paragraphs the selection touches.
std::vector<scribola_doc::Path> selected_paths(const Session& s);

// Character classes the primitives share.
bool is_letter(char32_t c);

namespace text {
// Takes paths from the back of the list (document order) until one lies
// inside the block at `block` (longer, and starting with its indices): the
// last paragraph of that table at any depth. The list keeps what lies before
// it; nothing when none does, the list then empty.
std::optional<scribola_doc::Path> last_path_inside(std::vector<scribola_doc::Path>& paths,
                                                   const scribola_doc::Path& block);
} // namespace text

} // namespace scribola_engine::cmd
