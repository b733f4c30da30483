// The leaf pieces of server-defined cards and the builders of their repeated
// children.
#include "sevo_app/ui/chat/card_nodes.hpp"
#include "sevo_app/ui/views/chart.hpp"

#include "card_look.hpp"

#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"

#include <kit/menu.hpp>
#include <gui/animation.hpp>
#include <gui/canvas.hpp>
#include <gui/scene.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sevo_app::views {

using ui::style::c;
using ui::style::fade;
using ui::style::s;

namespace {

using namespace card_look;

// How a tone's status dot is drawn. A filled look paints the disc inside its border; the other
// leaves a ring of the same colour.
struct ToneLook {
    std::uint32_t colour;
    bool filled;
};
// Indexed by tone number, so the order is part of the data's meaning. Tones 0 and 1 look alike,
// and 2 and 4 share a colour but differ in fill. Adding or moving an entry also means changing the
// numbers that rely on this order: the clamp to 5 and the pulsing 4 in status_dot, and the
// fallback 5 in progress_steps.
constexpr ToneLook kTones[] = {{0x5F7434, true}, {0x5F7434, true}, {0xA87A1F, true},
                               {0xA44B35, true}, {0xA87A1F, false}, {0x8D8474, false}};

// The keys being followed, so that a chain of bindings back to one of them ends.
using Trail = std::vector<std::string>;

// Appends the readable form of a value to out, calling itself for list items and for the facts
// that bindings name. A null reads "none", while a binding whose fact is absent adds nothing, so a
// list of "x", an unknown binding and "y" comes out as "x, , y".
void append_text(std::string& out, const CardValue& v, const Facts& facts, Trail& trail) {
    switch (v.kind()) {
    case CardValue::Kind::Null:
        out += "none";
        return;
    case CardValue::Kind::Bool:
        out += *v.as_bool() ? "true" : "false";
        return;
    case CardValue::Kind::Number:
        // Numbers go through the JSON writer, so they read here as they would in JSON.
        out += jsonkit::to_string(jsonkit::Value(*v.as_number()));
        return;
    case CardValue::Kind::Text:
        out += *v.as_text();
        return;
    case CardValue::Kind::List: {
        bool first = true;
        for (const CardValue& item : *v.as_list()) {
            if (!first)
                out += ", ";
            first = false;
            append_text(out, item, facts, trail);
        }
        return;
    }
    case CardValue::Kind::Binding: {
        std::string key = v.as_binding()->fmt();
        // A key already on the trail means the bindings have come round in a circle. With a bound
        // to b and b bound to a, following a pushes a, then b, then meets a again and stops with
        // no text added; without this the recursion would not end.
        if (std::find(trail.begin(), trail.end(), key) != trail.end())
            return;
        auto it = facts.find(key);
        if (it == facts.end())
            return;
        trail.push_back(std::move(key));
        append_text(out, it->second.value, facts, trail);
        // The key leaves the trail once its fact is written, so the trail holds just the current
        // chain. A list that names the same fact twice therefore shows it both times.
        trail.pop_back();
        return;
    }
    }
}

gui::Div muted(std::string text, float size) {
    return text_box(std::move(text)).text_size(s(size)).text_color(c(kMuted));
}

} // namespace

// ---- values ----

std::string value_text(const CardValue& value, const Facts& facts) {
    std::string out;
    Trail trail;
    append_text(out, value, facts, trail);
    return out;
}

// The tone belongs to the fact, so a value has one only when it is itself a binding. One step is
// followed: if the fact's value is another binding, the tone of that further fact is not looked
// up, although value_text does follow it. Literals and lists give none.
std::optional<std::uint8_t> value_tone(const CardValue& value, const Facts& facts) {
    const auto* binding = value.as_binding();
    if (!binding)
        return std::nullopt;
    auto it = facts.find(binding->fmt());
    if (it == facts.end() || !it->second.tone)
        return std::nullopt;
    return std::uint8_t(*it->second.tone);
}

