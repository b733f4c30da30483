#pragma once
// Markdown: the reader (a CommonMark-like dialect with pipe tables) into the
// side-format model, the writer of the same dialect, and the scans both
// share.
//
// Markdown here is outside input: quotes and list items nest at most 32
// levels deep (deeper content is kept as plain text), links and images at
// most 32, and the scans for link text have a budget linear in the text.
// Raw HTML stays literal text, apart from line breaks, empty anchors and
// comments.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_formats::markdown {

// Text with a backslash before each of & * < > [ ] _ ` | ~ and the backslash;
// page and column breaks dropped.
std::string escape_inline(std::string_view text);
// The text without its trailing blanks (spaces and tabs only).
std::string_view trim_trailing_blanks(std::string_view text);
// The offset of the first white-space character or ">", or nothing.
std::optional<std::size_t> attr_value_end(std::string_view text);
// The offset of the first white-space character, or nothing.
std::optional<std::size_t> destination_end(std::string_view text);
// Whether the text holds any character other than "-".
bool has_non_dash(std::string_view text);

// ---- reading ------------------------------------------------------------------

// Link reference definitions: normalised label to destination as written
// (titles are checked but not kept: nothing reads them).
using RefMap = std::unordered_map<std::string, std::string>;

// The state of the definition pass over the lines of one text.
struct PrePass {
    std::optional<std::pair<char, std::size_t>> fence;
    bool at_boundary = true;
    RefMap refs;
};
// Whether the line stays; a link reference definition is recorded (the first
// of a label wins) and removed.
bool take_definition(PrePass &state, std::string_view line);

// The lines of a source: split at line feeds, trailing carriage returns
// removed, tabs in the leading blanks expanded to four-column stops. The
// lines are views of the text, or of `expanded` where tabs were expanded.
std::vector<std::string_view> source_lines(std::string_view text, std::deque<std::string> &expanded);
// The label's words joined by single spaces, lower-cased.
std::string normalize_label(std::string_view label);

struct ListMarker {
    std::size_t length = 0;
    char ch = '-'; // "-", "+", "*", or "." / ")" of a numbered marker
    std::uint32_t start = 1;
    bool ordered = false;
};
std::optional<ListMarker> list_marker(std::string_view rest);
std::optional<std::pair<std::uint8_t, std::string>> atx_heading(std::string_view rest);
std::optional<std::pair<char, std::size_t>> fence_opener(std::string_view rest);
std::vector<std::string> split_row(std::string_view row);
std::string join_paragraph_lines(std::span<const std::string_view> lines);
bool interrupts_paragraph(std::string_view line);

// The start of the first run of exactly n backticks at or after p.
using BacktickRuns = std::unordered_map<std::size_t, std::vector<std::size_t>>;
std::optional<std::size_t> closing_run(const BacktickRuns &runs, std::size_t p, std::size_t n);

// Appends text to the inline items, merged into the last run when the
// formats are equal; the flags only ever switch their property on.
void push_run(std::vector<model::Inline> &items, std::string_view text, const model::Fmt &base,
              bool italic, bool bold, bool strike);

std::vector<model::Inline> parse_inlines(std::string_view text, const model::Fmt &base,
                                         std::size_t depth, const RefMap &refs);
void parse_blocks(std::vector<model::FBlock> &out, std::span<const std::string_view> lines,
                  std::size_t depth, std::uint8_t level, const RefMap &refs);
// One pipe-table cell parsed from its text at the nesting depth of its table.
model::Cell table_cell(std::string_view text, std::size_t depth, const RefMap &refs, bool header,
                       std::optional<model::Align> align);

// Markdown text as the side-format model. Never fails.
model::FDoc parse(std::string_view text);
// Markdown text as a new document with the default page.
scribola_doc::Document import(std::string_view text);
scribola_doc::Document import_on(std::string_view text, const model::SectionProps &section);

// ---- writing ------------------------------------------------------------------

std::string export_(const scribola_doc::Document &doc);
std::string export_flow(const model::FDoc &doc);
// One paragraph's content; a hard break is a backslash and a line feed.
std::string write_inlines(const std::vector<model::Inline> &inlines, bool in_table);
std::string escape_text(std::string_view text);
std::string escape_lines(std::string_view text);
std::string escape_line_start(std::string_view line);
std::string code_span(std::string_view text);
std::string write_destination(std::string_view target);
// The text of every column of one row, exactly `columns` of them.
std::vector<std::string> row_cells(const std::vector<model::Cell> &cells, std::size_t columns);

} // namespace scribola_formats::markdown
