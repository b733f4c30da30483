/*
 * Turns the settings gathered by buttons, switches, checkboxes and tabs into element trees drawn
 * in the theme's colours. Each build reads the theme afresh and copies the colours, flags and
 * handlers it needs into closures, so these do not refer back to the control. A control stores no
 * outcome of a click: it passes the wanted value or index to its handler, and the owner must build
 * it again with that value for the change to show. Where a control takes focus, its handle comes
 * from the window's element state.
 */
#include "kit/controls.hpp"

#include "kit/kit.hpp"
#include "kit/theme.hpp"

namespace kit {

namespace {

// Fetched through the window rather than held in the control, because the control is built anew
// while its focus has to carry on.
struct FocusState {
    gui::FocusHandle focus;
};

// Runs when the tooltip is shown, so the colours are those of that moment, though the text was
// fixed when the button was built. With a base radius of 8 and font size of 14, the bubble gets a
// radius of 6 and text of 13.
gui::Div tooltip_bubble(gui::App& app, const std::string& text) {
    const auto& c = colors(app);
    return gui::div()
        .id("tooltip")
        .px_(8)
        .py(4)
        .rounded(base(app).radius * 0.75f)
        .bg(col(c.popover))
        .border(1)
        .border_color(col(c.border))
        .text_color(col(c.popover_foreground))
        .text_size(base(app).font_size - 1)
        .whitespace_nowrap()
        .child(text);
}

// A ring around the focused control.
gui::StyleFn focus_ring(gui::App& app) {
    // Copied by value, so the style function holds no reference into the theme record, which
    // sync_theme may rebuild.
    gui::Hsla ring = derived(app).focus_ring;
    return [ring](gui::StyleEdit& s) { s.border(2).border_color(ring); };
}

// Height, pad and icon go through scaled(); text is set off from the base font size without it.
struct Metrics {
    float height, pad, text, icon;
};

// At a UI scale of 1 and a base font size of 14, Small gives height 26, pad 8, text 13 and icon
// 14. Sizes other than XSmall and Small take the default row.
Metrics metrics(ButtonSize s, gui::App& app) {
    float t = base(app).font_size;
    switch (s) {
    case ButtonSize::XSmall:
        return {scaled(20), scaled(6), t - 2, scaled(12)};
    case ButtonSize::Small:
        return {scaled(26), scaled(8), t - 1, scaled(14)};
    default:
        return {scaled(32), scaled(12), t, scaled(16)};
    }
}

// Writes just the values that are set, so an unset one keeps what the button's look or refine_
// gave it. Values are used as they come, without scaled(). The cursor override is not handled
// here; Button::build reads it when it attaches the cursor.
void apply_overrides(const ButtonStyle& o, gui::Div& d) {
    gui::Style& st = d.style();
    if (o.pad_left)
        st.padding.left = gui::px(*o.pad_left);
    if (o.pad_right)
        st.padding.right = gui::px(*o.pad_right);
    if (o.pad_top)
        st.padding.top = gui::px(*o.pad_top);
    if (o.pad_bottom)
        st.padding.bottom = gui::px(*o.pad_bottom);
    if (o.font_weight)
        d.font_weight(*o.font_weight);
    if (o.text_size)
        d.text_size(*o.text_size);
    if (o.line_height)
        d.line_height(*o.line_height);
    if (o.radius)
        d.rounded(*o.radius);
    if (o.border_width)
        d.border(*o.border_width);
    if (o.border_color)
        d.border_color(*o.border_color);
    if (o.background)
        d.bg(*o.background);
    if (o.height)
        d.h(*o.height);
    // Comes after height, so auto_height wins when both are set.
    if (o.auto_height)
        d.h(gui::auto_length());
}

} // namespace

// A null action or one without a key leaves the text alone. Otherwise two spaces part them: "Save"
// with the key "Ctrl+S" becomes "Save  Ctrl+S".
std::string tooltip_text(gui::App& app, const std::string& text, const gui::Action* action) {
    if (!action)
        return text;
    std::string key = key_for(app, *action);
    return key.empty() ? text : text + "  " + key;
}

// Settles the colours first, then the frame and content, then refine_, then the overrides, so
// later steps win over earlier ones. Focus, hover and click come last because a disabled button
// returns before them. The children are moved out, so a second build of the same Button would lack
// them.
gui::AnyElement Button::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& st = window.element_state<FocusState>();
    Metrics m = metrics(size_, app);