namespace {

// The selectable text in its box "{id}/menu", without a menu of its own.
gui::Div card_text(std::string id, std::string text) {
    // Built before the return below moves id away. The suffix keeps the box's id apart from that
    // of the selectable text inside it.
    std::string box = id + "/menu";
    return gui::div().id(std::move(box)).child(
        gui::AnyElement(select::Selectable(gui::ElementId(std::move(id)), std::move(text))));
}

// The id must be the one the wrapped element was built from: the menu's own id is derived from it,
// with the same "/menu" ending the inner box carries.
gui::AnyElement with_copy_menu(const std::string& id, gui::AnyElement element) {
    return gui::AnyElement(kit::ContextMenu(gui::ElementId("context-menu-" + id + "/menu"))
                               .child(std::move(element))
                               .menu(select::context_menu));
}

// The value's text after its tone dot, when its fact has a tone.
gui::Div value_box(const CardValue& value, const Facts& facts, std::string id) {
    gui::Div text = card_text(std::move(id), value_text(value, facts));
    // A tone is found only for a binding, which is why as_binding() can be dereferenced further
    // down without another check.
    const auto tone = value_tone(value, facts);
    if (!tone)
        return text;
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(8))
        .child(status_dot(value.as_binding()->fmt(), *tone))
        .child(gui::AnyElement(std::move(text)));
}

} // namespace

gui::AnyElement context_menu(std::string id, std::string text) {
    // A copy, because with_copy_menu takes its id by reference and reads it after the string has
    // been moved into card_text.
    const std::string menu_id = id;
    return with_copy_menu(menu_id, gui::AnyElement(card_text(std::move(id), std::move(text))));
}

gui::AnyElement render_value(const CardValue& value, const Facts& facts, std::string id) {
    // Copied for the same reason as in context_menu: the original is moved into value_box before
    // the menu's id is made.
    const std::string menu_id = id;
    return with_copy_menu(menu_id, gui::AnyElement(value_box(value, facts, std::move(id))));
}

float pulse_opacity(float t) {
    const float x = std::sin(2 * std::numbers::pi_v<float> * t);
    return 0.35f + 0.65f * ((x + x * x * x) / 2 + 1) / 2;
}

gui::AnyElement status_dot(const std::string& id, std::uint8_t tone) {
    // Tones past the table's end take its last look, the grey ring, so a number not known here
    // still draws something and never reads outside the array.
    const ToneLook look = kTones[std::min<std::uint8_t>(tone, 5)];
    auto dot = gui::div()
                   .w(s(8))
                   .h(s(8))
                   .flex_none()
                   .rounded(s(9999))
                   .border(s(1))
                   .border_color(c(look.colour));
    if (look.filled)
        dot = std::move(dot).bg(c(look.colour));
    // Tone 4 is the one that pulses; the others are finished here and need no animation.
    if (tone != 4)
        return gui::AnyElement(std::move(dot));
    // Held through a pointer because a lambda's captures are const inside its body: the dot could
    // not be moved out of a direct capture.
    auto kept = std::make_shared<gui::Div>(std::move(dot));
    gui::Animation pulse{std::chrono::milliseconds(1400), true, {}};
    return gui::AnyElement(gui::with_animation(gui::ElementId("busy-" + id), pulse, [kept](float t) {
        // The animation builds one element a frame; the next frame builds the card anew.
        return gui::AnyElement(std::move(*kept).opacity(pulse_opacity(t)));
    }));
}

// ---- the chart ----

ChartAxis chart_axis(const std::vector<std::vector<std::optional<double>>>& series) {
    // Both ends start at 0, so zero lies within the data range even when the points are all
    // positive or all negative. Gaps and NaN points are passed over; a series set without a single
    // number leaves the range at 0 to 0.
    double hi = 0, lo = 0;
    for (const auto& points : series)
        for (const auto& p : points)
            if (p && !std::isnan(*p)) {
                hi = std::max(hi, *p);
                lo = std::min(lo, *p);
            }
    // Thirds first: the span itself may pass the largest double.
    const double v = hi / 3 - lo / 3;
    // The step used when the range is empty; the axis then runs from 0 to 1.
    double w = 1;
    if (v > 0) {
        // The power of ten at or below a third of the span. The step is the first of 1, 2, 2.5, 5
        // or 10 times it that covers that third, which gives about three steps. For data from 0 to
        // 7 the third is 2.33, the power is 1 and the step is 2.5, giving ticks at 0, 2.5, 5 and
        // 7.5.
        const double p = std::pow(10.0, std::floor(std::log10(v)));
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
            w = m * p;
            if (w >= v)
                break;
        }
    }
    ChartAxis axis;
    axis.step = w;
    // At least one step above zero, so that data with nothing positive still leaves room over the
    // zero line. For data from -6 to 0 the step is 2 and the axis runs from -6 to 2.
    axis.top = w * std::max(std::ceil(hi / w), 1.0);
    axis.bottom = w * std::floor(lo / w);
    // Each end is divided by the step before subtracting, as the difference of the ends could
    // overflow. The rounding removes the small error of the divisions, since the ends are whole
    // multiples of the step.
    const double count = std::round(axis.top / w - axis.bottom / w);
    // Written as a negated comparison so that a NaN count also lands here; "count > 64" would let
    // it through to the integer conversion in the loop below.
    if (!std::isfinite(axis.top) || !std::isfinite(axis.bottom) || !(count <= 64)) {
        // Near the ends of the double range a whole step past the data does
        // not exist: the axis spans the data itself.
        axis.top = hi;
        axis.bottom = lo;
        axis.ticks = {lo, hi};
        return axis;
    }
    // Ticks are computed from the index instead of by repeated addition, so rounding errors do not
    // pile up. The loop includes count itself: three steps make four ticks.
    for (int i = 0; i <= int(count); ++i)
        axis.ticks.push_back(axis.bottom + i * w);
    return axis;
}

