// Whole multilevel list definitions as JSON: reading the nine levels of a
// list, defining or changing one from a description, and the ready-made
// heading lists linked to the heading styles.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "paragraphs/list_handlers.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::lists {

using Level = scribola_doc::Numbering::Level;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::ParaProps;

namespace {

// JSON cannot hold NaN or infinity, so such a value is written as null.
jsonkit::Value finite_or_null(float f) {
    return std::isfinite(f) ? jsonkit::Value(f) : jsonkit::Value();
}

std::string first_chars(std::string_view s, std::size_t n) {
    return std::string(core_base::text::utf8_first(s, n));
}

bool blank(std::string_view s) {
    return core_base::text::trim_white_space(s).empty();
}

// Without a usable number the result is empty, and the callers then differ: get turns to the
// caret's list and define makes a new one. 3.7 reads as 3, numbers too large are held at the
// 32-bit maximum, and negative ones are refused.
std::optional<std::uint32_t> list_id_arg(const jsonkit::Value& args) {
    const jsonkit::Value* v = args.is_object() ? args.get("num") : nullptr;
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    if (!n)
        return std::nullopt;
    if (n->is_u64())
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(n->u64(), UINT32_MAX));
    const double d = n->f64();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    // The limit is applied while the value is still a double, because converting one outside the
    // target range is undefined in C++.
    return static_cast<std::uint32_t>(std::min(std::trunc(d), 4294967295.0));
}

Level numbered_default_level(std::size_t i) {
    const auto levels = scribola_doc::numbering::levels_for(
        scribola_doc::numbering::ListKind(scribola_doc::numbering::ListKind::Numbered));
    // An index past the kind's levels gives a plain default level, so callers can ask for all
    // nine.
    return i < levels.size() ? levels[i] : Level{};
}

} // namespace

// Writes the same keys that level_from reads, so a list fetched with get can be edited and handed
// back to define.
jsonkit::Value level_json(const Level& l) {
    jsonkit::Object o;
    o.push("format", std::string(scribola_doc::section::ooxml(l.format)));
    o.push("text", l.text);
    o.push("start", l.start);
    // Three states share one key: 0 means the level does not restart, a number names the level it
    // restarts after, and null means the ordinary restart.
    if (!l.restart)
        o.push("restartAfter", 0);
    else if (l.restart_after)
        o.push("restartAfter", static_cast<unsigned>(*l.restart_after));
    else
        o.push("restartAfter", jsonkit::Value());
    o.push("style", l.style ? jsonkit::Value(*l.style) : jsonkit::Value());
    using scribola_doc::props::Align;
    o.push("align", l.align == Align::Center ? "center" : l.align == Align::Right ? "right" : "left");
    // The position of the number is not stored but derived: an indent of 36 with a hanging of 18
    // gives 18. level_from does the reverse.
    o.push("alignedAt", finite_or_null(l.indent - l.hanging));
    o.push("indentAt", finite_or_null(l.indent));
    using LevelSuffix = scribola_doc::Numbering::LevelSuffix;
    o.push("follow", l.suffix == LevelSuffix::Space ? "space" : l.suffix == LevelSuffix::Nothing ? "nothing" : "tab");
    o.push("tabAt", l.tab && std::isfinite(*l.tab) ? jsonkit::Value(*l.tab) : jsonkit::Value());
    o.push("font", l.chr.font ? jsonkit::Value(*l.chr.font) : jsonkit::Value());
    o.push("bold", l.chr.bold.value_or(false));
    o.push("italic", l.chr.italic.value_or(false));
    // An automatic colour is written as null, the same as no colour at all.
    if (l.chr.color && !l.chr.color->is_auto)
        o.push("color", l.chr.color->rgb.hex());
    else
        o.push("color", jsonkit::Value());
    o.push("legal", l.legal);
    return o;
}

