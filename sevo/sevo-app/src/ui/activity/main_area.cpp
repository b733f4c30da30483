// The main area and the activity peek.
#include "sevo_app/ui/activity/main_area.hpp"

#include "sevo_app/ui/activity/feed.hpp"
#include "sevo_app/ui/channel/space_page.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/home/side_body.hpp"
#include "sevo_app/ui/incall/screen.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/chat/pane.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui {

using style::c;
using style::s;

// Undoes the display scale before comparing, so the limit of 1060 is in unscaled units. At a scale
// of 100 a window 1200 wide is not narrow; at 125 the same window counts as 960 and is. The
// comparison is strict, so exactly 1060 is still wide.
bool is_narrow(float window_width) {
    return window_width * 100.0f / float(style::scale) < 1060.0f;
}

namespace {

// An empty bar with the same height, bottom border and border colour as the filled header in
// peek_pane, so the line across the top stays in place when a peek appears or goes away. Keep the
// two in step.
gui::Div header_bar() {
    return gui::div()
        .flex_none()
        .h(gui::px(s(56)))
        .border_b(1)
        .border_color(c(0xE6E6E4));
}

// Draws the right column of the activity place from state that is already loaded: it sends no
// request. Both outcomes use the id "activity-peek-pane", so the pane keeps one identity whether
// it is empty or filled.
gui::AnyElement peek_pane(Sevo& sv, gui::Context<Sevo>& cx) {
    const auto& peek = sv.nav.peek_conversation;
    // Both are needed: a selected entry whose conversation is not there yet, or a conversation
    // left without a selection, gives the empty pane. The reference taken from the optional below
    // relies on this return.
    if (!sv.space_page.selected_activity || !peek) {
        auto pane = gui::div().id("activity-peek-pane").flex_col().flex_1().h_full().child(header_bar());
        // The hint to pick something is shown when the feed has entries. With an empty feed there
        // is nothing to pick, so the pane stays blank under its bar.
        if (!sv.loaded.activity.items.empty())
            pane.child(nit::empty_state("Nic nevybráno", views::Icon::BellAlias, 0));
        return gui::AnyElement(std::move(pane));
    }
    const net::Conversation& conv = *peek;
    // The lookup can come back null. In that case the conversation is treated as not direct: it
    // gets the subtitle and the channel wording on the button, and the title still has
    // conv.space_name to go by.
    const net::Space* rec = sv.find_space(conv.space);
    const bool direct = rec && net::space_kind(rec->kind) == net::SpaceKind::Direct;
    auto title = gui::div()
                     .flex_row()
                     .flex_1()
                     .min_w(gui::px(0))
                     .items_baseline()
                     .gap(s(8))
                     .child(gui::div()
                                .id("peek-title")
                                .flex_none()
                                .text_size(s(16))
                                .font_weight(600)
                                .child(sv.space_title(conv.space, conv.space_name)));
    // A direct conversation is named by the space title alone. Elsewhere the conversation's own
    // title follows it in smaller grey text, and its zero minimum width lets it give way while the
    // main title keeps its size.
    if (!direct)
        title.child(gui::div()
                        .id("peek-subtitle")
                        .min_w(gui::px(0))
                        .text_size(s(12))
                        .text_color(c(0x616061))
                        .child(conv.title));
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    kit::Button open = style::secondary_button("activity-open");
    // The handler outlives this call, so it captures a weak handle and copies of the two ids.
    // Capturing sv, conv or peek by reference would leave it pointing at a conversation that a
    // later selection may have replaced.
    open.label(direct ? "Přejít do chatu" : "Přejít do kanálu")
        .on_click([main, message = sv.space_page.peek_message, thread = conv.id](gui::Window&,
                                                                                 gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                // Passes the peeked message along with the thread, so the jump concerns the
                // message framed below and not just its conversation.
                home::open_conversation(s2, thread, message);
                c2.notify();
            });
        });
    auto header = gui::div()
                      .flex_row()
                      .flex_none()
                      .h(gui::px(s(56)))
                      .items_center()
                      .gap(s(12))
                      .px_(s(20))
                      .border_b(1)
                      .border_color(c(0xE6E6E4))
                      .child(std::move(title))
                      .child(std::move(open));

    // One zone serves the whole list, so the day dividers and the printed times agree on where a
    // day starts.
    const when::Zone zone = sv.local.zone();
    const chat::EmojiMap emoji = chat::custom_emoji(sv, conv.domain);
    // The scroll handle lives in sv.nav and not here, because this element is built anew on each
    // draw and could not carry the position itself. The zero basis with flex_1 makes the list take
    // the height left under the header and scroll inside it.
    auto list = gui::div()
                    .id("activity-peek")
                    .flex_col()
                    .flex_1()
                    .flex_basis(gui::px(0))
                    .gap(s(2))
                    .py(s(16))
                    .px_(s(20))
                    .overflow_y_scroll()
                    .track_scroll(sv.nav.peek_list);
    for (std::size_t i = 0; i < conv.messages.size(); ++i) {
        const net::Msg& m = conv.messages[i];
        auto entry = gui::div().flex_col();
        // A divider depends on the pair of neighbouring messages, so the index test must come
        // first: message 0 has no predecessor to compare with. Its day is given by the fuller time
        // text instead.
        if (i > 0 && chat::opens_day(conv.messages[i - 1], m, zone))
            entry.py(s(8)).child(chat::day_divider(sv, m.at));
        // The frame marks the message the activity entry is about, by comparing ids. If no loaded
        // message has that id, the list is drawn without a frame.
        const bool framed = sv.space_page.peek_message == m.id;
        std::string time;
        // The first message carries date and time, since no divider stands above it. Later ones
        // need the clock alone, as a change of day between them already draws a divider.
        if (i == 0) {
            time = when::date_time_text(zone, m.at);
        } else {
            const when::Local l = when::local(zone, m.at);
            // The hour is left unpadded and the minute gets a leading zero below 10: hour 9 and
            // minute 5 give "9:05", hour 14 and minute 30 give "14:30".
            time = std::to_string(l.hour) + ":" + (l.minute < 10 ? "0" : "") + std::to_string(l.minute);
        }
        // The border is present on every message and merely faded to zero opacity when not framed.
        // Adding it just for the framed one would shift that row by the border's width.
        entry.child(
            gui::div()
                .id(gui::ElementId("peek-msg", m.id))
                .flex_row()
                .items_start()
                .gap(s(8))
                .px_(s(8))
                .py(s(6))
                .rounded(s(8))
                .border(1)
                .border_color(style::fade(0x5F7434, framed ? 1.0f : 0.0f))
                .child(avatar_with_presence(sv, m.author, 32))
                .child(gui::div()
                           .flex_col()
                           .flex_1()
                           .flex_basis(gui::px(0))
                           .min_w(gui::px(0))
                           .gap(s(2))
                           .child(gui::div()
                                      .flex_row()
                                      .items_baseline()
                                      .gap(s(8))
                                      .child(gui::div()
                                                 .text_size(s(14))
                                                 .font_weight(600)
                                                 .child(m.author.name))
                                      .child(gui::div()
                                                 .text_size(s(12))
                                                 .text_color(c(0x616061))
                                                 .child(std::move(time))))
                           .child(chat::render_message(sv, m, emoji, true, cx))));
        list.child(std::move(entry));
    }
    return gui::AnyElement(gui::div()
                               .id("activity-peek-pane")
                               .flex_col()
                               .flex_1()
                               .h_full()
                               .overflow_hidden()
                               .child(std::move(header))
                               .child(std::move(list)));
}

