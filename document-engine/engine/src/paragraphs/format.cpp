// The paragraph command module: its edit loop, the formatting at the focus
// that the toggles decide by, alignment, direction, indents, spacing, the
// keep and break flags, the outline level, resetting, the dialog request and
// the heading helpers that Enter and the style commands share.
#include <algorithm>
#include <cmath>

#include "paragraphs/handlers.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::props::Align;
using scribola_doc::props::LineSpacing;
using scribola_doc::props::ParaProps;
using scribola_doc::resolve::ResolvedPara;

// The lambda runs once for each selected path, so whatever depends on the focus must be worked out
// before the call and captured. That is how the toggles leave a mixed selection uniform. A path
// that cannot be opened for writing ends the command with that error.
CmdResult fmt(Session& s, const ParaEdit& edit) {
    const StoryRef story = s.selection.focus.story;
    for (const Path& path : selected_paths(s)) {
        SEVO_TRY(auto pm, s.document.para_mut(story, path));
        Paragraph& p = *pm;
        edit(p.props);
        // Writing to `props` directly is followed by `touch()` throughout this module.
        // touch_paragraphs makes the same call for paragraphs whose list or style changed
        // elsewhere.
        p.touch();
    }
    return sel_result(s);
}

// Gives the toggles one paragraph to judge by, with its style applied. When the focus is the later
// end of the selection, the last path of the range wins over the focus path, so the judged
// paragraph is one the range covers. In a backward selection the focus is the earlier end and its
// own path is used.
ResolvedPara focus_para(const Session& s) {
    const auto [a, b] = s.selection.ordered();
    const Pos& focus = s.selection.focus;
    Path use = focus.path;
    if (focus == b) {
        const auto paths = s.document.para_paths_in(a, b);
        if (!paths.empty() && paths.back() != focus.path)
            use = paths.back();
    }
    const auto& sheet = *s.document.styles;
    if (const Paragraph* p = s.document.para_at(Pos{focus.story, use, 0}))
        return sheet.resolve_para_in(p->props);
    // With no paragraph at the path, empty properties are resolved, so callers get the sheet's
    // defaults and need no case for absence.
    return sheet.resolve_para_in(ParaProps{});
}

// Makes sure the sheet has the style before its id is handed out: level 2 asks for "Heading2" and,
// if that is missing, "Heading2Char" too. The level is not checked here; set_heading clamps it and
// multilevel_preset counts from 1 to 9. The id is returned even when the built-in sheet has no
// such style.
std::string heading_style(Session& s, std::uint8_t level) {
    std::string id = "Heading" + std::to_string(level);
    auto& styles = s.document.styles;
    if (styles->get(id))
        return id;
    const auto builtin = scribola_doc::StyleSheet::builtin();
    bool added = false;
    for (const std::string& want : {id, id + "Char"}) {
        // A style the document already has is kept, so its own version is not overwritten by the
        // built-in one.
        if (styles->get(want))
            continue;
        if (const auto* style = builtin.get(want)) {
            styles.mut().upsert(*style);
            added = true;
        }
    }
    // The flag is raised only when a style was really inserted; a plain lookup leaves it alone.
    if (added)
        s.styles_changed = true;
    return id;
}

// With `heading` false the paragraph ends up with no style and `level` is ignored. Otherwise the
// level is forced into 1 to 9, so 0 gives Heading1 and 12 gives Heading9.
core_base::Result<void, CmdError> set_heading(Session& s, StoryRef story, const Path& path,
                                              bool heading, std::uint8_t level) {
    std::optional<std::string> style;
    if (heading)
        style = heading_style(s, static_cast<std::uint8_t>(std::clamp<int>(level, 1, 9)));
    SEVO_TRY(auto pm, s.document.para_mut(story, path));
    Paragraph& p = *pm;
    p.props.style = std::move(style);
    // A level set directly on the paragraph would otherwise stay beside the one its new style
    // brings.
    p.props.outline_level.reset();
    p.touch();
    return core_base::ok;
}

