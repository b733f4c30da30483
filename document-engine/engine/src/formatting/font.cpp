// The character formatting commands of the Font group: on/off effects, font,
// size and its steps, colours, highlight, shading, spacing, scale, position,
// character styles, whole property records, clearing, and the font dialog.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core_base/text.hpp"
#include "formatting/handlers.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_fonts/word.hpp"

namespace scribola_engine::cmd::handlers {

using scribola_doc::Pos;
using scribola_doc::props::Border;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::CharProps;
using scribola_doc::props::Highlight;
using scribola_doc::props::Rgb;
using scribola_doc::props::TextColor;
using scribola_doc::props::Underline;
using scribola_doc::props::VertAlign;
using scribola_doc::resolve::ResolvedChar;
using core_base::text::ascii_iequal;

namespace {

// Sizes are in points. format_size rejects anything outside these limits, while apply_size clamps
// to them.
constexpr float MIN_FONT_SIZE = 1.0f, MAX_FONT_SIZE = 1638.0f;
// Must stay in ascending order: grown takes the first entry above a size and shrunk the last entry
// below it, so an entry out of place would make a step skip or go the wrong way.
constexpr std::array<float, 17> SIZE_STEPS = {8,  9,  10, 10.5f, 11, 12, 14, 16, 18,
                                              20, 22, 24, 26,    28, 36, 48, 72};
// Counted in bytes, as std::string_view::size gives them, so a name in a non-Latin script reaches
// the limit with fewer characters.
constexpr std::size_t FONT_NAME_MAX = 128;

struct HighlightName {
    std::string_view first, display;
};
// In the order of the stored highlight values (index 0 is no highlight).
constexpr std::array<HighlightName, 17> HIGHLIGHT_NAMES = {{
    {"none", "No Color"},
    {"yellow", "Yellow"},
    {"green", "Bright Green"},
    {"cyan", "Turquoise"},
    {"magenta", "Pink"},
    {"blue", "Blue"},
    {"red", "Red"},
    {"darkBlue", "Dark Blue"},
    {"darkCyan", "Teal"},
    {"darkGreen", "Green"},
    {"darkMagenta", "Violet"},
    {"darkRed", "Dark Red"},
    {"darkYellow", "Dark Yellow"},
    {"darkGray", "Gray-50%"},
    {"lightGray", "Gray-25%"},
    {"black", "Black"},
    {"white", "White"},
}};

// Makes spellings of a display name comparable: "Gray-50%" and "gray 50" both end up as gray50
// once case is ignored.
std::string without_separators(std::string_view t) {
    std::string out;
    for (char c : t)
        if (c != '-' && c != ' ' && c != '%')
            out += c;
    return out;
}

// The first name, then the display name without separators, then the index.
std::optional<Highlight> parse_highlight(std::string_view text) {
    // Only the display name is compared without separators; the first name and the index must
    // match the text as given. "dark-blue" is still found, through the display name "Dark Blue".
    const std::string bare = without_separators(text);
    // Each entry is tried in all three forms before the next one, so the lowest index wins where
    // names collide. "Green" gives index 2 through its first name, before the display name of
    // index 9 is reached; that one answers to "darkGreen" or "9".
    for (std::size_t i = 0; i < HIGHLIGHT_NAMES.size(); ++i) {
        // The position in the table becomes the enum value below, so entries can't be reordered or
        // inserted without changing what is stored.
        const auto& n = HIGHLIGHT_NAMES[i];
        if (ascii_iequal(text, n.first) || ascii_iequal(bare, without_separators(n.display)) ||
            text == std::to_string(i))
            return static_cast<Highlight>(i);
    }
    return std::nullopt;
}

// Takes a plain function pointer, so the tests passed in can't capture anything. With no runs at
// all, std::all_of is true and the toggle comes out as off.
bool all_on(const Session& s, bool (*on)(const ResolvedChar&)) {
    const auto runs = format::resolved_runs(s);
    return std::all_of(runs.begin(), runs.end(), on);
}

// "value" when it is a boolean, else on unless the whole target already is.
bool toggle_value(const Session& s, const jsonkit::Value& args, bool (*on)(const ResolvedChar&)) {
    if (auto v = p::boolean(args, "value"))
        return *v;
    return !all_on(s, on);
}

using Setter = void (*)(CharProps&, bool);

// The new state is settled once, before anything is changed, and then written alike to every
// record. A target that is partly bold therefore becomes bold throughout, and only a second call
// turns it off.
CmdResult on_off(Session& s, const jsonkit::Value& args, bool (*on)(const ResolvedChar&), Setter set) {
    const bool v = toggle_value(s, args, on);
    return format::apply(s, [v, set](CharProps& c) { set(c, v); });
}

// "value" decides first: false removes the underline even when a style is given, and true uses the
// style or else a single line. A style without "value" is set, not toggled. With neither, any kind
// of underline on the whole target counts as on, so a fully double-underlined text goes to none.
CmdResult underline_with(Session& s, const jsonkit::Value& args) {
    std::optional<Underline> style;
    if (auto st = p::str(args, "style"))
        style = scribola_doc::props::underline_from_ooxml(*st);
    Underline u;
    if (auto v = p::boolean(args, "value"))
        u = *v ? style.value_or(Underline::Single) : Underline::None;
    else if (style)
        u = *style;
    else
        u = all_on(s, [](const ResolvedChar& r) { return r.underline != Underline::None; })
                ? Underline::None
                : Underline::Single;
    return format::apply(s, [u](CharProps& c) { c.underline = u; });
}

// Writes the complex-script size together with the plain one so the two stay equal. The clamp
// catches what the step commands produce at the ends: shrinking 1 by one point gives 0, which
// becomes 1 again.
CmdResult apply_size(Session& s, float size) {
    size = std::clamp(size, MIN_FONT_SIZE, MAX_FONT_SIZE);
    return format::apply(s, [size](CharProps& c) { c.size = c.size_cs = size; });
}

// The size of the first run of the target.
float first_size(const Session& s, float fallback) {
    const auto runs = format::resolved_runs(s);
    return runs.empty() ? fallback : runs.front().size;
}

// Next larger step, or the next multiple of ten past the table: 11 gives 12, 72 gives 80 and 75
// also gives 80. The margin of 0.01 keeps a size that is a step but for rounding from growing to
// that same step.
float grown(float s) {
    for (float step : SIZE_STEPS)
        if (step > s + 0.01f)
            return step;
    return static_cast<float>((std::floor(s / 10.0) + 1) * 10);
}

// Next smaller step. Above the table it drops straight to the last step, so 100 gives 72, not 90.
// At 8 or below no step qualifies and the result is the minimum, 1.
float shrunk(float s) {
    float out = MIN_FONT_SIZE;
    for (float step : SIZE_STEPS)
        if (step < s - 0.01f)
            out = step;
    return out;
}

// Writes `out` only on success. The null value returned then is just a success marker for
// SEVO_CHECK in the callers, which read the colour from `out`.
CmdResult colour_arg(const jsonkit::Value& args, TextColor& out) {
    SEVO_TRY(auto text, p::req_str(args, "color"));
    auto c = TextColor::parse(text);
    if (!c)
        return core_base::err(CmdError::bad_params("color must be RRGGBB or auto"));
    out = *c;
    return jsonkit::Value();
}

// Shared by spacing, scale and position. A number outside the limits is pulled to the nearer one
// instead of being refused: a scale of 700 is applied as 600.
CmdResult clamped_value(Session& s, const jsonkit::Value& args, std::string_view key, float lo,
                        float hi, void (*set)(CharProps&, float)) {
    SEVO_TRY(float v, p::req_f32(args, key));
    v = std::clamp(v, lo, hi);
    return format::apply(s, [v, set](CharProps& c) { set(c, v); });
}

// Whether a run from `from` to `to` overlaps the byte range [a, b).
bool overlaps(std::size_t from, std::size_t to, std::size_t a, std::size_t b) {
    // Ranges that merely touch don't overlap: a run 0 to 5 is outside [5, 9). An empty range
    // counts only strictly inside a run, so [3, 3) overlaps that run but [5, 5) doesn't.
    return from < b && to > a;
}

// The new highlight of a toggle: none when every examined run or mark already
// shows the remembered colour, else that colour.
Highlight toggled_highlight(const Session& s, Highlight c) {
    // The comparison is made on colours, because the resolved properties hold a highlight as a
    // colour and not as the enum value.
    const auto want = scribola_doc::props::highlight_rgb(c);
    const auto& sheet = *s.document.styles;
    // Counts what was looked at. Without it, `every` would stay true for a target with nothing in
    // it, and each fallback below depends on it being zero.
    std::size_t examined = 0;
    bool every = true;
    auto look = [&](const scribola_doc::Paragraph& p, const CharProps& props) {
        ++examined;
        // Resolves the properties within the paragraph's style first, so the highlight compared is
        // the effective one and not just what the run itself stores.
        if (sheet.resolve_char_in(p.props.style, nullptr, props).highlight != want)
            every = false;
    };
    // Runs store only their length, so the start of each one is found by adding up the lengths
    // before it.
    auto runs_in = [&](const scribola_doc::Paragraph& p, std::size_t a, std::size_t b) {
        std::size_t at = 0;
        for (const auto& r : p.runs) {
            if (overlaps(at, at + r.len, a, b))
                look(p, r.props);
            at += r.len;
        }
    };
    // Segments are tried first; the selection or word and then the resolved runs are used only
    // while nothing has been examined.
    if (auto segs = format::segment_ranges(s)) {
        for (const auto& [a, b] : *segs) {
            const auto* p = s.document.para_at(a);
            if (!p)
                continue;
            runs_in(*p, a.off, b.off);
            // The paragraph mark joins in when the segment is empty or covers the whole text. In a
            // 10-byte paragraph, 0 to 10 includes the mark and 2 to 10 doesn't.
            if (a.off == b.off || (a.off == 0 && b.off == p->text.size()))
                look(*p, p->mark);
        }
    }
    // Reached without segments, or when none of them had a run or mark to look at. A text box
    // takes precedence over the selection, the same order as in reset_target.
    if (examined == 0) {
        auto range = format::text_box_range(s);
        if (!range)
            range = format::selection_or_word(s);
        if (range) {
            format::for_each_piece(s, *range,
                                   [&](const scribola_doc::Paragraph& p, std::size_t from,
                                       std::size_t to, bool first) {
                                       runs_in(p, from, to);
                                       // A piece must reach the paragraph's end for its mark to
                                       // count, and one flagged as first must also start at 0. A
                                       // selection from the middle of one paragraph to the end of
                                       // the next thus checks only the second mark.
                                       if (to == p.text.size() && (!first || from == 0))
                                           look(p, p.mark);
                                       return true;
                                   });
        }
    }
    // Last resort when no text range gave anything, relying on the already resolved runs that the
    // other toggles use.
    if (examined == 0) {
        for (const auto& r : format::resolved_runs(s)) {
            ++examined;
            if (r.highlight != want)
                every = false;
        }
    }
    // The highlight is removed only if something was examined and all of it matched; one differing
    // run is enough to apply the colour to everything.
    return every && examined > 0 ? Highlight::None : c;
}

// An empty result means there is no text to act on, and the two clearing commands then work on the
// pending typing properties.
std::optional<format::Range> reset_target(const Session& s) {
    if (auto r = format::text_box_range(s))
        return r;
    return format::selection_or_word(s);
}

// An East Asian face of that name when one is installed; only its name is kept.
bool names_east_asian_face(std::string_view name) {
    // The lookup can answer with a substitute. Its script says nothing about the name asked for,
    // so a substituted face counts as no.
    const auto r = scribola_fonts::word::resolve(name, false, false);
    return !r.substituted && r.face.get() && r.face->is_east_asian();
}

} // namespace

// ---- on/off effects ----

CmdResult format_bold(Session& s, const jsonkit::Value& args) {
    // The toggle looks at `bold` alone but writes the complex-script flag too, keeping both in
    // step. Off is stored as an explicit false, not as unset.
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.bold; },
        [](CharProps& c, bool v) { c.bold = c.bold_cs = v; });
}
CmdResult format_italic(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.italic; },
        [](CharProps& c, bool v) { c.italic = c.italic_cs = v; });
}
CmdResult format_strikethrough(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.strike; },
        [](CharProps& c, bool v) { c.strike = v; });
}
CmdResult format_double_strikethrough(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.double_strike; },
        [](CharProps& c, bool v) { c.rare.mut().double_strike = v; });
}
CmdResult format_border(Session& s, const jsonkit::Value& args) {
    // Switching off calls mut() only if a border is present, so records without one don't have
    // their rare part touched.
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.border.has_value(); },
        [](CharProps& c, bool v) {
            if (v)
                c.rare.mut().border = Border{BorderStyle::Single, 0.5f, std::nullopt, 0};
            else if (c.rare->border)
                c.rare.mut().border.reset();
        });
}
CmdResult format_subscript(Session& s, const jsonkit::Value& args) {
    // Subscript and superscript share the one vert_align field, so turning either on replaces the
    // other, and turning either off writes Baseline.
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.vert_align == VertAlign::Subscript; },
        [](CharProps& c, bool v) {
            c.vert_align = v ? VertAlign::Subscript : VertAlign::Baseline;
        });
}
CmdResult format_superscript(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.vert_align == VertAlign::Superscript; },
        [](CharProps& c, bool v) {
            c.vert_align = v ? VertAlign::Superscript : VertAlign::Baseline;
        });
}
CmdResult format_all_caps(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.caps; },
        [](CharProps& c, bool v) { c.caps = v; });
}
CmdResult format_small_caps(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.small_caps; },
        [](CharProps& c, bool v) { c.small_caps = v; });
}
CmdResult format_hidden(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.hidden; },
        [](CharProps& c, bool v) { c.hidden = v; });
}
CmdResult format_outline(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.outline; },
        [](CharProps& c, bool v) { c.rare.mut().outline = v; });
}
CmdResult format_shadow(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.shadow; },
        [](CharProps& c, bool v) { c.rare.mut().shadow = v; });
}
CmdResult format_emboss(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.emboss; },
        [](CharProps& c, bool v) { c.rare.mut().emboss = v; });
}
CmdResult format_engrave(Session& s, const jsonkit::Value& args) {
    return on_off(
        s, args, [](const ResolvedChar& r) { return r.engrave; },
        [](CharProps& c, bool v) { c.rare.mut().engrave = v; });
}

