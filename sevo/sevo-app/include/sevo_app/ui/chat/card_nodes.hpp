#pragma once
// The pieces a server-defined card is drawn from: the text and look of a card
// value, the tone dot, the chart with its axis, the diff and prose blocks,
// and the builders of the repeated children (pairs, table rows, options,
// progress steps, list items, column cells). Every element is built afresh on
// each render; only a busy dot's pulse keeps its phase under its id.
#include "sevo_app/net/cards.hpp"

#include <gui/app.hpp>
#include <gui/div.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::views {

using Facts = std::map<std::string, core_views::show::Fact>;
using CardValue = core_views::value::Value;

// ---- values ----

// The value as text; a binding is followed through the facts, and a binding
// met again on the way (a loop) or without a fact gives the empty text.
std::string value_text(const CardValue& value, const Facts& facts);
// The tone number (0 normal … 5 off) of the fact a binding names, if any.
std::optional<std::uint8_t> value_tone(const CardValue& value, const Facts& facts);
// The value as selectable text under `id`, after the tone dot of its fact.
gui::AnyElement render_value(const CardValue& value, const Facts& facts, std::string id);
// The selectable card text under "{id}/menu" with the copy menu.
gui::AnyElement context_menu(std::string id, std::string text);
// The tone's 8-pixel dot; "busy" pulses under "busy-{id}".
gui::AnyElement status_dot(const std::string& id, std::uint8_t tone);
// The opacity of the busy pulse at progress `t` of its 1.4-second cycle.
float pulse_opacity(float t);

// ---- the chart ----

struct ChartAxis {
    double bottom = 0, top = 1, step = 1;
    std::vector<double> ticks;
};
// The axis over every finite point; NaN and infinities count as absent.
ChartAxis chart_axis(const std::vector<std::vector<std::optional<double>>>& series);
// Every k-th category is labelled so that at most eight labels show.
std::size_t label_step(std::size_t categories);
gui::AnyElement chart_card(core_views::node::ChartKind kind, std::vector<std::string> labels,
                           const core_views::show::Plot& plot);

// ---- blocks ----

gui::AnyElement diff_block(const std::vector<core_views::show::DiffLine>& lines);
gui::AnyElement prose_column(const std::string& prefix, const std::vector<net::Prose>& blocks,
                             const Facts& facts);
// What copying a link puts down: its target, after the label when the
// label says something else.
std::string link_copy_text(const std::string& label, const std::string& target);
// A list entry: "{n}." or "•" before the rendered node.
gui::AnyElement list_item(gui::AnyElement node, std::size_t index, bool ordered);
// A share of a columns row, never narrower than 220 pixels.
gui::AnyElement column_cell(gui::AnyElement node);

// ---- repeated children ----

std::vector<gui::AnyElement> pair_list(const std::vector<core_views::node::ValuePair>& pairs,
                                      const std::string& path, const Facts& facts);
// The key selectable under "{path}/k0", as a Kv cell's is.
gui::AnyElement status_cell(const std::string& key, gui::AnyElement status,
                            const std::string& path);
// A status node: its key and its prepared value in a wrapping row.
gui::AnyElement status_row(const std::string& key, gui::AnyElement status,
                           const std::string& path);
// The header's cells, each name selectable under "{path}/h{column}" with its
// own copy menu, as the body's cells are.
std::vector<gui::AnyElement> table_head(const std::vector<std::string>& columns,
                                        const std::string& path);
// The body rows of a table, each cell's value under "{path}/{row}/{column}"
// with its own copy menu.
std::vector<gui::AnyElement> table_rows(const std::vector<std::vector<CardValue>>& rows,
                                        const std::string& path, const Facts& facts);
// One table row; cells share the width equally.
gui::AnyElement table_row(std::vector<gui::AnyElement> cells, bool header, bool last);
std::vector<gui::AnyElement> diff_lines(const std::vector<core_views::show::DiffLine>& lines);
// The option chips of a choice; a click stores the option under `binding`
// among the main entity's choice values and sends nothing.
std::vector<gui::AnyElement>
choice_chips(const std::vector<core_views::node::TextPair>& options, const std::string& binding,
             const std::optional<std::string>& current, gui::WeakEntity<ui::Sevo> main,
             gui::App& app);
std::vector<gui::AnyElement> progress_steps(const std::vector<core_views::node::ValuePair>& steps,
                                            const Facts& facts);

// The lines of a text: split at line feeds, a carriage return before one
// dropped, no extra line after a final line feed.
std::vector<std::string> text_lines(std::string_view text);

} // namespace sevo_app::views
