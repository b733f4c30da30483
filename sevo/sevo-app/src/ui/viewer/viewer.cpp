// The picture viewer's view: the dark backdrop over the whole window, the
// top bar with the name, the position, download and close, and the picture
// between its two arrows.
#include "sevo_app/ui/viewer/viewer.hpp"

#include "sevo_app/net/transport.hpp"
#include "sevo_app/ui/chat/pane.hpp"
#include "sevo_app/ui/window/root_listeners.hpp"
#include "../window/regions.hpp"
#include "sevo_app/ui/views/busy_line.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/views/motion.hpp"

#include "gui/any_element.hpp"
#include "gui/div.hpp"
#include "gui/img.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sevo_app::ui::viewer {

namespace {

using style::s;

const gui::Hsla kWhite{0, 0, 1, 1};

// A control of the top bar: a white icon of 18 whose click is the
// control's own (the backdrop's close does not see it).
Item bar_control(const char* id, views::Icon icon,
                 std::function<void(Sevo&, gui::Context<Sevo>&)> act, gui::WeakEntity<Sevo> main) {
    Item control = style::clickable(id);
    control.text_colour = kWhite;
    control.pointing();
    control.child(gui::AnyElement(views::icon(icon, 0xFFFFFF, 18)));
    control.on_click([main = std::move(main), act = std::move(act)](gui::Window& w, gui::App& app) {
        w.stop_propagation();
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) { act(sv, cx); });
    });
    return control;
}

gui::Div top_bar(const Sevo::Viewer& v, gui::WeakEntity<Sevo> main) {
    const auto& shown = v.pictures[v.index];
    auto bar = gui::div()
                   .id("viewer-bar")
                   .w_full()
                   .flex_row()
                   .items_center()
                   .gap(s(12))
                   .pl(s(20))
                   .pr(s(20))
                   .py(s(12))
                   .text_color(kWhite)
                   .child(gui::div()
                              .id("viewer-name")
                              .flex_1()
                              .min_w(gui::px(0))
                              .text_size(s(14))
                              .child(gui::AnyElement(shown.name)));
    if (v.pictures.size() >= 2)
        bar.child(gui::div()
                      .id("viewer-count")
                      .child(gui::AnyElement(std::to_string(v.index + 1) + " / " +
                                             std::to_string(v.pictures.size()))));
    bar.child(gui::div()
                  .tooltip_view(viewer_download_tooltip())
                  .child(gui::AnyElement(bar_control(
                      "viewer-get", views::Icon::Download,
                      [](Sevo& sv, gui::Context<Sevo>&) { sv.download_viewed(); }, main))));
    auto close = bar_control(
        "viewer-close", views::Icon::X,
        [](Sevo& sv, gui::Context<Sevo>& cx) { sv.close_viewer(cx); }, main);
    close.shell.tooltip(views::kCloseTooltip);
    bar.child(gui::AnyElement(std::move(close)));
    return bar;
}

gui::AnyElement picture(const Sevo& sv, const Sevo::ViewerEntry& shown, gui::Window& window) {
    auto block = gui::div().id("viewer-picture").flex_none().on_click(ignore_click());
    auto it = sv.pictures.image_cache.find(picture_url(sv.session.server, shown));
    if (it == sv.pictures.image_cache.end() || !it->second) {
        block.child(gui::AnyElement(views::busy_line("nahled", kWhite, 120)));
        return gui::AnyElement(std::move(block));
    }
    const auto& image = it->second;
    const gui::Size size =
        fitted_size(image->width, image->height, picture_box(window.viewport_size()));
    block.child(gui::AnyElement(
        gui::img(image).w(gui::px(size.width)).h(gui::px(size.height)).rounded(s(4))));
    return gui::AnyElement(std::move(block));
}

} // namespace

std::string picture_url(const std::string& server, const Sevo::ViewerEntry& entry) {
    if (entry.drive)
        return server + "/api/spaces/" + entry.drive->text() + "/drive/items/" +
               net::encode(entry.item);
    return server + "/api/files/" + std::to_string(entry.file);
}

gui::Size picture_box(gui::Size viewport) {
    return {viewport.width * 0.86f, viewport.height * 0.8f};
}

gui::Size fitted_size(std::uint32_t width, std::uint32_t height, gui::Size box) {
    const float w = float(width), h = float(height);
    if (w <= 0 || h <= 0)
        return {0, 0};
    const float scale = std::min({1.0f, box.width / w, box.height / h});
    // Whole pixels, never below one, so that a thin picture stays visible.
    return {std::max(1.0f, std::floor(w * scale)), std::max(1.0f, std::floor(h * scale))};
}