// The names mean sides of the page, which stored_align later turns into start or end. "start" and
// "end" are not known here; the align handler deals with them first and reports an error for a
// name that yields nothing.
std::optional<AlignAs> page_align(std::string_view name) {
    if (name == "left")
        return AlignAs::PageLeft;
    if (name == "right")
        return AlignAs::PageRight;
    if (name == "center")
        return AlignAs::Center;
    if (name == "justify" || name == "both")
        return AlignAs::Justify;
    if (name == "distribute")
        return AlignAs::Distribute;
    return std::nullopt;
}

// Stored Left means the start edge, so Default is Left in both directions, while PageLeft in a
// right-to-left paragraph must be stored as Right. Center, Justify and Distribute ignore the
// direction.
Align stored_align(AlignAs as, bool rtl) {
    switch (as) {
    case AlignAs::Default:
        return Align::Left;
    case AlignAs::PageLeft:
        return rtl ? Align::Right : Align::Left;
    case AlignAs::PageRight:
        return rtl ? Align::Left : Align::Right;
    case AlignAs::Center:
        return Align::Center;
    case AlignAs::Justify:
        return Align::Justify;
    case AlignAs::Distribute:
        break;
    }
    return Align::Distribute;
}

namespace {

constexpr float MAX_LEN = 1584.0f;

// Keeps the sign, as indents may be negative: 2000 becomes 1584 and -2000 becomes -1584.
float clamp_len(float v) {
    return std::clamp(v, -MAX_LEN, MAX_LEN);
}

// Number 0 counts as no list, because list_toggle stores it to switch a list off. Only numbering
// set on the paragraph itself is seen, not what its style brings.
bool in_list(const ParaProps& props) {
    return props.numbering && props.numbering->num != 0;
}

// Indent and outdent step: one default tab stop, at least 1 pt.
float indent_step(const Session& s) {
    // step_indent divides by this value, so it must never be zero: a tab stop of 36 gives 36,
    // while 0 or NaN gives 1.
    const float tab = s.document.settings->default_tab;
    return std::isnan(tab) ? 1.0f : std::max(1.0f, tab);
}

// Each paragraph moves in its own way: a list item changes level, other text goes to the next or
// previous multiple of the step. A mixed selection therefore needs no special case.
CmdResult step_indent(Session& s, bool deeper) {
    const float step = indent_step(s);
    const StoryRef story = s.selection.ordered().first.story;
    for (const Path& path : selected_paths(s)) {
        if (!s.document.para_at(Pos{story, path, 0}))
            continue;
        SEVO_TRY(auto pm, s.document.para_mut(story, path));
        Paragraph& p = *pm;
        auto& own = p.props;
        // This test also guarantees that `own.numbering` holds a value for the level access below.
        // A paragraph that has its list only from its style takes the indent branch.
        if (in_list(own)) {
            auto& level = own.numbering->level;
            // The sums are done as int, so level 0 minus 1 is -1 and is held at 0 instead of
            // wrapping to 255. Levels stay within 0 to 8.
            if (deeper)
                level = static_cast<std::uint8_t>(std::min(level + 1, 8));
            else
                level = static_cast<std::uint8_t>(std::max(level - 1, 0));
        } else {
            // Starts from the resolved indent, so one that comes from the style counts. With a
            // step of 36 and an indent of 50, deeper gives 36 * (1 + 1) = 72 and shallower gives
            // 36 * (2 - 1) = 36. From exactly 36 the results are 72 and 0, and 0 cannot go lower.
            const float at = s.document.styles->resolve_para_in(own).indent_left;
            own.indent_left = deeper ? step * (std::floor(at / step) + 1.0f)
                                     : std::max(0.0f, step * (std::ceil(at / step) - 1.0f));
            // An indent written in points has its character-based partner set to zero wherever
            // this module writes one, so the two do not compete. Zero is stored, not cleared, so
            // that the style's value does not come through.
            own.indent_left_chars = 0.0f;
        }
        p.touch();
    }
    return sel_result(s);
}

// ---- alignment ----

// Stores the alignment in one paragraph; `focus_bidi` stands in for a
// direction the paragraph does not set itself.
void store_align(ParaProps& props, AlignAs as, bool focus_bidi) {
    // A paragraph without its own direction, with a right-to-left focus, stores PageLeft as Right;
    // one that sets left-to-right itself stores Left.
    props.align = stored_align(as, props.bidi.value_or(focus_bidi));
}

// Asking again for the alignment the focus already shows goes back to the default. The decision is
// made once, before any paragraph changes, and then applied to the whole selection.
CmdResult align_toggle(Session& s, AlignAs requested) {
    const ResolvedPara focus = focus_para(s);
    const bool f = focus.bidi;
    const Align a = focus.align;
    AlignAs as = requested;
    switch (requested) {
    // Stored Right is page left only in right-to-left text. In left-to-right text page left
    // already equals the default, so there is nothing to switch back from.
    case AlignAs::PageLeft:
        if (f && a == Align::Right)
            as = AlignAs::Default;
        break;
    // The mirror case: in right-to-left text page right is stored as Left, which is the default
    // itself, so only left-to-right text toggles here.
    case AlignAs::PageRight:
        if (!f && a == Align::Right)
            as = AlignAs::Default;
        break;
    case AlignAs::Center:
        if (a == Align::Center)
            as = AlignAs::Default;
        break;
    case AlignAs::Justify:
        if (a == Align::Justify)
            as = AlignAs::Default;
        break;
    case AlignAs::Distribute:
        if (a == Align::Distribute)
            as = AlignAs::Default;
        break;
    case AlignAs::Default:
        break;
    }
    return fmt(s, [as, f](ParaProps& p) { store_align(p, as, f); });
}

// ---- spacing ----

// Space before or after by the focus paragraph: none when it has some, else
// `amount`; an automatic spacing there is turned off everywhere.
CmdResult toggle_space(Session& s, std::optional<float> ParaProps::*space,
                       std::optional<bool> ParaProps::*automatic, float amount) {
    const ResolvedPara focus = focus_para(s);
    // The member pointer tells which side is meant, and anything but `space_before` is read as the
    // space after. `space` and `automatic` must therefore belong to the same side.
    const bool before = space == &ParaProps::space_before;
    const float now = before ? focus.space_before : focus.space_after;
    const bool drop_auto = before ? focus.space_before_auto : focus.space_after_auto;
    // With an amount of 8, a focus paragraph that has 10 after it gives 0 for the whole selection,
    // and one that has 0 gives 8.
    const float v = now > 0 ? 0.0f : amount;
    return fmt(s, [=](ParaProps& p) {
        p.*space = v;
        if (drop_auto)
            p.*automatic = false;
    });
}

// ---- flags ----

using FlagField = std::optional<bool> ParaProps::*;

// An explicit "value" is stored as given; without it the flag is flipped.
CmdResult toggle_flag(Session& s, const jsonkit::Value& args, FlagField field) {
    std::optional<bool> value = p::boolean(args, "value");
    if (!value) {
        // The focus position's own paragraph decides, not its style.
        const Paragraph* here = s.document.para_at(s.selection.focus);
        // A missing paragraph or an unset flag counts as off, so the first toggle stores true.
        // Turning off stores false and does not clear the field, so the paragraph's own false
        // stands against a style that sets the flag.
        value = !(here && (here->props.*field).value_or(false));
    }
    const bool v = *value;
    return fmt(s, [field, v](ParaProps& p) { p.*field = v; });
}

// ---- lists ----

using scribola_doc::Numbering;
using scribola_doc::numbering::ListKind;

bool is_bullet_kind(const ListKind& k) {
    return k.tag == ListKind::Bullet || k.tag == ListKind::BulletChar;
}

// Whether a list level shows like level `index` of the kind: both bullets or
// both numbers, and with the same text when the kind was asked for by name.
bool level_matches(const ListKind& kind, std::size_t index, const Numbering::Level& def,
                   bool kind_given) {
    const auto levels = scribola_doc::numbering::levels_for(kind);
    // A kind may define fewer levels than the paragraph's level asks for; such a level does not
    // match.
    if (index >= levels.size())
        return false;
    const auto& want = levels[index];
    const bool want_bullet = want.format == scribola_doc::NumFormat::Bullet;
    const bool is_bullet = def.format == scribola_doc::NumFormat::Bullet;
    if (want_bullet != is_bullet)
        return false;
    return !kind_given || want.text == def.text;
}

// Direct indents would hide those of the list level, so they are dropped when a list is put on or
// taken off. The right indent is left alone.
void clear_list_indents(ParaProps& p) {
    p.indent_left.reset();
    p.indent_first.reset();
    p.indent_left_chars.reset();
    p.indent_first_chars.reset();
}

// Removes the list if "off" is set or if every selected paragraph already shows this kind.
// Otherwise it picks a list number in a fixed order: the list just above, then an existing bullet
// definition, then a new list.
CmdResult list_toggle(Session& s, const jsonkit::Value& args, ListKind fallback) {
    std::optional<ListKind> given;
    if (auto text = p::str(args, "kind"))
        given = ListKind::parse(*text);
    const ListKind kind = given.value_or(fallback);
    // A "kind" text that names no list still asks for the same level texts.
    const bool kind_given = p::str(args, "kind").has_value();
    const bool off = p::boolean(args, "off").value_or(false);

    const auto& doc = s.document;
    const auto& sheet = *doc.styles;
    const StoryRef story = s.selection.focus.story;
    bool remove = off;
    if (!remove) {
        // One paragraph outside such a list is enough to turn the command into applying. Numbering
        // is read resolved, so a list that comes from the style counts as well.
        bool all = true;
        for (const Path& path : selected_paths(s)) {
            const Paragraph* p = doc.para_at(Pos{story, path, 0});
            std::optional<scribola_doc::props::NumRef> num;
            if (p)
                num = sheet.resolve_para_in(p->props).numbering;
            if (!num || num->num == 0) {
                all = false;
                break;
            }
            // The paragraph's own level is compared with the same level of the kind, so an item at
            // level 2 is not measured against level 0.
            const auto def = doc.numbering->level(num->num, num->level);
            if (!def || !level_matches(kind, num->level, *def, kind_given)) {
                all = false;
                break;
            }
        }
        remove = all;
    }

    if (remove) {
        // A probe with nothing but the style shows whether ListParagraph itself brings numbering.
        ParaProps style_only;
        style_only.style = "ListParagraph";
        const auto styled = sheet.resolve_para_in(style_only).numbering;
        const bool style_has_list = styled.has_value();
        return fmt(s, [style_has_list](ParaProps& p) {
            // Number 0 is stored where clearing the field would let a list from the style show
            // again.
            p.numbering = scribola_doc::props::NumRef{0, 0};
            clear_list_indents(p);
            if (p.style && *p.style == "ListParagraph" && !style_has_list)
                p.style.reset();
        });
    }

    // Continue the list just above the selection when it shows like the kind.
    std::optional<std::uint32_t> chosen;
    // The earlier end is used, so the direction of the selection does not matter. The paragraph
    // above must have its numbering set directly, and level 0 of its list is compared whatever
    // level that paragraph is at.
    const Pos start = s.selection.ordered().first;
    if (auto prev = doc.prev_para(start.story, start.path)) {
        const Paragraph* above = doc.para_at(Pos{start.story, *prev, 0});
        if (above && in_list(above->props)) {
            const auto def = doc.numbering->level(above->props.numbering->num, 0);
            if (def && level_matches(kind, 0, *def, kind_given))
                chosen = above->props.numbering->num;
        }
    }
    // Bullets can share one definition across the document. Numbers get a new list instead, so
    // they do not carry on the count of an unrelated one.
    if (!chosen && is_bullet_kind(kind))
        chosen = doc.numbering->find_kind(kind);
    if (!chosen) {
        SEVO_TRY(auto added, s.document.numbering.mut().try_add_levels(
                                 std::nullopt, scribola_doc::numbering::levels_for(kind)));
        chosen = added;
    }
    const std::uint32_t num = *chosen;
    return fmt(s, [num](ParaProps& p) {
        // An item that is already in a list keeps its level when the kind changes; a stored number
        // 0 starts again at level 0.
        const std::uint8_t level = in_list(p) ? p.numbering->level : 0;
        p.numbering = scribola_doc::props::NumRef{num, level};
        clear_list_indents(p);
        // Other styles, such as headings, are kept.
        if (!p.style || *p.style == "Normal")
            p.style = "ListParagraph";
    });
}

// A level argument: a non-negative integer (a float truncated), capped.
std::optional<std::uint8_t> capped_level(const jsonkit::Value& args, std::uint64_t cap) {
    // The cap comes before the narrowing: 300 would wrap to 44 in eight bits, but with a cap of 8
    // it gives 8.
    if (auto v = p::u64(args, "level"))
        return static_cast<std::uint8_t>(std::min(*v, cap));
    return std::nullopt;
}

} // namespace

