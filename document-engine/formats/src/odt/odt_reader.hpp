#pragma once
// The OpenDocument text reader's inner parts: XML events, the styles context
// that the style passes fill, and the body converter that turns events into
// side-format blocks.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_zip/zip.hpp"
#include "scribola_formats/model.hpp"
#include "scribola_formats/odt.hpp"
#include "scribola_formats/xml.hpp"

namespace scribola_formats::odt {

using model::SectionProps;
using Columns = scribola_doc::section::Columns;

inline constexpr std::size_t MAX_STYLES = 100'000;
inline constexpr std::uint64_t ENTRY_LIMIT = 268'435'456;

// One XML event. Views are valid for the call that hands the event over.
struct Ev {
    enum class Kind : std::uint8_t { Start, End, Text } kind = Kind::Text;
    std::string_view name;
    std::span<const xml::Attr> attrs;
    std::string_view text;
};

// An event kept past its pass (header and footer content).
struct StoredEv {
    Ev::Kind kind;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;
};

// Reads the bytes and hands every event to `f`; a reader error ends the
// pass, and its text and byte offset are given back (empty when the part
// was read to its end).
std::string pump(std::string_view bytes, const std::function<void(const Ev &)> &f);

std::optional<std::string_view> attr(std::span<const xml::Attr> attrs, std::string_view name);
std::string_view local_name(std::string_view qualified);
bool has_prefix(std::string_view qualified, std::string_view prefix);

std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint8_t> parse_u8(std::string_view text);
bool is_bold(std::string_view value);
bool is_italic(std::string_view value);
// One column of a columns style: (relative width, start indent, end indent).
using ColumnPart = std::array<float, 3>;

Columns read_columns(std::span<const xml::Attr> attrs);
ColumnPart read_column_part(std::span<const xml::Attr> attrs);
// Columns of unequal relative widths get their widths and gaps out of the
// text width; columns of one width keep the even spread of their gap.
void set_column_widths(Columns &c, const std::vector<ColumnPart> &parts, float text_width);
bool column_sep(std::span<const xml::Attr> attrs);

struct PageNumber {
    enum class Kind : std::uint8_t { Absent, Text, Number } kind = Kind::Absent;
    std::uint32_t value = 0;
};

// What a style says. Beyond a paragraph's kind and its text's look, a style
// keeps its spacing, indents and line height, its background, a frame's
// fill, outline, padding, growth, wrap and place, a cell's padding, a
// table's page break, sizes given as shares and the list levels' labels:
// the file's paragraph spacing, the look of its frames and its list labels
// would otherwise be lost.
struct StyleInfo {
    std::optional<std::string> parent, display_name, master_page;
    std::optional<std::uint8_t> outline_level;
    bool automatic = false;
    std::optional<std::string> font;
    std::optional<float> size;
    // A size given as a share of the parent's ("115%"), until the style
    // pass turns it into points.
    std::optional<float> size_scale;
    std::optional<model::Rgb> color, highlight;
    std::optional<bool> bold, italic, underline, strike, sup, sub, mono;
    // Letters shown as capitals ("fo:text-transform" uppercase) or as small
    // capitals ("fo:font-variant" small-caps); "none" and "normal" undo a
    // parent's.
    std::optional<bool> caps, small_caps;
    // Whether the paragraphs of the style break their words at hyphenation
    // points ("fo:hyphenate").
    std::optional<bool> hyphenate;
    // The room after each letter (fo:letter-spacing; "normal" is none).
    std::optional<float> letter_spacing;
    // The letters' width in percent (style:text-scale).
    std::optional<float> text_scale;
    std::optional<model::Align> align;
    // Whether the paragraph starts a page (unset: as the parent says).
    std::optional<bool> break_before;
    bool border_bottom = false;
    // That bottom border's line and the room between it and the text, as
    // the file draws a horizontal line.
    std::optional<scribola_doc::props::Border> bottom_line;
    // The lines round the paragraph and the room between each and the text
    // (none on every side: the style draws no box, whatever its parent's).
    std::optional<model::Borders> para_box;
    std::optional<bool> keep_with_next;
    // Whether the paragraph's lines, or a row style's row, stay on one page
    // ("fo:keep-together").
    std::optional<bool> keep_together;
    std::optional<bool> contextual_spacing;
    // The style's tab stops, from its left margin; empty when it clears them.
    std::optional<std::vector<scribola_doc::props::TabStop>> tabs;
    PageNumber page_number;
    std::optional<float> column_width;
    // A column's width as a share of the table's ("1234*"), and a table's
    // own width (points).
    std::optional<float> rel_column_width, table_width;
    // Where a table narrower than the text stands ("table:align").
    std::optional<model::Align> table_align;
    std::optional<model::Rgb> cell_background;
    // Whether the table's neighbouring cell borders merge into one
    // (table:border-model "collapsing") or each cell keeps its own.
    std::optional<bool> collapsing;
    std::optional<model::VAlign> cell_valign;
    std::optional<model::Borders> cell_borders;
    // The cell's padding: top, left, bottom, right.
    std::optional<std::array<float, 4>> cell_padding;
    std::optional<Columns> columns;
    // Each column of `columns` as the file gives it: its relative width and
    // its start and end indents (points).
    std::vector<ColumnPart> column_parts;
    // Paragraph spacing, indents (points) and line height.
    std::optional<float> margin_top, margin_bottom, margin_left, margin_right, text_indent;
    std::optional<model::LineSpacing> line_height;
    // The fewest lines of the paragraph a page may leave at its foot
    // ("fo:orphans") and take to its head ("fo:widows"); fewer than two
    // lets a page take one alone.
    std::optional<std::uint8_t> orphans, widows;
    // The paragraph's background.
    std::optional<model::Rgb> para_background;
    // The letter the style drops into its paragraphs' first lines
    // ("style:drop-cap"; fewer than two lines drops none, whatever the
    // parent's), and the text style the letter takes its face from.
    std::optional<model::DropCap> drop_cap;
    std::optional<std::string> drop_cap_style;
    // A graphic style: the fill and the outline of a frame or shape, the
    // room inside its outline, and whether it grows with its text.
    std::optional<bool> filled, stroked, auto_grow;
    std::optional<model::Rgb> fill_color, stroke_color;
    std::optional<float> stroke_width, padding;
    // Where a frame stands ("from-left", "center", …) and what against
    // ("paragraph", "page-content", …), across and down.
    std::optional<std::string> h_pos, h_rel, v_pos, v_rel;
    std::optional<scribola_doc::wrap::WrapMode> wrap;
};

using StyleMap = std::unordered_map<std::string, StyleInfo>;
using ListLevels = std::array<bool, 10>;

// A header's or footer's room on the page: its least height and the space
// between it and the body.
struct HeaderRoom {
    float min_height = 0, spacing = 0;
    // The padding and border widths above and below the text: the text's
    // box grows by them before the spacing is added.
    float frame = 0;
    // The spacing is given up as the text needs (style:dynamic-spacing).
    bool dynamic = false;

