#pragma once
// The field commands and the located fields they work on (internal).
#include <optional>
#include <string>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::fields {

// One located field of a story: a simple field at its object, a complex one
// from its start marker to its end marker.
struct FieldAt {
    scribola_doc::Pos pos;
    std::optional<scribola_doc::Pos> end;
    std::string instr;
    bool locked = false;
    bool code = false;
};

// The story's fields in position order.
std::vector<FieldAt> story_fields(const Session& s, scribola_doc::StoryRef story);
// The fields the selection picks: at or right before a caret (else the
// innermost complex field around it), or those starting inside a range.
std::vector<FieldAt> selected(const Session& s);
core_base::Result<void, CmdError> show_results(Session& s);

CmdResult update_fields(Session& s, const jsonkit::Value& args);
CmdResult field_codes(Session& s, const jsonkit::Value& args);
CmdResult toggle_code(Session& s, const jsonkit::Value& args);
CmdResult set_code(Session& s, const jsonkit::Value& args);
CmdResult unlink(Session& s, const jsonkit::Value& args);
CmdResult lock(Session& s, const jsonkit::Value& args);
CmdResult unlock(Session& s, const jsonkit::Value& args);
CmdResult next(Session& s, const jsonkit::Value& args);
CmdResult previous(Session& s, const jsonkit::Value& args);
CmdResult list_selected(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::fields
