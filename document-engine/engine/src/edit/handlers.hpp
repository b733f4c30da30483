#pragma once
// The find engine and the handlers of the find, replace, go-to and format
// painter commands (internal).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::edit {

// One match; `replacement` only when replacements were asked for.
struct Found {
    scribola_doc::Pos start, end;
    std::optional<std::string> replacement;
};

// At most this many matches are reported by one search.
inline constexpr std::size_t MAX_MATCHES = 100000;

// Updates the session's find state from a find or replace command's arguments.
void read_find_options(Session& s, const jsonkit::Value& args);
// Every match of the find state in one story, in document order.
core_base::Result<std::vector<Found>, CmdError> find_all(Session& s, scribola_doc::StoryRef story,
                                                         bool replacements);
core_base::Result<std::vector<std::pair<scribola_doc::Pos, scribola_doc::Pos>>, CmdError>
match_ranges(Session& s, scribola_doc::StoryRef story);

// Fills the painter from the selection's start.
void copy_format(Session& s);

namespace handlers {
CmdResult find(Session& s, const jsonkit::Value& args);
CmdResult advanced_find(Session& s, const jsonkit::Value& args);
CmdResult find_next(Session& s, const jsonkit::Value& args);
CmdResult find_previous(Session& s, const jsonkit::Value& args);
CmdResult replace(Session& s, const jsonkit::Value& args);
CmdResult replace_all(Session& s, const jsonkit::Value& args);
CmdResult find_replace(Session& s, const jsonkit::Value& args);
CmdResult go_to(Session& s, const jsonkit::Value& args);
CmdResult go_back(Session& s, const jsonkit::Value& args);
CmdResult format_painter(Session& s, const jsonkit::Value& args);
CmdResult copy_format(Session& s, const jsonkit::Value& args);
CmdResult paste_format(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::edit
