#include "kit/list.hpp"

#include "kit/kit.hpp"
#include "kit/theme.hpp"

namespace kit {

namespace {

struct ListState {
    ui::FocusHandle focus;
    ui::ScrollHandle scroll;
    std::optional<IndexPath> selected;
    std::shared_ptr<MenuStack> menu = std::make_shared<MenuStack>();
    MenuBuilder menu_builder;
};

// One flat row: a section header or an item.
struct FlatRow {
    bool header;
    IndexPath ix;
};

std::vector<FlatRow> flatten(const ListDelegate& d) {
    std::vector<FlatRow> rows;
    for (std::size_t s = 0; s < d.sections_count(); ++s) {
        std::size_t n = d.items_count(s);
        if (n == 0)
            continue;
        if (d.section_header(s))
            rows.push_back({true, {s, 0}});
        for (std::size_t r = 0; r < n; ++r)
            rows.push_back({false, {s, r}});
    }
    return rows;
}

} // namespace

ui::AnyElement ListView::build(ui::Window& window, ui::App& app) {
    const auto& c = colors(app);
    auto& kept = window.element_state<std::shared_ptr<ListState>>();
    if (!kept)
        kept = std::make_shared<ListState>();
    auto st = kept;
    auto delegate = delegate_;
    auto rows = std::make_shared<std::vector<FlatRow>>(flatten(*delegate));
    // A selection past the end (rows went away) is dropped.
    if (st->selected) {
        bool found = false;
        for (auto& r : *rows)
            found |= !r.header && r.ix == *st->selected;
        if (!found)
            st->selected.reset();
    }

    auto select = [st, rows, delegate](std::optional<std::size_t> flat, ui::Window& w, ui::App& a) {
        if (!flat || *flat >= rows->size() || (*rows)[*flat].header)
            return;
        st->selected = (*rows)[*flat].ix;
        st->scroll.scroll_to_item(*flat);
        w.refresh();
        delegate->selection_changed(st->selected, w, a);
    };
    auto flat_of = [st, rows]() -> std::optional<std::size_t> {
        if (!st->selected)
            return std::nullopt;
        for (std::size_t i = 0; i < rows->size(); ++i)
            if (!(*rows)[i].header && (*rows)[i].ix == *st->selected)
                return i;
        return std::nullopt;
    };
    auto step = [rows, flat_of, select](int d, bool edge, ui::Window& w, ui::App& a) {
        int n = int(rows->size());
        if (n == 0)
            return;
        auto cur = flat_of();
        int i = edge ? (d > 0 ? -1 : n) : cur ? int(*cur) : (d > 0 ? -1 : n);
        for (i += d; i >= 0 && i < n; i += d)
            if (!(*rows)[std::size_t(i)].header)
                return select(std::size_t(i), w, a);
    };

    auto list = ui::div()
                    .id(*id_)
                    .flex_col()
                    .size_full()
                    .bg(col(c.list_background))
                    .text_size(base(app).font_size)
                    .text_color(col(c.foreground))
                    .track_focus(st->focus)
                    .key_context("List")
                    .on_action<SelectNext>([step](const SelectNext&, ui::Window& w, ui::App& a) {
                        step(1, false, w, a);
                    })
                    .on_action<SelectPrev>([step](const SelectPrev&, ui::Window& w, ui::App& a) {
                        step(-1, false, w, a);
                    })
                    .on_action<SelectFirst>([step](const SelectFirst&, ui::Window& w, ui::App& a) {
                        step(1, true, w, a);
                    })
                    .on_action<SelectLast>([step](const SelectLast&, ui::Window& w, ui::App& a) {
                        step(-1, true, w, a);
                    })
                    .on_action<Confirm>([st, delegate](const Confirm&, ui::Window& w, ui::App& a) {
                        if (st->selected)
                            delegate->confirm(*st->selected, w, a);
                    });
    if (rows->empty()) {
        list.child(ui::div()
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
    auto selected = st->selected;
    auto theme_hover = col(c.list_hover);
    auto active = col(c.list_active);
    auto muted = col(c.muted_foreground);
    float small = base(app).font_size - 2;
    list.child(ui::uniform_list(
                   ui::ElementId(id + "-rows"), rows->size(),
                   [rows, delegate, id, h, selected, theme_hover, active, muted, small, select,
                    st](std::size_t begin, std::size_t end, ui::Window& w, ui::App& a) {
                       std::vector<ui::AnyElement> out;
                       for (std::size_t i = begin; i < end && i < rows->size(); ++i) {
                           const FlatRow& r = (*rows)[i];
                           if (r.header) {
                               out.push_back(
                                   ui::div()
                                       .id(id + "-header-" + std::to_string(r.ix.section))
                                       .h(ui::px(h))
                                       .flex()
                                       .items_end()
                                       .px_(12)
                                       .pb(4)
                                       .text_size(small)
                                       .font_weight(600)
                                       .text_color(muted)
                                       .child(ui::text(*delegate->section_header(r.ix.section))));
                               continue;
                           }
                           bool on = selected && *selected == r.ix;
                           auto row = ui::div()
                                          .id(id + "-row-" + std::to_string(r.ix.section) + "-" +
                                              std::to_string(r.ix.row))
                                          .h(ui::px(h))
                                          .flex()
                                          .items_center()
                                          .px_(12)
                                          .cursor_pointer()
                                          .child(delegate->render_item(r.ix, on, w, a));
                           if (on)
                               row.bg(active);
                           else
                               row.hover([theme_hover](ui::StyleEdit& s) { s.bg(theme_hover); });
                           IndexPath ix = r.ix;
                           row.on_click([select, delegate, i, ix](const ui::ClickEvent& e,
                                                                  ui::Window& w, ui::App& a) {
                               select(i, w, a);
                               if (e.up.click_count >= 2)
                                   delegate->confirm(ix, w, a);
                           });
                           row.on_mouse_down(
                               ui::MouseButton::Right,
                               [select, delegate, st, i, ix](const ui::MouseDownEvent& e,
                                                             ui::Window& w, ui::App& a) {
                                   select(i, w, a);
                                   auto build = delegate->context_menu(ix);
                                   if (build)
                                       open_menu(*st->menu, build, e.position, w, a);
                               });
                           out.push_back(std::move(row));
                       }
                       return out;
                   })
                   .track_scroll(st->scroll)
                   .flex_1()
                   .w_full());
    if (st->menu->open())
        list.child(menu_element(st->menu, "context-menu-" + id, nullptr, st->focus, window, app));
    return list;
}

} // namespace kit
