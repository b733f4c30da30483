// The page commands: orientation, size, margins, page setup, columns and
// section breaks, line numbers, hyphenation, the document grid and text
// direction. Every argument is checked before the first section changes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "page/handlers.hpp"
#include "core_base/text.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::page::handlers {

using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::section::Columns;
using scribola_doc::section::DocGrid;
using scribola_doc::section::DocGridType;
using scribola_doc::section::LineNumberRestart;
using scribola_doc::section::LineNumbering;
using scribola_doc::section::SectionVAlign;
using scribola_doc::section::SectionProps;
using scribola_doc::section::SectionStart;

namespace {

// Upper bound for page sizes and for the other lengths these commands clamp, in points: 1584 pt is
// 22 inches.
constexpr float MAX_LEN = 1584.0f;

// Runs one change on the sections the command applies to. The callback can run several times, so
// values that must be the same everywhere are worked out before the call and captured.
template <class F> void each_section(Session& s, F&& change) {
    change_sections(s, change);
}

// Width left for text between the side margins and the gutter, held to at least 18 pt. The column
// and grid code divides by or into this value, so it must stay positive even when a section's
// margins exceed its page.
float text_width(const SectionProps& p) {
    return std::max(p.page_w - p.margin_left - p.margin_right - p.gutter, 18.0f);
}
// Height left for text, with the same 18 pt floor as the width; the gutter counts only towards the
// width.
float text_height(const SectionProps& p) {
    return std::max(p.page_h - p.margin_top - p.margin_bottom, 18.0f);
}

// Compares ASCII letters without regard to case and other bytes exactly, independent of the
// locale. It lets `size` accept "a4" for "A4".
bool ascii_ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i]))
            return false;
    }
    return true;
}

// Rounds to the nearest whole point for error messages, so 467.6 becomes "468".
std::string whole_points(float v) {
    return std::to_string(static_cast<long long>(std::llround(static_cast<double>(v))));
}

// A non-negative finite number, truncated; nothing otherwise.
std::optional<std::uint64_t> count_arg(const jsonkit::Value& args, std::string_view key) {
    return p::u64(args, key);
}

} // namespace

// ---- plain section properties ----

CmdResult orientation(Session& s, const jsonkit::Value& args) {
    // Without a recognised value the command toggles, based on the section at the selection. The
    // target is settled once, so a selection over mixed sections ends with one orientation.
    bool target = !sect(s).landscape;
    if (auto v = p::str(args, "value")) {
        if (*v == "portrait")
            target = false;
        else if (*v == "landscape")
            target = true;
    }
    each_section(s, [&](SectionProps& p) {
        // A section already turned the right way is left alone; swapping it again would undo its
        // orientation and move its margins.
        if (p.landscape == target)
            return;
        // The old margins are copied first because the assignments below overwrite them one by one
        // while still needing the earlier values.
        const float t = p.margin_top, b = p.margin_bottom, l = p.margin_left, r = p.margin_right;
        std::swap(p.page_w, p.page_h);
        p.landscape = target;
        // The margins turn with the page, and the two branches are exact inverses. Top 10, bottom
        // 20, left 30, right 40 become top 30, bottom 40, left 20, right 10 in landscape; turning
        // back gives 10, 20, 30, 40 again. A change to one branch needs the matching change in the
        // other.
        if (target) {
            p.margin_top = l;
            p.margin_bottom = r;
            p.margin_left = b;
            p.margin_right = t;
        } else {
            p.margin_top = r;
            p.margin_bottom = l;
            p.margin_left = t;
            p.margin_right = b;
        }
    });
    return sect_json(s);
}

// Sets how text sits vertically on the page. A missing or unknown value means top; unlike the
// toggles here, this command doesn't look at the current state.
CmdResult vertical_align(Session& s, const jsonkit::Value& args) {
    SectionVAlign v = SectionVAlign::Top;
    if (auto a = p::str(args, "value")) {
        if (*a == "center" || *a == "middle")
            v = SectionVAlign::Center;
        else if (*a == "both" || *a == "justify" || *a == "justified")
            v = SectionVAlign::Justify;
        else if (*a == "bottom")
            v = SectionVAlign::Bottom;
    }
    each_section(s, [&](SectionProps& p) { p.valign = v; });
    return sect_json(s);
}

// Sets or toggles right-to-left sections. The toggle reads the section at the selection and writes
// the same result to each changed section, so mixed sections become uniform instead of each
// flipping.
CmdResult section_rtl(Session& s, const jsonkit::Value& args) {
    const bool v = p::boolean(args, "value").value_or(!sect(s).rtl);
    each_section(s, [&](SectionProps& p) { p.rtl = v; });
    return sect_json(s);
}

// Sets or toggles a separate first page, with the toggle taken from the section at the selection
// as in `section_rtl`.
CmdResult different_first_page(Session& s, const jsonkit::Value& args) {
    const bool v = p::boolean(args, "value").value_or(!sect(s).title_page);
    each_section(s, [&](SectionProps& p) { p.title_page = v; });
    return sect_json(s);
}

// This flag belongs to the document's settings and not to a section, so it changes for the whole
// document and the result describes the selection instead of a section.
CmdResult different_odd_even(Session& s, const jsonkit::Value& args) {
    auto& st = s.document.settings.mut();
    st.even_odd_headers = p::boolean(args, "value").value_or(!st.even_odd_headers);
    return sel_result(s);
}