// ---- underline ----

CmdResult format_underline(Session& s, const jsonkit::Value& args) {
    return underline_with(s, args);
}
CmdResult format_double_underline(Session& s, const jsonkit::Value&) {
    // The caller's arguments are ignored. A style without "value" makes underline_with set it, so
    // repeating the command keeps the double underline.
    return underline_with(s, jsonkit::Value(jsonkit::Object{{"style", "double"}}));
}
CmdResult format_word_underline(Session& s, const jsonkit::Value&) {
    return underline_with(s, jsonkit::Value(jsonkit::Object{{"style", "words"}}));
}

// ---- font and size ----

CmdResult format_font(Session& s, const jsonkit::Value& args) {
    // Each stays empty unless its key was given, which is how the setter below knows which fonts
    // to leave alone.
    std::optional<std::string> latin, east_asian;
    for (std::string_view key : {"name", "eastAsia"}) {
        const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
        if (!v)
            continue;
        // A value that isn't a string becomes empty text here, so one check below refuses wrong
        // types, blank names and overlong ones. A missing key was skipped before that and is no
        // error.
        const std::string_view text = v->is_string()
                                          ? core_base::text::trim_white_space(v->get_string())
                                          : std::string_view();
        if (text.empty() || text.size() > FONT_NAME_MAX)
            return core_base::err(CmdError::bad_params("bad font name `" + std::string(key) + "`"));
        (key == "name" ? latin : east_asian) = std::string(text);
    }
    if (!latin && !east_asian)
        return core_base::err(CmdError::bad_params("`name` or `eastAsia` (string) is required"));
    // Given only "name", a font that is itself East Asian is also used for East Asian text. An
    // explicit "eastAsia" is kept as given.
    if (latin && !east_asian && names_east_asian_face(*latin))
        east_asian = latin;
    // The setter borrows the local names by reference, so it is valid only while this call runs. A
    // Latin name also goes to the complex-script font.
    return format::apply(s, [&latin, &east_asian](CharProps& c) {
        if (latin)
            c.font = c.rare.mut().font_cs = *latin;
        if (east_asian)
            c.rare.mut().font_ea = *east_asian;
    });
}

