// Character formatting: one "w:rPr" into a fresh record.
#include <algorithm>

#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::props::CharRare;
using scribola_doc::props::EastAsianLayout;
using scribola_doc::props::TextColor;

// The rare group is allocated only once one of its fields takes a value.
template <class T> void set_rare(CharProps& p, T CharRare::*field, T value) {
    // Reading through get() and comparing first keeps an unchanged value away from mut(), so
    // storing an empty optional in a group that has none allocates nothing. An empty value still
    // clears a field that an earlier element had filled.
    if (!(p.rare.get().*field == value))
        p.rare.mut().*field = std::move(value);
}

// A bounded text attribute: kept when it is 1 to `max` bytes long.
std::optional<std::string> bounded_text(const El& el, std::string_view name, std::size_t max, bool trim) {
    auto v = el.attr(name);
    if (!v)
        return std::nullopt;
    // The length is measured in bytes after the trim, so a 63-byte language tag with blanks around
    // it still passes a limit of 63. Text that is too long is dropped whole, not cut.
    std::string_view t = trim ? core_base::text::trim_white_space(*v) : *v;
    if (t.empty() || t.size() > max)
        return std::nullopt;
    return std::string(t);
}

// Three outcomes, not two: a missing attribute and an unknown word such as "yes" both give no
// value, so neither is mistaken for an explicit false. Blanks are trimmed, but the words are
// matched in lower case only.
std::optional<bool> layout_flag(const El& el, std::string_view name) {
    auto v = el.attr(name);
    if (!v)
        return std::nullopt;
    std::string_view t = core_base::text::trim_white_space(*v);
    if (t == "1" || t == "on" || t == "true")
        return true;
    if (t == "0" || t == "off" || t == "false")
        return false;
    return std::nullopt;
}

std::optional<EastAsianLayout> east_asian_layout(const El& el) {
    EastAsianLayout l;
    // The range is checked before the cast, so an id of 2147483648 is left out and does not wrap
    // round to a negative one.
    if (auto n = xml::parse_number(el.attr("w:id").value_or(""));
        n && *n >= INT32_MIN && *n <= INT32_MAX)
        l.id = static_cast<std::int32_t>(*n);
    l.combine = layout_flag(el, "w:combine");
    l.vert = layout_flag(el, "w:vert");
    l.vert_compress = layout_flag(el, "w:vertCompress");
    if (auto b = el.attr("w:combineBrackets"))
        l.combine_brackets = scribola_doc::props::combine_brackets_from_ooxml(core_base::text::trim_white_space(*b));
    // These tests ask whether a value is present, not whether it is true: w:combine="0" alone
    // still yields a layout, holding false. With nothing usable the result is empty, and set_rare
    // then has no reason to allocate the group.
    if (!l.id && !l.combine && !l.vert && !l.vert_compress && !l.combine_brackets)
        return std::nullopt;
    return l;
}

// Four attributes compete for the one main font, and the first that yields a name wins: ASCII
// theme, ASCII name, hAnsi theme, hAnsi name. A theme reference whose face is empty yields
// nothing, so w:asciiTheme="minorHAnsi" with no minor font in the theme falls through to w:ascii.
void read_fonts(const ReadCtx& ctx, CharProps& p, const El& el) {
    std::optional<std::string> font;
    auto named = [&](std::string_view attr) -> std::optional<std::string> {
        auto v = el.attr(attr);
        if (!v || v->empty())
            return std::nullopt;
        return std::string(*v);
    };
    auto themed = [&](std::string_view attr) -> std::optional<std::string> {
        auto v = el.attr(attr);
        return v ? theme_font(ctx, *v) : std::nullopt;
    };
    font = themed("w:asciiTheme");
    if (!font)
        font = named("w:ascii");
    if (!font)
        font = themed("w:hAnsiTheme");
    if (!font)
        font = named("w:hAnsi");
    // The assignment is unconditional, here and for the two rare fonts below. If a second w:rFonts
    // follows in the same record, it replaces all three fonts, clearing those it does not name.
    p.font = shared_text(ctx, std::move(font));
    // A name of 256 bytes or more counts as absent. Blanks are kept, as they are part of the name
    // that is looked up.
    set_rare(p, &CharRare::font_cs, shared_text(ctx, bounded_text(el, "w:cs", 255, false)));
    set_rare(p, &CharRare::font_ea, shared_text(ctx, bounded_text(el, "w:eastAsia", 255, false)));
}

std::optional<TextColor> text_color(const ReadCtx& ctx, const El& el) {
    // A theme colour that resolves wins over w:val. If the theme name is unknown or its slot lies
    // outside the theme's colours, the literal value is used after all.
    if (auto c = theme_color_attr(ctx, el, "w:themeColor", "w:themeTint", "w:themeShade"))
        return TextColor::of(*c);
    auto v = el.attr("w:val");
    if (!v)
        return std::nullopt;
    // "auto" is a value of its own and not an RGB colour, so it is tested before the parse. Case
    // and surrounding blanks do not matter here.
    if (core_base::text::ascii_lower(core_base::text::trim_white_space(*v)) == "auto")
        return TextColor::automatic();
    if (auto c = Rgb::parse(*v))
        return TextColor::of(*c);
    return std::nullopt;
}

