// Table, row and cell formatting: style, style options, shading, borders,
// alignment, text direction, header rows, alternative text, direction and the
// properties dialog. Every change redoes the layout of the whole table.
#include <algorithm>
#include <array>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_engine/json/table_props.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::handlers {

using scribola_doc::Path;
using scribola_doc::Table;
using scribola_doc::props::Align;
using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::Rgb;
using scribola_doc::props::TextDirection;
using scribola_doc::props::VAlign;
using scribola_doc::table::HeightRule;
using table::CaretPlace;

namespace {

// The table at the caret, borrowed for change.
struct Borrowed {
    // Kept beside the pointer because fmt_done marks the table by its path and the handlers need
    // the caret's row and cell.
    CaretPlace at;
    Table* t = nullptr;
};

// Shared start of the changing commands. Handlers check their arguments first, so a bad name or a
// missing string returns an error before the table is borrowed for change.
core_base::Result<Borrowed, CmdError> fmt_borrow(Session& s) {
    auto at = table::caret_place(s);
    if (!at)
        return core_base::err(table::not_in_table(s));
    SEVO_TRY(Table * t, table::borrow_table(s, *at));
    return Borrowed{*at, t};
}

// Shared end of the changing commands: the table is marked changed by its path, not through the
// borrowed pointer, and the answer is then built from the selection. A handler that returned
// without it would leave the changed table unmarked.
CmdResult fmt_done(Session& s, const CaretPlace& at) {
    auto m = table::mark_table_changed(s, at.table);
    if (!m)
        return std::move(m).take_err();
    return sel_result(s);
}

// The selected cells that exist, as (row, cell) pairs; read before borrowing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> fmt_cells(const Session& s) {
    return table::selected_cells(s);
}

// Pairs hold a row and a cell index within that row, not a grid column. Rows may have different
// cell counts, so both indices are checked and a pair outside the table is skipped without an
// error.
template <class F> void fmt_each_cell(Table& t, const auto& pairs, F&& f) {
    for (auto [r, c] : pairs)
        if (r < t.rows.size() && c < t.rows[r].cells.size())
            f(t.rows[r].cells[c]);
}

// Gives null for a missing key and for a value of another type alike, so callers can't tell the
// two apart. The string is borrowed from `args`, not copied.
const std::string* fmt_string(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    return v ? v->as_string() : nullptr;
}

// A colour argument: six hex digits (a "#" allowed); anything else is none.
std::optional<Rgb> fmt_color(const jsonkit::Value& args) {
    const std::string* text = fmt_string(args, "color");
    return text ? Rgb::parse(*text) : std::nullopt;
}

// At most `n` characters of a text, cut at a character boundary.
std::string fmt_prefix_chars(std::string_view text, std::size_t n) {
    // A byte offset that moves on by one whole decoded character per step. For "aéb" and n = 2 it
    // goes 0, 1, 3, so the result is "aé" and the two bytes of "é" stay together.
    std::size_t at = 0;
    for (std::size_t k = 0; k < n && at < text.size(); ++k)
        at += core_base::text::utf8_decode(text, at).length;
    return std::string(text.substr(0, at));
}

// Counted in characters by fmt_prefix_chars, so the stored text can take more bytes than this.
constexpr std::size_t ALT_TEXT_LIMIT = 10000;
// The upper bound of the lengths table_properties takes; negated, it is also the lower bound of
// the indent.
constexpr float MAX_LENGTH = 1584.0f;

} // namespace

// Resolves the argument to a style id in two passes, exact id first and then name without regard
// to ASCII case, so an id match wins over another style of that name. An unknown style fails
// before the table is touched.
CmdResult table_style(Session& s, const jsonkit::Value& args) {
    const std::string* name = fmt_string(args, "style");
    if (!name)
        return core_base::err(CmdError::bad_params("`style` (string) is required"));
    const auto& styles = s.document.styles->styles;
    // Both passes test the kind, so a style of another kind with the same id or name is never
    // taken.
    auto is_table = [](const scribola_doc::Style& st) {
        return st.kind == scribola_doc::styles::StyleKind::Table;
    };
    auto found = std::find_if(styles.begin(), styles.end(), [&](const auto& st) {
        return is_table(st) && st.id == *name;
    });
    if (found == styles.end())
        found = std::find_if(styles.begin(), styles.end(), [&](const auto& st) {
            return is_table(st) && core_base::text::ascii_iequal(st.name, *name);
        });
    if (found == styles.end())
        return core_base::err(CmdError::bad_params("no table style `" + *name + "`"));
    // Copied out of the style list before the table is borrowed, so nothing below depends on the
    // iterator. The table stores the id even when the argument gave the name.
    const std::string id = found->id;
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    b.t->props.style = id;
    return fmt_done(s, b.at);
}

