#pragma once
// The document held in memory: the body, the other stories (parts), the last
// section, styles, numbering, settings and shared media. Blocks are held through
// shared handles, so a copy of a Document (an undo snapshot) shares every block
// and every later change copies only the blocks on its way (copy on write). The
// document-level records (style sheet, numbering, settings, comments,
// revisions) are shared the same way through `Cow` holders: read them with
// `doc.styles->find(..)` or `*doc.styles`, write them with `doc.styles.mut()`.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scribola_doc/block.hpp"
#include "scribola_doc/cow.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_doc {

// A paragraph or a table.
struct Block {
    std::variant<Paragraph, Table> v;

    Block(Paragraph p) : v(std::move(p)) {}
    Block(Table t) : v(std::move(t)) {}
    // A new paragraph or table made in the block, to be filled where it
    // lies (a reader building the block in its shared home).
    template <class X> explicit Block(std::in_place_type_t<X> kind) : v(kind) {}
    Block(const Block&);
    Block(Block&&) noexcept;
    Block& operator=(const Block&);
    Block& operator=(Block&&) noexcept;
    ~Block();
    bool is_para() const { return v.index() == 0; }
    bool is_table() const { return v.index() == 1; }
    Paragraph* para() { return std::get_if<Paragraph>(&v); }
    const Paragraph* para() const { return std::get_if<Paragraph>(&v); }
    Table* table() { return std::get_if<Table>(&v); }
    const Table* table() const { return std::get_if<Table>(&v); }
    bool operator==(const Block&) const;
};

// A new shared block holding the paragraph.
BlockRef para_block(Paragraph p);
BlockRef table_block(Table t);
// Appends the paragraph, unless the last block is a drop letter's own short
// paragraph (as word processors' files keep the letter, beside the text):
// the letter then opens this paragraph, which takes its drop cap, the
// letter keeping its face as the drop cap's.
void push_para_after_drop_cap(Blocks& out, Paragraph p);

enum class PartKind : std::uint8_t { Header, Footer, Footnote, Endnote, Comment, TextBox };
std::string_view name(PartKind k);

struct Part {
    PartKind kind = PartKind::Header;
    Blocks blocks;
    std::string vert = "horz";
    std::string anchor = "top";
    std::optional<std::uint32_t> next{};
    std::optional<std::array<std::uint32_t, 4>> inset{};
    bool auto_fit = false;
    std::optional<props::Rgb> auto_color{};
    bool operator==(const Part&) const;
};

struct CommentInfo {
    std::string author, initials, date;
    std::optional<std::uint32_t> parent;
    bool resolved = false;
    std::uint32_t part = 0;
    std::optional<std::string> durable_id, date_utc;
    bool operator==(const CommentInfo&) const;
};

struct Revision {
    enum class Kind : std::uint8_t { Insert, Delete, Format };
    Kind kind = Kind::Insert;
    std::string author, date;
    std::optional<std::string> move_name;
    bool operator==(const Revision&) const;
};

struct CoreProps {
    std::string title, subject, creator, keywords, description, category, last_modified_by, created,
        modified;
    std::uint32_t revision = 0;
    bool operator==(const CoreProps&) const;
};

struct Source {
    std::string tag, kind, author, title, year, publisher, city, journal, volume, pages, url,
        editor, edition, issue, month, day, accessed, doi;
    bool operator==(const Source&) const = default;
};

// A custom document property. `kind` is the value's type name as a custom
// properties package part gives it ("lpwstr" for text); names compare without
// regard to ASCII letter case.
struct CustomProp {
    std::string name;
    std::string kind;
    std::string value;
    bool operator==(const CustomProp&) const = default;
};

// A text watermark drawn on every page.
struct Watermark {
    std::string text = "DRAFT";
    std::string font = "Aptos";
    props::Rgb color{192, 192, 192};
    bool diagonal = true; // drawn turned by -45 degrees
    bool semitransparent = true;
    std::optional<std::pair<float, float>> size; // width and height in points, when given
    bool operator==(const Watermark&) const = default;

    // The width and height of the watermark's box in an area of w by h points.
    std::pair<float, float> frame(float w, float h) const;
};

// A page background picture: a name in the media store, the fill type and a
// title, kept as the source gave them.
struct PagePicture {
    std::string media, fill_type, title;
    bool operator==(const PagePicture&) const = default;
};