CmdResult page_number_format(Session& s, const jsonkit::Value& args) {
    std::optional<scribola_doc::section::NumFormat> format;
    if (auto f = p::str(args, "format"))
        format = scribola_doc::section::num_format_from_ooxml(*f);
    // The presence of "start" is kept apart from its value: an absent key leaves the numbering
    // start as it is, while a key that holds no usable number, such as null, clears it so that
    // numbering carries on. A number is capped at 100000.
    const jsonkit::Value* start = args.is_object() ? args.get("start") : nullptr;
    std::optional<std::uint32_t> start_value;
    if (start) {
        if (auto n = count_arg(args, "start"))
            start_value = static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, 100000));
    }
    each_section(s, [&](SectionProps& p) {
        if (format)
            p.page_num_format = *format;
        if (start)
            p.page_num_start = start_value;
    });
    return sect_json(s);
}

// Reports the section at the selection and changes nothing.
CmdResult section(Session& s, const jsonkit::Value&) {
    return sect_json(s);
}

// ---- size, margins and page setup ----

namespace {

// A named paper size in points, stored upright. `size` picks the sides by length, so the
// orientation comes from each section and not from this table.
struct Paper {
    std::string_view name;
    float w, h;
};
constexpr Paper PAPERS[] = {
    {"Letter", 612, 792},          {"Legal", 612, 1008},           {"Executive", 522, 756},
    {"A3", 841.89f, 1190.55f},     {"A4", 595.28f, 841.89f},      {"A5", 419.53f, 595.28f},
    {"B4 (JIS)", 728.5f, 1031.8f}, {"B5 (JIS)", 515.9f, 728.5f},  {"Tabloid", 792, 1224},
    {"Statement", 396, 612},       {"Envelope #10", 297, 684},    {"Envelope DL", 311.8f, 623.6f},
};

// Named margins in points. `mirror` goes to the document's settings, the four margins to the
// sections.
struct Preset {
    std::string_view name;
    float top, bottom, left, right;
    bool mirror;
};
constexpr Preset PRESETS[] = {
    {"normal", 72, 72, 72, 72, false},   {"narrow", 36, 36, 36, 36, false},
    {"moderate", 72, 72, 54, 54, false}, {"wide", 72, 72, 144, 144, false},
    {"mirrored", 72, 72, 90, 72, true},  {"office2003", 72, 72, 90, 90, false},
};

// Builds the error for a missing numeric argument, naming the key in backquotes.
CmdError number_required(std::string_view key) {
    std::string text = "`";
    text.append(key);
    text.append("` (number) is required");
    return CmdError::bad_params(std::move(text));
}

} // namespace

// Sets the paper size by name or by width and height, and keeps each section's orientation. A name
// takes precedence over the numbers.
CmdResult size(Session& s, const jsonkit::Value& args) {
    if (!args.is_object())
        return core_base::err(number_required("width"));
    float w = 0, h = 0;
    if (auto name = p::str(args, "name")) {
        const Paper* found = nullptr;
        for (const Paper& pp : PAPERS)
            if (ascii_ieq(pp.name, *name))
                found = &pp;
        if (!found)
            return core_base::err(CmdError::bad_params("unknown paper `" + std::string(*name) + "`"));
        w = found->w;
        h = found->h;
    } else {
        auto pw = p::f32(args, "width");
        if (!pw)
            return core_base::err(number_required("width"));
        auto ph = p::f32(args, "height");
        if (!ph)
            return core_base::err(number_required("height"));
        w = *pw;
        h = *ph;
    }
    // Both sides are limited before they are sorted, so the margin check below sees the values
    // that will be stored.
    w = std::clamp(w, 7.2f, MAX_LEN);
    h = std::clamp(h, 7.2f, MAX_LEN);
    // Only the lengths count, not which one was called width: 792 by 612 and 612 by 792 give the
    // same result. A portrait section takes the shorter side as its width, a landscape one the
    // longer.
    const float shorter = std::min(w, h), longer = std::max(w, h);
    const auto keys = sections_in_selection(s);
    // First pass: test every affected section before the second pass writes to any, so a refusal
    // leaves no section resized while others are not. At least 36 pt must remain for text in each
    // direction. On Letter upright, 612 pt wide, the side margins and gutter may take up to 576 pt
    // together.
    for (std::size_t key : keys) {
        const SectionProps& p = s.document.section_mut(key);
        const float nw = p.landscape ? longer : shorter;
        const float nh = p.landscape ? shorter : longer;
        if (p.margin_left + p.margin_right + p.gutter > nw - 36 ||
            p.margin_top + p.margin_bottom > nh - 36)
            return core_base::err(CmdError::bad_params(
                "The margins don't fit on a page this size; make the margins smaller first."));
    }
    // Second pass, reached only when all sections fit.
    for (std::size_t key : keys) {
        SectionProps& p = s.document.section_mut(key);
        p.page_w = p.landscape ? longer : shorter;
        p.page_h = p.landscape ? shorter : longer;
    }
    return sect_json(s);
}

