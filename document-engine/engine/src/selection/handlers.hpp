/*
 * Gives the selection commands one call shape: the session, whose selection they read and replace,
 * and the JSON arguments. Each returns a command result that carries either the outcome or an
 * error for arguments it cannot use.
 */
#pragma once
// The handlers of the selection commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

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
