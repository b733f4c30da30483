// The space chat log: the page of messages with the older-page button, the
// day separators, the grouping of a person's quick messages, the read-mark
// line under the user's newest message and this space's unsent rows.
#include "sevo_app/ui/chat/log.hpp"

#include "../rail_parts.hpp"
#include "sevo_app/ui/style.hpp"
#include "sevo_app/ui/unsent_row.hpp"
#include "sevo_app/views/empty_state.hpp"

#include <ui/window.hpp>

namespace sevo_app::ui::chat {

namespace {

using style::s;

// Local midnight names the day: equal for two times of one local day.
std::int64_t day_key(when::Zone zone, std::int64_t t) {
    return when::to_timestamp(zone, t, 0);
}

::ui::AnyElement older_button(const net::Chat& chat, ::ui::Context<Sevo>& cx) {
    Item older = style::clickable("older");
    auto& o = older.shell.overrides();
    o.text_size = s(12);
    o.radius = s(8);
    o.pad_top = o.pad_bottom = s(8);
    o.auto_height = true;
    older.text_colour = rail::contrast_or(0x616061, 0xD8D8D8);
    older.hover_background = rail::contrast_or(0xF4F4F3, 0x121212);
    older.content.flex_row().justify_center().items_center().hover(
        [](::ui::StyleEdit& e) { e.text_color(rail::contrast_or(0x5F7434, 0xFFFF00)); });
    older.child(::ui::AnyElement("Načíst starší"));
    auto weak = cx.weak_entity();
    older.on_click([weak, request = older_request(chat)](::ui::Window&, ::ui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, ::ui::Context<Sevo>&) { sv.queue(request); });
    });
    return ::ui::AnyElement(std::move(older));
}

// The child of the log under the pointer, by where the last frame laid the
// log out (the bounds before scrolling, hence the offset taken back).
std::optional<std::size_t> pointed_child(const ::ui::ScrollHandle& scroll, ::ui::Window& window) {
    const auto state = scroll.state();
    const ::ui::Point mouse = window.mouse_position();
    if (!state->bounds.contains(mouse))
        return std::nullopt;
    const ::ui::Point at{mouse.x - state->offset.x, mouse.y - state->offset.y};
    for (std::size_t k = 0; k < state->children.size(); ++k)
        if (state->children[k].contains(at))
            return k;
    return std::nullopt;
}

bool bar_open(const Sevo& sv, std::int64_t message) {
    return sv.overlay && sv.overlay->id == message &&
           (sv.overlay->kind == OverlayKind::Reactions ||
            sv.overlay->kind == OverlayKind::MoreOfMessage);
}

} // namespace

when::Zone log_zone(const Sevo& sv) {
    return when::Zone{true, sv.utc_offset};
}

bool opens_day(const net::Msg& previous, const net::Msg& m, when::Zone zone) {
    return day_key(zone, previous.at) != day_key(zone, m.at);
}

bool groups_with(const net::Msg& previous, const net::Msg& m, when::Zone zone) {
    return !opens_day(previous, m, zone) && previous.author.id == m.author.id &&
           m.at - previous.at < 300;
}

bool is_small_chat(const Sevo& sv, std::int64_t space) {
    if (!sv.me)
        return true;
    for (const auto& d : sv.me->domains)
        for (const auto& sp : d.spaces)
            if (sp.id == space)
                return sp.members < 3;
    return true;
}

std::optional<std::int64_t> space_domain(const Sevo& sv, std::int64_t space) {
    if (sv.me)
        for (const auto& d : sv.me->domains)
            for (const auto& sp : d.spaces)
                if (sp.id == space)
                    return d.id;
    return std::nullopt;
}

net::Request::LoadChat older_request(const net::Chat& chat) {
    net::Request::LoadChat r{chat.space, std::nullopt};
    if (!chat.messages.empty())
        r.before = chat.messages.front().id;
    return r;
}

