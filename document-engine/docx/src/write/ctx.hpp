#pragma once
// The writer's context: one record per package, passed to every part and
// story writer.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/write.hpp"
#include "write/drawing.hpp"

namespace scribola_docx::write {

inline constexpr std::string_view REL_BASE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct OpenMove {
    std::string id;
    std::uint32_t rev = 0;
    bool to = false;
};

struct HeaderPart {
    std::string name; // header1.xml ...
    std::uint32_t story = 0;
    bool footer = false;
};

struct WriteCtx {
    const scribola_doc::Document* doc = nullptr;
    std::uint32_t revision_ids = 0;
    std::vector<OpenMove> open_moves;
    std::unordered_map<const scribola_doc::Paragraph*, std::string> para_ids;
    std::vector<std::size_t> inline_controls;
    std::optional<std::string> pending_markup;
    std::vector<HeaderPart> header_parts;
    std::array<std::optional<std::uint32_t>, 3> last_headers{};
    std::uint32_t watermark_header = 0;
    std::unordered_map<std::string, std::uint32_t> bookmark_ids;
    std::map<std::string, std::string> media_names;
    std::set<std::string> used_media;
    std::set<std::string> taken_names;
    DrawingState drawing;
};

using Rels = PartRels;

void write_blocks(WriteCtx& ctx, std::string& out, const scribola_doc::Blocks& blocks, Rels& rels, bool body,
                  std::size_t depth);
void write_sect_pr(WriteCtx& ctx, std::string& out, const scribola_doc::SectionProps& sect, Rels& rels);
void write_paragraph(WriteCtx& ctx, std::string& out, const scribola_doc::Paragraph& p, Rels& rels, bool body,
                     std::size_t depth, bool drop_cap);
void write_inline_object(WriteCtx& ctx, std::string& out, const scribola_doc::InlineObject& obj,
                         const scribola_doc::CharProps& props, Rels& rels, std::size_t depth);
void write_run_text(std::string& out, std::string_view text, bool deleted);
void write_field_begin(const scribola_doc::Document& doc, std::string& out, std::string_view instr, bool lock,
                       bool dirty, std::string_view kept, const scribola_doc::CharProps& props);

// ---- revisions ----
struct RevisionInfo {
    std::string id, author;
    std::optional<std::string> date;
};
RevisionInfo revision_info(WriteCtx& ctx, std::uint32_t rev);
std::vector<std::pair<std::string, std::string>> revision_attrs(WriteCtx& ctx, std::uint32_t rev);
void open_revision(WriteCtx& ctx, std::string& out, const scribola_doc::CharProps& props);
void close_revision(const scribola_doc::Document& doc, std::string& out, const scribola_doc::CharProps& props);
void write_rpr_change(WriteCtx& ctx, std::string& out,
                      const scribola_doc::props::PropChange<scribola_doc::CharProps>& change);
struct MoveEntry {
    std::uint32_t rev;
    bool to;
};
std::vector<MoveEntry> move_list(const scribola_doc::Document& doc, const scribola_doc::CharProps& props);
void sync_move_ranges(WriteCtx& ctx, std::string& out, const std::vector<MoveEntry>& moves);
// Whether text of a run with these marks is written as deleted text.
bool deleted_text(const scribola_doc::Document& doc, const scribola_doc::CharProps& props);

// A start tag with owned attribute values.
void write_start_owned(std::string& out, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& attrs);
void write_empty_owned(std::string& out, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& attrs);

// ---- properties: their writers fill these in ----
void write_rpr(std::string& out, const scribola_doc::CharProps& props);
void write_rpr_element(std::string& out, const scribola_doc::CharProps& props);
void write_ppr(std::string& out, const scribola_doc::ParaProps& props, bool drop_cap,
               const std::vector<std::pair<std::string, std::string>>* num_change);
void write_section_props(std::string& out, const scribola_doc::SectionProps& sect);

} // namespace scribola_docx::write
