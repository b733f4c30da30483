#pragma once
// The block tree of the document form: the lists of blocks that stories and
// table cells hold, paragraphs with their runs, tables with rows and cells,
// and the content-control marks around tables, rows and cells.
//
// A block is an object tagged by "kind" ("para" or "table"; inside buffered
// nodes, that is in table cells, also 0 or 1). Paragraph: "text" and "runs"
// required; "props", "mark" (left out when nothing is set), "objects" (left
// out when empty) and "section" (left out when absent; null reads as none).
// Run: "len" (a count, required) and "props" (left out when nothing is set).
// Table: "props" (always), "grid" and "rows" (required), "controls" (left out
// when empty). Row: "props", "cells" (required), "controls". Cell: "props",
// "blocks" (required), "controls". Controls: "open" (controls, outermost
// first) and "close" (how many end here), both written.
//
// Readers keep what they read: runs are not checked against the text nor
// objects against its U+FFFC characters (callers normalise, as on open).
// Every level of table nesting costs six levels of the 128 that readers and
// the writer allow.
#include <optional>
#include <string>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/json/form.hpp"

namespace jsonkit {
class Reader;
}

namespace scribola_engine::json {

using scribola_doc::Blocks;
using scribola_doc::ControlWrap;
using scribola_doc::NoteSeparators;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::Run;
using scribola_doc::StoryRef;
using scribola_doc::table::Cell;
using scribola_doc::table::Row;
using scribola_doc::table::Table;

// --- readers ----------------------------------------------------------------------
Read<Blocks> read_blocks(jsonkit::Reader& r);
// null is none.
Read<std::optional<Blocks>> read_opt_blocks(jsonkit::Reader& r);
Read<Blocks> blocks_from_buffer(const jsonkit::Value& node);
Read<Blocks> blocks_from_value(const jsonkit::Value& v);
Read<scribola_doc::BlockRef> block_from_buffer(const jsonkit::Value& node);
Read<Paragraph> paragraph_from_value(const jsonkit::Value& v);
Read<Table> table_from_buffer(const jsonkit::Value& node);
Read<Row> row_from_buffer(const jsonkit::Value& node);
Read<Cell> cell_from_buffer(const jsonkit::Value& node);
Read<std::vector<Run>> runs_from_buffer(const jsonkit::Value& node);
Read<PartKind> part_kind_from_buffer(const jsonkit::Value& node);
Read<PartKind> read_part_kind(jsonkit::Reader& r);
Read<NoteSeparators> read_separators(jsonkit::Reader& r);
// "body", {"body": null} or {"part": id}.
Read<StoryRef> story_ref_from_value(const jsonkit::Value& v);

// --- writers ----------------------------------------------------------------------
// A list of blocks as an array, at the place the value goes.
bool write_block(PrettyWriter& w, const Blocks& blocks);
// The member "controls" of the table, row or cell being written.
bool write_separators(PrettyWriter& w, const NoteSeparators& separators);
// Value trees of blocks (the form's members and order); an inline object
// that cannot be converted fails the whole conversion.
core_base::Result<jsonkit::Value, std::string> blocks_to_value(const Blocks& blocks);
core_base::Result<jsonkit::Value, std::string> paragraph_to_value(const Paragraph& para);
core_base::Result<jsonkit::Value, std::string> table_to_value(const Table& table);
jsonkit::Value story_ref_to_value(StoryRef story);
jsonkit::Value part_kind_to_value(PartKind kind);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::Blocks);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::Blocks>);
ENGINE_JSON_EXTERN(scribola_doc::para::Run);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::para::Run>);
ENGINE_JSON_EXTERN(scribola_doc::para::Paragraph);
ENGINE_JSON_EXTERN(scribola_doc::control::ControlWrap);
ENGINE_JSON_EXTERN(scribola_doc::table::Cell);
ENGINE_JSON_EXTERN(scribola_doc::table::Row);
ENGINE_JSON_EXTERN(scribola_doc::table::Table);
ENGINE_JSON_EXTERN(scribola_doc::PartKind);
ENGINE_JSON_EXTERN(scribola_doc::NoteSeparators);
