#pragma once
// The RTF reader's state: the group state copied at every brace, the tables
// of the file's head, the story under construction and the section records
// (internal).
#include <array>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_base/text.hpp"
#include "scribola_formats/rtf.hpp"

struct UConverter;

namespace scribola_formats::rtf {

using model::Cell;
using model::FBlock;
using model::Fmt;
using model::Para;
using Border = scribola_doc::props::Border;
using BorderStyle = scribola_doc::props::BorderStyle;
using BorderSlots = std::array<std::optional<Border>, 6>; // top, left, bottom, right, two unused

enum class Dest : std::uint8_t {
    Body,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    Info,
    ListTable,
    // A list level's \leveltext: the label around its numbers, which the
    // list keeps rather than a label made up from its number format.
    LevelText,
    ListOverrides,
    FieldInst,
    Picture,
    Bookmark,
    RevTable,
    FormatChange,
    // The last shown result of a page number or count, which stays a live
    // field (its result is worked out anew).
    FieldResult,
    // A shape's instructions (\shpinst) and their properties (\sp, \sn,
    // \sv): text boxes and drawn shapes keep their place, look and text.
    ShapeInst,
    ShapeProp,
    ShapeName,
    ShapeValue,
    // The older paragraph numbering (\pn) and the texts around its number.
    Numbering,
    NumberingText,
};
enum class InfoKind : std::uint8_t { Title, Author, Subject, Keywords, Comment };
enum class ChangeKind : std::uint8_t { Chars, Para };

struct Word {
    std::string name;
    bool has = false;
    std::int32_t param = 0;
};

struct St {
    std::optional<std::uint32_t> field;
    std::vector<Word> old_char_words;
    Fmt fmt;
    std::optional<std::int32_t> old_change_author, old_change_date;
    std::optional<std::int32_t> list;
    std::optional<std::int32_t> space_before, space_after, left_indent, right_indent, first_indent;
    BorderSlots borders;
    std::shared_ptr<const std::vector<Word>> old_char_props;
    std::int32_t change_author = 0, change_date = 0;
    std::shared_ptr<const Para> old_para_props;
    std::int32_t para_change_author = 0, para_change_date = 0;
    std::uint8_t skip_count = 1;
    char border_side = 0;
    std::optional<std::uint16_t> font_code_page;
    std::int32_t rev_author = 0, rev_author_del = 0, rev_date = 0, rev_date_del = 0;
    bool revised = false, deleted = false;
    std::int32_t style = 0, line_spacing = 0;
    std::optional<std::uint8_t> outline_level;
    // \hyphpar: whether automatic hyphenation reaches the paragraph.
    std::optional<bool> hyphenate;
    // \widctlpar and \nowidctlpar: the paragraph's own widow control.
    std::optional<bool> widows;
    // The tab stops set so far (\tx, \tb) and the kind and leader the next
    // one takes (\tqr, \tldot ...).
    std::vector<scribola_doc::props::TabStop> tabs;
    scribola_doc::props::TabAlign tab_align = scribola_doc::props::TabAlign::Left;
    scribola_doc::props::TabLeader tab_leader = scribola_doc::props::TabLeader::None;
    // The paragraph's frame, from \absw, \posx, \phpg and their kin.
    scribola_doc::Boxed<scribola_doc::props::TextFrame> frame;
    Dest dest = Dest::Body;
    std::uint8_t dest_kind = 0;
    // \keepn beside the rest: a heading kept with the text after it stays so.
    bool hidden = false, in_table = false, page_break_before = false, multiple_spacing = false, keep_next = false;
    bool keep_lines = false; // \keep: the paragraph's lines stay on one page
    // \contextualspace: no space between paragraphs of one style.
    bool contextual = false;
    std::uint8_t align = 255, list_level = 0;
};

// Padding as the row or cell words give it, in twips: top, left, bottom,
// right; a side counts only when its unit word says twips.
struct Padding {
    std::array<std::optional<std::int32_t>, 4> value{};
    std::array<bool, 4> in_twips{};
    // The four sides in points: each as the cell gives it, else as the row
    // does, else no room above and below and `beside` twips left and right.
    std::array<float, 4> points(const Padding &row, std::int32_t beside) const;
};

struct CellDef {
    std::optional<model::Rgb> shading;
    // The cell's own padding (\clpadl and its kin), over the row's: a table
    // read from RTF keeps the room round its cells' text.
    Padding padding;
    BorderSlots borders;
    std::int32_t right_edge = 0;
    std::uint8_t valign = 255, vmerge = 0, hmerge = 0;
};

struct StyleDef {
    std::optional<std::int32_t> based_on;
    std::optional<float> size;
    std::optional<std::int32_t> font;
    std::uint8_t bold = 2, italic = 2; // 2 not given
    std::optional<model::Rgb> color;
    // Spacing, indents, line spacing, alignment and keep-with-next.
    Para para;
};

// What a header or footer swaps out while it is read.
struct Story {
    std::vector<FBlock> blocks;
    Para para;
    bool has_content = false;
    std::vector<std::vector<Cell>> rows;
    std::vector<std::vector<std::int32_t>> row_edges;
    std::vector<Cell> row_cells;
    std::vector<FBlock> cell_blocks;
    std::vector<CellDef> cell_defs;
    CellDef pending_def;
    // The row's padding (\trpaddl and its kin), which a cell takes for the
    // sides its own words leave.
    Padding row_padding;
    // Where the row's first cell starts (\trleft, twips): the cells' right
    // edges are measured from the same place, so the first cell is as wide
    // as its edge less this.
    std::int32_t row_left = 0;
    // Where the open table's edge stands from the margin (points): its
    // first row's \trleft less the row's left padding (or \trgaph).
    float table_left = 0;
    // Where the row being defined stands between the margins (\trql,
    // \trqc, \trqr: 0 at \trleft, 1 centred, 2 right), and the open
    // table, as its first row.
    std::uint8_t row_align = 0, table_align = 0;
    // Half the room between cells (\trgaph, twips): what a cell has left
    // and right of its text when no padding word gives that side.
    std::int32_t row_gap = 0;
    // The side of the cell border being defined (\clbrdrt, \clbrdrl,
    // \clbrdrb, \clbrdrr), as `St::border_side` is for a paragraph's: the
    // border words after it go to that side of the pending cell.
    char cell_border_side = 0;
    bool header_row = false;
    bool row_kept = false; // \trkeep: the row may not break across pages
    // \trautofit1 on the row being defined, and on any row of the open
    // table: without it a row keeps the widths its cells give.
    bool row_autofit = false, table_autofit = false;
    bool hrule = false;
};

// A note or text box being read, and the story around it that it set aside.
struct OpenStory {
    enum class Kind : std::uint8_t { Note, TextBox } kind = Kind::Note;
    std::size_t depth = 0; // the group that holds it
    bool endnote = false;
    Story saved;
};

// A shape's instructions: its place in twips, the properties that give its
// look, and the text it holds.
struct ShapeRecord {
    std::size_t depth = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // \shpwr: how the text wraps round the shape (0: not said).
    std::int32_t wrap = 0;
    // What the place is measured from across and down (\shpbx..., \shpby...
    // or posrelh, posrelv: 0 the margin, 1 the page, 2 the column or the
    // paragraph) and an alignment in place of the offset (posh, posv: 1 left
    // or top, 2 centre, 3 right or bottom, 4 inside, 5 outside).
    std::optional<std::int32_t> rel_h, rel_v, pos_h, pos_v;
    std::string name, value;
    std::optional<model::Rgb> fill, line;
    bool filled = true, lined = true, inline_ = false, fit_text = false;
    std::optional<float> line_width;
    // The room inside the outline, EMU: left, top, right, bottom.
    std::array<std::optional<std::int64_t>, 4> text_inset{};
    std::optional<std::vector<FBlock>> text;
};

struct PageRecord {
    std::optional<std::int32_t> width, height, left, right, top, bottom, header, footer;
    bool landscape = false;
};

struct SectionRecord {
    PageRecord page;
    bool landscape_given = false;
    std::optional<std::int32_t> cols, colsx, pgnstarts;
    // Columns of their own widths: (width, space after) in twips by column,
    // the one \colno names taking the next \colw and \colsr.
    std::vector<std::pair<std::int32_t, std::int32_t>> col_widths;
    std::size_t colno = 0;
    bool separator = false, restart = false, title_page = false;
    std::uint8_t break_kind = 0, num_format = 0;
};

struct DateRecord {
    std::int32_t year = 0, month = 1, day = 1, hour = 0, minute = 0;
};

struct Reader {
    St st;
    std::vector<St> stack;
    std::size_t extra_depth = 0;
    std::optional<std::size_t> pict_depth, info_depth, creatim_depth;
    bool first_in_group = false, star = false, in_creation_time = false;
    std::uint32_t skip_left = 0;
    std::optional<std::uint16_t> pending_surrogate;

