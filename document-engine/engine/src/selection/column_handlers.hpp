#pragma once
// Column selection and the command interceptor (internal).
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::column {

// Builds the block between two positions over the x range of the two sides.
void set_block(Session& s, const scribola_doc::Pos& anchor, const scribola_doc::Pos& focus, float ax,
               float fx);
std::string segment_text(const Session& s, const scribola_doc::Pos& a, const scribola_doc::Pos& b);
jsonkit::Value block_result(const Session& s);
CmdResult copy_block(Session& s, const std::vector<std::pair<scribola_doc::Pos, scribola_doc::Pos>>& segments);
core_base::Result<void, CmdError>
clear_block(Session& s, const std::vector<std::pair<scribola_doc::Pos, scribola_doc::Pos>>& segments);
// Runs a command's handler the way a block, a cell range or the column mode asks.
CmdResult intercept(Session& s, const CommandSpec& spec, const jsonkit::Value& args);

namespace handlers {
CmdResult select_column(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::column
