// Resolving a paragraph's and a run's properties through their styles, the
// document defaults and direct formatting.
#include "scribola_doc/resolve.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace scribola_doc::styles {

using props::CharProps;
using props::ParaProps;
using props::TabStop;
using resolve::ResolvedChar;
using resolve::ResolvedPara;

namespace {

// The lower layer's stops that lie 0.5 point or farther from every upper stop,
// followed by the upper layer's stops.
void merge_tabs(const ParaProps &below, ParaProps &upper) {
    // With no upper stops there is nothing to do, as the overlay that follows leaves the lower
    // ones in place. With both set, the overlay would replace the whole list, so this merge has to
    // run first.
    if (!below.tabs || !upper.tabs)
        return;
    std::vector<TabStop> merged;
    for (const TabStop &t : *below.tabs) {
        // Stops at 36 and 72 under one at 72.3 give 36 and 72.3. An upper Clear stop removes its
        // lower neighbour in the same way and is itself filtered out in resolve_para_in.
        bool near = std::any_of(upper.tabs->begin(), upper.tabs->end(),
                                [&](const TabStop &u) { return std::fabs(t.pos - u.pos) < 0.5f; });
        if (!near)
            merged.push_back(t);
    }
    merged.insert(merged.end(), upper.tabs->begin(), upper.tabs->end());
    upper.tabs = std::move(merged);
}

float clampf(float v, float lo, float hi) {
    return std::clamp(v, lo, hi);
}
// Catches NaN, which std::clamp hands back unchanged. Infinities also take the fallback and not
// the nearest bound.
float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Empty text is blank. U8_NEXT moves i past each character and gives a negative value for
// ill-formed bytes, which count as content.
bool blank(std::string_view s) {
    std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return false;
    }
    return true;
}

} // namespace

std::pair<ParaProps, CharProps> StyleSheet::style_para_props(std::string_view id, ParaProps para,
                                                             CharProps chr) const {
    // Each style is laid over the result so far, so a later one in the chain wins. The given
    // layers lie below all of them.
    for (const Style *s : chain(id)) {
        if (s->kind != StyleKind::Paragraph)
            continue;
        // The merge writes into its upper layer, so it works on a copy and the style in the sheet
        // stays untouched.
        ParaProps copy = s->para;
        merge_tabs(para, copy);
        para.overlay(copy);
        chr.overlay(s->chr);
    }
    // A style name picked up from a layer would be misleading in the merged result; callers track
    // the name themselves.
    para.style.reset();
    return {std::move(para), std::move(chr)};
}

