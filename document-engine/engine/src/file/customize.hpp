#pragma once
// The ribbon and keyboard customisation commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

CmdResult customize_ribbon(Session& s, const jsonkit::Value& args);
CmdResult customize_keyboard(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