    // Default, Ghost and Custom start from the plain button family; Ghost still takes its text
    // colour from it.
    core_kit::KitFamily fam = c.button;
    gui::Hsla bg, fg, hover, border = col(c.border);
    switch (variant_) {
    case Variant::Primary:
        fam = c.primary_button;
        border = col(fam.background);
        break;
    case Variant::Danger:
        fam = c.danger_button;
        border = col(fam.background);
        break;
    default:
        break;
    }
    bg = col(fam.background);
    fg = col(fam.foreground);
    hover = col(fam.hover);
    // The border turns transparent instead of going away, so these variants take up the same space
    // as the bordered ones.
    if (variant_ == Variant::Ghost) {
        bg = gui::transparent_black();
        border = gui::transparent_black();
        hover = col(c.list_hover);
    } else if (variant_ == Variant::Custom) {
        bg = custom_.background;
        fg = custom_.foreground;
        hover = custom_.hover;
        border = gui::transparent_black();
    }
    // Must follow the variant choice, since it replaces the background chosen there, even a
    // transparent or custom one. Hover is set to the same colour, so a selected button does not
    // change under the pointer.
    if (selected_) {
        bg = variant_ == Variant::Primary ? col(fam.active) : col(c.list_active);
        hover = bg;
    }
    // Left empty for the other variants, which then get no pressed style. The fallback reads hover
    // after the selected step, so a selected Custom button without its own pressed colour keeps
    // its selected one.
    std::optional<gui::Hsla> pressed;
    if (variant_ == Variant::Custom)
        pressed = custom_.pressed.value_or(hover);

    auto d = gui::div()
                 .id(*id_)
                 .flex()
                 .items_center()
                 .justify_center()
                 .gap(scaled(6))
                 .rounded(base(app).radius * 0.75f)
                 .bg(bg)
                 .border(1)
                 .border_color(border)
                 .text_color(disabled_ ? derived(app).disabled_foreground : fg)
                 .text_size(m.text)
                 .font_family(base(app).font_family)
                 .whitespace_nowrap();
    // A ribbon button stacks icon over label and grows with its content from a minimum width; the
    // others are a row of fixed height.
    if (ribbon_)
        d.flex_col().px_(scaled(6)).py(scaled(4)).min_w(scaled(56));
    else
        d.flex_row().h(gui::px(m.height)).px_(label_.empty() ? scaled(4) : m.pad);
    // With neither label nor children, width equals height, so a Small icon button is 26 by 26 at
    // scale 1.
    if (label_.empty() && !ribbon_ && children_.empty())
        d.w(gui::px(m.height));
    if (full_width_)
        d.w_full();
    if (!icon_.empty()) {
        float size = ribbon_ ? scaled(24) : m.icon;
        d.child(gui::svg().path("icons/" + icon_ + ".svg").size(size).flex_none());
    }
    if (!label_.empty())
        d.child(gui::AnyElement(label_)); // made in place: no text element to move
    for (auto& e : children_)
        d.child(std::move(e));
    // The elements were moved from, so the emptied shells must not be added again by another
    // build.
    children_.clear();
    if (variant_ == Variant::Custom && custom_.shadow)
        d.shadow(gui::BoxShadow{derived(app).shadow.opacity(0.5f), {0, 1}, 2, 0});
    if (refine_) {
        gui::StyleEdit edit(d.style());
        refine_(edit);
    }
    apply_overrides(overrides_, d);
    if (chevron_)
        d.child(gui::svg().path("icons/chev-down.svg").size(scaled(12)).flex_none());
    if (!tooltip_.empty()) {
        // Resolved to a string now, so the closure need not hold the action, which the button
        // owns.
        std::string tip = tooltip_text(app, tooltip_, tooltip_action_.get());
        d.tooltip_view(
            [tip](gui::Window&, gui::App& a) { return gui::AnyElement(tooltip_bubble(a, tip)); });
    }
    // Returns before focus, hover and the handlers are attached, so a disabled button reacts to
    // neither click nor Confirm. The tooltip is already in place and stays.
    if (disabled_)
        return std::move(d).opacity(0.55f).cursor(gui::CursorStyle::NotAllowed);

