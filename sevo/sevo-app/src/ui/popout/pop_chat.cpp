// A space's chat in a window of its own: the main entity keeps one entry a
// space (the window and the chat loaded for it); the window draws the
// header, the log and a composer from the main entity at every render and
// sends through it.
#include "sevo_app/ui/popout/popout.hpp"

#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/hry/games.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/send.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"

#include "richtext/editor.hpp"

#include <gui/div.hpp>
#include <gui/platform.hpp>
#include <gui/window.hpp>

#include <utility>

namespace sevo_app::ui::popout {

using style::c;
using style::s;

gui::Bounds centred_on_display(gui::App& app, gui::Size size) {
    return gui::centred_in_work_area(size, app.displays());
}

namespace {

// The header (name, the partner's presence in a small chat, the games
// row) over the log of the chat loaded for the window.
gui::AnyElement pop_out_content(Sevo& sv, std::int64_t space, const gui::ScrollHandle& scroll,
                                gui::Window& window, gui::Context<Sevo>& cx) {
    const net::Space* found = sv.find_space(space);
    // The window's title follows the space's name as its header does: a space
    // renamed after the window opened would else keep the old name in the
    // window list (a title unchanged is not set again).
    const std::string title = sv.space_title(space, {});
    window.set_title(title);
    // No space record reads as a small chat with nobody (person 0).
    std::optional<std::int64_t> partner = std::int64_t(0);
    if (found)
        partner = found->members < 3 ? std::optional(found->with ? found->with->id : 0)
                                     : std::nullopt;
    auto header = gui::div()
                      .flex()
                      .flex_none()
                      .items_center()
                      .gap(s(8))
                      .h(s(46))
                      .px_(s(16))
                      .border_b(1)
                      .border_color(c(0xE6E6E4))
                      .child(views::icon(views::Icon::AtSign, 0x1D1C1D, 15))
                      // A name of any length keeps to the header's one
                      // line, ending in "…", as the main window's does.
                      .child(gui::div()
                                 .id("pop-title")
                                 .text_size(s(16))
                                 .font_weight(600)
                                 .truncate()
                                 .flex_shrink()
                                 .min_w(gui::px(0))
                                 .child(title));
    if (partner)
        header.child(presence_dot(sv, *partner))
            .child(gui::div()
                       .id("pop-presence")
                       .text_size(s(12))
                       .text_color(c(0x616061))
                       .child(sv.presence_label(*partner)));
    header.child(gui::div().flex_grow());
    header.child(hry::render_games_row(sv, space, cx));

    auto column = gui::div().flex_col().flex_1().min_h(0.0f).child(std::move(header));
    if (auto held = sv.loaded.chats.find(space); held != sv.loaded.chats.end())
        column.child(chat::render_conversation(sv, held->second, scroll, true, window, cx));
    else
        column.child(gui::div().flex_1());
    return gui::AnyElement(std::move(column));
}

gui::AnyElement send_button(bool empty, gui::WeakEntity<PopChat> view) {
    Item button = style::clickable_b(gui::ElementId("pop-send"));
    button.pointing();
    auto& look = button.shell.overrides();
    look.radius = s(8);
    look.height = gui::px(s(28));
    button.content.w(s(28)).h(s(28)).flex().items_center().justify_center();
    button.child(gui::AnyElement(views::icon(views::Icon::Send, empty ? 0xE6E6E4 : 0x5F7434, 17)));
    if (!empty) {
        look.background = c(0xEDF2E1);
        button.on_click([view](gui::Window&, gui::App& app) {
            (void)view.update(app, [](PopChat& v, gui::Context<PopChat>& cx) { v.send(cx.app); });
        });
    }
    return gui::AnyElement(std::move(button));
}

} // namespace

void PopChat::send(gui::App& app) {
    const SpaceComposer target{root, space, scroll};
    bool taken = false;
    composer.update(app, [&](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        taken = take_rich_text(target, rt.model, cx.app);
        if (taken) {
            rt.reset(cx);
            cx.notify();
        }
    });
}

gui::AnyElement PopChat::render(gui::Window& window, gui::Context<PopChat>& cx) {
    // The main entity gone (the app quitting): the content is an empty box.
    auto content = root.update(cx.app, [&](Sevo& sv, gui::Context<Sevo>& scx) {
        return pop_out_content(sv, space, scroll, window, scx);
    });
    const bool empty = composer.read(cx.app).model.is_empty();
    auto weak = cx.weak_entity();

    auto row = gui::div()
                   .flex()
                   .items_end()
                   .gap(s(6))
                   .px_(s(12))
                   .py(s(8))
                   .rounded(s(8))
                   .bg(c(0xFDFDFC))
                   .border(1)
                   .border_color(c(0x8C8C89))
                   .child(gui::div().flex_1().min_w(0.0f).child(gui::view(composer)))
                   .child(send_button(empty, weak));
    auto area = gui::div().flex_none().pt(s(4)).px_(s(16)).pb(s(12)).child(std::move(row));
    // The app's menus stand in every window, as the main window has them.
    return macos::with_menu_bar(gui::AnyElement(
        gui::div()
            .id("pop-chat")
            .key_context("PopChat")
            .on_action<sevo_app::popout::PopSend>(
                [weak](const sevo_app::popout::PopSend&, gui::Window&, gui::App& app) {
                    (void)weak.update(app, [](PopChat& v, gui::Context<PopChat>& c2) {
                        v.send(c2.app);
                    });
                })
            .size_full()
            .flex_col()
            .bg(c(0xFFFFFF))
            .text_color(c(0x1D1C1D))
            .font_family(".SystemUIFont")
            .text_size(s(14))
            .break_long_words() // as the main window's
            .child(content ? std::move(*content) : gui::AnyElement(gui::div().flex_1()))
            .child(std::move(area))), window, cx.app);
}

void open_pop_chat(PopChatRequest request, gui::App& app) {
    gui::WindowOptions options;
    options.bounds = request.bounds;
    options.keep_place = true;
    options.title = request.title;
    const std::int64_t space = request.space;
    const gui::WeakEntity<Sevo> root = request.root;
    auto opened = app.open_window<PopChat>(options, [&](gui::Window& window,
                                                        gui::Context<PopChat>& cx) {
        PopChat view;
        view.root = root;
        view.space = space;
        // Enter sends here whatever the send key of the main window's
        // composers is.
        view.composer = Sevo::new_rich_field(cx.app, "Napsat zprávu", s(168), false);
        view.composer_events = cx.subscribe<richtext::RichTextEvent>(
            view.composer,
            [](PopChat& v, const richtext::RichTextEvent& e, gui::Context<PopChat>& c2) {
                if (e.kind == richtext::RichTextEvent::Submit)
                    v.send(c2.app);
                // The send button follows whether the composer is empty.
                c2.notify();
            });
        window.focus(view.composer.read(cx.app).focus);
        return view;
    });
    if (!opened)
        return;
    const gui::WindowId id = *opened;
    if (gui::Window* window = app.window(id)) {
        auto view = std::static_pointer_cast<gui::Entity<PopChat>>(window->root_holder());
        app.observe_release<PopChat>(*view, [root, space, id](PopChat&, gui::App& a) {
               (void)root.update(a, [&](Sevo& sv, gui::Context<Sevo>& scx) {
                   sv.forget_popout(space, id, scx);
               });
           }).detach();
    }
    (void)root.update(app, [&](Sevo& sv, gui::Context<Sevo>& scx) {
        sv.popouts.chats[space] = Sevo::PopOut{id};
        // A new window starts from the newest page: what an earlier window
        // of the space held is not shown meanwhile.
        sv.loaded.chats.erase(space);
        sv.queue(net::Request::LoadChat{space, std::nullopt});
        scx.notify();
    });
}

} // namespace sevo_app::ui::popout
