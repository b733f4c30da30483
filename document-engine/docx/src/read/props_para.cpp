// Paragraph formatting: one "w:pPr" into a fresh record and its mark's
// character formatting.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core_base/text.hpp"
#include "read/props.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::ParaProps;
using scribola_doc::props::LineSpacing;
using scribola_doc::props::NumRef;
using scribola_doc::props::TabAlign;
using scribola_doc::props::TextFrame;

// Turns the children of one "w:pPr" into a paragraph record and the character formatting of the
// paragraph mark. read_para_props walks the children in file order, looks each name up in the
// toggle table first, and otherwise passes the element to its own branch or helper. The helpers
// write straight into the same record, so a later element can overwrite what an earlier one set,
// and fields that no element touches keep their fresh state. Tab stops come one at a time through
// a cursor that the caller holds.
std::optional<std::int64_t> number_child(const El& el, std::string_view name) {
    const El* c = el.child(name);
    return c ? int_attr(*c, "w:val") : std::nullopt;
}

// A list id without a level means level 0, and a level without an id is recorded under LEVEL_ONLY.
// With neither, the field is left alone. The level is pinned to 0 to 8, so 12 becomes 8.
void read_numbering(ParaProps& p, const El& num_pr) {
    auto num = number_child(num_pr, "w:numId");
    auto level = number_child(num_pr, "w:ilvl");
    auto lvl = static_cast<std::uint8_t>(level ? std::clamp<std::int64_t>(*level, 0, 8) : 0);
    if (num)
        p.numbering = NumRef{static_cast<std::uint32_t>(std::clamp<std::int64_t>(*num, 0, LEVEL_ONLY)), lvl};
    else if (level)
        p.numbering = NumRef{LEVEL_ONLY, lvl};
}

// Ignores white space around the value but not its case: " true " is on, "True" is off. Unknown
// text gives false, so the caller's field ends up set to off, not unset.
bool auto_flag(std::string_view v) {
    std::string_view t = core_base::text::trim_white_space(v);
    return t == "1" || t == "on" || t == "true";
}

void read_spacing(ParaProps& p, const El& el) {
    // Twips become points, so 240 gives 12; negative spacing is raised to zero.
    if (auto v = measure_attr(el, "w:before", 20))
        p.space_before = std::max(*v, 0.0f);
    if (auto v = measure_attr(el, "w:after", 20))
        p.space_after = std::max(*v, 0.0f);
    if (auto v = el.attr("w:beforeAutospacing"))
        p.space_before_auto = auto_flag(*v);
    if (auto v = el.attr("w:afterAutospacing"))
        p.space_after_auto = auto_flag(*v);
    auto line = el.attr("w:line");
    if (!line)
        return;
    // A missing rule means "auto". Lower-casing lets "atLeast" match.
    std::string rule = core_base::text::ascii_lower(el.attr("w:lineRule").value_or("auto"));
    if (rule == "exact" || rule == "atleast") {
        auto v = parse_measure(*line, 20);
        // An unreadable height clears the field, so a value from an earlier "w:spacing" does not
        // survive. A readable one loses its sign: -240 gives 12 points.
        if (!v)
            p.line_spacing.reset();
        else
            p.line_spacing = rule == "exact" ? LineSpacing::exactly(std::abs(*v)) : LineSpacing::at_least(std::abs(*v));
        return;
    }
    std::string_view t = core_base::text::trim_white_space(*line);
    // A bare number counts 240ths of a line, so 360 gives 1.5 lines. With a unit suffix
    // parse_measure returns points instead, and 12 points count as one line, so "18pt" gives 1.5
    // too. The last character tells the two apart.
    bool unit = !t.empty() && ((t.back() >= 'a' && t.back() <= 'z') || (t.back() >= 'A' && t.back() <= 'Z'));
    auto v = parse_measure(t, 240);
    if (!v) {
        p.line_spacing.reset();
        return;
    }
    float lines = unit ? *v / 12 : *v;
    // The sign is dropped and the result kept between 0.06 and 132 lines, so a value of 0 becomes
    // 0.06.
    p.line_spacing = LineSpacing::multiple(std::clamp(std::abs(lines), 0.06f, 132.0f));
}

std::optional<float> chars_attr(const El& el, std::string_view name) {
    auto n = int_attr(el, name);
    if (!n)
        return std::nullopt;
    // The attribute counts hundredths of a character: 200 gives 2.0. The clamp limits the result
    // to 1584 characters either way.
    return static_cast<float>(std::clamp<std::int64_t>(*n, -158400, 158400)) / 100.0f;
}