// Stacks the optional call card over the chat pane. render_call may return nothing, and then the
// pane has the column to itself.
gui::AnyElement conversation_column(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    auto column = gui::div()
                      .id("conversation-column")
                      .flex_col()
                      .flex_1()
                      .flex_basis(gui::px(0))
                      .h_full()
                      .overflow_hidden();
    // The compact card of the call, unless its stage has a window of its own.
    if (!sv.calling.stage_window)
        if (auto call = incall::render_call(sv, false, window, cx))
            column.child(gui::div().pt(s(12)).px_(s(16)).child(std::move(*call)));
    // Added after the card because child order is the vertical order, and added whether or not
    // there is a call.
    column.child(chat::render_chat_pane(sv, window, cx));
    return gui::AnyElement(std::move(column));
}

} // namespace

// Appends to the parent instead of returning an element, because the result is one column or two:
// one for a space page or a narrow window, otherwise a list with its content beside it.
void render_main_area(gui::Window& window, Sevo& sv, gui::Context<Sevo>& cx, gui::Div& parent) {
    const PaneKind pane = sv.nav.pane.kind;
    // A space page fills the area alone at any width, so this returns before the width is even
    // measured.
    if (pane == PaneKind::Space) {
        parent.child(channel::render_space_page(sv, window, cx));
        return;
    }
    const bool narrow = is_narrow(window.viewport_size().width);
    // A narrow window shows the open conversation in the list's place, but
    // not on the activity place: a click there opens the entry's own thread
    // elsewhere, so its peek never fills, and the conversation that happens
    // to be open would leave nothing but an empty peek.
    const bool content = narrow && sv.nav.thread && pane != PaneKind::Activity;
    // Wide windows always come through here, as content requires a narrow one. A narrow window
    // comes here when no conversation is open or the place is the activity one, and stops after
    // the list.
    if (!content) {
        if (pane == PaneKind::Activity)
            parent.child(activity::render_activity(sv, window, cx));
        else
            parent.child(home::render_side_body(sv, window, cx));
        if (narrow)
            return;
    }
    // A narrow window gets this far only with content set, which rules out the activity place, so
    // the peek is drawn beside the feed in wide windows alone.
    if (pane == PaneKind::Activity)
        parent.child(peek_pane(sv, cx));
    else
        parent.child(conversation_column(sv, window, cx));
}

} // namespace sevo_app::ui
