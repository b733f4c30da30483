#pragma once
// The language and similar-formatting commands (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::review {
CmdResult language(Session& s, const jsonkit::Value& args);       // review.language
CmdResult select_similar(Session& s, const jsonkit::Value& args); // select.similar
} // namespace scribola_engine::cmd::review
