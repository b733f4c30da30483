// The conversation pane: header, pinned strip, find bar, settings panel,
// log, read and typing lines, and the composer area with its banners, the
// jump to the newest message and the tool row.
#include "sevo_app/ui/chat/pane.hpp"

#include <core_kit/theme.hpp>

#include "sevo_app/ui/search/find_bar.hpp"
#include "sevo_app/ui/activity/main_area.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/chat/card_nodes.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/viewer/viewer.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::chat {

using style::c;
using style::s;
using views::Icon;

namespace {

using Weak = gui::WeakEntity<Sevo>;

// Wraps f in a click handler that reaches Sevo only through the weak handle's update. The notify
// after f asks for a redraw, so the handlers passed in here change state and need no notify of
// their own. Both f and the handle are copied into the closure, which lives on after the frame
// that built it, so f must not capture references to locals of the render call.
template <class F> gui::ClickFn pane_click(const Weak& weak, F f) {
    return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, cx);
            cx.notify();
        });
    };
}

// Compares ids and not names, so a namesake of the user stays in the list. The order of people is
// kept. A me of 0, which read_line passes while the user's own record isn't loaded, drops only an
// entry whose id is 0.
std::vector<std::string> names_without(const std::vector<net::Who>& people, std::int64_t me) {
    std::vector<std::string> out;
    for (const net::Who& w : people)
        if (w.id != me)
            out.push_back(w.name);
    return out;
}

// The separator goes in front of a name once something has been written, so there is none at
// either end: "Eva" and "Jan" give "Eva, Jan", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The Czech past tense agrees with the number of readers: one name gives "přečetl", two or more
// give "přečetli". An empty list would get the plural too, but read_line calls this only with
// lists that hold a name.
const char* ending(const std::vector<std::string>& names) {
    return names.size() == 1 ? "" : "i";
}

// Looks at the list that belongs to the current kind of pane. Any other kind answers false, and
// empty_pane then shows no hint to choose something.
bool list_has_rows(const Sevo& sv) {
    switch (sv.nav.pane.kind) {
    case PaneKind::Inbox: return !sv.loaded.inbox.empty();
    case PaneKind::Space: return !sv.loaded.space_threads.empty();
    case PaneKind::Search: return !sv.loaded.search_rows.empty();
    case PaneKind::Saved: return !sv.loaded.saved_rows.empty();
    default: return false;
    }
}

// Stands in for the conversation while sv.nav.thread is empty. A wanted thread wins over the list:
// it shows loading, even if the list has rows. With no wanted thread and no rows, only the blank
// 56-high header band is drawn. The id is the same "chat-pane" that render_chat_pane gives the
// full pane.
gui::AnyElement empty_pane(const Sevo& sv) {
    auto pane = gui::div()
                    .id("chat-pane")
                    .flex_col()
                    .flex_1()
                    .h_full()
                    .child(gui::div().flex_none().h(gui::px(s(56))).border_b(1).border_color(
                        c(0xE6E6E4)));
    // A thread asked for and not come yet is no empty choice.
    if (sv.nav.thread_wanted != 0)
        pane.add_child(nit::loading_state("chat-pane-loading", 0));
    else if (list_has_rows(sv))
        pane.add_child(nit::empty_state("Nic nevybráno", Icon::Chat, 0));
    return pane;
}

// Returns nothing when no message qualifies, so the caller adds no empty coloured band. The strip
// is built up first and dropped in that case. Rows come in the order of conv.messages, and a
// message that was pinned and then deleted is left out.
std::optional<gui::AnyElement> pinned_strip(const net::Conversation& conv, const Weak& weak) {
    auto strip = gui::div()
                     .id("pinned-strip")
                     .flex_col()
                     .flex_none()
                     .gap(s(2))
                     .py(s(8))
                     .px_(s(20))
                     .bg(c(0xFDF6E6))
                     .border_b(1)
                     .border_color(c(0xE6E6E4));
    bool any = false;
    for (const net::Msg& m : conv.messages) {
        if (!m.pinned_by() || m.deleted)
            continue;
        any = true;
        strip.add_child(gui::div()
                            .id(gui::ElementId("pinned", m.id))
                            .flex_row()
                            .items_center()
                            .gap(s(8))
                            .cursor_pointer()
                            .child(views::icon(Icon::Pin, 0xA87A1F, 12))
                            .child(gui::div()
                                       .flex_1()
                                       .min_w(gui::px(0))
                                       .text_size(s(14))
                                       .whitespace_nowrap()
                                       .text_ellipsis()
                                       .child(gui::AnyElement(pinned_text(m))))
                            .on_click(pane_click(weak, [id = m.id](Sevo& sv, gui::Window&, auto&) {
                                // The id is copied into the handler because m refers into
                                // conv.messages, which can have changed by the time of the click.
                                sv.queue(net::Request::PinMessage{id});
                            })));
    }
    if (!any)
        return std::nullopt;
    return gui::AnyElement(std::move(strip));
}

