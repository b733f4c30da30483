// The activity feed column: header, filter chip, and one row per entry.
#include "sevo_app/ui/activity/feed.hpp"

#include "sevo_app/ui/activity/main_area.hpp"
#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"
#include "sevo_app/when.hpp"
#include "sevo_app/ui/rail/faces.hpp"
#include "sevo_app/ui/toast/toast.hpp"

#include <gui/window.hpp>
#include <kit/menu.hpp>

#include <array>

namespace sevo_app::ui::activity {

using style::c;
using style::s;
using views::Icon;

namespace {

constexpr std::size_t kFeedWindowedFrom = 40;

struct Filter {
    const char* label;
    const char* key; // none for everything
    Icon icon;
};
constexpr std::array<Filter, 6> kFilters{{
    {"Vše", nullptr, Icon::Inbox},
    {"Nepřečtené", "unread", Icon::Bell},
    {"Zmínky", "mentions", Icon::BellDot},
    {"Odpovědi", "replies", Icon::Reply},
    {"Reakce", "reactions", Icon::Smile},
    {"Zmeškané hovory", "missed", Icon::Phone},
}};

bool same_filter(const Filter& f, const std::optional<std::string>& current) {
    return f.key ? current == f.key : !current;
}

// The chip's label: the current filter's, "Vše" for a key not in the table.
const char* filter_label(const std::optional<std::string>& current) {
    for (const auto& f : kFilters)
        if (same_filter(f, current))
            return f.label;
    return kFilters[0].label;
}

struct KindLook {
    std::string label;
    Icon icon;
    std::uint32_t colour;
};

// Any kind the feed does not know is something waiting on the user.
KindLook kind_look(const net::Happened& h) {
    if (h.kind == "call")
        return h.call_kind && net::call_kind(*h.call_kind) == net::CallKind::Audio
                   ? KindLook{"Zmeškaný hovor", Icon::Phone, 0xA44B35}
                   : KindLook{"Zmeškaný videohovor", Icon::Video, 0xA44B35};
    if (h.kind == "reply")
        return {"Odpověď", Icon::Reply, 0x616061};
    if (h.kind == "mention")
        return {"Zmínka", Icon::AtSign, 0x5F7434};
    if (h.kind == "meeting")
        return {"Pozvánka na schůzku", Icon::Calendar, 0x5F7434};
    if (h.kind == "reaction")
        return {"Reakce " + shown_reaction(h.emoji.value_or("")), Icon::Smile, 0x616061};
    if (h.kind == "announced")
        return {"Oznámení", Icon::BellDot, 0xA87A1F};
    return {"Čeká na vás", Icon::Inbox, 0xA44B35};
}

gui::AnyElement filter_chip(const Sevo& sv, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    const std::optional<std::string> current = sv.loaded.activity_filter;
    kit::Button chip = style::filter_tab("activity-filter", filter_label(current),
                                         current.has_value(), cx.app);
    kit::DropdownMenu menu(gui::ElementId("dropdown-menu:activity-filter"));
    menu.trigger(gui::AnyElement(std::move(chip)))
        .menu([main, current](kit::PopupMenu& m, gui::Window&, gui::App&) {
            m.min_width(240);
            for (const auto& f : kFilters) {
                const Icon icon = same_filter(f, current) ? Icon::Check : f.icon;
                kit::MenuItem item =
                    menu_item(icon_mark(icon, 0x1D1C1D), f.label, 0x1D1C1D, std::nullopt, true);
                std::optional<std::string> key;
                if (f.key)
                    key = f.key;
                m.custom(std::move(item.custom),
                         after_click(main, [key](Sevo& s2, gui::Window&, gui::Context<Sevo>&) {
                             filter_activity(s2, key);
                         }));
            }
        });
    return gui::AnyElement(gui::div().flex_row().child(std::move(menu)));
}

gui::AnyElement entry_row(Sevo& sv, const net::Happened& h, std::size_t index, bool wide_text,
                          const when::Zone& zone, const gui::WeakEntity<Sevo>& main) {
    const KindLook look = kind_look(h);
    // The place by the name the user knows it by, not the entry's own: the
    // name the server keeps for a chat of two may be the user's, and the
    // entry of Petr's message would name the chat after the user. Until the
    // window knows the place the row says it is coming.
    const std::optional<std::string> known = sv.thread_place(h.thread, h.space_name);
    const std::string place = known.value_or("Načítání…");
    // Each of the first two is a line: a peer's name or place of any length is cut with
    // "…", so that the time, the label and the unread dot beside it keep their places.
    auto name = gui::div()
                    .flex_row()
                    .items_center()
                    .gap(s(8))
                    .child(gui::div()
                               .flex_1()
                               .flex_basis(gui::px(0))
                               .min_w(gui::px(0))
                               .truncate()
                               .text_size(s(14))
                               .font_weight(h.unread ? 600 : 400)
                               .child(h.who.name.empty() ? place : h.who.name))
                    .child(gui::div()
                               .flex_none()
                               .text_size(s(12))
                               .text_color(c(0x616061))
                               .child(when::ago(zone, h.at)));
    auto label = gui::div()
                     .flex_row()
                     .items_center()
                     .gap(s(4))
                     .text_size(s(12))
                     .text_color(c(0x616061))
                     .child(views::icon(look.icon, look.colour, 12))
                     .child(gui::div()
                                .flex_shrink()
                                .min_w(gui::px(0))
                                .truncate()
                                .text_color(c(look.colour))
                                .child(look.label));
    if (!place.empty())
        label.child(gui::div()
                        .flex_1()
                        .flex_basis(gui::px(0))
                        .min_w(gui::px(0))
                        .truncate()
                        .child(known ? "v " + place : place));
    auto text = gui::div()
                    .flex_col()
                    .flex_1()
                    .flex_basis(gui::px(0))
                    .min_w(gui::px(0))
                    .gap(s(1))
                    .child(std::move(name))
                    .child(std::move(label));
    // The excerpt is the message's markup: drawn in one line as every
    // message's text is, without its marks.
    const std::string third = h.excerpt.empty() ? h.title : toast::preview_text(h.excerpt);
    if (!third.empty()) {
        // Three lines at most, cut with "…": a title of any length would make one entry
        // of the feed taller than the window.
        auto line = gui::div()
                        .text_size(s(14))
                        .text_color(c(h.unread ? 0x1D1C1D : 0x616061))
                        .line_clamp(3)
                        .child(third);
        // 262 wide, or the column's width where that is less.
        if (!wide_text)
            line = std::move(line).w(gui::relative(1)).max_w(gui::px(s(262)));
        text.child(std::move(line));
    }
    auto dot = gui::div().flex_none().w(gui::px(s(8))).h(gui::px(s(8))).mt(s(6)).rounded(s(999));
    if (h.unread)
        dot = std::move(dot).bg(c(0x5F7434));

    Item row = style::clickable_b(gui::ElementId("activity", std::int64_t(index)));
    row.shell.overrides().radius = s(8);
    const auto& selected = sv.space_page.selected_activity;
    if (selected && selected->first == h.kind && selected->second == h.id)
        row.shell.overrides().background = c(0xF4F4F3);
    row.content.flex_row().items_start().gap(s(10)).py(s(8)).px_(s(10));
    row.child(avatar_with_presence(sv, h.who, 32))
        .child(gui::AnyElement(std::move(text)))
        .child(gui::AnyElement(std::move(dot)));
    row.on_click([main, item = h](gui::Window& w, gui::App& app) {
        (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
            home::open_activity_item(s2, item, w.viewport_size().width, c2);
            c2.notify();
        });
    });
    return gui::AnyElement(std::move(row));
}

} // namespace

