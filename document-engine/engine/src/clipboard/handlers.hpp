/*
 * Declares the command handlers that share one signature: each takes the session and the JSON
 * arguments of the call and answers with a CmdResult, a JSON value on success or a CmdError when
 * refused.
 */
#pragma once
// The handlers of the clipboard, Spike and clipboard history commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

CmdResult edit_cut(Session& s, const jsonkit::Value& args);
CmdResult edit_copy(Session& s, const jsonkit::Value& args);
CmdResult edit_paste(Session& s, const jsonkit::Value& args);
CmdResult edit_paste_text(Session& s, const jsonkit::Value& args);
CmdResult edit_paste_merge(Session& s, const jsonkit::Value& args);
CmdResult edit_spike(Session& s, const jsonkit::Value& args);
CmdResult edit_insert_spike(Session& s, const jsonkit::Value& args);

// These work on the session's clip_history, newest entry at index 0, which edit_copy and edit_cut
// above fill.
CmdResult edit_clipboard_pane(Session& s, const jsonkit::Value& args);
CmdResult edit_clipboard_items(Session& s, const jsonkit::Value& args);
CmdResult edit_paste_clipboard_item(Session& s, const jsonkit::Value& args);
CmdResult edit_paste_all_clipboard(Session& s, const jsonkit::Value& args);
CmdResult edit_delete_clipboard_item(Session& s, const jsonkit::Value& args);
CmdResult edit_clear_clipboard(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
