#include "kit/layout.hpp"

#include "kit/kit.hpp"
#include "kit/menu.hpp"
#include "kit/theme.hpp"
#include "virtual_rows.hpp"

#include <cmath>

#include <map>
#include <set>

namespace kit {

// ---- sidebar ----

namespace {

struct SidebarState {
    gui::FocusHandle focus;
    gui::ScrollHandle scroll;
    std::set<std::string> collapsed;
    int highlighted = -1;
};

struct VisibleItem {
    const SidebarItem* item;
    int depth;
};

void collect(const std::vector<SidebarItem>& items, int depth,
             const std::set<std::string>& collapsed, std::vector<VisibleItem>& out) {
    for (auto& it : items) {
        out.push_back({&it, depth});
        if (!it.children.empty() && !collapsed.count(it.id))
            collect(it.children, depth + 1, collapsed, out);
    }
}

} // namespace

gui::AnyElement Sidebar::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& st = window.element_state<std::shared_ptr<SidebarState>>();
    if (!st)
        st = std::make_shared<SidebarState>();
    auto state = st;

    // The rows are built when they come into view, after this build: they
    // read the groups from a copy of their own.
    auto groups = std::make_shared<const std::vector<SidebarGroup>>(std::move(groups_));
    auto visible = std::make_shared<std::vector<VisibleItem>>();
    std::vector<std::size_t> group_starts;
    for (auto& g : *groups) {
        group_starts.push_back(visible->size());
        collect(g.items, 0, state->collapsed, *visible);
    }
    if (state->highlighted >= int(visible->size()))
        state->highlighted = int(visible->size()) - 1;

    // The scrolled lines: a group's heading (its index, below zero) or an
    // item (its place among the visible ones), each with its top.
    const float row_height = scaled(30), gap = scaled(1), pad = scaled(6);
    const float heading_height = scaled(10) + scaled(4) + std::ceil((base(app).font_size - 2) * 1.4f);
    auto lines = std::make_shared<std::vector<int>>();
    auto line_of = std::make_shared<std::vector<std::size_t>>(); // of each visible item
    std::vector<float> tops{pad};
    std::size_t g = 0;
    for (std::size_t i = 0; i <= visible->size(); ++i) {
        while (g < groups->size() && group_starts[g] == i) {
            if (!(*groups)[g].heading.empty()) {
                lines->push_back(-1 - int(g));
                tops.push_back(tops.back() + heading_height + gap);
            }
            ++g;
        }
        if (i == visible->size())
            break;
        line_of->push_back(lines->size());
        lines->push_back(int(i));
        tops.push_back(tops.back() + row_height + gap);
    }
    tops.back() += pad;

    // What keys act on: the visible items themselves, which the groups'
    // copy keeps for as long as a handler may run (no copy of every row's
    // id and handler is made each frame).
    struct Rows {
        std::shared_ptr<const std::vector<SidebarGroup>> groups;
        std::shared_ptr<std::vector<VisibleItem>> visible;
        std::size_t size() const { return visible->size(); }
        const SidebarItem& operator[](std::size_t i) const { return *(*visible)[i].item; }
    };
    auto rows = std::make_shared<const Rows>(Rows{groups, visible});

    auto toggle = [state](const std::string& id, std::optional<bool> expand, gui::Window& w) {
        bool is_collapsed = state->collapsed.count(id) != 0;
        bool want_collapsed = expand ? !*expand : !is_collapsed;
        if (want_collapsed)
            state->collapsed.insert(id);
        else
            state->collapsed.erase(id);
        w.refresh();
    };
    auto activate = [rows, toggle](int i, gui::Window& w, gui::App& a) {
        if (i < 0 || std::size_t(i) >= rows->size() || (*rows)[std::size_t(i)].inert)
            return;
        const SidebarItem& r = (*rows)[std::size_t(i)];
        if (!r.children.empty())
            toggle(r.id, std::nullopt, w);
        if (r.on_click)
            r.on_click(w, a);
    };
    auto move = [state, rows, line_of](int d, gui::Window& w) {
        int n = int(rows->size());
        if (n == 0)
            return;
        // Inert rows are passed by; with none beyond, the highlight stays.
        int at = state->highlighted < 0 ? (d > 0 ? 0 : n - 1) : state->highlighted + d;
        while (at >= 0 && at < n && (*rows)[std::size_t(at)].inert)
            at += d;
        if (at >= 0 && at < n) {
            state->highlighted = at;
            state->scroll.scroll_to_item((*line_of)[std::size_t(at)]);
        }
        w.refresh();
    };

