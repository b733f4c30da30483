#pragma once
// Layered character and paragraph properties: every field optional, a set field
// decides the value at this layer, an unset one inherits from the layer below.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/cow.hpp"
#include "scribola_doc/opt_text.hpp"
#include "scribola_doc/rgb.hpp"
#include "scribola_doc/shared_opt.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc::props {


struct TextColor {
    bool is_auto = true;
    Rgb rgb{};
    static TextColor automatic() { return {}; }
    static TextColor of(Rgb c) { return {false, c}; }
    // "auto" or "automatic" in any letter case, else a colour text (Rgb::parse).
    static std::optional<TextColor> parse(std::string_view text);
    bool operator==(const TextColor& o) const {
        return is_auto == o.is_auto && (is_auto || rgb == o.rgb);
    }
};

enum class Underline : std::uint8_t {
    None,
    Single,
    Words,
    Double,
    Thick,
    Dotted,
    Dash,
    DotDash,
    DotDotDash,
    Wave,
    DoubleWave
};
enum class VertAlign : std::uint8_t { Baseline, Superscript, Subscript };
enum class Highlight : std::uint8_t {
    None,
    Yellow,
    BrightGreen,
    Turquoise,
    Pink,
    Blue,
    Red,
    DarkBlue,
    Teal,
    Green,
    Violet,
    DarkRed,
    DarkYellow,
    Gray50,
    Gray25,
    Black,
    White
};
enum class Align : std::uint8_t { Left, Center, Right, Justify, Distribute };
enum class TabAlign : std::uint8_t { Left, Center, Right, Decimal, Bar, Clear };
enum class TabLeader : std::uint8_t { None, Dot, Hyphen, Underscore, MiddleDot };
enum class BorderStyle : std::uint8_t {
    None,
    Single,
    Double,
    Dotted,
    Dashed,
    Thick,
    Triple,
    DotDash,
    Wave
};
enum class CombineBrackets : std::uint8_t { None, Round, Square, Angle, Curly };
enum class TextDirection : std::uint8_t { Horizontal, Down, Up };
enum class VAlign : std::uint8_t { Top, Center, Bottom };
enum class VMerge : std::uint8_t { None = 0, Restart = 1, Continue = 2 };

Highlight highlight_from_ooxml(std::string_view text);
Underline underline_from_ooxml(std::string_view text);
std::optional<CombineBrackets> combine_brackets_from_ooxml(std::string_view text);
TextDirection text_direction_from_ooxml(std::string_view text);
// The palette colour a highlight paints; nothing for `None`.
std::optional<Rgb> highlight_rgb(Highlight h);

// The names of the enumerations in the document's JSON form, in declared
// order (index = enumerator); the form's readers and writers use the same tables.
inline constexpr std::array<std::string_view, 11> underline_names = {"none", "single", "words", "double", "thick", "dotted", "dash", "dotDash", "dotDotDash", "wave", "doubleWave"};
inline constexpr std::array<std::string_view, 3> vert_align_names = {"baseline", "superscript", "subscript"};
inline constexpr std::array<std::string_view, 17> highlight_names = {"none", "yellow", "brightGreen", "turquoise", "pink", "blue", "red", "darkBlue", "teal", "green", "violet", "darkRed", "darkYellow", "gray50", "gray25", "black", "white"};
inline constexpr std::array<std::string_view, 5> align_names = {"left", "center", "right", "justify", "distribute"};
inline constexpr std::array<std::string_view, 6> tab_align_names = {"left", "center", "right", "decimal", "bar", "clear"};
inline constexpr std::array<std::string_view, 5> tab_leader_names = {"none", "dot", "hyphen", "underscore", "middleDot"};
inline constexpr std::array<std::string_view, 9> border_style_names = {"none", "single", "double", "dotted", "dashed", "thick", "triple", "dotDash", "wave"};
inline constexpr std::array<std::string_view, 5> combine_brackets_names = {"none", "round", "square", "angle", "curly"};
inline constexpr std::array<std::string_view, 3> text_direction_names = {"horizontal", "down", "up"};
inline constexpr std::array<std::string_view, 3> v_align_names = {"top", "center", "bottom"};
inline constexpr std::array<std::string_view, 3> v_merge_names = {"none", "restart", "continue"};
std::string_view name(Underline v);
std::string_view name(VertAlign v);
std::string_view name(Highlight v);
std::string_view name(Align v);
std::string_view name(TabAlign v);
std::string_view name(TabLeader v);
std::string_view name(BorderStyle v);
std::string_view name(CombineBrackets v);
std::string_view name(TextDirection v);
std::string_view name(VAlign v);
std::string_view name(VMerge v);

