/*
 * Builds popup menus, keeps them open as a stack of levels, and offers the triggers that open
 * them, along with popover cards. A builder callback fills a PopupMenu, which becomes a level
 * holding its items, highlight and measured bounds; level 0 is the menu itself and each later one
 * a submenu of the level before. Handlers change the shared MenuStack and ask for a refresh, and
 * the next build draws whatever levels it then holds. Opening records where the keyboard was
 * before moving it, and closing uses that record to give it back. Popovers reuse the same trigger
 * state and placement but hold a single panel with an open flag.
 */
#include "kit/menu.hpp"

#include "kit/focus_return.hpp"
#include "kit/kit.hpp"
#include "kit/theme.hpp"

#include <algorithm>

namespace kit {

namespace {
// Space kept between a floating panel's largest height and the window's.
constexpr float kWindowMargin = 8;
} // namespace

// ---- building ----

PopupMenu& PopupMenu::entry(std::string label, Handler handler) {
    MenuItem item;
    item.label = std::move(label);
    item.handler = std::move(handler);
    items.push_back(std::move(item));
    return *this;
}

PopupMenu& PopupMenu::entry(std::string label, const gui::Action& action) {
    MenuItem item;
    item.label = std::move(label);
    // The menu outlives this call, so it needs its own copy of the action. Shared ownership lets a
    // MenuItem be copied, as `choose` does, without cloning the action again.
    item.action = std::shared_ptr<gui::Action>(action.boxed_clone());
    items.push_back(std::move(item));
    return *this;
}

PopupMenu& PopupMenu::heading(std::string label) {
    MenuItem item;
    item.kind = MenuItem::Kind::Heading;
    item.label = std::move(label);
    items.push_back(std::move(item));
    return *this;
}

PopupMenu& PopupMenu::separator() {
    MenuItem item;
    item.kind = MenuItem::Kind::Separator;
    items.push_back(std::move(item));
    return *this;
}

PopupMenu& PopupMenu::submenu(std::string label, MenuBuilder build) {
    MenuItem item;
    item.kind = MenuItem::Kind::Submenu;
    item.label = std::move(label);
    item.submenu = std::move(build);
    items.push_back(std::move(item));
    return *this;
}

// The element is built anew each time the menu is drawn, so `build` must be callable repeatedly,
// and what it captures must live as long as the menu.
PopupMenu& PopupMenu::custom(std::function<gui::AnyElement(gui::Window&, gui::App&)> build,
                             Handler handler) {
    MenuItem item;
    item.kind = MenuItem::Kind::Custom;
    item.custom = std::move(build);
    item.handler = std::move(handler);
    items.push_back(std::move(item));
    return *this;
}

// Like the three setters after it, this changes the item added last, so it has to follow that item
// in the chain. On a menu without items it does nothing.
PopupMenu& PopupMenu::icon(std::string name) {
    if (!items.empty())
        items.back().icon = std::move(name);
    return *this;
}
PopupMenu& PopupMenu::checked(bool c) {
    if (!items.empty())
        items.back().checked = c;
    return *this;
}
PopupMenu& PopupMenu::hint(std::string text) {
    if (!items.empty())
        items.back().hint = std::move(text);
    return *this;
}
PopupMenu& PopupMenu::disabled(bool d) {
    if (!items.empty())
        items.back().disabled = d;
    return *this;
}

// ---- the open menu ----

struct MenuLevel {
    // Levels are held by shared pointer, which lets `choose` keep one in use while the stack is
    // being cleared.
    PopupMenu menu;
    // Index into `menu.items`, or -1 when no entry is highlighted.
    int highlighted = -1;
    gui::Bounds anchor; // what the menu opens next to
    PopupSide side = PopupSide::Below;
    float gap = 0;
    gui::ScrollHandle scroll;
    // One entry per menu item, in the same order. Probe wrappers get these pointers and `panel` at
    // drawing, and `open_submenu` reads them to place a submenu, so they are meaningful once the
    // level has been drawn.
    std::vector<std::shared_ptr<gui::Bounds>> item_bounds;
    std::shared_ptr<gui::Bounds> panel = std::make_shared<gui::Bounds>();
};

namespace {

// Runs the builder once, at opening. The items then stay as they are until the menu is opened
// again, so later changes to what the builder reads do not show in an open menu.
std::shared_ptr<MenuLevel> make_level(const MenuBuilder& build, gui::Bounds anchor, PopupSide side,
                                      float gap, const std::vector<std::vector<std::string>>& contexts,
                                      gui::Window& window, gui::App& app) {
    auto level = std::make_shared<MenuLevel>();
    build(level->menu, window, app);
    level->anchor = anchor;
    level->side = side;
    level->gap = gap;
    for (std::size_t i = 0; i < level->menu.items.size(); ++i)
        level->item_bounds.push_back(std::make_shared<gui::Bounds>());
    // Hints show the keys that run the entries' actions where the focus
    // is: a key that a view there takes for something else is no hint.
    for (auto& item : level->menu.items)
        if (item.action && item.hint.empty())
            item.hint = key_for(app, *item.action, contexts);
    return level;
}

// Finds the next selectable entry from `from`, wrapping at the ends, or returns -1 when there is
// none. With three entries, going down from 2 gives 0 and going up from 0 gives 2. A `from` of -1
// begins outside the list, so down tries 0 first and up tries 2. The loop takes n steps and thus
// ends on the starting entry itself, which lets a sole selectable entry stay highlighted.
int step(const MenuLevel& level, int from, int direction) {
    int n = int(level.menu.items.size());
    if (n == 0)
        return -1;
    for (int k = 1; k <= n; ++k) {
        int start = from >= 0 ? from : direction > 0 ? -1 : n;
        int i = ((start + direction * k) % n + n) % n;
        if (level.menu.items[std::size_t(i)].selectable())
            return i;
    }
    return -1;
}

// What the menu's handlers need, copied into each of them. The copies share one stack, so a change
// made by one handler is seen by the others.
struct MenuContext {
    std::shared_ptr<MenuStack> stack;
    OpenChange on_change;
    gui::FocusHandle restore;