    // The room it takes from the body's margin with text of this height:
    // the least height holds the text and its spacing, the text and the
    // spacing push past it, and a dynamic spacing gives way to the text.
    float room(float text) const { return std::max(min_height, text + frame + (dynamic ? 0.0f : spacing)); }
};

// The room a page's footnote separator takes above its notes
// (style:footnote-sep): the space above the rule, the rule's width and the
// space below it, points; whether a rule is drawn. The office suite keeps
// the whole room whether the rule is drawn or not, and counts an attribute
// the element leaves out as 0.
struct NoteSep {
    float before = 0, width = 0, after = 0;
    bool drawn = true;
};

struct Styles {
    std::optional<std::string> default_font;
    // Pair kerning of the default paragraph style (style:letter-kerning).
    bool kerning = false;
    // Whether any style, the default paragraph style included, hyphenates
    // its paragraphs: the document's automatic hyphenation is then on, and
    // the paragraphs whose styles do not hyphenate are kept from it.
    bool hyphenates = false;
    // The distance of the default tab stops the default paragraph style
    // gives (style:tab-stop-distance), in points.
    std::optional<float> default_tab;
    // The text and paragraph properties of the default paragraph style: its
    // size, colour and spacing are what every paragraph of the file starts
    // from, not only its font.
    StyleInfo defaults;
    StyleMap styles;
    std::unordered_map<std::string, ListLevels> list_styles;
    // The levels of each list style as the file writes its labels.
    std::unordered_map<std::string, std::shared_ptr<const std::vector<model::ListLevelDef>>> list_defs;
    // The document's chapter numbering: the labels its headings of each
    // outline level show (none where the file gives no outline style).
    std::shared_ptr<const std::vector<model::ListLevelDef>> outline;
    std::optional<SectionProps> first_page;
    std::optional<std::string> first_master;
    // The footnote separator of the first master page's layout.
    std::optional<NoteSep> note_sep;
    std::unordered_map<std::string, SectionProps> masters;
    std::unordered_map<std::string, std::string> next_master;
    // Whether tables that say nothing of it merge neighbouring cell borders.
    bool collapsing = false;
    // The header and footer rooms of each master page that has them.
    std::unordered_map<std::string, std::pair<std::optional<HeaderRoom>, std::optional<HeaderRoom>>> rooms;
};

// The style pass over one part; `content` is set for content.xml.
void read_styles(Styles &styles, std::string_view bytes, bool content);

// Page layouts and master pages of styles.xml, then their page setups.
struct PageLayouts {
    struct Layout {
        std::vector<std::pair<std::string, std::string>> attrs;
        std::optional<Columns> columns;
        std::vector<ColumnPart> column_parts;
        // The page's header and footer, when it has them: their least
        // height and the room between them and the body (points).
        std::optional<HeaderRoom> header, footer;
        std::optional<NoteSep> note_sep;
    };
    std::optional<std::string> current;
    // Inside the layout's header style (1) or footer style (2).
    int in_hf = 0;
    std::unordered_map<std::string, Layout> layouts;
    std::vector<std::pair<std::string, std::string>> masters; // (master, layout)
    // The master page that follows one page of a master, where it names one.
    std::unordered_map<std::string, std::string> next;
};
void read_master_pages(PageLayouts &state, const Ev &ev);
void build_masters(const PageLayouts &state, Styles &styles);

// meta.xml into the document properties.
struct MetaTexts {
    // For each open element, the innermost last, which of the fields its
    // text goes to (0: none, 8: a keyword): one byte a level.
    std::vector<std::uint8_t> open;
    std::string title, initial_creator, subject, description, creation_date, creator, date;
    std::vector<std::string> keywords;
};
void read_meta(MetaTexts &state, const Ev &ev);
model::FMeta meta_of(const MetaTexts &m);

// Header and footer content of the master pages.
enum class Slot : std::uint8_t { Header, HeaderLeft, HeaderFirst, Footer, FooterLeft, FooterFirst };
struct PageParts {
    enum class Mode : std::uint8_t { Outside, Collecting, Skipping } mode = Mode::Outside;
    std::size_t depth = 0;
    std::optional<std::string> master;
    std::vector<std::pair<std::string, std::string>> seen;
    struct Part {
        std::string master;
        Slot slot;
        std::vector<StoredEv> events;
    };
    std::vector<Part> parts;
    std::size_t budget = 1'048'576;
};
void read_page_regions(PageParts &state, const Styles &styles, const Ev &ev);

// The key under which the office suite's own heading of an outline level
// (1 to 6) is kept: no style name of a file can take it.
std::string outline_style_name(int level);

// The chain of a style and its ancestors (at most 16).
std::vector<std::pair<std::string_view, const StyleInfo *>> style_chain(const StyleMap &map,
                                                                       std::string_view name);
// Whether a paragraph of these styles stands on the "Standard" style (a
// chain of a style the file gives no parent does not).
bool leads_to_standard(const StyleMap &map,
                       const std::vector<std::pair<std::string_view, const StyleInfo *>> &chain);
std::optional<float> chain_column_width(const StyleMap &map, std::string_view name);
std::optional<float> chain_rel_column_width(const StyleMap &map, std::string_view name);
std::optional<model::Borders> chain_cell_borders(const StyleMap &map, std::string_view name);
std::optional<model::Rgb> chain_cell_background(const StyleMap &map, std::string_view name);
std::optional<model::VAlign> chain_v_align(const StyleMap &map, std::string_view name);
std::optional<std::array<float, 4>> chain_cell_padding(const StyleMap &map, std::string_view name);
std::optional<Columns> chain_columns(const StyleMap &map, std::string_view name);
// The column parts of the style that gives `chain_columns` its columns.
std::vector<ColumnPart> chain_column_parts(const StyleMap &map, std::string_view name);
// Lays the character properties a style sets over a formatting record.
void lay_char_props(model::Fmt &f, const StyleInfo &s);
// Gives the paragraph the spacing, indents and line height the style sets
// that it has none of yet (the nearest style of a chain first).
void fill_para_props(model::Para &p, const StyleInfo &s);
// What every paragraph of the file starts from: the default paragraph style,
// with the "Standard" style over it when `with_standard` (a paragraph whose
// styles lead back to it), and the format's initial values where neither
// says.
model::FStyle base_of(const Styles &st, bool with_standard);

// The line counts of widow and orphan control for a paragraph of the style
// chain `chain` (nearest first; empty for the document's own): each the
// nearest of its styles gives, else the Standard style's, else the default
// style's, else 0. Control is on where either count is two or more.
struct LineCounts {
    std::uint8_t orphans = 0, widows = 0;
    // Whether a style of the chain gives either count.
    bool own = false;
    bool control() const { return orphans >= 2 || widows >= 2; }
};
LineCounts line_counts(const Styles &st,
                       std::span<const std::pair<std::string_view, const StyleInfo *>> chain);
// Gives a paragraph that does not stand on the "Standard" style what the
// file's defaults give where its own styles say nothing, in place of what
// "Standard" gives every other paragraph.
void fill_without_standard(model::Fmt &f, model::Para &p, const Styles &st);
// The paragraph kind a style's name gives ("Heading 1", "Title",
// "Quotations", "Preformatted Text", …), "_20_" read as a space.
std::optional<std::pair<model::ParaKind, std::uint8_t>> kind_by_name(std::string_view name);
model::Fmt span_fmt(const StyleMap &map, std::string_view name, const model::Fmt &base);
// The instruction of a page number or count field ("PAGE", "NUMPAGES")
// that the element's own "style:num-format" writes in its numerals; with
// no format of its own, a page number takes its page's.
std::string page_field_instr(std::string_view name, std::span<const xml::Attr> attrs);
void append_inlines(model::Para &p, std::vector<model::Inline> items);
std::optional<model::Picture> frame_picture(std::optional<float> width, std::optional<float> height,
                                            std::string_view alt, model::PictureBytes bytes);

// The equation of an embedded formula object's content.xml (its MathML), or
// nothing, when the frame keeps its replacement picture.
std::optional<model::Equation> read_formula(std::string_view content_xml);

// The open package: its archive and its entries by name.
struct Archive {
    core_zip::Reader zip;
    std::unordered_map<std::string, std::size_t> index; // first entry of each name
    static std::optional<Archive> open(std::string_view bytes, std::string &error);
};
// An entry's bytes; nothing when the archive lacks it, it cannot be read,
// or it holds more than `cap` bytes (declared or real).
std::optional<std::string> read_entry(const Archive &a, std::string_view name,
                                      std::uint64_t cap = ENTRY_LIMIT);

// Package entries by name, within one budget for the whole document.
class PictureLoader {
  public:
    explicit PictureLoader(const Archive &archive) : archive_(archive) {}
    std::optional<model::PictureBytes> load_picture(std::string_view name);
    std::uint64_t budget() const { return budget_; }
    // The equation of a formula object's content entry, its bytes loaded as
    // a picture's are; an object shown again is not read again.
    std::optional<model::Equation> formula(std::string_view name);

