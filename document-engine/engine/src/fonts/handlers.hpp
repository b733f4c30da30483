#pragma once
// The handlers of the font commands for the command table (internal): fonts
// a user adds to the process-wide font database, lists and removes.
#include "scribola_engine/cmd.hpp"

namespace scribola_fonts::fontdb {
struct UserFont;
}

namespace scribola_engine::cmd::font {

CmdResult add(Session& s, const jsonkit::Value& args);
CmdResult list(Session& s, const jsonkit::Value& args);
CmdResult remove(Session& s, const jsonkit::Value& args);
CmdResult load_system(Session& s, const jsonkit::Value& args);

// {"file", "families", "faces": [{"family", "style"}], "path"}.
jsonkit::Value font_to_value(const scribola_fonts::fontdb::UserFont& font);
jsonkit::Value fonts_to_values(const std::vector<scribola_fonts::fontdb::UserFont>& fonts);

} // namespace scribola_engine::cmd::font