    // Closes all levels. The early return matters because several panels can report the same press
    // outside: just the first call gives the focus back and notifies. `on_change` runs last, when
    // the stack is already empty and the focus has been returned.
    void close(gui::Window& w, gui::App& a) const {
        if (!stack->open())
            return;
        stack->levels.clear();
        return_focus(w, stack->return_to, restore);
        w.refresh();
        if (on_change)
            on_change(false, w, a);
    }

    // `depth` must be an existing level and `index` a valid item of it; neither is checked here.
    void open_submenu(std::size_t depth, int index, bool by_key, gui::Window& w, gui::App& a) const {
        auto& levels = stack->levels;
        // Deeper levels go first, so a submenu opened from another entry is replaced rather than
        // stacked upon.
        levels.resize(depth + 1);
        const auto& item = levels[depth]->menu.items[std::size_t(index)];
        if (item.kind != MenuItem::Kind::Submenu || item.disabled)
            return;
        // Beside the parent panel, level with the entry.
        gui::Bounds item_b = *levels[depth]->item_bounds[std::size_t(index)];
        gui::Bounds panel = *levels[depth]->panel;
        // The anchor joins the panel's horizontal extent with the entry's vertical one. For a
        // panel at left 100 and 200 wide, the submenu opens at 302 with the gap of 2, or to the
        // left of 100 if it has to flip. The 4 taken off the top matches the panel's padding,
        // which brings the first entry level with its parent.
        auto sub =
            make_level(item.submenu,
                       {{panel.left(), item_b.top() - 4}, {panel.size.width, item_b.size.height}},
                       PopupSide::Right, 2, stack->key_contexts, w, a);
        // Opened by key, the submenu needs a highlight for the next key to act on. Opened by
        // pointer, it has none until the pointer reaches an entry.
        if (by_key)
            sub->highlighted = step(*sub, -1, 1);
        levels.push_back(sub);
        w.refresh();
    }