CmdResult format_size(Session& s, const jsonkit::Value& args) {
    // A size typed by the user is refused when out of range, then rounded: 11.3 doubles to 22.6,
    // rounds to 23 and is applied as 11.5.
    SEVO_TRY(float size, p::req_f32(args, "size"));
    if (size < MIN_FONT_SIZE || size > MAX_FONT_SIZE)
        return core_base::err(CmdError::bad_params("size must be between 1 and 1638"));
    // Font sizes go in half points.
    return apply_size(s, static_cast<float>(std::round(static_cast<double>(size) * 2) / 2));
}

CmdResult format_grow_font(Session& s, const jsonkit::Value&) {
    return apply_size(s, grown(first_size(s, 12)));
}
CmdResult format_shrink_font(Session& s, const jsonkit::Value&) {
    return apply_size(s, shrunk(first_size(s, 12)));
}
CmdResult format_grow_font1(Session& s, const jsonkit::Value&) {
    // Adds one point regardless of the step table, so 11.5 gives 12.5 where format_grow_font gives
    // 12.
    return apply_size(s, first_size(s, 12) + 1);
}
CmdResult format_shrink_font1(Session& s, const jsonkit::Value&) {
    return apply_size(s, first_size(s, 12) - 1);
}

// ---- colours ----