// Lays the description over `base`: a missing key keeps the base value and, for most keys, so does
// a value of the wrong type. Null clears the optional fields. `index` serves only to check
// restartAfter.
Level level_from(Level base, std::size_t index, const jsonkit::Value& v) {
    if (!v.is_object())
        return base;
    Level l = std::move(base);
    if (auto f = p::str(v, "format"))
        l.format = scribola_doc::section::num_format_from_ooxml(*f);
    if (auto t = p::str(v, "text"))
        l.text = first_chars(*t, 64);
    if (const jsonkit::Value* sv = v.get("start"); sv && sv->is_number()) {
        const jsonkit::Number& n = sv->get_number();
        // Start numbers end up between 0 and 32767, with fractions cut off. A negative or
        // non-finite number is ignored and the base value stays.
        if (n.is_u64())
            l.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(n.u64(), 32767));
        else if (std::isfinite(n.f64()) && !(n.f64() < 0))
            l.start = static_cast<std::uint32_t>(std::min(std::trunc(n.f64()), 32767.0));
    }
    if (const jsonkit::Value* r = v.get("restartAfter")) {
        if (r->is_null()) {
            l.restart = true;
            l.restart_after.reset();
        } else if (const jsonkit::Number* n = r->as_number(); n && n->is_u64()) {
            const std::uint64_t k = n->u64();
            // Capped before narrowing, so a large number cannot wrap to a small level.
            const auto capped = static_cast<std::uint8_t>(std::min<std::uint64_t>(k, 8));
            l.restart = k != 0;
            // A level cannot restart after itself: at index 2 a value of 2 falls back to the
            // ordinary restart, 1 is stored as 1, and 12 is capped to 8. Zero switches restarting
            // off and stores no level.
            if (k != 0 && capped != index)
                l.restart_after = capped;
            else
                l.restart_after.reset();
        }
    }
    if (const jsonkit::Value* st = v.get("style")) {
        if (st->is_null()) {
            l.style.reset();
        } else if (const std::string* t = st->as_string()) {
            std::string cut = first_chars(*t, 253);
            if (cut.empty())
                l.style.reset();
            else
                l.style = std::move(cut);
        }
    }
    if (auto a = p::str(v, "align")) {
        using scribola_doc::props::Align;
        // Text other than "center" or "right" gives left; unlike a missing key, it replaces the
        // base value.
        l.align = *a == "center" ? Align::Center : *a == "right" ? Align::Right : Align::Left;
    }
    // Taken before the indent changes, so that moving the text leaves the number in place. With an
    // indent of 36 and a hanging of 18 the number sits at 18; an indentAt of 54 alone then gives a
    // hanging of 54 - 18 = 36.
    float aligned = l.indent - l.hanging;
    if (auto a = p::f32(v, "alignedAt"))
        aligned = std::clamp(*a, -1584.0f, 1584.0f);
    if (auto i = p::f32(v, "indentAt"))
        l.indent = std::clamp(*i, -1584.0f, 1584.0f);
    l.hanging = l.indent - aligned;
    if (auto f = p::str(v, "follow")) {
        using LevelSuffix = scribola_doc::Numbering::LevelSuffix;
        l.suffix = *f == "space" ? LevelSuffix::Space : *f == "nothing" ? LevelSuffix::Nothing : LevelSuffix::Tab;
    }
    if (const jsonkit::Value* t = v.get("tabAt")) {
        if (t->is_null())
            l.tab.reset();
        else if (auto f = p::f32(v, "tabAt"))
            l.tab = std::clamp(*f, -1584.0f, 1584.0f);
    }
    if (const jsonkit::Value* f = v.get("font")) {
        if (f->is_null()) {
            l.chr.font.reset();
        } else if (const std::string* t = f->as_string()) {
            const std::string cut = first_chars(*t, 64);
            // A font name of nothing but white space counts as none.
            if (cut.empty() || blank(cut))
                l.chr.font.reset();
            else
                l.chr.font = cut;
        }
    }
    if (auto b = p::boolean(v, "bold"))
        l.chr.bold = *b;
    if (auto i = p::boolean(v, "italic"))
        l.chr.italic = *i;
    if (const jsonkit::Value* c = v.get("color")) {
        if (c->is_null())
            l.chr.color.reset();
        else if (const std::string* t = c->as_string())
            if (auto rgb = scribola_doc::props::Rgb::parse(*t))
                l.chr.color = scribola_doc::props::TextColor::of(*rgb);
    }
    if (auto g = p::boolean(v, "legal"))
        l.legal = *g;
    return l;
}

