// Tables: their properties, rows and cells, merges folded into spans, the
// grid and the tracked changes of their properties.
#include "read/tables.hpp"

#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "read/props.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::table::HeightRule;
using scribola_doc::table::TableFloat;
using scribola_doc::table::TableLook;
using scribola_doc::wrap::FloatAlign;
using scribola_doc::wrap::RelativeFrom;

// Limits the cells of a row, the span of a cell and the columns of the grid alike.
constexpr std::uint32_t MAX_CELLS = 63;

// A percentage: a plain one when it ends with "%", else in fiftieths.
std::optional<float> percent(std::string_view w) {
    // "50%" and "2500" both give 50.
    if (w.ends_with("%"))
        return parse_measure(w.substr(0, w.size() - 1), 1);
    return parse_measure(w, 50);
}

// The width is either a percentage or a length, with twentieths of a point assumed when no type is
// given: 9000 becomes 450. For "auto" and "nil" the properties are left untouched, and zero,
// negative or unreadable widths count as no width.
void read_table_width(TableProps& p, const El& el) {
    std::string_view type = el.attr("w:type").value_or("dxa");
    std::string_view w = el.attr("w:w").value_or("0");
    if (type == "auto" || type == "nil")
        return;
    if (type == "pct") {
        auto v = percent(w);
        if (v && std::clamp(*v, 0.0f, 1000.0f) > 0)
            p.width_pct = std::clamp(*v, 0.0f, 1000.0f);
        else
            p.width_pct.reset();
        return;
    }
    auto v = parse_measure(w, 20);
    if (v && *v > 0)
        p.width = *v;
    else
        p.width.reset();
}

TableLook read_look(const El& el) {
    // The fallback 0x04A0 is 0x0400 + 0x0080 + 0x0020: header row and first column on, column
    // banding off, and row banding on because 0x0200 is clear. That is the same look
    // empty_table_props gives.
    std::uint32_t mask = hex_number(el.attr("w:val").value_or("")).value_or(0x04A0);
    TableLook look;
    look.header_row = mask & 0x0020;
    look.total_row = mask & 0x0040;
    look.first_column = mask & 0x0080;
    look.last_column = mask & 0x0100;
    // The two banding bits switch banding off, hence the negation.
    look.banded_rows = !(mask & 0x0200);
    look.banded_columns = !(mask & 0x0400);
    // A separate attribute overrides its bit from the mask, and a missing one leaves the bit's
    // result. With invert false the field is true unless the value is off; with invert true it is
    // true only when the value is off, so w:noHBand set to off means banded rows.
    auto flag = [&](std::string_view name, bool& field, bool invert) {
        if (auto v = el.attr(name))
            field = exact_off(*v) == invert;
    };
    flag("w:firstRow", look.header_row, false);
    flag("w:lastRow", look.total_row, false);
    flag("w:firstColumn", look.first_column, false);
    flag("w:lastColumn", look.last_column, false);
    flag("w:noHBand", look.banded_rows, true);
    flag("w:noVBand", look.banded_columns, true);
    return look;
}

// Serves both axes, so "left" and "top" share Start and "right" and "bottom" share End. An unknown
// word gives no alignment, like a missing one.
std::optional<FloatAlign> float_align(std::optional<std::string_view> v) {
    if (!v)
        return std::nullopt;
    if (*v == "left" || *v == "top") return FloatAlign::Start;
    if (*v == "center") return FloatAlign::Center;
    if (*v == "right" || *v == "bottom") return FloatAlign::End;
    if (*v == "inside") return FloatAlign::Inside;
    if (*v == "outside") return FloatAlign::Outside;
    return std::nullopt;
}

TableFloat read_float(const El& el) {
    TableFloat f;
    std::string_view h = el.attr("w:horzAnchor").value_or("");
    // Anything but "margin" or "page", a missing attribute included, falls back to the column here
    // and to the paragraph for the vertical anchor.
    f.h_rel = h == "margin" ? RelativeFrom::Margin : h == "page" ? RelativeFrom::Page : RelativeFrom::Column;
    std::string_view v = el.attr("w:vertAnchor").value_or("");
    f.v_rel = v == "margin" ? RelativeFrom::Margin : v == "page" ? RelativeFrom::Page : RelativeFrom::Paragraph;
    f.x = std::clamp(twips(el, "w:tblpX").value_or(0.0f), -31680.0f, 31680.0f);
    f.y = std::clamp(twips(el, "w:tblpY").value_or(0.0f), -31680.0f, 31680.0f);
    f.h_align = float_align(el.attr("w:tblpXSpec"));
    f.v_align = float_align(el.attr("w:tblpYSpec"));
    // The order is left, top, right, bottom, which differs from the top, left, bottom, right of
    // read_margins. Don't copy one array to the other by index.
    const std::string_view dist[] = {"w:leftFromText", "w:topFromText", "w:rightFromText", "w:bottomFromText"};
    for (std::size_t i = 0; i < 4; ++i)
        f.dist[i] = std::clamp(twips(el, dist[i]).value_or(0.0f), 0.0f, 1584.0f);
    // Overlapping is allowed unless a later w:tblOverlap in the same properties says "never".
    f.overlap = true;
    return f;
}