// Sets margins from a preset or from single values, and optionally the gutter and mirrored
// margins. Sides that aren't given take the value of the section at the selection, and all four
// are then written to each changed section.
CmdResult margins(Session& s, const jsonkit::Value& args) {
    const SectionProps focus = sect(s);
    float top = focus.margin_top, bottom = focus.margin_bottom, left = focus.margin_left,
          right = focus.margin_right;
    std::optional<bool> mirror;
    // With a preset, the arguments for the four sides are ignored; "gutter" and "mirror" still
    // apply below.
    if (auto pr = p::str(args, "preset")) {
        const Preset* found = nullptr;
        for (const Preset& x : PRESETS)
            if (x.name == *pr)
                found = &x;
        if (!found)
            return core_base::err(CmdError::bad_params("unknown preset `" + std::string(*pr) + "`"));
        top = found->top;
        bottom = found->bottom;
        left = found->left;
        right = found->right;
        mirror = found->mirror;
    } else {
        top = p::f32(args, "top").value_or(top);
        bottom = p::f32(args, "bottom").value_or(bottom);
        left = p::f32(args, "left").value_or(left);
        right = p::f32(args, "right").value_or(right);
    }
    // Stays empty when it isn't given, so that each section keeps its own gutter instead of taking
    // over the one at the selection.
    std::optional<float> gutter = p::f32(args, "gutter");
    top = std::max(top, 0.0f);
    bottom = std::max(bottom, 0.0f);
    left = std::max(left, 0.0f);
    right = std::max(right, 0.0f);
    if (gutter)
        gutter = std::max(*gutter, 0.0f);
    // Tested after negative values are raised to 0, so a negative margin can't make room for an
    // oversized one on the other side.
    if (left + right + gutter.value_or(focus.gutter) > focus.page_w - 36 ||
        top + bottom > focus.page_h - 36)
        return core_base::err(CmdError::bad_params("margins leave no room for text"));
    // An explicit "mirror" overrides the one from the preset. With neither, the document's setting
    // isn't touched.
    if (auto m = p::boolean(args, "mirror"))
        mirror = *m;
    // Mirroring is one setting for the whole document, whichever sections are selected. It is
    // written only after the checks above have passed.
    if (mirror)
        s.document.settings.mut().mirror_margins = *mirror;
    each_section(s, [&](SectionProps& p) {
        p.margin_top = top;
        p.margin_bottom = bottom;
        p.margin_left = left;
        p.margin_right = right;
        if (gutter)
            p.gutter = *gutter;
    });
    return sect_json(s);
}

namespace {

bool finite(float f) { return std::isfinite(f); }

// Names the first group of numbers in the section that holds an infinity or NaN, or returns
// nothing when all are finite. The returned words are placed into the message of `page_setup`.
std::optional<std::string> non_finite(const SectionProps& p) {
    for (float f : {p.page_w, p.page_h, p.margin_top, p.margin_bottom, p.margin_left,
                    p.margin_right, p.header, p.footer, p.gutter, p.columns.space})
        if (!finite(f))
            return "sizes, margins, distances and column gaps";
    for (const auto& [w, sp] : p.columns.widths)
        if (!finite(w) || !finite(sp))
            return "column widths";
    if (p.line_numbers && !finite(p.line_numbers->distance))
        return "the line number distance";
    if (p.doc_grid && !finite(p.doc_grid->line_pitch))
        return "the grid pitch";
    if (p.page_borders) {
        const auto& b = p.page_borders->borders;
        // Each border line is optional; an absent one has nothing to check.
        for (const auto* line : {&b.top, &b.left, &b.bottom, &b.right, &b.between, &b.inside_v})
            if (*line && (!finite((*line)->width) || !finite((*line)->space)))
                return "page border widths and distances";
    }
    return std::nullopt;
}

// Brings line numbering into the ranges that the `line_numbers` command also uses: step 1-100,
// start 1-32767, distance 0 to `MAX_LEN`.
void clamp_line_numbers(LineNumbering& ln) {
    ln.count_by = std::clamp<std::uint32_t>(ln.count_by, 1, 100);
    ln.start = std::clamp<std::uint32_t>(ln.start, 1, 32767);
    ln.distance = std::clamp(ln.distance, 0.0f, MAX_LEN);
}

} // namespace

// Replaces the section properties with a complete set from the "section" argument. Out-of-range
// numbers are mostly pulled into range; only unreadable input, non-finite numbers and margins that
// leave no room are refused.
CmdResult page_setup(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* given = args.is_object() ? args.get("section") : nullptr;
    // Called without a section, the command asks the interface to open the page setup dialog and
    // reports the current section, which changes nothing in the document.
    if (!given) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "pageSetup"}}));
        return sect_json(s);
    }
    auto read = scribola_engine::json::section_props_from_value(*given);
    if (!read)
        return core_base::err(CmdError::bad_params(read.error().text()));
    SectionProps p = std::move(read).value();
    // This has to come before the clamps and the margin check. NaN compares false with everything,
    // so it would pass through both unchanged and be stored.
    if (auto bad = non_finite(p))
        return core_base::err(CmdError::bad_params("section: " + *bad + " must be a finite number"));
    p.page_w = std::clamp(p.page_w, 7.2f, MAX_LEN);
    p.page_h = std::clamp(p.page_h, 7.2f, MAX_LEN);
    // The flag follows the sizes, so the two can't disagree. A square page says nothing about
    // orientation and keeps the flag it was given.
    if (p.page_w != p.page_h)
        p.landscape = p.page_w > p.page_h;
    for (float* m : {&p.margin_top, &p.margin_bottom, &p.margin_left, &p.margin_right})
        *m = std::max(*m, 0.0f);
    p.header = std::clamp(p.header, 0.0f, p.page_h);
    p.footer = std::clamp(p.footer, 0.0f, p.page_h);
    p.gutter = std::clamp(p.gutter, 0.0f, MAX_LEN);
    // The 36 pt reserve shrinks with the page. A page 600 pt wide allows 564 pt of margins and
    // gutter; one 20 pt wide allows 20 - 20 = 0, so a tiny page is accepted only with no margins
    // at all, where a fixed reserve would refuse it in every case.
    if (p.margin_left + p.margin_right + p.gutter > p.page_w - std::min(p.page_w, 36.0f) ||
        p.margin_top + p.margin_bottom > p.page_h - std::min(p.page_h, 36.0f))
        return core_base::err(CmdError::bad_params("margins leave no room for text"));
    p.columns.space = std::clamp(p.columns.space, 0.0f, 300.0f);
    // Columns past the twelfth are dropped, not refused.
    if (p.columns.widths.size() > 12)
        p.columns.widths.resize(12);
    for (auto& [w, sp] : p.columns.widths) {
        w = std::clamp(w, 18.0f, MAX_LEN);
        sp = std::clamp(sp, 0.0f, 300.0f);
    }
    // Explicit widths decide the column count, so the two always match from here on. A single
    // width doesn't describe a division: it is discarded and the given count, limited to 1-12,
    // makes equal columns.
    if (p.columns.widths.size() >= 2) {
        p.columns.count = static_cast<std::uint32_t>(p.columns.widths.size());
    } else {
        p.columns.widths.clear();
        p.columns.count = std::clamp<std::uint32_t>(p.columns.count, 1, 12);
    }
    if (p.line_numbers)
        clamp_line_numbers(*p.line_numbers);
    if (p.doc_grid) {
        p.doc_grid->line_pitch = std::clamp(p.doc_grid->line_pitch, 1.0f, MAX_LEN);
        // The character space is in 4096ths of a point, so this limit is `MAX_LEN` in that unit:
        // 1584 * 4096 = 6488064.
        p.doc_grid->char_space = std::clamp(p.doc_grid->char_space, -6488064, 6488064);
    }
    // An unset start stays unset; it isn't turned into a number.
    if (p.page_num_start)
        p.page_num_start = std::min<std::uint32_t>(*p.page_num_start, 100000);
    for (auto* notes : {&p.footnote_pr, &p.endnote_pr})
        if (notes->num_start)
            notes->num_start = std::clamp<std::uint32_t>(*notes->num_start, 1, 32767);
    if (p.page_borders) {
        auto& b = p.page_borders->borders;
        for (auto* line : {&b.top, &b.left, &b.bottom, &b.right, &b.between, &b.inside_v})
            if (*line) {
                (*line)->width = std::clamp((*line)->width, 0.25f, 6.0f);
                (*line)->space = std::clamp((*line)->space, 0.0f, 31.0f);
            }
    }
    // The whole set is copied, so properties that this function never mentions are replaced in
    // each changed section too.
    each_section(s, [&](SectionProps& target) { target = p; });
    return sect_json(s);
}

