#pragma once
// Handlers of the paragraph, list, Tab and Enter commands (internal).
#include <cstdint>
#include <optional>
#include <string_view>

#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::para {
// Whether the document's protection keeps formatting from changing.
bool restricts_formatting(const Session& s);

// An alignment as the user asks for it: the start edge (back to default), or
// as seen on the page.
enum class AlignAs : std::uint8_t { Default, PageLeft, PageRight, Center, Justify, Distribute };
// "left", "center", "right", "justify" (or "both"), "distribute".
std::optional<AlignAs> page_align(std::string_view name);
// The stored value in a paragraph whose direction is `rtl`: page left is the
// end edge of a right-to-left paragraph.
scribola_doc::props::Align stored_align(AlignAs as, bool rtl);
} // namespace scribola_engine::cmd::para

namespace scribola_engine::cmd::para::handlers {

// Alignment, direction, indents, spacing, flags, outline level, reset, dialog.
CmdResult align_left(Session& s, const jsonkit::Value& args);
CmdResult align_center(Session& s, const jsonkit::Value& args);
CmdResult align_right(Session& s, const jsonkit::Value& args);
CmdResult justify(Session& s, const jsonkit::Value& args);
CmdResult distribute(Session& s, const jsonkit::Value& args);
CmdResult align(Session& s, const jsonkit::Value& args);
CmdResult rtl(Session& s, const jsonkit::Value& args);
CmdResult ltr(Session& s, const jsonkit::Value& args);
CmdResult hanging_indent(Session& s, const jsonkit::Value& args);
CmdResult remove_hanging(Session& s, const jsonkit::Value& args);
CmdResult indents(Session& s, const jsonkit::Value& args);
CmdResult line_spacing(Session& s, const jsonkit::Value& args);
CmdResult single(Session& s, const jsonkit::Value& args);
CmdResult double_(Session& s, const jsonkit::Value& args);
CmdResult one_and_half(Session& s, const jsonkit::Value& args);
CmdResult spacing(Session& s, const jsonkit::Value& args);
CmdResult add_space_before(Session& s, const jsonkit::Value& args);
CmdResult remove_space_after(Session& s, const jsonkit::Value& args);
CmdResult reset(Session& s, const jsonkit::Value& args);
CmdResult keep_next(Session& s, const jsonkit::Value& args);
CmdResult keep_lines(Session& s, const jsonkit::Value& args);
CmdResult page_break_before(Session& s, const jsonkit::Value& args);
CmdResult widow_control(Session& s, const jsonkit::Value& args);
CmdResult outline_level(Session& s, const jsonkit::Value& args);
CmdResult dialog(Session& s, const jsonkit::Value& args);
// set.cpp (reads the document form).
CmdResult set(Session& s, const jsonkit::Value& args);

// Lists.
CmdResult bullets(Session& s, const jsonkit::Value& args);
CmdResult numbering(Session& s, const jsonkit::Value& args);
CmdResult multilevel(Session& s, const jsonkit::Value& args);
CmdResult list_level(Session& s, const jsonkit::Value& args);
CmdResult restart_numbering(Session& s, const jsonkit::Value& args);
CmdResult indent(Session& s, const jsonkit::Value& args);
CmdResult outdent(Session& s, const jsonkit::Value& args);

// Tab keys (tab.cpp) and Enter (enter.cpp).
CmdResult tab(Session& s, const jsonkit::Value& args);
CmdResult back_tab(Session& s, const jsonkit::Value& args);
CmdResult insert_tab(Session& s, const jsonkit::Value& args);
CmdResult new_paragraph(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::para::handlers
