/*
 * Declares the command handlers that change or report character formatting, along with two readers
 * that turn JSON into property records. The handlers share one signature, taking the session to
 * work on and the command's JSON arguments, and they report bad arguments through the returned
 * result. Both readers give back either a complete record or a message as plain text, which the
 * calling handler wraps in its own command error, as format_set does.
 */
#pragma once
// The handlers of the character formatting commands, and the property readers
// they share with the style commands (internal).
#include <string>

#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

// The document form's readers of character and paragraph properties; an
// error is the reader's message (readers.cpp).
core_base::Result<scribola_doc::props::CharProps, std::string>
char_props_arg(const jsonkit::Value& v);
// Counterpart of char_props_arg for paragraph records, with the same contract: no partial record
// comes back on an error.
core_base::Result<scribola_doc::props::ParaProps, std::string>
para_props_arg(const jsonkit::Value& v);

// ---- character formatting (font.cpp) ----
CmdResult format_bold(Session& s, const jsonkit::Value& args);
CmdResult format_italic(Session& s, const jsonkit::Value& args);
CmdResult format_underline(Session& s, const jsonkit::Value& args);
CmdResult format_double_underline(Session& s, const jsonkit::Value& args);
CmdResult format_word_underline(Session& s, const jsonkit::Value& args);
CmdResult format_strikethrough(Session& s, const jsonkit::Value& args);
CmdResult format_border(Session& s, const jsonkit::Value& args);
CmdResult format_double_strikethrough(Session& s, const jsonkit::Value& args);
CmdResult format_subscript(Session& s, const jsonkit::Value& args);
CmdResult format_superscript(Session& s, const jsonkit::Value& args);
CmdResult format_all_caps(Session& s, const jsonkit::Value& args);
CmdResult format_small_caps(Session& s, const jsonkit::Value& args);
CmdResult format_hidden(Session& s, const jsonkit::Value& args);
CmdResult format_outline(Session& s, const jsonkit::Value& args);
CmdResult format_shadow(Session& s, const jsonkit::Value& args);
CmdResult format_emboss(Session& s, const jsonkit::Value& args);
CmdResult format_engrave(Session& s, const jsonkit::Value& args);
CmdResult format_font(Session& s, const jsonkit::Value& args);
CmdResult format_size(Session& s, const jsonkit::Value& args);
// Moves along a table of common sizes, whereas format_grow_font1 adds exactly one point. Both
// start from the first run's size.
CmdResult format_grow_font(Session& s, const jsonkit::Value& args);
CmdResult format_shrink_font(Session& s, const jsonkit::Value& args);
CmdResult format_grow_font1(Session& s, const jsonkit::Value& args);
CmdResult format_shrink_font1(Session& s, const jsonkit::Value& args);
CmdResult format_color(Session& s, const jsonkit::Value& args);
CmdResult format_underline_color(Session& s, const jsonkit::Value& args);
// Without "color" it toggles the colour remembered in the session; with one it sets that colour
// and remembers it.
CmdResult format_highlight(Session& s, const jsonkit::Value& args);
CmdResult format_shading(Session& s, const jsonkit::Value& args);
// Also resets the paragraph properties, which format_reset_char leaves alone.
CmdResult format_clear(Session& s, const jsonkit::Value& args);
CmdResult format_reset_char(Session& s, const jsonkit::Value& args);
CmdResult format_spacing(Session& s, const jsonkit::Value& args);
CmdResult format_scale(Session& s, const jsonkit::Value& args);
CmdResult format_position(Session& s, const jsonkit::Value& args);
CmdResult format_char_style(Session& s, const jsonkit::Value& args);
CmdResult format_set(Session& s, const jsonkit::Value& args);
CmdResult format_font_dialog(Session& s, const jsonkit::Value& args);
// The formatting state of the selection (state.cpp).
CmdResult format_state(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