// Draws at most eight labels by taking every n-th category, with the division rounded up. Up to 8
// categories the step is 1; 9 give 2, and 20 give 3, which labels indices 0, 3 and so on to 18.
// The result is never 0, even without categories.
std::size_t label_step(std::size_t categories) {
    return categories <= 8 ? 1 : (categories + 7) / 8;
}

// Computes the axis once and hands the same bottom and top to the painted plot, the end labels and
// the tick labels. They have to agree, or the labels would no longer match the drawn data.
gui::AnyElement chart_card(core_views::node::ChartKind kind, std::vector<std::string> labels,
                           const core_views::show::Plot& plot) {
    // Unscaled sizes that go through s() where they are used. The chart is 22 taller than the
    // plot, and the left and right insets keep the plot box clear of the card's edges.
    constexpr float kPlotH = 170, kChartH = 192, kLeft = 40, kRight = 72;
    const bool lines = kind == core_views::node::ChartKind::Line;
    const ChartAxis axis = chart_axis(plot.ys);
    const std::size_t n = plot.xs.size();
    // The canvas paints after this function has returned, so the data it needs is copied into a
    // shared record that the paint callback keeps alive. The fields are filled by position and
    // several neighbours are of like type: a change of order in ChartPlot could go unnoticed here.
    auto record = std::make_shared<const ChartPlot>(ChartPlot{
        axis.ticks, plot.ys, n, lines, axis.bottom, axis.top, n, plot.ys.size(), lines});

    // The first callback has nothing to prepare and returns an empty pointer, which the second
    // ignores; all the drawing is done in the second.
    auto canvas = gui::canvas(
        [](gui::Bounds, gui::Window&, gui::App&) { return std::shared_ptr<void>(); },
        [record](gui::Bounds b, std::shared_ptr<void>, gui::Window& w, gui::App&) {
            paint_chart_plot(*record, b, w);
        });
    canvas.style().width = gui::relative(1);
    canvas.style().height = gui::relative(1);

    auto box = gui::div()
                   .absolute()
                   .top(0)
                   .left(s(kLeft))
                   .right(s(kRight))
                   .h(s(kChartH))
                   .child(gui::div()
                              .id("chart-plot")
                              .absolute()
                              .top(0)
                              .left(0)
                              .right(0)
                              .h(s(kPlotH))
                              .child(std::move(canvas)));
    for (auto& label : chart_category_labels(plot.xs, label_step(n), n, lines))
        box.add_child(std::move(label));
    for (auto& label : chart_end_labels(plot.ys, lines, plot.ys.size(), labels, n, lines,
                                        axis.bottom, axis.top))
        box.add_child(std::move(label));
    auto area = gui::div().relative_position().w_full().h(s(kChartH));
    for (auto& label : chart_tick_labels(axis.ticks, axis.bottom, axis.top))
        area.add_child(std::move(label));
    area.add_child(std::move(box));

    auto card = gui::div().flex_col().gap(s(6)).max_w(s(720)).child(std::move(area));
    // A single series needs no key to tell it from others, so the legend starts at two labels.
    if (labels.size() >= 2) {
        auto legend = gui::div().flex_row().flex_wrap().gap(s(16)).text_size(s(12)).text_color(
            c(0x616061));
        for (auto& item : chart_legend_items(labels))
            legend.add_child(std::move(item));
        card.add_child(std::move(legend));
    }
    return gui::AnyElement(std::move(card));
}

// ---- blocks ----

namespace {

} // namespace

