#pragma once
// Content controls of the document form: 14 members in declared order, every
// one defaulted, so {} is an unlocked rich-text control. "id" (a signed
// 64-bit integer) and "runProps" (character properties) read null as none
// and are left out when absent; "rprXml", "extra" and "endPrXml" are left out
// when empty; the others are always written. The markup held as text
// ("rprXml", "extra", "endPrXml") is kept as written, never parsed.
//
// With it: the lock ("unlocked", "sdtLocked", "contentLocked",
// "sdtContentLocked"), the kind (tagged by "type", first when written, then
// every member of the kind; a check box needs all five of its members, a
// list control its "items"), and a list entry {"display", "value"}, also
// [display, value]. A check-box character is a string of exactly one
// character.
#include <optional>

#include "scribola_doc/control.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::control::ContentControl;
using scribola_doc::control::ControlKind;
using scribola_doc::control::ControlLock;
using scribola_doc::control::ListItem;

Read<ContentControl> content_control_from_buffer(const jsonkit::Value& node);
Read<ContentControl> content_control_from_value(const jsonkit::Value& v);
Read<ControlKind> control_kind_from_buffer(const jsonkit::Value& node);
bool write_content_control(PrettyWriter& w, const ContentControl& control);
jsonkit::Value content_control_to_value(const ContentControl& control);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::control::ControlLock);
ENGINE_JSON_EXTERN(scribola_doc::control::ListItem);
ENGINE_JSON_EXTERN(scribola_doc::control::ControlKind);
ENGINE_JSON_EXTERN(scribola_doc::control::ContentControl);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::control::ContentControl>);
