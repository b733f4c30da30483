// Table edits: rows, grid columns, merges and splits that keep the table sound.
#include "scribola_doc/table.hpp"

namespace scribola_doc::table {

void Table::insert_row(std::size_t, std::size_t) {}

} // namespace scribola_doc::table
