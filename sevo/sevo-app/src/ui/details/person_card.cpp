// The person card: photo and presence, name, job and status line, the chat,
// call and mail tiles (on the user's own card the way to the status menu),
// and the contact details with the person's local time.
#include "sevo_app/ui/details/details.hpp"

#include "../rail/rail_parts.hpp"
#include "details_parts.hpp"
#include "../state/people.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/window.hpp>

#include <array>
#include <ctime>

namespace sevo_app::ui::details {

using rail::contrast_or;
using style::c;
using style::s;
using views::Icon;

namespace {

using Weak = gui::WeakEntity<Sevo>;

// A clock set before 1970 counts as 0, so the times worked out from it never start from a negative
// number.
std::int64_t now_seconds() {
    const std::int64_t t = when::now();
    return t < 0 ? 0 : t;
}

// A square tile with an icon and no text, so the tooltip is what names it. The automatic height is
// switched off for the fixed one to hold, and flex_none keeps the width equal to it however many
// tiles share the row.
gui::AnyElement person_card_action(gui::ElementId id, Icon icon, std::string tooltip,
                                   kit::Handler click) {
    Item tile = style::clickable_b(std::move(id));
    kit::ButtonStyle& o = tile.shell.overrides();
    o.auto_height = false;
    o.height = gui::px(s(36));
    o.radius = s(8);
    o.background = contrast_or(0xF4F4F3, 0x121212);
    tile.shell.refine([w = s(36)](gui::StyleEdit& e) { e.w(gui::px(w)).flex_none(); });
    tile.shell.tooltip(std::move(tooltip));
    tile.pointing();
    tile.content.flex().items_center().justify_center();
    tile.child(views::icon(icon, 0x5F7434, 18));
    tile.on_click(std::move(click));
    return gui::AnyElement(std::move(tile));
}

} // namespace

// The text on the left may shrink and is cut; the note on the right never shrinks, so a long
// address cannot squeeze it out.
gui::AnyElement person_card_detail(Icon icon, std::string text, std::optional<std::string> right) {
    auto row = gui::div()
                   .flex_row()
                   .items_center()
                   .gap(s(10))
                   .min_h(gui::px(s(24)))
                   .text_size(s(14))
                   .child(views::icon(icon, 0x616061, 14))
                   // One line, cut with "…": an address or a place of any length.
                   .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(
                       gui::AnyElement(std::move(text))));
    if (right)
        row.add_child(gui::div()
                          .flex_none()
                          .text_color(contrast_or(0x616061, 0xD8D8D8))
                          .child(gui::AnyElement(std::move(*right))));
    return row;
}

// Takes seconds since 1970 in UTC and an offset in minutes. At 23:00 UTC, 82800 seconds into a
// day, an offset of 120 gives 90000, which leaves 3600 after the whole day is taken off: "1:00".
// The hour has no leading zero, the minute has one.
std::string person_local_time(std::int64_t now, std::int64_t tz_offset) {
    std::int64_t t = (now + tz_offset * 60) % 86400;
    // The remainder keeps the sign in C++: 0 with an offset of -60 gives -3600, which becomes
    // 82800, "23:00" of the day before.
    if (t < 0)
        t += 86400;
    const std::int64_t minute = t / 60 % 60;
    return std::to_string(t / 3600) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute);
}

// Both offsets are in minutes, and the difference is the person's minus the user's. 120 against 60
// gives "+1 h"; 330 against 60 gives 270, no whole number of hours, so "+270 min". A minus comes
// with the number itself, so only the plus is added.
std::string local_time_note(std::int64_t tz_offset, std::int64_t own_offset) {
    const std::int64_t d = tz_offset - own_offset;
    if (d == 0)
        return "Místní čas";
    const std::string sign = d > 0 ? "+" : "";
    if (d % 60 == 0)
        return "Místní čas, " + sign + std::to_string(d / 60) + " h";
    return "Místní čas, " + sign + std::to_string(d) + " min";
}

// Finds the domain to send with a chat or a call, from the surest source to the weakest: the
// person's own, then the one selected, then the first of the user's. 0 stands for none, when the
// user is not loaded or has no domains.
std::int64_t card_domain(const Sevo& sv, std::int64_t person) {
    if (auto d = sv.person_domain(person))
        return *d;
    if (!sv.loaded.me)
        return 0;
    const auto& domains = sv.loaded.me->domains;
    // The selected id counts only while it is among the user's domains; one left over from before
    // falls through to the first.
    if (sv.nav.selected_domain)
        for (const auto& d : domains)
            if (d.id == *sv.nav.selected_domain)
                return d.id;
    return domains.empty() ? 0 : domains.front().id;
}

