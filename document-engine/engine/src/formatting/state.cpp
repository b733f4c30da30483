// The formatting state of the selection that the ribbon's buttons and boxes
// show, computed from the same target text as the formatting commands.
#include <cmath>

#include "formatting/handlers.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::format {

namespace {

using jsonkit::Value;
using scribola_doc::props::Underline;
using scribola_doc::props::VertAlign;
using scribola_doc::resolve::ResolvedChar;

Value state_number(float f) {
    return std::isfinite(f) ? Value(static_cast<double>(f)) : Value(nullptr);
}

Value state_text(const std::optional<std::string>& t) {
    return t ? Value(*t) : Value(nullptr);
}

// A set colour as "RRGGBB"; none, for an underline, follows the text: "auto".
Value state_colour(const std::optional<scribola_doc::props::Rgb>& c) {
    return Value(c ? c->hex() : std::string("auto"));
}

// Common: the first run's value when every run agrees, else null. AllOn: a
// switch, on only when on in every run. The style keys come from the
// paragraph, not the runs.
enum class Kind : std::uint8_t { Common, AllOn, Style, StyleName };

struct StateKey {
    std::string_view key;
    Kind kind;
    Value (*of)(const ResolvedChar&);
};

// In the order the answer lists them.
constexpr StateKey STATE_KEYS[] = {
    {"font", Kind::Common, [](const ResolvedChar& c) { return Value(c.font); }},
    {"fontEastAsia", Kind::Common, [](const ResolvedChar& c) { return state_text(c.font_ea); }},
    {"size", Kind::Common, [](const ResolvedChar& c) { return state_number(c.size); }},
    {"bold", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.bold); }},
    {"italic", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.italic); }},
    {"underline", Kind::AllOn,
     [](const ResolvedChar& c) { return Value(c.underline != Underline::None); }},
    {"underlineColor", Kind::Common,
     [](const ResolvedChar& c) { return state_colour(c.underline_color); }},
    {"strike", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.strike); }},
    {"border", Kind::AllOn,
     [](const ResolvedChar& c) { return Value(c.border.has_value()); }},
    {"subscript", Kind::AllOn,
     [](const ResolvedChar& c) { return Value(c.vert_align == VertAlign::Subscript); }},
    {"superscript", Kind::AllOn,
     [](const ResolvedChar& c) { return Value(c.vert_align == VertAlign::Superscript); }},
    {"smallCaps", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.small_caps); }},
    {"caps", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.caps); }},
    {"hidden", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.hidden); }},
    {"spacing", Kind::Common, [](const ResolvedChar& c) { return state_number(c.spacing); }},
    {"kern", Kind::Common, [](const ResolvedChar& c) { return state_number(c.kern); }},
    {"color", Kind::Common,
     [](const ResolvedChar& c) {
         return c.color.is_auto ? Value("auto") : Value(c.color.rgb.hex());
     }},
    {"highlight", Kind::Common,
     [](const ResolvedChar& c) {
         return c.highlight ? Value(c.highlight->hex()) : Value(nullptr);
     }},
    {"style", Kind::Style, nullptr},
    {"styleName", Kind::StyleName, nullptr},
    {"lang", Kind::Common, [](const ResolvedChar& c) { return state_text(c.lang); }},
    {"noProof", Kind::AllOn, [](const ResolvedChar& c) { return Value(c.no_proof); }},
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

Value state(const Session& s) {
    const std::vector<ResolvedChar> runs = resolved_runs(s);
    const std::string style = state_style(s);
    jsonkit::Object o;
    o.reserve(std::size(STATE_KEYS));
    for (const StateKey& k : STATE_KEYS) {
        Value v;
        switch (k.kind) {
        case Kind::Common:
            v = k.of(runs.front());
            for (const ResolvedChar& r : runs)
                if (!(k.of(r) == v)) {
                    v = Value(nullptr);
                    break;
                }
            break;
        case Kind::AllOn: {
            bool on = true;
            for (const ResolvedChar& r : runs)
                on = on && *k.of(r).as_bool();
            v = Value(on);
            break;
        }
        case Kind::Style:
            v = Value(style);
            break;
        case Kind::StyleName: {
            const auto* st = s.document.styles->get(style);
            v = Value(st ? st->name : style);
            break;
        }
        }
        o.push(std::string(k.key), std::move(v));
    }
    return Value(std::move(o));
}

} // namespace scribola_engine::cmd::format

namespace scribola_engine::cmd::handlers {

CmdResult format_state(Session& s, const jsonkit::Value&) {
    return format::state(s);
}

} // namespace scribola_engine::cmd::handlers
