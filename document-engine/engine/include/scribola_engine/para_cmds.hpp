#pragma once
// The paragraph command module's shared entry points, which other command
// modules (styles, Tab and Shift+Tab, Enter, Backspace, fields) call as well.
#include <cstdint>
#include <functional>
#include <string>

#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::para {

// One change of a paragraph's direct properties.
using ParaEdit = std::function<void(scribola_doc::props::ParaProps&)>;

// Applies the edit to every paragraph the selection touches, stamping each,
// and answers the selection. The selection is left as it is.
CmdResult fmt(Session& s, const ParaEdit& edit);
// One step of indent (a list level deeper for a list paragraph).
CmdResult indent(Session& s);
// One step of outdent (a list level shallower for a list paragraph).
CmdResult outdent(Session& s);

// The effective formatting of the paragraph the toggles decide by: the focus
// paragraph, or the last paragraph of a forward selection that ends at the
// start of the next one.
scribola_doc::resolve::ResolvedPara focus_para(const Session& s);

// The id "Heading{n}", copied with its character partner from the built-in
// catalogue when the sheet lacks it (which sets the styles-changed flag).
std::string heading_style(Session& s, std::uint8_t level);
// Gives the paragraph the heading style of `level` (1 to 9; 0 counts as 1),
// or the default paragraph style when `heading` is false; its own outline
// level is cleared either way.
core_base::Result<void, CmdError> set_heading(Session& s, scribola_doc::StoryRef story,
                                              const scribola_doc::Path& path, bool heading,
                                              std::uint8_t level);

} // namespace scribola_engine::cmd::para