    // tables of the head
    std::string font_name;
    std::int32_t font_number = 0;
    std::optional<std::uint16_t> entry_code_page;
    std::map<std::int32_t, std::string> font_names;
    std::map<std::int32_t, std::uint16_t> font_code_pages;
    std::array<std::uint8_t, 3> color{};
    bool color_given = false;
    std::vector<std::optional<model::Rgb>> color_table;
    std::string style_name;
    std::int32_t style_number = 0;
    StyleDef style_def;
    St style_state; // the paragraph words of the style being read
    std::map<std::int32_t, std::string> style_names;
    // The heading levels that paragraphs take from their outline level alone,
    // their look being the file's own.
    std::set<std::uint8_t> outline_headings;
    // The heading levels the file's styles give (a bit a level), once asked.
    mutable std::optional<std::uint8_t> heading_levels;
    std::map<std::int32_t, StyleDef> style_defs;
    // A list level as the list table gives it: its number format, its
    // \leveltext (a length, then characters where codes 0 to 8 stand for the
    // numbers of those levels) and where it counts from.
    struct RawLevel {
        std::int32_t nfc = 0;
        std::int32_t start = 1;
        std::u32string text;
        // The label's font (\f), by its name in the font table.
        std::optional<std::string> font;
    };
    std::vector<RawLevel> levels_read;
    // The \pn group being read: its level (0 numbered body text, 10 a
    // bullet, 1..9 an outline level), number format, start and the texts
    // before and after the number.
    struct OldNumbering {
        std::uint8_t level = 0;
        std::int32_t nfc = 0, start = 1;
        std::string before, after;
        std::optional<std::string> font;
        bool operator==(const OldNumbering &) const = default;
    };
    OldNumbering numbering_read;
    // Each numbering the paragraphs name, as a list of its own: paragraphs
    // of the same numbering number on from each other.
    std::vector<OldNumbering> old_numberings;
    void end_old_numbering(St &para);
    std::int32_t list_id = 0, override_list_id = 0;
    std::map<std::int32_t, std::shared_ptr<const std::vector<model::ListLevelDef>>> list_table;
    std::map<std::int32_t, std::int32_t> list_overrides;
    std::vector<std::string> authors;
    std::string author;
    std::vector<std::string> fields;
    // Whether each field's result held a picture (an INCLUDEPICTURE's).
    std::vector<bool> field_pictured;
    std::optional<std::string> bookmark;
    std::size_t bookmark_depth = 0;
    std::vector<std::uint8_t> pict;
    std::uint8_t pict_kind = 0; // 1 PNG, 2 JPEG
    std::optional<float> wgoal, hgoal;
    std::int32_t scalex = 0, scaley = 0;
    int pending_nibble = -1;

