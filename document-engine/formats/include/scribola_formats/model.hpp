#pragma once
// The side-format model: the flat form every side-format reader builds and
// every writer starts from. Paragraphs hold a small set of inline items with
// character formatting; tables hold cells that hold blocks again.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/wrap.hpp"

namespace scribola_doc {
class Document;
class Blocks;
namespace para {
struct InlineObject;
struct Paragraph;
} // namespace para
} // namespace scribola_doc

namespace scribola_formats {

// A whole number as attributes write it: trimmed, an optional "+", ASCII
// digits only, fitting 32 bits.
std::optional<std::uint32_t> parse_int(std::string_view text);

} // namespace scribola_formats

namespace scribola_formats::model {

using Rgb = scribola_doc::props::Rgb;
using Align = scribola_doc::props::Align;
using VAlign = scribola_doc::props::VAlign;
using Borders = scribola_doc::props::Borders;
using LineSpacing = scribola_doc::props::LineSpacing;
using SectionProps = scribola_doc::section::SectionProps;
using PictureBytes = scribola_doc::Shared<std::vector<std::uint8_t>>;

struct FMeta {
    std::string title, author, subject, keywords, description, created;
    bool operator==(const FMeta &) const = default;
};

struct RevMark {
    std::string author, date;
    std::optional<std::uint32_t> id;
    bool operator==(const RevMark &) const = default;
};

struct FmtChange;

struct Fmt {
    std::optional<std::string> link;
    std::optional<std::string> font;
    std::optional<RevMark> ins;
    std::optional<RevMark> del;
    std::optional<float> size;
    scribola_doc::Boxed<FmtChange> change;
    std::optional<Rgb> color;
    std::optional<Rgb> background;
    bool bold = false, italic = false, underline = false, strike = false;
    bool code = false;
    bool sup = false, sub = false;
    // Shown in capitals, or its lower-case letters as smaller capitals,
    // whatever the letters typed.
    bool caps = false, small_caps = false;
    // Letter pairs are kerned in text of this size (points) and above.
    std::optional<float> kern;
    // The room added after each letter, in points (negative: letters closer).
    std::optional<float> spacing;
    // The letters' width, in percent of their normal width.
    std::optional<float> scale;
    bool operator==(const Fmt &) const;
};

struct FmtChange {
    RevMark mark;
    Fmt old;
    bool operator==(const FmtChange &) const = default;
};

struct Text {
    std::string text;
    Fmt fmt;
    bool operator==(const Text &) const = default;
};
// A picture the file holds, or one it links to (`link`: the address as the
// file writes it, never fetched; `data` then holds what the file keeps of it,
// often nothing, and the picture keeps its size as an empty frame).
// Where a floating picture stands: at its offset from what it is placed
// against, or aligned there, and how the text goes round it.
struct FloatPlace {
    float x = 0, y = 0;
    std::optional<scribola_doc::wrap::RelativeFrom> h_rel, v_rel;
    std::optional<scribola_doc::wrap::FloatAlign> h_align, v_align;
    bool on_page = false;
    scribola_doc::wrap::WrapMode wrap = scribola_doc::wrap::WrapMode::TopAndBottom;
    bool operator==(const FloatPlace &) const = default;
};
struct Picture {
    std::string format; // "png", "jpeg", "gif", "webp", "bmp" or another extension
    std::string alt;
    PictureBytes data;
    float width = 0, height = 0; // points
    std::string link{};
    // A picture out of the line (none: in the line).
    std::optional<FloatPlace> floating{};
    bool operator==(const Picture &) const = default;
};
struct Anchor {
    std::string name;
    bool operator==(const Anchor &) const = default;
};
struct Placeholder {
    std::string alt;
    bool operator==(const Placeholder &) const = default;
};
struct Equation {
    std::string linear;
    bool display = false;
    bool operator==(const Equation &) const = default;
};
struct Ruby {
    std::string base, text;
    Fmt fmt;
    bool operator==(const Ruby &) const = default;
};

struct FBlock;

// A footnote or endnote: its reference stands where the note is, its text
// is a story of its own. Where `mark_hangs`, the number before the note's
// text stands in the hanging room of a paragraph that hangs, as a list's
// label does, the text starting at the paragraph's indent (an OpenDocument
// note's number portion).
struct Note {
    std::vector<FBlock> blocks;
    bool endnote = false;
    bool mark_hangs = false;
    bool operator==(const Note &) const;
};
// A text box or a frame that holds text: a story of its own in a box at
// its paragraph. A floating box lies at its offset from the paragraph and
// the column (from the page's corner when it is placed on the page), the
// text wrapping round it as `wrap` says. A box that grows is as tall as its
// text, `height` being the least it has; `inset` is the room between its
// outline and its text (left, top, right, bottom), when the file gives it.
// A frame is a box of text rather than a drawn shape with text in it, one
// whose height its text alone gives (a frame with a least height of its own
// is a box of that height like any other).
// What the place is measured from, and an alignment in place of an
// offset, when the file says.
struct TextBox {
    std::vector<FBlock> blocks;
    float width = 0, height = 0; // points
    float x = 0, y = 0;
    std::optional<scribola_doc::wrap::RelativeFrom> h_rel, v_rel;
    std::optional<scribola_doc::wrap::FloatAlign> h_align, v_align;
    bool floating = false, on_page = false, grows = false, frame = false;
    scribola_doc::wrap::WrapMode wrap = scribola_doc::wrap::WrapMode::TopAndBottom;
    std::optional<Rgb> fill, stroke;
    float stroke_width = 0;
    std::optional<std::array<float, 4>> inset;
    // The room kept free round the box: left, top, right, bottom.
    std::array<float, 4> dist{};
    bool operator==(const TextBox &) const;
};
// A field whose result the layout works out (PAGE, NUMPAGES): its
// instruction and the result the file last showed.
struct Field {
    std::string instr, result;
    Fmt fmt;
    bool operator==(const Field &) const = default;
};

using Inline = std::variant<Text, Picture, Anchor, Placeholder, Equation, Ruby, Note, TextBox, Field>;

enum class ParaKind : std::uint8_t { Normal, Heading, Title, Quote, Code, Rule };

// A list level as the file defines it: how its number is written, the label
// around the numbers of this level and those above ("%1.%2." shows "2.a."),
// where it counts from, and, when the file says, where its text starts
// from the margin and how far before that its label starts (points).
struct ListLevelDef {
    scribola_doc::section::NumFormat format = scribola_doc::section::NumFormat::Decimal;
    std::string text = "%1.";
    std::uint32_t start = 1;
    std::optional<float> indent{}, hanging{};
    // The level's places stand in from the paragraph's own indents (the
    // older form of the format's lists), not in place of them.
    bool from_paragraph = false;
    // The label's font and size, where the file gives them; else the
    // paragraph's.
    std::optional<std::string> font{};
    std::optional<float> size{};
    bool operator==(const ListLevelDef &) const = default;
};

struct ListInfo {
    std::uint32_t start = 1;
    std::uint8_t level = 0; // 0..8
    bool ordered = false;
    // The file's own list the paragraph belongs to (0: none named): the
    // paragraphs of one list number on from each other wherever they stand,
    // and show its own levels when the file defines them (one a level, from
    // the first).
    std::uint32_t list = 0;
    std::shared_ptr<const std::vector<ListLevelDef>> levels{};
    // Where the file's list starts again at this paragraph: the number it
    // shows (the list's later paragraphs count on from it).
    std::optional<std::uint32_t> restart{};
    bool operator==(const ListInfo &) const = default;
};

struct Para;
struct ParaChange;

// A letter dropped into the paragraph's first lines: how many lines it
// spans, the room between it and the text (points), and its own face where
// it has one.
struct DropCap {
    std::uint8_t lines = 3;
    float distance = 0;
    std::optional<std::string> font{};
    bool operator==(const DropCap &) const = default;
};

struct Para {
    std::vector<Inline> inlines;
    std::optional<float> space_before{}, space_after{};
    std::optional<float> indent_left{}, indent_right{}, indent_first{};
    std::optional<LineSpacing> line_spacing{};
    std::optional<ListInfo> list{};
    std::optional<Borders> borders{};
    // The paragraph's background.
    std::optional<Rgb> shading{};
    // The frame of a paragraph placed on its own beside the text.
    scribola_doc::Boxed<scribola_doc::props::TextFrame> frame{};
    scribola_doc::Boxed<DropCap> drop_cap{};
    scribola_doc::Boxed<SectionProps> section{};
    scribola_doc::Boxed<RevMark> ins{};
    scribola_doc::Boxed<RevMark> del{};
    scribola_doc::Boxed<ParaChange> change{};
    ParaKind kind = ParaKind::Normal;
    std::uint8_t level = 0;
    // The outline level (0 the top) of a paragraph that keeps a style of its
    // own, not a heading's.
    std::optional<std::uint8_t> outline_level{};
    bool page_break_before = false;
    bool keep_next = false;
    // Whether the space between paragraphs of one style is left out; unset,
    // the paragraph takes what its kind's style says.
    std::optional<bool> contextual_spacing{};
    // Whether automatic hyphenation leaves the paragraph alone; unset, it
    // takes what its style says.
    std::optional<bool> suppress_hyphens{};
    // Whether a page may leave one line of the paragraph alone; unset, the
    // document's default.
    std::optional<bool> widow_control{};
    // The fewest lines that control leaves at a page's foot and takes to the
    // next page's head; unset, two.
    std::optional<std::uint8_t> orphans{}, widows{};
    // Whether the paragraph's lines stay on one page; unset, its style's.
    std::optional<bool> keep_lines{};
    // The paragraph's own tab stops, from the left edge of the text.
    std::optional<std::vector<scribola_doc::props::TabStop>> tabs{};
    std::optional<Align> align{};
    // The formatting of the paragraph mark, which sizes a paragraph
    // without text.
    std::optional<Fmt> mark{};
    // The name of the file's own style of a list item, where it has one:
    // items of two list styles are of two styles to contextual spacing.
    std::optional<std::string> list_style{};