// Offsets run from 0 at the top to minus max_offset at the newest message, so the sum is the
// distance still left below the view. With a largest offset of 1000, an offset of -1000 leaves 0
// and one of -900 leaves 100. If s(48) is 48, only the second counts as far.
bool far_from_newest(const gui::ScrollHandle& scroll) {
    return scroll.max_offset().y + scroll.offset().y > s(48);
}

// Floats above the composer area and takes no room in its column, so the log and the composer
// don't move when it comes or goes. composer_area decides when it is shown.
gui::AnyElement to_newest(const Weak& weak) {
    kit::Button b = style::secondary_button("to-newest");
    b.label("Nejnovější").icon(std::string(views::icon_name(Icon::ChevDown)));
    b.on_click([weak](gui::Window&, gui::App& app) {
        (void)weak.update(app, [](Sevo& sv, gui::Context<Sevo>& cx) {
            const gui::ScrollHandle& scroll = sv.nav.thread_list;
            // The end of the list is the negative of the largest offset, the same sign rule
            // far_from_newest relies on. The horizontal position is kept as it was.
            scroll.set_offset({scroll.offset().x, -scroll.max_offset().y});
            scroll.scroll_to_bottom();
            cx.notify();
        });
    });
    const gui::Hsla shade = gui::Hsla{0, 0, 0, 0.1f};
    // The row's foot stands 6 above the composer area, whatever its height.
    const float height = s(32);
    auto row = gui::div()
                   .flex_row()
                   .justify_center()
                   .items_end()
                   .h(gui::px(height))
                   .child(gui::div()
                              .rounded(s(8))
                              .shadow({shade, {0, 4}, 6, -1})
                              .shadow({shade, {0, 2}, 4, -2})
                              .child(gui::AnyElement(std::move(b))));
    // Positioned against the composer area, which has to keep its relative_position for this to
    // hold. With s(n) equal to n, the top is at -38 and the 32-high row ends at -6.
    return gui::div()
        .absolute()
        .left(0)
        .right(0)
        .top(-(height + s(6)))
        .child(gui::AnyElement(style::rise_in(std::move(row), "to-newest-in", 6)));
}

} // namespace

// Each line of the notice becomes its own child of the column, so line breaks in the text survive.
// The box rises in under the fixed id "said-in".
gui::AnyElement notice_box(const std::string& notice) {
    auto box = gui::div()
                   .id("said")
                   .flex_col()
                   .gap(s(2))
                   .py(s(8))
                   .px_(s(12))
                   .rounded(s(8))
                   .bg(c(0xF4F4F3))
                   .border(1)
                   .border_color(c(0xE6E6E4))
                   .text_size(s(12))
                   .text_color(c(0x616061));
    for (std::string& line : views::text_lines(notice))
        box.add_child(gui::AnyElement(std::move(line)));
    return gui::AnyElement(style::rise_in(std::move(box), "said-in", 6));
}