    // document
    std::optional<std::int32_t> default_font;
    std::optional<float> default_tab;
    bool auto_hyphenation = false, facing_pages = false, widow_control = false, html_spacing = false;
    std::uint16_t doc_code_page = 0;
    std::optional<DateRecord> created;
    model::FMeta meta;
    std::string info_text;
    PageRecord doc_page;
    // The page words of the style sheet, which the document's page takes
    // where it gives none at the first \sectd.
    PageRecord sheet_page;
    SectionRecord section;
    std::size_t section_breaks = 0;
    model::SectionProps last_section;

    // story
    Story story;
    std::vector<HeaderFooter> headers;
    std::vector<std::vector<HeaderFooter>> section_headers;
    std::optional<Story> saved_body;
    std::vector<OpenStory> open_stories;
    std::size_t stories_read = 0;
    std::optional<ShapeRecord> shape;
    std::optional<model::Field> field_result;
    std::size_t field_result_depth = 0;
    std::size_t hf_depth = 0;
    std::uint8_t hf_kind = 0, hf_which = 0;
    bool hf_open = false;
    // Neither a header or footer nor a note or shape text is open: what is
    // read now is the body's (its sections, headers and footers).
    bool in_body_story() const { return !hf_open && open_stories.empty(); }

    // double-byte decoding
    struct Decoder {
        std::uint16_t code_page = 0;
        UConverter *cnv = nullptr;
        core_base::text::Utf16Decoder utf16;
    };
    Decoder decoder;

