#pragma once
// The style sheet of a document: default properties and the ordered list of
// named styles that paragraphs, runs and tables refer to by id.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/cow.hpp"
#include "scribola_doc/props.hpp"

namespace scribola_doc::resolve {
struct ResolvedPara;
struct ResolvedChar;
} // namespace scribola_doc::resolve

namespace scribola_doc::styles {

enum class StyleKind : std::uint8_t { Paragraph, Character, Table, Numbering };
std::string_view name(StyleKind k);

// ---- table styles ----

// The conditional parts of a table, in declaration order; their names are the
// Word names (w:tblStylePr) and the names of the document form.
enum class TablePart : std::uint8_t {
    WholeTable, FirstRow, LastRow, FirstCol, LastCol, Band1Vert, Band2Vert, Band1Horz,
    Band2Horz, NeCell, NwCell, SeCell, SwCell
};
inline constexpr std::array<std::string_view, 13> table_part_names = {
    "wholeTable", "firstRow", "lastRow",   "firstCol",  "lastCol", "band1Vert", "band2Vert",
    "band1Horz",  "band2Horz", "neCell",   "nwCell",    "seCell",  "swCell"};
// The part whose name equals `name` exactly (letter case counts).
std::optional<TablePart> table_part_from_ooxml(std::string_view name);

// The formatting of one part of a table.
struct PartFormat {
    props::CharProps chr;
    std::optional<props::Rgb> fill;
    std::optional<props::Borders> borders;
    std::optional<props::Align> align;
    std::optional<props::VAlign> v_align;

    // Other's set values replace this one's; borders side by side.
    void overlay(const PartFormat &other);
    bool is_empty() const;
    bool operator==(const PartFormat &) const;
};

// The table formatting of a table style. The seven parts with fields of their
// own (whole table, header and total rows, first and last column, odd bands)
// keep in `regions` only what the fields cannot hold; the other parts keep their
// whole format there. Empty formats are never stored. Its copies and
// comparisons are large, so they are compiled once, in the library.
struct TableStyleParts {
    TableStyleParts();
    TableStyleParts(const TableStyleParts &);
    TableStyleParts(TableStyleParts &&) noexcept;
    TableStyleParts &operator=(const TableStyleParts &);
    TableStyleParts &operator=(TableStyleParts &&) noexcept;
    ~TableStyleParts();
    std::optional<props::Borders> borders;
    std::optional<props::Rgb> fill;
    std::optional<std::array<float, 4>> cell_margins; // top, left, bottom, right
    std::optional<props::Rgb> header_fill;
    props::CharProps header_chr;
    std::optional<props::Borders> header_borders;
    std::optional<props::Rgb> band_fill;
    props::CharProps band_chr;
    std::optional<props::Borders> band_borders;
    std::optional<std::uint32_t> band_size;
    std::optional<std::uint32_t> col_band_size;
    props::CharProps first_col_chr;
    props::CharProps total_chr;
    std::optional<props::Border> total_border_top;
    std::optional<props::Rgb> first_col_fill;
    std::optional<props::Borders> first_col_borders;
    std::optional<props::Rgb> last_col_fill;
    props::CharProps last_col_chr;
    std::optional<props::Borders> last_col_borders;
    std::optional<props::Rgb> total_fill;
    std::optional<props::Borders> total_borders;
    std::optional<props::Rgb> col_band_fill;
    props::CharProps col_band_chr;
    std::optional<props::Borders> col_band_borders;
    std::map<TablePart, PartFormat> regions;

    // The format of one part (a new value).
    PartFormat part(TablePart p) const;
    // The inverse of `part`: stores a part's format.
    void set_part(TablePart p, PartFormat fmt);
    // Other's set values replace this one's, part by part.
    void overlay(const TableStyleParts &other);
    bool operator==(const TableStyleParts &) const;
};

// The parts that apply to one cell: bit i stands for the i-th part in the order
// they apply (whole table, column bands, row bands, first and last column,
// header and total rows, then the corners ne, nw, se, sw).
using PartSet = std::uint16_t;
inline constexpr std::array<TablePart, 13> parts_in_applied_order = {
    TablePart::WholeTable, TablePart::Band1Vert, TablePart::Band2Vert, TablePart::Band1Horz,
    TablePart::Band2Horz,  TablePart::FirstCol,  TablePart::LastCol,   TablePart::FirstRow,
    TablePart::LastRow,    TablePart::NeCell,    TablePart::NwCell,    TablePart::SeCell,
    TablePart::SwCell};
// The bit of a part in a PartSet.
PartSet part_bit(TablePart p);

// Where a cell sits in its table, and which of the table's look flags are on.
struct CellPlace {
    std::size_t rows = 1;       // rows of the table
    std::uint32_t cols = 1;     // grid columns of the table
    std::size_t row = 0;
    std::uint32_t first_col = 0, last_col = 0; // grid columns the cell covers
    bool header_row = false, total_row = false, banded_rows = false;
    bool first_column = false, last_column = false, banded_columns = false;
};

// A table style folded along its basedOn chain: what a table of the style shows.
struct FoldedTableStyle {
    props::ParaProps para;
    props::CharProps chr;
    TableStyleParts parts;

