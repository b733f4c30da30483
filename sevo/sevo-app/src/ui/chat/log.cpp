// The space chat log: the page of messages with the older-page button, the
// day separators, the grouping of a person's quick messages, the read-mark
// line under the user's newest message and this space's unsent rows.
#include "sevo_app/ui/chat/log.hpp"

#include "../rail/rail_parts.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <gui/window.hpp>

#include <vector>

namespace sevo_app::ui::chat {

namespace {

using style::s;

} // namespace

// One key per message, in the messages' own order, so key n belongs to messages[n].
// render_conversation hands the keys to windowed_items and uses the span that comes back as
// indexes into the same vector.
std::vector<std::int64_t> message_keys(const std::vector<net::Msg>& messages) {
    std::vector<std::int64_t> keys;
    keys.reserve(messages.size());
    for (const net::Msg& m : messages)
        keys.push_back(m.id);
    return keys;
}

namespace {

// Local midnight names the day: equal for two times of one local day.
std::int64_t day_key(when::Zone zone, std::int64_t t) {
    return when::to_timestamp(zone, t, 0);
}

gui::AnyElement older_button(const net::Chat& chat, gui::Context<Sevo>& cx) {
    Item older = style::clickable("older");
    auto& o = older.shell.overrides();
    o.text_size = s(12);
    o.radius = s(8);
    o.pad_top = o.pad_bottom = s(8);
    o.auto_height = true;
    older.text_colour = rail::contrast_or(0x616061, 0xD8D8D8);
    older.hover_background = rail::contrast_or(0xF4F4F3, 0x121212);
    older.content.flex_row().justify_center().items_center().hover(
        [](gui::StyleEdit& e) { e.text_color(rail::contrast_or(0x5F7434, 0xFFFF00)); });
    older.child(gui::AnyElement("Načíst starší"));
    auto weak = cx.weak_entity();
    // The request is made while the row is built and is captured by value, so a click asks for
    // what lies before the first message of that frame and never touches the chat object itself.
    older.on_click([weak, request = older_request(chat)](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>&) { sv.queue(request); });
    });
    return gui::AnyElement(std::move(older));
}

} // namespace

gui::AnyElement message_time(std::size_t index, const Sevo& sv, const net::Msg& m,
                             bool always_visible) {
    const when::Zone zone = sv.local.zone();
    // The page's first message carries the date as well: render_conversation draws a day divider
    // only for i > 0, so nothing above that message would name its day.
    auto label = gui::div()
                     .flex_none()
                     .whitespace_nowrap()
                     .text_size(s(12))
                     .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                     .child(gui::AnyElement(index == 0 ? when::date_time_text(zone, m.at)
                                                       : when::time_text(zone, m.at)));
    // The label does not open the hover group. It stays hidden unless an element around it is the
    // group "msg" and is hovered.
    if (!always_visible)
        label.visible_on_group_hover("msg");
    return label;
}

bool opens_day(const net::Msg& previous, const net::Msg& m, when::Zone zone) {
    return day_key(zone, previous.at) != day_key(zone, m.at);
}

bool groups_with(const net::Msg& previous, const net::Msg& m, when::Zone zone) {
    // The gap is measured from the message directly before, and strictly: 299 apart groups, 300
    // does not. Times 1000, 1200 and 1400 by one author form one group though the ends are 400
    // apart. Midnight between two messages splits them however close they are.
    return !opens_day(previous, m, zone) && previous.author.id == m.author.id &&
           m.at - previous.at < 300;
}

// Two members make a small chat, three do not. A space that is in no loaded domain, or any space
// before the user is loaded, counts as small too.
bool is_small_chat(const Sevo& sv, std::int64_t space) {
    if (!sv.loaded.me)
        return true;
    for (const auto& d : sv.loaded.me->domains)
        for (const auto& sp : d.spaces)
            if (sp.id == space)
                return sp.members < 3;
    return true;
}

// Empty both before the user is loaded and for a space in none of the domains; render_conversation
// then draws with an empty emoji map.
std::optional<std::int64_t> space_domain(const Sevo& sv, std::int64_t space) {
    if (sv.loaded.me)
        for (const auto& d : sv.loaded.me->domains)
            for (const auto& sp : d.spaces)
                if (sp.id == space)
                    return d.id;
    return std::nullopt;
}

// The first message is the cursor, which relies on chat.messages running from the oldest: a page
// of 40, 41, 42 asks for what comes before 40. An empty page leaves the bound unset.
net::Request::LoadChat older_request(const net::Chat& chat) {
    net::Request::LoadChat r{chat.space, std::nullopt};
    if (!chat.messages.empty())
        r.before = chat.messages.front().id;
    return r;
}

// The offset goes negative as the log scrolls down, so the sum is the distance left to the end: a
// maximum of 500 with an offset of -499 leaves 1. A log too short to scroll has 0 and 0 and counts
// as being at the end.
bool near_bottom(const gui::ScrollHandle& scroll) {
    return scroll.max_offset().y + scroll.offset().y <= s(4);
}

