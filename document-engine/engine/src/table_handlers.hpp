/*
 * Declares the handlers for cell selection, table styles and text selection, which share one
 * signature: the session to act on and the command's JSON arguments go in, a CmdResult comes out.
 * The four cell-selection handlers leave their arguments unread and work from the session's caret
 * and selection, so these must be in place before the call. Outside a table they answer with an
 * error instead of selecting.
 */
#pragma once
// The handlers of the table, table style and selection commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

// Cell selection (table_cmds.cpp).
CmdResult table_select_table(Session& s, const jsonkit::Value& args);
CmdResult table_select_row(Session& s, const jsonkit::Value& args);
CmdResult table_select_column(Session& s, const jsonkit::Value& args);
CmdResult table_select_cell(Session& s, const jsonkit::Value& args);

// Table style commands (table_style.cpp).
CmdResult table_new_style(Session& s, const jsonkit::Value& args);
CmdResult table_modify_style(Session& s, const jsonkit::Value& args);
CmdResult table_delete_style(Session& s, const jsonkit::Value& args);

// Selection commands (select_cmds.cpp).
CmdResult select_all(Session& s, const jsonkit::Value& args);
CmdResult select_range(Session& s, const jsonkit::Value& args);
CmdResult select_word(Session& s, const jsonkit::Value& args);
CmdResult select_sentence(Session& s, const jsonkit::Value& args);
CmdResult select_paragraph(Session& s, const jsonkit::Value& args);
CmdResult select_drag_unit(Session& s, const jsonkit::Value& args);
CmdResult select_line(Session& s, const jsonkit::Value& args);
CmdResult select_text(Session& s, const jsonkit::Value& args);
CmdResult select_collapse(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
