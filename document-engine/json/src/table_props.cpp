// Table, row and cell properties with the table's look and floating place.
#include "scribola_engine/json/table_props.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"

namespace props = scribola_doc::props;
namespace table = scribola_doc::table;

// This and the four mappings after it bind to name arrays owned by the model. Changing a spelling
// there changes what is read and written here, including whether older files still match.
template <> struct jsonkit::Enum<table::AnchorKind> {
    static constexpr const auto& names = table::anchor_kind_names;
};
template <> struct jsonkit::Enum<table::PosAlign> {
    static constexpr const auto& names = table::pos_align_names;
};
template <> struct jsonkit::Enum<table::HeightRule> {
    static constexpr const auto& names = table::height_rule_names;
};
template <> struct jsonkit::Enum<props::VMerge> {
    static constexpr const auto& names = props::v_merge_names;
};
template <> struct jsonkit::Enum<props::VAlign> {
    static constexpr const auto& names = props::v_align_names;
};

// A file without a look applies the style's header row, banded rows and
// first column: the look a new table gets in the editor, whatever a
// default-made record holds.
template <> struct jsonkit::Record<table::TableLook> {
    using L = table::TableLook;
    static constexpr std::string_view name = "TableLook";
    // Each key falls back alone. A look of {"lastColumn": true} reads with header row, banded
    // rows, first column and last column all on; switching the header off takes an explicit
    // "headerRow": false. The plus sign turns each captureless lambda into an ordinary function
    // pointer, the same kind of rule that file_look provides for the whole look.
    static constexpr auto fields = std::make_tuple(
        defaulted(
            "headerRow", &L::header_row, +[] { return true; }),
        defaulted("totalRow", &L::total_row),
        defaulted(
            "bandedRows", &L::banded_rows, +[] { return true; }),
        defaulted(
            "firstColumn", &L::first_column, +[] { return true; }),
        defaulted("lastColumn", &L::last_column), defaulted("bandedColumns", &L::banded_columns));
};

// Absent references are the column on both axes, and a table overlaps no
// other unless the file says so.
template <> struct jsonkit::Record<table::TableFloat> {
    using F = table::TableFloat;
    static constexpr std::string_view name = "TableFloat";
    // An offset and an alignment on the same axis are separate fields. If a file gives both "x"
    // and "hAlign", both are kept, and nothing here chooses between them.
    static constexpr auto fields = std::make_tuple(
        defaulted("hRel", &F::h_rel), defaulted("vRel", &F::v_rel), defaulted("x", &F::x),
        defaulted("y", &F::y), defaulted("hAlign", &F::h_align).write(Written::NullWhenAbsent),
        defaulted("vAlign", &F::v_align).write(Written::NullWhenAbsent),
        defaulted("dist", &F::dist), defaulted("overlap", &F::overlap));
};

namespace {
table::TableLook file_look() {
    // The values are positional, in the order header row, total row, banded rows, first column,
    // last column, banded columns. All six are bools, so reordering the struct's members would
    // still compile and quietly switch on the wrong ones. They have to agree with the TableLook
    // rules above, so that a table with no "look" and one with "look": {} read the same.
    return table::TableLook{true, false, true, true, false, false};
}
} // namespace

template <> struct jsonkit::Record<table::TableProps> {
    using T = table::TableProps;
    static constexpr std::string_view name = "TableProps";
    // A missing "look" takes file_look as a whole, while a look that is present but partial is
    // completed by TableLook's own rules. The member float_ has its underscore because float is a
    // C++ keyword. "bidiVisual" is written only when true, which relies on its absence reading as
    // false.
    static constexpr auto fields =
        std::make_tuple(defaulted("style", &T::style).write(Written::NullWhenAbsent),
                        defaulted("width", &T::width).write(Written::NullWhenAbsent),
                        defaulted("widthPct", &T::width_pct).write(Written::NullWhenAbsent),
                        defaulted("align", &T::align).write(Written::NullWhenAbsent),
                        defaulted("indent", &T::indent).write(Written::NullWhenAbsent),
                        defaulted("borders", &T::borders).write(Written::NullWhenAbsent),
                        defaulted("cellMargins", &T::cell_margins).write(Written::NullWhenAbsent),
                        defaulted("fixed", &T::fixed), defaulted("look", &T::look, &file_look),
                        defaulted("shading", &T::shading).write(Written::NullWhenAbsent),
                        defaulted("caption", &T::caption).write(Written::NullWhenAbsent),
                        defaulted("description", &T::description), defaulted("float", &T::float_),
                        defaulted("fmtChange", &T::fmt_change),
                        defaulted("bidiVisual", &T::bidi_visual).write(Written::OmitWhenFalse));
};

template <> struct jsonkit::Record<table::RowProps> {
    using R = table::RowProps;
    static constexpr std::string_view name = "RowProps";
    // "gridBefore" and "gridAfter" are left out when they hold their default, so the value a
    // missing key reads as must stay equal to the value being omitted. Changing one without the
    // other would alter rows on a write and read back.
    static constexpr auto fields = std::make_tuple(
        defaulted("height", &R::height).write(Written::NullWhenAbsent),
        defaulted("heightRule", &R::height_rule), defaulted("header", &R::header),
        defaulted("cantSplit", &R::cant_split), defaulted("exceptions", &R::exceptions),
        defaulted("gridBefore", &R::grid_before).write(Written::OmitWhenDefault),
        defaulted("wBefore", &R::w_before),
        defaulted("gridAfter", &R::grid_after).write(Written::OmitWhenDefault),
        defaulted("wAfter", &R::w_after), defaulted("fmtChange", &R::fmt_change),
        // The tracked deletion of the row, which the model and .docx carry
        // too; last, so that array forms without it still read.
        defaulted("del", &R::del));
};

// A cell without "span" spans 0 columns, which layout takes as one; a
// default-made cell says 1.
template <> struct jsonkit::Record<table::CellProps> {
    using C = table::CellProps;
    static constexpr std::string_view name = "CellProps";
    // The rule for "span" returns std::uint32_t{0} because a bare 0 would make the lambda return
    // int and give a function pointer of another type. "textDirectionSet" has a key of its own: a
    // file that gives "textDirection" without it does not get the flag set by this record.
    static constexpr auto fields = std::make_tuple(
        defaulted("width", &C::width).write(Written::NullWhenAbsent),
        defaulted("widthPct", &C::width_pct),
        defaulted(
            "span", &C::span, +[] { return std::uint32_t{0}; }),
        defaulted("vmerge", &C::vmerge),
        defaulted("shading", &C::shading).write(Written::NullWhenAbsent),
        defaulted("borders", &C::borders).write(Written::NullWhenAbsent),
        defaulted("valign", &C::valign),
        defaulted("margins", &C::margins).write(Written::NullWhenAbsent),
        defaulted("partialMargins", &C::partial_margins),
        defaulted("textDirection", &C::text_direction),
        defaulted("textDirectionSet", &C::text_direction_set).write(Written::OmitWhenFalse),
        defaulted("noWrap", &C::no_wrap),
        defaulted("hideMark", &C::hide_mark).write(Written::OmitWhenFalse),
        defaulted("fmtChange", &C::fmt_change),
        // The tracked deletion of the cell, as for rows.
        defaulted("del", &C::del));
};

namespace {
// Holds the name and fields once for the three kinds of property change below. Being a base class
// and not a partial specialisation of Record, it applies only to the types that inherit from it.
template <class X> struct ChangeOf {
    static constexpr std::string_view name = "PropChange";
    // Both keys are required, so a change lacking its revision or its old properties is an error
    // and is not filled in with defaults.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("rev", &props::PropChange<X>::rev),
                        jsonkit::required("old", &props::PropChange<X>::old));
};
} // namespace

template <>
struct jsonkit::Record<props::PropChange<table::TableProps>> : ChangeOf<table::TableProps> {};
// The empty body is enough, as name and fields are inherited static members. A change record for
// another property type would need a line like this too.
template <> struct jsonkit::Record<props::PropChange<table::RowProps>> : ChangeOf<table::RowProps> {};
template <>
struct jsonkit::Record<props::PropChange<table::CellProps>> : ChangeOf<table::CellProps> {};

// Kept after the specialisations above so that they are declared before anything instantiates
// them. The optional forms are listed because the entry points below read them as whole types.
ENGINE_JSON_DESCRIBED(table::AnchorKind);
ENGINE_JSON_DESCRIBED(table::PosAlign);
ENGINE_JSON_DESCRIBED(table::HeightRule);
ENGINE_JSON_DESCRIBED(props::VMerge);
ENGINE_JSON_DESCRIBED(props::VAlign);
ENGINE_JSON_DESCRIBED(std::optional<props::VAlign>);
ENGINE_JSON_DESCRIBED(table::TableLook);
ENGINE_JSON_DESCRIBED(table::TableFloat);
ENGINE_JSON_DESCRIBED(table::TableProps);
ENGINE_JSON_DESCRIBED(table::RowProps);
ENGINE_JSON_DESCRIBED(table::CellProps);
ENGINE_JSON_DESCRIBED(std::optional<table::TableProps>);
ENGINE_JSON_DESCRIBED(props::PropChange<table::TableProps>);
ENGINE_JSON_DESCRIBED(props::PropChange<table::RowProps>);
ENGINE_JSON_DESCRIBED(props::PropChange<table::CellProps>);

namespace scribola_engine::json {

// Takes a node that has already been parsed, whereas the alignment readers further down work
// directly on the text.
Read<TableProps> table_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<TableProps>(node);
}
// The optional result lets a caller tell a table with no properties from one whose properties are
// all at their defaults.
Read<std::optional<TableProps>> opt_table_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::optional<TableProps>>(node);
}
Read<RowProps> row_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<RowProps>(node);
}
Read<CellProps> cell_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<CellProps>(node);
}
// The call is qualified so that the Reader argument cannot draw in candidates from jsonkit by
// argument-dependent lookup.
Read<props::VAlign> read_v_align(jsonkit::Reader& r) {
    return scribola_engine::json::read<props::VAlign>(r);
}
Read<std::optional<props::VAlign>> read_opt_v_align(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<props::VAlign>>(r);
}
// The result is the writer's own success or failure, and a caller in the middle of a larger object
// has to stop when it is false.
bool write_table_props(PrettyWriter& w, const TableProps& p) {
    return write_text(w, p);
}
bool write_row_props(PrettyWriter& w, const RowProps& p) {
    return write_text(w, p);
}
bool write_cell_props(PrettyWriter& w, const CellProps& p) {
    return write_text(w, p);
}
// The node form and the text form are both driven by the TableProps type, so a field is added
// once, in its record, and not in these functions.
jsonkit::Value table_props_to_value(const TableProps& p) {
    return to_value(p);
}
jsonkit::Value row_props_to_value(const RowProps& p) {
    return to_value(p);
}
jsonkit::Value cell_props_to_value(const CellProps& p) {
    return to_value(p);
}
jsonkit::Value v_align_to_value(props::VAlign v) {
    return to_value(v);
}

} // namespace scribola_engine::json