// The card is the overlay, so it closes at once and does not wait for the chat to open.
void card_chat(Sevo& sv, std::int64_t person) {
    const std::int64_t domain = card_domain(sv, person);
    sv.nav.overlay.reset();
    sv.queue(net::Request::OpenDirect{person, domain});
}

void card_call(Sevo& sv, std::int64_t person, bool video) {
    const std::int64_t domain = card_domain(sv, person);
    sv.nav.overlay.reset();
    sv.queue(net::Request::CallPerson{person, domain, video ? "video" : "audio"});
}

// The address comes by reference and is used after the overlay is gone, so it must not live in the
// overlay. The click handlers pass the copy they hold.
void card_mail(Sevo& sv, const std::string& address, gui::App& app) {
    sv.nav.overlay.reset();
    sv.mail_to(address, app);
}

// Closes the card and opens the user menu instead, then asks for the user's own card, with 0 for
// the id while the user is not loaded.
void card_my_status(Sevo& sv) {
    sv.nav.overlay.reset();
    sv.top_bar.user_menu_open = true;
    sv.queue(net::Request::LoadPersonCard{sv.loaded.me ? sv.loaded.me->id : 0});
}

// Puts the card together from what is there: the overlay gives the id and a name, the loaded
// person the job, the place and the status, the fetched card the time zone. The last two may be
// missing, and then their parts are left out, so the card can be drawn before they arrive. Returns
// nothing unless a person overlay is open.
std::optional<gui::AnyElement> render_person_card(const Sevo& sv, gui::Window&,
                                                   gui::Context<Sevo>& cx) {
    const auto& overlay = sv.nav.overlay;
    const PersonSubject* shown = overlay ? overlay->as<PersonSubject>() : nullptr;
    if (!shown || overlay->kind != OverlayKind::Person)
        return std::nullopt;
    const std::int64_t id = shown->person;
    const Weak weak = cx.weak_entity();
    const net::Person* person = find_loaded_person(sv, id);
    const auto card_it = sv.loaded.person_cards.find(id);
    const net::Card* card = card_it == sv.loaded.person_cards.end() ? nullptr : &card_it->second;
    // 0 while the user is not loaded, so a person with any other id is not taken for the user.
    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    const bool own = id == me;
    const bool bot = person && person->is_bot;
    const std::optional<std::string> email = sv.person_email(id);
    const bool online = sv.is_online(id);
    const StatusKind kind = person ? status_kind(person->status) : 0;

    // The photo is the frame the status dot is placed in. The padding round the dot, in a colour
    // of its own, draws a ring that sets it off from the picture.
    auto photo = gui::div()
                     .relative_position()
                     .flex_none()
                     .size(gui::px(s(72)))
                     .child(avatar(sv, net::Who{id, shown->name}, 72))
                     .child(gui::div()
                                .absolute()
                                .right(s(1))
                                .bottom(s(1))
                                .p(s(2))
                                .rounded(9999)
                                .bg(contrast_or(0xFDFDFC, 0x000000))
                                .child(status_dot(kind, online, 14)));
    // The name the overlay was opened with serves until the person is loaded. "host" is the Czech
    // word for a guest.
    std::string name = shown->name;
    if (person)
        name = person->guest ? person->name + " (host)" : person->name;
    auto names = gui::div()
                     .flex_col()
                     .gap(s(2))
                     .flex_1()
                     .flex_basis(gui::px(0))
                     .min_w(gui::px(0))
                     // The name and the job on one line each, cut with "…": of any
                     // length they would push the card's buttons out of sight.
                     .child(gui::div()
                                .id("card-name")
                                .text_size(s(16))
                                .font_weight(600)
                                .truncate()
                                .child(gui::AnyElement(std::move(name))));
    if (person && !person->job.empty())
        names.add_child(gui::div().text_size(s(14)).truncate().child(gui::AnyElement(person->job)));
    // The status with its note, and the absence, on three lines at most each.
    names.add_child(gui::div()
                        .text_size(s(12))
                        .text_color(contrast_or(0x616061, 0xD8D8D8))
                        .line_clamp(3)
                        .child(gui::AnyElement(sv.presence_label(id))));
    // An empty line is not added at all: even without text, an element would take up the column's
    // gap.
    if (const std::string line = sv.ooo_text(id); !line.empty())
        names.add_child(gui::div().text_size(s(12)).pt(s(2)).line_clamp(3).child(gui::AnyElement(line)));

    auto root = gui::div().id("person-card").flex_col().child(
        gui::div().flex_row().items_center().gap(s(16)).child(std::move(photo)).child(
            std::move(names)));

    // There is no chatting with or calling oneself or a bot, so neither card gets the tiles.
    if (!own && !bot) {
        auto tiles = gui::div().flex_row().gap(s(4)).pt(s(12));
        // The handlers capture the id by value: the subject it was read from lies in the overlay,
        // which the click itself closes.
        tiles.add_child(person_card_action("card-chat", Icon::Chat, "Chat",
                                    on_main(weak, [id](Sevo& s2, gui::App&) { card_chat(s2, id); })));
        tiles.add_child(person_card_action(
            "card-video", Icon::Video, "Videohovor",
            on_main(weak, [id](Sevo& s2, gui::App&) { card_call(s2, id, true); })));
        tiles.add_child(person_card_action(
            "card-audio", Icon::Phone, "Hovor",
            on_main(weak, [id](Sevo& s2, gui::App&) { card_call(s2, id, false); })));
        // The tile is there only with an address known, and its handler keeps a copy, as the local
        // one ends with this drawing.
        if (email)
            tiles.add_child(person_card_action("card-email", Icon::Mail, "E-mail",
                                        on_main(weak, [address = *email](Sevo& s2, gui::App& app) {
                                            card_mail(s2, address, app);
                                        })));
        root.add_child(std::move(tiles));
    }
    if (own) {
        Item status = style::clickable("card-my-status");
        kit::ButtonStyle& o = status.shell.overrides();
        o.auto_height = false;
        o.height = gui::px(s(32));
        o.pad_left = o.pad_right = s(8);
        o.text_size = s(14);
        o.radius = s(8);
        o.border_width = 1;
        o.border_color = contrast_or(0xE6E6E4, 0xB4B4B4);
        o.background = contrast_or(0xF4F4F3, 0x121212);
        status.pointing();
        status.content.flex_row().items_center().gap(s(10));
        // The user's own row takes the status from the loaded state and presence from the
        // connection, not from the person looked up above.
        status.child(gui::AnyElement(status_dot(sv.loaded.my_status, sv.loaded.connected, 8)));
        status.child(gui::div().flex_1().child(
            gui::AnyElement(std::string(status_name(sv.loaded.my_status)))));
        status.child(views::icon(Icon::ChevRight, 0x616061, 12));
        status.on_click(on_main(weak, [](Sevo& s2, gui::App&) { card_my_status(s2); }));
        root.add_child(gui::div().pt(s(12)).child(gui::AnyElement(std::move(status))));
    }

    const bool place = person && !person->place.empty();
    const bool zone = card && card->tz_offset;
    // The heading is drawn only if at least one line will stand under it.
    if (email || place || zone) {
        root.add_child(gui::div()
                           .text_size(s(12))
                           .text_color(contrast_or(0x616061, 0xD8D8D8))
                           .pt(s(16))
                           .pb(s(8))
                           .child(gui::AnyElement("Kontaktní údaje")));
        auto details = gui::div().flex_col().gap(s(4));
        if (email) {
            Item link = style::clickable("card-mail");
            link.text_colour = contrast_or(0x5F7434, 0xFFFF00);
            link.pointing();
            link.child(person_card_detail(Icon::Mail, *email));
            link.on_click(on_main(weak, [address = *email](Sevo& s2, gui::App& app) {
                card_mail(s2, address, app);
            }));
            details.add_child(gui::AnyElement(std::move(link)));
        }
        if (place)
            details.add_child(person_card_detail(Icon::Globe, person->place));
        // The clock is read once, so the person's time and the user's offset belong to the same
        // moment. The offset is asked for that moment because summer time changes it over the
        // year.
        if (zone) {
            const std::int64_t now = now_seconds();
            const when::Offset own_offset = when::local_offset(sv.local.zone(), now);
            // Brought to minutes, the unit of tz_offset, so the two can be subtracted: 5 hours and
            // 30 minutes make 330.
            const std::int64_t own_minutes =
                std::int64_t(own_offset.hours) * 60 + std::int64_t(own_offset.minutes);
            details.add_child(person_card_detail(Icon::Clock, person_local_time(now, *card->tz_offset),
                                                 local_time_note(*card->tz_offset, own_minutes)));
        }
        root.add_child(std::move(details));
    }
    return gui::AnyElement(std::move(root));
}

} // namespace sevo_app::ui::details
