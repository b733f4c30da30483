#pragma once
// The names of the engine's session and command records, for headers that
// only pass them by reference or pointer and need not compile their definitions.
#include "core_base/result.hpp"

namespace jsonkit {
class Value;
}

namespace scribola_engine {

namespace session {
class Session;
struct Selection;
struct Services;
} // namespace session

using session::Session;

class Registry;

namespace cmd {
struct CmdError;
struct CommandSpec;
// The result of every command: its JSON answer or the command error.
using CmdResult = core_base::Result<jsonkit::Value, CmdError>;
} // namespace cmd

using cmd::CmdError;
using cmd::CommandSpec;

} // namespace scribola_engine
