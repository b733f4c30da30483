#pragma once
// The undo and redo commands: "edit.undo", "edit.redo", "edit.undoTo" and
// "edit.undoHistory" (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::edit {

CmdResult undo(Session& s, const jsonkit::Value& args);
CmdResult redo(Session& s, const jsonkit::Value& args);
CmdResult undo_to(Session& s, const jsonkit::Value& args);
CmdResult undo_history(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::edit