// A saved zoom: the percentage and an optional fit ("onePage", "pageWidth" or
// "textWidth").
struct Zoom {
    std::uint32_t percent = 100;
    std::optional<std::string> fit;
    bool operator==(const Zoom&) const = default;
};

// The theme colour scheme of a new document, in the order dk1, lt1, dk2, lt2,
// accent1 to accent6, hlink, folHlink.
std::vector<props::Rgb> default_theme_colors();

// The document-wide settings. Readers fill them from what they read and
// writers write them back; the settings commands own their meaning. Its
// special members are compiled once, in the library.
struct Settings {
    Settings();
    Settings(const Settings&);
    Settings(Settings&&) noexcept;
    Settings& operator=(const Settings&);
    Settings& operator=(Settings&&) noexcept;
    ~Settings();
    bool track_changes = false; // record edits as tracked revisions
    bool track_moves = true; // a tracked cut pasted elsewhere is recorded as a move
    float default_tab = 36;
    bool even_odd_headers = false;
    bool mirror_margins = false; // margins mirrored on facing pages
    bool auto_hyphenation = false;
    float hyphenation_zone = 18;
    bool hyphenate_caps = true;
    std::uint32_t consecutive_hyphen_limit = 0; // 0: no limit
    std::optional<props::Rgb> page_color;
    std::optional<PagePicture> page_picture;
    std::optional<Watermark> watermark;
    std::string major_font = "Aptos Display";
    std::string minor_font = "Aptos";
    std::vector<props::Rgb> theme_colors = default_theme_colors();
    std::string theme_name = "Drevik";
    NumFormat footnote_format = NumFormat::Decimal;
    NumFormat endnote_format = NumFormat::LowerRoman;
    section::NoteProps footnote_pr;
    section::NoteProps endnote_pr;
    // The kind of document protection, present only while it is enforced.
    std::optional<std::string> protection;
    bool protect_formatting = false;
    // The stored attributes of the protection verifier (name, value), kept
    // as read and never interpreted.
    std::vector<std::pair<std::string, std::string>> protect_hash;
    std::uint32_t compat_mode = 15;
    std::vector<std::string> roman_fonts;
    bool sum_paragraph_spacing = false;
    // The endnotes at the end of the document start a page of their own.
    bool endnotes_own_page = false;
    // Lines are as high as their faces' ascent and descent, without the
    // line gap the faces add below them (an OpenDocument file may ask so).
    bool no_line_gap = false;
    bool do_not_expand_shift_return = false;
    bool allow_space_of_same_style_in_table = false;
    float grid_h = 9;
    float grid_v = 9;
    std::optional<math::MathProps> math;
    std::optional<std::string> bib_style;
    std::optional<std::string> attached_template;
    bool link_styles = false;
    std::optional<Zoom> zoom;
    bool remove_personal_info = false;
    bool remove_date_time = false;
    bool operator==(const Settings&) const;

    // Protected in the same way: the same mode, formatting flag and verifier
    // entries. Undo and redo in a protected document take only steps that
    // pass this against the current settings.
    bool same_protection(const Settings& o) const {
        return protection == o.protection && protect_formatting == o.protect_formatting &&
               protect_hash == o.protect_hash;
    }
};

struct NoteSeparators {
    std::optional<Blocks> separator, continuation_separator, continuation_notice;
    bool operator==(const NoteSeparators&) const;
};

struct BuildingBlock {
    std::string name, gallery, category, description, guid, style;
    std::vector<std::string> types, behaviors;
    Blocks blocks;
    bool operator==(const BuildingBlock&) const = default;
};

namespace numbering {
struct ListKind;
}

