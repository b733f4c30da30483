#pragma once
// The paragraph command module's shared entry points, which other command
// modules (styles, Tab and Shift+Tab, Backspace, fields) call as well.
#include <functional>

#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::para {

// One change of a paragraph's direct properties.
using ParaEdit = std::function<void(scribola_doc::props::ParaProps&)>;

// Applies the edit to every paragraph the selection touches.
CmdResult fmt(Session& s, const ParaEdit& edit);
// One step of indent (a list level deeper for a list paragraph).
CmdResult indent(Session& s);
// One step of outdent (a list level shallower for a list paragraph).
CmdResult outdent(Session& s);

} // namespace scribola_engine::cmd::para
