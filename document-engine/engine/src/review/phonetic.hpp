#pragma once
// The phonetic guide command and its dialog state (internal).
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::phonetic {
// {"base", "ruby", "align", "size", "offset", "existing"} for the selection.
jsonkit::Value state(const Session& s);
CmdResult set_phonetic_guide(Session& s, const jsonkit::Value& args); // format.phonetic
} // namespace scribola_engine::cmd::phonetic
