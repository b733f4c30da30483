#pragma once
// Paste Special (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::paste {

// The forms Paste Special pastes in, in the order it lists them.
enum class PasteFormat : std::uint8_t { Formatted, Rtf, Html, Picture, Text };
struct FormInfo {
    PasteFormat form;
    std::string_view name, label;
};

// The content that would be pasted in the form, or nothing.
std::optional<std::string> content_as(const Session& s, const jsonkit::Value& args, PasteFormat f);
// The forms for which content_as finds content.
std::vector<FormInfo> available(const Session& s, const jsonkit::Value& args);
// The handler of "edit.pasteSpecial".
CmdResult paste_special(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::paste
