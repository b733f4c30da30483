#pragma once
// The reader's context and the story readers it shares between its files.
#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::chart_render {
struct ChartDrawing;
}

namespace scribola_docx::read {

using package::Rel;
using scribola_doc::Blocks;
using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using xml::El;
using Rels = std::vector<Rel>;

enum class RevKind { Insertion, Deletion, Format };
enum class MoveKind { From, To };

// Move-name bits: ranges of each kind started and ended.
inline constexpr unsigned MOVE_FROM_STARTED = 1, MOVE_FROM_ENDED = 2, MOVE_TO_STARTED = 4,
                          MOVE_TO_ENDED = 8;

struct RevisionKey {
    RevKind kind;
    std::string author, date;
    std::optional<std::string> move_name;
    bool operator<(const RevisionKey& o) const {
        return std::tie(kind, author, date, move_name) < std::tie(o.kind, o.author, o.date, o.move_name);
    }
};

struct ReadCtx {
    scribola_doc::Document doc;
    const package::Package* parts = nullptr;
    std::string main_part;

    // Range markers and revisions.
    std::unordered_map<std::string, std::string> bookmarks;
    std::unordered_map<std::string, std::uint32_t> permissions;
    std::unordered_map<std::string, std::uint32_t> comment_ids;
    std::set<std::uint32_t> ended_comments;
    std::map<RevisionKey, std::uint32_t> revisions;
    std::vector<std::pair<std::string, std::string>> move_from_stack, move_to_stack;
    std::optional<std::string> last_move_from, last_move_to;
    std::unordered_map<std::string, unsigned> move_names;

    // Notes (filled by the notes reader).
    std::unordered_map<std::int64_t, std::uint32_t> footnotes, endnotes;
    struct CurrentNote {
        scribola_doc::para::NoteKind kind;
        std::uint32_t id;
    };
    std::optional<CurrentNote> current_note;
    bool in_separator = false;

    // Text-box chains: (chain id, sequence number, part id).
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> textbox_links;
    // The drawing readers' state: the fill "a:grpFill" stands for inside a
    // group (none outside groups), the shape ids connectors glue to, and
    // whether a drawing id was stored on a shape.
    std::optional<scribola_doc::drawing::Fill> group_fill;
    std::set<std::uint32_t> kept_shape_ids;
    bool prune_shape_ids = false;
    // Some shape took a text-box story: the last pass checks the references.
    bool text_box_stories = false;

    // What the property readers resolve theme fonts, theme colours and style
    // ids against; the theme, settings and styles readers fill them in.
    // color_map entry i: the theme slot that mapping row i names (identity
    // when absent). theme_colors: those of "w:themeColor" and "w:themeFill";
    // scheme_colors: those of "w14:schemeClr". bidi_script: the script of the
    // complex-script language, a four-letter code.
    std::optional<std::array<std::uint8_t, 12>> color_map;
    std::string major_font, minor_font, major_cs_font, minor_cs_font;
    std::vector<std::pair<std::string, std::string>> major_script_fonts, minor_script_fonts;
    std::vector<scribola_doc::props::Rgb> theme_colors, scheme_colors;
    std::optional<std::string> bidi_script;
    std::unordered_map<std::string, std::string> style_ids;
    // The theme's fill styles, for the drawing readers.
    std::vector<El> fill_styles, bg_fill_styles;

    // Media parts already imported: part name to media name.
    std::unordered_map<std::string, std::string> media_names;

    // Header and footer parts made into stories (part name to story id), and
    // how many of them are being read inside one another.
    std::unordered_map<std::string, std::uint32_t> header_stories;
    std::uint32_t header_depth = 0;

    // Parts carried for the writer with the closure of their relationships:
    // each one's content type and recorded relationships, and its bytes
    // (the package's own block, not a copy).
    std::map<std::string, package::KeptPart> embedded_parts;
    std::map<std::string, scribola_doc::Bytes> kept_bytes;
    std::optional<package::ContentTypes> content_types;
    // Relationship ids of the main part that its content refers to.
    std::set<std::string> known_rel_ids, used_rel_ids;

    // Parsed parts by name, a part that is missing or does not parse kept as
    // none, so that each is parsed once per document. A part whose readers
    // keep all they need of it (below) gives its tree back at once and stays
    // as none, so it is not parsed again.
    std::unordered_map<std::string, std::shared_ptr<const El>> part_trees;
    // What frames need of a chart part and of a diagram data part, taken once
    // from its tree: the chart's drawing for any size and its data when our
    // writer made the part; the data part's drawing relationship and outline.
    // None when the part is missing or does not parse.
    struct ChartPartRead {
        std::shared_ptr<const chart_render::ChartDrawing> drawing;
        scribola_doc::Shared<scribola_doc::chart::ChartSpec> spec;
    };
    struct DiagramDataRead {
        std::optional<std::string> drawing_rel;
        scribola_doc::Shared<scribola_doc::smart_art::SmartArtSpec> spec;
    };
    std::unordered_map<std::string, std::optional<ChartPartRead>> chart_parts;
    std::unordered_map<std::string, std::optional<DiagramDataRead>> diagram_data_parts;
    // The pictures of chart and diagram frames by (kind, part, width bits,
    // height bits), drawn once and shared; and how many graphic items may
    // still be drawn for the whole document.
    std::map<std::tuple<std::uint8_t, std::string, std::uint32_t, std::uint32_t>,
             scribola_doc::Shared<scribola_doc::drawing::Graphic>>
        graphics;
    std::uint64_t item_budget = 2'000'000;