// ---- section breaks and columns ----

namespace {

// Where position `p` goes after the paragraph at `at` was split and its second half became
// `fresh`. With a split in block 3 at offset 5, offset 2 of block 3 stays, offset 9 becomes offset
// 4 of `fresh`, and a position in block 6 moves to block 7. Other stories aren't affected.
Pos pos_across_split(const Pos& p, const Pos& at, const Pos& fresh) {
    if (!(p.story == at.story))
        return p;
    if (p.path == at.path) {
        // The split point itself belongs to the new paragraph: an offset equal to `at.off` maps to
        // offset 0 of `fresh`.
        if (p.off < at.off)
            return p;
        Pos out = fresh;
        out.off = p.off - at.off;
        return out;
    }
    Pos out = p;
    // Only the top-level index moves, because the split adds one block to the body. Positions
    // inside a later table keep their row, cell and paragraph. The largest index is left alone so
    // that it can't wrap round to 0.
    if (!p.path.empty() && !at.path.empty() && at.path[0] < p.path[0] &&
        out.path.ix[0] != std::numeric_limits<std::uint32_t>::max())
        ++out.path.ix[0];
    return out;
}

// Splits the paragraph at the start of the selection and makes the split a section boundary. The
// selected text isn't deleted; the selection is carried over to the text after the break, in its
// old direction.
CmdResult insert_section_break(Session& s, SectionStart kind) {
    const auto before = s.selection;
    const bool forward = before.anchor <= before.focus;
    const auto [start, end] = before.ordered();
    // Paths longer than three steps lead into a table cell, where a section can't end.
    if (!start.story.is_body || start.path.size() > 3 || start.path.empty())
        return core_base::err(CmdError::failed("section breaks go in the main text"));
    // `sect` reads the section at the selection, so the caret has to be at the split point first.
    // Otherwise a selection that spans sections could supply the properties of the wrong one.
    s.selection = session::Selection::caret(start);
    const SectionProps old = sect(s);
    auto split = s.document.split_paragraph(start);
    if (!split) {
        // A failed split puts the selection back as it was.
        s.selection = before;
        return core_base::err(CmdError::from(split.error()));
    }
    const Pos fresh = split.value();
    {
        SEVO_TRY(auto pm, s.document.para_mut(start.story, start.path));
        // A section's properties sit on the paragraph that ends it. The first half of the split
        // now closes the earlier section with the old properties, so the text before the break
        // keeps its layout.
        pm->section = old;
        pm->touch();
    }
    // The text after the break starts as a copy of the same properties, apart from how it begins:
    // the break's kind belongs to the section that follows the break, not to the one before.
    SectionProps next = old;
    next.start = kind;
    s.document.section_mut(fresh.path.empty() ? 0 : fresh.path[0]) = next;
    // Only the end needs mapping; the start was the split point and is now `fresh`. For a plain
    // caret both come out as `fresh`, which `columns` and `section_the_selection` rely on to find
    // the new section.
    const Pos mapped = pos_across_split(end, start, fresh);
    s.selection = forward ? session::Selection{fresh, mapped} : session::Selection{mapped, fresh};
    return sel_result(s);
}

// Runs another command through the session's registry, so that its behaviour stays in one place.
// With no registry, or no runnable command under that id, it does nothing and returns the
// selection result.
CmdResult run_named(Session& s, std::string_view id, const jsonkit::Value& args) {
    const CommandSpec* spec = s.registry ? s.registry->get(id) : nullptr;
    if (!spec || !spec->run)
        return sel_result(s);
    return spec->run(s, args);
}

} // namespace

