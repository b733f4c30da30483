// The rows of the chat list: channels with their picture or mark, direct
// chats with their avatar, time and preview, the more button that opens a
// space's menu, and the mention badge. Widths of the chat row's texts are
// estimated from their lengths, so drawing a row measures no text.
#include "core_kit/face.hpp"
#include "rail_parts.hpp"
#include "sevo_app/ui/rail/rail.hpp"

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_kit/colour.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"
#include "sevo_app/ui/toast/toast.hpp"
#include "gui/text_element.hpp"
#include "gui/window.hpp"

#include <kit/menu.hpp>

#include <algorithm>

namespace sevo_app::ui::rail {

namespace {

using views::Icon;

// Counts decimal digits by dividing by ten; 0 still counts as one digit. The chat row estimates
// its badge width from this, so 120 gives 3 without measuring text.
std::size_t digit_count(std::uint64_t n) {
    std::size_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Selecting the pane comes with emptying the thread list, so the previous space's threads don't
// stay under the new one while the queued request is out. The conversation is asked for separately
// through `load_conversation`.
void open_space_from_row(Sevo& s, std::int64_t space, gui::Context<Sevo>& cx) {
    s.nav.pane = {PaneKind::Space, space};
    s.loaded.space_threads.clear();
    s.queue(net::Request::LoadSpaceThreads{space});
    s.load_conversation(space);
    cx.notify();
}

// The handler outlives the render that makes it, so it holds the space's id and a weak entity
// rather than references to the row's data.
kit::Handler row_click(gui::WeakEntity<Sevo> weak, std::int64_t space) {
    return [weak, space](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            open_space_from_row(s, space, cx);
        });
    };
}

// The row inside its hover group and its context menu.
gui::AnyElement framed_row(Item row, std::int64_t space, std::optional<gui::AnyElement> over,
                            gui::Context<Sevo>& cx) {
    // The same name is built in both row renderers and handed to `more_menu`. The spellings must
    // stay identical, or hovering the row no longer reveals its "…" or hides the time.
    const std::string group = "space-row-" + std::to_string(space);
    auto holder = gui::div().group(group).relative_position().ml(style::s(10)).child(
        gui::AnyElement(std::move(row)));
    // `over` becomes a sibling of the row inside the holder, not part of the row's own content.
    // The holder is positioned relative, so an absolute `over` is placed against the holder's
    // edges.
    if (over)
        holder.child(std::move(*over));
    return with_row_menu(gui::AnyElement(std::move(holder)), gui::ElementId("space-row", space),
                         channel_menu(cx.weak_entity(), space));
}

// Both halves must be checked: closing a menu clears only the flag or writes false beside the id,
// so the id of the last opened menu stays behind.
bool menu_open_for(const std::pair<bool, std::int64_t>& open, std::int64_t id) {
    return open.first && open.second == id;
}

} // namespace

// The attention a section's header counts is taken from the inbox rows that
// mention or block the user, as the chat list counts everywhere, rather than
// from the activity entries: the rail shows one count for one thing.
InboxCounts InboxCounts::of(const std::vector<net::Row>& inbox) {
    // The three collections nest: a space in `mentions` is also in `unread`, and one in `unread`
    // is also in `any_unread`. Take space 7 with a draft, a row that doesn't count and a counting
    // mention: it enters both sets once and its mention count is 1.
    InboxCounts c;
    for (const auto& r : inbox) {
        if (net::row_reason(r.reason) == net::RowReason::Draft)
            continue;
        // Entered before the `counts` check, so the unread filter also finds spaces whose rows
        // don't count.
        c.any_unread.insert(r.space);
        if (!r.counts)
            continue;
        c.unread.insert(r.space);
        // An entry is made only on the first row that calls for attention, so a missing key means
        // zero, which is how `mentions_of` reads it.
        if (net::calls_attention(net::row_reason(r.reason)))
            ++c.mentions[r.space];
    }
    return c;
}

// The fourth component of `RAIL` decides which colour is used. The high-contrast colour is
// converted directly, while the design colour goes through `style::c` and its theme mapping.
gui::Hsla contrast_or(std::uint32_t design, std::uint32_t high_contrast) {
    if (core_kit::RAIL[3] != 0) {
        const core_kit::Rgba m = core_kit::to_rgba(high_contrast);
        return gui::to_hsla(m);
    }
    return style::c(design);
}

gui::AnyElement with_row_menu(gui::AnyElement row, gui::ElementId id,
                              std::optional<kit::MenuBuilder> menu) {
    // Without a menu the row comes back unwrapped and `id` goes unused, so no right-click handling
    // is put around it.
    if (!menu)
        return row;
    return gui::AnyElement(
        kit::ContextMenu(std::move(id)).child(std::move(row)).menu(std::move(*menu)));
}

