/*
 * Gives the view commands one shared shape: a free function that takes the session and the
 * request's JSON arguments and hands back a CmdResult. As the signatures are identical, one
 * function pointer type fits them all, and a caller can choose a handler at run time without
 * knowing its parameters. What a command reads from its arguments therefore can't be seen in its
 * declaration and has to be looked up in its definition. The types named here come in through the
 * single include, so this header relies on it to compile.
 */
#pragma once
// The view commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::view::handlers {
// The session arrives by non-const reference, so a handler can change it in place; `args` is
// const, so it is input only and results travel back through CmdResult.
CmdResult marks(Session& s, const jsonkit::Value& args);
CmdResult hide_white_space(Session& s, const jsonkit::Value& args);
CmdResult focus(Session& s, const jsonkit::Value& args);
CmdResult full_screen_view(Session& s, const jsonkit::Value& args);
CmdResult ruler(Session& s, const jsonkit::Value& args);
CmdResult gridlines(Session& s, const jsonkit::Value& args);
CmdResult table_gridlines(Session& s, const jsonkit::Value& args);
CmdResult navigation_pane(Session& s, const jsonkit::Value& args);
CmdResult dark_mode(Session& s, const jsonkit::Value& args);
CmdResult styles_pane(Session& s, const jsonkit::Value& args);
CmdResult comments_pane(Session& s, const jsonkit::Value& args);
CmdResult accessibility_pane(Session& s, const jsonkit::Value& args);
CmdResult alt_text_pane(Session& s, const jsonkit::Value& args);
CmdResult format_shape_pane(Session& s, const jsonkit::Value& args);
CmdResult full_screen(Session& s, const jsonkit::Value& args);
CmdResult print_layout(Session& s, const jsonkit::Value& args);
CmdResult web_layout(Session& s, const jsonkit::Value& args);
CmdResult draft(Session& s, const jsonkit::Value& args);
CmdResult outline(Session& s, const jsonkit::Value& args);
CmdResult read_mode(Session& s, const jsonkit::Value& args);
CmdResult read_column_width(Session& s, const jsonkit::Value& args);
CmdResult read_text_size(Session& s, const jsonkit::Value& args);
CmdResult read_line_spacing(Session& s, const jsonkit::Value& args);
CmdResult read_page_color(Session& s, const jsonkit::Value& args);
CmdResult zoom(Session& s, const jsonkit::Value& args);
CmdResult zoom100(Session& s, const jsonkit::Value& args);
CmdResult zoom_in(Session& s, const jsonkit::Value& args);
CmdResult zoom_out(Session& s, const jsonkit::Value& args);
CmdResult one_page(Session& s, const jsonkit::Value& args);
CmdResult multiple_pages(Session& s, const jsonkit::Value& args);
CmdResult page_width(Session& s, const jsonkit::Value& args);
CmdResult interface_theme(Session& s, const jsonkit::Value& args);
CmdResult new_window(Session& s, const jsonkit::Value& args);
CmdResult split(Session& s, const jsonkit::Value& args);
CmdResult state(Session& s, const jsonkit::Value& args);
CmdResult numeral(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::view::handlers
