// The generated lists the field update refreshes that wait for their own
// modules (citations, tables of figures and the like): until then they leave
// the document as it is.
#include "scribola_engine/references.hpp"

namespace scribola_engine::cmd::references {

core_base::Result<void, CmdError> refresh_citations(Session&) { return {}; }
core_base::Result<void, CmdError> update_generated(Session&) { return {}; }

} // namespace scribola_engine::cmd::references
