#pragma once
// Effective formatting: complete, clamped values computed from defaults, the
// style chains and direct formatting.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scribola_doc/props.hpp"
#include "scribola_doc/styles.hpp"

namespace scribola_doc::resolve {

struct ResolvedChar {
    std::string font = "Aptos";
    std::string font_cs = "Aptos";
    std::optional<std::string> font_ea;
    std::optional<std::string> lang;
    std::optional<std::string> link;
    std::optional<std::uint32_t> ins, del;
    std::optional<std::uint32_t> fmt_change_rev;
    std::optional<props::Border> border;
    Boxed<wordart::TextEffects> text_effects;
    std::optional<props::Rgb> underline_color;
    props::TextColor color;
    std::optional<props::Rgb> highlight;
    std::optional<props::Rgb> shading;
    std::optional<props::Ligatures> ligatures;
    float size = 11, spacing = 0, scale = 100, position = 0, kern = 0, size_cs = 11;
    bool bold = false, italic = false, strike = false, double_strike = false, caps = false,
         small_caps = false, hidden = false, outline = false, shadow = false, emboss = false,
         engrave = false, no_proof = false, rtl = false, cs = false, bold_cs = false,
         italic_cs = false;
    props::VertAlign vert_align = props::VertAlign::Baseline;
    props::Underline underline = props::Underline::None;

    // The formatting of complex-script text.
    ResolvedChar complex() const;
    bool operator==(const ResolvedChar &) const = default;
};

struct ResolvedPara {
    std::string style = "Normal";
    std::vector<props::TabStop> tabs;
    std::optional<std::string> drop_cap_font;
    // Wide and seldom set: every laid-out paragraph holds its resolved
    // formatting, so these cost a pointer when unset and share when copied.
    SharedOpt<props::TextFrame> frame;
    props::LineSpacing line_spacing = props::LineSpacing::multiple(1);
    SharedOpt<props::Borders> borders;
    std::optional<props::NumRef> numbering;
    std::optional<props::Rgb> shading;
    float indent_left = 0, indent_right = 0, indent_first = 0;
    float space_before = 0, space_after = 0;
    float drop_cap_distance = 0;
    float indent_left_chars = 0, indent_right_chars = 0, indent_first_chars = 0;
    std::optional<std::uint8_t> outline_level;
    bool space_before_auto = false, space_after_auto = false;
    bool contextual_spacing = false, mirror_indents = false, keep_next = false, keep_lines = false,
         page_break_before = false, bidi = false, drop_cap_margin = false, suppress_hyphens = false,
         suppress_line_numbers = false, top_line_punct = false;
    bool widow_control = true, kinsoku = true, word_wrap = true, overflow_punct = true,
         auto_space_de = true, auto_space_dn = true, snap_to_grid = true;
    props::Align align = props::Align::Left;
    std::uint8_t drop_cap = 0;
    // The fewest lines of the paragraph a page may hold at its foot and at
    // its head when the paragraph breaks across it: 1 where widow control
    // is off.
    std::uint8_t orphans = 2, widows = 2;
    bool operator==(const ResolvedPara &) const = default;
};

} // namespace scribola_doc::resolve
