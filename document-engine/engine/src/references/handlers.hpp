#pragma once
// The handlers of the caption and table-of-contents commands, and the field
// switch helpers they use (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scribola_doc/section.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_layout/field_switches.hpp"

namespace scribola_engine::cmd::handlers {

// captions.cpp
CmdResult references_caption(Session& s, const jsonkit::Value& args);

// toc.cpp
CmdResult references_toc(Session& s, const jsonkit::Value& args);
CmdResult references_update_toc(Session& s, const jsonkit::Value& args);
CmdResult references_remove_toc(Session& s, const jsonkit::Value& args);
CmdResult references_add_text(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers

// The number-format and case switches of field instructions.
namespace scribola_engine::cmd::references {
namespace switches = scribola_layout::fields;

// The number of a bookmark named `prefix` followed by an optional "+" and
// decimal digits that fit 64 bits; none for any other name.
std::optional<std::uint64_t> bookmark_number(std::string_view name, std::string_view prefix);
} // namespace scribola_engine::cmd::references
