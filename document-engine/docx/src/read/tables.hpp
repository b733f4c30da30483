#pragma once
// The table readers: table, row and cell properties, content controls
// between a table and its rows or a row and its cells, and whole tables.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "read/story.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_docx::read {

using scribola_doc::table::CellProps;
using scribola_doc::table::RowProps;
using scribola_doc::table::TableProps;

// A table's properties before any element: the default look.
TableProps empty_table_props();
TableProps read_table_props(const ReadCtx& ctx, const El& tbl_pr);
RowProps read_row_props(const El& tr_pr);
// The cell's properties and whether it continues a horizontal merge.
std::pair<CellProps, bool> read_cell_props(const ReadCtx& ctx, const El& tc_pr);
// Top, left, bottom, right.
std::array<std::optional<float>, 4> read_margins(const El& el);
// The same with a side left out as zero, as a table's cell margins take them.
std::array<float, 4> read_cell_margins(const El& el);

// One row or cell with the content controls that open before it and the
// number that close after it.
struct TableItem {
    const El* el = nullptr;
    std::vector<scribola_doc::ContentControl> open;
    std::uint32_t close = 0;
};
void collect_table_items(const El& parent, std::string_view item, std::vector<TableItem>& out,
                         std::vector<scribola_doc::ContentControl>& opened, std::size_t depth);

std::optional<scribola_doc::Table> read_table(ReadCtx& ctx, StoryState& st, const El& tbl, const Rels& rels,
                                              std::size_t depth);

// ---- content controls ----
scribola_doc::ContentControl read_sdt_pr(const El* sdt_pr, bool block);
void read_block_sdt(ReadCtx& ctx, StoryState& st, const El& sdt, const Rels& rels, Blocks& out,
                    std::size_t depth);
// The element as XML text; empty when absent or longer than 64 KiB.
std::string element_xml_capped(const El* el);
std::string clean_sdt_text(std::optional<std::string_view> text);
std::string clean_placeholder(std::string_view text);

} // namespace scribola_docx::read
