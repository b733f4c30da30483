#pragma once
// The package-level steps of the reader: the parts the main part points to
// that are not stories of their own (properties, comments and the like), and
// the lookups they share.
#include <string>
#include <string_view>

#include "read/story.hpp"
#include "scribola_docx/error.hpp"

namespace scribola_docx::read {

inline constexpr std::string_view REL_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The first relationship of a type, by its full URI or its last segment; an
// external first match counts as none.
const Rel* find_rel(const Rels& rels, std::string_view type);
// The same, external first matches included.
const Rel* find_rel_any(const Rels& rels, std::string_view type);
// The part's bytes as text, or none when the package lacks it.
std::optional<std::string_view> part_text(const ReadCtx& ctx, std::string_view name);
// The parsed tree of a part (found ignoring case), parsed at most once per
// document; none when the part is missing or does not parse.
const El* load_part_tree(ReadCtx& ctx, std::string_view name);
// Whether a text holds a TAB, line feed or carriage return, which no field of
// a record kept for the writer may.
inline bool has_break(std::string_view s) { return s.find_first_of("\t\n\r") != std::string_view::npos; }

// A custom property's value element that is no plain type, as XML text
// without namespace declarations.
std::string raw_value_xml(const El& value);
std::vector<scribola_doc::CustomProp> read_custom_props(const El& root);
// The font table (its roman fonts; the table and its fonts travel with the
// document), the theme, and the settings' theme font language and colour mapping.
void read_font_table(ReadCtx& ctx, const Rels& rels);
void read_theme(ReadCtx& ctx, const Rels& rels);
void read_theme_settings(ReadCtx& ctx, const Rels& rels);
// The script of a language tag such as "ar-SA" or "zh-Hant-TW"; none for an empty tag.
std::optional<std::string> bidi_script_of(std::string_view tag);
// The part a relationship of that type points to, with its text and tree;
// none when the relationship (or its first match is external) or the part is
// missing, the parser's error when it does not parse.
struct RelatedPart {
    const Rel* rel = nullptr;
    std::string_view text;
    El root;
};
DocxResult<std::optional<RelatedPart>> load_related(const ReadCtx& ctx, const Rels& rels, std::string_view type);
// The same tree, none also when it does not parse.
std::optional<El> related_part(const ReadCtx& ctx, const Rels& rels, std::string_view type);

// Keeps a part and, through its relationships, every part it reaches, for
// the writer; true when the part is kept (now or before).
bool read_embedded_parts(ReadCtx& ctx, std::string_view name);
bool keep_part(ReadCtx& ctx, std::string_view name);
// The relationship ids a tree uses, at most 64 (false past that).
bool collect_rel_ids(const El& el, std::vector<std::string>& ids, std::size_t depth = 0);
// The ids of `known` that the tree uses, added to `used`.
void mark_used_rel_ids(const El& el, const std::set<std::string>& known, std::set<std::string>& used,
                       std::size_t depth = 0);
const package::ContentTypes& content_types(ReadCtx& ctx);

// The macro project, custom XML and unmodelled relationship roots, and the
// records of every carried part, into the passthrough map.
void read_macro_project(ReadCtx& ctx, const Rels& rels);
void keep_roots(ReadCtx& ctx, const Rels& top, const Rels& rels);
void store_embedded_records(ReadCtx& ctx);

// The styles part into the document's style sheet, and the ids changed on
// the way in into the context's rename map.
DocxResult<void> read_styles(ReadCtx& ctx, std::string_view part);

// The settings part into the document's settings, kept whole for the writer
// when it holds what the model does not; the page background of the main part.
DocxResult<void> read_settings(ReadCtx& ctx, const Rels& rels);
void read_background(ReadCtx& ctx, const El& background, const Rels& rels);

// One "w:lvl" of an abstract list definition, from its children; every item
// the element does not give takes the reader's own start value, not the
// model's default level.
scribola_doc::Numbering::Level read_level(ReadCtx& ctx, const El& lvl);
// The numbering part: abstract definitions with their levels, and instances
// with their overrides.
DocxResult<void> read_numbering(ReadCtx& ctx, const Rels& rels);

// The custom XML parts that hold citation sources, into the document's
// sources and the settings' bibliography style.
void read_bibliography_parts(ReadCtx& ctx, const Rels& top, const Rels& rels);

// The glossary document's building blocks; true when a glossary part was read.
bool read_glossary(ReadCtx& ctx, const Rels& rels);
// Keeps the fingerprint of the glossary the document ends up with, when the
// main part has a glossary relationship, for the writer to tell an edited one.
void keep_glossary_fingerprint(ReadCtx& ctx, const Rels& rels);

// Core, extended and custom properties, from the package-level relationships.
void read_package_properties(ReadCtx& ctx, const Rels& top);
// The comments part and its companions, from the main relationships.
DocxResult<void> read_comments(ReadCtx& ctx, const Rels& rels);

} // namespace scribola_docx::read
