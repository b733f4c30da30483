#pragma once
// The Review tab's comment, tracked-change and markup commands (internal).
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::review {

// ---- comments (comments.cpp) ----

// The id a new comment takes, or "no free comment id".
core_base::Result<std::uint32_t, CmdError> free_comment_id(const scribola_doc::Document& d);
// Every anchored comment in the order of the shown stories, then the
// unanchored ones in ascending id.
std::vector<std::pair<std::uint32_t, std::optional<scribola_doc::Pos>>>
comment_list(const Session& s);
// The innermost comment range open at the caret.
std::optional<std::uint32_t> comment_range_at_caret(const Session& s);
// That range, else the first comment anchor of the caret's paragraph.
std::optional<std::uint32_t> comment_at_caret(const Session& s);
CmdResult step_comment(Session& s, int direction);
// {"id", "author", "date", "resolved", "parent", "text", "anchor"}, none for
// an id no longer in the document.
std::optional<jsonkit::Value>
comment_json(const scribola_doc::Document& d,
             const std::pair<std::uint32_t, std::optional<scribola_doc::Pos>>& entry);

CmdResult new_comment(Session& s, const jsonkit::Value& args);      // review.newComment
CmdResult reply(Session& s, const jsonkit::Value& args);            // review.reply
CmdResult edit_comment(Session& s, const jsonkit::Value& args);     // review.editComment
CmdResult delete_comment(Session& s, const jsonkit::Value& args);   // review.deleteComment
CmdResult resolve_comment(Session& s, const jsonkit::Value& args);  // review.resolveComment
CmdResult next_comment(Session& s, const jsonkit::Value& args);     // review.nextComment
CmdResult previous_comment(Session& s, const jsonkit::Value& args); // review.previousComment
CmdResult comments(Session& s, const jsonkit::Value& args);         // review.comments

// ---- tracked changes (changes.cpp) ----

// One tracked change of the main text.
struct ReviewChange {
    scribola_doc::Pos start, end;
    jsonkit::Value props; // array
    std::optional<std::uint32_t> rev;
    std::string_view kind; // insert, delete, moveTo, moveFrom, format
};
std::vector<ReviewChange> change_list(const Session& s);

CmdResult track_changes(Session& s, const jsonkit::Value& args);   // review.trackChanges
CmdResult accept_all(Session& s, const jsonkit::Value& args);      // review.acceptAll
CmdResult reject_all(Session& s, const jsonkit::Value& args);      // review.rejectAll
CmdResult accept(Session& s, const jsonkit::Value& args);          // review.accept
CmdResult reject(Session& s, const jsonkit::Value& args);          // review.reject
CmdResult next_change(Session& s, const jsonkit::Value& args);     // review.nextChange
CmdResult previous_change(Session& s, const jsonkit::Value& args); // review.previousChange

// ---- the reviewing pane and markup (markup.cpp) ----

CmdResult changes_pane(Session& s, const jsonkit::Value& args);     // review.changes
CmdResult markup(Session& s, const jsonkit::Value& args);           // review.markup
CmdResult tracking_options(Session& s, const jsonkit::Value& args); // review.trackingOptions
CmdResult show_markup(Session& s, const jsonkit::Value& args);      // review.showMarkup

} // namespace scribola_engine::cmd::review