std::optional<std::string> capped_val(const El& el) {
    auto v = el.attr("w:val");
    if (!v)
        return std::nullopt;
    return first_chars(*v, 10000);
}

// Takes only lengths, with a missing type read as "dxa"; percentages and automatic widths give
// nothing. Zero is kept as a real width here, while a negative one is dropped.
std::optional<float> row_width(const El& el) {
    auto type = el.attr("w:type");
    if (type && *type != "dxa")
        return std::nullopt;
    auto v = twips(el, "w:w");
    if (!v || *v < 0)
        return std::nullopt;
    return std::min(*v, 14400.0f);
}

// A missing or unreadable count is 0, -1 becomes 0 and 80 becomes 63.
std::uint32_t grid_count(const El& el) {
    auto n = int_attr(el, "w:val");
    return static_cast<std::uint32_t>(n ? std::clamp<std::int64_t>(*n, 0, 63) : 0);
}

} // namespace

// Also stands for the earlier state of a tracked change that records no old properties. Keep this
// look in step with the fallback mask in read_look.
TableProps empty_table_props() {
    TableProps p;
    p.look.header_row = true;
    p.look.banded_rows = true;
    p.look.first_column = true;
    return p;
}

// Sides stay separately optional so that read_cell_props can tell a full set from a partial one.
// Negative widths become 0.
std::array<std::optional<float>, 4> read_margins(const El& el) {
    std::array<std::optional<float>, 4> out;
    auto side = [&](std::string_view name, std::string_view fallback) -> std::optional<float> {
        const El* c = el.child(name);
        // The second name is tried only when the first element is absent; a w:left with an
        // unreadable width does not fall back to w:start.
        if (!c && !fallback.empty())
            c = el.child(fallback);
        if (!c)
            return std::nullopt;
        auto v = twips(*c, "w:w");
        return v ? std::optional<float>(std::clamp(*v, 0.0f, 1584.0f)) : std::nullopt;
    };
    out[0] = side("w:top", "");
    out[1] = side("w:left", "w:start");
    out[2] = side("w:bottom", "");
    out[3] = side("w:right", "w:end");
    return out;
}

std::array<float, 4> read_cell_margins(const El& el) {
    auto m = read_margins(el);
    return {m[0].value_or(0), m[1].value_or(0), m[2].value_or(0), m[3].value_or(0)};
}

// Children are taken in file order, so a repeated element replaces what the earlier one set. The
// same reader serves w:tblPr, the row exceptions and the old side of a tracked change; the
// w:tblPrChange element itself is left to read_table.
TableProps read_table_props(const ReadCtx& ctx, const El& tbl_pr) {
    TableProps p = empty_table_props();
    for (const auto& node : tbl_pr.children) {
        const El* c = node.element();
        if (!c)
            continue;
        const std::string_view name = c->name;
        if (name == "w:tblStyle") {
            p.style = style_val(ctx, *c);
        } else if (name == "w:jc") {
            p.align = align_val(*c);
        } else if (name == "w:tblW") {
            read_table_width(p, *c);
        } else if (name == "w:tblInd") {
            p.indent = twips(*c, "w:w");
        } else if (name == "w:tblLayout") {
            p.fixed = c->attr("w:type") == std::optional<std::string_view>("fixed");
        } else if (name == "w:tblLook") {
            p.look = read_look(*c);
        } else if (name == "w:tblBorders") {
            p.borders = read_borders(*c);
        } else if (name == "w:bidiVisual") {
            p.bidi_visual = on_off(*c);
        } else if (name == "w:tblCellMar") {
            p.cell_margins = read_cell_margins(*c);
        } else if (name == "w:tblOverlap") {
            // The setting lives inside the float record, so it takes effect only after w:tblpPr
            // has been read, which is the order the schema prescribes. Without a float there is
            // nothing to set.
            if (p.float_)
                p.float_->overlap = c->attr("w:val") != std::optional<std::string_view>("never");
        } else if (name == "w:tblCaption") {
            p.caption = capped_val(*c);
        } else if (name == "w:tblDescription") {
            p.description = capped_val(*c);
        } else if (name == "w:shd") {
            p.shading = read_shading(ctx, *c);
        } else if (name == "w:tblpPr") {
            p.float_ = read_float(*c);
        }
    }
    return p;
}

