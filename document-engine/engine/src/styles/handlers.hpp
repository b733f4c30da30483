#pragma once
// The handlers of the style commands (internal).
#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::clearing {
// The style inspector's clearing steps (clearing.cpp): each unsets one level
// of a record's formatting in place and sets nothing.
void clear_paragraph_style(scribola_doc::props::ParaProps& p);
void clear_paragraph_formatting(scribola_doc::props::ParaProps& p);
void clear_character_style(scribola_doc::props::CharProps& c);
void clear_character_formatting(scribola_doc::props::CharProps& c);
} // namespace scribola_engine::cmd::clearing

namespace scribola_engine::cmd::handlers {

CmdResult para_style(Session& s, const jsonkit::Value& args);
CmdResult para_normal(Session& s, const jsonkit::Value& args);
CmdResult para_heading1(Session& s, const jsonkit::Value& args);
CmdResult para_heading2(Session& s, const jsonkit::Value& args);
CmdResult para_heading3(Session& s, const jsonkit::Value& args);
CmdResult styles_create(Session& s, const jsonkit::Value& args);
CmdResult styles_modify(Session& s, const jsonkit::Value& args);
CmdResult styles_delete(Session& s, const jsonkit::Value& args);
CmdResult styles_set_visibility(Session& s, const jsonkit::Value& args);
CmdResult styles_pane(Session& s, const jsonkit::Value& args);
CmdResult styles_apply(Session& s, const jsonkit::Value& args);
CmdResult styles_add_to_gallery(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
