#pragma once
// The sizing commands of the table at the caret, the resize drags and the
// table commands that read the laid-out pages (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::table {
// The text width of the caret's section (page width less margins and
// gutter, at least 18; 468 without a section).
float text_width(const Session& s);
} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::handlers {

// Sizing (table_resize.cpp).
CmdResult table_autofit(Session& s, const jsonkit::Value& args);
CmdResult table_distribute_columns(Session& s, const jsonkit::Value& args);
CmdResult table_distribute_rows(Session& s, const jsonkit::Value& args);
CmdResult table_column_width(Session& s, const jsonkit::Value& args);
CmdResult table_row_height(Session& s, const jsonkit::Value& args);
CmdResult table_cell_margins(Session& s, const jsonkit::Value& args);
CmdResult table_border_painter(Session& s, const jsonkit::Value& args);

// Text and tables, sorting and quick tables (table_data.cpp).
CmdResult table_from_text(Session& s, const jsonkit::Value& args);
CmdResult table_sort(Session& s, const jsonkit::Value& args);
CmdResult table_quick(Session& s, const jsonkit::Value& args);

// The pen, the eraser and the drags on laid-out tables (table_draw.cpp).
CmdResult table_draw(Session& s, const jsonkit::Value& args);
CmdResult table_eraser(Session& s, const jsonkit::Value& args);
CmdResult table_resize_drag(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