// Reads plain properties only: read_table handles the tracked change and the tracked deletion
// found in the same element.
RowProps read_row_props(const El& tr_pr) {
    RowProps p;
    for (const auto& node : tr_pr.children) {
        const El* c = node.element();
        if (!c)
            continue;
        const std::string_view name = c->name;
        if (name == "w:gridBefore") {
            p.grid_before = grid_count(*c);
        } else if (name == "w:gridAfter") {
            p.grid_after = grid_count(*c);
        } else if (name == "w:wBefore") {
            p.w_before = row_width(*c);
        } else if (name == "w:wAfter") {
            p.w_after = row_width(*c);
        } else if (name == "w:trHeight") {
            auto h = twips(*c, "w:val");
            // The sign is dropped, so -400 reads as the same height as 400. Which kind of height
            // it is comes from w:hRule alone, and a missing or unknown rule means at least.
            p.height = h ? std::optional<float>(std::abs(*h)) : std::nullopt;
            std::string rule = core_base::text::ascii_lower(c->attr("w:hRule").value_or(""));
            p.height_rule = rule == "auto" ? HeightRule::Auto : rule == "exact" ? HeightRule::Exact : HeightRule::AtLeast;
        } else if (name == "w:tblHeader") {
            p.header = on_off(*c);
        } else if (name == "w:cantSplit") {
            p.cant_split = on_off(*c);
        }
    }
    return p;
}

// The second result is not stored in the properties, because read_table acts on it at once by
// folding the cell into its left neighbour. Tracked changes and deletions are left to read_table
// as well.
std::pair<CellProps, bool> read_cell_props(const ReadCtx& ctx, const El& tc_pr) {
    using scribola_doc::props::VAlign;
    using scribola_doc::props::VMerge;
    CellProps p;
    bool continues = false;
    for (const auto& node : tc_pr.children) {
        const El* c = node.element();
        if (!c)
            continue;
        const std::string_view name = c->name;
        if (name == "w:tcW") {
            std::string_view type = c->attr("w:type").value_or("dxa");
            // Other types, such as "auto", leave both widths alone.
            if (type == "dxa") {
                auto v = twips(*c, "w:w");
                if (v && *v > 0)
                    p.width = *v;
                else
                    p.width.reset();
            } else if (type == "pct") {
                auto v = percent(c->attr("w:w").value_or("0"));
                // The cap is 100 here, against 1000 for a whole table: "6000" is 120 percent and
                // becomes 100.
                if (v && std::clamp(*v, 0.0f, 100.0f) > 0)
                    p.width_pct = std::clamp(*v, 0.0f, 100.0f);
                else
                    p.width_pct.reset();
            }
        } else if (name == "w:gridSpan") {
            auto n = int_attr(*c, "w:val");
            // A cell covers at least one column, so a span of 0 or one that can't be read becomes
            // 1, and 100 becomes 63.
            p.span = static_cast<std::uint32_t>(n ? std::clamp<std::int64_t>(*n, 1, MAX_CELLS) : 1);
        } else if (name == "w:hMerge") {
            // Only "restart" begins a new merge; the bare element without a value means the cell
            // continues one. The vertical merge below follows the same rule.
            continues = c->attr("w:val") != std::optional<std::string_view>("restart");
        } else if (name == "w:vMerge") {
            p.vmerge = c->attr("w:val") == std::optional<std::string_view>("restart") ? VMerge::Restart
                                                                                     : VMerge::Continue;
        } else if (name == "w:tcBorders") {
            p.borders = read_borders(*c);
        } else if (name == "w:shd") {
            p.shading = read_shading(ctx, *c);
        } else if (name == "w:noWrap") {
            p.no_wrap = on_off(*c);
        } else if (name == "w:hideMark") {
            p.hide_mark = on_off(*c);
        } else if (name == "w:tcMar") {
            auto m = read_margins(*c);
            // Four given sides make complete margins. With fewer, the optionals are kept as they
            // are, so a missing side is not mistaken for a margin of zero.
            if (m[0] && m[1] && m[2] && m[3])
                p.margins = std::array<float, 4>{*m[0], *m[1], *m[2], *m[3]};
            else
                p.partial_margins = m;
        } else if (name == "w:textDirection") {
            std::string_view v = c->attr("w:val").value_or("");
            p.text_direction = scribola_doc::props::text_direction_from_ooxml(v);
            // True only when "lrTb" is written out, not for other directions.
            p.text_direction_set = v == "lrTb";
        } else if (name == "w:vAlign") {
            std::string_view v = c->attr("w:val").value_or("");
            p.valign = v == "center" ? VAlign::Center : v == "bottom" ? VAlign::Bottom : VAlign::Top;
        }
    }
    return {std::move(p), continues};
}