CmdResult indent(Session& s) {
    return step_indent(s, true);
}

CmdResult outdent(Session& s) {
    return step_indent(s, false);
}

namespace handlers {

CmdResult align_left(Session& s, const jsonkit::Value&) {
    return align_toggle(s, AlignAs::PageLeft);
}
CmdResult align_center(Session& s, const jsonkit::Value&) {
    return align_toggle(s, AlignAs::Center);
}
CmdResult align_right(Session& s, const jsonkit::Value&) {
    return align_toggle(s, AlignAs::PageRight);
}
CmdResult justify(Session& s, const jsonkit::Value&) {
    return align_toggle(s, AlignAs::Justify);
}
CmdResult distribute(Session& s, const jsonkit::Value&) {
    return align_toggle(s, AlignAs::Distribute);
}

// Sets and does not toggle, so asking for "right" twice leaves it right. "start" and "end" are
// written as stored values without looking at the direction; the other names mean page sides. An
// unknown name fails before any paragraph changes.
CmdResult align(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view value, p::req_str(args, "value"));
    if (value == "start")
        return fmt(s, [](ParaProps& p) { p.align = Align::Left; });
    if (value == "end")
        return fmt(s, [](ParaProps& p) { p.align = Align::Right; });
    const auto as = page_align(value);
    if (!as)
        return core_base::err(
            CmdError::bad_params("unknown alignment `" + std::string(value) + "`"));
    const bool f = focus_para(s).bidi;
    return fmt(s, [as = *as, f](ParaProps& p) { store_align(p, as, f); });
}