// Yields nine levels for a known list, however few its definition holds. For each level the list's
// own override comes first, then the shared definition, then the numbered default. An unknown id
// gives no value.
std::optional<std::vector<Level>> levels_of(const scribola_doc::Numbering& n, std::uint32_t id) {
    auto num = std::find_if(n.nums.begin(), n.nums.end(), [&](const auto& x) { return x.id == id; });
    if (num == n.nums.end())
        return std::nullopt;
    auto abs = std::find_if(n.abstracts.begin(), n.abstracts.end(),
                            [&](const auto& a) { return a.id == num->abstract_id; });
    std::vector<Level> out;
    for (std::size_t i = 0; i < 9; ++i) {
        auto ov = std::find_if(num->level_overrides.begin(), num->level_overrides.end(),
                               [&](const auto& o) { return o.first == i; });
        if (ov != num->level_overrides.end())
            out.push_back(ov->second);
        else if (abs != n.abstracts.end() && abs->levels.size() > i)
            out.push_back(abs->levels[i]);
        else
            out.push_back(numbered_default_level(i));
    }
    return out;
}

std::optional<std::uint32_t> caret_list(const Session& s) {
    const Paragraph* p = s.document.para_at(s.selection.focus);
    if (!p)
        return std::nullopt;
    // Numbering on the paragraph itself decides, even when it is 0: that means the list was
    // switched off, so the style is not asked.
    if (p->props.numbering)
        return p->props.numbering->num == 0 ? std::nullopt : std::optional(p->props.numbering->num);
    const auto r = s.document.styles->resolve_para_in(p->props);
    if (!r.numbering || r.numbering->num == 0)
        return std::nullopt;
    return r.numbering->num;
}

// For changes that alter how paragraphs show without altering their own properties, such as a new
// list definition or a style linked to another list. The predicate runs on a read-only view, so
// paragraphs that do not match are not opened for writing.
core_base::Result<void, CmdError> touch_paragraphs(scribola_doc::Document& d,
                                                   const std::function<bool(const Paragraph&)>& pred) {
    // The stories are gathered first, so `d.parts` is not being walked while paragraphs are opened
    // for writing.
    std::vector<scribola_doc::StoryRef> stories{scribola_doc::StoryRef::body()};
    for (const auto& [id, part] : d.parts) {
        (void)part;
        stories.push_back(scribola_doc::StoryRef::part(id));
    }
    for (const auto story : stories)
        for (const auto& path : d.para_paths(story)) {
            const Paragraph* p = d.para_at(Pos{story, path, 0});
            if (!p || !pred(*p))
                continue;
            SEVO_TRY(auto pm, d.para_mut(story, path));
            pm->touch();
        }
    return {};
}

namespace {

// Sets the style's side of the link; the `style` field of the level is the other side, and both
// must name each other. A style that is missing is passed over without an error.
void link_style(Session& s, const std::string& id, std::uint32_t list, std::uint8_t level) {
    if (auto* st = s.document.styles.mut().get_mut(id)) {
        st->para.numbering = scribola_doc::props::NumRef{list, level};
        s.styles_changed = true;
    }
}

// `i` must be 0 to 8, as the format tables have nine entries. A name that matches no branch is
// treated as the chapter preset, so multilevel_preset checks the name beforehand.
Level preset_level(std::string_view preset, std::size_t i) {
    Level l;
    l.start = 1;
    l.restart = true;
    l.restart_after.reset();
    l.suffix = scribola_doc::Numbering::LevelSuffix::Tab;
    l.align = scribola_doc::props::Align::Left;
    l.tab.reset();
    l.chr = {};
    l.style = "Heading" + std::to_string(i + 1);
    l.legal = false;
    using F = scribola_doc::section::NumFormat;
    const std::string n = std::to_string(i + 1);
    float x = 0;
    if (preset == "headings") {
        // Joins all levels down to this one: for `i` = 2 the text is "%1.%2.%3".
        std::string t;
        for (std::size_t k = 1; k <= i + 1; ++k)
            t += (k > 1 ? ".%" : "%") + std::to_string(k);
        l.text = t;
        l.format = F::Decimal;
        // Deeper levels have longer numbers and so get more room: 21.6 at the first, 21.6 + 14.4 =
        // 36 at the third.
        x = 21.6f + 7.2f * static_cast<float>(i);
    } else if (preset == "article") {
        static constexpr F FORMATS[] = {F::UpperRoman, F::DecimalZero, F::LowerLetter,
                                        F::LowerRoman, F::Decimal,     F::LowerLetter,
                                        F::LowerRoman, F::LowerLetter, F::LowerRoman};
        l.format = FORMATS[i];
        if (i == 0)
            l.text = "Article %1.";
        else if (i == 1) {
            l.text = "Section %1.%2";
            l.legal = true;
        } else if (i <= 3)
            l.text = "(%" + n + ")";
        else if (i <= 6)
            l.text = "%" + n + ")";
        else
            l.text = "%" + n + ".";
        // The first two levels have no indent; from the third on it grows from 36, so `i` = 4
        // gives 36 + 14.4 = 50.4.
        x = i < 2 ? 0.0f : 36.0f + 7.2f * static_cast<float>(i - 2);
    } else if (preset == "outlineHeadings") {
        static constexpr F FORMATS[] = {F::UpperRoman,  F::UpperLetter, F::Decimal,
                                        F::LowerLetter, F::Decimal,     F::LowerLetter,
                                        F::LowerRoman,  F::LowerLetter, F::LowerRoman};
        l.format = FORMATS[i];
        if (i <= 2)
            l.text = "%" + n + ".";
        else if (i == 3)
            l.text = "%" + n + ")";
        else
            l.text = "(%" + n + ")";
        x = i == 3 ? 144.0f : 36.0f * static_cast<float>(i + 1);
    } else {
        // Only the first level shows a number. The others are empty but remain linked to their
        // heading styles.
        l.format = i == 0 ? F::Decimal : F::None;
        l.text = i == 0 ? "Chapter %1" : "";
    }
    l.indent = x;
    // Equal indent and hanging put the number at 0 and the text at `x`.
    l.hanging = x;
    return l;
}

void clear_direct_indents(ParaProps& pp) {
    pp.indent_left.reset();
    pp.indent_first.reset();
    pp.indent_left_chars.reset();
    pp.indent_first_chars.reset();
}

jsonkit::Value with_num(jsonkit::Value sel, std::uint32_t num) {
    // A result that is not an object goes back unchanged.
    if (jsonkit::Object* o = sel.as_object())
        o->set("num", num);
    return sel;
}

} // namespace