    auto bar =
        gui::div()
            .id(*id_)
            .flex_col()
            .w(fill_width_ ? gui::relative(1) : gui::px(scaled(width_)))
            .h_full()
            .bg(col(c.sidebar))
            .text_color(col(c.sidebar_foreground))
            .text_size(base(app).font_size)
            .border_r(1)
            .border_color(col(c.sidebar_border))
            .track_focus(state->focus)
            .key_context("List")
            .on_action<SelectNext>(
                [move](const SelectNext&, gui::Window& w, gui::App&) { move(1, w); })
            .on_action<SelectPrev>(
                [move](const SelectPrev&, gui::Window& w, gui::App&) { move(-1, w); })
            .on_action<Confirm>([state, activate](const Confirm&, gui::Window& w, gui::App& a) {
                activate(state->highlighted, w, a);
            })
            .on_action<Expand>([state, rows, toggle](const Expand&, gui::Window& w, gui::App&) {
                int i = state->highlighted;
                if (i >= 0 && !(*rows)[std::size_t(i)].children.empty())
                    toggle((*rows)[std::size_t(i)].id, true, w);
            })
            .on_action<Collapse>([state, rows, toggle](const Collapse&, gui::Window& w, gui::App&) {
                int i = state->highlighted;
                if (i >= 0 && !(*rows)[std::size_t(i)].children.empty())
                    toggle((*rows)[std::size_t(i)].id, false, w);
            });
    if (header_)
        bar.child(std::move(header_));
    std::string id = id_->text();
    auto render = [groups, visible, lines, state, activate, id](std::size_t begin, std::size_t end, gui::Window& w,
                                                               gui::App& a) {
        const auto& c = colors(a);
        const bool focused = w.is_focused(state->focus);
        std::vector<gui::AnyElement> out;
        for (std::size_t line = begin; line < end && line < lines->size(); ++line) {
            const int at = (*lines)[line];
            if (at < 0) {
                out.push_back(gui::div()
                                  .px_(scaled(12))
                                  .pt(scaled(10))
                                  .pb(scaled(4))
                                  .text_size(base(a).font_size - 2)
                                  .font_weight(600)
                                  .text_color(col(c.muted_foreground))
                                  .child(gui::text((*groups)[std::size_t(-1 - at)].heading)));
                continue;
            }
            const std::size_t i = std::size_t(at);
            const SidebarItem& it = *(*visible)[i].item;
            bool parent = !it.children.empty();
            bool open = parent && !state->collapsed.count(it.id);
            auto row = gui::div()
                           .id(id + "-" + it.id)
                           .flex_row()
                           .items_center()
                           .gap(scaled(8))
                           .mx(scaled(6))
                           .pl(scaled(8 + 14 * float((*visible)[i].depth)))
                           .pr(scaled(8))
                           .h(gui::px(scaled(30)))
                           .flex_none()
                           .rounded(base(a).radius * 0.75f)
                           .whitespace_nowrap();
            if (it.inert)
                row.text_color(col(c.muted_foreground));
            else if (it.active)
                row.cursor_pointer()
                    .bg(col(c.sidebar_accent))
                    .text_color(col(c.sidebar_accent_foreground))
                    .font_weight(600);
            else
                row.cursor_pointer().hover([h = col(c.list_hover)](gui::StyleEdit& s) { s.bg(h); });
            if (focused && int(i) == state->highlighted)
                row.border(1).border_color(derived(a).focus_ring);
            float s = scaled(14);
            if (parent)
                row.child(gui::svg()
                              .path(open ? "icons/chev-down.svg" : "icons/chev-right.svg")
                              .size(s)
                              .flex_none());
            if (!it.icon.empty())
                row.child(gui::svg().path("icons/" + it.icon + ".svg").size(s + 2).flex_none());
            row.child(gui::div().flex_1().truncate().child(gui::text(it.label)));
            if (it.badge && *it.badge > 0) {
                std::string count = *it.badge > 999 ? "999+" : std::to_string(*it.badge);
                row.child(gui::div()
                              .id(id + "-" + it.id + "-badge")
                              .px_(scaled(6))
                              .rounded_full()
                              .bg(col(c.sidebar_primary))
                              .text_color(col(c.sidebar_primary_foreground))
                              .text_size(base(a).font_size - 3)
                              .font_weight(600)
                              .child(gui::text(count)));
            }
            if (it.suffix && !it.suffix->text.empty()) {
                auto suffix = gui::div()
                                  .id(id + "-" + it.id + "-suffix")
                                  .flex_none()
                                  .text_size(gui::rems(0.75f))
                                  .child(gui::text(it.suffix->text));
                if (it.suffix->strong)
                    suffix.font_weight(600).text_color(col(c.primary.background));
                else
                    suffix.text_color(col(c.muted_foreground));
                row.child(std::move(suffix));
            }
            int index = int(i);
            if (!it.inert)
                row.on_click([state, activate, index](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                    state->highlighted = index;
                    activate(index, w, a);
                });
            out.push_back(gui::div().size_full().child(std::move(row)));
        }
        return out;
    };
    // Only the rows near the view are built: a sidebar of thousands of
    // folders costs what a screenful does.
    bar.child(detail::VirtualRows(gui::ElementId(id + "-rows"), std::move(tops), std::move(render), state->scroll)
                  .flex_1()
                  .min_h(0)
                  .w_full());
    if (footer_)
        bar.child(std::move(footer_));
    return bar;
}

// ---- panel groups ----

