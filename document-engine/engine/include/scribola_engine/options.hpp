#pragma once
// The settings of "file.options" in the form a host keeps between sessions.
// The engine itself never writes or reads them: option values stay in the
// session that received them, and keeping them is the host's business. These
// helpers are the host's, for a host that keeps them in a folder of its own.
#include <string>

#include "jsonkit/value.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::cmd::options {

// The kept settings, as "file.options" arguments.
jsonkit::Value saved_form(const Session& s);
// Writes them to the host's settings folder through the safe save; a
// failure is only logged, as for the user dictionary.
void save_settings(const Session& s, const std::string& folder);
// Applies what the host's settings folder holds, setting by setting, so that
// one that no longer holds (a folder since removed) costs only itself.
void load_settings(Session& s, const std::string& folder);

} // namespace scribola_engine::cmd::options
