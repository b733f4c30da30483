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
// A step's failure, logged and dropped; reading goes on.
void warn_unreadable(std::string_view label, const DocxResult<void>& result);

// A custom property's value element that is no plain type, as XML text
// without namespace declarations.
std::string raw_value_xml(const El& value);
std::vector<scribola_doc::CustomProp> read_custom_props(const El& root);
// Core, extended and custom properties, from the package-level relationships.
void read_package_properties(ReadCtx& ctx, const Rels& top);
// The comments part and its companions, from the main relationships.
DocxResult<void> read_comments(ReadCtx& ctx, const Rels& rels);

} // namespace scribola_docx::read