// What copying a link yields: its label with the target in brackets, so that the destination is
// not lost. A label that already contains the target, or is empty, gives the target alone, which
// avoids writing the same address twice.
std::string link_copy_text(const std::string& label, const std::string& target) {
    if (label.empty() || label.find(target) != std::string::npos)
        return target;
    return label + " (" + target + ")";
}

namespace {

// Joins the runs into one string and describes their styles as spans over it, so a selection can
// cross from one style to the next. Offsets count bytes in the joined text: a plain "See "
// followed by a link "docs" gives spans 0 to 4 and 4 to 8.
gui::AnyElement prose_runs(const std::string& id, const std::vector<net::Run>& runs) {
    std::string text;
    std::vector<select::Span> spans;
    std::vector<select::Link> links;
    for (const net::Run& run : runs) {
        const std::string& kind = run.style;
        select::Span span;
        span.start = text.size();
        // Emoji are written as their name between colons. The span's end is taken from the text's
        // new size, so the added colons are covered too.
        text += kind == "emoji" ? ":" + run.text + ":" : run.text;
        span.end = text.size();
        // A run without text gets no span, and a link without text no link, as there is nothing to
        // style or click.
        if (span.end == span.start)
            continue;
        if (kind == "bold") {
            span.weight = 600;
        } else if (kind == "code") {
            span.background = 0xF4F4F3;
            span.code = true;
        } else if (kind == "italic") {
            // Italic is conveyed by a muted colour and light weight, with no slant set;
            // "bolditalic" below keeps the colour but takes the bold weight, so the two stay
            // distinct.
            span.colour = kMuted;
            span.weight = 300;
        } else if (kind == "strike") {
            span.colour = kMuted;
            span.strikethrough = true;
        } else if (kind == "mention") {
            span.colour = 0x5F7434;
            span.weight = 500;
        } else if (kind == "bolditalic") {
            span.colour = kMuted;
            span.weight = 600;
        } else if (kind == "link") {
            span.colour = 0x5F7434;
            span.underline = true;
            // A link without a target is a bare address, its label: taken as
            // the target it opens as written, where an empty one would open
            // nothing and copy as nothing at all.
            const std::string target = run.href.value_or(run.text);
            links.push_back({target, link_copy_text(run.text, target), span.start, span.end});
        } else if (kind != "emoji") {
            // Plain text and any style not known here fall back to ink. Emoji are left out of this
            // and keep the span's defaults.
            span.colour = kInk;
        }
        spans.push_back(span);
    }
    // Links are followed as message links are: the application's checked
    // opener refuses every scheme but the web's, mail's and the app's own.
    return with_copy_menu(
        id, gui::AnyElement(gui::div().id(id + "/menu").child(gui::AnyElement(select::Selectable(
                gui::ElementId(id), std::move(text), std::move(spans), std::move(links),
                &select::follow_link)))));
}

// The marker has a fixed width that may not shrink, so the contents of successive items start at
// the same place; the wide form leaves room for numbers. The zero minimum width lets long content
// wrap inside the row instead of widening it.
gui::Div marker_row(std::string marker, bool wide, gui::AnyElement content) {
    return gui::div()
        .flex_row()
        .gap(s(8))
        .child(text_box(std::move(marker)).text_color(c(kMuted)).flex_none().w(s(wide ? 22 : 10)))
        .child(gui::div().flex_1().min_w(0.0f).child(std::move(content)));
}

} // namespace

gui::AnyElement diff_block(const std::vector<core_views::show::DiffLine>& lines) {
    // Rows from diff_lines do not wrap, so overlong ones are cut at the block's edge, as are row
    // backgrounds at its rounded corners.
    auto block = gui::div()
                     .flex_col()
                     .py(s(6))
                     .rounded(s(8))
                     .bg(c(kWell))
                     .font_family(select::CODE_FAMILY)
                     .text_size(s(12))
                     .overflow_hidden();
    for (auto& row : diff_lines(lines))
        block.add_child(std::move(row));
    return gui::AnyElement(std::move(block));
}