namespace {

// Shared by table, row and cell properties. read_old turns the element named by inner into the
// former properties; when it is missing, the caller's empty value stands in. The revision details
// are taken from the change element, not from the old properties within it.
template <class P, class ReadOld>
scribola_doc::Boxed<scribola_doc::props::PropChange<P>> prop_change(ReadCtx& ctx, const El& change,
                                                                     std::string_view inner, P empty,
                                                                     ReadOld read_old) {
    scribola_doc::props::PropChange<P> c;
    const El* old = change.child(inner);
    c.old = old ? read_old(*old) : std::move(empty);
    c.rev = revision(ctx, RevKind::Format, change, std::nullopt);
    return scribola_doc::Boxed<scribola_doc::props::PropChange<P>>(std::move(c));
}

} // namespace

// Reads the properties and grid, then collects rows and, within each row, cells, both through
// collect_table_items. Gives nothing when no row ends up with a cell, so a table that is returned
// has at least one row, and its rows are never empty.
std::optional<scribola_doc::Table> read_table(ReadCtx& ctx, StoryState& st, const El& tbl, const Rels& rels,
                                              std::size_t depth) {
    scribola_doc::Table table;
    table.props = empty_table_props();
    if (const El* pr = tbl.child("w:tblPr")) {
        table.props = read_table_props(ctx, *pr);
        if (const El* change = pr->child("w:tblPrChange"))
            table.props.fmt_change = prop_change(ctx, *change, "w:tblPr", empty_table_props(),
                                                 [&](const El& e) { return read_table_props(ctx, e); });
    }
    if (const El* grid = tbl.child("w:tblGrid")) {
        for (const El* col : grid->elements()) {
            if (col->name != "w:gridCol")
                continue;
            // Columns beyond the limit are ignored, and one without a width is kept as 0 so that
            // later columns keep their position.
            if (table.grid.size() >= MAX_CELLS)
                break;
            table.grid.push_back(std::clamp(twips(*col, "w:w").value_or(0.0f), 0.0f, 14400.0f));
        }
    }

    // The opened list carries content controls waiting for the next row. It starts empty for the
    // table, and a separate one is used for the cells of each row.
    std::vector<TableItem> rows;
    std::vector<scribola_doc::ContentControl> opened;
    collect_table_items(tbl, "w:tr", rows, opened, 0);
    if (rows.size() > scribola_doc::table::MAX_ROWS)
        rows.resize(scribola_doc::table::MAX_ROWS);
    table.rows.reserve(rows.size());
    for (auto& item : rows) {
        scribola_doc::Row row;
        const El& tr = *item.el;
        const El* tr_pr = tr.child("w:trPr");
        if (tr_pr)
            row.props = read_row_props(*tr_pr);
        if (const El* ex = tr.child("w:tblPrEx"))
            row.props.exceptions = scribola_doc::Boxed<TableProps>(read_table_props(ctx, *ex));
        if (const El* change = tr_pr ? tr_pr->child("w:trPrChange") : nullptr)
            row.props.fmt_change =
                prop_change(ctx, *change, "w:trPr", RowProps{}, [](const El& e) { return read_row_props(e); });
        // A row whose deletion is tracked stays until the deletion is accepted.
        if (const El* del = tr_pr ? tr_pr->child("w:del") : nullptr)
            row.props.del = revision(ctx, RevKind::Deletion, *del, std::nullopt);
        row.controls.open = std::move(item.open);
        row.controls.close = item.close;

        std::vector<TableItem> cells;
        std::vector<scribola_doc::ContentControl> cell_opened;
        collect_table_items(tr, "w:tc", cells, cell_opened, 0);
        if (cells.size() > MAX_CELLS)
            cells.resize(MAX_CELLS);
        row.cells.reserve(cells.size());
        for (auto& c : cells) {
            const El& tc = *c.el;
            scribola_doc::Cell cell;
            bool continues = false;
            if (const El* tc_pr = tc.child("w:tcPr")) {
                std::tie(cell.props, continues) = read_cell_props(ctx, *tc_pr);
                if (const El* change = tc_pr->child("w:tcPrChange")) {
                    CellProps empty;
                    // The span of 0 marks a former state that gave no properties, since a span
                    // read from w:gridSpan is at least 1.
                    empty.span = 0;
                    cell.props.fmt_change = prop_change(ctx, *change, "w:tcPr", std::move(empty), [&](const El& e) {
                        return read_cell_props(ctx, e).first;
                    });
                }
                // A cell whose deletion is tracked stays until the deletion is accepted.
                if (const El* del = tc_pr->child("w:cellDel"))
                    cell.props.del = revision(ctx, RevKind::Deletion, *del, std::nullopt);
            }
            // A continuing cell only widens the cell before it and its own content is not read: a
            // span of 2 followed by a continuing cell of 1 makes 3, up to 63. The first cell of a
            // row has nothing to its left, so it is kept as an ordinary cell even when marked as
            // continuing.
            if (continues && !row.cells.empty()) {
                auto& last = row.cells.back().props.span;
                last = std::min<std::uint32_t>(last + std::max<std::uint32_t>(cell.props.span, 1), MAX_CELLS);
                continue;
            }
            // The content is read four levels deeper than the table, so tables nested in cells add
            // up quickly in the depth.
            read_blocks(ctx, st, tc, rels, cell.blocks, depth + 4);
            finish_story(st, cell.blocks);
            cell.controls.open = std::move(c.open);
            cell.controls.close = c.close;
            row.cells.push_back(std::move(cell));
        }
        // Merged cells leave room unused: the row keeps only what it holds.
        if (row.cells.capacity() > row.cells.size())
            row.cells.shrink_to_fit();
        // A row without cells is dropped together with its properties.
        if (!row.cells.empty())
            table.rows.push_back(std::move(row));
    }
    if (table.rows.empty())
        return std::nullopt;
    table.rows.shrink_to_fit();
    // Without a usable w:tblGrid the columns are counted from the widest row: one skipped column
    // before, cells spanning 2 and 3 and none after make 6 columns of equal width. The count is
    // held between 1 and 63.
    if (table.grid.empty()) {
        std::uint64_t widest = 0;
        for (const auto& row : table.rows) {
            std::uint64_t n = std::min<std::uint32_t>(row.props.grid_before, MAX_CELLS) + row.props.grid_after;
            // The lower bound counts a span of 0 as one column.
            for (const auto& cell : row.cells)
                n += std::clamp<std::uint32_t>(cell.props.span, 1, MAX_CELLS);
            widest = std::max(widest, n);
        }
        table.grid.assign(std::clamp<std::uint64_t>(widest, 1, MAX_CELLS), 72.0f);
    }
    return table;
}