struct Border {
    BorderStyle style = BorderStyle::None;
    float width = 0;
    std::optional<Rgb> color{};
    float space = 0;
    bool visible() const { return style != BorderStyle::None && width > 0; }
    bool operator==(const Border&) const = default;
};

struct Borders {
    std::optional<Border> top{}, left{}, bottom{}, right{}, between{}, inside_v{};
    bool operator==(const Borders&) const = default;
};

struct TabStop {
    float pos = 0;
    TabAlign align = TabAlign::Left;
    TabLeader leader = TabLeader::None;
    bool operator==(const TabStop&) const = default;
};

struct TextFrame {
    std::optional<float> w, h;
    bool h_exact = false;
    float x = 0, y = 0;
    OptText x_align, y_align;
    std::string h_anchor, v_anchor, wrap;
    float h_space = 0, v_space = 0;
    bool operator==(const TextFrame&) const = default;
};

struct NumRef {
    std::uint32_t num = 0;
    std::uint8_t level = 0;
    bool operator==(const NumRef&) const = default;
};

struct NumChange {
    std::uint32_t rev = 0;
    std::string original;
    bool operator==(const NumChange&) const = default;
};

struct EastAsianLayout {
    // Signed: files carry negative ids too, and one read as -3 must be written
    // back as -3, not as a large unsigned number.
    std::optional<std::int32_t> id;
    std::optional<bool> combine;
    std::optional<CombineBrackets> combine_brackets;
    std::optional<bool> vert;
    std::optional<bool> vert_compress;
    bool operator==(const EastAsianLayout&) const = default;
};

struct Ligatures {
    bool standard = false, contextual = false, historical = false, discretional = false;
    std::string ooxml() const;
    static std::optional<Ligatures> from_ooxml(std::string_view text);
    bool operator==(const Ligatures&) const = default;
};

struct LineSpacing {
    enum class Rule : std::uint8_t { Multiple, AtLeast, Exactly };
    static constexpr std::array<std::string_view, 3> rule_names = {"multiple", "atLeast",
                                                                   "exactly"};
    Rule rule = Rule::Multiple;
    float value = 1;
    static LineSpacing multiple(float v) { return {Rule::Multiple, v}; }
    static LineSpacing at_least(float v) { return {Rule::AtLeast, v}; }
    static LineSpacing exactly(float v) { return {Rule::Exactly, v}; }
    bool operator==(const LineSpacing&) const = default;
};

// A tracked formatting change: the revision that made it and the record before it.
template <class T> struct PropChange {
    std::uint32_t rev = 0;
    T old{};
    bool operator==(const PropChange&) const = default;
};

// X-macro lists of the fields, in declaration order; the layering operations walk them.
// The first list is kept in the record itself, the second in its `rare` group.
#define SCRIBOLA_CHAR_FIELDS(X)                                                                    \
    X(style)                                                                                       \
    X(font)                                                                                        \
    X(lang)                                                                                        \
    X(link) X(size) X(spacing) X(position) X(size_cs) X(ins) X(del) X(color) X(shading) X(bold)    \
        X(italic) X(strike) X(caps) X(small_caps) X(hidden) X(rtl) X(bold_cs) X(italic_cs)         \
            X(underline) X(highlight) X(vert_align)
