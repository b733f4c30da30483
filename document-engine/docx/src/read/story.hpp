#pragma once
// The reader's context and the story readers it shares between its files.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"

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

struct ThemeData {
    // Entry i: the theme slot that mapping row i names (identity when absent).
    std::optional<std::array<std::uint8_t, 12>> color_map;
    std::string major_font, minor_font, major_cs_font, minor_cs_font;
    std::vector<std::pair<std::string, std::string>> major_script_fonts, minor_script_fonts;
    // Colours of "w:themeColor" and "w:themeFill", and of "w14:schemeClr".
    std::vector<scribola_doc::props::Rgb> theme_colors, scheme_colors;
    std::vector<El> fill_styles, bg_fill_styles;
    // The script of the complex-script language, a four-letter code.
    std::optional<std::string> bidi_script;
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

    // Notes (filled by the notes reader when it comes).
    std::unordered_map<std::int64_t, std::uint32_t> footnotes, endnotes;
    struct CurrentNote {
        scribola_doc::para::NoteKind kind;
        std::uint32_t id;
    };
    std::optional<CurrentNote> current_note;
    bool in_separator = false;

    // Text-box chains: (chain id, sequence number, part id).
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> textbox_links;

    // What the theme and the settings' theme half give the styles, property
    // and drawing readers: theme fonts and colours, and the colour mapping.
    ThemeData theme;
    // Style ids as written to the ids the model uses (filled by the styles reader).
    std::unordered_map<std::string, std::string> style_ids;

    // Parts carried for the writer with the closure of their relationships:
    // each one's content type and recorded relationships, and its bytes
    // (the package's own block, not a copy).
    std::map<std::string, package::KeptPart> embedded_parts;
    std::map<std::string, scribola_doc::Bytes> kept_bytes;
    std::optional<package::ContentTypes> content_types;
    // Relationship ids of the main part that its content refers to.
    std::set<std::string> known_rel_ids, used_rel_ids;
};

// One open complex field of a story.
struct FieldState {
    std::string instr;
    bool separated = false;
};

struct StoryState {
    std::vector<FieldState> fields;
    std::vector<InlineObject> pending;
    std::uint32_t suppressed = 0;
    std::uint32_t text_box_depth = 0;
    bool header_footer = false;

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
void push_text(StoryState& st, ParagraphBuilder& b, std::string_view text, const CharProps& props);
void push_object(StoryState& st, ParagraphBuilder& b, InlineObject obj, const CharProps& props);
std::string clean_text(std::string_view text);
scribola_doc::props::TabLeader tab_leader(std::string_view name);
void finish_story(StoryState& st, Blocks& blocks);

// ---- the field machinery (complex fields read as their result text) ----
void begin_field(StoryState& st, std::string instr);
void separate_field(StoryState& st);
void end_field(StoryState& st);

// ---- range markers and revisions ----
std::optional<InlineObject> range_marker(ReadCtx& ctx, const El& el);
std::optional<std::uint32_t> comment_index(const ReadCtx& ctx, std::string_view id);
std::uint32_t revision(ReadCtx& ctx, RevKind kind, const El& change, std::optional<std::string> move_name);
void move_range(ReadCtx& ctx, const El& el);
std::uint32_t move_revision(ReadCtx& ctx, MoveKind kind, const El& el);

// Leading characters of a text, at most n (whole UTF-8 characters).
std::string first_chars(std::string_view text, std::size_t n);

} // namespace scribola_docx::read