// List definitions: abstract definitions of nine levels and the instances
// paragraphs refer to, with per-instance restarts and level replacements.
struct Numbering {
    enum class LevelSuffix : std::uint8_t { Tab, Space, Nothing };
    struct Level {
        std::uint32_t start = 1;
        NumFormat format = NumFormat::Decimal;
        std::string text = "%1.";
        props::Align align = props::Align::Left;
        float indent = 36;
        float hanging = 18; // negative: a first-line indent
        LevelSuffix suffix = LevelSuffix::Tab;
        props::CharProps chr{};
        bool restart = true;
        std::optional<std::uint8_t> restart_after{};
        std::optional<float> tab{};
        bool legal = false;
        std::optional<std::string> style{};
        bool operator==(const Level&) const;
    };
    struct AbstractNum {
        std::uint32_t id = 0;
        std::vector<Level> levels;
        std::optional<std::string> name{}, nsid{}, tmpl{}, multi_level_type{};
        bool operator==(const AbstractNum&) const;
    };
    struct Num {
        std::uint32_t id = 0;
        std::uint32_t abstract_id = 0;
        std::vector<std::pair<std::uint8_t, std::uint32_t>> start_overrides{};
        std::vector<std::pair<std::uint8_t, Level>> level_overrides{};
        bool operator==(const Num&) const;
    };
    Numbering();
    Numbering(const Numbering&);
    Numbering(Numbering&&) noexcept;
    Numbering& operator=(const Numbering&);
    Numbering& operator=(Numbering&&) noexcept;
    ~Numbering();
    std::vector<AbstractNum> abstracts;
    std::vector<Num> nums;
    bool operator==(const Numbering&) const;

    // Appends a definition and an instance of it; fails with "no free list id".
    DocResult<std::uint32_t> try_add_levels(std::optional<std::string> name, std::vector<Level> levels);
    DocResult<std::uint32_t> try_add_list(const numbering::ListKind& kind);
    // The effective level of an instance: its override, else its definition's.
    std::optional<Level> level(std::uint32_t num, std::uint8_t level) const;
    // A new instance of the same definition that numbers from the start.
    std::optional<std::uint32_t> restart(std::uint32_t num);
    // An instance whose first level shows like the kind's first level.
    std::optional<std::uint32_t> find_kind(const numbering::ListKind& kind) const;
};

using Bytes = Shared<std::vector<std::uint8_t>>;

// One region of a protected document that named people or groups may still
// edit, between a permission start marker and its end marker.
struct PermRange {
    std::uint32_t id = 0;
    std::string group, editor;
    Pos start; // just after the start marker
    Pos end;   // the end marker itself, or the end of the story when never closed
    // Open to everyone: the group "everyone" in any letter case.
    bool everyone() const;
    bool operator==(const PermRange&) const = default;
};

// One inline content control of a story with the positions of its markers.
struct ControlRange {
    ContentControl control;
    Pos start; // the ControlStart marker
    Pos end;   // the ControlEnd marker
    std::size_t depth = 0;

    Pos content_start() const {
        Pos p = start;
        p.off += 3;
        return p;
    }
};

namespace edit {
struct Fragment;
}
namespace fields {
struct FieldRange;
}

// The document-level records' holders are compiled once, in the library.
extern template class Cow<SectionProps>;
extern template class Cow<Numbering>;
extern template class Cow<std::map<std::uint32_t, CommentInfo>>;
extern template class Cow<std::vector<Revision>>;
extern template class Cow<Settings>;
extern template class Cow<CoreProps>;
extern template class Cow<NoteSeparators>;

using ParaVisitor = std::function<void(const Paragraph&)>;
using ParaVisitorMut = std::function<void(Paragraph&)>;
using ParaChange = std::function<void(props::ParaProps&)>;
// A part id and the part kinds that may answer it (story_walk.hpp).
struct StoryLink;
// What an inline object leads to.
using StoryLinks = std::function<std::vector<StoryLink>(const InlineObject&)>;

class Document {
public:
    Document();
    Document(const Document&);
    Document(Document&&) noexcept;
    Document& operator=(const Document&);
    Document& operator=(Document&&) noexcept;
    ~Document();
    Blocks body;
    // Shared between copies until written (see `Cow`), not copied whole with
    // each undo snapshot, for cost: a snapshot costs a reference each, and
    // only the record an edit writes is copied. On a reviewed 3000-paragraph
    // document (400 revisions, 120 comments) 500 undo steps hold 0.9 MB so,
    // and 90 MB with every record copied (bench/engine_bench.cpp,
    // BM_HistoryOf500Steps).
    Cow<SectionProps> last_section;
    std::map<std::uint32_t, Part> parts;
    Cow<StyleSheet> styles;
    Cow<Numbering> numbering;
    Cow<std::map<std::uint32_t, CommentInfo>> comments;
    Cow<std::vector<Revision>> revisions;
    Cow<Settings> settings;
    Cow<CoreProps> core;
    std::vector<Source> sources;
    std::vector<CustomProp> custom_props;
    Cow<NoteSeparators> footnote_separators;
    Cow<NoteSeparators> endnote_separators;
    std::map<std::string, Bytes> media;
    std::map<std::string, Bytes> passthrough;
    std::vector<BuildingBlock> glossary;

