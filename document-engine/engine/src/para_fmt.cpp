// The paragraph command module (its edit loop and indent steps).
#include "scribola_engine/para_cmds.hpp"

#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para {

CmdResult fmt(Session& s, const ParaEdit&) {
    return core_base::err(CmdError::unavailable(s.running_command, "not part of this build yet"));
}
CmdResult indent(Session& s) {
    return core_base::err(CmdError::unavailable(s.running_command, "not part of this build yet"));
}
CmdResult outdent(Session& s) {
    return core_base::err(CmdError::unavailable(s.running_command, "not part of this build yet"));
}

} // namespace scribola_engine::cmd::para
