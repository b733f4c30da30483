#pragma once
// The accessibility checker (internal).
#include <cstdint>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::accessibility {
// The findings about the main text, errors first, at most 500.
std::vector<jsonkit::Value> check(const scribola_doc::Document& d);
// The contrast ratio of two colours packed red + 256 green + 65536 blue.
double contrast_ratio(std::uint32_t a, std::uint32_t b);
// "file.accessibility": {"ok", "issues"}.
CmdResult check_command(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::accessibility
