#pragma once
// The insert commands for dates, symbols, fields, drop caps, the horizontal
// line and text from a file (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::field_handlers {

CmdResult date_time(Session& s, const jsonkit::Value& args);
CmdResult symbol(Session& s, const jsonkit::Value& args);
CmdResult field(Session& s, const jsonkit::Value& args);
CmdResult date_field(Session& s, const jsonkit::Value& args);
CmdResult time_field(Session& s, const jsonkit::Value& args);
CmdResult page_field(Session& s, const jsonkit::Value& args);
CmdResult drop_cap(Session& s, const jsonkit::Value& args);
CmdResult horizontal_line(Session& s, const jsonkit::Value& args);
CmdResult text_from_file(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::field_handlers