// Layers run from weakest to strongest: document defaults, `extra`, the paragraph style's chain,
// then direct formatting. The merged optionals are then turned into definite values, with
// fallbacks and limits.
ResolvedPara StyleSheet::resolve_para_in(const ParaProps &para, const ParaProps *extra) const {
    std::string style = para.style.value_or("Normal");
    ParaProps acc = default_para;
    if (extra) {
        ParaProps e = *extra;
        // The style to resolve comes from the paragraph alone, so a name in `extra` must not enter
        // the layers.
        e.style.reset();
        acc.overlay(e);
    }
    acc = style_para_props(style, std::move(acc), CharProps{}).first;
    ParaProps direct = para;
    // Works on a copy, as `para` is const; the merge has to precede the overlay for the reason
    // given in merge_tabs.
    merge_tabs(acc, direct);
    acc.overlay(direct);

    ResolvedPara r;
    r.style = style;
    if (acc.tabs) {
        // Clear stops have done their work in the merges. Dropping non-finite positions also
        // matters for the sort, as NaN would break its ordering.
        for (const TabStop &t : *acc.tabs)
            if (t.align != props::TabAlign::Clear && std::isfinite(t.pos))
                r.tabs.push_back(t);
        std::stable_sort(r.tabs.begin(), r.tabs.end(), [](const TabStop &a, const TabStop &b) {
            // Total order of floats: -0 before +0.
            if (a.pos == b.pos)
                return std::signbit(a.pos) && !std::signbit(b.pos);
            return a.pos < b.pos;
        });
    }
    r.space_before_auto = acc.space_before_auto.value_or(false);
    r.space_after_auto = acc.space_after_auto.value_or(false);
    // Automatic spacing takes a fixed 14 points and ignores any number that is set.
    r.space_before = r.space_before_auto ? 14 : clampf(acc.space_before.value_or(0), 0, 1584);
    r.space_after = r.space_after_auto ? 14 : clampf(acc.space_after.value_or(0), 0, 1584);
    if (acc.line_spacing) {
        auto ls = *acc.line_spacing;
        using R = props::LineSpacing::Rule;
        // Each rule has its own range and its own fallback for a non-finite value: 1 for Multiple,
        // 0 for AtLeast, 12 for Exactly. A multiple of 0.01 is raised to 0.06.
        if (ls.rule == R::Multiple)
            ls.value = std::isfinite(ls.value) ? clampf(ls.value, 0.06f, 132) : 1;
        if (ls.rule == R::AtLeast)
            ls.value = std::isfinite(ls.value) ? clampf(ls.value, 0, 1584) : 0;
        if (ls.rule == R::Exactly)
            ls.value = std::isfinite(ls.value) ? clampf(ls.value, 0.7f, 1584) : 12;
        r.line_spacing = ls;
    }
    if (acc.borders) {
        const auto &b = *acc.borders;
        // One visible edge keeps the whole set, invisible edges included; if none shows, the
        // result has no borders.
        bool visible = false;
        for (auto *x : {&b.top, &b.left, &b.bottom, &b.right, &b.between, &b.inside_v})
            visible = visible || (*x && (*x)->visible());
        if (visible)
            r.borders = b;
    }
    if (acc.drop_cap_font && !blank(*acc.drop_cap_font))
        r.drop_cap_font = acc.drop_cap_font;
    r.drop_cap = std::min<std::uint8_t>(acc.drop_cap.value_or(0), 10);
    // A frame is passed on only when there is no drop cap or its value is 0.
    if (!(acc.drop_cap && *acc.drop_cap != 0))
        r.frame = acc.frame;
    r.drop_cap_distance = clampf(finite_or(acc.drop_cap_distance.value_or(0), 0), 0, 1584);
    // Num 0 means no list, so direct formatting can switch off a list that the style brings.
    if (acc.numbering && acc.numbering->num != 0)
        r.numbering = acc.numbering;
    // Levels 0 to 8 count as outline levels; 9 and above leave the field unset.
    if (acc.outline_level && *acc.outline_level < 9)
        r.outline_level = acc.outline_level;
    r.shading = acc.shading;
    r.indent_left = clampf(acc.indent_left.value_or(0), -1584, 1584);
    r.indent_right = clampf(acc.indent_right.value_or(0), -1584, 1584);
    r.indent_first = clampf(acc.indent_first.value_or(0), -1584, 1584);
    r.indent_left_chars = clampf(finite_or(acc.indent_left_chars.value_or(0), 0), -1584, 1584);
    r.indent_right_chars = clampf(finite_or(acc.indent_right_chars.value_or(0), 0), -1584, 1584);
    r.indent_first_chars = clampf(finite_or(acc.indent_first_chars.value_or(0), 0), -1584, 1584);
    r.align = acc.align.value_or(props::Align::Left);
    r.contextual_spacing = acc.contextual_spacing.value_or(false);
    r.mirror_indents = acc.mirror_indents.value_or(false);
    r.keep_next = acc.keep_next.value_or(false);
    r.keep_lines = acc.keep_lines.value_or(false);
    r.page_break_before = acc.page_break_before.value_or(false);
    r.bidi = acc.bidi.value_or(false);
    r.drop_cap_margin = acc.drop_cap_margin.value_or(false);
    r.suppress_hyphens = acc.suppress_hyphens.value_or(false);
    r.suppress_line_numbers = acc.suppress_line_numbers.value_or(false);
    r.top_line_punct = acc.top_line_punct.value_or(false);
    r.widow_control = acc.widow_control.value_or(true);
    // With widow control on, an unset count becomes 2 and a count of 0 becomes 1; with it off,
    // both counts are 1. It reads r.widow_control, which must be set before.
    const auto at_least_one = [&](const std::optional<std::uint8_t> &n) -> std::uint8_t {
        return r.widow_control ? std::max<std::uint8_t>(n.value_or(2), 1) : 1;
    };
    r.orphans = at_least_one(acc.orphans);
    r.widows = at_least_one(acc.widows);
    // Unlike most switches above, this one and those that follow are on when no layer sets them.
    r.kinsoku = acc.kinsoku.value_or(true);
    r.word_wrap = acc.word_wrap.value_or(true);
    r.overflow_punct = acc.overflow_punct.value_or(true);
    r.auto_space_de = acc.auto_space_de.value_or(true);
    r.auto_space_dn = acc.auto_space_dn.value_or(true);
    r.snap_to_grid = acc.snap_to_grid.value_or(true);

    // Indents in characters take precedence over those in points: 2 characters at size 12 give 24
    // points. The size is that of the paragraph style, with no run formatting and without `extra`.
    if (r.indent_left_chars != 0 || r.indent_right_chars != 0 || r.indent_first_chars != 0) {
        float size = resolve_char_in(style, nullptr, CharProps{}).size;
        // The clamp in resolve_char_in lets NaN through, so it is caught here before it reaches
        // the indents.
        if (!std::isfinite(size))
            size = 12;
        if (r.indent_left_chars != 0)
            r.indent_left = clampf(r.indent_left_chars * size, -1584, 1584);
        if (r.indent_right_chars != 0)
            r.indent_right = clampf(r.indent_right_chars * size, -1584, 1584);
        if (r.indent_first_chars != 0)
            r.indent_first = clampf(r.indent_first_chars * size, -1584, 1584);
    }
    return r;
}

