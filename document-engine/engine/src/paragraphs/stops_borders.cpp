// Tab stops, paragraph borders, shading and the East Asian typography flags
// of the selected paragraphs. Every argument is checked before a paragraph
// changes.
#include <algorithm>
#include <cmath>

#include "paragraphs/more_handlers.hpp"
#include "scribola_doc/border_style.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/json/para_values.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para {

using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::ParaProps;
using scribola_doc::props::Rgb;
using scribola_doc::props::TabAlign;
using scribola_doc::props::TabLeader;
using scribola_doc::props::TabStop;

namespace {

// The cap holds for each list argument and again for the merged list that is stored on a
// paragraph.
constexpr std::size_t MAX_STOPS = 64;

// Stops less than half a point apart count as one: 72 and 72.4 match, 72 and 72.5 do not.
bool same_pos(float a, float b) { return std::fabs(a - b) < 0.5f; }

// The inner optional keeps "not given" apart from "given but empty". A missing or null key yields
// nullopt, while an empty array yields an empty list, which `tabs` treats as a request to drop the
// paragraph's own stops.
core_base::Result<std::optional<std::vector<TabStop>>, CmdError> stops_arg(const jsonkit::Value& args,
                                                                          std::string_view key) {
    const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
    if (!v || v->is_null())
        return std::optional<std::vector<TabStop>>();
    auto read = scribola_engine::json::tab_stops_from_value(*v);
    if (!read)
        return core_base::err(
            CmdError::bad_params("`" + std::string(key) + "`: " + read.error().text()));
    std::vector<TabStop> stops = std::move(read).value();
    if (stops.size() > MAX_STOPS)
        return core_base::err(CmdError::bad_params("at most " + std::to_string(MAX_STOPS) + " tab stops"));
    // The finite test is needed beside the range test because NaN compares false with both limits
    // and would otherwise pass.
    for (const TabStop& t : stops)
        if (!std::isfinite(t.pos) || t.pos < -1584 || t.pos > 1584)
            return core_base::err(CmdError::bad_params("tab positions are points within ±1584"));
    return std::optional<std::vector<TabStop>>(std::move(stops));
}

// Removes all stops within the tolerance, not just the first match, so a stop pushed afterwards at
// this position has no near twin.
void remove_at(std::vector<TabStop>& l, float pos) {
    std::erase_if(l, [&](const TabStop& t) { return same_pos(t.pos, pos); });
}

bool has_at(const std::vector<TabStop>& l, float pos) {
    return std::any_of(l.begin(), l.end(), [&](const TabStop& t) { return same_pos(t.pos, pos); });
}

// Yields nothing when the key holds no text; `shading` stores that empty result as it is, which
// clears the colour.
std::optional<Rgb> color_arg(const jsonkit::Value& v, std::string_view key) {
    if (auto c = p::str(v, key))
        return Rgb::parse(*c);
    return std::nullopt;
}

// Missing fields fall back to a single line of width 0.5. A given width is held within 0.25 to 6,
// so 0.1 becomes 0.25.
Border side_from(const jsonkit::Value& v, float space) {
    Border b;
    b.style = scribola_doc::props::border_style_from_ooxml(p::str(v, "style").value_or("single"));
    b.width = std::clamp(p::f32(v, "width").value_or(0.5f), 0.25f, 6.0f);
    b.color = color_arg(v, "color");
    b.space = space;
    return b;
}

// A side counts only when it is both set and visible, so borders made up of unset or invisible
// sides yield false.
bool any_visible(const Borders& b) {
    for (const auto* s : {&b.top, &b.left, &b.bottom, &b.right, &b.between, &b.inside_v})
        if (*s && (*s)->visible())
            return true;
    return false;
}

} // namespace

// Only a `sides` value that is not an object is an error. A side that is missing or not an object
// stays unset in the result, and `inside_v` is never filled here.
core_base::Result<Borders, CmdError> border_sides(const jsonkit::Value& v, float space_tb,
                                                  float space_lr) {
    if (!v.is_object())
        return core_base::err(CmdError::bad_params("`sides` is an object"));
    Borders out;
    struct Side {
        std::string_view key;
        std::optional<Border> Borders::*member;
        float space;
    };
    // Pairs each key with the member it fills and its distance from the text; `between` lies
    // horizontally and so takes the top and bottom spacing.
    const Side sides[] = {{"top", &Borders::top, space_tb},
                          {"left", &Borders::left, space_lr},
                          {"bottom", &Borders::bottom, space_tb},
                          {"right", &Borders::right, space_lr},
                          {"between", &Borders::between, space_tb}};
    for (const Side& sd : sides) {
        const jsonkit::Value* s = v.get(sd.key);
        if (s && s->is_object())
            out.*sd.member = side_from(*s, sd.space);
    }
    return out;
}

