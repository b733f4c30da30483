// The Design tab: themes (fonts and accent colours), style sets, paragraph
// spacing presets, scaling the style sheet's font sizes, and the page
// background (watermark, page colour, page borders). These change settings,
// styles and sections, never the direct formatting of the text.
#include <algorithm>
#include <array>
#include <cmath>

#include "core_base/text.hpp"
#include "design/handlers.hpp"
#include "paragraphs/more_handlers.hpp"
#include "scribola_doc/border_style.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::design {

using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::CharProps;
using scribola_doc::props::Rgb;
using scribola_doc::styles::Style;

namespace {

// The first accent recolours the styles, and `theme` copies all six into the settings' colour list
// from slot 4 onwards.
struct ThemeDef {
    std::string_view name, heading, body;
    std::array<std::string_view, 6> accents;
};

constexpr ThemeDef THEMES[] = {
    {"Drevik", "Aptos Display", "Aptos", {"156082", "E97132", "196B24", "0F9ED5", "A02B93", "4EA72E"}},
    {"Studio", "Georgia", "Georgia", {"8C2F39", "C98B2E", "3E5C76", "6B8F71", "9A6FB0", "4A4A4A"}},
    {"Gallery", "Helvetica Neue", "Helvetica Neue", {"222222", "E63946", "457B9D", "1D3557", "A8DADC", "F4A261"}},
    {"Atelier", "Palatino", "Palatino", {"6D597A", "B56576", "E56B6F", "EAAC8B", "355070", "8E9AAF"}},
    {"Darkroom", "Futura", "Avenir Next", {"264653", "2A9D8F", "E9C46A", "F4A261", "E76F51", "5E548E"}},
    {"Sketchbook", "Gill Sans", "Gill Sans", {"588157", "3A5A40", "A3B18A", "DAD7CD", "344E41", "BC6C25"}},
};

// A malformed string gives a default `Rgb` instead of an error, so this suits the constants in
// this file. Colours that come from arguments go to `Rgb::parse` directly, where a failure can be
// noticed.
Rgb rgb(std::string_view hex) { return Rgb::parse(hex).value_or(Rgb{}); }

// The match ignores ASCII case, so "studio" finds "Studio". The pointer refers to the constant
// table and stays valid; it is null when no name matches.
const ThemeDef* theme_named(std::string_view name) {
    for (const ThemeDef& t : THEMES)
        if (core_base::text::ascii_lower(t.name) == core_base::text::ascii_lower(name))
            return &t;
    return nullptr;
}

CmdError string_required(std::string_view key) {
    return CmdError::bad_params("`" + std::string(key) + "` (string) is required");
}

// This is a prefix test with no upper bound, so "Heading9" passes too; `accent_styled` is the
// narrower test.
bool starts_heading(std::string_view id) { return id.size() >= 7 && id.substr(0, 7) == "Heading"; }
bool heading_like(std::string_view id) { return starts_heading(id) || id == "Title"; }

// Stores the font pair in the settings, makes the body font the document default and rewrites the
// fonts that styles name themselves. A style with no font of its own is skipped, so that it goes
// on inheriting.
void apply_theme_fonts(Session& s, const std::string& heading, const std::string& body) {
    auto& st = s.document.settings.mut();
    st.major_font = heading;
    st.minor_font = body;
    auto& sheet = s.document.styles.mut();
    sheet.default_chr.font = body;
    for (Style& style : sheet.styles) {
        if (!style.chr.font)
            continue;
        const std::string font = *style.chr.font;
        // With Futura and Avenir Next, "Heading2" becomes Futura whatever it had, and so does
        // another style set in "Aptos Display". A style already in Futura stays as it is, and any
        // other explicit font becomes Avenir Next.
        if (font == "Aptos Display" || heading_like(style.id))
            style.chr.font = heading;
        else if (font != heading)
            style.chr.font = body;
    }
    s.styles_changed = true;
}

// The exact length matters: "Heading1" to "Heading5" pass, while "Heading10" has nine characters
// and is refused before its digit is looked at.
bool accent_styled(std::string_view id) {
    if (id.size() == 8 && id.substr(0, 7) == "Heading" && id[7] >= '1' && id[7] <= '5')
        return true;
    return id == "IntenseQuote" || id == "IntenseEmphasis" || id == "IntenseReference";
}

// Recolours the text and the existing top and bottom borders of the accent styles, then records
// the colour in the settings, where `accent1` reads it back.
void apply_accent_color(Session& s, Rgb c, bool keep_white_heading1 = false) {
    auto& sheet = s.document.styles.mut();
    for (Style& style : sheet.styles) {
        if (!accent_styled(style.id))
            continue;
        // The flag spares the text colour alone. In the "shaded" set "Heading1" is white on an
        // accent background, and accent text would vanish into it; its borders are still
        // recoloured below.
        if (!(keep_white_heading1 && style.id == "Heading1"))
            style.chr.color = scribola_doc::props::TextColor::of(c);
        // No border is created here: a side that is absent stays absent, and left and right
        // borders keep their colour.
        if (style.para.borders) {
            if (style.para.borders->top)
                style.para.borders->top->color = c;
            if (style.para.borders->bottom)
                style.para.borders->bottom->color = c;
        }
    }
    auto& colors = s.document.settings.mut().theme_colors;
    // Slot 4 holds the first accent. A list too short to have that slot is left alone rather than
    // extended.
    if (colors.size() >= 5)
        colors[4] = c;
    s.styles_changed = true;
}

// The fallback colour serves documents whose colour list has fewer than five entries.
Rgb accent1(const Session& s) {
    const auto& colors = s.document.settings->theme_colors;
    return colors.size() >= 5 ? colors[4] : rgb("0F4761");
}

// Adjusts one style of a fresh built-in sheet. At most one branch applies to a style, and a set
// name that matches no branch leaves the style as built in.
void style_set_change(std::string_view set, Style& st, Rgb accent) {
    using scribola_doc::props::TextColor;
    if (set == "basic" && heading_like(st.id)) {
        st.chr.color = TextColor::of(rgb("262626"));
        st.chr.bold = true;
    } else if (set == "lines" && (st.id == "Title" || st.id == "Heading1")) {
        Border b;
        b.style = scribola_doc::props::BorderStyle::Single;
        b.width = 0.75f;
        b.space = 1;
        b.color = accent;
        // The whole border set is replaced, so any other sides the style had are dropped and the
        // bottom line remains alone.
        Borders only;
        only.bottom = b;
        st.para.borders = only;
    } else if (set == "shaded" && st.id == "Heading1") {
        // The white text set here depends on `style_set` passing `keep_white_heading1` for this
        // set, or the later recolouring would overwrite it.
        st.para.shading = accent;
        st.chr.color = TextColor::of(rgb("FFFFFF"));
    } else if (set == "casual" && heading_like(st.id)) {
        st.chr.italic = true;
    } else if (set == "centered" && heading_like(st.id)) {
        st.para.align = scribola_doc::props::Align::Center;
    } else if (set == "minimalist" && heading_like(st.id)) {
        st.chr.caps = true;
        st.chr.spacing = 1.0f;
        st.chr.color = TextColor::of(rgb("404040"));
    } else if (set == "title" && st.id == "Title") {
        st.chr.size = 36.0f;
    }
}

// Computes v + w * size, limits it to 1..1638 and rounds to the nearest half point. Size 11 with w
// = 1.1 gives 12.1, doubled 24.2, rounded 24, so 12 pt; size 11 with v = -20 gives -9, which is
// raised to 1 pt.
float scaled(float size, float v, float w) {
    const float next = std::clamp(v + w * size, 1.0f, 1638.0f);
    return std::round(2.0f * next) / 2.0f;
}

// A size that is not set stays unset, so the style keeps inheriting a size that is scaled
// elsewhere instead of gaining one of its own.
void scale_chr(CharProps& c, float v, float w) {
    if (c.size)
        c.size = scaled(*c.size, v, w);
    if (c.size_cs)
        c.size_cs = scaled(*c.size_cs, v, w);
}

} // namespace

