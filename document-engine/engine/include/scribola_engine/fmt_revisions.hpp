#pragma once
// Formatting revisions: after a document-changing command with changes
// tracked, the document is compared with its state before the command and
// every property record whose formatting changed carries a change record
// (the formatting before the first change by this author and the revision
// that made it). The review side lists, describes, accepts and rejects them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::cmd::fmt_revisions {

using scribola_doc::props::PropChange;

// One tracking pass.
struct Tracker {
    std::string author;
    std::string date;
    const std::vector<scribola_doc::Revision>* before_revisions = nullptr;
    scribola_doc::Document* live = nullptr;
    std::optional<std::uint32_t> cached;
};

// The formatting of a record without what is not compared or stored.
scribola_doc::table::TableProps plain_table_props(const scribola_doc::table::TableProps& p);
scribola_doc::table::RowProps bare_row_props(const scribola_doc::table::RowProps& p);
scribola_doc::table::CellProps plain_cell_props(const scribola_doc::table::CellProps& p);
scribola_doc::SectionProps plain_section_props(const scribola_doc::SectionProps& p);

// The index of this pass's format revision, added when there is none.
std::uint32_t format_revision(Tracker& t);
// What the after-record's change record becomes: (update, the new record or
// none for "remove it").
template <class T>
std::pair<bool, std::optional<PropChange<T>>> reconcile(Tracker& t, const T& before,
                                                        const T& after);
void track_blocks(Tracker& t, const scribola_doc::Blocks& before, scribola_doc::Blocks& after,
                  std::size_t depth);
void track_paragraph(Tracker& t, const scribola_doc::Paragraph& before,
                     scribola_doc::Paragraph& after);
// The whole pass over the body and the parts both documents have.
void track(Session& s, const scribola_doc::Document& before);

// The properties a change record changes: [{"prop", "value"}...].
jsonkit::Value table_diff(const scribola_doc::table::TableProps& p);
jsonkit::Value row_diff(const scribola_doc::table::RowProps& p);
jsonkit::Value cell_diff(const scribola_doc::table::CellProps& p);
jsonkit::Value char_diff(const scribola_doc::CharProps& p);
jsonkit::Value para_diff(const scribola_doc::props::ParaProps& p);
jsonkit::Value section_diff(const scribola_doc::SectionProps& p);
// "Formatted: Bold, Size: 12, Not italic".
std::string describe(const jsonkit::Value& items);

// Accepting (true) or rejecting a record's change.
void resolve_char(scribola_doc::CharProps& p, bool accept);
void resolve_para(scribola_doc::props::ParaProps& p, bool accept);
void resolve_section(scribola_doc::SectionProps& p, bool accept);
void resolve_table(scribola_doc::table::Table& t, bool accept);
void resolve_row(scribola_doc::table::Row& r, bool accept);
void resolve_cell(scribola_doc::table::Cell& c, bool accept);
// Every table, row, cell and section change of the list and its nested tables.
void resolve_containers(scribola_doc::Blocks& blocks, bool accept, std::size_t depth);

} // namespace scribola_engine::cmd::fmt_revisions