gui::AnyElement prose_column(const std::string& prefix, const std::vector<net::Prose>& blocks,
                             const Facts&) {
    auto column = gui::div().flex_col().gap(s(1)).text_size(s(14));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The id comes from the block's position, so blocks need a prefix that no other column on
        // the card uses.
        const std::string id = prefix + "/" + std::to_string(i);
        const net::Prose& block = blocks[i];
        if (const auto* p = std::get_if<net::prose::Paragraph>(&block)) {
            column.add_child(prose_runs(id, p->runs));
        } else if (const auto* q = std::get_if<net::prose::Quote>(&block)) {
            column.add_child(gui::div()
                                 .flex_row()
                                 .gap(s(8))
                                 .child(gui::div().w(s(2)).flex_none().bg(c(kLine)))
                                 .child(gui::div().flex_grow().text_color(c(kMuted)).child(
                                     prose_runs(id, q->runs))));
        } else if (const auto* item = std::get_if<net::prose::Item>(&block)) {
            // An ordered item shows the marker it came with, unlike list_item, which counts for
            // itself.
            column.add_child(marker_row(item->ordered ? item->marker : "•", item->ordered,
                                        prose_runs(id, item->runs)));
        } else if (const auto* code = std::get_if<net::prose::Code>(&block)) {
            auto box =
                gui::div().flex_col().my(s(4)).p(s(10)).rounded(s(8)).bg(c(kWell));
            if (!code->language.empty())
                box.add_child(muted(code->language, 12).pb(s(4)));
            box.add_child(gui::div()
                              .font_family(select::CODE_FAMILY)
                              .text_size(s(14))
                              .whitespace_nowrap()
                              .child(context_menu(id, code->text)));
            column.add_child(std::move(box));
        } else {
            // Any other kind of block becomes a small vertical gap.
            column.add_child(gui::div().h(s(7)));
        }
    }
    return gui::AnyElement(std::move(column));
}

// The index counts from zero and the shown number from one: index 0 gives "1.".
gui::AnyElement list_item(gui::AnyElement node, std::size_t index, bool ordered) {
    return gui::AnyElement(
        marker_row(ordered ? std::to_string(index + 1) + "." : "•", ordered, std::move(node)));
}

// With a zero basis and equal growth, sibling columns share the width evenly whatever they
// contain, and none goes below 220.
gui::AnyElement column_cell(gui::AnyElement node) {
    return gui::AnyElement(
        gui::div().flex_grow().flex_shrink().flex_basis(gui::px(0)).min_w(s(220)).child(
            std::move(node)));
}

// ---- repeated children ----

namespace {

// Half the width, so two cells fit in a row. The space between them is padding inside the cell: a
// horizontal gap would push two halves past the full width and wrap the second.
gui::Div cell_box() {
    return gui::div().flex_col().w(gui::relative(0.5f)).min_w(s(160)).pr(s(12)).gap(s(2));
}

} // namespace

std::vector<gui::AnyElement> pair_list(const std::vector<core_views::node::ValuePair>& pairs,
                                      const std::string& path, const Facts& facts) {
    std::vector<gui::AnyElement> out;
    out.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Used in both ids, which must differ between key and value: the first pair under path "p"
        // gets "p/k0" and "p/0/v0".
        const std::string index = std::to_string(i);
        out.push_back(gui::AnyElement(
            cell_box()
                .child(gui::div().text_size(s(12)).text_color(c(kMuted)).child(
                    context_menu(path + "/k" + index, pairs[i].first)))
                .child(gui::div().font_weight(500).child(
                    render_value(pairs[i].second, facts, path + "/" + index + "/v" + index)))));
    }
    return out;
}

// Matches a pair_list cell, but with a ready-made element as its value. The key takes the id that
// a pair list under the same path would give its first key, so the two need different paths.
gui::AnyElement status_cell(const std::string& key, gui::AnyElement status,
                            const std::string& path) {
    return gui::AnyElement(cell_box()
                               .child(gui::div().text_size(s(12)).text_color(c(kMuted)).child(
                                   context_menu(path + "/k0", key)))
                               .child(gui::div().font_weight(500).child(std::move(status))));
}

gui::AnyElement status_row(const std::string& key, gui::AnyElement status,
                           const std::string& path) {
    return gui::AnyElement(gui::div().flex_row().flex_wrap().gap_y(s(10)).child(
        status_cell(key, std::move(status), path)));
}

// Rows are laid out independently, and columns line up only because the cells share the width
// equally. That needs the same number of cells in each row: two cells under a head of three would
// each take half. The last row goes without a dividing line.
gui::AnyElement table_row(std::vector<gui::AnyElement> cells, bool header, bool last) {
    auto row = gui::div().flex_row().items_center().gap(s(12)).py(s(8)).px_(s(12));
    if (!last)
        row = std::move(row).border_b(1).border_color(c(kLine));
    if (header)
        row = std::move(row).bg(c(kWell)).text_size(s(12)).text_color(c(kMuted));
    for (auto& cell : cells)
        row.add_child(gui::div().flex_1().min_w(0.0f).child(std::move(cell)));
    return gui::AnyElement(std::move(row));
}

