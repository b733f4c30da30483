#pragma once
// The property writers: the children of "w:rPr", "w:pPr", "w:sectPr",
// "w:tblPr", "w:trPr" and "w:tcPr", and the small elements they share.
// Every value is brought into range before it is written; nothing fails.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/props.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_docx::write::props {

using OwnedAttrs = std::vector<std::pair<std::string, std::string>>;

// nearest(x): halves away from zero; not a number gives 0.
long long nearest(double v);
// A length in points clamped to [low, high], in twentieths of a point.
long long twips(double v, double low, double high);
std::string num(long long v);

void write_border(std::string& out, std::string_view name, const scribola_doc::props::Border& b);
void write_borders(std::string& out, std::string_view container, const scribola_doc::props::Borders& b,
                   std::optional<std::string_view> fifth, const OwnedAttrs& container_attrs = {});
void write_margins(std::string& out, std::string_view container, const std::array<std::optional<float>, 4>& m);
void write_margins(std::string& out, std::string_view container, const std::array<float, 4>& m);
void write_shading(std::string& out, const scribola_doc::props::Rgb& fill);
void write_w14_color(std::string& out, const scribola_doc::props::Rgb& color, float transparency);

void write_rpr(std::string& out, const scribola_doc::CharProps& props);
void write_rpr_element(std::string& out, const scribola_doc::CharProps& props);
void write_ppr(std::string& out, const scribola_doc::ParaProps& props, bool drop_cap, const OwnedAttrs* num_change);
void write_note_props(std::string& out, const scribola_doc::section::NoteProps& n);
void write_section_props(std::string& out, const scribola_doc::SectionProps& sect);
void write_tbl_pr(std::string& out, const scribola_doc::table::TableProps& t);
void write_tr_pr(std::string& out, const scribola_doc::table::RowProps& r);
void write_tc_pr(std::string& out, const scribola_doc::table::CellProps& c);

} // namespace scribola_docx::write::props