namespace handlers {

CmdResult get(Session& s, const jsonkit::Value& args) {
    std::optional<std::uint32_t> id = list_id_arg(args);
    if (!id)
        id = caret_list(s);
    if (!id)
        return core_base::err(CmdError::failed("not in a list"));
    auto levels = levels_of(*s.document.numbering, *id);
    if (!levels)
        return core_base::err(CmdError::bad_params("no such list"));
    jsonkit::Array arr;
    for (const Level& l : *levels)
        arr.push_back(level_json(l));
    return jsonkit::Value(jsonkit::Object{{"num", *id}, {"levels", std::move(arr)}});
}

// With "num" the existing list is changed in place, which also changes the other lists that share
// its definition. Without it a new list is made from the numbered defaults. The heading or other
// styles named by the levels are then linked, and the list is applied to the selection.
CmdResult define(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* given = args.is_object() ? args.get("levels") : nullptr;
    if (!given || !given->is_array())
        return core_base::err(CmdError::bad_params("`levels` (array) is required"));
    const auto in_place = list_id_arg(args);
    std::vector<Level> base;
    if (in_place) {
        auto l = levels_of(*s.document.numbering, *in_place);
        if (!l)
            return core_base::err(CmdError::bad_params("no such list"));
        base = std::move(*l);
    } else {
        for (std::size_t i = 0; i < 9; ++i)
            base.push_back(numbered_default_level(i));
    }
    std::vector<Level> levels;
    const jsonkit::Array& arr = given->get_array();
    // There are nine levels whatever the array holds: missing entries and those that are not
    // objects keep the base, and entries after the ninth are ignored.
    for (std::size_t i = 0; i < 9; ++i)
        levels.push_back(i < arr.size() && arr[i].is_object() ? level_from(base[i], i, arr[i]) : base[i]);
    std::optional<std::string> name;
    if (auto n = p::str(args, "name")) {
        std::string cut = first_chars(*n, 64);
        if (!cut.empty() && !blank(cut))
            name = std::move(cut);
    }
    std::uint32_t id = 0;
    if (in_place) {
        auto& numbering = s.document.numbering.mut();
        auto num = std::find_if(numbering.nums.begin(), numbering.nums.end(),
                                [&](const auto& x) { return x.id == *in_place; });
        if (num == numbering.nums.end())
            return core_base::err(CmdError::bad_params("no such list"));
        const std::uint32_t abstract = num->abstract_id;
        for (auto& a : numbering.abstracts)
            if (a.id == abstract) {
                a.levels = levels;
                if (name)
                    a.name = name;
            }
        // Overrides come before the shared definition when levels are read, so any left here would
        // hide the new ones.
        num->level_overrides.clear();
        // Every list on this definition changes its look, so paragraphs of all of them are
        // touched, not just those of the list that was named.
        std::vector<std::uint32_t> sharing;
        for (const auto& x : numbering.nums)
            if (x.abstract_id == abstract)
                sharing.push_back(x.id);
        SEVO_CHECK(touch_paragraphs(s.document, [&](const Paragraph& p) {
            return p.props.numbering &&
                   std::find(sharing.begin(), sharing.end(), p.props.numbering->num) != sharing.end();
        }));
        id = *in_place;
    } else {
        auto made = s.document.numbering.mut().try_add_levels(name, levels);
        if (!made)
            return core_base::err(CmdError::failed(made.error().text()));
        id = made.value();
    }
    std::vector<std::string> linked;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (!levels[i].style)
            continue;
        const std::string& text = *levels[i].style;
        std::string sid = text;
        // The text may be a style id or a style name; the id is tried first. A text that matches
        // neither is skipped, though the level keeps it.
        if (!s.document.styles->get(text))
            if (const auto* byname = s.document.styles->find(text))
                sid = byname->id;
        if (!s.document.styles->get(sid))
            continue;
        link_style(s, sid, id, static_cast<std::uint8_t>(i));
        linked.push_back(sid);
    }
    // These paragraphs get the list through their style, so nothing in their own properties shows
    // that it changed.
    if (!linked.empty())
        SEVO_CHECK(touch_paragraphs(s.document, [&](const Paragraph& p) {
            return p.props.style && std::find(linked.begin(), linked.end(), *p.props.style) != linked.end();
        }));
    if (p::boolean(args, "apply").value_or(true)) {
        SEVO_TRY(jsonkit::Value sel, para::fmt(s, [&](ParaProps& pp) {
            // A paragraph already in a list keeps its level under the new one; others start at
            // level 0.
            const std::uint8_t level =
                pp.numbering && pp.numbering->num != 0 ? pp.numbering->level : 0;
            pp.numbering = scribola_doc::props::NumRef{id, level};
            clear_direct_indents(pp);
            if (!pp.style || *pp.style == "Normal")
                pp.style = std::string("ListParagraph");
        }));
        (void)sel;
    }
    // The list number is added to the selection result so that the caller learns the id of a list
    // that was just made.
    return with_num(sel_result(s), id);
}