namespace {

// Builds the bordered box: the format bar on top when it is open, then one row with the editor and
// its tools. The caller works out focused, which changes nothing but the border colour and the
// shadow. Everything drawn from app_colours on depends on that object living to the end of the
// function.
gui::AnyElement composer_frame(const Sevo& sv, bool focused, gui::Window& window,
                               gui::Context<Sevo>& cx) {
    // The editor paints its text and placeholder in the app theme's colours:
    // the field and its tools take them too, on the call's stage as well.
    const core_kit::RailMode app_colours(false);
    const Weak weak = cx.weak_entity();
    gui::App& app = cx.app;
    auto frame = gui::div()
                     .id("thread-frame")
                     .flex_col()
                     .rounded(s(8))
                     .bg(c(0xFDFDFC))
                     .border(1)
                     .border_color(c(focused ? 0x8C8C89 : 0xE6E6E4));
    if (focused) {
        const gui::Hsla shade = gui::Hsla{0, 0, 0, 0.1f};
        frame.shadow({shade, {0, 1}, 3, 0}).shadow({shade, {0, 1}, 2, -1});
    }
    if (sv.composer_bar.format_bar_open)
        frame.add_child(gui::div().flex_row().pt(s(4)).pr(s(4)).pl(s(8)).child(
            format_bar(sv, ComposerSlot::Conversation, window, cx)));

    // The editor takes the width the tools leave. The zero minimum width lets it become narrower
    // than its content, so a long unbroken word doesn't push the tools out of the frame.
    auto editor = sv.composer_view(ComposerSlot::Conversation)
                      .id("thread-editor")
                      .flex_1()
                      .min_w(gui::px(0))
                      .pt(s(8))
                      .pr(s(8))
                      .pb(s(4))
                      .pl(s(16));

    auto tools = gui::div().flex_row().flex_none().items_center().gap(s(2));
    tools.add_child(format_toggle(sv.composer_bar.format_bar_open, "thread-format", weak));
    tools.add_child(polls_button("thread-poll", std::nullopt, weak));
    // The files go to the thread shown at the click, wherever the user has
    // gone while choosing them.
    const std::int64_t shown = sv.nav.thread ? sv.nav.thread->id : 0;
    tools.add_child(
        accent_button("thread-attach", Icon::Paperclip, "Připojit soubor")
            .on_click([weak, shown](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                // Only files can be picked, several at a time; each one becomes a request of its
                // own in attach_to_thread.
                gui::PathPromptOptions options;
                options.files = true;
                options.directories = false;
                options.multiple = true;
                // The composer's text stays where it is until files are
                // chosen: a cancelled choice loses nothing.
                a.prompt_for_paths(
                    w.id(), options, [weak, shown](std::optional<std::vector<std::filesystem::path>> paths,
                                           gui::App& a2) {
                        // No answer and an empty choice both end here, before the update, so
                        // neither touches the composer nor causes a redraw.
                        if (!paths || paths->empty())
                            return;
                        (void)weak.update(a2, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                            attach_to_thread(s2, shown, std::move(*paths), a2);
                            c2.notify();
                        });
                    });
            }));
    tools.add_child(accent_button("thread-mention", Icon::AtSign, "Zmínit")
                        .on_click(pane_click(weak, [](Sevo& s2, gui::Window& w, auto&) {
                            home::mention_in_thread(s2, w, s2.app());
                        })));
    tools.add_child(gui::div().w(1).h(s(18)).mx(s(4)).flex_none().bg(c(0xE6E6E4)));
    // One test drives the whole look of the send button and its behaviour: while the composer is
    // empty the button is grey, has no tooltip text and gets no click handler at all.
    const bool empty = sv.composer_empty(ComposerSlot::Conversation, app);
    auto send = square_button("thread-send",
                              {Icon::Send, empty ? 0xE6E6E4u : 0x5F7434u, 17,
                               empty ? std::optional<std::uint32_t>(0xFDFDFC) : 0xEDF2E1u,
                               empty ? std::string() : std::string("Odeslat (Enter)"), 28,
                               !empty});
    if (!empty)
        send.on_click(pane_click(weak, [](Sevo& s2, gui::Window& w, gui::Context<Sevo>& c2) {
            // The click puts the keyboard focus into the editor before anything else. If a
            // completion is open, the click accepts it instead of sending, so a half-typed
            // completion isn't sent as it stands.
            const gui::FocusHandle focus = s2.composer_focus(ComposerSlot::Conversation, s2.app());
            w.focus(focus);
            if (s2.composing.completion)
                s2.accept_completion(c2);
            else
                s2.send(focus, c2);
        }));
    tools.add_child(std::move(send));

    frame.add_child(gui::div()
                        .flex_row()
                        .items_end()
                        .pr(s(4))
                        .pb(s(4))
                        .child(std::move(editor))
                        .child(std::move(tools)));
    return frame;
}