// Changes just the flags whose key holds a boolean; the others keep their value, so a caller can
// send a single flag.
CmdResult table_look(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    auto& look = b.t->props.look;
    // The pointers lead into the borrowed table's own look, so writing through them in the loop
    // changes the table directly.
    const std::array<std::pair<std::string_view, bool*>, 6> flags = {{
        {"headerRow", &look.header_row},
        {"totalRow", &look.total_row},
        {"bandedRows", &look.banded_rows},
        {"firstColumn", &look.first_column},
        {"lastColumn", &look.last_column},
        {"bandedColumns", &look.banded_columns},
    }};
    for (auto [key, flag] : flags)
        if (auto v = p::boolean(args, key))
            *flag = *v;
    return fmt_done(s, b.at);
}

// A missing or unreadable colour is not an error here: it arrives as none, and assigning none
// removes the shading of the selected cells.
CmdResult table_shading(Session& s, const jsonkit::Value& args) {
    const auto color = fmt_color(args);
    const auto cells = fmt_cells(s);
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    fmt_each_cell(*b.t, cells, [&](scribola_doc::Cell& c) { c.props.shading = color; });
    return fmt_done(s, b.at);
}

// Works on the borders of the whole table, whatever cells are selected. Without a `kind` it acts
// as "all".
CmdResult table_borders(Session& s, const jsonkit::Value& args) {
    const std::string* kind_arg = fmt_string(args, "kind");
    const std::string kind = kind_arg ? *kind_arg : "all";
    // A missing width gives 0.5; others are held to the range, so 10 becomes 6 and 0.1 becomes
    // 0.25.
    const float width = std::clamp(p::f32(args, "width").value_or(0.5f), 0.25f, 6.0f);
    const Border set{BorderStyle::Single, width, fmt_color(args), 0};
    // Clearing writes an explicit border of style None instead of leaving the edge unset.
    const Border cleared{BorderStyle::None, 0, std::nullopt, 0};
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    // A table without borders of its own gets a default set first, so that a kind naming one side
    // has something to change.
    Borders& e = b.t->props.borders ? *b.t->props.borders : b.t->props.borders.emplace();
    auto outer = [&](const Border& v) { e.top = e.left = e.bottom = e.right = v; };
    auto inner = [&](const Border& v) { e.between = e.inside_v = v; };
    // The first four kinds write all six edges, each either `set` or `cleared`, so nothing of the
    // earlier borders remains. The four single sides write one edge and keep the other five.
    if (kind == "all") {
        outer(set);
        inner(set);
    } else if (kind == "outside") {
        outer(set);
        inner(cleared);
    } else if (kind == "inside") {
        outer(cleared);
        inner(set);
    } else if (kind == "none") {
        outer(cleared);
        inner(cleared);
    } else if (kind == "top") {
        e.top = set;
    } else if (kind == "bottom") {
        e.bottom = set;
    } else if (kind == "left") {
        e.left = set;
    } else if (kind == "right") {
        e.right = set;
    }
    // The cells' own borders go, so that the table's edges show.
    for (auto& row : b.t->rows)
        for (auto& cell : row.cells)
            cell.props.borders.reset();
    return fmt_done(s, b.at);
}

