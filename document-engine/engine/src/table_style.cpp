// The table style module.
#include "scribola_engine/table_style.hpp"

#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::table_style {

// Leaves the document and the selection as they are and ignores the style name; the error carries
// the running command.
CmdResult delete_style(Session& s, std::string_view) {
    return core_base::err(CmdError::unavailable(s.running_command, "not part of this build yet"));
}
bool is_builtin_table_style(std::string_view) { return false; }

} // namespace scribola_engine::cmd::table_style
