#pragma once
// Update Style to Match Selection, the formatting inspector and the style
// lists (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::inspector {
// Which styles and which direct formatting make up the formatting at the selection.
jsonkit::Value inspect(const Session& s);
} // namespace scribola_engine::cmd::inspector

namespace scribola_engine::cmd::inspector::handlers {
CmdResult inspector(Session& s, const jsonkit::Value& args);
CmdResult inspect(Session& s, const jsonkit::Value& args);
// Removes one level of the inspector's report from the selection (clearing.cpp).
CmdResult clear(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::inspector::handlers

namespace scribola_engine::cmd::para {
// The Manage Styles list.
jsonkit::Value manage_list(const Session& s, bool alphabetical);
} // namespace scribola_engine::cmd::para

namespace scribola_engine::cmd::style_match::handlers {
CmdResult update_to_match(Session& s, const jsonkit::Value& args);
CmdResult list(Session& s, const jsonkit::Value& args);
CmdResult manage(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::style_match::handlers