CmdResult format_color(Session& s, const jsonkit::Value& args) {
    TextColor c;
    SEVO_CHECK(colour_arg(args, c));
    return format::apply(s, [c](CharProps& p) { p.color = c; });
}

CmdResult format_underline_color(Session& s, const jsonkit::Value& args) {
    TextColor c;
    SEVO_CHECK(colour_arg(args, c));
    // Automatic is stored as no underline colour at all, and a record that has none is left alone.
    return format::apply(s, [c](CharProps& p) {
        if (!c.is_auto)
            p.rare.mut().underline_color = c.rgb;
        else if (p.rare->underline_color)
            p.rare.mut().underline_color.reset();
    });
}

CmdResult format_shading(Session& s, const jsonkit::Value& args) {
    std::optional<Rgb> fill;
    // Without a "color", `fill` stays empty and the shading is removed.
    if (auto text = p::str(args, "color"))
        fill = Rgb::parse(*text);
    return format::apply(s, [fill](CharProps& p) { p.shading = fill; });
}

CmdResult format_highlight(Session& s, const jsonkit::Value& args) {
    Highlight chosen;
    // A given colour is set outright and never toggled; only a call without "color" goes on to the
    // toggle below.
    if (const jsonkit::Value* v = args.is_object() ? args.get("color") : nullptr) {
        if (!v->is_string())
            return core_base::err(CmdError::bad_params("`color` (string) is required"));
        auto h = parse_highlight(v->get_string());
        if (!h)
            return core_base::err(
                CmdError::bad_params("unknown highlight colour `" + v->get_string() + "`"));
        chosen = *h;
        // The colour is remembered only after it was applied, so a failed command doesn't change
        // what the next toggle uses.
        SEVO_TRY(auto result, format::apply(s, [chosen](CharProps& p) { p.highlight = chosen; }));
        s.remembered_highlight = chosen;
        return result;
    }
    // The toggle leaves the remembered colour as it is. With yellow remembered, a fully yellow
    // text loses its highlight, and the next call brings yellow back.
    const Highlight c = s.remembered_highlight;
    chosen = toggled_highlight(s, c);
    return format::apply(s, [chosen](CharProps& p) { p.highlight = chosen; });
}