// An empty value stays empty instead of becoming `lo`, so an unreadable attribute is not turned
// into a real setting. `lo` must not exceed `hi`, as std::clamp requires.
std::optional<float> clamped(std::optional<float> v, float lo, float hi) {
    if (!v)
        return std::nullopt;
    return std::clamp(*v, lo, hi);
}

} // namespace

// Names starting with "major" use the major fonts, and any other name uses the minor ones. Names
// ending in "Bidi" are resolved by script and always give some face; the rest take the Latin face
// and may give none.
std::optional<std::string> theme_font(const ReadCtx& ctx, std::string_view name) {
    bool major = name.starts_with("major");
    if (name.ends_with("Bidi")) {
        const std::string& latin = major ? ctx.major_font : ctx.minor_font;
        const std::string& cs = major ? ctx.major_cs_font : ctx.minor_cs_font;
        auto cs_or_default = [&] { return cs.empty() ? std::string("Times New Roman") : cs; };
        // With no script known, the answer is fixed, and the theme's own complex-script face is
        // not consulted.
        if (!ctx.bidi_script)
            return std::string("Times New Roman");
        // For Latin script the order is the Latin face, then the complex-script face, then Times
        // New Roman.
        if (*ctx.bidi_script == "Latn")
            return latin.empty() ? cs_or_default() : latin;
        const auto& scripts = major ? ctx.major_script_fonts : ctx.minor_script_fonts;
        // The first entry for the script decides. If its face is empty the search stops there,
        // without trying later entries for the same script, and the complex-script default
        // applies.
        for (const auto& [script, face] : scripts)
            if (script == *ctx.bidi_script) {
                if (!face.empty())
                    return face;
                break;
            }
        return cs_or_default();
    }
    const std::string& latin = major ? ctx.major_font : ctx.minor_font;
    // An empty face becomes no value, which is what lets read_fonts go on to its next attribute.
    if (latin.empty())
        return std::nullopt;
    return latin;
}