    // One empty paragraph, a Letter page, the built-in style sheet.
    static Document new_();
    // One paragraph per line of the text.
    static Document from_text(std::string_view text);
    void ensure_nonempty();
    // The same, for a document whose body was `filled` (by the call above)
    // before its last edits: the body blocks it still shares with `filled`
    // are passed over, so an edit costs what it touched, not the body.
    void ensure_nonempty(const Blocks& filled);
    DocResult<std::uint32_t> try_add_part(PartKind kind, Blocks blocks);
    std::uint32_t add_part(PartKind kind, Blocks blocks);
    std::uint32_t next_shape_id() const;

    // ---- lookups ----
    // Read-only lookups answer nothing for a missing story, a malformed path or
    // an index out of range. The writable ones (`container_mut`, `para_mut`,
    // `table_mut`) copy the shared blocks on their way (copy on write) and take
    // no stamp themselves: every edit operation of the model stamps the
    // paragraphs it changes; code that writes paragraph fields directly calls
    // `Paragraph::touch` afterwards.
    const Blocks* story(StoryRef s) const;
    const Block* block(StoryRef s, const Path& p) const;
    // The handle holding that block: keeping a copy of it keeps the block's
    // present value while the document is written on.
    const BlockRef* block_ref(StoryRef s, const Path& p) const;
    const Paragraph* para_at(const Pos& p) const;
    const Blocks* container(StoryRef s, const Path& p) const;
    DocResult<Blocks*> container_mut(StoryRef s, const Path& p);
    DocResult<Paragraph*> para_mut(StoryRef s, const Path& p);
    DocResult<Table*> table_mut(StoryRef s, const Path& p);
    Pos clamp(const Pos& p) const;
    Pos start_of(StoryRef s) const;
    Pos end_of(StoryRef s) const;
    std::vector<Path> para_paths(StoryRef s) const;
    // Calls `visit` with each paragraph of the story and its path, in
    // document order, until it answers false; one path is reused, so a walk
    // that stops early pays only for the paragraphs it saw.
    void visit_paras(StoryRef s, const std::function<bool(const Path&, const Paragraph&)>& visit) const;
    std::optional<Path> next_para(StoryRef s, const Path& p) const;
    std::optional<Path> prev_para(StoryRef s, const Path& p) const;
    std::size_t paragraph_count() const;
    // (index of the section's last top-level block, its properties), in body order.
    std::vector<std::pair<std::size_t, const SectionProps*>> sections() const;
    std::size_t section_index_of(std::size_t block) const;
    SectionProps& section_mut(std::size_t block);
    bool remove_section_break(std::size_t block);

    // ---- text insertion and range walking ----
    DocResult<Pos> insert_text(const Pos& at, std::string_view text, const props::CharProps& props);
    std::vector<Path> paths_between(const Pos& a, const Pos& b) const;
    std::vector<Path> para_paths_in(const Pos& a, const Pos& b) const;

    // ---- block and paragraph edits ----
    DocStatus insert_block(StoryRef s, const Path& p, Block b);
    DocResult<Block> remove_block(StoryRef s, const Path& p);
    DocResult<Pos> split_paragraph(const Pos& at);
    DocResult<Pos> insert_object(const Pos& at, InlineObject obj, const props::CharProps& props);
    DocStatus set_story(StoryRef s, Blocks blocks);

    // ---- formatting edits ----
    DocStatus format_range(const Pos& a, const Pos& b, const para::CharChange& change);
    DocStatus format_paragraphs(const Pos& a, const Pos& b, const ParaChange& change);
    std::size_t restyle(std::string_view id, std::optional<std::string> replacement);

    // ---- permission ranges and bookmarks ----
    // Every story's permission regions, in the order of their start markers
    // (the body first, then the parts by id).
    std::vector<PermRange> perm_ranges() const;
    // The body's bookmarks (name, position of the start marker), in document order.
    std::vector<std::pair<std::string, Pos>> bookmarks() const;