// Layers run from weakest to strongest: document defaults, `extra`, the paragraph style, the run's
// own style, then direct formatting. Without a paragraph style, "Normal" is used.
ResolvedChar StyleSheet::resolve_char_in(const std::optional<std::string> &para_style,
                                         const CharProps *extra, const CharProps &run) const {
    CharProps acc = default_chr;
    if (extra) {
        CharProps e = *extra;
        e.style.reset();
        acc.overlay(e);
    }
    acc = style_para_props(para_style.value_or("Normal"), ParaProps{}, std::move(acc)).second;
    // The run's chain may also hold paragraph styles, whose character part then applies; other
    // kinds are skipped.
    if (run.style)
        for (const Style *s : chain(*run.style))
            if (s->kind == StyleKind::Paragraph || s->kind == StyleKind::Character)
                acc.overlay(s->chr);
    // A symbol font counts only when set directly on the run, so one from the layers so far is
    // removed before the direct layer goes on.
    if (acc.rare->sym_font)
        acc.rare.mut().sym_font.reset();
    CharProps direct = run;
    direct.style.reset();
    acc.overlay(direct);

    ResolvedChar r;
    // A symbol font that is not blank takes the place of the ordinary font; font_cs below does not
    // look at it.
    if (acc.rare->sym_font && !blank(*acc.rare->sym_font))
        r.font = *acc.rare->sym_font;
    else
        r.font = acc.font.value_or("Aptos");
    r.font_cs = acc.rare->font_cs ? *acc.rare->font_cs : acc.font.value_or("Aptos");
    r.font_ea = acc.rare->font_ea;
    r.lang = acc.lang;
    r.link = acc.link;
    r.ins = acc.ins;
    r.del = acc.del;
    if (acc.rare->fmt_change)
        r.fmt_change_rev = acc.rare->fmt_change->rev;
    if (acc.rare->border && acc.rare->border->visible())
        r.border = acc.rare->border;
    // The effects are passed on in sanitized form, and left unset when nothing remains of them.
    if (acc.rare->text_effects)
        if (auto s = acc.rare->text_effects->sanitized(); !s.is_empty())
            r.text_effects = std::move(s);
    r.underline_color = acc.rare->underline_color;
    r.shading = acc.shading;
    r.ligatures = acc.rare->ligatures;
    r.color = acc.color.value_or(props::TextColor::automatic());
    // A highlight of None yields no colour, so direct formatting can cancel one that a style sets.
    if (acc.highlight)
        r.highlight = props::highlight_rgb(*acc.highlight);
    r.size = clampf(acc.size.value_or(11), 1, 1638);
    r.spacing = clampf(acc.spacing.value_or(0), -100, 100);
    r.scale = clampf(acc.rare->scale.value_or(100), 1, 600);
    r.position = clampf(acc.position.value_or(0), -800, 800);
    r.kern = clampf(finite_or(acc.rare->kern.value_or(0), 0), 0, 1638);
    // Falls back to the ordinary size, and to 11 when neither is set.
    r.size_cs = clampf(acc.size_cs ? *acc.size_cs : acc.size.value_or(11), 1, 1638);
    r.bold = acc.bold.value_or(false);
    r.italic = acc.italic.value_or(false);
    r.strike = acc.strike.value_or(false);
    r.double_strike = acc.rare->double_strike.value_or(false);
    r.caps = acc.caps.value_or(false);
    r.small_caps = acc.small_caps.value_or(false);
    r.hidden = acc.hidden.value_or(false);
    r.outline = acc.rare->outline.value_or(false);
    r.shadow = acc.rare->shadow.value_or(false);
    r.emboss = acc.rare->emboss.value_or(false);
    r.engrave = acc.rare->engrave.value_or(false);
    r.no_proof = acc.rare->no_proof.value_or(false);
    r.rtl = acc.rtl.value_or(false);
    r.cs = acc.rare->cs.value_or(false);
    // Follows the ordinary bold when unset, so r.bold must already be settled; italic works the
    // same way.
    r.bold_cs = acc.bold_cs ? *acc.bold_cs : r.bold;
    r.italic_cs = acc.italic_cs ? *acc.italic_cs : r.italic;
    r.vert_align = acc.vert_align.value_or(props::VertAlign::Baseline);
    r.underline = acc.underline.value_or(props::Underline::None);
    return r;
}

} // namespace scribola_doc::styles

namespace scribola_doc::resolve {

// Gives a copy in which the complex-script font, size, bold and italic stand in the ordinary
// fields, so code that reads those needs no second path. All other fields stay as they are.
ResolvedChar ResolvedChar::complex() const {
    ResolvedChar c = *this;
    c.font = font_cs;
    c.size = size_cs;
    c.bold = bold_cs;
    c.italic = italic_cs;
    return c;
}

} // namespace scribola_doc::resolve
