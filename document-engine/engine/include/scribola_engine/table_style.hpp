#pragma once
// The table style module's entry points that the style commands share.
#include <string_view>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::table_style {

// Deletes the table style with this id, moving the tables that used it to a
// fallback style.
CmdResult delete_style(Session& s, std::string_view id);
bool is_builtin_table_style(std::string_view id);

} // namespace scribola_engine::cmd::table_style
