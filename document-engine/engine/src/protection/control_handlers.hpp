/*
 * Commands take the session and a JSON argument object and answer with a JSON value or a CmdError.
 * The insertion commands differ only in the kind they hand to insert, while the editing ones,
 * apart from design_mode, first find an existing control. Both groups use the same readers, so an
 * argument means the same when a control is made and when it is changed.
 */
#pragma once
// The content-control insertion commands and the argument and date readers
// they share (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "scribola_doc/control.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::controls {

// A string argument without U+FFFC and control characters, at most 1024 characters.
std::optional<std::string> text_arg(const jsonkit::Value& args, std::string_view key);
// Nullopt means "items" is not an array, and callers then keep the list they have.
std::optional<std::vector<scribola_doc::control::ListItem>> list_items(const jsonkit::Value& args);
// Year, month and day of a date that exists, or nullopt.
std::optional<std::tuple<std::int64_t, unsigned, unsigned>> parse_date(std::string_view text);
std::string format_date_value(std::string_view picture, std::int64_t year, unsigned month, unsigned day);
CmdResult insert(Session& s, const jsonkit::Value& args, scribola_doc::ControlKind kind);

CmdResult rich_text(Session& s, const jsonkit::Value& args);
CmdResult plain_text(Session& s, const jsonkit::Value& args);
CmdResult picture(Session& s, const jsonkit::Value& args);
CmdResult building_block(Session& s, const jsonkit::Value& args);
CmdResult check_box(Session& s, const jsonkit::Value& args);
CmdResult combo_box(Session& s, const jsonkit::Value& args);
CmdResult drop_down(Session& s, const jsonkit::Value& args);
CmdResult date_picker(Session& s, const jsonkit::Value& args);
CmdResult repeating_section(Session& s, const jsonkit::Value& args);

// control_edit.cpp
CmdResult design_mode(Session& s, const jsonkit::Value& args);
CmdResult properties(Session& s, const jsonkit::Value& args);
CmdResult control(Session& s, const jsonkit::Value& args);
CmdResult toggle_check_box(Session& s, const jsonkit::Value& args);
CmdResult choose_item(Session& s, const jsonkit::Value& args);
CmdResult set_date(Session& s, const jsonkit::Value& args);
CmdResult remove_control(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::controls
