// WordArt and text effects: a floating text box whose text wears a fill,
// outline, shadow, glow and reflection, and may be bent along a preset text
// warp; the same effects on any selected text.
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "objects/handlers.hpp"
#include "scribola_doc/wordart_styles.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/effect_args.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/shape.hpp"
#include "core_base/text.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::props::Rgb;
namespace wa = scribola_doc::wordart;

namespace wordart_cmds {

using EffectsChange = effect_args::TextEffectsChange;

// One part of the effects given as none (removed), or given with a value.
template <class T> effect_args::GivenPart<T> removed() {
    // Two optionals are nested here: the outer says that the part was mentioned, the inner holds
    // its value. in_place is needed to fill the outer one; a bare nullopt would leave it empty,
    // which means "not mentioned" and not "remove".
    return effect_args::GivenPart<T>(std::in_place, std::nullopt);
}
template <class T> effect_args::GivenPart<T> given(T v) {
    return effect_args::GivenPart<T>(std::in_place, std::move(v));
}

// A number that is absent, of the wrong type or too large for a float comes back empty, which lets
// each caller supply its own default.
std::optional<float> finite(const jsonkit::Value* v) {
    const auto* n = v ? v->as_number() : nullptr;
    if (!n)
        return std::nullopt;
    const float f = float(n->f64());
    return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
}

// A missing value, one that isn't a string and one that can't be parsed all look alike here; the
// callers decide whether that is an error, a default or something to skip.
std::optional<Rgb> colour(const jsonkit::Value* v) {
    return v && v->as_string() ? Rgb::parse(*v->as_string()) : std::nullopt;
}

// Ignores case, so "None" matches too. The length test spares copying longer strings, and the cast
// is needed because tolower is undefined for negative char values.
bool is_none(const jsonkit::Value& v) {
    const auto* t = v.as_string();
    if (!t || t->size() != 4)
        return false;
    std::string low(*t);
    for (char& c : low)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low == "none";
}

// The fifth theme colour, or a fixed one when the theme lists fewer than five and the index would
// run past the end.
Rgb accent1(const scribola_doc::Document& d) {
    return d.settings->theme_colors.size() >= 5 ? d.settings->theme_colors[4] : Rgb{0x15, 0x60, 0x82};
}

// Turns the arguments into a change that names only the parts they mention, so the other effects
// of the text can be kept when it is merged. A part of the wrong type is an error, while most
// wrong members inside an object fall back to a default.
core_base::Result<EffectsChange, CmdError> read_change(const Session& s, const jsonkit::Value& args) {
    EffectsChange c;
    if (!args.is_object())
        return c;
    if (const auto* st = args.get("style"); st && st->as_string()) {
        c.style = wa::art_style(*st->as_string(), s.document.settings->theme_colors);
        if (!c.style)
            return core_base::err(CmdError::bad_params("unknown WordArt style `" + *st->as_string() + "`"));
    }
    if (const auto* cl = args.get("clear"))
        c.clear = cl->as_bool() && *cl->as_bool();
    if (const auto* f = args.get("fill")) {
        const CmdError bad = CmdError::bad_params("`fill`: a colour, \"none\", an object or null");
        if (f->is_null()) {
            // Null and "none" differ: null takes the fill setting away, while "none" stores an
            // explicit fill that paints nothing.
            c.fill = removed<wa::TextFill>();
        } else if (f->as_string() && *f->as_string() == "none") {
            c.fill = given<wa::TextFill>(wa::TextFill{wa::NoTextFill{}});
        } else if (f->as_string()) {
            const auto col = Rgb::parse(*f->as_string());
            if (!col)
                return core_base::err(bad);
            c.fill = given<wa::TextFill>(wa::TextFill{wa::SolidTextFill{*col, 0}});
        } else if (f->is_object()) {
            if (const auto* g = f->get("gradient"); g && g->as_array()) {
                std::vector<Rgb> cols;
                for (const auto& e : *g->as_array()) {
                    // Ten usable colours at most. Entries that can't be parsed are skipped and
                    // don't count towards the ten.
                    if (cols.size() >= 10)
                        break;
                    if (const auto col = colour(&e))
                        cols.push_back(*col);
                }
                if (cols.empty()) {
                    c.fill = removed<wa::TextFill>();
                } else {
                    wa::GradientTextFill grad;
                    // Spreads the colours evenly from 0 to 100: three give a divisor of 2 and
                    // stops at 0, 50 and 100. A single colour would give a divisor of 0, so 1 is
                    // used and its stop lies at 0.
                    const float div = cols.size() > 1 ? float(cols.size() - 1) : 1.0f;
                    for (std::size_t i = 0; i < cols.size(); ++i)
                        grad.stops.push_back({float(i) * 100 / div, cols[i], 0});
                    grad.angle = finite(f->get("angle")).value_or(90);
                    c.fill = given<wa::TextFill>(wa::TextFill{std::move(grad)});
                }
            } else {
                // Without a gradient the object must hold a colour that can be parsed, as a
                // transparency alone says nothing about what to paint.
                const auto col = colour(f->get("color"));
                if (!col)
                    return core_base::err(bad);
                c.fill = given<wa::TextFill>(
                    wa::TextFill{wa::SolidTextFill{*col, finite(f->get("transparency")).value_or(0)}});
            }
        } else {
            return core_base::err(bad);
        }
    }
    if (const auto* o = args.get("outline")) {
        if (o->is_null()) {
            c.outline = removed<wa::TextOutline>();
        } else if (is_none(*o)) {
            // An outline without a colour is stored as a setting of its own, unlike null above,
            // which removes the setting.
            c.outline = given<wa::TextOutline>({std::nullopt, 0.75f, 0});
        } else if (o->as_string()) {
            const auto col = Rgb::parse(*o->as_string());
            if (!col)
                return core_base::err(CmdError::bad_params("`outline`: a colour"));
            c.outline = given<wa::TextOutline>({*col, 0.75f, 0});
        } else if (o->is_object()) {
            wa::TextOutline out{Rgb{0, 0, 0}, 0.75f, 0};
            // A colour of null or "none" makes an outline without colour. One that is missing or
            // can't be parsed keeps the black set above.
            if (const auto* cv = o->get("color"); cv && (cv->is_null() || is_none(*cv)))
                out.color.reset();
            else if (const auto col = colour(cv))
                out.color = *col;
            out.width = finite(o->get("width")).value_or(0.75f);
            out.transparency = finite(o->get("transparency")).value_or(0);
            c.outline = given<wa::TextOutline>(out);
        } else {
            return core_base::err(CmdError::bad_params("`outline`: a colour, \"none\", an object or null"));
        }
    }
    if (const auto* sh = args.get("shadow")) {
        // Worked out before the boolean branch below, which can then take any boolean as true.
        const bool off = sh->is_null() || (sh->as_bool() && !*sh->as_bool()) || is_none(*sh);
        if (off) {
            c.shadow = removed<wa::Shadow>();
        } else if (sh->as_bool()) {
            c.shadow = given<wa::Shadow>(wa::Shadow{});
        } else if (sh->as_string()) {
            const auto pre = wa::Shadow::preset(*sh->as_string());
            if (!pre)
                return core_base::err(CmdError::bad_params("unknown shadow preset `" + *sh->as_string() + "`"));
            c.shadow = given<wa::Shadow>(*pre);
        } else if (sh->is_object()) {
            // The preset, or the default shadow if none is named, is the base; the members read
            // after it override one value each and keep the base's value when they are missing.
            wa::Shadow base;
            if (const auto* pn = sh->get("preset"); pn && pn->as_string()) {
                const auto pre = wa::Shadow::preset(*pn->as_string());
                if (!pre)
                    return core_base::err(CmdError::bad_params("unknown shadow preset `" + *pn->as_string() + "`"));
                base = *pre;
            }
            if (const auto col = colour(sh->get("color")))
                base.color = *col;
            base.transparency = std::clamp(finite(sh->get("transparency")).value_or(base.transparency), 0.0f, 100.0f);
            base.blur = std::clamp(finite(sh->get("blur")).value_or(base.blur), 0.0f, 100.0f);
            base.distance = std::clamp(finite(sh->get("distance")).value_or(base.distance), 0.0f, 200.0f);
            // Clamped first, then brought between 0 and 360: 450 gives 90, and -90 gives 270 once
            // 360 is added.
            float a = std::clamp(finite(sh->get("angle")).value_or(base.angle), -1e6f, 1e6f);
            a = std::fmod(a, 360.0f);
            if (a < 0)
                a += 360;
            // Adding 360 to a tiny negative number can round to 360 itself, which is turned into
            // 0.
            if (!(a < 360))
                a = 0;
            base.angle = a;
            c.shadow = given<wa::Shadow>(base);
        } else {
            return core_base::err(CmdError::bad_params("`shadow`: a preset name, an object or null"));
        }
    }
    if (const auto* g = args.get("glow")) {
        const CmdError bad = CmdError::bad_params("`glow`: a size in points, an object or null");
        if (g->is_null() || is_none(*g)) {
            c.glow = removed<wa::Glow>();
        } else if (g->as_number()) {
            const float size = std::clamp(finite(g).value_or(0), 0.0f, 150.0f);
            // A glow of size 0 would show nothing, so it is stored as a removal. A negative number
            // ends up here too, since it is clamped to 0.
            c.glow = size > 0 ? given<wa::Glow>({accent1(s.document), size, 60}) : removed<wa::Glow>();
        } else if (g->is_object()) {
            const float size = std::clamp(finite(g->get("size")).value_or(5), 0.0f, 150.0f);
            const float tr = std::clamp(finite(g->get("transparency")).value_or(60), 0.0f, 100.0f);
            // The accent colour stands in when the colour is missing or can't be parsed.
            const Rgb col = colour(g->get("color")).value_or(accent1(s.document));
            c.glow = size > 0 ? given<wa::Glow>({col, size, tr}) : removed<wa::Glow>();
        } else {
            return core_base::err(bad);
        }
    }
    if (const auto* r = args.get("reflection")) {
        const bool off = r->is_null() || (r->as_bool() && !*r->as_bool()) || is_none(*r);
        if (off) {
            c.reflection = removed<wa::Reflection>();
        } else if (r->as_bool()) {
            // The values are transparency, size, distance and blur, in the order of the object
            // form below, and equal the defaults used there.
            c.reflection = given<wa::Reflection>({50, 50, 0, 0.5f});
        } else if (r->is_object()) {
            c.reflection = given<wa::Reflection>({finite(r->get("transparency")).value_or(50),
                                                        finite(r->get("size")).value_or(50),
                                                        finite(r->get("distance")).value_or(0),
                                                        finite(r->get("blur")).value_or(0.5f)});
        } else {
            return core_base::err(CmdError::bad_params("`reflection`: true, \"none\", an object or null"));
        }
    }
    return c;
}

bool is_text_box(const Session& s, std::uint32_t id) {
    const auto it = s.document.parts.find(id);
    return it != s.document.parts.end() && it->second.kind == scribola_doc::PartKind::TextBox;
}

// Reads the change first, then picks what to apply it to: all the text of a selected shape, all
// the text of the box the caret is in, or else the present selection by way of the usual
// formatting.
CmdResult run_text_effects(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(EffectsChange change, read_change(s, args));
    std::optional<std::uint32_t> story;
    if (const auto sel = objects::object_selection(s))
        if (const auto* sh = sel->object.as<InlineObject::Shape>(); sh && sh->story)
            story = sh->story;
    // Only a bare caret stands for the whole box. With a range selected inside the box, the story
    // stays empty and just that range is formatted.
    if (!story && s.selection.collapsed() && !s.selection.focus.story.is_body &&
        is_text_box(s, s.selection.focus.story.id))
        story = s.selection.focus.story.id;
    // The change is captured by copy, so the edit holds everything it needs and can be applied to
    // any number of runs.
    const auto edit = [change](scribola_doc::props::CharProps& p) { effect_args::merge_text_effects(change, p); };
    if (story) {
        const auto ref = scribola_doc::StoryRef::part(*story);
        SEVO_CHECK(s.document.format_range(s.document.start_of(ref), s.document.end_of(ref), edit));
        return sel_result(s);
    }
    return format::apply(s, edit);
}

// The width of the text at 36 pt bold in the document's font, shaped, plus a
// margin. Text with right-to-left letters is shaped a direction run at a time;
// shape_run cuts what it is given into script runs itself.
float natural_width(const Session& s, std::string_view text) {
    // The default character font comes first; the settings' minor font is used only when the
    // styles name none.
    std::string family = s.document.styles->default_chr.font.has_value()
                             ? s.document.styles->default_chr.font.value()
                             : s.document.settings->minor_font;
    const auto resolved = scribola_fonts::word::resolve(family, true, false);
    const auto* face = resolved.face.get();
    // Without a font nothing can be measured, so only the margin is returned; the caller's lower
    // limit then sets the width.
    if (!face)
        return 24;
    // Turns font units into points: at 1000 units per em the scale is 0.036, so advances adding up
    // to 5000 give 180 points, or 204 with the margin. The max keeps a font that reports 0 from
    // causing a division by zero.
    const double scale = 36 / std::max(face->units_per_em, 1.0);
    double sum = 0;
    const auto add = [&](std::string_view run, bool rtl) {
        for (const auto& g : scribola_layout::para::shape_run(*face, run, {}, nullptr, 0, rtl))
            sum += g.x_advance;
    };
    bool has_rtl = false;
    // Stops at the first right-to-left letter, since one is enough to need the split into
    // direction runs.
    for (std::size_t i = 0; i < text.size() && !has_rtl;) {
        const auto d = core_base::text::utf8_decode(text, i);
        const auto dir = u_charDirection(static_cast<UChar32>(d.c));
        has_rtl = dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC;
        // Steps at least one byte, so a sequence that decodes to length 0 can't hold the loop in
        // place.
        i += std::max<std::size_t>(d.length, 1);
    }
    if (has_rtl)
        for (const auto& run : scribola_fonts::direction_runs(text))
            add(text.substr(run.start, run.end - run.start), run.rtl);
    else
        add(text, false);
    return float(24 + sum * scale);
}

// Makes the text for a new WordArt object: drops control characters, keeps at most 1000 characters
// and trims white space. If nothing is left the placeholder is used, so the result is never empty.
std::string wordart_text(const jsonkit::Value& args) {
    const auto given = args.is_object() ? p::str(args, "text") : std::nullopt;
    std::string raw(given.value_or("Your text here"));
    std::string kept;
    std::size_t chars = 0;
    // Counts characters, not bytes, and only those kept, so dropped control characters don't use
    // up the limit.
    for (std::size_t i = 0; i < raw.size() && chars < 1000;) {
        const unsigned char c0 = static_cast<unsigned char>(raw[i]);
        const std::size_t len = core_base::text::utf8_lead_length(c0);
        // The control characters U+0080 to U+009F take two bytes in UTF-8, C2 followed by 80 to
        // 9F, so the lead byte alone can't tell them from printable ones such as U+00A9.
        const bool c1_control = len == 2 && c0 == 0xC2 && i + 1 < raw.size() &&
                                static_cast<unsigned char>(raw[i + 1]) >= 0x80 &&
                                static_cast<unsigned char>(raw[i + 1]) <= 0x9F;
        if (!(c0 < 0x20 || c0 == 0x7F || c1_control)) {
            kept.append(raw, i, len);
            ++chars;
        }
        i += len;
    }
    // Trimming comes after the control characters are gone: a space, a tab and a space first
    // become two spaces, then nothing, and so give the placeholder.
    kept = std::string(core_base::text::trim_white_space(kept));
    return kept.empty() ? "Your text here" : kept;
}

// The object whose text box is the story, in any story (headers and footers
// included): its character stands just before the box's anchor.
std::optional<Pos> box_holding(const Session& s, std::uint32_t story) {
    auto at = s.document.text_box_anchor(story);
    // The object's character takes up three offsets, so a smaller one leaves no place for it
    // before the anchor.
    if (!at || at->off < 3)
        return std::nullopt;
    at->off -= 3;
    return at;
}

} // namespace wordart_cmds

