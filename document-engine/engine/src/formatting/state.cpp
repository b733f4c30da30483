// The formatting state of the selection that the ribbon's buttons and boxes
// show, computed from the same target text as the formatting commands.
#include <cmath>

#include "formatting/handlers.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::format {

namespace {

using scribola_doc::resolve::ResolvedChar;

jsonkit::Value state_number(float f) {
    return std::isfinite(f) ? jsonkit::Value(static_cast<double>(f)) : jsonkit::Value(nullptr);
}

jsonkit::Value state_text(const std::optional<std::string>& t) {
    return t ? jsonkit::Value(*t) : jsonkit::Value(nullptr);
}

// A set colour as "RRGGBB"; none, for an underline, follows the text: "auto".
jsonkit::Value state_colour(const std::optional<scribola_doc::props::Rgb>& c) {
    return jsonkit::Value(c ? c->hex() : std::string("auto"));
}

struct CommonKey {
    std::string_view key;
    jsonkit::Value (*of)(const ResolvedChar&);
};
struct AllOnKey {
    std::string_view key;
    bool (*on)(const ResolvedChar&);
};
struct StateKey {
    const CommonKey* common = nullptr;
    const AllOnKey* all_on = nullptr;
    bool style = false, style_name = false;
};

constexpr CommonKey FONT{"font", [](const ResolvedChar& c) { return jsonkit::Value(c.font); }};
constexpr CommonKey FONT_EA{"fontEastAsia",
                            [](const ResolvedChar& c) { return state_text(c.font_ea); }};
constexpr CommonKey SIZE{"size", [](const ResolvedChar& c) { return state_number(c.size); }};
constexpr AllOnKey BOLD{"bold", [](const ResolvedChar& c) { return c.bold; }};
constexpr AllOnKey ITALIC{"italic", [](const ResolvedChar& c) { return c.italic; }};
constexpr AllOnKey UNDERLINE{"underline", [](const ResolvedChar& c) {
                                 return c.underline != scribola_doc::props::Underline::None;
                             }};
constexpr CommonKey UNDERLINE_COLOR{
    "underlineColor", [](const ResolvedChar& c) { return state_colour(c.underline_color); }};
constexpr AllOnKey STRIKE{"strike", [](const ResolvedChar& c) { return c.strike; }};
constexpr AllOnKey BORDER{"border",
                          [](const ResolvedChar& c) { return c.border && c.border->visible(); }};
constexpr AllOnKey SUBSCRIPT{"subscript", [](const ResolvedChar& c) {
                                 return c.vert_align == scribola_doc::props::VertAlign::Subscript;
                             }};
constexpr AllOnKey SUPERSCRIPT{"superscript", [](const ResolvedChar& c) {
                                   return c.vert_align ==
                                          scribola_doc::props::VertAlign::Superscript;
                               }};
constexpr AllOnKey SMALL_CAPS{"smallCaps", [](const ResolvedChar& c) { return c.small_caps; }};
constexpr AllOnKey CAPS{"caps", [](const ResolvedChar& c) { return c.caps; }};
constexpr AllOnKey HIDDEN{"hidden", [](const ResolvedChar& c) { return c.hidden; }};
constexpr CommonKey SPACING{"spacing",
                            [](const ResolvedChar& c) { return state_number(c.spacing); }};
constexpr CommonKey KERN{"kern", [](const ResolvedChar& c) { return state_number(c.kern); }};
constexpr CommonKey COLOR{"color", [](const ResolvedChar& c) {
                              return c.color.is_auto ? jsonkit::Value("auto")
                                                     : jsonkit::Value(c.color.rgb.hex());
                          }};
constexpr CommonKey HIGHLIGHT{"highlight", [](const ResolvedChar& c) {
                                  return c.highlight ? jsonkit::Value(c.highlight->hex())
                                                     : jsonkit::Value(nullptr);
                              }};
constexpr CommonKey LANG{"lang", [](const ResolvedChar& c) { return state_text(c.lang); }};
constexpr AllOnKey NO_PROOF{"noProof", [](const ResolvedChar& c) { return c.no_proof; }};

// The keys in the order the answer lists them.
constexpr StateKey STATE_KEYS[] = {
    {&FONT},
    {&FONT_EA},
    {&SIZE},
    {nullptr, &BOLD},
    {nullptr, &ITALIC},
    {nullptr, &UNDERLINE},
    {&UNDERLINE_COLOR},
    {nullptr, &STRIKE},
    {nullptr, &BORDER},
    {nullptr, &SUBSCRIPT},
    {nullptr, &SUPERSCRIPT},
    {nullptr, &SMALL_CAPS},
    {nullptr, &CAPS},
    {nullptr, &HIDDEN},
    {&SPACING},
    {&KERN},
    {&COLOR},
    {&HIGHLIGHT},
    {nullptr, nullptr, true},
    {nullptr, nullptr, false, true},
    {&LANG},
    {nullptr, &NO_PROOF},
};

// The paragraph style id at the focus, or at the start of a selected text box.
std::string state_style(const Session& s) {
    const auto box = text_box_range(s);
    const scribola_doc::Pos& at = box ? box->first : s.selection.focus;
    if (const auto* b = s.document.block(at.story, at.path))
        if (const auto* p = b->para(); p && p->props.style)
            return *p->props.style;
    return "Normal";
}

} // namespace

jsonkit::Value state(const Session& s) {
    const std::vector<ResolvedChar> runs = resolved_runs(s);
    const std::string style = state_style(s);
    jsonkit::Object o;
    o.reserve(std::size(STATE_KEYS));
    for (const StateKey& k : STATE_KEYS) {
        if (k.common) {
            jsonkit::Value v = k.common->of(runs.front());
            for (const ResolvedChar& r : runs)
                if (!(k.common->of(r) == v)) {
                    v = jsonkit::Value(nullptr);
                    break;
                }
            o.push(std::string(k.common->key), std::move(v));
        } else if (k.all_on) {
            bool on = true;
            for (const ResolvedChar& r : runs)
                on = on && k.all_on->on(r);
            o.push(std::string(k.all_on->key), on);
        } else if (k.style) {
            o.push("style", style);
        } else {
            const auto* st = s.document.styles->get(style);
            o.push("styleName", st ? st->name : style);
        }
    }
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::format

namespace scribola_engine::cmd::handlers {

CmdResult format_state(Session& s, const jsonkit::Value&) {
    return format::state(s);
}

} // namespace scribola_engine::cmd::handlers