bool shown(const Sevo& sv) {
    return sv.view_state.viewer && sv.view_state.viewer->index < sv.view_state.viewer->pictures.size();
}

std::optional<gui::AnyElement> render_viewer(Sevo& sv, gui::Window& window,
                                             gui::Context<Sevo>& cx) {
    if (!shown(sv))
        return std::nullopt;
    Sevo::Viewer& v = *sv.view_state.viewer;
    // The arrows reach the viewer's key context only while it has the focus.
    if (!v.focus.is_focused(window))
        window.focus(v.focus);
    auto main = cx.weak_entity();
    const gui::Size viewport = window.viewport_size();
    auto row = gui::div()
                   .id("viewer-row")
                   .flex_1()
                   .min_h(gui::px(0))
                   .w_full()
                   .flex_row()
                   .items_center()
                   .pl(s(20))
                   .pr(s(20));
    const bool several = v.pictures.size() >= 2;
    // The arrows stand at the ends with the picture between them; a picture
    // alone stands in the middle.
    if (several)
        row.justify_between();
    else
        row.justify_center();
    if (several)
        row.child(
            gui::AnyElement(viewer_step_button(main, "viewer-prev", views::Icon::ChevLeft, -1)));
    row.child(picture(sv, v.pictures[v.index], window));
    if (several)
        row.child(
            gui::AnyElement(viewer_step_button(main, "viewer-next", views::Icon::ChevRight, 1)));
    auto root = gui::div()
                    .id("viewer")
                    .key_context("Viewer")
                    .track_focus(v.focus)
                    .absolute()
                    .top(0)
                    .left(0)
                    .w(gui::px(viewport.width))
                    .h(gui::px(viewport.height))
                    .flex_col()
                    .font_family(".SystemUIFont")
                    .text_size(s(14))
                    .bg(gui::Hsla{0, 0, 0, 230.0f / 255.0f})
                    .child(top_bar(v, main));
    // The banner and the notice (a download's "Uloženo do Stažených: …" or
    // its error) under the bar, in the window's own colours; a click there
    // is theirs, not the backdrop's.
    auto banner = regions::banner(sv, window, cx);
    if (banner || sv.loaded.notice) {
        auto told = gui::div()
                        .id("viewer-notices")
                        .w_full()
                        .flex_col()
                        .items_center()
                        .gap(s(8))
                        .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) {
                            w.stop_propagation();
                        });
        if (banner)
            told.child(std::move(*banner));
        if (sv.loaded.notice)
            told.child(chat::notice_box(*sv.loaded.notice));
        root.child(std::move(told));
    }
    root.child(std::move(row))
                    .on_click([main](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                        (void)main.update(
                            app, [](Sevo& s2, gui::Context<Sevo>& c2) { s2.close_viewer(c2); });
                    });
    // The arrows step through pictures only here: the viewer's key context
    // binds them and its element alone listens, so the main window's root
    // and the views under the viewer take no part in them.
    attach_listener<sevo::ViewerNext>(root, main);
    attach_listener<sevo::ViewerPrev>(root, main);
    return gui::AnyElement(std::move(root));
}

} // namespace sevo_app::ui::viewer

namespace sevo_app::ui {

Item viewer_step_button(gui::WeakEntity<Sevo> main, const char* id, views::Icon icon, int step) {
    Item button = style::clickable(id);
    // Fixed white washes, the same in every theme.
    button.hover_background = gui::Hsla{0, 0, 1.0f, 0x44 / 255.0f};
    kit::ButtonStyle& o = button.shell.overrides();
    o.height = gui::px(style::s(44));
    o.auto_height = false;
    o.radius = style::s(999);
    o.background = gui::Hsla{0, 0, 1.0f, 0x22 / 255.0f};
    const float side = style::s(44);
    button.shell.refine([side](gui::StyleEdit& e) {
        e.w(gui::px(side)).h(gui::px(side)).flex().items_center().justify_center().flex_none();
    });
    button.content.flex().items_center().justify_center();
    button.child(gui::AnyElement(views::icon(icon, 0xFFFFFF, 22)));
    button.on_click([main = std::move(main), step](gui::Window& w, gui::App& app) {
        w.stop_propagation();
        (void)main.update(app, [step](Sevo& sv, gui::Context<Sevo>& cx) {
            if (sv.step_viewer(step))
                cx.notify();
        });
    });
    return button;
}

closures::Tooltip viewer_download_tooltip() {
    return closures::text_tooltip("Stáhnout");
}

std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> ignore_click() {
    return [](const gui::ClickEvent&, gui::Window&, gui::App&) {};
}

} // namespace sevo_app::ui