// Inserts a break, a page break by default. Page, column and line breaks are handed to the text
// commands; the four section kinds differ only in how the next section starts.
CmdResult break_(Session& s, const jsonkit::Value& args) {
    const std::string kind(p::str(args, "kind").value_or("page"));
    if (kind == "page")
        return run_named(s, "text.pageBreak", args);
    if (kind == "column")
        return run_named(s, "text.columnBreak", args);
    if (kind == "textWrapping")
        return run_named(s, "text.lineBreak", args);
    if (kind == "nextPage")
        return insert_section_break(s, SectionStart::NextPage);
    if (kind == "continuous")
        return insert_section_break(s, SectionStart::Continuous);
    if (kind == "evenPage")
        return insert_section_break(s, SectionStart::EvenPage);
    if (kind == "oddPage")
        return insert_section_break(s, SectionStart::OddPage);
    return core_base::err(CmdError::bad_params("unknown break `" + kind + "`"));
}

namespace {

// Reads and checks the column layout without changing the document, so `columns` can refuse bad
// input before it splits any paragraph. Widths take precedence over a preset and a count.
core_base::Result<Columns, CmdError> read_columns(const Session& s, const jsonkit::Value& args) {
    const auto preset = p::str(args, "preset");
    const float space = std::clamp(p::f32(args, "space").value_or(36.0f), 0.0f, 300.0f);
    const bool separator = p::boolean(args, "separator").value_or(false);
    // Widths are measured against the text area of the section at the selection.
    const float W = text_width(sect(s));
    Columns c;
    c.space = space;
    c.separator = separator;
    const jsonkit::Value* widths = args.is_object() ? args.get("widths") : nullptr;
    if (widths && !widths->is_null()) {
        const CmdError shape = CmdError::bad_params(
            "widths: [[width, space after], …] in points, 1–12 columns");
        const jsonkit::Array* arr = widths->as_array();
        if (!arr || arr->empty() || arr->size() > 12)
            return core_base::err(shape);
        std::vector<std::pair<float, float>> out;
        float total = 0;
        for (std::size_t i = 0; i < arr->size(); ++i) {
            const jsonkit::Array* e = (*arr)[i].as_array();
            const jsonkit::Number* wn = e && !e->empty() ? (*e)[0].as_number() : nullptr;
            // NaN stands for an entry that isn't an array, is empty or doesn't start with a
            // number. The finite check below then catches all of these along with real non-finite
            // numbers.
            const float w = wn ? static_cast<float>(wn->f64()) : NAN;
            if (!std::isfinite(w))
                return core_base::err(shape);
            float after = 0;
            // The last column has nothing after it, so a gap given there is ignored. For the
            // others a missing or non-numeric gap counts as 0. `e` can be used here because a
            // finite width proves that the entry is an array.
            if (i + 1 < arr->size() && e->size() > 1)
                if (const jsonkit::Number* an = (*e)[1].as_number()) {
                    const float a = static_cast<float>(an->f64());
                    if (std::isfinite(a))
                        after = a;
                }
            if (w < 18 || after < 0 || after > 300)
                return core_base::err(CmdError::bad_params(
                    "each column must be at least 0.25\" wide, with 0–300 pt after it"));
            total += w + after;
            out.emplace_back(w, after);
        }
        // One point of slack lets through widths that were rounded before they were sent. With 468
        // pt of text, three columns of 132 pt and two gaps of 36 pt make exactly 468; a total of
        // 469 still passes, 470 doesn't.
        if (total > W + 1)
            return core_base::err(CmdError::bad_params("the columns (" + whole_points(total) +
                                                       " pt) are wider than the text (" +
                                                       whole_points(W) + " pt)"));
        // A single column is stored as a plain count, since its width is simply the text width.
        if (out.size() == 1) {
            c.count = 1;
        } else {
            c.count = static_cast<std::uint32_t>(out.size());
            // The common gap is taken from the first column; the individual gaps stay in `widths`.
            c.space = out.front().second;
            c.widths = std::move(out);
        }
        return c;
    }
    std::uint64_t count = (preset && (*preset == "left" || *preset == "right")) ? 2 : 1;
    if (auto n = p::u64(args, "count"))
        count = *n;
    if (count < 1 || count > 12)
        return core_base::err(CmdError::bad_params("columns must be 1–12"));
    c.count = static_cast<std::uint32_t>(count);
    if (preset && (*preset == "left" || *preset == "right")) {
        // The room left after the gap is shared one to two. With 468 pt of text and a 36 pt gap
        // the columns are 144 and 288 pt, and 144 + 36 + 288 fills the 468. "left" puts the narrow
        // column first.
        const float narrow = (W - space) / 3, wide = 2 * (W - space) / 3;
        if (*preset == "left")
            c.widths = {{narrow, space}, {wide, 0.0f}};
        else
            c.widths = {{wide, space}, {narrow, 0.0f}};
    }
    return c;
}

// Puts the selected text into sections of its own by adding continuous breaks at its ends, and
// leaves out a break where a boundary already exists. Afterwards the selection covers the same
// text in the same direction, ready for `update_sections`. The caller must have checked
// `selection_sectionable`.
core_base::Result<void, CmdError> section_the_selection(Session& s) {
    const bool forward = s.selection.anchor <= s.selection.focus;
    auto [S, E] = s.selection.ordered();
    const auto secs = s.document.sections();
    // Whether block `b` is a paragraph that closes a section with another one after it. The end of
    // the body doesn't count here; it is tested separately below. The sections are read anew on
    // each call.
    auto ends_section = [&](std::size_t b) {
        for (const auto& [e, props] : s.document.sections()) {
            (void)props;
            if (e == b && e + 1 != s.document.body.size() + 0 &&
                s.document.body[b]->para() && s.document.body[b]->para()->section)
                return true;
        }
        return false;
    };
    (void)secs;
    const std::size_t sb = S.path[0];
    std::size_t eb = E.path[0];
    // An end at offset 0 just after a section boundary selects nothing from the later section. It
    // is moved back to the end of the paragraph before, which keeps that later section from being
    // divided or changed.
    if (E.off == 0 && eb > sb && eb != 0 && ends_section(eb - 1)) {
        --eb;
        const Paragraph* p = s.document.body[eb]->para();
        E = Pos::body(static_cast<std::uint32_t>(eb), p ? p->text.size() : 0);
    }
    // No break is needed at the end when the selection stops at the very end of a top-level
    // paragraph that closes a section or is the last block of the body.
    const Paragraph* ep = s.document.para_at(E);
    const bool end_needed = !(ep && E.path.size() == 1 && E.off == ep->text.size() &&
                              (ends_section(eb) || eb + 1 == s.document.body.size()));
    // No break is needed at the start when it is the beginning of the body or comes right after a
    // section boundary.
    const bool start_needed = !(S.off == 0 && (sb == 0 || ends_section(sb - 1)));
    // The end is broken first, because a split there leaves the earlier start position valid. The
    // other order would move the end before it was used.
    if (end_needed) {
        s.selection = session::Selection::caret(E);
        auto r = insert_section_break(s, SectionStart::Continuous);
        if (!r)
            return core_base::err(r.error());
        E = s.document.clamp(E);
    }
    Pos new_start = S;
    if (start_needed) {
        s.selection = session::Selection::caret(S);
        auto r = insert_section_break(s, SectionStart::Continuous);
        if (!r)
            return core_base::err(r.error());
        new_start = s.selection.focus;
        // The break at the start adds a block before the end, so the end has to follow. For a
        // selection from the start of block 1 to the end of block 2, the text now begins in block
        // 2 and ends in block 3.
        E = pos_across_split(E, S, new_start);
    }
    s.selection = forward ? session::Selection{new_start, E} : session::Selection{E, new_start};
    return {};
}

} // namespace