// Tries the forms from nearest to farthest: clock time for today, weekday for earlier this week,
// otherwise the date. Both moments are turned into local dates in the same zone first, so "today"
// means the calendar day there, not the last 24 hours.
std::string time_label(when::Zone zone, std::int64_t at, std::int64_t now) {
    const when::Local l = when::local(zone, at);
    const when::Local n = when::local(zone, now);
    // Compares dates only, so a time slightly ahead of `now` on the same day still shows as a
    // clock time. Minutes are padded and hours are not: five past nine is "9:05".
    if (l.year == n.year && l.month == n.month && l.day == n.day) {
        std::string m = std::to_string(l.minute);
        return std::to_string(l.hour) + ":" + (m.size() < 2 ? "0" + m : m);
    }
    const auto week = when::week_bounds(zone, now);
    // The upper limit keeps a moment on a later day from being shown as a bare weekday; it falls
    // through to the date.
    if (at >= week.first && at < now) {
        static const char* const days[] = {"po", "út", "st", "čt", "pá", "so", "ne"};
        const std::int64_t day = core_base::time::days_from_civil(l.year, l.month, l.day);
        // 1970-01-01 was a Thursday.
        return days[((day % 7) + 7 + 3) % 7];
    }
    std::string text = std::to_string(l.day) + ". " + std::to_string(l.month) + ".";
    // The year is added only when it differs from the current one: "5. 3." this year, "5. 3. 2019"
    // for an older message.
    if (l.year != n.year)
        text += " " + std::to_string(l.year);
    return text;
}

std::string preview_text(const net::Space& space, std::optional<std::int64_t> me) {
    if (!space.last)
        return {};
    const net::Last& last = *space.last;
    // A call's text is returned as it stands, with neither the markup pass nor an author in front.
    if (last.call)
        return last.text;
    // The message's markup in one line, as every message's text is shown.
    const std::string text = toast::preview_text(last.text);
    // Checked before the group case, so the user's own message reads "Vy: " in chats of any size.
    // While `me` is not known, it is treated like anyone else's.
    if (me && last.author.id == *me)
        return "Vy: " + text;
    // Beyond two members the author has to be named; in a chat of two the row already shows who
    // the other side is. The limit matches the `members >= 3` test that picks the group picture in
    // `render_chat_row`.
    if (space.members > 2)
        return last.author.name + ": " + text;
    return text;
}

// Zero gives no element at all, so callers add no empty child or gap. The number is written in
// full without a cap, which is why the chat row reckons its width by digits.
std::optional<gui::Div> mention_badge(std::uint64_t count) {
    if (count == 0)
        return std::nullopt;
    return gui::div()
        .flex_none()
        .py(style::s(1))
        .px_(style::s(6))
        .rounded(style::s(999))
        .bg(style::c(0xA44B35))
        .text_size(style::s(10))
        .text_color(style::c(0xFDFDFC))
        .child(gui::text(std::to_string(count)));
}

