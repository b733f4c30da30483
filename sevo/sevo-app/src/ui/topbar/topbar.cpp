// The top bar: room for the system's window buttons, the app's mark, the
// history buttons, the finder between two drag areas, and the user button
// with its menu. It stands on the rail's colours, and keeps nothing of its
// own but the app icon's sizes.
#include "sevo_app/ui/topbar/topbar.hpp"

#include "core_kit/theme.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/topbar/user_menu.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/rail/faces.hpp"
#include "ui/window/regions.hpp"

#include <gui/div.hpp>
#include <gui/img.hpp>
#include <gui/window.hpp>
#include <kit/menu.hpp>

#include <algorithm>
#include <cmath>

namespace sevo_app::ui::topbar {

namespace {

using style::c;
using style::s;
using views::Icon;
using Weak = gui::WeakEntity<Sevo>;

// A design colour as it shows on the rail, whatever the rail flag holds.
gui::Hsla rail(std::uint32_t design) {
    return gui::to_hsla(core_kit::rail_colour(design));
}

// While it lives, `c` and the icons map through the rail's colours.
struct RailColours {
    std::uint8_t before = core_kit::RAIL[0];
    RailColours() { core_kit::RAIL[0] = 1; }
    ~RailColours() { core_kit::RAIL[0] = before; }
    RailColours(const RailColours&) = delete;
    RailColours& operator=(const RailColours&) = delete;
};

gui::AnyElement mark(const Sevo& sv, gui::Window& window) {
    // The display's pixels for 22 points; the UI zoom only sizes the box.
    const auto pixels = std::uint32_t(std::lround(window.scale_factor() * 22.0f));
    auto block = gui::div()
                     .id("workspace")
                     .flex()
                     .flex_row()
                     .flex_none()
                     .w(gui::px(s(304)))
                     .h_full()
                     .px_(s(16))
                     .items_center()
                     .gap(s(8));
    auto icon = gui::div().id("workspace-icon").flex_none().child(
        gui::img(app_icon(pixels)).w(gui::px(s(22))).h(gui::px(s(22))).rounded(s(8)));
    block.child(gui::div()
                    .flex()
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .gap(s(8))
                    .child(std::move(icon))
                    .child(gui::div()
                               .id("workspace-name")
                               .text_size(s(14))
                               .font_weight(700)
                               .text_color(rail(0x1D1C1D))
                               .child("sevo")));
    if (sv.loaded.branding_logo) {
        auto it = sv.pictures.image_cache.find(*sv.loaded.branding_logo);
        if (it != sv.pictures.image_cache.end() && it->second && it->second->height > 0) {
            // 18 high and as wide as its proportions make it, at most 96: a
            // wider logo keeps its height and is drawn narrower than it is.
            const auto& logo = *it->second;
            const float wide = std::min(96.f, 18.f * float(logo.width) / float(logo.height));
            block.child(gui::div().id("workspace-logo").flex_none().child(
                gui::img(it->second).w(gui::px(s(wide))).h(gui::px(s(18))).flex_none()));
        }
    }
    return gui::AnyElement(std::move(block));
}

gui::AnyElement history_button(const Sevo& sv, bool forward, const Weak& main) {
    const bool enabled = !(forward ? sv.nav.forward_stack : sv.nav.back_stack).empty();
    Item button = style::clickable(forward ? "forward" : "back");
    auto& o = button.shell.overrides();
    o.radius = s(8);
    o.auto_height = false;
    o.height = gui::px(s(28));
    button.shell.tooltip(forward ? "Vpřed (Ctrl+])" : "Zpět (Ctrl+[)");
    button.shell.refine([w = s(28)](gui::StyleEdit& e) { e.w(gui::px(w)).flex_none(); });
    button.content.flex().items_center().justify_center();
    button.child(views::icon(forward ? Icon::ChevRight : Icon::ChevLeft,
                             enabled ? 0x1D1C1D : 0x8C8C89, 15));
    if (enabled) {
        button.hover_bg(c(0xFDFDFC));
        button.on_click([main, forward](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                s2.go_history(forward);
                cx.notify();
            });
        });
    }
    return gui::AnyElement(std::move(button));
}

gui::Div drag_area(const char* id) {
    return gui::div().id(id).flex_grow(1).flex_shrink(1).h_full().window_drag_area();
}