CmdResult multilevel_preset(Session& s, const jsonkit::Value& args) {
    auto preset = p::str(args, "preset");
    if (!args.is_object() || !preset)
        return core_base::err(CmdError::bad_params("`preset` (string) is required"));
    // The name is checked before anything is added, so a wrong one leaves the document as it was.
    if (*preset != "headings" && *preset != "article" && *preset != "outlineHeadings" &&
        *preset != "chapter")
        return core_base::err(CmdError::bad_params(
            "`preset` must be headings, article, outlineHeadings or chapter"));
    std::vector<Level> levels;
    for (std::size_t i = 0; i < 9; ++i)
        levels.push_back(preset_level(*preset, i));
    // Each call adds a new list, and the heading styles are then pointed at it.
    auto made = s.document.numbering.mut().try_add_levels(std::nullopt, levels);
    if (!made)
        return core_base::err(CmdError::failed(made.error().text()));
    const std::uint32_t id = made.value();
    std::vector<std::string> linked;
    for (std::uint8_t n = 1; n <= 9; ++n) {
        // This must come before link_style, which does nothing for a style the sheet lacks.
        // Headings count from 1 and levels from 0, so Heading3 is linked to level 2.
        const std::string sid = para::heading_style(s, n);
        link_style(s, sid, id, static_cast<std::uint8_t>(n - 1));
        linked.push_back(sid);
    }
    SEVO_CHECK(touch_paragraphs(s.document, [&](const Paragraph& p) {
        return p.props.style && std::find(linked.begin(), linked.end(), *p.props.style) != linked.end();
    }));
    SEVO_TRY(jsonkit::Value sel, para::fmt(s, [&](ParaProps& pp) {
        // Selected paragraphs that are not yet headings become Heading1; those with a heading
        // style keep it.
        if (!pp.style || std::find(linked.begin(), linked.end(), *pp.style) == linked.end())
            pp.style = linked.front();
        // The number now comes from the heading style. Direct numbering would hide it, and storing
        // 0 would switch the list off, so the field is cleared.
        pp.numbering.reset();
        clear_direct_indents(pp);
    }));
    (void)sel;
    return with_num(sel_result(s), id);
}

} // namespace handlers

} // namespace scribola_engine::cmd::lists
