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
#include "scribola_docx/xml.hpp"
#include "write/props.hpp"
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
    // Notes: the story ids in order of first reference, and the note being
    // written with the reference mark its first paragraph still owes.
    std::vector<std::uint32_t> footnote_refs, endnote_refs;
    std::optional<scribola_doc::para::NoteKind> note_kind;
    std::uint32_t note_id = 0;
    std::optional<std::string_view> pending_note_mark;
    // (comment id, paragraph id) of every comment whose story has a paragraph.
    std::vector<std::pair<std::uint32_t, std::string>> comment_para_ids;
    // The replies without anchors of their own under the anchored comment
    // they answer (directly or through other replies): they are written
    // with that comment's range, as readers expect every comment in the text.
    std::optional<std::map<std::uint32_t, std::vector<std::uint32_t>>> thread_replies;
    // Kept parts of the opened file: the catalogue, the copies queued for
    // registration and the names they received.
    std::map<std::string, package::KeptPart> kept_parts;
    struct StoryPart {
        std::string name, bytes, content_type;
        PartRels rels;
    };
    std::vector<StoryPart> story_parts;
    std::map<std::string, std::string> kept_names;
    std::map<std::string, std::uint32_t> name_counters;
    bool glossary_written = false;
    // Bounds on what kept object markup can make one save copy.
    std::uint64_t kept_markup_budget = 134217728;
    std::uint64_t kept_parts_budget = 268435456;
    std::uint32_t equation_numbers = 0;
    DrawingState drawing;
    // The table of contents of the body: its field is taken out of the
    // paragraph that holds it and opened at the first entry, closed at the
    // last, so the entries are the field's result. The flags are one-shot.
    struct TocField {
        std::string instr;
        bool lock = false, dirty = false;
        scribola_doc::CharProps props;
    };
    std::optional<TocField> pending_toc_field;
    bool toc_start_para = false, toc_next_para = false, toc_last_para = false;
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

// The opening of a content control, up to the start of its content.
void write_sdt_start(std::string& out, const scribola_doc::ContentControl& control);
inline constexpr std::string_view SDT_END = "</w:sdtContent></w:sdt>";

// ---- kept parts ----
// The relationship target from one part (empty: the package) to another.
std::string relative_target(std::string_view from, std::string_view to);
namespace embed {
bool is_reserved_name(std::string_view lower);
std::string kept_part_name(WriteCtx& ctx, std::string_view source);
bool has_kept_part(const WriteCtx& ctx, const std::string& name);
void add_kept_relationship(PartRels& table, std::string_view id, std::string_view type, std::string_view target,
                           bool external);
std::optional<std::string> copy_kept_part(WriteCtx& ctx, const std::string& name,
                                          std::map<std::string, std::string>& names, std::vector<std::size_t>& queued);
void add_custom_xml_roots(WriteCtx& ctx, std::string_view kind, PartRels& table);
void add_unmodelled_roots(WriteCtx& ctx, std::string_view kind, PartRels& table);
// Where an object with kept markup now stands: its alternative text and size.
struct Placement {
    std::string alt;
    float w = 0, h = 0;
    scribola_doc::para::Float float_;
};
// Kept object markup fitted to the new package: its parts copied, its
// relationships added to `rels`, their ids renumbered; nothing when it is
// malformed or lost a part. The drawing writers call this and write the tree.
// `picture`, the media key of the picture that shows the object, is used for
// the markup's image whose bytes are that picture's.
std::optional<xml::El> embedded_markup(WriteCtx& ctx, const scribola_doc::graphic::Embedded& kept, PartRels& rels,
                                       const std::optional<Placement>& placement,
                                       const std::string* picture = nullptr);
std::vector<std::string> collect_rel_ids(const xml::El& el);
void place_kept_markup(WriteCtx& ctx, xml::El& el, const Placement& at, std::size_t depth = 0);
// Kept ink scaled from the size recorded with it to the object's size.
void scale_kept_ink(xml::El& el, const scribola_doc::para::Float& f, float recorded_w, float recorded_h, float w,
                    float h, std::size_t depth = 0);
std::string vml_style(std::string_view old, const scribola_doc::para::Float& f, float w, float h);
std::string fmt_pt(double v);
} // namespace embed

// ---- parts ----
// The parts made so far, their content types and the extension defaults.
struct Assembly {
    PartList parts;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::map<std::string, std::string> defaults;
};
// Adds one part, with its relationships part in front of it when it has any.
void register_part(Assembly& a, const std::string& name, std::string bytes, std::string content_type,
                   PartRels rels);
// The XML declaration and a part's root start tag with the shared namespaces.
void start_root(std::string& out, std::string_view name);
inline constexpr std::string_view WML_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
// The macro project and its related parts, for a flavour that holds macros.
void write_vba_project(WriteCtx& ctx, Assembly& a, PartRels& main_rels, Flavor flavor);
// Media: file names chosen before any markup is written; a writer showing a
// picture takes its image relationship from `use_media`, which marks it used,
// and only used media become parts.
void choose_media_names(WriteCtx& ctx);
std::optional<std::string> use_media(WriteCtx& ctx, PartRels& rels, const std::string& key);
void write_media(WriteCtx& ctx, Assembly& a);
// The glossary of building blocks, unless the received one can travel on.
void write_glossary(WriteCtx& ctx, Assembly& a, PartRels& main_rels);
// The fingerprint of the building blocks, by which an edited glossary is told.
std::string glossary_fingerprint(const scribola_doc::Document& doc);
// Names for a group of parts made together, "{prefix}{n}.xml" with one n;
// empty when no number is left.
std::vector<std::string> allocate_part_names(std::set<std::string>& used, const std::vector<std::string>& prefixes);
// The names, in lower case, of the parts the writer makes itself: a kept or
// numbered part under one of them would stand twice in the package.
std::set<std::string> reserved_part_names();
// The id a reference to the note writes, taking it into the reference list.
std::uint32_t note_ref_id(WriteCtx& ctx, scribola_doc::para::NoteKind kind, std::uint32_t story);
// The footnotes, endnotes, comments and comment-threading parts.
void notes_and_comments(WriteCtx& ctx, Assembly& a, PartRels& main_rels);
// The settings part, merged into the opened file's settings when it kept them.
std::string write_settings(WriteCtx& ctx, PartRels& rels, bool footnotes, bool endnotes);
std::string merge_settings(std::string_view kept, std::string_view fresh);
std::optional<std::string> merge_compat(std::string_view kept, std::string_view fresh);
std::string write_theme(const scribola_doc::Settings& settings);
std::string write_core_props(const scribola_doc::Document& doc);
std::string write_app_props(const scribola_doc::Document& doc);
std::string write_custom_props(const scribola_doc::Document& doc);
// The bibliography sources as a custom XML item hung off the package.
void write_sources(const scribola_doc::Document& doc, Assembly& a, PartRels& package_rels);
std::string write_sources_part(const scribola_doc::Document& doc);
void write_name_list(std::string& out, std::string_view names);
std::string write_styles(const scribola_doc::StyleSheet& sheet);
std::string write_numbering(const scribola_doc::Document& doc);
void write_level(std::string& out, unsigned index, const scribola_doc::Numbering::Level& level);

// ---- properties ----
using props::write_ppr;
using props::write_rpr;
using props::write_rpr_element;
using props::write_section_props;
// A run's whole "w:rPr": its formatting and, last, the tracked change of it.
void write_run_props(WriteCtx& ctx, std::string& out, const scribola_doc::CharProps& props);

} // namespace scribola_docx::write