// Applies a column layout to the current section, the whole document, the text from the selection
// on, or just the selected text. Without "apply", a selection that can be made into sections gets
// its own; otherwise the current section changes.
CmdResult columns(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(Columns c, read_columns(s, args));
    std::string apply;
    if (auto a = p::str(args, "apply"))
        apply = std::string(*a);
    else
        apply = selection_sectionable(s) ? "selection" : "section";
    // Each section gets its own copy of the columns.
    const SectionChange set_columns = [&c](SectionProps& p) { p.columns = c; };
    if (apply == "section")
        return update_sections(s, set_columns);
    if (apply == "document") {
        // Goes through the document's sections directly, since the selection plays no part in this
        // case.
        for (const auto& [end, props] : s.document.sections()) {
            (void)props;
            s.document.section_mut(end).columns = c;
        }
        return sect_json(s);
    }
    if (apply == "forward") {
        // The selection is reduced to its start. After the break the caret is in the new section,
        // so `update_sections` changes the text after the break and leaves the columns before it.
        s.selection = session::Selection::caret(s.selection.ordered().first);
        auto r = insert_section_break(s, SectionStart::Continuous);
        if (!r)
            return core_base::err(r.error());
        return update_sections(s, set_columns);
    }
    if (apply == "selection") {
        if (!selection_sectionable(s))
            return core_base::err(
                CmdError::bad_params("selected text in the main text, outside tables, is needed"));
        SEVO_CHECK(section_the_selection(s));
        return update_sections(s, set_columns);
    }
    return core_base::err(CmdError::bad_params(
        "unknown apply `" + apply + "` (section, document, forward or selection)"));
}

// ---- line numbers and hyphenation ----

CmdResult line_numbers(Session& s, const jsonkit::Value& args) {
    std::optional<LineNumberRestart> restart;
    if (auto v = p::str(args, "value")) {
        if (*v == "none") {
            each_section(s, [](SectionProps& p) { p.line_numbers.reset(); });
            return sect_json(s);
        }
        if (*v == "restartPage")
            restart = LineNumberRestart::Page;
        else if (*v == "restartSection")
            restart = LineNumberRestart::Section;
        else if (*v == "continuous")
            restart = LineNumberRestart::Continuous;
        else
            return core_base::err(CmdError::bad_params("unknown value `" + std::string(*v) + "`"));
    }
    std::optional<std::uint32_t> start, count_by;
    std::optional<float> distance;
    if (auto n = p::u64(args, "start"))
        start = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, 1, 32767));
    if (auto n = p::u64(args, "countBy"))
        count_by = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, 1, 100));
    if (auto d = p::f32(args, "distance"))
        distance = std::clamp(*d, 0.0f, MAX_LEN);
    // Decides between adjusting and starting over. With any of start, step or distance given, a
    // section's existing numbering is kept apart from the given values; without them the numbering
    // is reset to defaults.
    const bool partial = start || count_by || distance;
    each_section(s, [&](SectionProps& p) {
        // Defaults: number every line from 1, running on without a restart. For a section that
        // starts at 10, `countBy` 5 gives start 10 and step 5, while "restartPage" alone gives
        // start 1 and step 1. A section without numbering takes the defaults for whatever isn't
        // given.
        LineNumbering ln;
        ln.count_by = 1;
        ln.start = 1;
        ln.distance = 0;
        ln.restart = LineNumberRestart::Continuous;
        if (partial) {
            if (p.line_numbers)
                ln = *p.line_numbers;
            if (start)
                ln.start = *start;
            if (count_by)
                ln.count_by = *count_by;
            if (distance)
                ln.distance = *distance;
            if (restart)
                ln.restart = *restart;
        } else if (restart) {
            ln.restart = *restart;
        }
        p.line_numbers = ln;
    });
    return sect_json(s);
}