// Walks in document order through custom XML and content controls, adding to one list, so rows or
// cells wrapped at different depths come out in sequence. An item takes the controls opened since
// the previous one, and its close count tells how many end after it. One control around two rows
// gives the first row that control to open and the second a close of 1. Nesting more than eight
// levels deep is ignored.
void collect_table_items(const El& parent, std::string_view item, std::vector<TableItem>& out,
                         std::vector<scribola_doc::ContentControl>& opened, std::size_t depth) {
    if (depth > 8)
        return;
    for (const auto& node : parent.children) {
        const El* c = node.element();
        if (!c)
            continue;
        if (c->name == item) {
            // The item takes over the waiting controls, so a control is opened only by the first
            // item inside it. The list must be empty again for the next item.
            out.push_back({c, std::move(opened), 0});
            opened.clear();
        } else if (c->name == "w:customXml") {
            collect_table_items(*c, item, out, opened, depth + 1);
        } else if (c->name == "w:sdt") {
            const El* content = c->child("w:sdtContent");
            if (!content)
                continue;
            scribola_doc::ContentControl control = read_sdt_pr(c->child("w:sdtPr"), true);
            control.end_pr_xml = element_xml_capped(c->child("w:sdtEndPr"));
            // Pushed before descending, so the first item inside finds it, and outer controls
            // stand before inner ones.
            opened.push_back(std::move(control));
            std::size_t before = out.size();
            collect_table_items(*content, item, out, opened, depth + 1);
            // If the call added items, the last of them closes this control; two nested controls
            // around a single row leave its close at 2. If it added none, the control is still at
            // the back of the list, since inner empty ones have removed themselves, and it is
            // taken off so that the next item doesn't open it.
            if (out.size() > before) {
                if (out.back().close < UINT32_MAX)
                    ++out.back().close;
            } else if (!opened.empty()) {
                opened.pop_back();
            }
        }
    }
}

} // namespace scribola_docx::read