// ---- spacing, scale, position ----

CmdResult format_spacing(Session& s, const jsonkit::Value& args) {
    return clamped_value(s, args, "points", -100, 100,
                         [](CharProps& c, float v) { c.spacing = v; });
}
CmdResult format_scale(Session& s, const jsonkit::Value& args) {
    return clamped_value(s, args, "percent", 1, 600,
                         [](CharProps& c, float v) { c.rare.mut().scale = v; });
}
CmdResult format_position(Session& s, const jsonkit::Value& args) {
    return clamped_value(s, args, "points", -1584, 1584,
                         [](CharProps& c, float v) { c.position = v; });
}

// ---- styles and whole records ----

CmdResult format_char_style(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto name, p::req_str(args, "style"));
    const auto& sheet = *s.document.styles;
    const auto* style = sheet.find(name);
    if (!style)
        return core_base::err(CmdError::bad_params("no style `" + std::string(name) + "`"));
    // Runs refer to a style by id, not by the name looked up. The id is copied so that the setter
    // doesn't depend on a pointer into the style sheet.
    std::string id = style->id;
    return format::apply(s, [id = std::move(id)](CharProps& c) { c.style = id; });
}

CmdResult format_set(Session& s, const jsonkit::Value& args) {
    static const jsonkit::Value null_value;
    const jsonkit::Value* v = args.is_object() ? args.get("props") : nullptr;
    // A missing "props" is passed on as null, leaving it to the reader to accept or refuse it.
    auto read = char_props_arg(v ? *v : null_value);
    if (!read)
        return core_base::err(CmdError::bad_params(read.error()));
    CharProps props = std::move(read).value();
    // Complex-script fields that were not given follow their plain counterparts: bold alone sets
    // both, while an explicit bold_cs is kept. If neither was given, both stay unset.
    if (!props.size_cs)
        props.size_cs = props.size;
    if (!props.bold_cs)
        props.bold_cs = props.bold;
    if (!props.italic_cs)
        props.italic_cs = props.italic;
    return format::apply(s, [&props](CharProps& c) { c.overlay(props); });
}