// The two halves of an alignment live in different places: the vertical one is a property of the
// cell, the horizontal one a property of each paragraph in it. The cells are done first while the
// paragraph paths are collected, then the paragraphs are changed by path.
CmdResult table_cell_align(Session& s, const jsonkit::Value& args) {
    struct Place {
        std::string_view name;
        VAlign v;
        Align h;
    };
    static constexpr Place places[] = {
        {"topLeft", VAlign::Top, Align::Left},
        {"topCenter", VAlign::Top, Align::Center},
        {"topRight", VAlign::Top, Align::Right},
        {"centerLeft", VAlign::Center, Align::Left},
        {"center", VAlign::Center, Align::Center},
        {"centerRight", VAlign::Center, Align::Right},
        {"bottomLeft", VAlign::Bottom, Align::Left},
        {"bottomCenter", VAlign::Bottom, Align::Center},
        {"bottomRight", VAlign::Bottom, Align::Right},
    };
    const std::string* arg = fmt_string(args, "value");
    const std::string_view value = arg ? std::string_view(*arg) : "topLeft";
    const Place* place = nullptr;
    for (const Place& p : places)
        if (p.name == value)
            place = &p;
    if (!place)
        return core_base::err(CmdError::bad_params("unknown alignment `" + std::string(value) + "`"));
    const auto cells = fmt_cells(s);
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    // Collected first because para_mut goes through the document again, while the loop below still
    // holds references into the borrowed table.
    std::vector<Path> paras;
    for (auto [r, c] : cells) {
        if (r >= b.t->rows.size() || c >= b.t->rows[r].cells.size())
            continue;
        auto& cell = b.t->rows[r].cells[c];
        cell.props.valign = place->v;
        // Looks at the cell's direct blocks only, so paragraphs inside a nested table keep their
        // alignment.
        for (std::uint32_t k = 0; k < cell.blocks.size(); ++k)
            if (cell.blocks[k]->para()) {
                // A paragraph's path is the table's path followed by row, cell and block: for a
                // table at 4, the first block of cell 2 in row 1 is 4, 1, 2, 0.
                std::vector<std::uint32_t> ix = b.at.table.ix;
                ix.insert(ix.end(), {r, c, k});
                paras.emplace_back(std::move(ix));
            }
    }
    for (const Path& path : paras) {
        SEVO_TRY(auto p, s.document.para_mut(b.at.story, path));
        p->props.align = place->h;
        p->touch();
    }
    return fmt_done(s, b.at);
}

// Sets a named direction, or moves on to the next one when `value` is missing or not a string.
// Each direction goes by two names.
CmdResult table_text_direction(Session& s, const jsonkit::Value& args) {
    // Stays empty until a name is recognised; empty after the parsing means the next direction has
    // to be worked out from the caret's cell.
    std::optional<TextDirection> dir;
    if (const std::string* v = fmt_string(args, "value")) {
        if (*v == "horizontal" || *v == "lrTb")
            dir = TextDirection::Horizontal;
        else if (*v == "down" || *v == "tbRl")
            dir = TextDirection::Down;
        else if (*v == "up" || *v == "btLr")
            dir = TextDirection::Up;
        else
            return core_base::err(CmdError::bad_params("unknown text direction `" + *v + "`"));
    }
    const auto cells = fmt_cells(s);
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    if (!dir) {
        // Holds when the caret's row or cell index is outside the table, where there is no current
        // direction to go on from.
        dir = TextDirection::Down;
        const auto& rows = b.t->rows;
        if (b.at.row < rows.size() && b.at.cell < rows[b.at.row].cells.size()) {
            // The cycle is Horizontal, Down, Up and back to Horizontal. Only the caret's cell
            // decides: if it is Down and the other selected cells are Horizontal, all of them
            // become Up.
            switch (rows[b.at.row].cells[b.at.cell].props.text_direction) {
            case TextDirection::Horizontal: dir = TextDirection::Down; break;
            case TextDirection::Down: dir = TextDirection::Up; break;
            case TextDirection::Up: dir = TextDirection::Horizontal; break;
            }
        }
    }
    fmt_each_cell(*b.t, cells, [&](scribola_doc::Cell& c) {
        c.props.text_direction = *dir;
        // Recorded for Horizontal too, so a direction set by this command can be told from one
        // that was never set.
        c.props.text_direction_set = true;
    });
    return fmt_done(s, b.at);
}

// Acts on the caret's row alone, even when several rows are selected. Without a boolean `value`
// the flag is flipped.
CmdResult table_repeat_header(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    if (b.at.row < b.t->rows.size()) {
        bool& header = b.t->rows[b.at.row].props.header;
        header = p::boolean(args, "value").value_or(!header);
    }
    return fmt_done(s, b.at);
}