gui::AnyElement user_button(const Sevo& sv, const Weak& main) {
    Item me = style::clickable("me");
    auto& o = me.shell.overrides();
    o.auto_height = false;
    o.height = gui::px(s(30));
    o.pad_left = o.pad_right = s(6);
    o.font_weight = 400;
    me.hover_bg(c(0xFDFDFC));
    const net::Who who{sv.loaded.me ? sv.loaded.me->id : 0, sv.session.who};
    const bool online = sv.loaded.me && sv.loaded.presence.count(sv.loaded.me->id) > 0;
    me.content.flex().flex_row().items_center().gap(s(8));
    me.child(gui::div()
                 .id("me-avatar")
                 .relative_position()
                 .flex_none()
                 .w(gui::px(s(22)))
                 .h(gui::px(s(22)))
                 .child(avatar(sv, who, 22))
                 .child(gui::div()
                            .absolute()
                            .right(0)
                            .bottom(0)
                            .child(status_dot(sv.loaded.my_status, online, 8))));
    // In a narrow window the name gives way to the search box, down to its
    // first letters.
    me.child(gui::div().id("me-name").text_size(s(14)).min_w(0.0f).flex_shrink(1).truncate().child(
        sv.session.who));

    // A click opens the menu; a press on the button while it is open is
    // taken by the menu, which closes, as the kit's own dropdowns do.
    me.on_click([main](gui::Window&, gui::App& app) {
        (void)main.update(app, [](Sevo& s2, gui::Context<Sevo>& cx) {
            s2.top_bar.user_menu_open = true;
            cx.notify();
        });
    });
    return gui::AnyElement(gui::div().id("me-menu").child(
        kit::Probe(gui::AnyElement(std::move(me)), sv.top_bar.user_button)));
}

// The user menu while its flag is set, built at the first frame that shows
// it (the flag may be set elsewhere, as the person card does) and kept until
// it closes.
gui::AnyElement user_menu_layer(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    auto& bar = sv.top_bar;
    if (!bar.user_menu_open) {
        bar.user_menu_view.reset();
        return gui::AnyElement(gui::div());
    }
    const Weak main = cx.weak_entity();
    if (!bar.user_menu_view) {
        bar.user_menu_view = std::make_shared<kit::MenuStack>();
        kit::open_menu(
            *bar.user_menu_view,
            [in = user_menu_inputs(sv, window, main)](kit::PopupMenu& m, gui::Window& w,
                                                      gui::App& app) { user_menu(m, in, w, app); },
            *bar.user_button, window, cx.app);
    }
    return kit::menu_element(
        bar.user_menu_view, "user-menu",
        [main](bool open, gui::Window&, gui::App& app) {
            if (!open)
                (void)main.update(app, &user_menu_dismissed);
        },
        sv.home_focus(cx.app), window, cx.app);
}

} // namespace

gui::AnyElement render_topbar(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    const Weak main = cx.weak_entity();
    auto bar = gui::div()
                   .id("topbar")
                   .flex()
                   .flex_row()
                   .flex_none()
                   .w_full()
                   .h(gui::px(s(40)))
                   .items_center()
                   .bg(rail(0xFFFFFF))
                   .border_b(1)
                   .border_color(rail(0xE6E6E4))
                   .text_color(rail(0x1D1C1D))
                   .pl(s(78));
    bar.child(mark(sv, window));
    gui::AnyElement back, forward, user;
    {
        const RailColours on_rail;
        back = history_button(sv, false, main);
        forward = history_button(sv, true, main);
        user = user_button(sv, main);
    }
    bar.child(std::move(back)).child(std::move(forward));
    bar.child(drag_area("drag-left"));
    bar.child(gui::div()
                  .id("search")
                  .w(gui::px(s(560)))
                  .max_w(gui::percent(60))
                  .child(gui::view(sv.field(FieldId::Finder))));
    bar.child(drag_area("drag-right"));
    bar.child(gui::div().px_(s(8)).child(std::move(user)));
    // Outside the rail's colours: the menu is drawn in the page's.
    bar.child(user_menu_layer(sv, window, cx));
    return gui::AnyElement(std::move(bar));
}

} // namespace sevo_app::ui::topbar

namespace sevo_app::ui::regions {

Region topbar(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return topbar::render_topbar(s, w, cx);
}

} // namespace sevo_app::ui::regions