    // Runs an entry, or opens its submenu. The indices are checked because the stack may have
    // changed since the handler was made, and because Confirm passes -1 when nothing is
    // highlighted.
    void choose(std::size_t depth, int index, bool by_key, gui::Window& w, gui::App& a) const {
        if (depth >= stack->levels.size())
            return;
        auto level = stack->levels[depth];
        if (index < 0 || std::size_t(index) >= level->menu.items.size())
            return;
        // A copy, since closing drops the levels from the stack before the handler and the action
        // are used.
        const MenuItem item = level->menu.items[std::size_t(index)];
        if (!item.selectable())
            return;
        if (item.kind == MenuItem::Kind::Submenu) {
            open_submenu(depth, index, by_key, w, a);
            return;
        }
        auto target = level->menu.target_;
        // The menu closes before the entry runs, so a handler that opens another menu or moves the
        // focus is not undone by the closing.
        close(w, a);
        if (item.handler)
            item.handler(w, a);
        if (item.action) {
            // `close` has just given the focus back, so the target has to take it after that and
            // before the action is dispatched.
            if (target)
                target->focus(w);
            w.dispatch_action(*item.action);
        }
    }

    // Moves the highlight in the deepest open level, so at least one level must be open.
    void move(int direction, bool to_edge, gui::Window& w) const {
        auto& level = *stack->levels.back();
        int from = to_edge ? -1 : level.highlighted;
        // Going up from 0 wraps, so the search for the last selectable entry begins at n - 1.
        if (to_edge && direction < 0)
            from = 0;
        level.highlighted = step(level, from, direction);
        if (level.highlighted >= 0)
            level.scroll.scroll_to_item(std::size_t(level.highlighted));
        w.refresh();
    }

    // Tests the panels of all levels, so that a press in a submenu does not count as outside its
    // parent.
    bool contains(gui::Point p) const {
        for (auto& l : stack->levels)
            if (l->panel->contains(p))
                return true;
        return false;
    }

