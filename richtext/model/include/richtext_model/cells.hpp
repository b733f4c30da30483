#pragma once
// What a table cell looks like: the character formatting, four borders and
// shading that come from the table's style, its look flags and the cell's
// place, with the table's and the cell's own formatting on top.
#include <cstddef>
#include <optional>

#include "richtext_model/html.hpp"
#include "scribola_doc/props.hpp"

namespace scribola_doc {
class Document;
namespace table {
struct Table;
} // namespace table
} // namespace scribola_doc

namespace richtext_model::cells {

struct CellLook {
    scribola_doc::props::CharProps char_props; // under the runs' own formatting
    scribola_doc::props::Borders borders;      // top, left, bottom, right only
    std::optional<scribola_doc::props::Rgb> shading;
};

// The look of the cell at (row, index within the row); the empty look for an
// index out of range.
CellLook cell_look(const scribola_doc::Document &doc, const scribola_doc::table::Table &table,
                   std::size_t row, std::size_t cell);

// The cell look as the HTML writer takes it.
html::CellLookFn html_look();

} // namespace richtext_model::cells
