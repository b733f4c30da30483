#pragma once
// The handlers of typing, breaks, deleting and caret movement (internal).
#include <cstdint>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

// Typing and breaks (typing.cpp).
CmdResult text_insert(Session& s, const jsonkit::Value& args);
CmdResult text_line_break(Session& s, const jsonkit::Value& args);
CmdResult text_page_break(Session& s, const jsonkit::Value& args);
CmdResult text_column_break(Session& s, const jsonkit::Value& args);
// Deleting (delete.cpp).
CmdResult text_backspace(Session& s, const jsonkit::Value& args);
CmdResult text_delete(Session& s, const jsonkit::Value& args);
CmdResult text_delete_word_back(Session& s, const jsonkit::Value& args);
CmdResult text_delete_word_forward(Session& s, const jsonkit::Value& args);
// Caret movement (caret.cpp): one handler per move, told apart by the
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

} // namespace scribola_engine::cmd::handlers