namespace {
// The hyphenation state that the command returns. A zone that isn't finite is reported as null,
// because JSON has no number for it.
jsonkit::Value hyphenation_json(const scribola_doc::Settings& st) {
    jsonkit::Object o;
    o.push("value", st.auto_hyphenation);
    o.push("zone", std::isfinite(st.hyphenation_zone) ? jsonkit::Value(st.hyphenation_zone)
                                                      : jsonkit::Value());
    o.push("caps", st.hyphenate_caps);
    o.push("limit", st.consecutive_hyphen_limit);
    return o;
}
// Treats a null argument like a missing one. The caller must have checked that `args` is an
// object.
bool present(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    return v && !v->is_null();
}
} // namespace

// Changes the document's hyphenation settings and returns them. Called without options it toggles
// automatic hyphenation; zone, caps or limit given without a boolean value leave that switch as it
// is, so a dialog can change one option without turning hyphenation on or off.
CmdResult hyphenation(Session& s, const jsonkit::Value& args) {
    auto& st = s.document.settings.mut();
    if (!args.is_object()) {
        st.auto_hyphenation = !st.auto_hyphenation;
        return hyphenation_json(st);
    }
    if (auto v = p::boolean(args, "value"))
        st.auto_hyphenation = *v;
    else if (!present(args, "value") && !present(args, "zone") && !present(args, "caps") &&
             !present(args, "limit"))
        st.auto_hyphenation = !st.auto_hyphenation;
    else if (!present(args, "zone") && !present(args, "caps") && !present(args, "limit"))
        st.auto_hyphenation = !st.auto_hyphenation;
    if (auto z = p::f32(args, "zone"))
        st.hyphenation_zone = std::clamp(*z, 0.0f, MAX_LEN);
    if (auto c = p::boolean(args, "caps"))
        st.hyphenate_caps = *c;
    if (auto l = p::u64(args, "limit"))
        st.consecutive_hyphen_limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(*l, 32767));
    return hyphenation_json(st);
}

// ---- document grid and text direction ----

namespace {

// The base size a grid's character pitch is measured from.
float base_font_size(float f) { return std::isfinite(f) ? std::clamp(f, 1.0f, MAX_LEN) : 10.5f; }

// Font size of the "Normal" style, with no direct formatting, brought into a usable range. The
// character grid is stored as a difference from this size.
float default_font_size(const Session& s) {
    return base_font_size(s.document.styles->resolve_char_in(std::string("Normal"), nullptr, {}).size);
}

// Describes a section's grid both as stored and as the lines and characters it yields. A section
// without a grid is reported as type "none" with a pitch of 18 pt and no extra character space.
// The stored values are limited here as well, so the divisions below get a divisor of at least 1.
jsonkit::Value doc_grid_json(const SectionProps& p, float f) {
    // Indexed by the numeric value of `DocGridType`, so the order must follow that of the enum.
    static constexpr std::string_view TYPES[] = {"none", "lines", "linesAndChars", "snapToChars"};
    f = base_font_size(f);
    const DocGrid g = p.doc_grid.value_or(DocGrid{DocGridType::Default, 18, 0});
    const float pitch = std::clamp(std::isfinite(g.line_pitch) ? g.line_pitch : 18.0f, 1.0f, MAX_LEN);
    const std::int32_t cs = std::clamp(g.char_space, -6488064, 6488064);
    // The character space is added to the base size in 4096ths of a point: with a 10.5 pt base,
    // 4096 gives a pitch of 11.5 pt.
    const float char_pitch = std::clamp(f + static_cast<float>(cs) / 4096.0f, 1.0f, MAX_LEN);
    const double lines = std::floor(static_cast<double>(text_height(p) / pitch) + 0.001);
    const float per = std::min(std::max(f + static_cast<float>(cs) / 4096.0f, 1.0f), MAX_LEN);
    // The small addition makes up for rounding in the stored space. With 468 pt of text and a 10.5
    // pt base, 43 characters are stored as 1572, a pitch of about 10.8838 pt; dividing gives
    // 42.9997, which would otherwise be reported as 42.
    const double chars = std::floor(static_cast<double>(text_width(p) / per) + 0.001);
    jsonkit::Object o;
    o.push("type", std::string(TYPES[static_cast<std::size_t>(p.doc_grid ? g.type : DocGridType::Default)]));
    o.push("linePitch", pitch);
    o.push("charSpace", static_cast<long long>(p.doc_grid ? g.char_space : 0));
    o.push("charPitch", char_pitch);
    o.push("linesPerPage", static_cast<unsigned long long>(std::max(lines, 1.0)));
    o.push("charsPerLine", static_cast<unsigned long long>(std::max(chars, 1.0)));
    return o;
}

} // namespace