#define SCRIBOLA_CHAR_RARE_FIELDS(X)                                                               \
    X(sym_font)                                                                                    \
    X(font_cs)                                                                                     \
    X(font_ea)                                                                                     \
    X(lang_bidi) X(lang_ea) X(text_effects) X(fmt_change) X(scale) X(kern) X(underline_color)      \
        X(border) X(east_asian_layout) X(ligatures) X(double_strike) X(outline) X(shadow)          \
            X(emboss) X(engrave) X(no_proof) X(cs)

struct CharRare;

// A run's or paragraph mark's character properties. There is one per run, so
// the fields that documents seldom set live in one shared group (`rare`),
// allocated only once one of them is set and shared by every copy until one
// is written: read them as `props.rare->kern`, write them as
// `props.rare.mut().kern = ...`.
struct CharProps {
    CharProps();
    CharProps(const CharProps&);
    CharProps(CharProps&&) noexcept;
    CharProps& operator=(const CharProps&);
    CharProps& operator=(CharProps&&) noexcept;
    ~CharProps();
    OptText style;
    OptText font;
    OptText lang;
    OptText link;
    Cow<CharRare> rare;
    std::optional<float> size;
    std::optional<float> spacing;
    std::optional<float> position;
    std::optional<float> size_cs;
    std::optional<std::uint32_t> ins;
    std::optional<std::uint32_t> del;
    std::optional<TextColor> color;
    std::optional<Rgb> shading;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> strike;
    std::optional<bool> caps;
    std::optional<bool> small_caps;
    std::optional<bool> hidden;
    std::optional<bool> rtl;
    std::optional<bool> bold_cs;
    std::optional<bool> italic_cs;
    std::optional<Underline> underline;
    std::optional<Highlight> highlight;
    std::optional<VertAlign> vert_align;

    // Every field that `other` sets replaces this record's (text effects are layered).
    void overlay(const CharProps& other);
    CharProps overlaid(const CharProps& other) &&;
    // This record less the values it shares with `other`.
    CharProps minus(const CharProps& other) &&;
    // Only the fields that are not formatting: symbol font, link and revision marks.
    CharProps cleared() const;
    // A copy without link, revision marks and formatting change.
    CharProps formatting() const;
    bool is_empty() const;
    bool operator==(const CharProps&) const;
};

// The seldom set character properties.
struct CharRare {
    CharRare();
    CharRare(const CharRare&);
    CharRare(CharRare&&) noexcept;
    CharRare& operator=(const CharRare&);
    CharRare& operator=(CharRare&&) noexcept;
    ~CharRare();
    OptText sym_font;
    OptText font_cs;
    OptText font_ea;
    OptText lang_bidi;
    OptText lang_ea;
    Boxed<wordart::TextEffects> text_effects;
    Boxed<PropChange<CharProps>> fmt_change;
    std::optional<float> scale;
    std::optional<float> kern;
    std::optional<Rgb> underline_color;
    std::optional<Border> border;
    std::optional<EastAsianLayout> east_asian_layout;
    std::optional<Ligatures> ligatures;
    std::optional<bool> double_strike;
    std::optional<bool> outline;
    std::optional<bool> shadow;
    std::optional<bool> emboss;
    std::optional<bool> engrave;
    std::optional<bool> no_proof;
    std::optional<bool> cs;
    bool operator==(const CharRare&) const;
};

