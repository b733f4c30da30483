// The space composer: banners, the frame with the editor of composer slot 1,
// and its tool row with the priority, emoji, send and send-later menus.
#include "sevo_app/ui/views/motion.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/chat/composer.hpp"

#include "core_base/text.hpp"
#include "richtext/editor.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/menu.hpp>
#include <gui/anchored.hpp>
#include <gui/deferred.hpp>
#include <gui/view_element.hpp>
#include <gui/window.hpp>


namespace sevo_app::ui::chat {

using style::c;
using style::s;
using views::Icon;

// ---- texts and times ----

std::array<LaterTime, 3> later_times(when::Zone zone, std::int64_t now) {
    // 8:00 as the clock reads it on that day: on the eve of a change of
    // offset the next midnight plus eight hours would be 9:00 or 7:00.
    constexpr std::int64_t kMorning = 8 * 3600;
    // Days are counted on the zone's own calendar, so near midnight the day is the user's and not
    // that of UTC.
    const std::int64_t today = when::local_day(zone, now);
    const std::int64_t tomorrow = when::at_local(zone, today + 1, kMorning);
    // The day this week began plus 7. If the week began on day 100, any day from 100 to 106 gives
    // 107. On the first day of the week the offer is therefore a week ahead, not today, and on the
    // last day it equals the time for tomorrow.
    const std::int64_t monday = when::at_local(
        zone, when::local_day(zone, when::week_bounds(zone, now).first) + 7, kMorning);
    auto detail = [zone](std::int64_t t) {
        const when::Local l = when::local(zone, t);
        // Only the minute is padded: five past nine on 4 March reads "4. 3. 9:05".
        const std::string minute = (l.minute < 10 ? "0" : "") + std::to_string(l.minute);
        return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " +
               std::to_string(l.hour) + ":" + minute;
    };
    // The first choice is a plain 3600 seconds from now, whatever the clock does in between; the
    // other two are tied to the clock reading 8:00.
    return {{{"Za hodinu", detail(now + 3600), now + 3600},
             {"Zítra ráno", detail(tomorrow), tomorrow},
             {"V pondělí ráno", detail(monday), monday}}};
}

// Czech has three forms here: 1 has its own text, 2 to 4 take "lidi", and the rest, 0 included,
// take "lidí". So 3 gives "Upozorní 3 lidi" and 12 gives "Upozorní 12 lidí".
std::string notify_count_text(std::int64_t members) {
    if (members == 1)
        return "Upozorní 1 člověka";
    if (members >= 2 && members <= 4)
        return "Upozorní " + std::to_string(members) + " lidi";
    return "Upozorní " + std::to_string(members) + " lidí";
}

namespace {

bool composer_in_direct_chat(const Sevo& sv, std::int64_t space) {
    // A space that is not found counts as not direct, so the composer then shows the form with the
    // subject.
    const net::Space* found = sv.find_space(space);
    return found && net::space_kind(found->kind) == net::SpaceKind::Direct;
}

// A subject of nothing but white space counts as empty and does not enable sending.
bool blank_subject(std::string_view text) {
    return core_base::text::trim_white_space(text).empty();
}

} // namespace

} // namespace sevo_app::ui::chat

namespace sevo_app::ui {

// The editor's text is required in both cases. The subject is required only while the announcement
// tab is chosen; otherwise whatever its field holds has no effect on the answer.
bool Sevo::composer_has_text(gui::App& app) const {
    if (composer_empty(ComposerSlot::Thread, app))
        return false;
    return !nav.post_with_subject || !chat::blank_subject(field_text(FieldId::Subject, app));
}

} // namespace sevo_app::ui

namespace sevo_app::ui::chat {

// ---- the composer ----

namespace {

using Weak = gui::WeakEntity<Sevo>;

// A click that reaches the main entity (nothing once it is gone) and draws again.
template <class F> gui::ClickFn composer_click(const Weak& weak, F f) {
    // The handler outlives the draw that made it, so it holds its own copies of the weak handle
    // and of f.
    return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, cx);
            // Announced here after f has run, so the actions passed in need not ask for a redraw
            // themselves.
            cx.notify();
        });
    };
}

// The same wrapper for menu entries, whose handlers receive no click event.
template <class F> kit::Handler composer_pick(const Weak& weak, F f) {
    return [weak, f](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, cx);
            cx.notify();
        });
    };
}

// Clicking a tool can take the keyboard from the editor; this gives it back so that typing goes
// on.
void focus_space_composer(Sevo& sv, gui::Window& w) {
    w.focus(sv.composer_focus(ComposerSlot::Thread, sv.app()));
}

