#pragma once
// Tabs, borders and shading, paragraph moves and sorting (internal).
#include <cstdint>
#include <optional>

#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::para {

// The borders of a "sides" argument: exactly the sides given, with the
// given spaces for top, bottom and between, and for left and right.
core_base::Result<scribola_doc::props::Borders, CmdError>
border_sides(const jsonkit::Value& v, float space_tb, float space_lr);

// The heading level 1-9 of a paragraph with these properties, or nothing.
std::optional<std::uint8_t> heading_level(const Session& s, const scribola_doc::props::ParaProps& pp);

// The selected paragraphs moved one place up or down, with what Outline view
// hides under them.
CmdResult move(Session& s, bool up);
// The selected paragraphs a level up or down.
CmdResult promote(Session& s, bool up);
// The handlers of "para.sort" and "para.tabs".
CmdResult sort(Session& s, const jsonkit::Value& args);
CmdResult tabs(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::para

namespace scribola_engine::cmd::para::handlers {
CmdResult borders(Session& s, const jsonkit::Value& args);
CmdResult shading(Session& s, const jsonkit::Value& args);
CmdResult asian_typography(Session& s, const jsonkit::Value& args);
CmdResult move_up(Session& s, const jsonkit::Value& args);
CmdResult move_down(Session& s, const jsonkit::Value& args);
CmdResult promote(Session& s, const jsonkit::Value& args);
CmdResult demote(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::para::handlers
