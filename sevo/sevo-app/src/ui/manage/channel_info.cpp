// The channel information panel beside a channel's page: its description,
// the faces of its people (bots left out), its pinned messages and the
// count of its files. It keeps nothing: every render reads the lists the
// space's loads left in the entity.
#include "sevo_app/ui/manage/manage.hpp"

#include "../overlay/form_parts.hpp"
#include "sevo_app/ui/people/person_menu.hpp"
#include "sevo_app/ui/channel/actions.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/when.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/text.hpp>
#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::manage::info_view {

namespace {

using style::c;
using style::s;

// Upper bound on the faces drawn, not on the people counted: with 15 people who are not bots the
// heading says 15 and 12 faces follow.
constexpr std::size_t kFaces = 12;
// Upper bound on the pin rows. The link to the full list appears only past it, so 5 pins give five
// rows and no link, 6 pins give five rows and the link.
constexpr std::size_t kPins = 5;

using overlay::on_sevo;

// The bots of the domain the user looks at; none before the user record.
std::vector<std::int64_t> bot_ids(const Sevo& sv) {
    std::vector<std::int64_t> out;
    const net::Domain* d = sv.shown_domain();
    if (!d)
        return out;
    // A domain whose people are not in the map yet gives the same empty list as no domain at all.
    // The panel then filters nobody, so the member count and the faces can change once the people
    // are there.
    if (auto it = sv.loaded.people.find(d->id); it != sv.loaded.people.end())
        for (const auto& p : it->second)
            if (p.is_bot)
                out.push_back(p.id);
    return out;
}

// Looks a key up without inserting it, which operator[] would do and a const map forbids. Null
// means the key has no entry, as distinct from an entry that is an empty list. The pointer leads
// into the map itself, so it is only good while that entry stays in place; the render uses it at
// once and no handler keeps it.
template <class Map> const typename Map::mapped_type* entry(const Map& map, std::int64_t key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

gui::AnyElement face(const Sevo& sv, const net::Member& m, gui::WeakEntity<Sevo> weak) {
    Item chip = style::check_row("info-face-" + std::to_string(m.id));
    chip.pointing();
    chip.child(avatar_with_presence(sv, net::Who{m.id, m.name}, 28));
    // The name and id are copied into the handler because m refers to an element of the render's
    // local list, which is gone by the time anyone clicks.
    chip.on_click(on_sevo(weak, [name = m.name, id = m.id](Sevo& s2, gui::Window&, auto&) {
        s2.open_person_card(name, id);
    }));
    return with_person_card(gui::AnyElement(std::move(chip)), PersonPopover{m.name, m.id, weak},
                            gui::ElementId("info-face-menu", m.id));
}

// One pinned message as two lines, the excerpt above its author and age. The row is identified by
// the message id, so each message needs to appear once in the list for the rows to stay distinct.
gui::AnyElement pin_row(const Sevo& sv, const net::Pinned& p, gui::WeakEntity<Sevo> weak) {
    Item row = style::clickable_b(gui::ElementId("info-pin", p.message));
    row.hover_bg(c(0xF4F4F3));
    auto& o = row.shell.overrides();
    o.pad_top = o.pad_bottom = s(6);
    o.pad_left = o.pad_right = s(8);
    o.radius = s(8);
    // The zero minimum width lets the column become narrower than its text; without it a long
    // excerpt would widen the row instead of being truncated.
    row.content.flex_col().min_w(gui::px(0));
    row.child(gui::AnyElement(
        gui::div().w_full().text_size(s(14)).truncate().child(gui::AnyElement(p.excerpt))));
    row.child(gui::AnyElement(
        gui::div()
            .text_size(s(12))
            .text_color(c(0x616061))
            .child(gui::AnyElement(p.author.name + ", " +
                                   when::ago(sv.local.zone(), p.at)))));
    // Both ids are captured by value, so the click does not depend on the pinned list still
    // holding this entry.
    row.on_click(
        on_sevo(weak, [thread = p.thread, message = p.message](Sevo& s2, gui::Window&, auto&) {
            s2.open_thread_at(thread, message);
        }));
    return gui::AnyElement(std::move(row));
}

} // namespace

} // namespace sevo_app::ui::manage::info_view

