// The generated lists the field update refreshes. Until their commands are
// built these leave the document as it is.
#include "scribola_engine/references.hpp"

namespace scribola_engine::cmd::references {

core_base::Result<void, CmdError> update_seq(Session&) { return {}; }
core_base::Result<void, CmdError> refresh_citations(Session&) { return {}; }
core_base::Result<void, CmdError> update_generated(Session&) { return {}; }
core_base::Result<void, CmdError> update_toc(Session&) { return {}; }

} // namespace scribola_engine::cmd::references
