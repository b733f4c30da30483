#pragma once
// The paste engine's readers: the paragraph visitor, the HTML of a clipboard
// text, and documents read from the clipboard turned into fragments that fit
// the session's document.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "scribola_doc/forward.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_doc::edit {
struct Fragment;
}

namespace scribola_engine::cmd::paste {

// Hands every paragraph of the block to the visitor, table cells included,
// making shared cell blocks the table's own first. Tables nested more than 64
// levels below the block are left alone. Callers pass depth 0.
void visit_paras_mut(scribola_doc::Block& block, std::size_t depth,
                     const std::function<void(scribola_doc::Paragraph&)>& visit);

// The copied HTML of a clipboard text: behind a "Version:" header the bytes
// between its StartFragment and EndFragment offsets when they are sound, else
// from the first "<"; any other text whole. Always a slice of `text`.
std::string_view html_fragment(std::string_view text);

using CssLength = std::function<std::optional<float>(std::string_view)>;

// The left and right indents (points) that the clipboard's style sheets give
// "blockquote"; 36 each unless a rule says otherwise.
std::pair<float, float> quote_margins(std::string_view text, const CssLength& css_len_pt);

// The clipboard HTML read into a document through the session's HTML reader,
// quotation paragraphs turned into indented plain paragraphs.
scribola_doc::Document html_document(const Session& s, std::string_view text);

// Renumbering of a pasted document's revision numbers into the session's
// revisions list: nothing for a number that has no place there.
using RevisionMap = std::function<std::optional<std::uint32_t>(std::uint32_t)>;

// Moves the source's media, list definitions, missing styles and revision
// records into the session's document and gives the source's body as a
// fragment whose references point at them. Changes the session's document
// at once, whether or not the fragment is pasted afterwards.
scribola_doc::edit::Fragment fragment_from_doc(Session& s, scribola_doc::Document source);

// Renumbers the revisions of the formatting changes of a table, its rows and
// cells, and of the tables in its cells (to 64 levels).
void remap_table_revisions(scribola_doc::Block& block, std::size_t depth, const RevisionMap& map);

} // namespace scribola_engine::cmd::paste
