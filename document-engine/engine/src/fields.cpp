// The field update engine.
#include "scribola_engine/references.hpp"

namespace scribola_engine::cmd::references {

core_base::Result<void, CmdError> update_fields_in(Session&, bool) { return {}; }

} // namespace scribola_engine::cmd::references
