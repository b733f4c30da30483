#pragma once
// RTF: the reader of files and pasted rich text, the import into documents,
// the writer, and the text escaping and packed revision dates both share.
//
// RTF here is outside input: groups, tables and buffers have fixed ceilings,
// binary and hexadecimal picture data is clipped to the input, and a field
// instruction is only ever read for a hyperlink target or for a page number
// or count that the layout works out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_formats/model.hpp"

namespace scribola_formats::rtf {

// One header or footer of a section: kind 0 header, 1 footer; which 0 the
// default pages, 1 the first page, 2 even (left) pages.
struct HeaderFooter {
    std::uint8_t kind = 0;
    std::uint8_t which = 0;
    std::vector<model::FBlock> blocks;
};

// The document-wide page words (\paperw, \margl, ...) are not part of the
// result: the reader folds them into every section's page properties, and
// nothing reads them apart after the import.
// The document's page words go into its sections' properties as they are
// read; the import reads no page record of its own, so none is handed over.
struct RtfParse {
    model::FDoc body;
    model::SectionProps last_section;
    // One list per section in document order.
    std::vector<std::vector<HeaderFooter>> section_headers;
    std::optional<std::string> default_font;
    // Four document-wide words besides the page setup, which the layout
    // follows and the office suite lays the file out by: without them every
    // RTF file would be hyphenated, paged and spaced alike.
    // The document's automatic hyphenation (\hyphauto; a paragraph may turn
    // it off with \hyphpar0) and its facing pages with headers of their own
    // on even pages (\facingp).
    bool auto_hyphenation = false, facing_pages = false;
    // Widow and orphan control for the paragraphs that say nothing of it
    // (\widowctrl); without it a page may break anywhere.
    bool widow_control = false;
    // The space after a paragraph and the space before the next one give
    // way to each other, the larger standing (\htmautsp); without it they
    // add up.
    bool html_spacing = false;
    // The distance of the default tab stops (\deftab, twips), in points.
    std::optional<float> default_tab;
};

inline constexpr std::string_view NOT_RTF = "not an RTF document (it doesn't start with {\\rtf)";

// Reads the bytes in one pass; fails only when they don't start with {\rtf.
core_base::Result<RtfParse, std::string> parse(std::string_view bytes);
// The bytes as a new document with its sections' headers and footers.
core_base::Result<scribola_doc::Document, std::string> import(std::string_view bytes);
// The document as RTF; never fails.
std::string export_(const scribola_doc::Document &doc);

// Text as RTF: control characters as words, non-ASCII as \uN? words.
std::string esc(std::string_view text);
// An ISO date ("2024-05-03T14:07...") packed as a DTTM, or nothing.
std::optional<std::uint32_t> iso_to_dttm(std::string_view iso);
// A DTTM as "YYYY-MM-DDTHH:MM:00Z", or nothing for an invalid value.
std::optional<std::string> dttm_to_iso(std::uint32_t dttm);
// The link of a HYPERLINK field instruction (target, "#anchor" or both).
std::optional<std::string> hyperlink_target(std::string_view instruction);
// The picture an INCLUDEPICTURE field instruction links to, as written.
std::optional<std::string> include_picture_target(std::string_view instruction);
// Whether a word is kept by tracked formatting changes.
bool is_format_word(std::string_view name);
bool is_char_format_word(std::string_view name);
// Removes from a run's formatting what the paragraph's kind implies.
void prune_implied(model::ParaKind kind, const model::Fmt &implied, model::Fmt &run);

} // namespace scribola_formats::rtf
