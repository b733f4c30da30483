/*
 * Declares free functions that share one signature, the session and JSON arguments in and a
 * `CmdResult` out, so that callers can treat them alike; they work on the session passed by
 * reference and report bad arguments as error values instead of throwing them.
 */
#pragma once
// The Design tab's commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::design::handlers {
CmdResult theme(Session& s, const jsonkit::Value& args);
CmdResult theme_fonts(Session& s, const jsonkit::Value& args);
CmdResult theme_colors(Session& s, const jsonkit::Value& args);
CmdResult style_set(Session& s, const jsonkit::Value& args);
CmdResult paragraph_spacing(Session& s, const jsonkit::Value& args);
CmdResult scale_font_sizes(Session& s, const jsonkit::Value& args);
CmdResult watermark(Session& s, const jsonkit::Value& args);
CmdResult page_color(Session& s, const jsonkit::Value& args);
CmdResult page_borders(Session& s, const jsonkit::Value& args);
CmdResult set_default(Session& s, const jsonkit::Value& args);
CmdResult themes(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::design::handlers