    auto click = click_;
    d.cursor(overrides_.cursor.value_or(gui::CursorStyle::PointingHand))
        .track_focus(st.focus)
        .key_context("Button")
        .focus_style(variant_ == Variant::Custom && custom_.ring
                         ? gui::StyleFn([ring = *custom_.ring](gui::StyleEdit& s) {
                               s.border(2).border_color(ring);
                           })
                         : focus_ring(app))
        .hover([hover](gui::StyleEdit& s) { s.bg(hover); });
    if (pressed)
        d.active([p = *pressed](gui::StyleEdit& s) { s.bg(p); });
    // Mouse click and the Confirm action run the same handler. Without a handler the button still
    // takes focus but does nothing.
    if (click) {
        d.on_click([click](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
             click(w, a);
         }).on_action<Confirm>([click](const Confirm&, gui::Window& w, gui::App& a) { click(w, a); });
    }
    return d;
}

namespace {

// The shared frame of switches and checkboxes: the mark, the label, focus
// and toggling by click, Enter or Space.
gui::AnyElement toggle_frame(const gui::ElementId& id, gui::Window& window, gui::App& app,
                            gui::AnyElement mark, const std::string& label, bool checked,
                            bool disabled, ToggleHandler change) {
    auto& st = window.element_state<FocusState>();
    auto d =
        gui::div()
            .id(id)
            .flex_row()
            .items_center()
            .gap(scaled(8))
            .rounded(4)
            .whitespace_nowrap()
            .text_size(base(app).font_size)
            .text_color(disabled ? derived(app).disabled_foreground : col(colors(app).foreground))
            .child(std::move(mark));
    if (!label.empty())
        d.child(gui::text(label));
    // Leaves before focus and handlers are attached, as in Button::build.
    if (disabled)
        return std::move(d).opacity(0.55f);
    d.cursor_pointer().track_focus(st.focus).key_context("Button").focus_style(
        [ring = derived(app).focus_ring](gui::StyleEdit& s) { s.bg(ring.opacity(0.3f)); });
    if (change) {
        // Captures the value that was drawn. If checked is false, change receives true, and
        // receives true again on a second click unless the owner has rebuilt the control with the
        // new value.
        auto toggle = [change, checked](gui::Window& w, gui::App& a) { change(!checked, w, a); };
        d.on_click([toggle](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
             toggle(w, a);
         }).on_action<Confirm>([toggle](const Confirm&, gui::Window& w, gui::App& a) {
            toggle(w, a);
        });
    }
    return d;
}

} // namespace

gui::AnyElement Switch::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    // At scale 1 the track is 32 by 18 and the knob 14, which leaves 2 above and below. The knob
    // sits at 2 when off and at 32 - 14 - 2 = 16 when on, so the side gap is 2 as well.
    float w = scaled(32), h = scaled(18), knob = h - 4;
    auto track = gui::div()
                     .id(gui::ElementId(id_->text() + "-track"))
                     .flex_none()
                     .w(gui::px(w))
                     .h(gui::px(h))
                     .rounded_full()
                     .bg(checked_ ? col(c.primary.background) : col(c.switch_track))
                     .child(gui::div()
                                .absolute()
                                .top(2)
                                .left(checked_ ? w - knob - 2 : 2)
                                .size(knob)
                                .rounded_full()
                                .bg(col(c.switch_thumb)));
    return toggle_frame(*id_, window, app, std::move(track), label_, checked_, disabled_, change_);
}

gui::AnyElement Checkbox::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    float s = scaled(16);
    auto box = gui::div()
                   .id(gui::ElementId(id_->text() + "-box"))
                   .flex_none()
                   .flex()
                   .items_center()
                   .justify_center()
                   .size(s)
                   .rounded(4)
                   .border(1)
                   .border_color(checked_ ? col(c.primary.background) : col(c.input_border))
                   .bg(checked_ ? col(c.primary.background) : col(c.background));
    // The box has a fixed size and does not shrink, so adding the tick, 12 wide in a box of 16,
    // does not shift the label.
    if (checked_)
        box.child(gui::svg().path("icons/check.svg").size(s - 4).color(col(c.primary.foreground)));
    return toggle_frame(*id_, window, app, std::move(box), label_, checked_, disabled_, change_);
}