    // Whether `p` is on what the menu opened under (a button; a menu at
    // the pointer has none).
    bool on_trigger(gui::Point p) const {
        if (stack->levels.empty())
            return false;
        const gui::Bounds& anchor = stack->levels.front()->anchor;
        return anchor.size.width > 0 && anchor.size.height > 0 && anchor.contains(p);
    }
};

// A press beside an open layer closes it. A press on the button that opened
// it closes it too and goes no further: the button would open it again, or
// take the keyboard that the closing gave back.
void press_beside(bool on_trigger, const std::function<void(gui::Window&, gui::App&)>& close,
                  gui::Window& w, gui::App& a) {
    close(w, a);
    if (on_trigger)
        w.stop_propagation();
}

// Separators and headings return early, without pointer handlers or a bounds probe. The other
// kinds share one row frame.
gui::AnyElement item_element(const MenuContext& mc, std::size_t depth, std::size_t i,
                            const std::string& pid, gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& level = *mc.stack->levels[depth];
    const MenuItem& item = level.menu.items[i];
    gui::ElementId id(pid + "-item", int64_t(i));
    if (item.kind == MenuItem::Kind::Separator)
        // An empty line: without flex_none a scrolling menu would shrink it away.
        return gui::div().id(id).h(gui::px(1)).flex_none().my(4).bg(col(c.border));
    if (item.kind == MenuItem::Kind::Heading)
        return gui::div()
            .id(id)
            .px_(scaled(10))
            .pt(scaled(6))
            .pb(scaled(2))
            .text_size(base(app).font_size - 2)
            .font_weight(600)
            .text_color(col(c.muted_foreground))
            .child(gui::text(item.label));

    bool on = level.highlighted == int(i) ||
              (depth + 1 < mc.stack->levels.size() && item.kind == MenuItem::Kind::Submenu &&
               level.highlighted == int(i));
    auto row = gui::div()
                   .id(id)
                   .flex_row()
                   .items_center()
                   .gap(scaled(8))
                   .mx(4)
                   .px_(scaled(6))
                   .py(scaled(4))
                   .rounded(base(app).radius * 0.5f)
                   .whitespace_nowrap()
                   .text_color(item.disabled ? derived(app).disabled_foreground
                                             : col(c.popover_foreground));
    if (on)
        row.bg(col(c.list_hover));
    if (item.kind == MenuItem::Kind::Custom) {
        // Custom entries take the whole width of the row, like the others.
        row.child(gui::div().flex_1().min_w(0).flex_col().child(item.custom(window, app)));
    } else {
        float s = scaled(14);
        // The check mark's space is kept even for unchecked entries, so labels line up down the
        // menu.
        auto check = gui::div().flex_none().size(s);
        if (item.checked)
            check.child(gui::svg().path("icons/check.svg").size(s));
        row.child(std::move(check));
        if (!item.icon.empty())
            row.child(gui::svg().path("icons/" + item.icon + ".svg").size(s).flex_none());
        row.child(gui::div().flex_1().child(gui::text(item.label)));
        if (!item.hint.empty())
            row.child(gui::div()
                          .text_color(col(c.muted_foreground))
                          .text_size(base(app).font_size - 2)
                          .child(gui::text(item.hint)));
        if (item.kind == MenuItem::Kind::Submenu)
            row.child(gui::svg().path("icons/chev-right.svg").size(s).flex_none());
    }
    if (item.selectable()) {
        row.cursor_pointer()
            .on_mouse_move([mc, depth, i](const gui::MouseMoveEvent&, gui::Window& w, gui::App& a) {
                // The level may have been closed after this row was drawn.
                if (depth >= mc.stack->levels.size())
                    return;
                auto& lv = *mc.stack->levels[depth];
                bool sub_open = depth + 1 < mc.stack->levels.size();
                // Stops repeated moves over the same row from rebuilding an open submenu each
                // time. A highlighted submenu entry whose submenu is closed gets past this test,
                // so moving over it opens the submenu again.
                if (lv.highlighted == int(i) &&
                    (sub_open || lv.menu.items[i].kind != MenuItem::Kind::Submenu))
                    return;
                lv.highlighted = int(i);
                // Moving onto a submenu entry opens it without a click. Moving onto another entry
                // closes the levels deeper than this one.
                if (lv.menu.items[i].kind == MenuItem::Kind::Submenu)
                    mc.open_submenu(depth, int(i), false, w, a);
                else
                    mc.stack->levels.resize(depth + 1);
                w.refresh();
            })
            .on_click([mc, depth, i](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                mc.choose(depth, int(i), false, w, a);
            });
    }
    return gui::AnyElement(Probe(std::move(row), level.item_bounds[i]));
}

// Draws one level as a floating panel. The height is the menu's scaled maximum or the window
// height less 16, whichever is smaller: in a window 600 high, no panel exceeds 584 and longer
// content scrolls.
gui::AnyElement level_element(const MenuContext& mc, std::size_t depth, const std::string& id,
                             gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& level = *mc.stack->levels[depth];
    std::string pid = depth == 0 ? id : id + "-sub-" + std::to_string(depth);
    auto panel =
        gui::div()
            .id(pid)
            .flex_col()
            .min_w(gui::px(scaled(level.menu.width_.value_or(level.menu.min_width_))))
            .max_h(gui::px(std::min(scaled(level.menu.max_height_),
                                   window.viewport_size().height - 2 * kWindowMargin)))
            .overflow_y_scroll()
            .track_scroll(level.scroll)
            .py(4)
            .bg(col(c.popover))
            .border(1)
            .border_color(col(c.border))
            .rounded(base(app).radius)
            .shadow({derived(app).shadow, {0, 4}, 16, 0})
            .text_size(base(app).font_size)
            .font_family(base(app).font_family)
            .occlude()
            .on_mouse_down_out([mc](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                // Each level registers this handler, hence the test against all panels.
                // `on_trigger` is evaluated as an argument, before `close` empties the stack;
                // afterwards it would find no anchor and return false.
                if (!mc.contains(e.position))
                    press_beside(mc.on_trigger(e.position),
                                 [&mc](gui::Window& w2, gui::App& a2) { mc.close(w2, a2); }, w, a);
            });
    // A fixed width overrides both limits: it already served as the minimum above and is set here
    // as width and maximum.
    if (level.menu.width_)
        panel.w(gui::px(scaled(*level.menu.width_))).max_w(gui::px(scaled(*level.menu.width_)));
    else if (level.menu.max_width_)
        panel.max_w(gui::px(scaled(*level.menu.max_width_)));
    // The root panel alone holds the focus and the key handlers. Submenus never take the focus;
    // the handlers reach them through `levels.back()`.
    if (depth == 0) {
        using W = gui::Window;
        using A = gui::App;
        panel.track_focus(mc.stack->focus)
            .key_context("Menu")
            .on_action<SelectNext>([mc](const SelectNext&, W& w, A&) { mc.move(1, false, w); })
            .on_action<SelectPrev>([mc](const SelectPrev&, W& w, A&) { mc.move(-1, false, w); })
            .on_action<SelectFirst>([mc](const SelectFirst&, W& w, A&) { mc.move(1, true, w); })
            .on_action<SelectLast>([mc](const SelectLast&, W& w, A&) { mc.move(-1, true, w); })
            .on_action<Confirm>([mc](const Confirm&, W& w, A& a) {
                auto depth = mc.stack->levels.size() - 1;
                mc.choose(depth, mc.stack->levels.back()->highlighted, true, w, a);
            })
            .on_action<OpenSubmenu>([mc](const OpenSubmenu&, W& w, A& a) {
                auto depth = mc.stack->levels.size() - 1;
                int h = mc.stack->levels.back()->highlighted;
                if (h >= 0)
                    mc.open_submenu(depth, h, true, w, a);
            })
            .on_action<CloseSubmenu>([mc](const CloseSubmenu&, W& w, A&) {
                // Level 0 stays open here, unlike with Cancel, which steps back one level at a
                // time and closes the menu at the root.
                if (mc.stack->levels.size() > 1)
                    mc.stack->levels.pop_back();
                w.refresh();
            })
            .on_action<Cancel>([mc](const Cancel&, W& w, A& a) {
                if (mc.stack->levels.size() > 1) {
                    mc.stack->levels.pop_back();
                    w.refresh();
                } else {
                    mc.close(w, a);
                }
            });
    }
    for (std::size_t i = 0; i < level.menu.items.size(); ++i)
        panel.child(item_element(mc, depth, i, pid, window, app));
    // The number grows with depth, so a submenu is ordered after its parent.
    return gui::deferred(
        PopupAnchor(level.anchor, level.side, level.gap, Probe(std::move(panel), level.panel)),
        100 + int(depth));
}

} // namespace

// Replaces whatever the stack had open. The key contexts and the focus to return to must be read
// before the menu takes the focus, otherwise they would describe the menu itself. The contexts
// stay in the stack so submenus opened later look up their hints in the same place.
void open_menu(MenuStack& stack, const MenuBuilder& build, gui::Bounds trigger, gui::Window& window,
               gui::App& app) {
    stack.levels.clear();
    // A trigger the pointer pressed took the focus from where the user
    // works (a menu bar's from the mail window): the keys are that focus's,
    // and it is that focus that gets the keyboard back.
    stack.key_contexts = trigger.size.width > 0 && trigger.contains(window.mouse_position())
                             ? window.key_contexts_before_press()
                             : window.key_contexts();
    stack.return_to = focus_to_return(window, trigger);
    stack.levels.push_back(make_level(build, trigger, PopupSide::Below, 4, stack.key_contexts, window, app));
    stack.focus.focus(window);
    // The trigger's tooltip would cover the first entries.
    window.dismiss_tooltip();
    window.refresh();
}

void open_menu(MenuStack& stack, const MenuBuilder& build, gui::Point position, gui::Window& window,
               gui::App& app) {
    // A trigger of zero size marks a menu at the pointer: it has no button to test presses
    // against. The gap is then removed so that the panel's corner lands on the point itself.
    open_menu(stack, build, gui::Bounds{position, {0, 0}}, window, app);
    stack.levels.back()->gap = 0;
}

// Returns the panel's top left corner. For a trigger from 500 to 530, a panel 200 high, a gap of 4
// and a window of 600, below would end at 734, so the panel goes above at 296.
gui::Point place_popup(gui::Bounds trigger, gui::Size size, gui::Size window, PopupSide side,
                      float gap) {
    // Along the side's axis: after the trigger, or before it when only that fits
    // or has more room.
    auto flip = [gap](float start, float end, float extent, float limit) {
        float after = end + gap, before = start - gap - extent;
        if (after + extent <= limit)
            return after;
        // When neither side fits, the one with more room is taken, and the clamp below then moves
        // the panel inward.
        if (before >= 0 || start - gap > limit - end - gap)
            return before;
        return after;
    };
    gui::Point p = side == PopupSide::Below
                      ? gui::Point{trigger.left(),
                                  flip(trigger.top(), trigger.bottom(), size.height, window.height)}
                      : gui::Point{flip(trigger.left(), trigger.right(), size.width, window.width),
                                  trigger.top()};
    // Shifted inward: never past the right or bottom edge, then never past the left or top.
    p.x = std::max(0.f, std::min(p.x, window.width - size.width));
    p.y = std::max(0.f, std::min(p.y, window.height - size.height));
    return p;
}

// The panel's size is known at this stage, so the place is worked out here and handed on before
// the inner element is prepainted.
void PopupAnchor::prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
    anchored_.position(
        place_popup(trigger_, bounds.size, window.viewport_size(), side_, gap_));
    anchored_.prepaint(bounds, window, app);
}

