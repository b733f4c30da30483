// The look of a table cell comes from the rich-text model, which works it out
// from the table's style and the cell's own properties.
#include "richtext/layout.hpp"

namespace richtext::layout::detail {

// replaced at merge: richtext_model::cells::cell_look (document, table, row, cell)
CellLook cell_look(const scribola_doc::Document &, const scribola_doc::table::Table &,
                   std::size_t, std::size_t) {
    return {};
}

} // namespace richtext::layout::detail