  private:
    const Archive &archive_;
    std::map<std::string, std::optional<model::PictureBytes>, std::less<>> cache_;
    std::map<std::string, std::optional<model::Equation>, std::less<>> formulas_;
    std::uint64_t budget_ = ENTRY_LIMIT;
};

struct Region {
    enum class Kind : std::uint8_t { None, Insertion, Deletion, Format } kind = Kind::None;
    std::string creator, date;
    std::vector<model::FBlock> blocks;
    std::uint32_t ordinal = 0;
    model::RevMark mark() const;
};

struct TableB {
    std::vector<std::vector<model::Cell>> rows;
    std::vector<model::Cell> row;
    std::vector<float> widths;
    // The columns' shares of the table's width, and the width they share
    // out when the columns give no length of their own.
    std::vector<float> rel_widths;
    std::optional<float> width;
    std::optional<model::Align> align;
    std::uint32_t pending_covered = 0;
    // The current row's style keeps it whole on one page.
    bool row_kept = false;
    // The table starts a page: its first paragraph breaks before it.
    bool break_before = false;
    bool collapsing = false;
    model::FTable finish();
};

// The body converter: events of office:text (or of one header or footer)
// into blocks.
class Conv {
  public:
    Conv(const Styles &styles, std::optional<SectionProps> initial, PictureLoader *loader);
    void feed(const Ev &ev);
    std::vector<model::FBlock> finish();

