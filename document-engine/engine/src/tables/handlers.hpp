#pragma once
// The handlers of the cell selection and table style commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

// Cell selection (cells.cpp).
CmdResult table_select_table(Session& s, const jsonkit::Value& args);
CmdResult table_select_row(Session& s, const jsonkit::Value& args);
CmdResult table_select_column(Session& s, const jsonkit::Value& args);
CmdResult table_select_cell(Session& s, const jsonkit::Value& args);

// Table style commands (style.cpp).
CmdResult table_new_style(Session& s, const jsonkit::Value& args);
CmdResult table_modify_style(Session& s, const jsonkit::Value& args);
CmdResult table_delete_style(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
