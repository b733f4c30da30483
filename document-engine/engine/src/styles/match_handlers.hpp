#pragma once
// Update Style to Match Selection, the formatting inspector and the style
// lists (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::style_match {

// Which styles and which direct formatting make up the formatting at the selection.
jsonkit::Value inspect(const Session& s);
// The Manage Styles list.
jsonkit::Value manage_list(const Session& s, bool alphabetical);

namespace handlers {
CmdResult update_to_match(Session& s, const jsonkit::Value& args);
CmdResult list(Session& s, const jsonkit::Value& args);
CmdResult manage(Session& s, const jsonkit::Value& args);
CmdResult inspector(Session& s, const jsonkit::Value& args);
CmdResult inspect(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::style_match