// Copying and making the shared group are compiled once, in the library.
} // namespace scribola_doc::props
namespace scribola_doc {
extern template class Cow<props::CharRare>;
} // namespace scribola_doc
namespace scribola_doc::props {

// The tracked formatting change of any property record, for code written over
// every kind of record (the character record keeps it in its rare group).
template <class P> const auto& fmt_change_of(const P& p) {
    return p.fmt_change;
}
inline const Boxed<PropChange<CharProps>>& fmt_change_of(const CharProps& p) {
    return p.rare->fmt_change;
}
template <class P> auto& fmt_change_mut(P& p) {
    return p.fmt_change;
}
inline Boxed<PropChange<CharProps>>& fmt_change_mut(CharProps& p) {
    return p.rare.mut().fmt_change;
}

#define SCRIBOLA_PARA_FIELDS(X)                                                                    \
    X(style)                                                                                       \
    X(align)                                                                                       \
    X(indent_left) X(indent_right) X(indent_first) X(indent_left_chars) X(indent_right_chars)      \
        X(indent_first_chars) X(space_before) X(space_after) X(space_before_auto)                  \
            X(space_after_auto) X(line_spacing) X(contextual_spacing) X(mirror_indents)            \
                X(keep_next) X(keep_lines) X(page_break_before) X(widow_control) X(orphans)        \
                    X(widows) X(outline_level) X(numbering) X(tabs) X(shading) X(borders)          \
                        X(suppress_hyphens) X(suppress_line_numbers) X(bidi) X(drop_cap)           \
                            X(drop_cap_margin) X(drop_cap_distance) X(drop_cap_font) X(frame)      \
                                X(kinsoku) X(word_wrap) X(overflow_punct) X(top_line_punct)        \
                                    X(auto_space_de) X(auto_space_dn) X(num_change)                \
                                        X(fmt_change) X(snap_to_grid)

struct ParaProps {
    ParaProps();
    ParaProps(const ParaProps&);
    ParaProps(ParaProps&&) noexcept;
    ParaProps& operator=(const ParaProps&);
    ParaProps& operator=(ParaProps&&) noexcept;
    ~ParaProps();
    OptText style;
    std::optional<Align> align;
    std::optional<float> indent_left;
    std::optional<float> indent_right;
    std::optional<float> indent_first;
    std::optional<float> indent_left_chars;
    std::optional<float> indent_right_chars;
    std::optional<float> indent_first_chars;
    std::optional<float> space_before;
    std::optional<float> space_after;
    std::optional<bool> space_before_auto;
    std::optional<bool> space_after_auto;
    std::optional<LineSpacing> line_spacing;
    std::optional<bool> contextual_spacing;
    std::optional<bool> mirror_indents;
    std::optional<bool> keep_next;
    std::optional<bool> keep_lines;
    std::optional<bool> page_break_before;
    std::optional<bool> widow_control;
    // The fewest lines widow control leaves at a page's foot (orphans) and
    // takes to the next page's head (widows); unset, two. An OpenDocument
    // paragraph may ask for more than two (fo:orphans, fo:widows): kept here,
    // its pages break where the file says, and a save keeps the counts.
    std::optional<std::uint8_t> orphans;
    std::optional<std::uint8_t> widows;
    std::optional<std::uint8_t> outline_level;
    std::optional<NumRef> numbering;
    std::optional<std::vector<TabStop>> tabs;
    std::optional<Rgb> shading;
    SharedOpt<Borders> borders;
    std::optional<bool> suppress_hyphens;
    std::optional<bool> suppress_line_numbers;
    std::optional<bool> bidi;
    std::optional<std::uint8_t> drop_cap;
    std::optional<bool> drop_cap_margin;
    std::optional<float> drop_cap_distance;
    OptText drop_cap_font;
    SharedOpt<TextFrame> frame;
    std::optional<bool> kinsoku;
    std::optional<bool> word_wrap;
    std::optional<bool> overflow_punct;
    std::optional<bool> top_line_punct;
    std::optional<bool> auto_space_de;
    std::optional<bool> auto_space_dn;
    Boxed<NumChange> num_change;
    Boxed<PropChange<ParaProps>> fmt_change;
    std::optional<bool> snap_to_grid;

    // Every formatting field that `other` sets replaces this record's; revision
    // records stay with their layer.
    void overlay(const ParaProps& other);
    ParaProps formatting() const;
    bool operator==(const ParaProps&) const;
};

} // namespace scribola_doc::props

namespace scribola_doc {
using props::CharProps;
using props::ParaProps;
using props::Rgb;
} // namespace scribola_doc