void filter_activity(Sevo& sv, std::optional<std::string> filter) {
    sv.loaded.activity_filter = filter;
    sv.queue(net::Request::LoadActivity{std::move(filter)});
}

gui::AnyElement render_activity(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    // Alone on a narrow window the column fills the area (an open
    // conversation does not take its place there, see render_main_area).
    const bool alone = is_narrow(window.viewport_size().width);
    auto column = gui::div()
                      .id("activity")
                      .flex_col()
                      .h_full()
                      .border_r(1)
                      .border_color(c(0xE6E6E4));
    if (alone)
        column = std::move(column).flex_1().flex_basis(gui::px(0));
    else
        column = std::move(column).w(gui::px(s(382))).flex_none();

    auto header = style::pane_header("Aktivita").id("activity-header");
    if (sv.loaded.activity_unread != 0) {
        kit::Button read_all = style::secondary_button("activity-read-all");
        read_all.label("Označit vše jako přečtené").on_click([main](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                controls::read_all_activity(s2);
                c2.notify();
            });
        });
        header.child(std::move(read_all));
    }

    auto body = gui::div()
                    .flex_col()
                    .flex_1()
                    .flex_basis(gui::px(0))
                    .min_h(gui::px(0))
                    .gap(s(10))
                    .py(s(16))
                    .px_(s(20))
                    .child(filter_chip(sv, cx));
    const auto& items = sv.loaded.activity.items;
    // Before its first answer the feed cannot say that nothing is new: a
    // server that keeps its answer would leave the user told so for as long.
    if (items.empty())
        body.child(sv.loaded.activity_came ? nit::empty_state("Nic nového", Icon::BellAlias, 54)
                                           : nit::loading_state("activity-loading", 54));
    const when::Zone zone = sv.local.zone();
    // Of a long feed only the entries near the view are built.
    auto rows = gui::div()
                    .id("activity-body")
                    .flex_col()
                    .gap(s(2))
                    .flex_1()
                    .flex_basis(gui::px(0))
                    .overflow_y_scroll()
                    .track_scroll(sv.nav.activity_list);
    chat::add_windowed_rows(rows, sv.nav.activity_list, window, items.size(), 0, s(2), kFeedWindowedFrom,
                            [&](std::size_t i) { return entry_row(sv, items[i], i, alone, zone, main); });
    body.child(std::move(rows));
    return gui::AnyElement(std::move(column).child(std::move(header)).child(std::move(body)));
}

} // namespace sevo_app::ui::activity