    // Text runs, equations' linear text and ruby bases, joined.
    std::string text() const;
    // As text(), with runs in a symbol font mapped to the characters shown.
    std::string shown_text() const;
    // Appends text with a format, lengthening the last run when its format is
    // equal; empty text changes nothing.
    void push_text(std::string_view text, const Fmt &fmt);
    // Removes the leading characters from the first runs and the trailing ones
    // from the last runs, dropping runs that become empty.
    void trim_with(std::string_view leading, std::string_view trailing);
    bool operator==(const Para &) const;
};

struct ParaChange {
    RevMark mark;
    Para old;
    bool operator==(const ParaChange &) const = default;
};

struct FTable;

struct Cell {
    std::vector<FBlock> blocks;
    std::optional<Borders> borders;
    std::optional<Rgb> shading;
    std::uint32_t colspan = 1;
    std::uint32_t rowspan = 1;
    bool covered = false;
    bool header = false;
    // The cell's row stays whole on one page.
    bool row_kept = false;
    std::optional<VAlign> valign;
    // The room between the cell's edges and its text, in points: top,
    // left, bottom, right.
    std::optional<std::array<float, 4>> padding;

    // The cell's plain text: paragraphs by line feeds, nested tables' cells
    // joined by spaces.
    std::string text() const;
    bool operator==(const Cell &) const;
};

struct FTable {
    std::vector<std::vector<Cell>> rows;
    std::vector<float> widths;
    bool borderless = false;
    // The columns keep the widths the file gives them, never fitted round
    // their text.
    bool fixed = false;
    // The padding of the cells that give none of their own.
    std::optional<std::array<float, 4>> padding;
    // Where the text of the first cell stands from the margin, when the
    // file gives it.
    std::optional<float> indent;
    // A table narrower than the text centred or set to the right; none, at
    // the indent.
    std::optional<Align> align;