// Stacks what belongs to the composer from top to bottom: completion popup, notice, edit banner,
// quote banner, and the frame last. Each one but the frame is optional, and the 4 gap lies between
// those present. The area is relative so that to_newest can place itself above its top edge.
gui::AnyElement composer_area(const Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    auto area = gui::div()
                    .id("thread-composer")
                    .flex_col()
                    .flex_none()
                    .relative_position()
                    .gap(s(4))
                    .px_(s(20))
                    .pb(s(16));
    if (owns_completion(sv, ComposerSlot::Conversation))
        if (auto popup = render_completion_popup(sv, window, cx))
            area.add_child(std::move(*popup));
    // Any open completion hides the jump button, also one that belongs to another composer slot,
    // while the popup above is drawn only if this slot owns it.
    if (!sv.composing.completion && far_from_newest(sv.nav.thread_list))
        area.add_child(to_newest(weak));
    // Under the picture viewer the viewer shows the notice itself, over its
    // backdrop.
    if (sv.loaded.notice && !viewer::shown(sv)) {
        area.add_child(notice_box(*sv.loaded.notice));
        // Records that the notice has been put into a frame. It is set only inside this branch, so
        // a notice held back for the viewer isn't marked as drawn by this pane.
        sv.loaded.notice_drawn = true;
    }
    if (sv.nav.editing_slot == ComposerSlot::Conversation)
        area.add_child(gui::div()
                           .id("edit-banner")
                           .flex_row()
                           .justify_between()
                           .py(s(4))
                           .px_(s(12))
                           .rounded(s(8))
                           .bg(c(0xEDF2E1))
                           .text_size(s(12))
                           .text_color(c(0x5F7434))
                           .child(gui::AnyElement("upravujete zprávu"))
                           .child(gui::AnyElement("Esc zruší")));
    // The first half of the quote is the message id, which composer_targets in the log uses to
    // tint the row; the second is the text shown here. Only that middle part can shrink and is cut
    // to one line, so the lead-in and the Esc hint stay whole. An edit banner may stand above it
    // at the same time, as the two tests are independent.
    if (sv.composing.quote)
        area.add_child(gui::div()
                           .id("quote-banner")
                           .flex_row()
                           .items_center()
                           .gap(s(8))
                           .py(s(4))
                           .px_(s(12))
                           .rounded(s(8))
                           .bg(c(0xF4F4F3))
                           .text_size(s(12))
                           .text_color(c(0x616061))
                           .child(gui::div().flex_none().child(gui::AnyElement("odpovídáte na:")))
                           .child(gui::div()
                                      .flex_1()
                                      .min_w(gui::px(0))
                                      .whitespace_nowrap()
                                      .text_ellipsis()
                                      .child(gui::AnyElement(sv.composing.quote->second)))
                           .child(gui::div().flex_none().child(gui::AnyElement("Esc zruší"))));
    // There may be no focused element, so the handle is tested before it is read. Only focus in
    // the conversation's own composer counts.
    const auto focused = window.focused_handle();
    const bool has_focus =
        focused && *focused == sv.composer_focus(ComposerSlot::Conversation, cx.app);
    area.add_child(composer_frame(sv, has_focus, window, cx));
    return area;
}

} // namespace

// Gives the author and the first line of the body: "Ahoj\r\nsvěte" by Eva becomes "Eva: Ahoj". An
// empty body leaves just "Eva: ".
std::string pinned_text(const net::Msg& m) {
    std::string_view body = m.body;
    // Without a line break find returns npos, and substr then takes the whole body. Cutting at the
    // line feed leaves the carriage return of a CRLF ending, which is removed next.
    body = body.substr(0, body.find('\n'));
    if (!body.empty() && body.back() == '\r')
        body.remove_suffix(1);
    return m.author.name + ": " + std::string(body);
}