namespace sevo_app::ui::manage {

// Takes the next member who is not a bot off the front of the span and returns a copy, or nothing
// once the span is used up. The caller's span is the cursor, so it must pass the same one each
// time. With members 1, 2, 3 and bot 2, the calls return 1, then 3, then nothing.
std::optional<net::Member> non_bot_members(std::span<const net::Member>& rest,
                                           std::span<const std::int64_t> bots) {
    while (!rest.empty()) {
        const net::Member& m = rest.front();
        // The span moves on before the test, so a skipped bot is not met again and the loop must
        // end. The reference m stays valid, since it points into the underlying list and not into
        // the span.
        rest = rest.subspan(1);
        if (std::find(bots.begin(), bots.end(), m.id) == bots.end())
            return m;
    }
    return std::nullopt;
}

gui::Div panel_heading(std::string text) {
    return gui::div()
        .pt(style::s(16))
        .pb(style::s(6))
        .text_size(style::s(14))
        .font_weight(600)
        .child(gui::AnyElement(std::move(text)));
}

Item panel_link(const char* id, std::string text) {
    Item link = style::clickable(id);
    link.shell.overrides().text_size = style::s(12);
    link.text_colour = style::c(0x5F7434);
    link.child(gui::AnyElement(std::move(text)));
    return link;
}

gui::AnyElement render_channel_info(Sevo& sv, std::int64_t space, gui::Window&,
                                    gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    // The space is looked up only once the user record is there; until then rec is null and the
    // member count below falls back to zero.
    const net::Space* rec = sv.loaded.me ? sv.find_space(space) : nullptr;
    const std::string* open = open_topic(sv, space);
    const std::string description = open ? *open : std::string();

    const std::vector<std::int64_t> bots = info_view::bot_ids(sv);
    std::vector<net::Member> shown;
    const auto* members = info_view::entry(sv.loaded.members, space);
    if (members) {
        // The span only views the list held by the entity. The loop walks it to the end, although
        // few faces are drawn, because the heading needs the full number.
        std::span<const net::Member> rest(*members);
        while (auto m = non_bot_members(rest, bots))
            shown.push_back(std::move(*m));
    }
    // A loaded list with members in it gives the number without bots, which is 0 if they are all
    // bots. A missing or empty list falls back to the number on the space's record, which this
    // code does not filter, so the figure may change when the members arrive.
    const std::int64_t count =
        members && !members->empty() ? std::int64_t(shown.size()) : (rec ? rec->members : 0);
    // A lasting empty list for the reference below to bind to. Both branches of the choice are
    // then lvalues of one type, so the pinned messages are not copied on each render.
    static const std::vector<net::Pinned> kNoPins;
    const auto* pinned = info_view::entry(sv.loaded.pinned, space);
    const auto& pins = pinned ? *pinned : kNoPins;
    const auto* files = info_view::entry(sv.loaded.space_files, space);

    Item close = style::clickable("info-close");
    close.pointing();
    close.child(views::icon(views::Icon::X, 0x616061, 14));
    close.on_click(overlay::on_sevo(
        weak, [](Sevo& s2, gui::Window&, auto&) { home::close_channel_info(s2); }));

    // A fixed width that neither grows nor shrinks in the row, with scrolling inside the panel, so
    // long content does not push the page beside it.
    auto panel = gui::div()
                     .id("info")
                     .flex_none()
                     .w(style::s(300))
                     .h_full()
                     .flex_col()
                     .overflow_y_scroll()
                     .py(style::s(12))
                     .px_(style::s(16))
                     .bg(style::c(0xFFFFFF))
                     .border_l(1)
                     .border_color(style::c(0xE6E6E4));
    panel.child(gui::div()
                    .flex_row()
                    .items_center()
                    .child(gui::div()
                               .flex_1()
                               .text_size(style::s(16))
                               .font_weight(600)
                               .child(gui::AnyElement(std::string("Informace o kanálu"))))
                    .child(gui::AnyElement(std::move(close))));

    panel.child(panel_heading("Popis"));
    panel.child(
        gui::div()
            .id("info-description")
            .w_full()
            .text_size(style::s(14))
            .text_color(style::c(description.empty() ? 0x616061 : 0x1D1C1D))
            .child(gui::AnyElement(description.empty() ? std::string("Bez popisu") : description)));

    panel.child(panel_heading("Členové (" + std::to_string(count) + ")"));
    auto faces = gui::div().id("info-faces").flex_row().flex_wrap().gap(style::s(4));
    for (std::size_t i = 0; i < shown.size() && i < info_view::kFaces; ++i)
        faces.child(info_view::face(sv, shown[i], weak));
    panel.child(std::move(faces));
    // This link is there whatever the number of faces, unlike the one under the pins, which
    // depends on the cap.
    panel.child(gui::div()
                    .pt(style::s(6))
                    .child(gui::AnyElement(panel_link("info-members", "Zobrazit všechny")
                                               .on_click(overlay::on_sevo(
                                                   weak, [space](Sevo& s2, gui::Window&, auto&) {
                                                       channel::show_members(s2, space);
                                                   })))));

    panel.child(panel_heading("Připnuté (" + std::to_string(pins.size()) + ")"));
    auto pin_list = gui::div().flex_col().gap(style::s(2));
    for (std::size_t i = 0; i < pins.size() && i < info_view::kPins; ++i)
        pin_list.child(info_view::pin_row(sv, pins[i], weak));
    panel.child(std::move(pin_list));
    if (pins.size() > info_view::kPins)
        panel.child(gui::AnyElement(
            panel_link("info-pins", "Zobrazit všechny")
                .on_click(overlay::on_sevo(weak, [space](Sevo& s2, gui::Window&, auto&) {
                    channel::show_pinned(s2, space);
                }))));

    // A list that is not loaded and one that is empty both read as 0 here.
    panel.child(panel_heading("Soubory (" + std::to_string(files ? files->size() : 0) + ")"));
    panel.child(gui::AnyElement(
        panel_link("info-files", "Otevřít soubory")
            .on_click(overlay::on_sevo(weak, [space](Sevo& s2, gui::Window&, auto&) {
                home::open_channel_files(s2, space);
            }))));
    return gui::AnyElement(std::move(panel));
}

} // namespace sevo_app::ui::manage
