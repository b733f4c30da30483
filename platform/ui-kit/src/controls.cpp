#include "kit/controls.hpp"

#include "kit/kit.hpp"
#include "kit/theme.hpp"

namespace kit {

namespace {

struct FocusState {
    ui::FocusHandle focus;
};

ui::Div tooltip_bubble(ui::App& app, const std::string& text) {
    const auto& c = colors(app);
    return ui::div()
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
ui::StyleFn focus_ring(ui::App& app) {
    ui::Hsla ring = derived(app).focus_ring;
    return [ring](ui::StyleEdit& s) { s.border(2).border_color(ring); };
}

struct Metrics {
    float height, pad, text, icon;
};

Metrics metrics(ButtonSize s, ui::App& app) {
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

void apply_overrides(const ButtonStyle& o, ui::Div& d) {
    ui::Style& st = d.style();
    if (o.pad_left)
        st.padding.left = ui::px(*o.pad_left);
    if (o.pad_right)
        st.padding.right = ui::px(*o.pad_right);
    if (o.pad_top)
        st.padding.top = ui::px(*o.pad_top);
    if (o.pad_bottom)
        st.padding.bottom = ui::px(*o.pad_bottom);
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
    if (o.auto_height)
        d.h(ui::auto_length());
}

} // namespace

std::string tooltip_text(ui::App& app, const std::string& text, const ui::Action* action) {
    if (!action)
        return text;
    std::string key = key_for(app, *action);
    return key.empty() ? text : text + "  " + key;
}

ui::AnyElement Button::build(ui::Window& window, ui::App& app) {
    const auto& c = colors(app);
    auto& st = window.element_state<FocusState>();
    Metrics m = metrics(size_, app);

    core_kit::KitFamily fam = c.button;
    ui::Hsla bg, fg, hover, border = col(c.border);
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
    if (variant_ == Variant::Ghost) {
        bg = ui::transparent_black();
        border = ui::transparent_black();
        hover = col(c.list_hover);
    } else if (variant_ == Variant::Custom) {
        bg = custom_.background;
        fg = custom_.foreground;
        hover = custom_.hover;
        border = ui::transparent_black();
    }
    if (selected_) {
        bg = variant_ == Variant::Primary ? col(fam.active) : col(c.list_active);
        hover = bg;
    }
    std::optional<ui::Hsla> pressed;
    if (variant_ == Variant::Custom)
        pressed = custom_.pressed.value_or(hover);

    auto d = ui::div()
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
    if (ribbon_)
        d.flex_col().px_(scaled(6)).py(scaled(4)).min_w(scaled(56));
    else
        d.flex_row().h(ui::px(m.height)).px_(label_.empty() ? scaled(4) : m.pad);
    if (label_.empty() && !ribbon_ && children_.empty())
        d.w(ui::px(m.height));
    if (full_width_)
        d.w_full();
    if (!icon_.empty()) {
        float size = ribbon_ ? scaled(24) : m.icon;
        d.child(ui::svg().path("icons/" + icon_ + ".svg").size(size).flex_none());
    }
    if (!label_.empty())
        d.child(ui::AnyElement(label_)); // made in place: no text element to move
    for (auto& e : children_)
        d.child(std::move(e));
    children_.clear();
    if (variant_ == Variant::Custom && custom_.shadow)
        d.shadow(ui::BoxShadow{derived(app).shadow.opacity(0.5f), {0, 1}, 2, 0});
    if (refine_) {
        ui::StyleEdit edit(d.style());
        refine_(edit);
    }
    apply_overrides(overrides_, d);
    if (chevron_)
        d.child(ui::svg().path("icons/chevron-down.svg").size(scaled(12)).flex_none());
    if (!tooltip_.empty()) {
        std::string tip = tooltip_text(app, tooltip_, tooltip_action_.get());
        d.tooltip_view(
            [tip](ui::Window&, ui::App& a) { return ui::AnyElement(tooltip_bubble(a, tip)); });
    }
    if (disabled_)
        return std::move(d).opacity(0.55f).cursor(ui::CursorStyle::NotAllowed);

    auto click = click_;
    d.cursor(overrides_.cursor.value_or(ui::CursorStyle::PointingHand))
        .track_focus(st.focus)
        .key_context("Button")
        .focus_style(focus_ring(app))
        .hover([hover](ui::StyleEdit& s) { s.bg(hover); });
    if (pressed)
        d.active([p = *pressed](ui::StyleEdit& s) { s.bg(p); });
    if (click) {
        d.on_click([click](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
             click(w, a);
         }).on_action<Confirm>([click](const Confirm&, ui::Window& w, ui::App& a) { click(w, a); });
    }
    return d;
}

namespace {

// The shared frame of switches and checkboxes: the mark, the label, focus
// and toggling by click, Enter or Space.
ui::AnyElement toggle_frame(const ui::ElementId& id, ui::Window& window, ui::App& app,
                            ui::AnyElement mark, const std::string& label, bool checked,
                            bool disabled, ToggleHandler change) {
    auto& st = window.element_state<FocusState>();
    auto d =
        ui::div()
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
        d.child(ui::text(label));
    if (disabled)
        return std::move(d).opacity(0.55f);
    d.cursor_pointer().track_focus(st.focus).key_context("Button").focus_style(
        [ring = derived(app).focus_ring](ui::StyleEdit& s) { s.bg(ring.opacity(0.3f)); });
    if (change) {
        auto toggle = [change, checked](ui::Window& w, ui::App& a) { change(!checked, w, a); };
        d.on_click([toggle](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
             toggle(w, a);
         }).on_action<Confirm>([toggle](const Confirm&, ui::Window& w, ui::App& a) {
            toggle(w, a);
        });
    }
    return d;
}

} // namespace

ui::AnyElement Switch::build(ui::Window& window, ui::App& app) {
    const auto& c = colors(app);
    float w = scaled(32), h = scaled(18), knob = h - 4;
    auto track = ui::div()
                     .id(ui::ElementId(id_->text() + "-track"))
                     .flex_none()
                     .w(ui::px(w))
                     .h(ui::px(h))
                     .rounded_full()
                     .bg(checked_ ? col(c.primary.background) : col(c.switch_track))
                     .child(ui::div()
                                .absolute()
                                .top(2)
                                .left(checked_ ? w - knob - 2 : 2)
                                .size(knob)
                                .rounded_full()
                                .bg(col(c.switch_thumb)));
    return toggle_frame(*id_, window, app, std::move(track), label_, checked_, disabled_, change_);
}

ui::AnyElement Checkbox::build(ui::Window& window, ui::App& app) {
    const auto& c = colors(app);
    float s = scaled(16);
    auto box = ui::div()
                   .id(ui::ElementId(id_->text() + "-box"))
                   .flex_none()
                   .flex()
                   .items_center()
                   .justify_center()
                   .size(s)
                   .rounded(4)
                   .border(1)
                   .border_color(checked_ ? col(c.primary.background) : col(c.input_border))
                   .bg(checked_ ? col(c.primary.background) : col(c.background));
    if (checked_)
        box.child(ui::svg().path("icons/check.svg").size(s - 4).color(col(c.primary.foreground)));
    return toggle_frame(*id_, window, app, std::move(box), label_, checked_, disabled_, change_);
}

namespace {

// One tab of a bar, or a tab on its own, before its content.
ui::Div tab_look(bool on, bool segmented, ui::App& app) {
    const auto& c = colors(app);
    auto tab = ui::div()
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
            .border_color(on ? col(c.primary.background) : ui::transparent_black());
    tab.hover([h = col(c.list_hover), on](ui::StyleEdit& s) {
        if (!on)
            s.bg(h);
    });
    return tab;
}

} // namespace

ui::AnyElement Tab::build(ui::Window&, ui::App& app) {
    auto tab = tab_look(selected_, false, app);
    if (id_)
        tab.id(*id_);
    for (auto& e : children_)
        tab.child(std::move(e));
    children_.clear();
    if (click_)
        tab.on_click(
            [click = click_](const ui::ClickEvent&, ui::Window& w, ui::App& a) { click(w, a); });
    return tab;
}

ui::AnyElement TabBar::build(ui::Window& window, ui::App& app) {
    const auto& c = colors(app);
    auto& st = window.element_state<FocusState>();
    auto click = click_;
    std::size_t count = labels_.size(), selected = selected_;
    auto bar = ui::div()
                   .id(*id_)
                   .flex_row()
                   .items_center()
                   .gap(segmented_ ? 2.f : scaled(4))
                   .text_size(base(app).font_size)
                   .track_focus(st.focus)
                   .key_context("TabBar")
                   .focus_style([ring = derived(app).focus_ring](ui::StyleEdit& s) {
                       s.border(1).border_color(ring);
                   });
    if (segmented_)
        bar.p(2).rounded_full().bg(col(c.tab_bar_segmented));
    else
        bar.bg(col(c.tab_bar)).border_b(1).border_color(col(c.border));
    if (click && count > 0) {
        bar.on_action<SelectNext>(
               [click, selected, count](const SelectNext&, ui::Window& w, ui::App& a) {
                   click((selected + 1) % count, w, a);
               })
            .on_action<SelectPrev>(
                [click, selected, count](const SelectPrev&, ui::Window& w, ui::App& a) {
                    click((selected + count - 1) % count, w, a);
                });
    }
    for (std::size_t i = 0; i < count; ++i) {
        bool on = i == selected;
        auto tab = tab_look(on, segmented_, app)
                       .id(ui::ElementId(id_->text() + "-tab", int64_t(i)))
                       .child(ui::text(labels_[i]));
        if (click)
            tab.on_click(
                [click, i](const ui::ClickEvent&, ui::Window& w, ui::App& a) { click(i, w, a); });
        bar.child(std::move(tab));
    }
    return bar;
}

} // namespace kit