void read_indent(ParaProps& p, const El& el) {
    // The second name is tried only when the first is missing or unreadable, so "w:left" wins over
    // "w:start".
    auto either = [&](std::string_view a, std::string_view b) {
        auto v = measure_attr(el, a, 20);
        return v ? v : measure_attr(el, b, 20);
    };
    if (auto v = either("w:left", "w:start"))
        p.indent_left = *v;
    if (auto v = either("w:right", "w:end"))
        p.indent_right = *v;
    // A hanging indent is stored as a negative first-line indent: 360 twips gives -18 points. It
    // wins over "w:firstLine".
    if (auto v = measure_attr(el, "w:hanging", 20))
        p.indent_first = -*v;
    else if (auto f = measure_attr(el, "w:firstLine", 20))
        p.indent_first = *f;
    auto either_chars = [&](std::string_view a, std::string_view b) {
        auto v = chars_attr(el, a);
        return v ? v : chars_attr(el, b);
    };
    if (auto v = either_chars("w:leftChars", "w:startChars"))
        p.indent_left_chars = *v;
    if (auto v = either_chars("w:rightChars", "w:endChars"))
        p.indent_right_chars = *v;
    auto hanging = chars_attr(el, "w:hangingChars");
    // A hanging count of zero gives way to "w:firstLineChars": 0 with 200 gives 2.0. Only when the
    // latter is missing is the zero itself recorded, which keeps an explicit zero distinct from no
    // value.
    if (hanging && *hanging != 0)
        p.indent_first_chars = -*hanging;
    else if (auto f = chars_attr(el, "w:firstLineChars"))
        p.indent_first_chars = *f;
    else if (hanging)
        p.indent_first_chars = 0.0f;
}

// The match is exact, case included; a missing or unlisted value gives the fallback.
std::string one_of(std::optional<std::string_view> v, std::initializer_list<std::string_view> allowed,
                   std::string_view otherwise) {
    if (v && std::find(allowed.begin(), allowed.end(), *v) != allowed.end())
        return std::string(*v);
    return std::string(otherwise);
}

void read_frame(ParaProps& p, const El& el) {
    auto drop = el.attr("w:dropCap");
    // A drop cap uses its own fields and returns before a frame is built. Other values of
    // "w:dropCap" go on to the ordinary frame below.
    if (drop && (*drop == "drop" || *drop == "margin")) {
        auto lines = int_attr(el, "w:lines");
        // The height in lines is kept between 1 and 10, and is 3 when the attribute is missing or
        // unreadable.
        p.drop_cap = static_cast<std::uint8_t>(lines ? std::clamp<std::int64_t>(*lines, 1, 10) : 3);
        if (*drop == "margin")
            p.drop_cap_margin = true;
        else
            p.drop_cap_margin.reset();
        auto d = measure_attr(el, "w:hSpace", 20);
        // A distance of zero or less is treated like a missing one and clears the field.
        if (d && *d > 0)
            p.drop_cap_distance = std::min(*d, 1584.0f);
        else
            p.drop_cap_distance.reset();
        return;
    }
    TextFrame f;
    // A width of zero or less is left unset, while a height below loses its sign: "w:h" of -240
    // gives 12 points.
    if (auto w = measure_attr(el, "w:w", 20); w && std::clamp(*w, -1584.0f, 1584.0f) > 0)
        f.w = std::clamp(*w, -1584.0f, 1584.0f);
    if (auto h = measure_attr(el, "w:h", 20); h && std::min(std::abs(*h), 1584.0f) > 0)
        f.h = std::min(std::abs(*h), 1584.0f);
    f.h_exact = el.attr("w:hRule") == std::optional<std::string_view>("exact");
    f.x = std::clamp(measure_attr(el, "w:x", 20).value_or(0.0f), -1584.0f, 1584.0f);
    f.y = std::clamp(measure_attr(el, "w:y", 20).value_or(0.0f), -1584.0f, 1584.0f);
    f.x_align = frame_align_attr(el, "w:xAlign");
    f.y_align = frame_align_attr(el, "w:yAlign");
    f.h_anchor = one_of(el.attr("w:hAnchor"), {"text", "page", "margin"}, "page");
    f.v_anchor = one_of(el.attr("w:vAnchor"), {"text", "page", "margin"}, "page");
    f.wrap = one_of(el.attr("w:wrap"), {"around", "tight", "notBeside", "through", "auto", "none"}, "auto");
    // The gaps around the frame cannot be negative, unlike the x and y offsets above.
    f.h_space = std::clamp(measure_attr(el, "w:hSpace", 20).value_or(0.0f), 0.0f, 1584.0f);
    f.v_space = std::clamp(measure_attr(el, "w:vSpace", 20).value_or(0.0f), 0.0f, 1584.0f);
    p.frame = std::move(f);
}