    // Adds the covered cells below cells that span rows.
    void insert_covered();
    bool operator==(const FTable &) const = default;
};

struct FBlock {
    std::variant<Para, FTable> v;
    FBlock(Para &&p) : v(std::move(p)) {}
    FBlock(const Para &p) : v(p) {}
    FBlock(FTable &&t) : v(std::move(t)) {}
    FBlock(const FTable &t) : v(t) {}
    Para *para() { return std::get_if<Para>(&v); }
    const Para *para() const { return std::get_if<Para>(&v); }
    FTable *table() { return std::get_if<FTable>(&v); }
    const FTable *table() const { return std::get_if<FTable>(&v); }
    bool operator==(const FBlock &) const = default;
};

// Whether the blocks show anything but white space: a table, or a
// paragraph with an item other than a blank text run.
bool shows_something(const std::vector<FBlock> &blocks);
// Whether the paragraph holds nothing but text boxes and pictures placed on
// the page, and blank text: the holder a reader makes for what the file
// places on the page outside any paragraph, which takes no line of its own.
bool only_placed_on_page(const Para &p);
// For the formats whose paragraph box stands at the paragraph's indents and
// whose text stands inside its lines and the room they leave: moves the
// indents in by each side's line and room, where the document's lines stand
// out from the text by that room.
void set_text_inside_box(Para &p);

// A style the file defines for one kind of paragraph (a heading level, the
// title, a quotation): its formatting and its paragraph's spacing,
// indents, alignment and keep-with-next, which that kind takes instead of
// the built-in style's look.
struct FStyle {
    ParaKind kind = ParaKind::Heading;
    std::uint8_t level = 1;
    Fmt fmt;
    Para para;
    bool operator==(const FStyle &) const = default;
};

struct FDoc {
    std::vector<FBlock> blocks;
    FMeta meta;
    std::vector<FStyle> styles;
    // What every paragraph starts from when the file says so: the font,
    // size and colour of its text, its spacing and line spacing.
    std::optional<FStyle> base;
    bool operator==(const FDoc &) const = default;
};

// Running list numbers of one reading or writing pass.
struct ListCounter {
    std::array<std::uint32_t, 9> counts{};
    std::array<bool, 9> ordered{};
    // Advances the counter for one item and gives its label ("1.", "a.", "ii.",
    // or a bullet).
    std::string label(const ListInfo &item);
};

// ---- colours, fonts and inline items ---------------------------------------

// A colour as CSS, HTML attributes and OpenDocument write it: "#rgb",
// "#rrggbb", "#rrggbbaa", rgb()/rgba(), hsl()/hsla() or one of 21 names.
std::optional<Rgb> parse_color(std::string_view text);
// Whether the family name is a monospaced programming font.
bool is_mono(std::string_view font);
// The width between a section's margins, the gutter left out, and at least
// 72 points.
float text_width_of(const SectionProps &s);
// The document model's ruby object for a base text, its annotation and the
// base font size in points.
scribola_doc::para::InlineObject ruby_object(std::string base, std::string text, float base_size);
// Ruby items, respectively equations, as plain text runs, for writers that
// cannot express them. A list holding none is given back itself; otherwise
// the flattened list is built in `made` and that is given back.
const std::vector<Inline> &ruby_as_text(const std::vector<Inline> &inlines, std::vector<Inline> &made);
const std::vector<Inline> &equations_as_text(const std::vector<Inline> &inlines, std::vector<Inline> &made);

// ---- pictures and data URIs ---------------------------------------------------

// Base64 with the standard alphabet and padding, no line breaks.
std::string base64_encode(std::string_view bytes);
// Base64 of either alphabet; blanks skipped, input ends at the first "=",
// spare bits dropped; nothing when another byte appears.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
// The bytes of a "data:" URI (Base64 or percent-encoded), or nothing.
std::optional<std::vector<std::uint8_t>> data_uri(std::string_view text);
// Bytes with "%XX" escapes replaced; other bytes, a "%" without two hex
// digits included, are copied.
std::vector<std::uint8_t> percent_decode(std::string_view text);
std::string_view mime_of(std::string_view format);
// The picture format of the side formats recognised from the signature:
// "png", "jpeg", "gif", "webp", "bmp" or nothing.
std::optional<std::string_view> sniff_image(const std::vector<std::uint8_t> &bytes);
// Pixel width and height read from the header of a PNG, JPEG, GIF, WebP, BMP
// or TIFF picture; the pixels are never decoded.
std::optional<std::pair<std::uint32_t, std::uint32_t>>
image_px(const std::vector<std::uint8_t> &bytes);

// ---- from a document ------------------------------------------------------------

struct ParaKindInfo {
    ParaKind kind = ParaKind::Normal;
    std::uint8_t level = 0;
    std::optional<ListInfo> list;
};

// The role of a document paragraph: heading by outline level, title, quote or
// code by its style chain, a rule for an empty paragraph with a bottom
// border; and its list membership.
ParaKindInfo para_kind(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p);
// The document's body and core properties as the side-format model. With
// revisions, deleted text stays (marked) and revision marks are carried.
FDoc from_doc(const scribola_doc::Document &doc, bool with_revisions);
// One story's blocks (a header or footer part) as from_doc converts the body.
std::vector<FBlock> story_blocks(const scribola_doc::Document &doc, const scribola_doc::Blocks &blocks,
                                 bool with_revisions);

// ---- into a document ------------------------------------------------------------

// A new document whose first section has `section`, holding the blocks and
// meta texts of `doc`.
scribola_doc::Document to_doc_in(const FDoc &doc, SectionProps section);
// As above, for a model the caller gives up: its texts may move into the
// document instead of being copied.
scribola_doc::Document to_doc_in(FDoc &&doc, SectionProps section);
// The blocks of one story part (a header, footer or note) converted for
// `doc` as to_doc_in converts a body (lists and pictures are recorded in
// `doc`); never empty, since a story holds at least one paragraph.
scribola_doc::Blocks part_blocks(scribola_doc::Document &doc, const std::vector<FBlock> &blocks);
scribola_doc::props::CharProps char_props(const Fmt &fmt);
// Text with control characters (other than tab, line feed, form feed and
// U+000E) and object anchors removed.
std::string clean_text(std::string_view text);

} // namespace scribola_formats::model