namespace handlers {

// Both checks come before the first change, so an unknown name leaves the document as it was.
CmdResult theme(Session& s, const jsonkit::Value& args) {
    auto name = p::str(args, "name");
    if (!name)
        return core_base::err(string_required("name"));
    const ThemeDef* t = theme_named(*name);
    if (!t)
        return core_base::err(CmdError::bad_params("unknown theme `" + std::string(*name) + "`"));
    apply_theme_fonts(s, std::string(t->heading), std::string(t->body));
    apply_accent_color(s, rgb(t->accents[0]));
    auto& st = s.document.settings.mut();
    st.theme_name = std::string(t->name);
    // The second bound protects a short colour list: with seven entries, slots 4, 5 and 6 are
    // written and the remaining accents are skipped.
    for (std::size_t i = 0; i < 6 && 4 + i < st.theme_colors.size(); ++i)
        st.theme_colors[4 + i] = rgb(t->accents[i]);
    return sel_result(s);
}

CmdResult theme_fonts(Session& s, const jsonkit::Value& args) {
    auto heading = p::str(args, "heading");
    if (!heading)
        return core_base::err(string_required("heading"));
    // Without a `body` argument the heading font serves for both.
    const std::string body(p::str(args, "body").value_or(*heading));
    apply_theme_fonts(s, std::string(*heading), body);
    return sel_result(s);
}

// Looks names up in the same table as `theme`, but leaves the fonts alone.
CmdResult theme_colors(Session& s, const jsonkit::Value& args) {
    auto name = p::str(args, "name");
    if (!name)
        return core_base::err(string_required("name"));
    const ThemeDef* t = theme_named(*name);
    if (!t)
        return core_base::err(CmdError::bad_params("unknown colours `" + std::string(*name) + "`"));
    apply_accent_color(s, rgb(t->accents[0]));
    return sel_result(s);
}

// Every set is built from the built-in sheet, not from the current one, so sets replace each other
// instead of piling up: choosing "centered" after "casual" drops the italics. Document styles
// whose id is not in the built-in sheet keep their definition, apart from the font and accent
// passes at the end.
CmdResult style_set(Session& s, const jsonkit::Value& args) {
    auto name = p::str(args, "name");
    if (!name)
        return core_base::err(string_required("name"));
    const std::string set(*name);
    const Rgb a = accent1(s);
    scribola_doc::StyleSheet fresh = scribola_doc::StyleSheet::builtin();
    for (Style& st : fresh.styles)
        style_set_change(set, st, a);
    auto& sheet = s.document.styles.mut();
    for (Style& st : fresh.styles) {
        if (Style* own = sheet.get_mut(st.id)) {
            // Assigning the whole style would overwrite these three flags, which belong to the
            // document's own sheet, so they are saved first and put back.
            const bool builtin = own->builtin, locked = own->locked, dflt = own->default_;
            *own = st;
            own->builtin = builtin;
            own->locked = locked;
            own->default_ = dflt;
        } else {
            sheet.styles.push_back(st);
        }
    }
    // The copied styles bring the built-in fonts with them, so the document's current pair has to
    // be applied again. The names are copied because `apply_theme_fonts` writes to the same
    // settings fields.
    const std::string major = s.document.settings->major_font, minor = s.document.settings->minor_font;
    apply_theme_fonts(s, major, minor);
    apply_accent_color(s, a, set == "shaded");
    return sel_result(s);
}

// Changes the paragraph defaults of the style sheet, not the spacing that single styles set for
// themselves.
CmdResult paragraph_spacing(Session& s, const jsonkit::Value& args) {
    auto value = p::str(args, "value");
    if (!value)
        return core_base::err(string_required("value"));
    struct Preset {
        std::string_view name;
        float after, line;
    };
    static constexpr Preset PRESETS[] = {{"none", 0, 1.0f},    {"compact", 4, 1.0f},
                                         {"tight", 6, 1.15f},  {"open", 10, 1.15f},
                                         {"relaxed", 6, 1.5f}, {"double", 8, 2.0f}};
    // Starts as the fallback: "default", and any name not in the table, gives 8 pt after and 1.15
    // lines. "double" gives 8 pt and 2.0 lines.
    Preset chosen{"default", 8, 1.15f};
    for (const Preset& pr : PRESETS)
        if (pr.name == *value)
            chosen = pr;
    auto& dp = s.document.styles.mut().default_para;
    dp.space_before = 0.0f;
    dp.space_after = chosen.after;
    dp.line_spacing = scribola_doc::props::LineSpacing::multiple(chosen.line);
    s.styles_changed = true;
    return sel_result(s);
}

CmdResult scale_font_sizes(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* d = args.is_object() ? args.get("delta") : nullptr;
    const jsonkit::Value* pc = args.is_object() ? args.get("percent") : nullptr;
    // The finiteness test comes after narrowing to `float`, so that a number that fits a double
    // but becomes infinite as a float is refused too.
    auto finite32 = [](const jsonkit::Value* v) -> std::optional<float> {
        if (!v || !v->is_number())
            return std::nullopt;
        const float f = static_cast<float>(v->get_number().f64());
        return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
    };
    // A wrong type is reported before a wrong combination. Arguments that are not an object leave
    // both pointers null, pass this test and are caught by the next one.
    if ((d && !finite32(d)) || (pc && !finite32(pc)))
        return core_base::err(CmdError::bad_params("`delta` and `percent` must be numbers"));
    // The two comparisons are equal when both members are given or both are missing, and either
    // case is an error.
    if (!args.is_object() || (d != nullptr) == (pc != nullptr))
        return core_base::err(CmdError::bad_params("give exactly one of `delta` (points) or `percent`"));
    // These start as the identity. A delta changes `v` alone and a percentage changes `w` alone:
    // -50 gives w = 0.5, which turns 11 pt into 5.5 pt.
    float v = 0, w = 1;
    const CmdError range = CmdError::bad_params(
        "`delta` must be non-zero within ±1638 pt and `percent` non-zero within -99..1000");
    if (d) {
        v = *finite32(d);
        if (std::fabs(v) > 1638 || v == 0)
            return core_base::err(range);
    } else {
        const float pv = *finite32(pc);
        if (pv < -99 || pv > 1000 || pv == 0)
            return core_base::err(range);
        w = 1 + pv / 100.0f;
    }
    auto& sheet = s.document.styles.mut();
    // An unset default counts as 11 pt and is written out, so that text relying on it is scaled as
    // well. The second size is scaled if it is present.
    sheet.default_chr.size = scaled(sheet.default_chr.size.value_or(11.0f), v, w);
    if (sheet.default_chr.size_cs)
        sheet.default_chr.size_cs = scaled(*sheet.default_chr.size_cs, v, w);
    for (Style& st : sheet.styles) {
        scale_chr(st.chr, v, w);
        // Table styles hold further character properties for their parts and regions, which must
        // be scaled too or tables would fall out of proportion.
        if (st.table) {
            auto& t = *st.table;
            for (CharProps* c : {&t.header_chr, &t.band_chr, &t.first_col_chr, &t.total_chr,
                                 &t.last_col_chr, &t.col_band_chr})
                scale_chr(*c, v, w);
            for (auto& [part, fmt] : t.regions) {
                (void)part;
                scale_chr(fmt.chr, v, w);
            }
        }
    }
    s.styles_changed = true;
    return sel_result(s);
}

CmdResult watermark(Session& s, const jsonkit::Value& args) {
    auto& st = s.document.settings.mut();
    if (p::boolean(args, "remove") == true) {
        st.watermark.reset();
        return sel_result(s);
    }
    // Starts from the current watermark, so arguments that are left out keep their values; sending
    // just a colour keeps the text and the diagonal setting. A colour that cannot be parsed is
    // ignored.
    scribola_doc::Watermark w = st.watermark.value_or(scribola_doc::Watermark{});
    if (auto t = p::str(args, "text"))
        w.text = std::string(core_base::text::utf8_first(*t, 200));
    if (auto dg = p::boolean(args, "diagonal"))
        w.diagonal = *dg;
    if (auto c = p::str(args, "color"))
        if (auto parsed = Rgb::parse(*c))
            w.color = *parsed;
    st.watermark = w;
    return sel_result(s);
}

// A missing or unparsable colour clears the page colour, and the page picture is dropped in either
// case.
CmdResult page_color(Session& s, const jsonkit::Value& args) {
    auto& st = s.document.settings.mut();
    std::optional<Rgb> c;
    if (auto t = p::str(args, "color"))
        c = Rgb::parse(*t);
    st.page_color = c;
    st.page_picture.reset();
    return sel_result(s);
}

CmdResult page_borders(Session& s, const jsonkit::Value& args) {
    // Stays empty when the borders are to be removed, which the last loop carries out as a reset.
    std::optional<Borders> borders;
    auto any_visible = [](const Borders& b) {
        for (const auto* side : {&b.top, &b.left, &b.bottom, &b.right, &b.between, &b.inside_v})
            if (*side && (*side)->visible())
                return true;
        return false;
    };
    // `sides` takes precedence, and the simple arguments `width`, `color`, `style` and `kind` are
    // then not read. Sides of which none is visible count as removing the borders.
    if (args.is_object() && args.get("sides")) {
        SEVO_TRY(Borders b, para::border_sides(*args.get("sides"), 24, 24));
        if (any_visible(b))
            borders = b;
    } else {
        float width = 1;
        if (auto f = p::f32(args, "width"))
            width = *f;
        // The width is limited, not refused: 10 becomes 6 and 0 becomes 0.25.
        width = std::clamp(width, 0.25f, 6.0f);
        Border b;
        b.width = width;
        if (auto c = p::str(args, "color"))
            b.color = Rgb::parse(*c);
        b.style = scribola_doc::props::border_style_from_ooxml(p::str(args, "style").value_or("single"));
        b.space = 24;
        if (p::str(args, "kind") != "none") {
            Borders box;
            box.top = box.left = box.bottom = box.right = b;
            borders = box;
        }
    }
    // The keys are gathered before any section is edited, so the walk over `sections()` is
    // finished when changes begin, and an unknown `applyTo` returns without having changed a
    // section.
    std::vector<std::size_t> keys;
    const std::string apply(p::str(args, "applyTo").value_or("section"));
    if (apply == "document") {
        for (const auto& [end, props] : s.document.sections()) {
            (void)props;
            keys.push_back(end);
        }
    } else if (apply == "section") {
        const auto& f = s.selection.focus;
        keys.push_back(f.path.empty() ? 0 : f.path[0]);
    } else {
        return core_base::err(CmdError::bad_params("unknown `applyTo` `" + apply + "`"));
    }
    for (std::size_t k : keys) {
        auto& sect = s.document.section_mut(k);
        if (borders) {
            // Existing page border settings are the starting point, so whatever they hold besides
            // the borders themselves is kept.
            scribola_doc::section::PageBorders pb = sect.page_borders.value_or(scribola_doc::section::PageBorders{});
            pb.borders = *borders;
            sect.page_borders = pb;
        } else {
            sect.page_borders.reset();
        }
    }
    return sel_result(s);
}

CmdResult set_default(Session& s, const jsonkit::Value&) {
    s.last_error = "These settings will be used for new documents.";
    return sel_result(s);
}

// Returns the names in table order as a plain array; `theme` and `theme_colors` accept each of
// them.
CmdResult themes(Session&, const jsonkit::Value&) {
    jsonkit::Array out;
    for (const ThemeDef& t : THEMES)
        out.push_back(jsonkit::Value(std::string(t.name)));
    return jsonkit::Value(std::move(out));
}

} // namespace handlers

} // namespace scribola_engine::cmd::design
