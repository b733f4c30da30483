#pragma once
// The settings of "file.options" that a host keeps between sessions, in the
// session's settings folder (Session::settings_dir): "file.options" writes
// them there through the safe save, and the host reads them back when it
// starts a session.
#include "jsonkit/value.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::cmd::options {

// The kept settings, as "file.options" arguments.
jsonkit::Value saved_form(const Session& s);
// Writes them to the settings folder, when the session has one; a failure
// is only logged, as for the user dictionary.
void save_settings(const Session& s);
// Applies what the settings folder holds, setting by setting, so that one
// that no longer holds (a folder since removed) costs only itself.
void load_settings(Session& s);

} // namespace scribola_engine::cmd::options