namespace {

struct PanelSizes {
    std::map<std::string, std::map<std::size_t, float>> by_group;
};

PanelSizes& sizes(gui::App& app) {
    if (!app.has_global<PanelSizes>())
        app.set_global(PanelSizes{});
    return app.global<PanelSizes>();
}

struct PanelDrag {
    std::optional<std::size_t> divider;
    float start = 0, start_size = 0;
};

// Follows the pointer anywhere in the window while a divider is dragged.
class DragTracker : public gui::Element {
public:
    DragTracker(std::function<void(const gui::MouseMoveEvent&, gui::Window&, gui::App&)> move,
                std::function<void(gui::Window&, gui::App&)> up)
        : move_(std::move(move)), up_(std::move(up)) {}
    gui::LayoutId request_layout(gui::Window& window, gui::App&) override {
        // The layout keeps a pointer to the style until the frame ends.
        style_.position = gui::Position::Absolute;
        style_.width = gui::px(0);
        style_.height = gui::px(0);
        return window.request_layout(style_, {});
    }
    void prepaint(gui::Bounds, gui::Window& window, gui::App&) override {
        auto move = move_;
        auto up = up_;
        window.on_mouse_event<gui::MouseMoveEvent>(
            [move](const gui::MouseMoveEvent& e, gui::DispatchPhase p, gui::Window& w, gui::App& a) {
                if (p == gui::DispatchPhase::Capture)
                    move(e, w, a);
            });
        window.on_mouse_event<gui::MouseUpEvent>(
            [up](const gui::MouseUpEvent&, gui::DispatchPhase p, gui::Window& w, gui::App& a) {
                if (p == gui::DispatchPhase::Capture)
                    up(w, a);
            });
    }
    void paint(gui::Bounds, gui::Window&, gui::App&) override {}

private:
    std::function<void(const gui::MouseMoveEvent&, gui::Window&, gui::App&)> move_;
    std::function<void(gui::Window&, gui::App&)> up_;
    gui::Style style_;
};

} // namespace

std::optional<float> kept_panel_size(gui::App& app, const std::string& group, std::size_t index) {
    auto& g = sizes(app).by_group;
    auto it = g.find(group);
    if (it == g.end())
        return std::nullopt;
    auto p = it->second.find(index);
    if (p == it->second.end())
        return std::nullopt;
    return p->second;
}

gui::AnyElement PanelGroup::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& drag = window.element_state<std::shared_ptr<PanelDrag>>();
    if (!drag)
        drag = std::make_shared<PanelDrag>();
    auto d = drag;
    std::string gid = id_->text();
    bool vertical = vertical_;

    struct Limits {
        float min, max;
    };
    auto limits = std::make_shared<std::vector<Limits>>();
    for (auto& p : panels_)
        limits->push_back({p.min, p.max});

    auto group = gui::div().id(*id_).size_full().flex();
    if (vertical)
        group.flex_col();
    else
        group.flex_row();
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Panel& p = panels_[i];
        bool last = i + 1 == panels_.size();
        auto cell = gui::div()
                        .id(gui::ElementId(gid + "-panel", int64_t(i)))
                        .overflow_hidden()
                        .child(std::move(p.content));
        if (last) {
            cell.flex_1();
        } else {
            float size = std::clamp(kept_panel_size(app, gid, i).value_or(p.size), p.min, p.max);
            cell.flex_none();
            if (vertical)
                cell.h(gui::px(size)).w_full();
            else
                cell.w(gui::px(size)).h_full();
        }
        group.child(std::move(cell));
        if (last)
            break;
        float size = std::clamp(kept_panel_size(app, gid, i).value_or(p.size), p.min, p.max);
        auto divider =
            gui::div()
                .id(gui::ElementId(gid + "-divider", int64_t(i)))
                .flex_none()
                .bg(col(c.border))
                .cursor(vertical ? gui::CursorStyle::ResizeUpDown : gui::CursorStyle::ResizeLeftRight)
                .hover([r = col(c.ring)](gui::StyleEdit& s) { s.bg(r); });
        if (vertical)
            divider.h(gui::px(4)).w_full();
        else
            divider.w(gui::px(4)).h_full();
        divider.on_mouse_down(
            gui::MouseButton::Left,
            [d, i, size, vertical](const gui::MouseDownEvent& e, gui::Window& w, gui::App&) {
                d->divider = i;
                d->start = vertical ? e.position.y : e.position.x;
                d->start_size = size;
                w.refresh();
            });
        group.child(std::move(divider));
    }
    if (d->divider) {
        group.child(DragTracker(
            [d, gid, vertical, limits](const gui::MouseMoveEvent& e, gui::Window& w, gui::App& a) {
                if (!d->divider)
                    return;
                std::size_t i = *d->divider;
                float pos = vertical ? e.position.y : e.position.x;
                float size =
                    std::clamp(d->start_size + pos - d->start, (*limits)[i].min, (*limits)[i].max);
                sizes(a).by_group[gid][i] = size;
                w.refresh();
            },
            [d](gui::Window& w, gui::App&) {
                d->divider.reset();
                w.refresh();
            }));
    }
    return group;
}

} // namespace kit