// A menu entry drawn by hand: the icon (when given) and the label, with an
// optional second text under it.
kit::PopupMenu& composer_menu_entry(kit::PopupMenu& menu, std::optional<std::pair<Icon, std::uint32_t>> icon,
                           std::string label, std::string detail, kit::Handler pick) {
    // The texts are moved into the drawing closure because it runs after this function has
    // returned. It copies them at each draw, so the menu can be drawn repeatedly.
    return menu.custom(
        [icon, label = std::move(label), detail = std::move(detail)](gui::Window&, gui::App&) {
            auto row = gui::div().flex_row().items_center().gap(s(8)).text_color(c(0x1D1C1D));
            if (icon)
                row.add_child(views::icon(icon->first, icon->second, 16));
            auto texts = gui::div().flex_col().child(gui::AnyElement(label));
            // An empty detail leaves the entry with a single line.
            if (!detail.empty())
                texts.add_child(
                    gui::div().text_size(s(12)).child(gui::AnyElement(detail)));
            row.add_child(std::move(texts));
            return gui::AnyElement(std::move(row));
        },
        std::move(pick));
}

gui::AnyElement composer_priority_menu(const Sevo& sv, const Weak& weak) {
    const Priority current = sv.composing.priority;
    // A priority other than the standard one gives the button a red icon and a tinted background,
    // so it shows without opening the menu.
    const bool raised = current != Priority::Standard;
    auto trigger = square_button(
        "compose-priority",
        {Icon::CircleAlert, raised ? 0xA44B35u : 0x616061u, 16,
         raised ? std::optional<std::uint32_t>(0xF7E9E4) : std::nullopt, "Priorita"});
    // The current priority is copied in, so the menu gets the one that held when the composer was
    // drawn.
    return kit::DropdownMenu(gui::ElementId("compose-priority-menu"))
        .trigger(std::move(trigger))
        .menu([weak, current](kit::PopupMenu& menu, gui::Window&, gui::App&) {
            priority_menu(current, weak, menu);
        });
}

gui::AnyElement composer_later_menu(const Sevo& sv, std::int64_t space, const Weak& weak) {
    // The zone is copied out because the menu is built later, when sv may no longer be at hand.
    const when::Zone zone = sv.local.zone();
    auto trigger = square_button(
        "compose-later", {Icon::ChevDown, 0x616061, 14, std::nullopt, "Odeslat později", 18});
    return kit::DropdownMenu(gui::ElementId("compose-later-menu"))
        .trigger(std::move(trigger))
        .menu([weak, zone, space](kit::PopupMenu& menu, gui::Window&, gui::App&) {
            menu.min_width(250);
            // The times as of the moment the menu opens.
            for (const LaterTime& t : later_times(zone, when::now()))
                composer_menu_entry(menu, std::nullopt, t.label, t.detail,
                           composer_pick(weak, [space, t](Sevo& sv, gui::Window&,
                                                         gui::Context<Sevo>& cx) {
                               // t is captured by value, as the list of times is gone once the
                               // loop ends. The message goes out at the time that was offered,
                               // even if the menu stayed open for a while before the pick.
                               sv.post_later(space, t.at, t.detail, cx);
                           }));
        });
}

// The full set of forty in a popover of the kit: the composer's picker is
// the full choice, only the quick rows keep to a few. Escape, a press beside
// it or a second press of its button closes it, and the keyboard goes back
// to the composer.
gui::AnyElement composer_emoji_button(const Sevo& sv, const Weak& weak) {
    // The popover does not keep its own state: it is told whether to be open from composer_bar,
    // and reports changes back through on_open_change. Without that write the next draw would
    // restore the old state.
    return gui::AnyElement(
        kit::Popover(gui::ElementId("compose-emoji-pop"))
            .trigger(gui::AnyElement(accent_button("compose-emoji", Icon::Smile, "Emoji")))
            .open(sv.composer_bar.compose_emoji_open)
            .padding(4)
            .on_open_change([weak](bool open, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                    s2.composer_bar.compose_emoji_open = open;
                    cx.notify();
                });
            })
            .content([weak](gui::Window&, gui::App&) {
                auto grid =
                    gui::div().id("compose-emoji-picker").flex_row().flex_wrap().w(s(300)).gap(s(2));
                for (auto& button : views::emoji_buttons([&weak](const std::string& emoji) {
                         return composer_click(weak, [emoji](Sevo& s2, gui::Window& w, auto& cx) {
                             // A pick closes the popover through the same flag, without waiting
                             // for the popover to report it.
                             s2.composer_bar.compose_emoji_open = false;
                             s2.insert_emoji(emoji, w, cx);
                         });
                     }))
                    grid.add_child(std::move(button));
                return gui::AnyElement(std::move(grid));
            }));
}

