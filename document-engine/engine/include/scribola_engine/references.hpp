#pragma once
// Field instructions and the field update engine shared by the field,
// caption, table-of-contents and insert commands.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::references {

// A field instruction taken apart: its name (leading "=" removed, ASCII upper
// case), its plain arguments (quotes removed) and its switches in order (the
// character ASCII lower-cased, with the argument it took).
struct FieldCode {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::pair<char32_t, std::optional<std::string>>> switches;

    static FieldCode parse(std::string_view instr);
    // The argument of the first switch with this character; nothing when the
    // switch is absent or took no argument.
    const std::optional<std::string>* find(char32_t c) const;
    bool operator==(const FieldCode&) const = default;
};

// Recomputes the unlocked simple fields of the caret's story (`all` false) or
// of the whole document, then the generated lists when the body is included.
core_base::Result<void, CmdError> update_fields_in(Session& s, bool all);

// The generated lists the update engine refreshes after the fields of the body,
// in this order. Sequence numbers and body STYLEREF fields come first of all.
core_base::Result<void, CmdError> update_seq(Session& s);
core_base::Result<void, CmdError> refresh_citations(Session& s);
core_base::Result<void, CmdError> update_generated(Session& s);
core_base::Result<void, CmdError> update_toc(Session& s);

} // namespace scribola_engine::cmd::references