// Drops the levels without returning the focus or notifying anyone. A caller that needs either
// must do it, as the dropdown's toggle does.
void close_menu(MenuStack& stack, gui::Window& window) {
    stack.levels.clear();
    window.refresh();
}

gui::AnyElement menu_element(std::shared_ptr<MenuStack> stack, std::string id, OpenChange on_change,
                            gui::FocusHandle restore, gui::Window& window, gui::App& app) {
    MenuContext mc{stack, std::move(on_change), std::move(restore)};
    auto d = gui::div();
    for (std::size_t depth = 0; depth < stack->levels.size(); ++depth)
        d.child(level_element(mc, depth, id, window, app));
    return d;
}

// ---- triggers ----

namespace {

// Kept per trigger in the window's element state. `bounds` is where the trigger was drawn. A
// popover uses `stack` for its focus handle and return record and keeps its open state in
// `popover_open`.
struct TriggerState {
    std::shared_ptr<MenuStack> stack = std::make_shared<MenuStack>();
    gui::FocusHandle focus = gui::FocusHandle().tab_stop(false);
    std::shared_ptr<gui::Bounds> bounds = std::make_shared<gui::Bounds>();
    bool popover_open = false;
};

} // namespace

gui::AnyElement ContextMenu::build(gui::Window& window, gui::App& app) {
    auto& st = window.element_state<TriggerState>();
    auto stack = st.stack;
    auto build = build_;
    auto change = change_;
    auto d = gui::div().id(*id_).track_focus(st.focus).child(std::move(child_));
    d.on_mouse_down(gui::MouseButton::Right,
                    [stack, build, change](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                        // Without a builder the press is left to travel on, so a surrounding
                        // context menu can still answer it.
                        if (!build)
                            return;
                        open_menu(*stack, build, e.position, w, a);
                        if (change)
                            change(true, w, a);
                        // The innermost menu is the one: a menu of the content
                        // around it would open under it and stay open once
                        // this one is done.
                        w.stop_propagation();
                    });
    if (stack->open())
        d.child(menu_element(stack, "context-menu-" + id_->text(), change_, st.focus, window, app));
    return d;
}

