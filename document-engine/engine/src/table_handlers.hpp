#pragma once
// The handlers of the table, table style and selection commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

// Cell selection (table_cmds.cpp).
CmdResult table_select_table(Session& s, const json::Value& args);
CmdResult table_select_row(Session& s, const json::Value& args);
CmdResult table_select_column(Session& s, const json::Value& args);
CmdResult table_select_cell(Session& s, const json::Value& args);

} // namespace scribola_engine::cmd::handlers
