#pragma once
// The handlers of the caption and table-of-contents commands, and the field
// switch helpers they use (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scribola_doc/section.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::handlers {

// seq.cpp
CmdResult references_caption(Session& s, const json::Value& args);

// toc.cpp
CmdResult references_toc(Session& s, const json::Value& args);
CmdResult references_update_toc(Session& s, const json::Value& args);
CmdResult references_remove_toc(Session& s, const json::Value& args);
CmdResult references_add_text(Session& s, const json::Value& args);

} // namespace scribola_engine::cmd::handlers

// The number-format and case switches of field instructions. replaced at merge:
// the field module's own versions take their place.
namespace scribola_engine::cmd::references::switches {

// The format a \* switch names, or nothing.
std::optional<scribola_doc::NumFormat> format_switch(std::string_view instr);
// The value in that format, with the instruction's case switches applied.
std::string field_number(std::string_view instr, scribola_doc::NumFormat format, std::uint32_t value);
// The result with the instruction's case switches applied in order.
std::string apply_case_switch(std::string_view instr, std::string result);

} // namespace scribola_engine::cmd::references::switches