namespace {

// The trigger frame shared by dropdowns and split buttons: a click on the
// trigger, or Enter or Space while it has focus, toggles the menu.
gui::Div dropdown_frame(const std::string& id, TriggerState& st, gui::AnyElement trigger,
                       MenuBuilder build, OpenChange change) {
    auto stack = st.stack;
    auto bounds = st.bounds;
    auto restore = st.focus;
    // Shared by click and Confirm. It reads `bounds` when it runs, not when it is made, so the
    // menu opens at the place where the trigger was last drawn.
    auto toggle = [stack, bounds, build, change, restore](gui::Window& w, gui::App& a) {
        if (stack->open()) {
            close_menu(*stack, w);
            return_focus(w, stack->return_to, restore);
            if (change)
                change(false, w, a);
            return;
        }
        if (!build)
            return;
        open_menu(*stack, build, *bounds, w, a);
        if (change)
            change(true, w, a);
    };
    return gui::div()
        .id(id + "-trigger")
        .track_focus(st.focus)
        .key_context("Button")
        .child(Probe(std::move(trigger), bounds))
        .on_click([toggle](const gui::ClickEvent&, gui::Window& w, gui::App& a) { toggle(w, a); })
        .on_action<Confirm>([toggle](const Confirm&, gui::Window& w, gui::App& a) { toggle(w, a); });
}

} // namespace