// ---- clearing ----

CmdResult format_reset_char(Session& s, const jsonkit::Value&) {
    const auto target = reset_target(s);
    if (!target) {
        // With no text to reset, an empty record replaces the pending typing properties.
        s.pending_typing_props = CharProps{};
        return sel_result(s);
    }
    SEVO_CHECK(s.document.format_range(target->first, target->second, [](CharProps& c) {
        // The character style has to be saved before the record is overwritten, since this command
        // drops direct formatting but keeps the style. format_clear doesn't put it back.
        auto style = c.style;
        c = c.cleared();
        c.style = std::move(style);
    }));
    return sel_result(s);
}

CmdResult format_clear(Session& s, const jsonkit::Value&) {
    const auto target = reset_target(s);
    // Replaces the whole paragraph record, including its style reference, and not only the direct
    // settings.
    auto empty_para = [](scribola_doc::props::ParaProps& p) { p = {}; };
    if (!target) {
        s.pending_typing_props = CharProps{};
        const Pos focus = s.selection.focus;
        SEVO_CHECK(s.document.format_paragraphs(focus, focus, empty_para));
        return sel_result(s);
    }
    SEVO_CHECK(s.document.format_range(target->first, target->second,
                                      [](CharProps& c) { c = c.cleared(); }));
    // Works on paragraphs, so clearing a single word also resets the properties of the paragraph
    // around it.
    SEVO_CHECK(s.document.format_paragraphs(target->first, target->second, empty_para));
    return sel_result(s);
}

CmdResult format_font_dialog(Session& s, const jsonkit::Value&) {
    // Changes no formatting itself; it only queues a request for the interface to open the dialog.
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "font"}}));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::handlers