    // Style ids, fonts and languages are named again run after run: each
    // distinct text is held once and shared by every record that names it,
    // as is a run's seldom-set group when it equals the one before.
    mutable std::unordered_map<std::string, scribola_doc::OptText> texts;
    mutable scribola_doc::Cow<scribola_doc::props::CharRare> last_rare;
};

// The shared copy of a text the reader met before (a fresh one past 4,096
// distinct texts); none for none.
scribola_doc::OptText shared_text(const ReadCtx& ctx, std::optional<std::string> text);

// One piece of a field's result, kept until the field ends: a text or an object.
struct FieldItem {
    std::variant<std::string, InlineObject> piece;
    CharProps props;
};

// One open complex field of a story.
struct FieldState {
    std::string instr;
    std::vector<FieldItem> items;
    // Where each instruction piece starts, with the font size of its run.
    std::vector<std::pair<std::size_t, std::optional<float>>> marks;
    std::string form;
    CharProps props;
    bool separated = false;
    bool flushed = false; // already made a field object at a paragraph end
    bool locked = false, dirty = false;
    bool emitted = false; // its result is live content between a start and an end object
};

struct StoryState {
    std::vector<FieldState> fields;
    std::vector<InlineObject> pending;
    std::uint32_t suppressed = 0;
    std::uint32_t text_box_depth = 0;
    bool header_footer = false;
    // The height of a horizontal rule the paragraph being read holds (a
    // VML rectangle marked as one), drawn as the paragraph's bottom border.
    std::optional<float> horizontal_rule;

    bool in_instruction() const;
};

struct ParagraphBuilder {
    std::string text;
    std::vector<scribola_doc::Run> runs;
    std::vector<InlineObject> objects;
};

struct RunInherit {
    std::optional<std::string> link;
    std::optional<std::uint32_t> ins, del;
};

struct RunState {
    struct Note {
        scribola_doc::para::NoteKind kind;
        std::uint32_t id;
        bool custom_expected = false;
        std::string custom;
    };
    std::optional<Note> note;
};

// ---- blocks, paragraphs, content, runs ----
void read_blocks(ReadCtx& ctx, StoryState& st, const El& parent, const Rels& rels, Blocks& out,
                 std::size_t depth);
const El* choose_alternate(const El& alternate);
Paragraph read_paragraph(ReadCtx& ctx, StoryState& st, const El& p, const Rels& rels, std::size_t depth);
void read_inline(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el, const Rels& rels,
                 const RunInherit& inherit, std::size_t depth);
void read_inline_children(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el,
                          const Rels& rels, const RunInherit& inherit, std::size_t depth);
void read_run_item(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el,
                   const CharProps& props, const Rels& rels, RunState& rs, std::size_t depth);
CharProps inherited_props(const RunInherit& inherit);
CharProps run_char_props(ReadCtx& ctx, const El* rpr, const RunInherit& inherit);
scribola_doc::Boxed<scribola_doc::props::PropChange<CharProps>> read_rpr_change(ReadCtx& ctx, const El* rpr);
void append_object(ParagraphBuilder& b, InlineObject obj, const CharProps& props);
// Text straight into the paragraph, extending its last run when the properties agree.
void append_text(ParagraphBuilder& b, std::string_view text, const CharProps& props);
void push_text(StoryState& st, ParagraphBuilder& b, std::string_view text, const CharProps& props);
void push_object(StoryState& st, ParagraphBuilder& b, InlineObject obj, const CharProps& props);
std::string clean_text(std::string_view text);
scribola_doc::props::TabLeader tab_leader(std::string_view name);
void finish_story(StoryState& st, Blocks& blocks);

// ---- the field machinery ----
void begin_field(StoryState& st, const CharProps& props, std::string instr, bool locked, bool dirty,
                 std::string form);
void field_instruction(StoryState& st, std::string_view text, const CharProps& props);
void separate_field(StoryState& st, ParagraphBuilder& b);
void end_field(StoryState& st, ParagraphBuilder& b);
// Fields still open at a paragraph's end become field objects there.
void flush_fields(StoryState& st, ParagraphBuilder& b);
bool is_range_field(std::string_view instr);
void read_ruby(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& ruby, const CharProps& props);

// ---- range markers and revisions ----
std::optional<InlineObject> range_marker(ReadCtx& ctx, const El& el);
std::optional<std::uint32_t> comment_index(const ReadCtx& ctx, std::string_view id);
std::uint32_t revision(ReadCtx& ctx, RevKind kind, const El& change, std::optional<std::string> move_name);
void move_range(ReadCtx& ctx, const El& el);
std::uint32_t move_revision(ReadCtx& ctx, MoveKind kind, const El& el);

// ---- sections, headers, footers and notes ----
// One header or footer reference of a section: its kind ("default", "first",
// "even" ...), its relationship id and whether it is a footer.
namespace props {
struct HfRef {
    std::string kind, rel_id;
    bool footer = false;
};
} // namespace props
scribola_doc::SectionProps read_section(ReadCtx& ctx, const El& sect_pr, const Rels& rels);
std::pair<scribola_doc::SectionProps, std::vector<props::HfRef>> read_sect_pr(const El& sect_pr);
scribola_doc::section::NoteProps read_note_props(const El& el, bool with_format);
DocxResult<void> read_notes_part(ReadCtx& ctx, std::string_view part, bool footnotes);
// Logs a part that could not be read; the read goes on without it.
void warn_unreadable(std::string_view label, const DocxError& error);

// The table-of-contents passes over a body just read.
void toc_passes(scribola_doc::Document& doc);

// ---- media ----
// The media name of the picture part a relationship points to, imported once
// per part; none for an unknown id, a linked picture or a missing part.
std::optional<std::string> import_media(ReadCtx& ctx, const Rels& rels, std::string_view id);

// Leading characters of a text, at most n (whole UTF-8 characters).
std::string first_chars(std::string_view text, std::size_t n);

} // namespace scribola_docx::read