gui::AnyElement DropdownMenu::build(gui::Window& window, gui::App& app) {
    auto& st = window.element_state<TriggerState>();
    auto d = gui::div().id(*id_).child(
        dropdown_frame(id_->text(), st, std::move(trigger_), build_, change_));
    if (st.stack->open())
        d.child(menu_element(st.stack, id_->text() + "-menu", change_, st.focus, window, app));
    return d;
}

gui::AnyElement SplitButton::build(gui::Window& window, gui::App& app) {
    auto& st = window.element_state<TriggerState>();
    Button main(id_->text() + "-main");
    main.label(label_).icon(icon_).on_click(click_);
    Button more(id_->text() + "-more");
    more.icon("chev-down");
    if (primary_) {
        main.primary();
        more.primary();
    }
    // A caller's own main element replaces the built button, and the arrow beside it becomes small
    // and plain.
    if (main_)
        more.ghost().size(ButtonSize::XSmall);
    auto d = gui::div()
                 .id(*id_)
                 .flex_row()
                 .gap(1)
                 .child(main_ ? std::move(*main_) : std::move(main))
                 .child(dropdown_frame(id_->text(), st, std::move(more), build_, nullptr));
    if (st.stack->open())
        d.child(menu_element(st.stack, id_->text() + "-menu", nullptr, st.focus, window, app));
    return d;
}

namespace {

// The look every popover's card shares, taller content scrolling inside it.
gui::Div card_look(gui::Div panel, std::optional<float> width, float padding, gui::Window& window,
                   gui::App& app) {
    const auto& c = colors(app);
    panel.flex_col()
        .p(scaled(padding))
        .bg(col(c.popover))
        .text_color(col(c.popover_foreground))
        .border(1)
        .border_color(col(c.border))
        .rounded(base(app).radius)
        .shadow({derived(app).shadow, {0, 4}, 16, 0})
        .occlude();
    if (width)
        panel.w(gui::px(scaled(*width)));
    panel.max_h(gui::px(window.viewport_size().height - 2 * kWindowMargin)).overflow_y_scroll();
    return panel;
}

} // namespace

