#pragma once
// Field instructions and the field update engine shared by the field,
// caption, table-of-contents and insert commands.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_engine/cmd.hpp"

namespace scribola_doc {
class Document;
}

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

// ---- the field update engine's smaller operations (fields.cpp) ----

// Gives every unlocked DATE and TIME field of every story the present date;
// run when a document has been read. Their `dirty` flags stay as they were.
void refresh_date_fields(scribola_doc::Document& doc);
// The text a REF field shows: the trimmed text from the body bookmark of that
// name to its end marker in the same paragraph (or the paragraph's end).
std::optional<std::string> bookmark_text(const scribola_doc::Document& doc, std::string_view name);
// Whether the instruction carries a \p switch (\P counts; \pdf does not).
bool has_p_switch(std::string_view instr);

} // namespace scribola_engine::cmd::references