// Changes the given parts of the document grid and returns the grid of the section at the
// selection. With no usable argument it only reports, so a section without a grid isn't given one.
CmdResult document_grid(Session& s, const jsonkit::Value& args) {
    std::optional<DocGridType> type;
    if (auto t = p::str(args, "type")) {
        if (*t == "none" || *t == "default")
            type = DocGridType::Default;
        else if (*t == "lines")
            type = DocGridType::Lines;
        else if (*t == "linesAndChars")
            type = DocGridType::LinesAndChars;
        else if (*t == "snapToChars")
            type = DocGridType::SnapToChars;
        else
            return core_base::err(CmdError::bad_params("unknown grid type `" + std::string(*t) + "`"));
    }
    auto one_to_thousand = [&](std::string_view key) -> std::optional<std::uint32_t> {
        if (auto n = p::u64(args, key))
            return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, 1, 1000));
        return std::nullopt;
    };
    const auto lines = one_to_thousand("linesPerPage");
    const auto chars = one_to_thousand("charsPerLine");
    std::optional<float> pitch;
    if (auto lp = p::f32(args, "linePitch"))
        pitch = std::clamp(*lp, 1.0f, MAX_LEN);
    std::optional<std::int32_t> char_space;
    // Read by hand because this space may be negative, for characters set closer than the base
    // size, and the counting reader takes only non-negative numbers.
    if (const jsonkit::Value* v = args.is_object() ? args.get("charSpace") : nullptr)
        if (const jsonkit::Number* n = v->as_number(); n && std::isfinite(n->f64()))
            char_space = static_cast<std::int32_t>(std::trunc(std::clamp(n->f64(), -6488064.0, 6488064.0)));
    const float f = default_font_size(s);
    if (type || lines || chars || pitch || char_space) {
        each_section(s, [&](SectionProps& p) {
            // Starts from the section's own grid, so parts that weren't given keep their values.
            DocGrid g = p.doc_grid.value_or(DocGrid{DocGridType::Default, 18, 0});
            // The pitch comes from each section's own text height, so one line count can give
            // different pitches: 36 lines are 18 pt on 648 pt of text and 15 pt on 540 pt. An
            // explicit pitch is applied afterwards and wins.
            if (lines)
                g.line_pitch = std::clamp(text_height(p) / static_cast<float>(*lines), 1.0f, MAX_LEN);
            if (pitch)
                g.line_pitch = *pitch;
            if (chars) {
                // Turns characters per line into the stored space. With 468 pt of text, 40
                // characters and a 10.5 pt base, the pitch is 11.7 pt, the difference 1.2 pt, and
                // 1.2 * 4096 rounds to 4915. An explicit character space is applied afterwards and
                // wins.
                float c = text_width(p) / static_cast<float>(*chars);
                c = std::isfinite(c) ? std::clamp(c, 1.0f, MAX_LEN) : f;
                const double cs = std::round(static_cast<double>((c - f) * 4096.0f));
                g.char_space = static_cast<std::int32_t>(std::clamp(cs, -6488064.0, 6488064.0));
            }
            if (char_space)
                g.char_space = *char_space;
            if (type)
                g.type = *type;
            p.doc_grid = g;
        });
    }
    return doc_grid_json(sect(s), f);
}

namespace {

// Current direction where the selection's focus is: 0 horizontal, 1 down, 2 up. It looks at the
// table cell first, then a targeted text box, then the section, the same order in which
// `text_direction` chooses what to change, so the toggle steps on from the value it will replace.
std::uint8_t text_direction_at(Session& s) {
    const Pos& f = s.selection.focus;
    if (f.path.size() > 3) {
        // The last three steps of the path are row, cell and paragraph; what comes before leads to
        // the table. For 4, 1, 2, 0 that is block 4, row 1, cell 2. In nested tables this finds
        // the innermost cell.
        std::vector<std::uint32_t> t(f.path.ix.begin(), f.path.ix.end() - 3);
        const auto* b = s.document.block(f.story, scribola_doc::Path(t));
        const auto* table = b ? b->table() : nullptr;
        const std::uint32_t row = f.path.ix[f.path.size() - 3], cell = f.path.ix[f.path.size() - 2];
        // A path that no longer matches the table reads as horizontal instead of indexing past its
        // rows or cells.
        if (!table || row >= table->rows.size() || cell >= table->rows[row].cells.size())
            return 0;
        return static_cast<std::uint8_t>(table->rows[row].cells[cell].props.text_direction);
    }
    if (s.services.text_box_target) {
        if (auto t = s.services.text_box_target(s)) {
            auto it = s.document.parts.find(t->id);
            if (it == s.document.parts.end())
                return 0;
            const std::string& v = it->second.vert;
            return v == "vert" ? 1 : v == "vert270" ? 2 : 0;
        }
    }
    return static_cast<std::uint8_t>(sect(s).text_direction);
}

} // namespace

CmdResult text_direction(Session& s, const jsonkit::Value& args) {
    std::uint8_t dir = 0;
    if (auto v = p::str(args, "value")) {
        if (*v == "horizontal" || *v == "horz" || *v == "lrTb")
            dir = 0;
        else if (*v == "down" || *v == "vert" || *v == "tbRl" || *v == "rotate90")
            dir = 1;
        else if (*v == "up" || *v == "btLr" || *v == "vert270" || *v == "rotate270")
            dir = 2;
        else
            return core_base::err(
                CmdError::bad_params("unknown text direction `" + std::string(*v) + "`"));
    } else {
        // Without a value the direction steps from horizontal to down to up and back to
        // horizontal.
        dir = static_cast<std::uint8_t>((text_direction_at(s) + 1) % 3);
    }
    // Inside a table the cell turns, not the page. The table command takes its own names, listed
    // in the order of `dir`.
    if (s.selection.focus.path.size() > 3) {
        static constexpr std::string_view NAMES[] = {"lrTb", "tbRl", "btLr"};
        return run_named(s, "table.textDirection",
                         jsonkit::Value(jsonkit::Object{{"value", std::string(NAMES[dir])}}));
    }
    // A targeted text box turns as the shape's own text direction turns it:
    // the box, then the paragraph that shows it, laid out again.
    if (s.services.text_box_target && s.services.text_box_target(s)) {
        static constexpr std::string_view VERT[] = {"horz", "vert", "vert270"};
        return run_named(s, "shape.textDirection",
                         jsonkit::Value(jsonkit::Object{{"dir", std::string(VERT[dir])}}));
    }
    const auto d = static_cast<scribola_doc::props::TextDirection>(dir);
    each_section(s, [&](SectionProps& p) {
        p.text_direction = d;
        // Horizontal is stored as not set, so turning a section back leaves no explicit direction
        // on it.
        p.text_direction_set = d != scribola_doc::props::TextDirection::Horizontal;
    });
    return sect_json(s);
}

} // namespace scribola_engine::cmd::page::handlers
