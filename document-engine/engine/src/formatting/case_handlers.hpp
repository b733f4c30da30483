#pragma once
// Change Case and enclosed characters (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::casing::handlers {
CmdResult change_case(Session& s, const jsonkit::Value& args);
CmdResult enclose(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::casing::handlers