// The send button and the menu for sending later go together: with nothing to send, the button is
// grey and has no click handler, and the menu is left out.
gui::AnyElement composer_send_group(bool enabled, std::int64_t space, const Sevo& sv, const Weak& weak) {
    auto send = square_button(
        "channel-send", {Icon::Send, enabled ? 0x5F7434u : 0xE6E6E4u, 17,
                         enabled ? std::optional<std::uint32_t>(0xEDF2E1) : 0xFDFDFCu,
                         "Odeslat (Enter)", 28, enabled});
    if (enabled)
        send.on_click(composer_click(weak, [space](Sevo& s2, gui::Window&, gui::Context<Sevo>& cx) {
            // The space is the one the composer was drawn for, captured by value, so the message
            // goes there.
            s2.post_new_thread(space, cx);
        }));
    auto group = gui::div().flex_row().items_center().child(std::move(send));
    if (enabled)
        group.add_child(composer_later_menu(sv, space, weak));
    return group;
}

} // namespace

// Builds one column from top to bottom: the banners, the completion list and the frame with the
// editor and its tools. A direct chat and another space share the editor but differ around it: the
// first has the reply quote and the priority, the second the tabs, the subject and the warning
// about how many people are notified.
gui::AnyElement render_composer(const Sevo& sv, std::int64_t space,
                                 std::optional<gui::FocusHandle> focused, gui::Window& window,
                                 gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    gui::App& app = cx.app;
    const bool direct = composer_in_direct_chat(sv, space);
    const net::Space* found = sv.find_space(space);
    // A direct chat's message has no title: its text alone sends it.
    const bool enabled =
        direct ? !sv.composer_empty(ComposerSlot::Thread, app) : sv.composer_has_text(app);
    // The subject field counts only outside a direct chat, since it is not drawn there.
    const bool has_focus =
        focused && (*focused == sv.composer_focus(ComposerSlot::Thread, app) ||
                    (!direct && *focused == sv.field(FieldId::Subject).read(app).focus));

    auto column = gui::div().flex_col().w_full().gap(s(4));

    // Banners above the frame.
    if (!direct && enabled && found && net::posting(found->posting) == net::Posting::Warn)
        column.add_child(gui::div()
                             .id("compose-warn")
                             .text_size(s(12))
                             .text_color(c(0xA44B35))
                             .child(gui::AnyElement(notify_count_text(found->members))));
    if (direct && sv.conversation_view.reply_target)
        column.add_child(
            gui::div()
                .flex_row()
                .items_center()
                .gap(s(4))
                .child(gui::div().flex_grow().child(
                    reply_quote(sv.conversation_view.reply_target->author,
                                sv.conversation_view.reply_target->preview)))
                .child(accent_button("quote-cancel", Icon::X, "Zrušit (Esc)")
                           .on_click(composer_click(weak, [](Sevo& s2, gui::Window&, auto&) {
                               s2.conversation_view.reply_target.reset();
                           }))));
    // The completion list may belong to another composer, so the owner is checked before drawing
    // it here. A list without entries yields no popup.
    if (owns_completion(sv, ComposerSlot::Thread))
        if (auto popup = render_completion_popup(sv, window, cx))
            column.add_child(std::move(*popup));

    // The frame.
    const bool dark = has_focus || (direct && sv.nav.editing_slot == ComposerSlot::Thread);
    auto frame = gui::div()
                     .id("compose-frame")
                     .flex_col()
                     .w_full()
                     .rounded(s(8))
                     .border(1)
                     .border_color(c(dark ? 0x8C8C89 : 0xE6E6E4))
                     .bg(c(0xFDFDFC))
                     .px_(s(8))
                     .py(s(6))
                     .gap(s(4));
    if (!direct) {
        frame.add_child(
            gui::div()
                .flex_row()
                .items_center()
                .justify_between()
                .child(kit::TabBar(gui::ElementId("post-kind"))
                           .tabs({"Příspěvek", "Oznámení"})
                           .selected(sv.nav.post_with_subject ? 1 : 0)
                           .on_click([weak](std::size_t i, gui::Window& w, gui::App& a) {
                               (void)weak.update(a, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                                   s2.nav.post_with_subject = i == 1;
                                   // An announcement cannot be sent without a subject, so the
                                   // keyboard goes straight to that field. Going back to the first
                                   // tab leaves the focus where it is.
                                   if (i == 1)
                                       w.focus(s2.field(FieldId::Subject).read(a).focus);
                                   c2.notify();
                               });
                           }))
                .child(accent_button("post-close", Icon::X, views::kCloseTooltip)
                           .on_click(composer_click(weak, [](Sevo& s2, gui::Window&, auto&) {
                               home::close_post_composer(s2);
                           }))));
        // The field is drawn under both tabs, larger for an announcement, so text typed into it
        // stays visible when the tab changes.
        frame.add_child(gui::div()
                            .id("compose-subject")
                            .w_full()
                            .font_weight(600)
                            .text_size(s(sv.nav.post_with_subject ? 20 : 14))
                            .border_b(1)
                            .border_color(c(0xE6E6E4))
                            .child(gui::view(sv.field(FieldId::Subject))));
    } else if (sv.composing.priority != Priority::Standard) {
        // This branch is reached only for a raised priority, so whatever is not urgent is labelled
        // important.
        auto badge =
            ui::priority_label(sv.composing.priority == Priority::Urgent ? "urgent" : "important");
        auto banner = gui::div().id("compose-priority-banner").flex_row().items_center().gap(s(4));
        // The label may be absent; the button that takes the priority off is drawn regardless, so
        // there is still a way back to the standard one.
        if (badge)
            banner.add_child(std::move(*badge));
        banner.add_child(gui::div()
                             .id("priority-off")
                             .size(s(18))
                             .flex()
                             .items_center()
                             .justify_center()
                             .rounded(s(999))
                             .cursor_pointer()
                             .child(views::icon(Icon::X, 0x616061, 12))
                             .on_click(composer_click(weak, [](Sevo& s2, gui::Window&, auto&) {
                                 s2.composing.priority = Priority::Standard;
                             })));
        frame.add_child(std::move(banner));
    }
    if (sv.composer_bar.format_bar_open)
        frame.add_child(format_bar(sv, ComposerSlot::Thread, window, cx));
    {
        // The main window binds Enter and Ctrl+Enter to its send actions here.
        auto editor_row =
            pass_completion_keys(gui::div().id("compose-editor").key_context("Channel").w_full());
        // Without an editor for the slot the row is still drawn, but empty.
        if (const auto editor = sv.composer(ComposerSlot::Thread))
            editor_row.add_child(gui::view(editor));
        frame.add_child(std::move(editor_row));
    }

    // The tool row.
    auto tools = gui::div().flex_row().items_center().gap(s(2));
    tools.add_child(format_toggle(sv.composer_bar.format_bar_open, "compose-format", weak));
    // The priority can be chosen only in a direct chat, which is also the only place where its
    // banner appears.
    if (direct)
        tools.add_child(composer_priority_menu(sv, weak));
    tools.add_child(accent_button("compose-mention", Icon::AtSign, "Zmínit")
                        .on_click(composer_click(weak, [](Sevo& s2, gui::Window& w, auto&) {
                            // The sign goes in first and the focus follows, so the user can type
                            // the name at once.
                            steps::insert_mention_sign(s2.composer(ComposerSlot::Thread), s2.app());
                            focus_space_composer(s2, w);
                        })));
    tools.add_child(composer_emoji_button(sv, weak));
    tools.add_child(polls_button("compose-poll", space, weak));
    tools.add_child(
        accent_button("compose-attach", Icon::Paperclip, "Připojit soubor")
            .on_click([weak, space](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                gui::PathPromptOptions options;
                options.files = true;
                options.directories = false;
                options.multiple = true;
                // The answer comes through a callback after this click has ended, so the callback
                // keeps the weak handle and the space by value. The files go to the space whose
                // button was pressed, even if another one is shown by then.
                a.prompt_for_paths(
                    w.id(), options,
                    [weak, space](std::optional<std::vector<std::filesystem::path>> paths,
                                  gui::App& a2) {
                        // Closing the dialog without a choice and choosing nothing both end here,
                        // with nothing posted.
                        if (!paths || paths->empty())
                            return;
                        (void)weak.update(a2, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                            // The files are handed on as soon as they are chosen; this path does
                            // not look at whether the editor holds text.
                            s2.post_files(space, std::move(*paths), c2);
                        });
                    });
            }));
    tools.add_child(gui::div().w(1).h(s(18)).mx(s(4)).flex_none().bg(c(0xE6E6E4)));
    // Gets the same enabled value as the warning banner above, so the two agree within one draw.
    tools.add_child(composer_send_group(enabled, space, sv, weak));
    frame.add_child(std::move(tools));

    column.add_child(std::move(frame));
    return column;
}

} // namespace sevo_app::ui::chat
