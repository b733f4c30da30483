#include "kit/list.hpp"

#include "kit/kit.hpp"
#include "kit/theme.hpp"

#include <algorithm>

namespace kit {

namespace {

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
    IndexPath ix;
};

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

// Rows of their own heights, given by their tops (one more than rows: the
// last is the end); only the rows in view are built, inside a scroll area.
class VirtualRows : public gui::Element, public gui::Styled<VirtualRows> {
public:
    using Render =
        std::function<std::vector<gui::AnyElement>(std::size_t, std::size_t, gui::Window&, gui::App&)>;
    VirtualRows(gui::ElementId id, std::vector<float> tops, Render render, gui::ScrollHandle scroll)
        : id_(std::move(id)), tops_(std::move(tops)), render_(std::move(render)),
          scroll_(std::move(scroll)) {}
    gui::Style& style() { return style_; }
    const gui::ElementId* element_id() const override { return &id_; }

    gui::LayoutId request_layout(gui::Window& window, gui::App&) override {
        style_.overflow_y = gui::Overflow::Scroll;
        return window.request_layout(style_, {});
    }

    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        auto state = scroll_.state();
        std::size_t count = tops_.size() - 1;
        float height = bounds.size.height;
        state->max = {0, std::max(0.f, tops_.back() - height)};
        state->bounds = bounds;
        if (state->reveal && *state->reveal < count) {
            float top = tops_[*state->reveal], bottom = tops_[*state->reveal + 1];
            if (top + state->offset.y < 0)
                state->offset.y = -top;
            else if (bottom + state->offset.y > height)
                state->offset.y = -(bottom - height);
        }
        state->reveal.reset();
        state->offset.y = std::clamp(state->offset.y, -state->max.y, 0.f);
        float from = -state->offset.y;
        // The first row ending below the top edge, up to the first starting past the bottom.
        first_ = std::size_t(std::upper_bound(tops_.begin() + 1, tops_.end(), from) -
                             (tops_.begin() + 1));
        std::size_t last = std::size_t(
            std::lower_bound(tops_.begin(), tops_.end() - 1, from + height) - tops_.begin());
        first_ = std::min(first_, count);
        last = std::max(first_, std::min(last, count));
        hitbox_ = window.insert_hitbox(bounds);
        window.push_content_mask(bounds);
        window.push_hitbox_parent(hitbox_);
        rows_ = render_(first_, last, window, app);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            std::size_t row = first_ + i;
            gui::Point origin{bounds.origin.x, bounds.origin.y + state->offset.y + tops_[row]};
            // Each row keeps its state under its own index.
            window.push_key(window.current_key() ^ ((row + 1) * 0x9E3779B97F4A7C15ull));
            rows_[i].draw_at(origin, {bounds.size.width, tops_[row + 1] - tops_[row]}, window, app,
                             true, true);
            window.pop_element_key();
        }
        window.pop_hitbox_parent();
        window.pop_content_mask();
        gui::HitboxId hb = hitbox_;
        window.on_mouse_event<gui::ScrollWheelEvent>([state, hb](const gui::ScrollWheelEvent& e,
                                                                gui::DispatchPhase p, gui::Window& w,
                                                                gui::App&) {
            if (p != gui::DispatchPhase::Bubble || !w.is_hovered(hb))
                return;
            float next =
                std::clamp(state->offset.y + e.delta.pixels(w.line_height()).y, -state->max.y, 0.f);
            if (next == state->offset.y)
                return;
            state->offset.y = next;
            w.refresh();
            w.stop_propagation();
        });
    }

    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        auto inspect = window.begin_inspect(id_, bounds, style_);
        window.push_content_mask(bounds);
        for (auto& r : rows_)
            r.paint(window, app);
        window.pop_content_mask();
        window.end_inspect(inspect);
    }

private:
    gui::ElementId id_;
    std::vector<float> tops_;
    Render render_;
    gui::ScrollHandle scroll_;
    gui::Style style_;
    std::vector<gui::AnyElement> rows_;
    std::size_t first_ = 0;
    gui::HitboxId hitbox_ = 0;
};

} // namespace

gui::AnyElement ListView::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& kept = window.element_state<std::shared_ptr<ListState>>();
    if (!kept)
        kept = std::make_shared<ListState>();
    auto st = kept;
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
    sel->reveal = false;

    auto select = [st, sel, rows, delegate](std::optional<std::size_t> flat, gui::Window& w, gui::App& a) {
        if (!flat || *flat >= rows->size() || (*rows)[*flat].header)
            return;
        sel->selected = (*rows)[*flat].ix;
        st->scroll.scroll_to_item(*flat);
        w.refresh();
        delegate->selection_changed(sel->selected, w, a);
    };
    auto flat_of = [sel, rows]() -> std::optional<std::size_t> {
        if (!sel->selected)
            return std::nullopt;
        for (std::size_t i = 0; i < rows->size(); ++i)
            if (!(*rows)[i].header && (*rows)[i].ix == *sel->selected)
                return i;
        return std::nullopt;
    };
    auto step = [rows, flat_of, select](int d, bool edge, gui::Window& w, gui::App& a) {
        int n = int(rows->size());
        if (n == 0)
            return;
        auto cur = flat_of();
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
    std::vector<float> tops{0};
    for (const FlatRow& r : *rows) {
        auto own = r.header ? delegate->header_height(r.ix.section) : std::nullopt;
        tops.push_back(tops.back() + (own ? scaled(*own) : h));
    }
    auto selected = sel->selected;
    auto theme_hover = col(c.list_hover);
    auto active = col(c.list_active);
    auto muted = col(c.muted_foreground);
    float small = base(app).font_size - 2;
    list.child(VirtualRows(
                   gui::ElementId(id + "-rows"), std::move(tops),
                   [rows, delegate, id, selected, theme_hover, active, muted, small, select,
                    st](std::size_t begin, std::size_t end, gui::Window& w, gui::App& a) {
                       std::vector<gui::AnyElement> out;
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
                               select(i, w, a);
                               if (e.up.click_count >= 2)
                                   delegate->confirm(ix, w, a);
                           });
                           row.on_mouse_down(
                               gui::MouseButton::Right,
                               [select, delegate, st, i, ix](const gui::MouseDownEvent& e,
                                                             gui::Window& w, gui::App& a) {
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
    if (st->menu->open())
        list.child(menu_element(st->menu, "context-menu-" + id, nullptr, st->focus, window, app));
    return list;
}

} // namespace kit