bool near_bottom(const ::ui::ScrollHandle& scroll) {
    return scroll.max_offset().y + scroll.offset().y <= s(4);
}

::ui::AnyElement day_divider(const Sevo& sv, std::int64_t at) {
    auto rule = [] { return ::ui::div().flex_1().h(1).bg(style::c(0xE6E6E4)); };
    return ::ui::div()
        .flex_row()
        .items_center()
        .justify_center()
        .gap(s(12))
        .w_full()
        .child(rule())
        .child(::ui::div()
                   .flex_none()
                   .text_size(s(12))
                   .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                   .child(::ui::AnyElement(when::date_text(log_zone(sv), at))))
        .child(rule());
}

::ui::AnyElement render_conversation(const Sevo& sv, const net::Chat& chat,
                                     const ::ui::ScrollHandle& scroll, bool popped,
                                     ::ui::Window& window, ::ui::Context<Sevo>& cx) {
    // Read before this frame asks anything of the handle.
    const std::optional<std::size_t> pointed = pointed_child(scroll, window);
    // A reader who scrolled up stays where he is; one at the end follows it.
    if ((popped || sv.modal_state == 0) && near_bottom(scroll))
        scroll.scroll_to_bottom();

    auto log = ::ui::div()
                   .id(popped ? "popped-chat" : "chat")
                   .flex_col()
                   .flex_1()
                   .min_h(0.f)
                   .py(s(16))
                   .px_(s(20))
                   .overflow_y_scroll()
                   .track_scroll(scroll);

    const auto& messages = chat.messages;
    std::size_t head = 0; // children before the first message
    if (chat.more && !popped) {
        log.add_child(older_button(chat, cx));
        ++head;
    }
    if (!chat.more && messages.empty()) {
        log.add_child(::ui::AnyElement(
            nit::empty_state("Zatím žádné zprávy", views::Icon::Chat, 16)));
        ++head;
    }

    const std::int64_t me = sv.me ? sv.me->id : 0;
    const bool small = is_small_chat(sv, chat.space);
    std::optional<std::size_t> last_own;
    for (std::size_t i = messages.size(); i-- > 0;)
        if (messages[i].author.id == me) {
            last_own = i;
            break;
        }
    const auto domain = space_domain(sv, chat.space);
    const EmojiMap emoji = domain ? custom_emoji(sv, *domain) : EmojiMap{};
    const when::Zone zone = log_zone(sv);
    const float viewport = window.viewport_size().width;

    for (std::size_t i = 0; i < messages.size(); ++i) {
        const net::Msg& m = messages[i];
        const bool new_day = i > 0 && opens_day(messages[i - 1], m, zone);
        EntryFacts f;
        f.i = i;
        f.grouped = i > 0 && !new_day && groups_with(messages[i - 1], m, zone);
        f.highlighted = sv.scroll_mark == m.id;
        f.me = me;
        f.small = small;
        f.popped = popped;
        f.is_last_own = last_own == i;
        f.bar = pointed == head + i || bar_open(sv, m.id);

        auto wrapper = ::ui::div().flex_col();
        if (new_day)
            wrapper.py(s(sv.compact ? 6 : 10)).child(day_divider(sv, m.at));
        wrapper.add_child(render_entry(sv, m, f, emoji, viewport, cx));
        if (f.is_last_own)
            if (auto marks = read_marks(sv, m, small, true)) {
                auto line = ::ui::div().flex_row().pt(s(2));
                if (sv.compact)
                    line.pl(s(32));
                else
                    line.justify_end();
                wrapper.add_child(line.child(std::move(*marks)));
            }
        log.add_child(std::move(wrapper));
    }

    for (const Unsent& u : sv.unsent)
        if (u.space && *u.space == chat.space)
            log.add_child(render_unsent(sv, u, true, cx.weak_entity()));
    return log;
}

} // namespace sevo_app::ui::chat
