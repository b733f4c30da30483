/*
 * Declares the helpers that turn numbering levels into JSON and back, lookups for a list's levels
 * and the caret's list id, and the command handlers for multilevel lists.
 */
#pragma once
// Multilevel list definitions as JSON (internal).
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::lists {

jsonkit::Value level_json(const scribola_doc::Numbering::Level& l);
// The base is taken by value, so the caller's level stays as it was and the outcome is only in the
// return value.
scribola_doc::Numbering::Level level_from(scribola_doc::Numbering::Level base, std::size_t index,
                                          const jsonkit::Value& v);
// The levels come back as a separate vector, so adding or removing entries there leaves the
// numbering itself unchanged; check the optional before reading them.
std::optional<std::vector<scribola_doc::Numbering::Level>> levels_of(const scribola_doc::Numbering& n,
                                                                     std::uint32_t id);
std::optional<std::uint32_t> caret_list(const Session& s);
// Gives every paragraph the predicate holds for a fresh change stamp.
core_base::Result<void, CmdError> touch_paragraphs(
    scribola_doc::Document& d, const std::function<bool(const scribola_doc::Paragraph&)>& pred);

namespace handlers {
CmdResult get(Session& s, const jsonkit::Value& args);
CmdResult define(Session& s, const jsonkit::Value& args);
CmdResult multilevel_preset(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::lists