    void set_in_text() { in_text_ = true; }
    // Whether a cell's first paragraph keeps its spacing above and its last
    // one its spacing below (the file's settings can leave them out).
    // Whether tab stops stand from the paragraph's left margin (the format's
    // way) or from the page's.
    void set_tabs_relative(bool relative) { tabs_relative_ = relative; }
    void set_cell_spacing(bool at_start, bool at_end) {
        cell_space_start_ = at_start;
        cell_space_end_ = at_end;
    }
    // After finish: the pending section properties and the track-changes
    // setting, and whether the body ended right after a section change.
    const SectionProps &pending_section() const { return pending_; }
    std::optional<bool> track_changes() const { return track_changes_; }
    bool ended_on_break() const { return breaks_ > 0 && after_break_ == body_size_at_finish_; }
    // The levels of headings that no heading style of the file gives a look.
    const std::set<std::uint8_t> &bare_headings() const { return bare_headings_; }

  private:
    using Marks = std::vector<std::pair<std::string, model::RevMark>>;
    struct ListEntry {
        std::optional<std::string> style;
        bool in_item = false;
        // Inside a list header, whose paragraphs show no label and take no
        // number.
        bool in_header = false;
        // The list it belongs to: a list of its own, the one it continues,
        // or, nested, the list it stands in.
        std::uint32_t id = 0;
        // The number an item that restarts the list shows, until its first
        // paragraph takes it.
        std::optional<std::uint32_t> restart;
    };
    struct ListCtx {
        std::vector<ListEntry> lists;
        std::vector<bool> has_para;
    };
    struct Deletion {
        ListCtx saved;
        Marks marks;
        std::size_t containers, tables, cells, saved_lists, spans;
    };
    struct Frame {
        std::string alt;
        std::optional<model::PictureBytes> picture;
        // The picture the frame links to outside the package, as the file
        // writes it from the document's folder.
        std::string link;
        std::optional<float> width, height;
        std::optional<model::Equation> formula;
        // A text box's story once read, where the box lies and its look.
        std::optional<std::vector<model::FBlock>> box;
        float x = 0, y = 0;
        bool floating = false, on_page = false;
        // The text box inside gives the least height: the frame grows.
        bool min_height = false, shape = false;
        // That least height is above nothing.
        bool least_height = false;
        std::optional<std::string> style;
    };
    // What the text around a note or a text box sets aside while the
    // note's or box's own text is read into a container of its own.
    struct Story {
        enum class Kind : std::uint8_t { Note, TextBox, Shape } kind = Kind::Note;
        std::size_t depth = 0;
        bool endnote = false;
        std::optional<model::Para> para;
        std::vector<model::Fmt> spans;
        ListCtx lists;
        std::optional<Frame> frame;
        bool trailing_space = false;
    };