    Reader() = default;
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    ~Reader();

    std::size_t depth() const { return stack.size(); }

    // tokens and words
    void control(const std::string &name, bool has, std::int32_t param, bool star_, bool first);
    // A document page size or margin word: taken into the page record given.
    bool doc_page_word(const std::string &n, std::int32_t N, PageRecord &page);
    bool destination_word(const std::string &name, bool has, std::int32_t param, bool star_, bool first);
    bool format_word(St &s, const std::string &name, bool has, std::int32_t param);
    void body_word(const std::string &name, bool has, std::int32_t param);
    void text(std::string_view utf8);
    void put_char(char32_t c);
    void unicode(std::int32_t n);
    static bool in_text_dest(Dest d);
    void text_run(std::string_view bytes);
    void open_group();
    void close_group();
    void end_of_input();

    // code pages and fonts
    std::uint16_t code_page() const;
    void push_byte(std::uint8_t b);
    void decode_bytes(std::string_view bytes);
    void flush_bytes();
    void end_font();

    // paragraphs, styles, revisions
    void paragraph_mark();
    void end_paragraph(bool in_cell);
    Para para_format(const St &s) const;
    std::pair<std::optional<model::ParaKind>, std::uint8_t> style_kind(std::int32_t style) const;
    // Whether one of the file's styles is a heading of this level.
    bool file_heading_level(std::uint8_t level) const;
    void end_style();
    // A style and the styles it is based on, nearest first (at most 16, no
    // style twice); with `above_normal` the chain stops before style 0.
    std::vector<const StyleDef *> style_chain(std::int32_t style, bool above_normal) const;
    // Lays the character look of a style's chain (weight, slant, size,
    // face, colour: what the first style that gives each says) over `f`.
    void lay_style_look(Fmt &f, std::int32_t style) const;
    // The file's styles of headings, the title and quotations, and its
    // Normal style as the paragraph defaults.
    void file_styles(model::FDoc &out) const;
    void end_author();
    model::RevMark rev_mark(std::int32_t author, std::int32_t dttm) const;
    Fmt run_fmt();

    // tables
    void end_cell();
    void end_row();
    void end_table();

    // sections, headers and footers
    bool section_word(const std::string &name, bool has, std::int32_t param);
    void section_break();
    // Exchanges the story being built with `other`: a header, footer or
    // note starts in a fresh one and hands the body's back at its end.
    void swap_story(Story &other);
    void start_header_footer(bool footer, std::uint8_t which);
    void end_header_footer();

    // notes and text boxes
    bool story_word(const std::string &name, bool has, std::int32_t param);
    void start_story(OpenStory::Kind kind);
    void end_story();
    void shape_property();
    void end_shape();

    // fields, bookmarks, pictures
    void end_field(std::uint32_t index);
    void start_field();
    void end_picture();
    void end_bookmark();
    void push_inline(model::Inline item);
};

model::SectionProps section_props(const SectionRecord &s, const PageRecord &doc);

} // namespace scribola_formats::rtf
