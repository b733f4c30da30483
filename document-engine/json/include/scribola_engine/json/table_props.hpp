#pragma once
// Table, row and cell properties of the document form.
//
// TableProps: the eleven members from "style" to "caption" always written
// (null when absent); "description", "float" and "fmtChange" only when set,
// "bidiVisual" only when true. TableLook: six flags, all written; absent ones
// read as header row, banded rows and first column on, the rest off.
// TableFloat: eight members, all written ("hAlign" and "vAlign" null when
// absent); absent keys read as measured from the column on both axes, no
// distances and no overlap. RowProps and CellProps: the members a row or cell
// always has are written, the optional ones as their rules say; a cell
// without "span" reads as spanning 0 columns (one, for layout).
#include <optional>

#include "scribola_doc/table.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/para_values.hpp"
#include "scribola_engine/json/props.hpp"

namespace scribola_engine::json {

using scribola_doc::table::CellProps;
using scribola_doc::table::RowProps;
using scribola_doc::table::TableFloat;
using scribola_doc::table::TableLook;
using scribola_doc::table::TableProps;

Read<TableProps> table_props_from_buffer(const jsonkit::Value& node);
// A row's "exceptions": null is none.
Read<std::optional<TableProps>> opt_table_props_from_buffer(const jsonkit::Value& node);
Read<RowProps> row_props_from_buffer(const jsonkit::Value& node);
Read<CellProps> cell_props_from_buffer(const jsonkit::Value& node);
Read<scribola_doc::props::VAlign> read_v_align(jsonkit::Reader& r);
Read<std::optional<scribola_doc::props::VAlign>> read_opt_v_align(jsonkit::Reader& r);

bool write_table_props(PrettyWriter& w, const TableProps& props);
bool write_row_props(PrettyWriter& w, const RowProps& props);
bool write_cell_props(PrettyWriter& w, const CellProps& props);
jsonkit::Value table_props_to_value(const TableProps& props);
jsonkit::Value row_props_to_value(const RowProps& props);
jsonkit::Value cell_props_to_value(const CellProps& props);
jsonkit::Value v_align_to_value(scribola_doc::props::VAlign v);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::table::AnchorKind);
ENGINE_JSON_EXTERN(scribola_doc::table::PosAlign);
ENGINE_JSON_EXTERN(scribola_doc::table::HeightRule);
ENGINE_JSON_EXTERN(scribola_doc::props::VMerge);
ENGINE_JSON_EXTERN(scribola_doc::props::VAlign);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::VAlign>);
ENGINE_JSON_EXTERN(scribola_doc::table::TableLook);
ENGINE_JSON_EXTERN(scribola_doc::table::TableFloat);
ENGINE_JSON_EXTERN(scribola_doc::table::TableProps);
ENGINE_JSON_EXTERN(scribola_doc::table::RowProps);
ENGINE_JSON_EXTERN(scribola_doc::table::CellProps);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::table::TableProps>);
ENGINE_JSON_EXTERN(scribola_doc::props::PropChange<scribola_doc::table::TableProps>);
ENGINE_JSON_EXTERN(scribola_doc::props::PropChange<scribola_doc::table::RowProps>);
ENGINE_JSON_EXTERN(scribola_doc::props::PropChange<scribola_doc::table::CellProps>);