gui::AnyElement day_divider(const Sevo& sv, std::int64_t at) {
    auto rule = [] { return gui::div().flex_1().h(1).bg(style::c(0xE6E6E4)); };
    return gui::div()
        .flex_row()
        .items_center()
        .justify_center()
        .gap(s(8))
        .w_full()
        .child(rule())
        .child(gui::div()
                   .flex_none()
                   .text_size(s(12))
                   .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                   .child(gui::AnyElement(when::date_text(sv.local.zone(), at))))
        .child(rule());
}

gui::AnyElement render_conversation(const Sevo& sv, const net::Chat& chat,
                                     const gui::ScrollHandle& scroll, bool popped,
                                     gui::Window& window, gui::Context<Sevo>& cx) {
    // Read before this frame asks anything of the handle.
    ListMemo& memo = list_memo(scroll);
    const auto state = scroll.state();
    // Refilled on each frame in step with the log's children: every add_child in this function is
    // followed by a push, of the message's id or of 0 for a row that is no message. The size is
    // thus the index of the next child, which the reveal below depends on.
    memo.child_key.clear();
    // A reader who scrolled up stays where he is; one at the end follows it.
    const bool stick =
        (popped || sv.window_sync.modal_state == ModalState::Closed) && near_bottom(scroll);
    // near_bottom looked at the offsets as they were before this frame's rows, so a message that
    // has just arrived does not make the reader look scrolled up.
    if (stick)
        scroll.scroll_to_bottom();

    auto log = gui::div()
                   .id(popped ? "popped-chat" : "chat")
                   .flex_col()
                   .flex_1()
                   .min_h(0.f)
                   .py(s(16))
                   .px_(s(20))
                   .overflow_y_scroll()
                   .track_scroll(scroll);

    const auto& messages = chat.messages;
    if (chat.more && !popped) {
        log.add_child(older_button(chat, cx));
        memo.child_key.push_back(0);
    }
    // With more set, an empty page does not claim that there are no messages. This test and the
    // one above exclude each other, so at most one row stands before the messages.
    if (!chat.more && messages.empty()) {
        log.add_child(gui::AnyElement(
            nit::empty_state("Zatím žádné zprávy", views::Icon::Chat, 16)));
        memo.child_key.push_back(0);
    }
    // Of a long chat (a page may hold any number of messages) those far from the view are
    // not built: spacers of their last heights stand in. A short one is built whole.
    const auto [span, reveal] = windowed_items(memo, message_keys(messages), scroll, window,
                                               s(16), 0, memo.child_key.size(), stick,
                                               kLogWindowedFrom);
    add_spacer(log, memo, span.above);

    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    const bool small = is_small_chat(sv, chat.space);
    // Searched over the whole page and not just the built span; otherwise the read-mark line would
    // jump to an older message whenever the newest own one is out of view. The test i-- > 0 lets
    // the unsigned index reach 0 without wrapping: three messages are visited as 2, 1, 0, an empty
    // page not at all.
    std::optional<std::size_t> last_own;
    for (std::size_t i = messages.size(); i-- > 0;)
        if (messages[i].author.id == me) {
            last_own = i;
            break;
        }
    const auto domain = space_domain(sv, chat.space);
    const EmojiMap emoji = domain ? custom_emoji(sv, *domain) : EmojiMap{};
    const when::Zone zone = sv.local.zone();
    const float viewport = window.viewport_size().width;

    for (std::size_t i = span.first; i < span.end; ++i) {
        const net::Msg& m = messages[i];
        // The neighbour is taken from the page even when it lies outside the span, so dividers and
        // grouping do not change with the scroll position.
        const bool new_day = i > 0 && opens_day(messages[i - 1], m, zone);
        EntryFacts f;
        f.i = i;
        f.grouped = i > 0 && !new_day && groups_with(messages[i - 1], m, zone);
        f.highlighted = sv.nav.scroll_mark == m.id;
        f.me = me;
        f.small = small;
        f.popped = popped;
        f.is_last_own = last_own == i;

        // Divider, entry and read marks share one wrapper, so each message stays a single child of
        // the log with a single key.
        auto wrapper = gui::div().flex_col();
        if (new_day)
            wrapper.py(s(sv.local.compact ? 6 : 10)).child(day_divider(sv, m.at));
        wrapper.add_child(render_entry(sv, m, f, emoji, viewport, cx));
        if (f.is_last_own)
            if (auto marks = read_marks(sv, m, small, true)) {
                auto line = gui::div().flex_row().pt(s(2));
                if (sv.local.compact)
                    line.pl(s(32));
                else
                    line.justify_end();
                wrapper.add_child(line.child(std::move(*marks)));
            }
        // This has to come before the push below: with four keys so far, the wrapper becomes child
        // 4, counted from 0.
        if (reveal == i)
            state->reveal = memo.child_key.size();
        log.add_child(std::move(wrapper));
        memo.child_key.push_back(m.id);
    }
    add_spacer(log, memo, span.below);

    // Also what was sent to the chat's thread from elsewhere: the chat is
    // where the user looks for it.
    for (const Unsent& u : sv.composing.unsent)
        if (sv.unsent_in(u, chat.thread, chat.space)) {
            // Unsent rows come after the lower spacer and outside the window, so they are built on
            // every frame.
            log.add_child(render_unsent(sv, u, true, cx.weak_entity()));
            memo.child_key.push_back(0);
        }
    return log;
}

} // namespace sevo_app::ui::chat
