#pragma once
// How editing treats content controls: the guards that refuse changes to
// locked controls, move typing out of places where nothing may be typed,
// replace a showing placeholder, and bring the placeholder back when a
// control has been emptied; and the placeholder text's style.
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_doc {
struct ControlRange;
namespace control {
struct ControlKind;
}
} // namespace scribola_doc

namespace scribola_engine::cmd::controls {

// Refuses a change of text in place over the content of a content-locked control.
core_base::Result<void, CmdError> check_edit(Session& s, const scribola_doc::Pos& from,
                                             const scribola_doc::Pos& to);
// Refuses removing a delete-locked control whole, or touching locked content.
core_base::Result<void, CmdError> check_delete(Session& s, const scribola_doc::Pos& from,
                                               const scribola_doc::Pos& to);
// Before text goes in at the selection: moves the caret out of places where
// nothing may be typed, refuses locked and choice controls, and selects a
// showing placeholder, handing over the formatting the typed text takes.
core_base::Result<std::optional<scribola_doc::CharProps>, CmdError> prepare_edit(Session& s);
// After a deletion: an emptied control at the focus shows its placeholder again.
core_base::Result<void, CmdError> restore_placeholder(Session& s);
// The refusal with this text, also left as the session's status message.
CmdError locked(Session& s, std::string_view text);

// The run holding byte `at` of the paragraph, or its mark when no run reaches it.
const scribola_doc::CharProps& props_holding(const scribola_doc::Paragraph& p, std::size_t at);
// The formatting of a control's text, without the placeholder style.
scribola_doc::CharProps content_props(const Session& s, const scribola_doc::ControlRange& r);
scribola_doc::CharProps without_placeholder_style(const scribola_doc::styles::StyleSheet& styles,
                                                  scribola_doc::CharProps props);
// The formatting in the placeholder style, adding that style when it is missing.
scribola_doc::CharProps placeholder_props(Session& s, scribola_doc::CharProps props);
std::string placeholder_style_id(const scribola_doc::styles::StyleSheet& styles);
std::string_view default_placeholder(const scribola_doc::control::ControlKind& kind);

} // namespace scribola_engine::cmd::controls
