#pragma once
// The style sheet of a document: default properties and the ordered list of
// named styles that paragraphs, runs and tables refer to by id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/props.hpp"

namespace scribola_doc::resolve {
struct ResolvedPara;
struct ResolvedChar;
} // namespace scribola_doc::resolve

namespace scribola_doc::styles {

enum class StyleKind : std::uint8_t { Paragraph, Character, Table, Numbering };
std::string_view name(StyleKind k);

// The conditional formatting of a table style that the catalogue sets.
struct TableStyleParts {
    std::optional<props::Borders> borders;
    std::optional<props::Rgb> fill;
    std::optional<props::Rgb> header_fill;
    std::optional<props::CharProps> header_chr;
    std::optional<props::Rgb> band_fill;
    std::optional<props::CharProps> first_col_chr;
    std::optional<props::Border> total_border_top;
    std::uint32_t band_size = 1;
    std::uint32_t col_band_size = 1;
    bool operator==(const TableStyleParts &) const = default;
};

struct Style {
    std::string id;
    std::string name;
    StyleKind kind = StyleKind::Paragraph;
    std::optional<std::string> based_on;
    std::optional<std::string> next;
    std::optional<std::string> linked;
    props::ParaProps para;
    props::CharProps chr;
    std::optional<std::uint32_t> priority;
    bool quick = false;
    bool hidden = false;
    bool builtin = false;
    bool locked = false;
    bool default_ = false;
    std::optional<TableStyleParts> table;
    bool operator==(const Style &) const = default;
};

struct StyleSheet {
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

    bool operator==(const StyleSheet &) const = default;
};

} // namespace scribola_doc::styles

namespace scribola_doc {
using styles::Style;
using styles::StyleSheet;
} // namespace scribola_doc