    // ---- content controls ----
    std::vector<ControlRange> control_ranges(StoryRef s) const;
    std::optional<ControlRange> control_at(const Pos& p) const;
    Pos typing_pos(const Pos& p) const;
    ContentControl* control_mut(const Pos& p);
    std::string control_text(const ControlRange& r) const;
    std::size_t fillable_controls() const;
    struct ParaOrphan {
        Path path;
        std::size_t off;
    };
    struct TableOrphan {
        Path path;
        std::size_t index;
        bool opening;
    };
    std::size_t remove_orphans(std::vector<ParaOrphan> paras, std::vector<TableOrphan> tables);

    // ---- range deletion ----
    DocResult<Pos> delete_range(const Pos& a, const Pos& b);

    // ---- fragments (scribola_doc/fragment.hpp) ----
    // The content between two positions (either order); never fails.
    edit::Fragment copy_range(const Pos& a, const Pos& b) const;
    // Every body block with the text boxes they refer to.
    edit::Fragment body_fragment() const;
    // Puts the fragment at `at`: a single paragraph inline, anything else by
    // splitting the paragraph there; tables deeper than the room at `at`
    // shrink and pasted text boxes become stories of this document. Gives the
    // position just after the pasted content.
    DocResult<Pos> insert_fragment(const Pos& at, const edit::Fragment& f);

    // ---- media ----
    // Stores picture bytes under a new "image{n}.{ext}" name, or answers the
    // name of an entry that already holds the same bytes.
    std::string add_media(std::vector<std::uint8_t> bytes, std::string_view ext);
    std::string add_media(Bytes bytes, std::string_view ext);

    // ---- custom properties ----
    // The value of the first property whose name matches (ASCII case ignored).
    std::optional<std::string> custom_prop(std::string_view name) const;
    // Sets the first matching property to the text value (kind "lpwstr",
    // stored name kept), or appends a new one.
    void set_custom_prop(std::string_view name, std::string value);
    // Removes every matching property; true when one was removed.
    bool remove_custom_prop(std::string_view name);

    // Every story's blocks: the body, then the parts in id order.
    std::vector<StoryRef> all_stories() const;

    // ---- what the .docx reader and writer need (docx_support.cpp) ----
    // The chains of linked text boxes, each from its first box to its last
    // (at most 256 boxes), ordered by the id of their first box.
    std::vector<std::vector<std::uint32_t>> text_box_chains() const;
    // The first chain that holds the box, or none for a box in no chain.
    std::optional<std::vector<std::uint32_t>> text_box_chain(std::uint32_t id) const;
    // For each of the boxes a shape shows, the size of the first shape found
    // showing it (body first, then the parts in id order; a group's members
    // at their size in the group).
    std::map<std::uint32_t, std::pair<float, float>> text_box_sizes(const std::set<std::uint32_t>& ids) const;
    // The place just after the object that shows the box (searched in the
    // body, then in every other part in id order), or none.
    std::optional<Pos> text_box_anchor(std::uint32_t id) const;

    // ---- stories reached through inline objects (story_walk.cpp) ----
    // From the starting stories, every story their objects link to (a part
    // that exists and is of an accepted kind), each once, starting stories first.
    std::vector<StoryRef> walk_stories(std::vector<StoryRef> starts, const StoryLinks& links) const;
    // The body, the notes and text boxes it reaches, then the headers and
    // footers some section shows with what they reach.
    std::vector<StoryRef> shown_stories() const;
    // Removes the text-box parts that no shape of the body, another story or
    // a text box that stays names; clears `next` links to them. Gives the count.
    std::size_t prune_text_boxes();
    // The notes cited in a text box and the boxes nested in it, in reading order.
    std::vector<std::uint32_t> notes_in_text_box(std::uint32_t id) const;
    // Footnotes become endnotes, endnotes footnotes, or both swap: the parts,
    // every reference to them and the note styles. Gives the number converted.
    std::size_t convert_notes(bool footnotes, bool endnotes);

