/*
 * Gives back a default-constructed result and leaves the session untouched.
 */
#include "scribola_engine/references.hpp"
namespace scribola_engine::cmd::references {
core_base::Result<void, CmdError> update_toc(Session&) { return {}; }
}