// Children are taken in document order and each is matched by its full prefixed name. When an
// element occurs twice, the later one overwrites the earlier, except for the w14 text effects,
// which add up. Unknown names are skipped.
CharProps read_run_props(const ReadCtx& ctx, const El& rpr) {
    CharProps p;
    for (const auto& node : rpr.children) {
        const El* c = node.element();
        if (!c)
            continue;
        const std::string_view name = c->name;
        auto val = c->attr("w:val");
        // Toggles: the shared on/off rule, always setting the field.
        if (name == "w:b") p.bold = on_off(*c);
        else if (name == "w:bCs") p.bold_cs = on_off(*c);
        else if (name == "w:i") p.italic = on_off(*c);
        else if (name == "w:iCs") p.italic_cs = on_off(*c);
        else if (name == "w:caps") p.caps = on_off(*c);
        else if (name == "w:smallCaps") p.small_caps = on_off(*c);
        else if (name == "w:strike") p.strike = on_off(*c);
        else if (name == "w:vanish") p.hidden = on_off(*c);
        else if (name == "w:rtl") p.rtl = on_off(*c);
        else if (name == "w:dstrike") set_rare(p, &CharRare::double_strike, std::optional<bool>(on_off(*c)));
        else if (name == "w:outline") set_rare(p, &CharRare::outline, std::optional<bool>(on_off(*c)));
        else if (name == "w:shadow") set_rare(p, &CharRare::shadow, std::optional<bool>(on_off(*c)));
        else if (name == "w:emboss") set_rare(p, &CharRare::emboss, std::optional<bool>(on_off(*c)));
        else if (name == "w:imprint") set_rare(p, &CharRare::engrave, std::optional<bool>(on_off(*c)));
        else if (name == "w:noProof") set_rare(p, &CharRare::no_proof, std::optional<bool>(on_off(*c)));
        else if (name == "w:cs") set_rare(p, &CharRare::cs, std::optional<bool>(on_off(*c)));
        else if (name == "w:rStyle") {
            p.style = shared_text(ctx, style_val(ctx, *c));
        } else if (name == "w:sz" || name == "w:szCs") {
            // A bare number counts half-points: "24" gives 12 and "5000" gives 2500, cut to 1638.
            // Zero and negative sizes must be dropped before the clamp, which would otherwise turn
            // them into a size of 1, as it rightly does for "1" (0.5 points).
            auto v = val ? parse_measure(*val, 2) : std::nullopt;
            if (v && *v > 0)
                v = std::clamp(*v, 1.0f, 1638.0f);
            else
                v.reset();
            (name == "w:sz" ? p.size : p.size_cs) = v;
        } else if (name == "w:kern") {
            // Unlike a font size, zero is kept here as a value of its own, and a negative value
            // becomes zero.
            set_rare(p, &CharRare::kern, clamped(val ? parse_measure(*val, 2) : std::nullopt, 0, 1638));
        } else if (name == "w:spacing") {
            // Spacing is in twentieths of a point, so "20" is 1 point, while w:position below
            // counts half-points. Both may be negative.
            p.spacing = clamped(val ? parse_measure(*val, 20) : std::nullopt, -1584, 1584);
        } else if (name == "w:position") {
            p.position = clamped(val ? parse_measure(*val, 2) : std::nullopt, -1584, 1584);
        } else if (name == "w:w") {
            std::optional<float> scale;
            if (val) {
                std::string_view t = *val;
                // parse_measure knows no "%" unit and would refuse the text, so the sign is
                // removed first. "150%" and "150" both give 150; "700" is cut to 600.
                while (t.ends_with("%"))
                    t.remove_suffix(1);
                scale = clamped(parse_measure(t, 1), 1, 600);
            }
            set_rare(p, &CharRare::scale, scale);
        } else if (name == "w:color") {
            p.color = text_color(ctx, *c);
        } else if (name == "w:u") {
            if (val)
                p.underline = scribola_doc::props::underline_from_ooxml(*val);
            else
                p.underline.reset();
            // The line colour is read whether or not w:val is there, so an element without a style
            // can still set or clear the colour.
            auto color = theme_color_attr(ctx, *c, "w:themeColor", "w:themeTint", "w:themeShade");
            if (!color)
                color = Rgb::parse(c->attr("w:color").value_or(""));
            set_rare(p, &CharRare::underline_color, color);
        } else if (name == "w:highlight") {
            if (val)
                p.highlight = scribola_doc::props::highlight_from_ooxml(*val);
            else
                p.highlight.reset();
        } else if (name == "w:shd") {
            p.shading = read_shading(ctx, *c);
        } else if (name == "w:bdr") {
            set_rare(p, &CharRare::border, std::optional<Border>(read_border(*c)));
        } else if (name == "w:vertAlign") {
            using scribola_doc::props::VertAlign;
            // A missing w:val leaves the field unset, while an unknown word means an explicit
            // baseline. The two differ wherever an unset field is filled from elsewhere.
            if (!val)
                p.vert_align.reset();
            else if (*val == "superscript")
                p.vert_align = VertAlign::Superscript;
            else if (*val == "subscript")
                p.vert_align = VertAlign::Subscript;
            else
                p.vert_align = VertAlign::Baseline;
        } else if (name == "w:lang") {
            // One element carries three languages, and each is replaced separately: an attribute
            // that is absent, blank or over 63 bytes clears its own field.
            p.lang = shared_text(ctx, bounded_text(*c, "w:val", 63, true));
            set_rare(p, &CharRare::lang_bidi, shared_text(ctx, bounded_text(*c, "w:bidi", 63, true)));
            set_rare(p, &CharRare::lang_ea, shared_text(ctx, bounded_text(*c, "w:eastAsia", 63, true)));
        } else if (name == "w:rFonts") {
            read_fonts(ctx, p, *c);
        } else if (name == "w:eastAsianLayout") {
            set_rare(p, &CharRare::east_asian_layout, east_asian_layout(*c));
        } else if (name == "w14:ligatures") {
            // This test has to stand before the general "w14:" branch, which would otherwise take
            // the element as a text effect. The value sits in w14:val, so the `val` read above
            // does not serve.
            auto v = c->attr("w14:val");
            set_rare(p, &CharRare::ligatures,
                     v ? scribola_doc::props::Ligatures::from_ooxml(*v) : std::nullopt);
        } else if (name.starts_with("w14:")) {
            scribola_doc::wordart::TextEffects fx;
            // Each effect is an element of its own, so the record gathered so far is copied,
            // extended and stored again. Starting from a blank one would lose the effects of
            // earlier siblings.
            if (p.rare->text_effects)
                fx = *p.rare->text_effects;
            read_w14_effect(*c, ctx.scheme_colors, fx);
            // An empty record is stored as an empty box, so it compares equal to having no effects
            // and does not cause the group to be allocated.
            if (fx.is_empty())
                set_rare(p, &CharRare::text_effects, scribola_doc::Boxed<scribola_doc::wordart::TextEffects>{});
            else
                set_rare(p, &CharRare::text_effects, scribola_doc::Boxed<scribola_doc::wordart::TextEffects>(fx));
        }
    }
    // Runs in a row mostly set the same seldom-set fields: they share one group.
    if (!p.rare.shares(scribola_doc::Cow<CharRare>())) {
        // Only the latest group is remembered, so equal groups share storage when no different one
        // comes between them: A, A, B shares the first two, but A, B, A shares none. Runs with an
        // untouched group skip this step and do not displace the remembered one.
        if (ctx.last_rare == p.rare)
            p.rare = ctx.last_rare;
        else
            ctx.last_rare = p.rare;
    }
    return p;
}

} // namespace scribola_docx::read
