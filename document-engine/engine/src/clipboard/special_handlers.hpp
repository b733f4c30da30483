#pragma once
// Paste Special (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::paste_special::handlers {
CmdResult paste_special(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::paste_special::handlers