    void start(const Ev &ev);
    // The steps of start: each takes the elements of one kind and says
    // whether the element was one of them.
    bool text_start(const Ev &ev, std::string_view local);
    bool list_start(const Ev &ev, std::string_view local);
    bool table_part_start(const Ev &ev, std::string_view local);
    bool frame_part_start(const Ev &ev, std::string_view local);
    bool change_start(const Ev &ev, std::string_view local);
    void section_start(const Ev &ev);
    void end(const Ev &ev);
    void text(std::string_view t);
    void tracked_start(std::string_view local, const Ev &ev);
    void skip() { skip_ = 1; }

    void push_text(std::string_view t);
    model::Fmt cur_fmt() const;
    std::vector<model::FBlock> &blocks();
    const model::RevMark *active_mark() const;
    Marks &marks() { return deletion_ ? deletion_->marks : body_marks_; }
    void ensure_para();

    void start_para(std::optional<std::string_view> style, bool heading, std::uint8_t level);
    void end_para();
    void push_para(model::Para p);
    bool top_level() const;
    std::optional<SectionProps> master_section(std::string_view style);
    bool apply_section(SectionProps props);

    void table_start(const Ev &ev);
    std::optional<float> chain_find_table_width(std::string_view style) const;
    void table_end();
    void cell_start(const Ev &ev);
    void cell_end();