// A "value" of false stores left-to-right explicitly. The stored alignment is not touched, so a
// start-aligned paragraph changes its side of the page along with the direction.
CmdResult rtl(Session& s, const jsonkit::Value& args) {
    const bool v = p::boolean(args, "value").value_or(true);
    return fmt(s, [v](ParaProps& p) { p.bidi = v; });
}

CmdResult ltr(Session& s, const jsonkit::Value& args) {
    // The argument is inverted: no "value" means true and stores `bidi` false, while "value" false
    // stores right-to-left.
    const bool v = !p::boolean(args, "value").value_or(true);
    return fmt(s, [v](ParaProps& p) { p.bidi = v; });
}

CmdResult hanging_indent(Session& s, const jsonkit::Value&) {
    return fmt(s, [](ParaProps& p) {
        // Builds on the paragraph's own indent, not the style's: 18 becomes 54, and none becomes
        // 36. Running it again moves the left indent further while the first line stays at -36.
        p.indent_left = p.indent_left ? *p.indent_left + 36.0f : 36.0f;
        p.indent_first = -36.0f;
        p.indent_left_chars = 0.0f;
        p.indent_first_chars = 0.0f;
    });
}

CmdResult remove_hanging(Session& s, const jsonkit::Value&) {
    return fmt(s, [](ParaProps& p) {
        // Takes back one step of 36 and stops at 0, so 54 gives 18 and 20 gives 0. Without an own
        // indent an explicit 0 is stored.
        p.indent_left = p.indent_left ? std::max(0.0f, *p.indent_left - 36.0f) : 0.0f;
        p.indent_first = 0.0f;
        p.indent_left_chars = 0.0f;
        p.indent_first_chars = 0.0f;
    });
}

