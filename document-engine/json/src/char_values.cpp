// Character property values: underline, vertical position, highlight,
// ligatures and the East Asian layout.
#include "describe.hpp"
#include "scribola_engine/json/props.hpp"

namespace props = scribola_doc::props;

// Ties a few character property values to their JSON form. Each enumeration borrows a name table
// kept in props, and each record pairs its JSON keys with member pointers. The macro calls at the
// end build the reader and writer tables from these descriptions, so each description has to stand
// before the call for its type.
template <> struct jsonkit::Enum<props::Underline> {
    // The writer takes the enumerator's number as an index into this table, so the order of the
    // names must follow the enumerators; a number past the end gives an empty name.
    static constexpr const auto& names = props::underline_names;
};
template <> struct jsonkit::Enum<props::VertAlign> {
    static constexpr const auto& names = props::vert_align_names;
};
template <> struct jsonkit::Enum<props::Highlight> {
    static constexpr const auto& names = props::highlight_names;
};
template <> struct jsonkit::Enum<props::CombineBrackets> {
    static constexpr const auto& names = props::combine_brackets_names;
};

// Flags take true or false only; absent ones are false.
template <> struct jsonkit::Record<props::Ligatures> {
    static constexpr std::string_view name = "Ligatures";
    // The writers walk this tuple from left to right, so its order is the order of the keys in the
    // output.
    static constexpr auto fields = std::make_tuple(
        defaulted("standard", &props::Ligatures::standard),
        defaulted("contextual", &props::Ligatures::contextual),
        defaulted("historical", &props::Ligatures::historical),
        defaulted("discretional", &props::Ligatures::discretional));
};

// Every member may be null or absent and is written only when set.
template <> struct jsonkit::Record<props::EastAsianLayout> {
    static constexpr std::string_view name = "EastAsianLayout";
    static constexpr auto fields = std::make_tuple(
        defaulted("id", &props::EastAsianLayout::id),
        defaulted("combine", &props::EastAsianLayout::combine),
        defaulted("combineBrackets", &props::EastAsianLayout::combine_brackets),
        defaulted("vert", &props::EastAsianLayout::vert),
        defaulted("vertCompress", &props::EastAsianLayout::vert_compress));
};

ENGINE_JSON_DESCRIBED(props::Underline);
ENGINE_JSON_DESCRIBED(props::VertAlign);
ENGINE_JSON_DESCRIBED(props::Highlight);
ENGINE_JSON_DESCRIBED(props::CombineBrackets);
ENGINE_JSON_DESCRIBED(props::Ligatures);
ENGINE_JSON_DESCRIBED(props::EastAsianLayout);
// An optional type has tables of its own: none is written as null, and a set value goes to the
// writer of the plain type.
ENGINE_JSON_DESCRIBED(std::optional<props::Underline>);
ENGINE_JSON_DESCRIBED(std::optional<props::VertAlign>);
ENGINE_JSON_DESCRIBED(std::optional<props::Highlight>);
ENGINE_JSON_DESCRIBED(std::optional<props::Ligatures>);
ENGINE_JSON_DESCRIBED(std::optional<props::EastAsianLayout>);
