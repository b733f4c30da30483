#pragma once
// The table style module's entry points that the style commands share.
#include <string_view>

#include "core_base/result.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::table_style {

// Deletes the table style with this id, moving the tables that used it to a
// fallback style. Named delete_style: `delete` is a keyword of the language.
CmdResult delete_style(Session& s, std::string_view id);
// Built in: the builtin flag, or the id TableNormal / TableGrid, or the name
// "Table Normal", "Normal Table" or "Table Grid" (ASCII case ignored).
bool is_builtin_table_style(const scribola_doc::Style& style);

// Writes a border to the named edges: "all", "outside" / "box", "inside",
// "top", "left", "bottom", "right", "insideH", "insideV"; "none" writes no
// border to all six whatever the border.
core_base::Result<void, CmdError> set_edges(scribola_doc::props::Borders& borders,
                                            std::string_view edges,
                                            const scribola_doc::props::Border& border);

} // namespace scribola_engine::cmd::table_style