CmdResult indents(Session& s, const jsonkit::Value& args) {
    const auto left = p::f32(args, "left");
    const auto right = p::f32(args, "right");
    const auto first = p::f32(args, "firstLine");
    // Only the sides named in the arguments change, each together with its character-based
    // partner.
    return fmt(s, [left, right, first](ParaProps& p) {
        if (left) {
            p.indent_left = clamp_len(*left);
            p.indent_left_chars = 0.0f;
        }
        if (right) {
            p.indent_right = clamp_len(*right);
            p.indent_right_chars = 0.0f;
        }
        if (first) {
            p.indent_first = clamp_len(*first);
            p.indent_first_chars = 0.0f;
        }
    });
}

// The first argument present wins, in the order atLeast, exactly, value: atLeast 12 with value 2
// stores at least 12. Each has its own range, and the lower limits of the last two keep lines from
// shrinking to nothing.
CmdResult line_spacing(Session& s, const jsonkit::Value& args) {
    LineSpacing ls;
    if (auto v = p::f32(args, "atLeast"))
        ls = LineSpacing::at_least(std::clamp(*v, 0.0f, MAX_LEN));
    else if (auto e = p::f32(args, "exactly"))
        ls = LineSpacing::exactly(std::clamp(*e, 0.7f, MAX_LEN));
    else if (auto m = p::f32(args, "value"))
        ls = LineSpacing::multiple(std::clamp(*m, 0.06f, 132.0f));
    else
        return core_base::err(CmdError::bad_params("`value` (number) is required"));
    return fmt(s, [ls](ParaProps& p) { p.line_spacing = ls; });
}

