#pragma once
// The handlers of the link and bookmark commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

CmdResult insert_link(Session& s, const jsonkit::Value& args);
CmdResult link_targets(Session& s, const jsonkit::Value& args);
CmdResult insert_remove_link(Session& s, const jsonkit::Value& args);
CmdResult insert_bookmark(Session& s, const jsonkit::Value& args);
CmdResult insert_delete_bookmark(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