    void end_deletion();
    void change_mark(bool start, const Ev &ev);
    void insert_deleted(std::vector<model::FBlock> deleted, const model::RevMark &mark);
    bool frame_open() const { return frame_.has_value(); }
    Frame frame_of(const Ev &ev) const;
    void begin_story(Story::Kind kind, bool endnote);
    std::vector<model::FBlock> end_story(Story &out);
    bool note_open() const;
    std::optional<model::Inline> box_item(Frame f, std::vector<model::FBlock> blocks) const;
    // A frame's size, place and look as a box, without its text.
    model::TextBox frame_box(const Frame &f) const;

    const Styles &styles_;
    PictureLoader *loader_;
    SectionProps page_style_, pending_;
    std::vector<std::vector<model::FBlock>> containers_;
    std::vector<model::Fmt> spans_;
    ListCtx lists_;
    std::vector<ListCtx> saved_lists_;
    // The lists met so far: by the file's xml:id (with the style each was
    // of), and the one before, for lists that continue another.
    std::unordered_map<std::string, std::pair<std::uint32_t, std::optional<std::string>>> list_ids_;
    std::optional<std::pair<std::uint32_t, std::optional<std::string>>> last_list_;
    std::uint32_t lists_made_ = 0;
    // The list the headings numbered by the outline style make (0 until the
    // first of them).
    std::uint32_t outline_list_ = 0;
    std::vector<TableB> tables_;
    std::vector<model::Cell> cells_;
    Marks body_marks_;
    std::optional<model::Para> para_;
    std::optional<Frame> frame_;
    std::vector<Story> stories_;
    std::size_t stories_read_ = 0;
    std::optional<model::Field> field_;
    // The text a placeholder shows, gathered until its end.
    std::optional<std::string> placeholder_;
    std::optional<std::pair<std::string, Region>> open_region_;
    std::optional<Deletion> deletion_;
    std::unordered_map<std::string, Region> regions_;
    std::uint32_t regions_read_ = 0;
    std::size_t breaks_ = 0, after_break_ = 0, body_size_at_finish_ = 0;
    std::size_t skip_ = 0, depth_ = 0;
    bool section_open_ = false;
    std::size_t section_depth_ = 0;
    // The columns of the open section of the text, which a page style
    // taken inside it does not change.
    std::optional<scribola_doc::section::Columns> section_columns_;
    bool info_open_ = false;
    std::size_t info_depth_ = 0;
    enum class InfoField : std::uint8_t { None, Date, Creator } info_field_ = InfoField::None;
    bool trailing_space_ = false, in_text_ = false, in_caption_ = false,
         in_tracked_ = false;
    std::optional<bool> track_changes_;
    bool cell_space_start_ = true, cell_space_end_ = true;
    bool tabs_relative_ = true;
    std::set<std::uint8_t> bare_headings_;
    // The paragraph being read is such a heading.
    bool bare_heading_ = false;
};

// The settings of settings.xml the layout of the text depends on.
struct LayoutSettings {
    bool cell_space_start = true, cell_space_end = true;
    // The space below one paragraph and above the next add up unless the
    // file asks for the larger of the two.
    bool sum_spacing = true;
    bool tabs_relative = true;
    // The faces' line gaps count in the line heights unless the file asks
    // for external leading off, or forced to nothing.
    bool line_gap = true;
};
LayoutSettings read_settings(std::string_view settings_xml);

} // namespace scribola_formats::odt