namespace handlers {

CmdResult format_text_effects(Session& s, const jsonkit::Value& args) { return wordart_cmds::run_text_effects(s, args); }

CmdResult wordart_style(Session& s, const jsonkit::Value& args) {
    const auto style = p::str(args, "style");
    if (!style)
        return core_base::err(CmdError::bad_params("`style` (string) is required"));
    // Only the style is passed on, so other effects in the arguments have no effect in this
    // command.
    return wordart_cmds::run_text_effects(s, jsonkit::Value(jsonkit::Object{{"style", std::string(*style)}}));
}

CmdResult wordart_text_fill(Session& s, const jsonkit::Value& args) {
    // Starts as null, which read_change takes as removing the fill; that is the result when
    // neither "fill" nor "color" is given. "fill" wins if both are.
    jsonkit::Value fill;
    if (args.is_object()) {
        if (const auto* f = args.get("fill"))
            fill = *f;
        else if (const auto* c = args.get("color"))
            fill = *c;
    }
    return wordart_cmds::run_text_effects(s, jsonkit::Value(jsonkit::Object{{"fill", std::move(fill)}}));
}

CmdResult wordart_text_outline(Session& s, const jsonkit::Value& args) {
    // The arguments themselves serve as the outline unless they hold an "outline" member, so
    // {"color": c, "width": 2} works without a wrapper. An empty object gives the default black
    // outline.
    jsonkit::Value outline = args;
    if (args.is_object())
        if (const auto* o = args.get("outline"))
            outline = *o;
    return wordart_cmds::run_text_effects(s, jsonkit::Value(jsonkit::Object{{"outline", std::move(outline)}}));
}

// Sets or clears the warp of one shape. The preset is checked before the target is looked for, so
// a wrong name is reported even when nothing is selected.
CmdResult wordart_transform(Session& s, const jsonkit::Value& args) {
    const auto preset = p::str(args, "preset");
    if (!preset)
        return core_base::err(CmdError::bad_params("`preset` (string) is required"));
    std::optional<wa::TextWarp> warp;
    // For "none" the warp stays empty, and storing the empty value further down is what removes
    // the bend.
    if (*preset != "none") {
        warp = wa::TextWarp::new_(*preset);
        if (!warp)
            return core_base::err(CmdError::bad_params("unknown text warp `" + std::string(*preset) + "`"));
        // The clamp comes before the conversion, since turning a double beyond the range of int64
        // into an integer is undefined. A value that isn't a finite number is ignored and the
        // preset keeps its own.
        if (const auto* adj = args.get("adj"); adj && adj->as_number() && std::isfinite(adj->as_number()->f64()))
            warp->set_adj("adj", std::int64_t(std::clamp(adj->as_number()->f64(), -1e12, 1e12)));
    }
    // A selected shape comes first, whether or not it holds text. Otherwise the shape is the one
    // whose box the caret is in; a caret in the body finds none.
    std::optional<Pos> at;
    if (const auto sel = objects::object_selection(s); sel && sel->object.is<InlineObject::Shape>())
        at = sel->pos;
    else if (!s.selection.focus.story.is_body)
        at = wordart_cmds::box_holding(s, s.selection.focus.story.id);
    const CmdError none{CmdError::Kind::Unavailable, "select a shape or WordArt first"};
    if (!at)
        return core_base::err(none);
    SEVO_TRY(auto para, s.document.para_mut(at->story, at->path));
    // box_holding works out the position from the anchor alone, so it is checked here that a shape
    // really stands there.
    InlineObject* o = para->object_at_mut(at->off);
    auto* sh = o ? o->as<InlineObject::Shape>() : nullptr;
    if (!sh)
        return core_base::err(none);
    sh->extra.warp = warp;
    para->touch();
    return jsonkit::Value(jsonkit::Object{
        {"transform", warp ? jsonkit::Value(std::string(*preset)) : jsonkit::Value()}});
}

// Builds a text box part, then a floating shape that shows it, and puts the shape at the caret.
// Style and warp names are checked before the first change, so a wrong name leaves the document as
// it was.
CmdResult insert_word_art(Session& s, const jsonkit::Value& args) {
    const std::string text = wordart_cmds::wordart_text(args);
    const std::string style(args.is_object() ? p::str(args, "style").value_or("solid") : "solid");
    const auto effects = wa::art_style(style, s.document.settings->theme_colors);
    if (!effects)
        return core_base::err(CmdError::bad_params("unknown WordArt style `" + style + "`"));
    std::optional<wa::TextWarp> warp;
    if (const auto t = args.is_object() ? p::str(args, "transform") : std::nullopt; t && *t != "none") {
        warp = wa::TextWarp::new_(*t);
        if (!warp)
            return core_base::err(CmdError::bad_params("unknown text warp `" + std::string(*t) + "`"));
    }
    scribola_doc::props::CharProps props;
    // Size and weight have to match the 36 pt bold that natural_width measures with; otherwise the
    // box would no longer fit its text.
    props.size = 36;
    props.bold = true;
    props.rare.mut().text_effects = *effects;
    // Used when the document has no section properties to work out the text width from.
    float room = 468;
    if (const auto sections = s.document.sections(); !sections.empty() && sections.front().second) {
        const auto& sp = *sections.front().second;
        // A page 612 wide with margins of 72 and no gutter leaves 468. The max keeps the upper
        // limit of the clamp below from dropping under its lower limit of 72, which std::clamp
        // doesn't allow.
        room = std::max(72.0f, sp.page_w - sp.margin_left - sp.margin_right - sp.gutter);
    }
    const float w = std::clamp(wordart_cmds::natural_width(s, text), 72.0f, room);
    float h = 55.800003f;
    // A circle needs a square box and an arch one half as high as it is wide, so a width of 300
    // gives 300 or 150. Other warps share one fixed height, taller than that of unbent text.
    if (warp)
        h = warp->preset == "textCircle"                                     ? w
            : warp->preset == "textArchUp" || warp->preset == "textArchDown" ? w * 0.5f
                                                                             : 89.28001f;
    h = std::clamp(h, 18.0f, 2000.0f);
    scribola_doc::Blocks blocks;
    blocks.push_back(scribola_doc::para_block(scribola_doc::Paragraph::with_text(text, props)));
    // The part has to come before the shape, which refers to it by the id returned here.
    SEVO_TRY(auto id, s.document.try_add_part(scribola_doc::PartKind::TextBox, std::move(blocks)));
    const auto ref = scribola_doc::StoryRef::part(id);
    if (auto first = s.document.para_mut(ref, scribola_doc::Path{0}))
        first.value()->props.align = scribola_doc::props::Align::Center;
    InlineObject::Shape shape;
    shape.kind = scribola_doc::drawing::ShapeKind::TextBox;
    shape.w = w;
    shape.h = h;
    shape.story = id;
    shape.extra.warp = warp;
    shape.float_.wrap = scribola_doc::para::WrapMode::InFrontOfText;
    // Centred between the margins across the page, but placed down the page relative to its
    // paragraph, so it moves with the text it was inserted in.
    shape.float_.h_rel = scribola_doc::para::RelativeFrom::Margin;
    shape.float_.h_align = scribola_doc::para::FloatAlign::Center;
    shape.float_.v_rel = scribola_doc::para::RelativeFrom::Paragraph;
    // Read before the selection is deleted, as the deletion may change the place the properties
    // are taken from.
    const auto typing = s.typing_props();
    SEVO_TRY(auto deleted, delete_selection(s));
    (void)deleted;
    // Taken only now, because deleting a selection can move the caret; a position saved earlier
    // might no longer be valid.
    const Pos at = s.selection.focus;
    SEVO_TRY(auto after, s.document.insert_object(at, InlineObject{std::move(shape)}, typing));
    (void)after;
    // Selects all the text in the new box, so whatever is typed or formatted next applies to the
    // whole of it.
    s.selection = session::Selection{s.document.start_of(ref), s.document.end_of(ref)};
    return jsonkit::Value(jsonkit::Object{{"story", std::uint64_t(id)}});
}

} // namespace handlers

} // namespace scribola_engine::cmd