// Names the shorter of the two lists, to keep the line short. The user is taken out of both lists
// first, so in a thread where nobody else appears there is no line at all. The order of the tests
// matters: each one relies on the cases already ruled out above it.
std::optional<std::string> read_line(const Sevo& sv, const net::Conversation& conv) {
    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    const auto read = names_without(conv.read_by, me);
    const auto unread = names_without(conv.unread_by, me);
    if (!read.empty() && unread.empty())
        return std::string("přečetli všichni");
    // One reader against three who haven't read gives "přečetl Eva".
    if (!read.empty() && read.size() < unread.size())
        return "přečetl" + std::string(ending(read)) + " " + joined(read);
    // Here someone hasn't read it, and they are no more than the readers. Three readers against
    // one gives "nepřečetl Jan"; a tie of two and two also names those who haven't read.
    if (!read.empty())
        return "nepřečetl" + std::string(ending(unread)) + " " + joined(unread);
    if (!unread.empty())
        return "zatím nepřečetl" + std::string(ending(unread)) + " " + joined(unread);
    return std::nullopt;
}

// Queues one request per file, in the order given, and sends the composer's text along with the
// first. The thread is the one captured when the attach button was drawn, so sv.nav.thread may by
// now be another one or none.
void attach_to_thread(Sevo& sv, std::int64_t thread, std::vector<std::filesystem::path> files,
                      gui::App& app) {
    if (files.empty())
        return;
    // The text leaves the composer only now that files have come: taken when
    // the panel opened, a cancelled panel would have thrown away what the
    // user wrote. The composer holds another thread's text once the user has
    // moved on: that text stays, and the files go alone.
    std::string text;
    if (sv.nav.thread && sv.nav.thread->id == thread)
        text = steps::take_markup(sv.composer(ComposerSlot::Conversation), app);
    // Has to be noted before the loop, which moves the text away.
    const bool with_text = !text.empty();
    for (auto& f : files) {
        // The text moves into the first request. A moved-from string has no promised content, so
        // the clear makes sure the later files carry none: with text "hi" and three files, the
        // requests hold "hi", "" and "".
        sv.queue(net::Request::AttachFile{thread, std::move(f), std::move(text), false});
        text.clear();
    }
    // The draft goes only if its text was taken above. Otherwise the slot may hold a draft for
    // another thread, and that must stay.
    if (with_text)
        sv.drop_sent_draft(ComposerSlot::Conversation, 0);
}

// Puts the pane together from top to bottom. Parts that return an optional add nothing when they
// have nothing to show. conv refers into sv.nav.thread, so nothing called while the pane is being
// built may replace or reset that thread.
gui::AnyElement render_chat_pane(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    if (!sv.nav.thread)
        return empty_pane(sv);
    const net::Conversation& conv = *sv.nav.thread;
    const Weak weak = cx.weak_entity();

    // Stays true when the user's record isn't loaded or its list lacks the conversation's domain,
    // so only a domain that was found can mark the conversation as not internal.
    bool internal = true;
    if (sv.loaded.me)
        for (const auto& d : sv.loaded.me->domains)
            if (d.id == conv.domain)
                internal = d.internal;
    // In a space the pane takes the narrow header at any window width, and the find bar is left
    // out.
    const bool space_pane = sv.nav.pane.kind == PaneKind::Space;
    const bool narrow = is_narrow(window.viewport_size().width) || space_pane;

    auto pane = gui::div().id("chat-pane").flex_col().flex_1().h_full().overflow_hidden();
    pane.add_child(details::render_space_header(sv, conv, internal, narrow, cx));
    if (auto strip = pinned_strip(conv, weak))
        pane.add_child(std::move(*strip));
    if (!space_pane)
        if (auto bar = search::find_bar(sv, window, cx))
            pane.add_child(std::move(*bar));
    if (auto dialogs = details::render_space_dialogs(sv, conv, cx))
        pane.add_child(std::move(*dialogs));
    // The log goes before the composer area, and both use the scroll handle sv.nav.thread_list:
    // render_pane_log may ask it to go to the bottom, and composer_area then reads it to decide on
    // the jump button.
    pane.add_child(render_pane_log(sv, conv, window, cx));
    if (auto line = read_line(sv, conv))
        pane.add_child(gui::div()
                           .id("read-line")
                           .flex_none()
                           // One line under the log, however many and however long the
                           // names: cut with "…".
                           .truncate()
                           .px_(s(32))
                           .pb(s(2))
                           .text_size(s(12))
                           .text_color(c(0x616061))
                           .child(gui::AnyElement(std::move(*line))));
    if (auto typing = posts::typing_line(sv, conv.id))
        pane.add_child(std::move(*typing));
    pane.add_child(composer_area(sv, window, cx));
    return pane;
}

} // namespace sevo_app::ui::chat