    // ---- whole-story text and counts (text_stats.cpp) ----
    // The story's text: paragraphs one per line, table rows as lines of
    // tab-separated cells; empty for a missing part.
    std::string plain_text(StoryRef s) const;
    // The story's words, list labels included; 0 for a missing part.
    std::size_t story_word_count(StoryRef s) const;
    // Whether `other` holds the same content: every story, the settings,
    // styles, lists, comments, revisions, properties and media; blocks both
    // share are equal without a look inside, and revision stamps do not count.
    bool same_content(const Document& other) const;
    // Copies every block of the body and the parts and normalises their runs.
    void normalize_runs();
    // Applies `change` to every inline object of the body and the parts that
    // `test` accepts; blocks without such an object stay shared.
    void objects_mut(const std::function<bool(const InlineObject&)>& test,
                     const std::function<void(InlineObject&)>& change);

    // ---- complex fields (complex_fields.cpp) ----
    // The spans of the story's complex fields, sorted by start.
    std::vector<fields::FieldRange> field_ranges(StoryRef s) const;
    // The position moved over every field-end marker that starts there.
    Pos past_field_ends(const Pos& p) const;
    // Whether any story holds a field marker without its partner.
    bool has_unbalanced_field_ranges() const;
    // Removes the markers without a partner; answers how many were removed.
    std::size_t balance_field_ranges();

private:
    Blocks* story_mut(StoryRef s);
};

namespace edit {
// The two positions in document order; equal positions keep their order.
std::pair<Pos, Pos> ordered(const Pos& a, const Pos& b);
} // namespace edit

void collect_paths_between(const Blocks& list, std::vector<std::uint32_t>& path,
                           std::vector<Path>& out, std::size_t level, const Path& start,
                           const Path& end);
void for_each_para(const Block& b, const ParaVisitor& visit);
// Makes every nested table unique on the way, so other holders never see the change.
void for_each_para_mut(Block& b, const ParaVisitorMut& visit);
std::size_t table_depth(const std::vector<Row>& rows);
void visit_controls(const Blocks& list, const std::function<void(const ContentControl&)>& visit,
                    std::size_t depth = 0);
bool block_uses_style(const Block& b, std::string_view id, std::size_t depth);
std::size_t restyle_block(Block& b, std::string_view id, const std::optional<std::string>& repl,
                          std::size_t depth);

// Helpers of range deletion.
std::vector<std::size_t> kept_offsets(const std::vector<std::pair<Path, std::size_t>>& kept,
                                      const Path& p);
std::vector<Path> paras_under(const std::vector<std::uint32_t>& container,
                              const std::vector<Path>& all, std::uint32_t index);
bool block_fully_listed(const Document& d, StoryRef s, const std::vector<std::uint32_t>& container,
                        std::uint32_t index);
bool has_cells_too_deep(const Block& b, std::size_t level);
bool is_direct_para(std::size_t d, const Document& doc, const Pos& p);
std::vector<SectionProps> collect_section_breaks(const Blocks& run);

inline constexpr std::size_t MAX_WALK_DEPTH = 16;
inline constexpr std::size_t MAX_TABLE_NESTING = 24;

namespace control {

struct ControlEvent {
    enum class Kind { Start, End };
    Kind kind = Kind::Start;
    std::size_t block = 0;
    std::optional<std::size_t> at; // absent at table level
    const ContentControl* control = nullptr;
    bool inline_() const { return at.has_value(); }
};

struct ControlPairs {
    struct Pair {
        std::size_t start, end, depth;
    };
    std::vector<Pair> pairs;
    std::vector<std::size_t> unmatched;
};

// Whether the list, or a table cell within it, holds a content-control marker.
bool any_markers(const Blocks& list, std::size_t depth);
std::vector<ControlEvent> control_events(const Blocks& list);
ControlPairs pair_events(const std::vector<ControlEvent>& events);
void collect_ranges(StoryRef s, const Blocks& list, std::vector<std::uint32_t>& path,
                    std::size_t depth, std::vector<ControlRange>& out);
void collect_orphans(const Blocks& list, std::vector<std::uint32_t>& path, std::size_t depth,
                     std::vector<Document::ParaOrphan>& paras,
                     std::vector<Document::TableOrphan>& tables);
// Removes the boundary markers of a copied run of blocks that lost their partner.
void balance_blocks(Blocks& blocks);

} // namespace control

} // namespace scribola_doc