// A card without a trigger or placement of its own. With a null `dismiss`, presses outside it have
// no effect.
gui::Div popover_card(gui::ElementId id, std::optional<float> width, float padding,
                      gui::AnyElement content, Handler dismiss, gui::Window& window,
                      gui::App& app) {
    auto panel = gui::div().id(std::move(id)).child(std::move(content));
    if (dismiss)
        panel.on_mouse_down_out(
            [dismiss = std::move(dismiss)](const gui::MouseDownEvent&, gui::Window& w,
                                           gui::App& a) { dismiss(w, a); });
    return card_look(std::move(panel), width, padding, window, app);
}

gui::AnyElement Popover::build(gui::Window& window, gui::App& app) {
    auto& st = window.element_state<TriggerState>();
    auto bounds = st.bounds;
    bool* open = &st.popover_open;
    auto panel_focus = st.stack->focus;
    auto stack = st.stack;
    auto restore = st.focus;
    // However the panel closes (Escape, its trigger again, a choice in it
    // that the caller closes it on), a keyboard left in the panel or on the
    // trigger goes back to what had it as the panel opened.
    auto give_back = [panel_focus, stack, restore](gui::Window& w) {
        // If the user has meanwhile put the focus somewhere else, it is left there.
        if (w.contains_focus(panel_focus) || w.is_focused(restore))
            return_focus(w, stack->return_to, restore);
    };
    // A caller that passes `open_` overrides the kept flag at each build. The comparison with the
    // old flag must come before the assignment, since it detects that the caller is closing the
    // panel.
    if (open_) {
        if (*open && !*open_)
            give_back(window);
        *open = *open_;
    }
    auto change = change_;
    // The state lives as long as the trigger is drawn; the handlers reach it through a shared flag.
    auto flag = std::shared_ptr<bool>(st.stack, open);
    // A caller that keeps the state has the last word at its next render.
    auto set = [flag, change, panel_focus, stack, bounds, give_back](bool v, gui::Window& w,
                                                                     gui::App& a) {
        // Setting the current value again does nothing, so `change` is called for real changes
        // only.
        if (*flag == v)
            return;
        *flag = v;
        if (v) {
            // Recorded before the panel takes the focus, or the panel would be noted as the place
            // to return to.
            stack->return_to = focus_to_return(w, *bounds);
            panel_focus.focus(w);
        } else {
            give_back(w);
        }
        w.refresh();
        if (change)
            change(v, w, a);
    };
    auto d = gui::div().id(*id_).child(
        gui::div()
            .id(id_->text() + "-trigger")
            .track_focus(st.focus)
            .key_context("Button")
            .child(Probe(std::move(trigger_), bounds))
            .on_click([set, flag](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                set(!*flag, w, a);
            })
            .on_action<Confirm>(
                [set, flag](const Confirm&, gui::Window& w, gui::App& a) { set(!*flag, w, a); }));
    // The content callback runs just while the popover is open, so a closed one costs no content
    // building.
    if (*open && content_) {
        window.dismiss_tooltip();
        auto panel =
            gui::div()
                .id(id_->text() + "-popover")
                .track_focus(panel_focus)
                .key_context("Popover")
                .on_action<Cancel>(
                    [set](const Cancel&, gui::Window& w, gui::App& a) { set(false, w, a); })
                .on_mouse_down_out(
                    [set, bounds](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                        press_beside(bounds->contains(e.position),
                                     [&set](gui::Window& w2, gui::App& a2) { set(false, w2, a2); },
                                     w, a);
                    })
                .child(content_(window, app));
        // 90 is below the 100 at which menus start, so a menu opened from inside the popover is
        // ordered after the card.
        d.child(gui::deferred(
            PopupAnchor(*bounds, PopupSide::Below, 4,
                        card_look(std::move(panel), width_, padding_, window, app)),
            90));
    }
    return d;
}

} // namespace kit
