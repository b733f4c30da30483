/*
 * Declares the tests that decide whether a command may run now, and the overtype handler. Each
 * test reads a const session and hands back either nothing or a reason text; Session::run puts
 * such a reason into its "unavailable" error.
 */
#pragma once
// The availability checks of the command table and the handlers built with
// the session (internal).
#include <optional>
#include <string_view>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd {

namespace checks {
using R = std::optional<std::string_view>;
// Empty means the command can run. A refusal comes before the snapshot and the undo step, so
// nothing has to be rolled back. The text is only a view, so it must outlive the call, as a string
// literal does.
R in_table(const Session&);
R in_outline_view(const Session&);
R editing_equation(const Session&);
R equation_at_caret(const Session&);
R needs_records(const Session&);
R needs_list(const Session&);
R has_selection(const Session&);
R can_undo(const Session&);
R spike_not_empty(const Session&);
R clipboard_items(const Session&);
R comments_editable(const Session&);
R drop_cap_possible(const Session&);
R text_box_allowed(const Session&);
R canvas_allowed(const Session&);
R picture_selected(const Session&);
R object_selected(const Session&);
R movable_object_selected(const Session&);
R sizable_object_selected(const Session&);
R floating_object_selected(const Session&);
R two_objects_picked(const Session&);
R group_selected(const Session&);
R shape_selected(const Session&);
R shape_or_canvas_selected(const Session&);
R canvas_selected(const Session&);
R text_box_selected(const Session&);
R text_box_linkable(const Session&);
R text_box_linked(const Session&);
R connector_selected(const Session&);
R chart_selected(const Session&);
R smart_art_selected(const Session&);
} // namespace checks

namespace handlers {
// Overtype on or off (handlers.cpp).
CmdResult text_overtype(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd
