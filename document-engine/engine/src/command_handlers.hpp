#pragma once
// Availability checks and the handlers of the command table (internal).
#include <cstdint>
#include <optional>
#include <string_view>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd {

namespace checks {
using R = std::optional<std::string_view>;
R always_available(const Session&);
R in_table(const Session&);
R in_outline_view(const Session&);
R editing_equation(const Session&);
R equation_at_caret(const Session&);
R has_recipients(const Session&);
R has_recipient_list(const Session&);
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
// The handler of every command whose module is not built yet: it refuses the
// command as not available and says so.
CmdResult pending(Session& s, const jsonkit::Value& args);
CmdResult text_insert(Session& s, const jsonkit::Value& args);
// Typing and breaks (cmd_text.cpp).
CmdResult text_line_break(Session& s, const jsonkit::Value& args);
CmdResult text_page_break(Session& s, const jsonkit::Value& args);
CmdResult text_column_break(Session& s, const jsonkit::Value& args);
// Deleting (cmd_delete.cpp).
CmdResult text_backspace(Session& s, const jsonkit::Value& args);
CmdResult text_delete(Session& s, const jsonkit::Value& args);
CmdResult text_delete_word_back(Session& s, const jsonkit::Value& args);
CmdResult text_delete_word_forward(Session& s, const jsonkit::Value& args);
CmdResult text_overtype(Session& s, const jsonkit::Value& args);
// Caret movement (cmd_caret.cpp): one handler per move, told apart by the
// move's name so that the table names each row's move.
enum class CaretMove : std::uint8_t {
    Left,
    Right,
    Up,
    Down,
    WordLeft,
    WordRight,
    Home,
    End,
    ParaUp,
    ParaDown,
    DocStart,
    DocEnd,
    PageUp,
    PageDown
};
CmdResult caret_move(Session& s, const jsonkit::Value& args, CaretMove move);
template <CaretMove M> CmdResult caret(Session& s, const jsonkit::Value& args) {
    return caret_move(s, args, M);
}
CmdResult caret_set(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd
