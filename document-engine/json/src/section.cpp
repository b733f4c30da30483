// Section properties with their columns, header sets and tracked change.
#include "scribola_engine/json/section.hpp"

#include "describe.hpp"

namespace section = scribola_doc::section;
namespace props = scribola_doc::props;
using section::SectionProps;

// Page borders are the borders of the page and nothing else in the form: a
// file names no edge they are measured from, so a read one is measured from
// the text, as a new record is.
template <> struct jsonkit::Codec<section::PageBorders> {
    // Only the borders of the record are filled. Its other members keep what the caller's record
    // already held, which is how the measuring edge stays at its starting value.
    static bool read(Reader& r, section::PageBorders& out) {
        return Codec<props::Borders>::read(r, out.borders);
    }
    // Must accept the same form as the text overload above, so both hand over to the codec of
    // Borders.
    static bool read(Tree& t, const Value& v, section::PageBorders& out) {
        return Codec<props::Borders>::read(t, v, out.borders);
    }
};

namespace scribola_engine::json {
// The writing half of the codec above: the borders stand directly in place of the record, with no
// key around them. It is declared before the section record is instantiated below, so that
// "pageBorders" is written through it.
template <> struct Out<section::PageBorders> {
    static bool text(PrettyWriter& w, const section::PageBorders& b, bool) {
        return write_text(w, b.borders);
    }
    static jsonkit::Value value(const section::PageBorders& b) { return to_value(b.borders); }
};
} // namespace scribola_engine::json

// There is no separate value table here, so a name's position is the value of its enumerator:
// "evenPage" stands at 2 and "nextColumn" at 4. The array has to follow the order of the enum.
template <> struct jsonkit::Enum<section::SectionStart> {
    static constexpr std::array<std::string_view, 5> names = {"nextPage", "continuous", "evenPage",
                                                              "oddPage", "nextColumn"};
};

// Files spell the spread-out page three ways; it is written as "justify".
template <> struct jsonkit::Enum<section::SectionVAlign> {
    static constexpr std::array<std::string_view, 6> names = {"top",       "center",  "both",
                                                              "justified", "justify", "bottom"};
    // Runs parallel to the names, giving the enumerator value for each spelling. "justified" is
    // name 3, and entry 3 here is 2, the same value that "both" and "justify" get. A spelling
    // added above needs its entry here at the same position.
    static constexpr std::array<std::uint8_t, 6> values = {0, 1, 2, 2, 2, 3};
    // Indexed by enumerator value, not by position among the accepted names: value 2 gives
    // "justify" and value 3 gives "bottom". A file that says "both" is therefore written back with
    // "justify".
    static constexpr std::array<std::string_view, 4> written = {"top", "center", "justify",
                                                                "bottom"};
};

// Columns and header sets are read from text, buffered nodes and value trees
// by these descriptions alone, their widths as the list of [width, space]
// pairs: a reader per road and per list would be copies that drift apart.
template <> struct jsonkit::Record<section::Columns> {
    static constexpr std::string_view name = "Columns";
    // An absent count or space takes what a newly made Columns holds.
    static constexpr auto fields = std::make_tuple(
        scribola_engine::json::with_model_default<&section::Columns::count>("count"),
        scribola_engine::json::with_model_default<&section::Columns::space>("space"),
        defaulted("separator", &section::Columns::separator),
        defaulted("widths", &section::Columns::widths));
};

template <> struct jsonkit::Record<section::HeaderSet> {
    static constexpr std::string_view name = "HeaderSet";
    // The three slots are written even when empty, as null, so a reader of the output can rely on
    // all three keys. The member default_ carries its underscore because the plain word is
    // reserved in C++; the key does not.
    static constexpr auto fields = std::make_tuple(
        defaulted("default", &section::HeaderSet::default_).write(Written::NullWhenAbsent),
        defaulted("first", &section::HeaderSet::first).write(Written::NullWhenAbsent),
        defaulted("even", &section::HeaderSet::even).write(Written::NullWhenAbsent));
};

// Absent keys take the new record's values; the flags that only say a value
// was stated, the direction and the note settings are left out at those.
template <> struct jsonkit::Record<SectionProps> {
    using S = SectionProps;
    static constexpr std::string_view name = "SectionProps";
    // The order of the tuple matters beyond the order of written keys, as records can also be read
    // in an array form by position; a new member belongs at the end. The write rules differ by
    // member: without a start number "pageNumStart" still appears as null, while a false
    // "pageNumSet" leaves no key at all.
    static constexpr auto fields = std::make_tuple(
        defaulted("start", &S::start),
        scribola_engine::json::with_model_default<&S::page_w>("pageW"),
        scribola_engine::json::with_model_default<&S::page_h>("pageH"),
        defaulted("landscape", &S::landscape),
        scribola_engine::json::with_model_default<&S::margin_top>("marginTop"),
        scribola_engine::json::with_model_default<&S::margin_bottom>("marginBottom"),
        scribola_engine::json::with_model_default<&S::margin_left>("marginLeft"),
        scribola_engine::json::with_model_default<&S::margin_right>("marginRight"),
        scribola_engine::json::with_model_default<&S::header>("header"),
        scribola_engine::json::with_model_default<&S::footer>("footer"),
        defaulted("gutter", &S::gutter), defaulted("columns", &S::columns),
        defaulted("headers", &S::headers), defaulted("footers", &S::footers),
        defaulted("titlePage", &S::title_page),
        defaulted("pageNumStart", &S::page_num_start).write(Written::NullWhenAbsent),
        defaulted("pageNumFormat", &S::page_num_format),
        defaulted("pageNumSet", &S::page_num_set).write(Written::OmitWhenFalse),
        defaulted("lineNumbers", &S::line_numbers).write(Written::NullWhenAbsent),
        defaulted("valign", &S::valign), defaulted("formProt", &S::form_prot),
        defaulted("pageBorders", &S::page_borders).write(Written::NullWhenAbsent),
        defaulted("rtl", &S::rtl),
        defaulted("textDirection", &S::text_direction).write(Written::OmitWhenDefault),
        defaulted("textDirectionSet", &S::text_direction_set).write(Written::OmitWhenFalse),
        defaulted("fmtChange", &S::fmt_change),
        defaulted("docGrid", &S::doc_grid).write(Written::NullWhenAbsent),
        defaulted("footnotePr", &S::footnote_pr).write(Written::OmitWhenDefault),
        defaulted("endnotePr", &S::endnote_pr).write(Written::OmitWhenDefault));
};

template <> struct jsonkit::Record<props::PropChange<SectionProps>> {
    static constexpr std::string_view name = "PropChange";
    // Both members are required, so a change lacking its revision or its old properties fails to
    // read. The old properties are a whole section record, and keys absent inside them still take
    // their defaults.
    static constexpr auto fields =
        std::make_tuple(required("rev", &props::PropChange<SectionProps>::rev),
                        required("old", &props::PropChange<SectionProps>::old));
};

// These lines stay below the descriptions, which must be declared before readers and writers are
// made from them.
ENGINE_JSON_DESCRIBED(section::SectionStart);
ENGINE_JSON_DESCRIBED(section::SectionVAlign);
ENGINE_JSON_DESCRIBED(section::Columns);
ENGINE_JSON_DESCRIBED(section::HeaderSet);
ENGINE_JSON_DESCRIBED(SectionProps);
ENGINE_JSON_DESCRIBED(props::PropChange<SectionProps>);
// The optional forms are listed separately because the opt_ functions below read them as types of
// their own.
ENGINE_JSON_DESCRIBED(std::optional<SectionProps>);
ENGINE_JSON_DESCRIBED(std::optional<props::PropChange<SectionProps>>);

namespace scribola_engine::json {

Read<SectionProps> read_section_props(jsonkit::Reader& r) {
    return scribola_engine::json::read<SectionProps>(r);
}
// Reads a value tree, whereas section_props_from_buffer takes a node buffered from text. Both
// follow the one description, but the errors and accepted inputs are those of their own road.
Read<SectionProps> section_props_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<SectionProps>(v);
}
Read<SectionProps> section_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<SectionProps>(node);
}
// A null node is a success holding an empty optional, distinct from the error a malformed record
// gives.
Read<std::optional<SectionProps>> opt_section_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::optional<SectionProps>>(node);
}
Read<std::optional<SectionChange>> opt_section_prop_change_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<SectionChange>>(v);
}
// Given {"count": 2}, the widths come out empty and the spacing is the model's own.
Read<Columns> columns_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<Columns>(v);
}
Read<HeaderSet> header_set_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<HeaderSet>(v);
}
Read<SectionStart> section_start_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<SectionStart>(v);
}
// Takes all six accepted spellings, not just the four that are written.
Read<SectionVAlign> section_v_align_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<SectionVAlign>(v);
}
// The result is the writer's own: false means that writing failed, and a caller has to pass it on
// instead of writing further.
bool write_section_props(PrettyWriter& w, const SectionProps& section) {
    return write_text(w, section);
}
jsonkit::Value section_props_to_value(const SectionProps& section) {
    return to_value(section);
}

} // namespace scribola_engine::json