CmdResult single(Session& s, const jsonkit::Value&) {
    return fmt(s, [](ParaProps& p) { p.line_spacing = LineSpacing::multiple(1.0f); });
}
CmdResult double_(Session& s, const jsonkit::Value&) {
    return fmt(s, [](ParaProps& p) { p.line_spacing = LineSpacing::multiple(2.0f); });
}
CmdResult one_and_half(Session& s, const jsonkit::Value&) {
    return fmt(s, [](ParaProps& p) { p.line_spacing = LineSpacing::multiple(1.5f); });
}

CmdResult spacing(Session& s, const jsonkit::Value& args) {
    std::optional<float> before = p::f32(args, "before");
    std::optional<float> after = p::f32(args, "after");
    std::optional<bool> before_auto = p::boolean(args, "beforeAuto");
    std::optional<bool> after_auto = p::boolean(args, "afterAuto");
    if (before)
        before = std::clamp(*before, 0.0f, MAX_LEN);
    if (after)
        after = std::clamp(*after, 0.0f, MAX_LEN);
    // An explicit spacing turns automatic spacing off.
    const ResolvedPara focus = focus_para(s);
    // An automatic flag given by the caller wins. Otherwise false is added only if the focus
    // resolves to automatic, so other paragraphs do not gain a needless override.
    if (before && !before_auto && focus.space_before_auto)
        before_auto = false;
    if (after && !after_auto && focus.space_after_auto)
        after_auto = false;
    return fmt(s, [=](ParaProps& p) {
        if (before)
            p.space_before = *before;
        if (after)
            p.space_after = *after;
        if (before_auto)
            p.space_before_auto = *before_auto;
        if (after_auto)
            p.space_after_auto = *after_auto;
    });
}

CmdResult add_space_before(Session& s, const jsonkit::Value&) {
    return toggle_space(s, &ParaProps::space_before, &ParaProps::space_before_auto, 12.0f);
}

// A toggle too: when the focus paragraph has no space after it, the selection gets 8.
CmdResult remove_space_after(Session& s, const jsonkit::Value&) {
    return toggle_space(s, &ParaProps::space_after, &ParaProps::space_after_auto, 8.0f);
}