// A paragraph's own list is kept as a difference from its styles: an own stop adds a position, and
// a `Clear` stop cancels an inherited one. The edits run in a fixed order, replace, clear all,
// clear, set, so a position named in both `clear` and `set` ends up set.
CmdResult tabs(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto given, stops_arg(args, "tabs"));
    SEVO_TRY(auto set, stops_arg(args, "set"));
    std::vector<float> clear;
    if (const jsonkit::Value* c = args.is_object() ? args.get("clear") : nullptr; c && !c->is_null()) {
        const jsonkit::Array* arr = c->as_array();
        if (!arr)
            return core_base::err(CmdError::bad_params("`clear`: expected an array"));
        const CmdError bad = CmdError::bad_params("`clear` is at most " + std::to_string(MAX_STOPS) +
                                                  " positions in points");
        if (arr->size() > MAX_STOPS)
            return core_base::err(bad);
        for (const auto& e : *arr) {
            const jsonkit::Number* n = e.as_number();
            if (!n)
                return core_base::err(CmdError::bad_params("`clear`: expected a number"));
            const float f = static_cast<float>(n->f64());
            // The test is made on the narrowed float, since that is the value compared with the
            // stops and stored.
            if (!std::isfinite(f))
                return core_base::err(bad);
            clear.push_back(f);
        }
    }
    const bool clear_all = p::boolean(args, "clearAll").value_or(false);
    // The default spacing is a document setting, not a paragraph property, so it is written even
    // when no stops change. It comes after the other arguments are checked, so a refused command
    // leaves it alone.
    if (auto d = p::f32(args, "default"))
        s.document.settings.mut().default_tab = std::clamp(*d, 1.0f, 1584.0f);
    // An empty `tabs` list still counts as an edit because it removes the paragraph's own stops,
    // while an empty `set` would change nothing.
    const bool edits = given || (set && !set->empty()) || !clear.empty() || clear_all;
    if (!edits)
        return sel_result(s);
    // The callback below resolves against this copy, so it does not reach into the document's
    // styles while `fmt` is editing paragraphs.
    const scribola_doc::StyleSheet sheet = *s.document.styles;
    return para::fmt(s, [&](ParaProps& pp) {
        // The own stops are taken out before resolving; otherwise the result would mix them with
        // the stops that the styles supply.
        ParaProps without = pp;
        without.tabs.reset();
        const std::vector<TabStop> inherited = sheet.resolve_para_in(without).tabs;
        std::vector<TabStop> l = given ? *given : pp.tabs.value_or(std::vector<TabStop>{});
        // Dropping the own stops is not enough, as the inherited ones would show through again.
        // With an own stop at 100 and inherited stops at 36 and 72, the list becomes a `Clear` at
        // 36 and a `Clear` at 72.
        if (clear_all) {
            l.clear();
            for (const TabStop& t : inherited) {
                remove_at(l, t.pos);
                l.push_back(TabStop{t.pos, TabAlign::Clear, TabLeader::None});
            }
        }
        for (float pos : clear) {
            remove_at(l, pos);
            // A marker is needed only where a style supplies a stop; for a stop of the paragraph's
            // own, removing it already suffices.
            if (has_at(inherited, pos))
                l.push_back(TabStop{pos, TabAlign::Clear, TabLeader::None});
        }
        if (set)
            for (const TabStop& t : *set) {
                // Removing first makes `set` replace a stop or a `Clear` marker at the same
                // position. Within `set` itself, the later of two near positions wins.
                remove_at(l, t.pos);
                l.push_back(t);
            }
        if (l.size() > 1) {
            std::stable_sort(l.begin(), l.end(),
                             [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
            // Cutting after the sort keeps the leftmost stops and drops those furthest right.
            if (l.size() > MAX_STOPS)
                l.resize(MAX_STOPS);
        }
        pp.tabs = std::move(l);
    });
}

namespace handlers {

// There are two forms. `sides` replaces the whole set of borders, so a side it leaves out is
// removed, and `kind` and the other arguments are then ignored. Without `sides`, `kind` picks what
// to toggle or set, with "bottom" as the default.
CmdResult borders(Session& s, const jsonkit::Value& args) {
    if (args.is_object() && args.get("sides")) {
        SEVO_TRY(Borders all, border_sides(*args.get("sides"), 1, 4));
        return para::fmt(s, [&](ParaProps& pp) { pp.borders = all; });
    }
    const std::string kind(p::str(args, "kind").value_or("bottom"));
    Border b;
    b.width = std::clamp(p::f32(args, "width").value_or(0.5f), 0.25f, 6.0f);
    b.color = color_arg(args, "color");
    b.style = scribola_doc::props::border_style_from_ooxml(p::str(args, "style").value_or("single"));
    b.space = (kind == "left" || kind == "right") ? 4.0f : 1.0f;
    // The line takes the given colour and style but a fixed width of 1.5, and it replaces the
    // paragraph's other borders.
    if (kind == "horizontalLine") {
        Border line = b;
        line.width = 1.5f;
        line.space = 1;
        Borders only;
        only.bottom = line;
        return para::fmt(s, [&](ParaProps& pp) { pp.borders = only; });
    }
    return para::fmt(s, [&](ParaProps& pp) {
        // Only the paragraph's own borders are looked at. A border that comes from a style alone
        // counts as absent here, so toggling that side sets an own border instead of removing one.
        Borders own = pp.borders ? *pp.borders : Borders{};
        // The choice is made for each set of properties passed in. In a mixed selection, a
        // paragraph that shows the side loses it and one that lacks it gains it.
        auto toggle = [&](std::optional<Border>& side) {
            if (side && side->visible())
                side.reset();
            else
                side = b;
        };
        // The four single sides toggle, whereas "all", "outside" and "inside" set their sides
        // outright, so repeating those does not take the borders away. "outside" and "inside"
        // leave the remaining sides as they were.
        if (kind == "top")
            toggle(own.top);
        else if (kind == "bottom")
            toggle(own.bottom);
        else if (kind == "left")
            toggle(own.left);
        else if (kind == "right")
            toggle(own.right);
        else if (kind == "all")
            own.top = own.left = own.bottom = own.right = own.between = own.inside_v = b;
        else if (kind == "outside")
            own.top = own.left = own.bottom = own.right = b;
        else if (kind == "inside")
            own.between = b;
        else if (kind == "none")
            own = Borders{};
        // When the last visible side is gone, leftover invisible sides are dropped too. The
        // paragraph then holds an empty set of its own borders, not an unset property.
        if (!any_visible(own))
            own = Borders{};
        pp.borders = own;
    });
}

// Without a colour the paragraph's own shading is cleared, so no separate command is needed to
// remove it.
CmdResult shading(Session& s, const jsonkit::Value& args) {
    const std::optional<Rgb> c = color_arg(args, "color");
    return para::fmt(s, [&](ParaProps& pp) { pp.shading = c; });
}

// Serves as both setter and query: flags given as booleans are changed, the others stay untouched,
// and the reply reports all six. A call without flags edits nothing.
CmdResult asian_typography(Session& s, const jsonkit::Value& args) {
    struct Flag {
        std::string_view key;
        std::optional<bool> ParaProps::*member;
    };
    static constexpr Flag FLAGS[] = {{"kinsoku", &ParaProps::kinsoku},
                                     {"wordWrap", &ParaProps::word_wrap},
                                     {"overflowPunct", &ParaProps::overflow_punct},
                                     {"topLinePunct", &ParaProps::top_line_punct},
                                     {"autoSpaceDE", &ParaProps::auto_space_de},
                                     {"autoSpaceDN", &ParaProps::auto_space_dn}};
    bool any = false;
    for (const Flag& f : FLAGS)
        any = any || p::boolean(args, f.key).has_value();
    if (any)
        SEVO_CHECK(para::fmt(s, [&](ParaProps& pp) {
            for (const Flag& f : FLAGS)
                if (auto b = p::boolean(args, f.key))
                    pp.*f.member = *b;
        }));
    // Read after the edit, so the reply shows the new values. They describe the focus paragraph
    // only, even when the selection spans several.
    const auto r = para::focus_para(s);
    jsonkit::Object flags;
    flags.push("kinsoku", r.kinsoku);
    flags.push("wordWrap", r.word_wrap);
    flags.push("overflowPunct", r.overflow_punct);
    flags.push("topLinePunct", r.top_line_punct);
    flags.push("autoSpaceDE", r.auto_space_de);
    flags.push("autoSpaceDN", r.auto_space_dn);
    jsonkit::Value out = sel_result(s);
    if (jsonkit::Object* o = out.as_object())
        o->set("asianTypography", std::move(flags));
    return out;
}

} // namespace handlers

} // namespace scribola_engine::cmd::para