    // A part's format, the whole-table one completed from `chr` and `para.align`.
    PartFormat part(TablePart p) const;
    // The parts that apply to a cell.
    PartSet parts_for(const CellPlace &cell) const;
    // The applied parts' text formatting, fill and alignments in applying order:
    // character formatting overlays, the rest replaces. Borders are left to table
    // layout, which places each part's sides on the cell's edges.
    PartFormat cell_format(PartSet set) const;
};

struct Style {
    std::string id;
    std::string name;
    StyleKind kind = StyleKind::Paragraph;
    std::optional<std::string> based_on{};
    std::optional<std::string> next{};
    std::optional<std::string> linked{};
    props::ParaProps para{};
    props::CharProps chr{};
    std::optional<std::uint32_t> priority{};
    bool quick = false;
    bool hidden = false;
    bool builtin = false;
    bool locked = false;
    bool default_ = false;
    // Most styles are no table styles, and the parts are nearly 2 KiB: they
    // are held behind one shared pointer (copies share them until written).
    SharedOpt<TableStyleParts> table{};

    // A part's format; the whole-table one takes the style's own `chr` and paragraph alignment.
    PartFormat table_part(TablePart p) const;
    // Stores a part's format (the whole-table one's `chr` and alignment in the style itself);
    // an all-empty table formatting leaves `table` absent.
    void set_table_part(TablePart p, PartFormat fmt);
    bool operator==(const Style &) const;
};

struct StyleSheet {
    StyleSheet();
    StyleSheet(const StyleSheet &);
    StyleSheet(StyleSheet &&) noexcept;
    StyleSheet &operator=(const StyleSheet &);
    StyleSheet &operator=(StyleSheet &&) noexcept;
    ~StyleSheet();
    props::CharProps default_chr;
    props::ParaProps default_para;
    bool default_para_present = true;
    std::vector<Style> styles;
    std::optional<std::string> latent_styles;

    // No styles, nothing set; the readers of files start from it.
    static StyleSheet empty();
    // The built-in catalogue a new document starts with.
    static StyleSheet builtin();

    const Style *get(std::string_view id) const;
    Style *get_mut(std::string_view id);
    // By id, else by display name with ASCII letters folded.
    const Style *find(std::string_view name) const;
    // The inheritance chain, root first, at most 32 styles.
    std::vector<const Style *> chain(std::string_view id) const;
    std::string new_id(std::string_view display_name) const;
    void upsert(Style s);
    std::optional<Style> remove(std::string_view id);
    // The table style of the id with everything it inherits from the table styles
    // of its chain; nothing when the id is missing or not a table style.
    std::optional<FoldedTableStyle> table_style(std::string_view id) const;
    // Completes the sheet with the catalogue's quick styles it lacks.
    void add_default_gallery();

    // Effective formatting.
    std::pair<props::ParaProps, props::CharProps>
    style_para_props(std::string_view id, props::ParaProps para, props::CharProps chr) const;
    resolve::ResolvedPara resolve_para_in(const props::ParaProps &para,
                                          const props::ParaProps *extra = nullptr) const;
    resolve::ResolvedChar resolve_char_in(const std::optional<std::string> &para_style,
                                          const props::CharProps *extra,
                                          const props::CharProps &run) const;

    bool operator==(const StyleSheet &) const;
};

} // namespace scribola_doc::styles

namespace scribola_doc {
// A document's style sheet is held in a Cow; its members are compiled once.
extern template class Cow<styles::StyleSheet>;
} // namespace scribola_doc

namespace scribola_doc {
using styles::Style;
using styles::StyleSheet;
} // namespace scribola_doc