// The toggle elements of a paragraph and the fields they set.
struct ParaToggle {
    std::string_view name;
    // A pointer to member lets one lookup set whichever field the row names.
    std::optional<bool> ParaProps::*field;
};
// This table is searched before the named branches of read_para_props, so a name listed here never
// reaches them. A further on/off element needs only a row, provided its field is an optional bool.
constexpr ParaToggle PARA_TOGGLES[] = {
    {"w:keepNext", &ParaProps::keep_next},
    {"w:keepLines", &ParaProps::keep_lines},
    {"w:pageBreakBefore", &ParaProps::page_break_before},
    {"w:widowControl", &ParaProps::widow_control},
    {"w:suppressLineNumbers", &ParaProps::suppress_line_numbers},
    {"w:suppressAutoHyphens", &ParaProps::suppress_hyphens},
    {"w:kinsoku", &ParaProps::kinsoku},
    {"w:wordWrap", &ParaProps::word_wrap},
    {"w:overflowPunct", &ParaProps::overflow_punct},
    {"w:topLinePunct", &ParaProps::top_line_punct},
    {"w:autoSpaceDE", &ParaProps::auto_space_de},
    {"w:autoSpaceDN", &ParaProps::auto_space_dn},
    {"w:bidi", &ParaProps::bidi},
    {"w:snapToGrid", &ParaProps::snap_to_grid},
    {"w:contextualSpacing", &ParaProps::contextual_spacing},
    {"w:mirrorIndents", &ParaProps::mirror_indents},
};

} // namespace

// Picks up where the cursor stands and returns the next usable stop, or nothing at the end. A tab
// without a readable position is passed over, not taken as the end, but it still counts towards
// the 64.
std::optional<TabStop> next_tab_stop(TabCursor& cursor) {
    const auto& children = cursor.tabs.children;
    while (cursor.index < children.size() && cursor.seen < 64) {
        const El* c = children[cursor.index++].element();
        if (!c || c->name != "w:tab")
            continue;
        ++cursor.seen;
        auto pos = measure_attr(*c, "w:pos", 20);
        if (!pos)
            continue;
        TabStop t;
        t.pos = *pos;
        std::string_view v = c->attr("w:val").value_or("left");
        // "end" is the same as "right", and unknown values, "start" among them, fall to left. A
        // "clear" entry is returned as a stop too.
        t.align = v == "center"                 ? TabAlign::Center
                  : v == "right" || v == "end" ? TabAlign::Right
                  : v == "decimal"             ? TabAlign::Decimal
                  : v == "bar"                 ? TabAlign::Bar
                  : v == "clear"               ? TabAlign::Clear
                                               : TabAlign::Left;
        t.leader = tab_leader(c->attr("w:leader").value_or("none"));
        return t;
    }
    return std::nullopt;
}

scribola_doc::OptText frame_align_attr(const El& frame, std::string_view name) {
    auto v = frame.attr(name);
    if (!v)
        return {};
    static constexpr std::string_view X[] = {"left", "center", "right", "inside", "outside"};
    static constexpr std::string_view Y[] = {"top", "center", "bottom", "inside", "outside"};
    // Any name but "w:xAlign" uses the vertical list. Both arrays must have the same length, or
    // this choice would decay to a pointer and std::begin would not compile.
    const auto& allowed = name == "w:xAlign" ? X : Y;
    if (std::find(std::begin(allowed), std::end(allowed), *v) == std::end(allowed))
        return {};
    return scribola_doc::OptText(*v);
}

std::pair<ParaProps, CharProps> read_para_props(const ReadCtx& ctx, const El& ppr) {
    ParaProps p;
    CharProps mark;
    for (const auto& node : ppr.children) {
        const El* c = node.element();
        if (!c)
            continue;
        const std::string_view name = c->name;
        auto toggle = std::find_if(std::begin(PARA_TOGGLES), std::end(PARA_TOGGLES),
                                   [&](const ParaToggle& t) { return t.name == name; });
        if (toggle != std::end(PARA_TOGGLES)) {
            p.*(toggle->field) = on_off(*c);
        } else if (name == "w:pStyle") {
            p.style = shared_text(ctx, style_val(ctx, *c));
        } else if (name == "w:jc") {
            p.align = align_val(*c);
        } else if (name == "w:shd") {
            p.shading = read_shading(ctx, *c);
        } else if (name == "w:pBdr") {
            p.borders = read_borders(*c);
        } else if (name == "w:tabs") {
            std::vector<TabStop> tabs;
            TabCursor cursor{*c};
            while (auto t = next_tab_stop(cursor))
                tabs.push_back(*t);
            // A "w:tabs" without a usable stop still assigns an empty list.
            p.tabs = std::move(tabs);
        } else if (name == "w:numPr") {
            read_numbering(p, *c);
        } else if (name == "w:outlineLvl") {
            auto v = int_attr(*c, "w:val");
            // Levels are pinned to 0 to 9, and an unreadable one clears what an earlier element
            // set.
            if (v)
                p.outline_level = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 9));
            else
                p.outline_level.reset();
        } else if (name == "w:spacing") {
            read_spacing(p, *c);
        } else if (name == "w:ind") {
            read_indent(p, *c);
        } else if (name == "w:framePr") {
            read_frame(p, *c);
        } else if (name == "w:rPr") {
            // The mark's formatting is replaced as a whole, so a second "w:rPr" is not merged with
            // the first.
            mark = read_run_props(ctx, *c);
        }
    }
    return {std::move(p), std::move(mark)};
}

} // namespace scribola_docx::read