// Title and text are independent: a missing one is left as it is, while one of nothing but white
// space removes the stored value.
CmdResult table_alt_text(Session& s, const jsonkit::Value& args) {
    const std::string* title = fmt_string(args, "title");
    const std::string* text = fmt_string(args, "text");
    if (!title && !text)
        return core_base::err(CmdError::bad_params("`text` or `title` (string) is required"));
    // Trims before cutting, so that leading white space doesn't use up the limit.
    auto clean = [](const std::string& v) -> std::optional<std::string> {
        const std::string_view t = core_base::text::trim_white_space(v);
        if (t.empty())
            return std::nullopt;
        return fmt_prefix_chars(t, ALT_TEXT_LIMIT);
    };
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    if (title)
        b.t->props.caption = clean(*title);
    if (text)
        b.t->props.description = clean(*text);
    return fmt_done(s, b.at);
}

// Without a boolean `value` the direction is flipped from its present state.
CmdResult table_rtl(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(Borrowed b, fmt_borrow(s));
    bool& bidi = b.t->props.bidi_visual;
    bidi = p::boolean(args, "value").value_or(!bidi);
    return fmt_done(s, b.at);
}

// An object with none of the known keys reads the properties; an object with at least one changes
// them. When changing, every argument is parsed before the table is borrowed, so an unknown name
// leaves all properties as they were.
CmdResult table_properties(Session& s, const jsonkit::Value& args) {
    // Decides between reading and changing, so a new setting must be listed here too; otherwise a
    // call with that key alone would only read.
    static constexpr std::string_view keys[] = {
        "align", "rtl", "width", "widthPct", "indent", "rowHeight", "rowHeightRule",
        "allowBreak", "headerRow", "columnWidth", "cellWidth", "valign"};
    const jsonkit::Object* obj = args.as_object();
    if (obj && std::none_of(std::begin(keys), std::end(keys),
                            [&](std::string_view k) { return obj->contains(k); })) {
        // Only reading: the properties of the table, the caret's row, column and cell.
        auto at = table::caret_place(s);
        // Reading goes through the const lookup instead of fmt_borrow and returns without
        // fmt_done, so the table is not marked changed.
        const auto* block = at ? s.document.block(at->story, at->table) : nullptr;
        const Table* t = block ? block->table() : nullptr;
        if (!t)
            return core_base::err(table::not_in_table(s));
        jsonkit::Value out = scribola_engine::json::table_props_to_value(t->props);
        // The row, column and cell entries are added to this value below, which needs an object to
        // hold them.
        if (!out.is_object())
            out = jsonkit::Value(jsonkit::Object{});
        auto& o = out.get_object();
        const bool has_row = at->row < t->rows.size();
        // Includes has_row, so that the row is never indexed when it doesn't exist.
        const bool has_cell = has_row && at->cell < t->rows[at->row].cells.size();
        o["row"] = has_row ? scribola_engine::json::row_props_to_value(t->rows[at->row].props)
                           : jsonkit::Value();
        const std::uint32_t g = t->grid_col(at->row, at->cell);
        // The width comes from the grid at the cell's first column, so a cell spanning several
        // columns reports only the first. JSON has no NaN or infinity, so such a width is given as
        // null, as is a column outside the grid.
        o["columnWidth"] = g < t->grid.size() && std::isfinite(t->grid[g])
                               ? jsonkit::Value(static_cast<double>(t->grid[g]))
                               : jsonkit::Value();
        o["cell"] = has_cell ? scribola_engine::json::cell_props_to_value(
                                   t->rows[at->row].cells[at->cell].props)
                             : jsonkit::Value();
        return out;
    }
    // Arguments that are not an object hold no settings: the command needs the caret in a table
    // and changes no property.
    if (!obj) {
        SEVO_TRY(Borrowed b, fmt_borrow(s));
        return fmt_done(s, b.at);
    }

    // A number key: absent when missing, of another type or not finite;
    // `nullable` keys also take null (clearing).
    struct Num {
        // Together the two fields tell three cases apart: not given (leave the property), given
        // without a value (clear it) and given with a value (set it).
        bool given = false;
        std::optional<float> value;
    };
    // Out-of-range numbers are clamped, not refused: a `widthPct` of 150 becomes 100 and an
    // `indent` of -2000 becomes -1584.
    auto num = [&](std::string_view key, float lo, float hi, bool nullable) {
        Num n;
        const jsonkit::Value* v = args.get(key);
        if (!v)
            return n;
        // Tested before the number is read, so that null clears the property instead of counting
        // as missing.
        if (nullable && v->is_null()) {
            n.given = true;
            return n;
        }
        if (auto f = p::f32(args, key)) {
            n.given = true;
            n.value = std::clamp(*f, lo, hi);
        }
        return n;
    };
    std::optional<Align> align;
    if (const std::string* v = fmt_string(args, "align")) {
        if (*v == "left")
            align = Align::Left;
        else if (*v == "center")
            align = Align::Center;
        else if (*v == "right")
            align = Align::Right;
        else
            return core_base::err(CmdError::bad_params("unknown table alignment `" + *v + "`"));
    }
    // Kept apart from the height because what it does depends on whether the row has, or is being
    // given, a height.
    std::optional<HeightRule> rule;
    if (const std::string* v = fmt_string(args, "rowHeightRule")) {
        if (*v == "atLeast")
            rule = HeightRule::AtLeast;
        else if (*v == "exact")
            rule = HeightRule::Exact;
        else
            return core_base::err(CmdError::bad_params("unknown height rule `" + *v + "`"));
    }
    std::optional<VAlign> valign;
    if (const std::string* v = fmt_string(args, "valign")) {
        if (*v == "top")
            valign = VAlign::Top;
        else if (*v == "center")
            valign = VAlign::Center;
        else if (*v == "bottom")
            valign = VAlign::Bottom;
        else
            return core_base::err(
                CmdError::bad_params("unknown vertical alignment `" + *v + "`"));
    }
    // The last argument says whether null may clear the property. For the keys with false, `given`
    // therefore implies a value, which the column width below relies on.
    const Num width = num("width", 6, MAX_LENGTH, true);
    const Num width_pct = num("widthPct", 1, 100, false);
    const Num indent = num("indent", -MAX_LENGTH, MAX_LENGTH, false);
    const Num row_height = num("rowHeight", 1, MAX_LENGTH, true);
    const Num column_width = num("columnWidth", 6, MAX_LENGTH, false);
    const Num cell_width = num("cellWidth", 6, MAX_LENGTH, true);
    const auto rtl = p::boolean(args, "rtl");
    const auto allow_break = p::boolean(args, "allowBreak");
    const auto header_row = p::boolean(args, "headerRow");

    SEVO_TRY(Borrowed b, fmt_borrow(s));
    Table& t = *b.t;
    auto& tp = t.props;
    if (align)
        tp.align = align;
    if (rtl)
        tp.bidi_visual = *rtl;
    if (indent.given)
        tp.indent = indent.value;
    // Must come before the table width: it drops both table widths, so a `width` or `widthPct` in
    // the same call has to be set afterwards to survive.
    if (column_width.given) {
        const std::uint32_t g = b.at.row < t.rows.size() ? t.grid_col(b.at.row, b.at.cell) : 0;
        if (g < t.grid.size()) {
            t.grid[g] = *column_width.value;
            tp.width.reset();
            tp.width_pct.reset();
            // Runs once the grid holds the new width, and before `cellWidth` is applied, so that
            // an explicit width of the caret's cell has the last word.
            table::fit_cells_to_grid(t);
        }
    }
    // A fixed width replaces a percentage; null leaves the table with neither.
    if (width.given) {
        tp.width = width.value;
        tp.width_pct.reset();
    }
    // Follows the block above, which would otherwise drop the percentage again.
    if (width_pct.given)
        tp.width_pct = width_pct.value;
    if (b.at.row < t.rows.size()) {
        auto& row = t.rows[b.at.row];
        // A height without a rule is taken as AtLeast, and null removes the height and returns to
        // Auto even if a rule came with it. So `rowHeight` 20 alone gives 20 with AtLeast.
        if (row_height.given) {
            row.props.height = row_height.value;
            // A rule on its own applies only to a row that already has a height; otherwise it is
            // ignored.
            row.props.height_rule =
                row_height.value ? rule.value_or(HeightRule::AtLeast) : HeightRule::Auto;
        } else if (rule && row.props.height) {
            row.props.height_rule = *rule;
        }
        // Stored the other way round: allowing a break means cant_split is false.
        if (allow_break)
            row.props.cant_split = !*allow_break;
        if (header_row)
            row.props.header = *header_row;
        // Cell width and vertical alignment go to the caret's cell only, not to the other selected
        // cells.
        if (b.at.cell < row.cells.size()) {
            auto& cell = row.cells[b.at.cell];
            if (cell_width.given)
                cell.props.width = cell_width.value;
            if (valign)
                cell.props.valign = valign;
        }
    }
    return fmt_done(s, b.at);
}

} // namespace scribola_engine::cmd::handlers
