#pragma once
// Field instructions and the field update engine shared by the field,
// caption, table-of-contents and insert commands.
#include <cstdint>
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

// ---- captions, sequence numbers and the table of contents (references/captions.cpp, references/toc.cpp) ----

// The SEQ format keyword for a list or number format name ("ARABIC" when unknown).
std::string seq_format(std::string_view name);
// The level 1-9 of a paragraph whose own style id is "Heading" and a number.
std::optional<std::uint8_t> heading_level(const scribola_doc::Paragraph& p);

// A level range "a-b" (either order, clamped to 1..9); nothing when unreadable.
std::optional<std::pair<std::uint8_t, std::uint8_t>> level_range(std::string_view text);
// The (style name, level) pairs of a custom-style list read two items at a
// time: a level is decimal digits after at most one "+", fitting 0..255, held
// to 1..9; a pair with any other level, and a last name without one, is
// skipped.
std::vector<std::pair<std::string, std::uint8_t>> toc_style_levels(const std::vector<std::string>& items);
// The TOC instruction for the arguments of "references.toc".
std::string toc_instr(const jsonkit::Value& args);

// The switch utilities of the table-of-contents builder.
std::pair<std::uint8_t, std::uint8_t> omitted_page_levels(const FieldCode& code);
std::string_view default_page_separator();
scribola_doc::props::TabLeader existing_toc_leader(const scribola_doc::Blocks& body,
                                                   std::size_t first, std::size_t last);
bool is_toc_heading_or_empty(const scribola_doc::Paragraph& p);

// One entry of a table of contents.
struct TocEntry {
    scribola_doc::Path path;
    std::string text;
    std::size_t offset = 0;
    std::uint8_t level = 0; // 0-based
    bool operator==(const TocEntry&) const = default;
};
// A heading a link can target.
struct HeadingEntry {
    std::string text;
    std::uint32_t block = 0;
    std::uint8_t level = 1; // 1-based
    std::size_t offset = 0;
    bool operator==(const HeadingEntry&) const = default;
};

// The first top-level TOC field paragraph and the last of its entry paragraphs.
std::optional<std::pair<std::size_t, std::size_t>> find_tocs(const scribola_doc::Document& d);
std::vector<TocEntry> collect_toc_entries(const Session& s, const FieldCode& code);
std::vector<HeadingEntry> heading_entries(const Session& s);
// The "_Toc" bookmark at that heading place, made when there is none.
core_base::Result<std::string, CmdError> toc_bookmark(Session& s, const scribola_doc::Path& path,
                                                      std::size_t offset);

// ---- the field update engine's smaller operations (fields/update.cpp) ----

// Gives every unlocked DATE and TIME field of every story the present date;
// run when a document has been read. Their `dirty` flags stay as they were.
void refresh_date_fields(scribola_doc::Document& doc);
// The text a REF field shows: the trimmed text from the body bookmark of that
// name to its end marker in the same paragraph (or the paragraph's end).
std::optional<std::string> bookmark_text(const scribola_doc::Document& doc, std::string_view name);

// The effective font size in points (1 to 1584) of the text at the position:
// the run that holds the byte there, else the paragraph mark; 10.5 outside a
// paragraph or for a size that is not finite.
float font_size_at(const Session& s, const scribola_doc::Pos& pos);

} // namespace scribola_engine::cmd::references