namespace {

// One tab of a bar, or a tab on its own, before its content.
gui::Div tab_look(bool on, bool segmented, gui::App& app) {
    // An unsegmented tab that is off keeps its 2 pixel bottom border in a transparent colour, so
    // switching tabs does not move the text up or down.
    const auto& c = colors(app);
    auto tab = gui::div()
                   .px_(scaled(12))
                   .py(scaled(5))
                   .cursor_pointer()
                   .whitespace_nowrap()
                   .text_color(on ? col(c.tab_active_foreground) : col(c.tab_foreground))
                   .font_weight(on ? 600 : 400);
    if (segmented)
        tab.rounded_full().bg(on ? col(c.background) : col(c.tab));
    else
        tab.bg(on ? col(c.tab_active) : col(c.tab))
            .border_b(2)
            .border_color(on ? col(c.primary.background) : gui::transparent_black());
    // The check sits inside the closure, so the active tab keeps its background under the pointer.
    tab.hover([h = col(c.list_hover), on](gui::StyleEdit& s) {
        if (!on)
            s.bg(h);
    });
    return tab;
}

} // namespace

// Takes no focus and handles no key action, unlike TabBar. As in Button::build, the children are
// used up by the build.
gui::AnyElement Tab::build(gui::Window&, gui::App& app) {
    auto tab = tab_look(selected_, false, app);
    if (id_)
        tab.id(*id_);
    for (auto& e : children_)
        tab.child(std::move(e));
    children_.clear();
    if (click_)
        tab.on_click(
            [click = click_](const gui::ClickEvent&, gui::Window& w, gui::App& a) { click(w, a); });
    return tab;
}

// The bar as a whole is one focus target, and SelectNext and SelectPrev move the selection within
// it. Each route ends in the click handler with the index of the wanted tab.
gui::AnyElement TabBar::build(gui::Window& window, gui::App& app) {
    const auto& c = colors(app);
    auto& st = window.element_state<FocusState>();
    auto click = click_;
    std::size_t count = labels_.size(), selected = selected_;
    auto bar = gui::div()
                   .id(*id_)
                   .flex_row()
                   .items_center()
                   .gap(segmented_ ? 2.f : scaled(4))
                   .text_size(base(app).font_size)
                   .track_focus(st.focus)
                   .key_context("TabBar")
                   .focus_style([ring = derived(app).focus_ring](gui::StyleEdit& s) {
                       s.border(1).border_color(ring);
                   });
    if (segmented_)
        bar.p(2).rounded_full().bg(col(c.tab_bar_segmented));
    else
        bar.bg(col(c.tab_bar)).border_b(1).border_color(col(c.border));
    // With no labels the handlers are left off, since % count would divide by zero.
    if (click && count > 0) {
        bar.on_action<SelectNext>(
               [click, selected, count](const SelectNext&, gui::Window& w, gui::App& a) {
                   // Wraps at the end: with 3 tabs and the last selected, (2 + 1) % 3 gives 0.
                   click((selected + 1) % count, w, a);
               })
            .on_action<SelectPrev>(
                [click, selected, count](const SelectPrev&, gui::Window& w, gui::App& a) {
                    // Adding count first keeps the unsigned sum from dropping below zero: with 3
                    // tabs and the first selected, (0 + 3 - 1) % 3 gives 2.
                    click((selected + count - 1) % count, w, a);
                });
    }
    for (std::size_t i = 0; i < count; ++i) {
        // A selected index past the end matches no tab, so none is drawn as active.
        bool on = i == selected;
        auto tab = tab_look(on, segmented_, app)
                       .id(gui::ElementId(id_->text() + "-tab", int64_t(i)))
                       .child(gui::text(labels_[i]));
        if (click)
            tab.on_click(
                [click, i](const gui::ClickEvent&, gui::Window& w, gui::App& a) { click(i, w, a); });
        bar.child(std::move(tab));
    }
    return bar;
}

} // namespace kit