CmdResult reset(Session& s, const jsonkit::Value&) {
    return fmt(s, [](ParaProps& p) {
        // Whatever is not copied into `kept` falls back to the style, so a new property that must
        // survive a reset has to be added here. Moving members out of `p` is fine, as it is
        // overwritten at the end.
        ParaProps kept;
        kept.style = std::move(p.style);
        kept.numbering = p.numbering;
        kept.drop_cap = p.drop_cap;
        kept.drop_cap_margin = p.drop_cap_margin;
        kept.drop_cap_distance = p.drop_cap_distance;
        kept.drop_cap_font = std::move(p.drop_cap_font);
        // The paragraph's revision records go too; while changes are tracked
        // the command's own formatting change is recorded afresh.
        p = std::move(kept);
    });
}

CmdResult keep_next(Session& s, const jsonkit::Value& args) {
    return toggle_flag(s, args, &ParaProps::keep_next);
}
CmdResult keep_lines(Session& s, const jsonkit::Value& args) {
    return toggle_flag(s, args, &ParaProps::keep_lines);
}
CmdResult page_break_before(Session& s, const jsonkit::Value& args) {
    return toggle_flag(s, args, &ParaProps::page_break_before);
}
CmdResult widow_control(Session& s, const jsonkit::Value& args) {
    return toggle_flag(s, args, &ParaProps::widow_control);
}

CmdResult outline_level(Session& s, const jsonkit::Value& args) {
    const auto level = capped_level(args, 9);
    // Without a level the direct value is cleared and the style's level applies again.
    return fmt(s, [level](ParaProps& p) { p.outline_level = level; });
}

// Edits nothing; it leaves a request on the session and returns the current selection.
CmdResult dialog(Session& s, const jsonkit::Value&) {
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "paragraph"}}));
    return sel_result(s);
}

// ---- lists ----

CmdResult bullets(Session& s, const jsonkit::Value& args) {
    return list_toggle(s, args, ListKind(ListKind::Bullet));
}
CmdResult numbering(Session& s, const jsonkit::Value& args) {
    return list_toggle(s, args, ListKind(ListKind::Numbered));
}
CmdResult multilevel(Session& s, const jsonkit::Value& args) {
    return list_toggle(s, args, ListKind(ListKind::Legal));
}

CmdResult list_level(Session& s, const jsonkit::Value& args) {
    const std::uint8_t level = capped_level(args, 8).value_or(0);
    return fmt(s, [level](ParaProps& p) {
        // Only paragraphs with their own numbering change level; the list number stays.
        if (p.numbering)
            p.numbering->level = level;
    });
}

// Moves the rest of the list to a fresh number, from the focus onward. With five items and the
// focus in the third, items one and two keep the old number and items three to five get the new
// one.
CmdResult restart_numbering(Session& s, const jsonkit::Value&) {
    const Pos focus = s.selection.focus;
    const Paragraph* here = s.document.para_at(focus);
    if (!here || !in_list(here->props))
        return core_base::err(CmdError::failed("not in a numbered list"));
    // Copied out now, since `here` points into the document that is edited below.
    const std::uint32_t old = here->props.numbering->num;
    const auto fresh = s.document.numbering.mut().restart(old);
    if (!fresh)
        return core_base::err(CmdError::failed("bad list"));
    for (const Path& path : s.document.para_paths(focus.story)) {
        if (path < focus.path)
            continue;
        const Paragraph* p = s.document.para_at(Pos{focus.story, path, 0});
        if (!p)
            continue;
        if (!p->props.numbering) {
            // An empty paragraph without numbering is stepped over, but one with text ends the
            // run, so later items keep the old number. Items of other lists are passed over and do
            // not end it.
            if (p->text.empty())
                continue;
            break;
        }
        if (p->props.numbering->num != old)
            continue;
        SEVO_TRY(auto pm, s.document.para_mut(focus.story, path));
        pm->props.numbering->num = *fresh;
        pm->touch();
    }
    return sel_result(s);
}

CmdResult indent(Session& s, const jsonkit::Value&) {
    return para::indent(s);
}

CmdResult outdent(Session& s, const jsonkit::Value&) {
    return para::outdent(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd::para
