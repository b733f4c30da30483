#pragma once
// The symbol and character-code commands (internal).
#include <cstdint>
#include <optional>
#include <string_view>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::symbols {

// The character a byte (1-255) stands for in a DOS code page: the symbols
// of 437 for the control bytes, ASCII, U+2302 for 127, and above that the
// page's own table for 437, 737, 850, 852, 857 and 866, 437's for any other.
char32_t oem_code_char(std::uint16_t oem, std::uint8_t b);

// The character a keypad code stands for, or nothing.
std::optional<char32_t> alt_code_char(std::string_view code, std::uint16_t ansi, std::uint16_t oem);

namespace handlers {
CmdResult nbsp(Session& s, const jsonkit::Value& args);
CmdResult nb_hyphen(Session& s, const jsonkit::Value& args);
CmdResult optional_hyphen(Session& s, const jsonkit::Value& args);
CmdResult em_dash(Session& s, const jsonkit::Value& args);
CmdResult copyright(Session& s, const jsonkit::Value& args);
CmdResult registered(Session& s, const jsonkit::Value& args);
CmdResult trademark(Session& s, const jsonkit::Value& args);
CmdResult ellipsis(Session& s, const jsonkit::Value& args);
CmdResult type_code(Session& s, const jsonkit::Value& args);
CmdResult toggle_unicode(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::symbols