// `track` selects which pair of the rail state this menu reports to, so one builder can serve
// different kinds of rows. `open` is the caller's reading of that pair for this render.
gui::AnyElement more_menu(gui::ElementId button, gui::ElementId drop, kit::MenuBuilder menu,
                          std::pair<bool, std::int64_t> Sevo::RailState::*track, std::int64_t id,
                          bool open, const std::string& group, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    auto dropdown = kit::DropdownMenu(std::move(drop))
                        .trigger(gui::AnyElement(style::more_button(std::move(button), cx.app)))
                        .menu(std::move(menu))
                        .on_open_change([weak, track, id](bool now_open, gui::Window&, gui::App& app) {
                            (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                                // Written on closing as well as opening. The notify after it
                                // brings a new render, in which the row's highlight and the
                                // button's visibility follow the new value.
                                s.rail_state.*track = {now_open, id};
                                c.notify();
                            });
                        });
    // A press on the button is the menu's, not the row's.
    auto box = gui::div().flex_none().child(gui::AnyElement(std::move(dropdown))).on_mouse_down(
        gui::MouseButton::Left,
        [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
    // An open menu keeps its button visible without hover, since the pointer leaves the row to
    // reach the entries. A closed one shows only while `group` is hovered.
    if (!open)
        box.visible_on_group_hover(group);
    return gui::AnyElement(std::move(box));
}

std::optional<gui::AnyElement> row_more_menu(std::int64_t space, bool open,
                                             const std::string& group, gui::Window&,
                                             gui::Context<Sevo>& cx) {
    // Having no entries is passed on as no button, and the chat row relies on that to decide
    // whether its time may be hidden.
    auto menu = channel_menu(cx.weak_entity(), space);
    if (!menu)
        return std::nullopt;
    return more_menu(gui::ElementId("space-more", space), gui::ElementId("space-drop", space),
                     std::move(*menu), &Sevo::RailState::open_channel_menu, space, open, group,
                     cx);
}

gui::AnyElement render_space_rows(Sevo& s, const net::Space& space, const InboxCounts& counts,
                           gui::Window& window, gui::Context<Sevo>& cx) {
    // Direct chats are handed over whole before anything is built, so the code below deals only
    // with the other kinds of space.
    if (net::space_kind(space.kind) == net::SpaceKind::Direct)
        return render_chat_row(s, space, counts, window, cx);
    const std::int64_t id = space.id;
    const bool shown = s.shows_space(id);
    const bool menu_open = menu_open_for(s.rail_state.open_channel_menu, id);
    const std::uint64_t mentions = counts.mentions_of(id);

    // The row stays highlighted while its menu is open, so it is clear which space the entries
    // apply to even after the pointer has left it.
    Item row = style::rail_row(gui::ElementId("space", id), shown || menu_open);
    auto& o = row.shell.overrides();
    o.pad_top = o.pad_bottom = style::s(4);
    o.pad_left = o.pad_right = style::s(8);
    row.content.flex_row().items_center().gap(style::s(6));
    row.on_click(row_click(cx.weak_entity(), id));

    // The cache is consulted only if the space says it has a picture, so a leftover cached one
    // isn't drawn. A picture not yet in the cache also falls back to the lock or hash mark.
    if (auto picture = space_picture(s, space.picture ? std::optional(id) : std::nullopt))
        row.child(gui::AnyElement(std::move(*picture).size(style::s(20)).flex_none().rounded(style::s(9999))));
    else
        row.child(gui::AnyElement(gui::div().size(style::s(20)).flex_none().flex().items_center().justify_center().child(
            views::icon(space.is_private ? Icon::Lock : Icon::Hash, 0x616061, 13))));
    auto name = gui::div()
                    .flex_1()
                    .text_size(style::s(14))
                    .text_color(style::c(mentions > 0 || shown ? 0x1D1C1D : 0x616061))
                    .truncate()
                    .overflow_x_hidden()
                    .child(gui::text(space.name));
    // The shown space keeps the dark colour but not the bold weight; bold is left for mentions
    // waiting elsewhere.
    if (mentions > 0 && !shown)
        name.font_weight(600);
    row.child(gui::AnyElement(std::move(name)));
    const std::string group = "space-row-" + std::to_string(id);
    // Here the button is an ordinary child between the name and the badge, unlike the chat row,
    // which lays it over the time.
    if (auto more = row_more_menu(id, menu_open, group, window, cx))
        row.child(std::move(*more));
    if (auto badge = mention_badge(mentions))
        row.child(gui::AnyElement(std::move(*badge)));
    return framed_row(std::move(row), id, std::nullopt, cx);
}

gui::AnyElement render_chat_row(Sevo& s, const net::Space& space, const InboxCounts& counts,
                          gui::Window& window, gui::Context<Sevo>& cx) {
    const std::int64_t id = space.id;
    const bool shown = s.shows_space(id);
    const bool menu_open = menu_open_for(s.rail_state.open_channel_menu, id);
    const std::uint64_t mentions = counts.mentions_of(id);
    // The shown chat is never drawn unread, whatever the inbox says, and neither is a chat without
    // a last message.
    const bool unread = space.last && !shown && counts.unread.count(id) > 0;
    const std::string group = "space-row-" + std::to_string(id);

    Item row = style::rail_row(gui::ElementId("space", id), shown || menu_open);
    auto& o = row.shell.overrides();
    o.pad_top = o.pad_bottom = style::s(6);
    o.pad_left = o.pad_right = style::s(8);
    // The 32 picture and 12 of padding make only 44, so this minimum keeps a chat without a
    // preview line at 54.
    row.shell.refine([](gui::StyleEdit& e) { e.min_h(style::s(54)); });
    row.content.flex_row().items_center().gap(style::s(8));
    row.on_click(row_click(cx.weak_entity(), id));

    // The picture: a group's own or a round face with the people mark; the
    // other person's avatar in a chat of two.
    if (space.members >= 3) {
        if (auto picture = space_picture(s, space.picture ? std::optional(id) : std::nullopt))
            row.child(gui::AnyElement(std::move(*picture).size(style::s(32)).flex_none().rounded(style::s(9999))));
        else
            row.child(gui::AnyElement(gui::div()
                                           .size(style::s(32))
                                           .flex_none()
                                           .rounded(style::s(999))
                                           .bg(style::c(core_kit::face_colour(space.name)))
                                           .flex()
                                           .items_center()
                                           .justify_center()
                                           .child(views::icon(Icon::Users, 0xFFFFFF, 16))));
    } else {
        // When the other person isn't given, the space's name stands in, so the face still has a
        // name to draw initials from.
        const net::Who who = space.with ? *space.with : net::Who{0, space.name};
        row.child(avatar_with_presence(s, who, 32));
    }

    // By the system's rules, as the calendar grid reckons days: a message
    // from across a change of summer time keeps the day the grid shows it on.
    const std::optional<std::string> label =
        space.last ? std::optional(time_label(s.local.zone(), space.last->at,
                                              when::now()))
                   : std::nullopt;
    // Counts characters, not bytes: "út" is three bytes but two characters, giving 6.5 * 2 + 6 =
    // 19. "9:05" gives 32, leaving the name 121 of the 153. The widths are unscaled here;
    // `style::s` is applied to the remainder.
    const float label_width = label ? 6.5f * float(core_base::text::utf8_count(*label)) + 6.0f : 0.0f;
    // Twelve mentions give 6 * 2 + 16 = 28, leaving the preview 125. The 16 covers the badge's
    // side padding of 6 each and 4 more.
    const float badge_width = mentions > 0 ? 6.0f * float(digit_count(mentions)) + 16.0f : 0.0f;

    // 153 wide, or what the row has left beside the picture when that is less (a narrower
    // list, a larger UI scale): a name or a preview cut to 153 ran past the row's edge.
    auto column = gui::div().w(style::s(153)).flex_shrink().min_w(gui::px(0)).flex_col();
    // The time is placed absolutely and takes no room in the layout, so only the name's reduced
    // maximum width keeps the two from overlapping. The floor of 0 guards against a label wider
    // than the column.
    auto first = gui::div().relative_position().w_full().child(
        gui::div()
            .w(gui::relative(1))
            .max_w(style::s(std::max(153.0f - label_width, 0.0f)))
            .text_size(style::s(14))
            .text_color(style::c(0x1D1C1D))
            .font_weight(unread ? 600 : 400)
            .truncate()
            .overflow_x_hidden()
            .child(gui::text(space.name)));
    // The "…" takes the time's place while the row is hovered.
    std::optional<gui::AnyElement> more = row_more_menu(id, menu_open, group, window, cx);
    if (label) {
        auto time = gui::div()
                        .absolute()
                        .right(0)
                        .bottom(style::s(1))
                        .text_size(style::s(12))
                        .text_color(style::c(0x616061))
                        .whitespace_nowrap()
                        .child(gui::text(*label));
        // Only a row that has a "…" gives up its time on hover; without a menu the time stays.
        if (more)
            time.group_hover(group, [](gui::StyleEdit& e) { e.invisible(); });
        // With the menu open the button shows without hover, so the time must be hidden without
        // hover too.
        if (more && menu_open)
            time.invisible();
        first.child(gui::AnyElement(std::move(time)));
    }
    column.child(gui::AnyElement(std::move(first)));
    if (space.last) {
        auto second = gui::div().relative_position().w_full().child(
            gui::div()
                .w(gui::relative(1))
                .max_w(style::s(std::max(153.0f - badge_width, 0.0f)))
                .text_size(style::s(12))
                .text_color(style::c(unread ? 0x1D1C1D : 0x616061))
                .font_weight(unread ? 600 : 400)
                .truncate()
                .overflow_x_hidden()
                .child(gui::text(preview_text(space, s.loaded.me ? std::optional(s.loaded.me->id)
                                                                 : std::nullopt))));
        // Pinned to the right edge over the full height of the line, so the badge is centred
        // beside the preview, in the room `badge_width` kept free.
        auto right = gui::div().absolute().top(0).right(0).bottom(0).flex_row().items_center().gap(style::s(4));
        if (auto badge = mention_badge(mentions))
            right.child(gui::AnyElement(std::move(*badge)));
        second.child(gui::AnyElement(std::move(right)));
        column.child(gui::AnyElement(std::move(second)));
    } else if (auto badge = mention_badge(mentions)) {
        // With no last message there is no preview line to hold the badge, so it gets a line of
        // its own.
        column.child(gui::AnyElement(gui::div().h(style::s(16)).flex().items_center().child(
            gui::AnyElement(std::move(*badge)))));
    }
    row.child(gui::AnyElement(std::move(column)));

    // The button goes to `framed_row` rather than into the row. Its right offset of 8 equals the
    // row's side padding, which lines it up with the time it replaces.
    std::optional<gui::AnyElement> over;
    if (more)
        over = gui::AnyElement(
            gui::div().absolute().top(style::s(9)).right(style::s(8)).child(std::move(*more)));
    return framed_row(std::move(row), id, std::move(over), cx);
}

} // namespace sevo_app::ui::rail
