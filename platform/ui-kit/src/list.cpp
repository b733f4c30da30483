/*
 * Draws a sectioned list and handles its selection by keyboard and mouse. Each build flattens the
 * delegate's sections into one vector of rows, and the position in that vector, the flat index, is
 * what scrolling, key steps and click handlers share. The selection itself is kept as a section
 * and row path, so it has to be looked up again in the new rows at each build. Handlers change the
 * shared selection, ask for a redraw and then tell the delegate. Row elements are made on demand
 * by a callback given to the virtual row view.
 */
#include "kit/list.hpp"

#include "kit/kit.hpp"
#include "kit/theme.hpp"
#include "virtual_rows.hpp"

#include <algorithm>

namespace kit {

namespace {

// Lives in the window's element state, so focus, scroll position and an open context menu carry
// over from one build to the next. `own` holds the selection when the caller supplies none.
struct ListState {
    gui::FocusHandle focus;
    gui::ScrollHandle scroll;
    std::shared_ptr<ListSelection> own = std::make_shared<ListSelection>();
    std::shared_ptr<MenuStack> menu = std::make_shared<MenuStack>();
    MenuBuilder menu_builder;
};

// One flat row: a section header or an item.
struct FlatRow {
    bool header;
    // A header stores row 0, which is also the path of its section's first item, so a path
    // comparison must test `header` too.
    IndexPath ix;
};

// A section without items is left out completely, header included. Two sections with a header
// each, holding 0 and 2 items, give three rows: header {1, 0}, item {1, 0}, item {1, 1}.
std::vector<FlatRow> flatten(const ListDelegate& d) {
    std::vector<FlatRow> rows;
    for (std::size_t s = 0; s < d.sections_count(); ++s) {
        std::size_t n = d.items_count(s);
        if (n == 0)
            continue;
        if (d.has_header(s))
            rows.push_back({true, {s, 0}});
        for (std::size_t r = 0; r < n; ++r)
            rows.push_back({false, {s, r}});
    }
    return rows;
}

} // namespace

gui::AnyElement ListView::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& kept = window.element_state<std::shared_ptr<ListState>>();
    if (!kept)
        kept = std::make_shared<ListState>();
    auto st = kept;
    // The caller's scroll handle has to be in place before the reveal below, which scrolls through
    // `st->scroll`.
    if (scroll_)
        st->scroll = *scroll_;
    auto sel = selection_ ? selection_ : st->own;
    auto delegate = delegate_;
    auto rows = std::make_shared<std::vector<FlatRow>>(flatten(*delegate));
    // A selection past the end (rows went away) is dropped.
    if (sel->selected) {
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < rows->size() && !at; ++i)
            if (!(*rows)[i].header && (*rows)[i].ix == *sel->selected)
                at = i;
        if (!at)
            sel->selected.reset();
        else if (sel->reveal)
            st->scroll.scroll_to_item(*at);
    }
    // A reveal request counts for one build. It is cleared even when the selected row was not
    // found, so it cannot scroll the list at some later build.
    sel->reveal = false;

    // Key steps and clicks both select through here. The index refers to the rows of this build,
    // and an index past the end or on a header is ignored. The selection is stored before the
    // delegate is called, so the delegate already sees the new value, and a modified click reaches
    // its own callback instead of `selection_changed`.
    auto select = [st, sel, rows, delegate](std::optional<std::size_t> flat, gui::Window& w, gui::App& a,
                                            bool modified = false) {
        if (!flat || *flat >= rows->size() || (*rows)[*flat].header)
            return;
        sel->selected = (*rows)[*flat].ix;
        st->scroll.scroll_to_item(*flat);
        w.refresh();
        if (modified)
            delegate->selected_by_modified_click(*sel->selected, w, a);
        else
            delegate->selection_changed(sel->selected, w, a);
    };
    // Searched when a key arrives rather than once per build, because the shared selection may
    // have changed since the rows were made.
    auto flat_of = [sel, rows]() -> std::optional<std::size_t> {
        if (!sel->selected)
            return std::nullopt;
        for (std::size_t i = 0; i < rows->size(); ++i)
            if (!(*rows)[i].header && (*rows)[i].ix == *sel->selected)
                return i;
        return std::nullopt;
    };
    // Walks from the current row in direction `d` and selects the first item it meets, skipping
    // headers. It does not wrap: past either end the loop runs out and the selection stays.
    auto step = [rows, flat_of, select](int d, bool edge, gui::Window& w, gui::App& a) {
        int n = int(rows->size());
        if (n == 0)
            return;
        auto cur = flat_of();
        // The start lies one place outside the rows when going to an edge or when nothing is
        // selected. With a header and two items, SelectFirst starts at -1, skips the header at 0
        // and selects 1, while SelectLast starts at 3 and selects 2.
        int i = edge ? (d > 0 ? -1 : n) : cur ? int(*cur) : (d > 0 ? -1 : n);
        for (i += d; i >= 0 && i < n; i += d)
            if (!(*rows)[std::size_t(i)].header)
                return select(std::size_t(i), w, a);
    };

    auto list = gui::div()
                    .id(*id_)
                    .flex_col()
                    .size_full()
                    .bg(col(c.list_background))
                    .text_size(base(app).font_size)
                    .text_color(col(c.foreground))
                    .track_focus(st->focus)
                    .key_context("List")
                    .on_action<SelectNext>([step](const SelectNext&, gui::Window& w, gui::App& a) {
                        step(1, false, w, a);
                    })
                    .on_action<SelectPrev>([step](const SelectPrev&, gui::Window& w, gui::App& a) {
                        step(-1, false, w, a);
                    })
                    .on_action<SelectFirst>([step](const SelectFirst&, gui::Window& w, gui::App& a) {
                        step(1, true, w, a);
                    })
                    .on_action<SelectLast>([step](const SelectLast&, gui::Window& w, gui::App& a) {
                        step(-1, true, w, a);
                    })
                    .on_action<Confirm>([sel, delegate](const Confirm&, gui::Window& w, gui::App& a) {
                        if (sel->selected)
                            delegate->confirm(*sel->selected, w, a);
                    });
    if (delegate->loading())
        list.child(gui::div()
                       .id(id_->text() + "-loading")
                       .flex_none()
                       .w_full()
                       .h(gui::px(scaled(2)))
                       .bg(col(c.progress_bar)));
    if (rows->empty()) {
        list.child(gui::div()
                       .flex_1()
                       .flex()
                       .items_center()
                       .justify_center()
                       .text_color(col(c.muted_foreground))
                       .child(delegate->render_empty(window, app)));
        return list;
    }

    std::string id = id_->text();
    float h = scaled(row_height_);
    // Running offsets, one more than there are rows: row i spans `tops[i]` to `tops[i + 1]`. A
    // header of scaled height 20 before two items of 30 gives 0, 20, 50, 80. A header without a
    // height of its own takes the item height.
    std::vector<float> tops{0};
    for (const FlatRow& r : *rows) {
        auto own = r.header ? delegate->header_height(r.ix.section) : std::nullopt;
        tops.push_back(tops.back() + (own ? scaled(*own) : h));
    }
    // A copy for the row callback, so the highlight shows the selection as of this build. `select`
    // calls `refresh` to get a new one drawn.
    auto selected = sel->selected;
    auto theme_hover = col(c.list_hover);
    auto active = col(c.list_active);
    auto muted = col(c.muted_foreground);
    float small = base(app).font_size - 2;
    list.child(detail::VirtualRows(
                   gui::ElementId(id + "-rows"), std::move(tops),
                   [rows, delegate, id, selected, theme_hover, active, muted, small, select,
                    st](std::size_t begin, std::size_t end, gui::Window& w, gui::App& a) {
                       std::vector<gui::AnyElement> out;
                       // Makes elements for the requested range alone, and the second test keeps
                       // the range inside the rows this callback holds.
                       for (std::size_t i = begin; i < end && i < rows->size(); ++i) {
                           const FlatRow& r = (*rows)[i];
                           if (r.header) {
                               if (auto own = delegate->render_header(r.ix.section, w, a)) {
                                   out.push_back(gui::div()
                                                     .id(id + "-header-" + std::to_string(r.ix.section))
                                                     .size_full()
                                                     .child(std::move(*own)));
                                   continue;
                               }
                               out.push_back(
                                   gui::div()
                                       .id(id + "-header-" + std::to_string(r.ix.section))
                                       .size_full()
                                       .flex()
                                       .items_end()
                                       .px_(12)
                                       .pb(4)
                                       .text_size(small)
                                       .font_weight(600)
                                       .text_color(muted)
                                       .child(gui::text(*delegate->section_header(r.ix.section))));
                               continue;
                           }
                           bool on = selected && *selected == r.ix;
                           // Ids are built from section and row, not from the flat index, so
                           // adding items to an earlier section does not change them.
                           auto row = gui::div()
                                          .id(id + "-row-" + std::to_string(r.ix.section) + "-" +
                                              std::to_string(r.ix.row))
                                          .size_full()
                                          .flex()
                                          .items_center()
                                          .px_(12)
                                          .cursor_pointer()
                                          .child(delegate->render_item(r.ix, on, w, a));
                           if (on)
                               row.bg(active);
                           else
                               row.hover([theme_hover](gui::StyleEdit& s) { s.bg(theme_hover); });
                           IndexPath ix = r.ix;
                           row.on_click([select, delegate, i, ix](const gui::ClickEvent& e,
                                                                  gui::Window& w, gui::App& a) {
                               // The modifiers held at the press decide, not those at the release.
                               // A plain double click selects the row first and then confirms it;
                               // with Control or Shift held it never confirms.
                               const gui::Modifiers& held = e.down.modifiers;
                               const bool modified = held.control || held.shift;
                               select(i, w, a, modified);
                               if (!modified && e.up.click_count >= 2)
                                   delegate->confirm(ix, w, a);
                           });
                           row.on_mouse_down(
                               gui::MouseButton::Right,
                               [select, delegate, st, i, ix](const gui::MouseDownEvent& e,
                                                             gui::Window& w, gui::App& a) {
                                   // The row is selected before the delegate is asked for its
                                   // menu, so the menu opens with its row as the selection. A null
                                   // builder leaves the row selected and opens nothing.
                                   select(i, w, a);
                                   auto build = delegate->context_menu(ix);
                                   if (build)
                                       open_menu(*st->menu, build, e.position, w, a);
                               });
                           out.push_back(std::move(row));
                       }
                       return out;
                   },
                   st->scroll)
                   .flex_1()
                   .w_full());
    // The menu is a child of the list rather than of the row it was opened on, so scrolling that
    // row out of the drawn range does not remove it.
    if (st->menu->open())
        list.child(menu_element(st->menu, "context-menu-" + id, nullptr, st->focus, window, app));
    return list;
}

} // namespace kit