// Returns the cells alone; table_row turns them into a row. The "h" in their ids keeps them apart
// from body cells, whose ids under the same path are row and column numbers, such as "/0/1".
std::vector<gui::AnyElement> table_head(const std::vector<std::string>& columns,
                                        const std::string& path) {
    std::vector<gui::AnyElement> out;
    out.reserve(columns.size());
    for (std::size_t col = 0; col < columns.size(); ++col)
        out.push_back(context_menu(path + "/h" + std::to_string(col), columns[col]));
    return out;
}

std::vector<gui::AnyElement> table_rows(const std::vector<std::vector<CardValue>>& rows,
                                        const std::string& path, const Facts& facts) {
    std::vector<gui::AnyElement> out;
    out.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<gui::AnyElement> cells;
        cells.reserve(rows[r].size());
        const std::string row_path = path + "/" + std::to_string(r) + "/";
        for (std::size_t col = 0; col < rows[r].size(); ++col)
            cells.push_back(render_value(rows[r][col], facts, row_path + std::to_string(col)));
        out.push_back(table_row(std::move(cells), false, r + 1 == rows.size()));
    }
    return out;
}

std::vector<gui::AnyElement> diff_lines(const std::vector<core_views::show::DiffLine>& lines) {
    std::vector<gui::AnyElement> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        // Any other op counts as an unchanged line: no background, and a blank in the marker
        // column so its text still lines up.
        const bool added = line.op == "added", removed = line.op == "removed";
        auto row = gui::div().flex_row().px_(s(12)).py(s(1));
        if (added || removed)
            row = std::move(row).bg(c(added ? 0xEDF2E1 : 0xF7E9E4));
        out.push_back(gui::AnyElement(
            std::move(row)
                .child(text_box(added ? "+" : removed ? "-" : " ")
                           .w(s(18))
                           .flex_none()
                           .text_color(c(kMuted)))
                .child(text_box(line.text).whitespace_nowrap())));
    }
    return out;
}

std::vector<gui::AnyElement>
choice_chips(const std::vector<core_views::node::TextPair>& options, const std::string& binding,
             const std::optional<std::string>& current, gui::WeakEntity<ui::Sevo> main,
             gui::App& app) {
    std::vector<gui::AnyElement> out;
    out.reserve(options.size());
    for (const auto& [value, label] : options) {
        // A chip is shown as chosen when its value equals the current one; without a current value
        // none is.
        kit::Button chip = ui::style::choice(gui::ElementId(binding + "=" + value), label,
                                             current && *current == value, app);
        // Captured by name: clang 14 cannot capture a structured binding.
        chip.on_click([main, binding, value = value](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](ui::Sevo& s, gui::Context<ui::Sevo>& cx) {
                s.set_card_value(binding, value);
                cx.notify();
            });
        });
        out.push_back(gui::AnyElement(std::move(chip)));
    }
    return out;
}

std::vector<gui::AnyElement> progress_steps(const std::vector<core_views::node::ValuePair>& steps,
                                            const Facts& facts) {
    std::vector<gui::AnyElement> out;
    out.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& [label, value] = steps[i];
        // The position is part of the dot's id, so two steps with the same label stay apart. A
        // value without a tone takes 5, the still grey ring.
        auto line = gui::div().flex_row().items_center().gap(s(8)).child(status_dot(
            "stage-" + std::to_string(i) + "-" + label, value_tone(value, facts).value_or(5)));
        // The connecting line fills the rest of the step's width towards the next one, so the last
        // step has none.
        if (i + 1 < steps.size())
            line.add_child(gui::div().flex_grow().h(s(1)).mr(s(8)).bg(fade(kMuted, 0.45f)));
        out.push_back(gui::AnyElement(gui::div()
                                          .flex_col()
                                          .flex_1()
                                          .gap(s(4))
                                          .child(std::move(line))
                                          .child(text_box(label).text_size(s(12)).font_weight(500))
                                          .child(muted(value_text(value, facts), 12))));
    }
    return out;
}

// Splits at newlines, dropping the "\r" of a "\r\n" pair. "a\r\n\nb\n" gives "a", an empty line
// and "b": blank lines are kept, but a final newline does not start another line. Empty text gives
// no lines at all.
std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.emplace_back(line);
        // Must come before the prefix is removed: npos + 1 wraps to 0, so nothing would be taken
        // off and the last line would be added for ever.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

} // namespace sevo_app::views
