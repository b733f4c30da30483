// The cards a message carries in place of its text (call, meeting, game,
// server-defined card), its attachments and its link previews.
#include "core_base/text.hpp"
#include "sevo_app/ui/hry/games.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/chat/message.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/card_tree.hpp"
#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_core/meeting.hpp"

#include <gui/img.hpp>
#include <gui/text_element.hpp>

#include <charconv>
#include <cstdio>

namespace sevo_app::ui::chat {

using style::c;
using style::s;
using views::Icon;

namespace {

// An attachment's size with its kilobytes exact ("1.5 kB").
std::string attachment_size(std::uint64_t bytes) {
    return core_base::text::size_text(
        bytes, {.kilobytes = core_base::text::SizeTextOptions::Kilobytes::Exact});
}

constexpr std::uint32_t kGreen = 0x5F7434, kRed = 0xA44B35, kMuted = 0x616061;

// Returns the Div and not a finished element, so callers can go on to give it an id or let it
// shrink and truncate.
gui::Div line(std::string text, float size, std::uint32_t colour) {
    return gui::div().text_size(s(size)).text_color(c(colour)).child(
        gui::AnyElement(std::move(text)));
}

gui::Div title(std::string text, float size) {
    return gui::div()
        .text_size(s(size))
        .font_weight(600)
        .text_color(c(0x1D1C1D))
        .child(gui::AnyElement(std::move(text)));
}

// Takes the state as the text it arrives in. The call card asks this for the border, the list of
// people and the join button, so that the three agree on whether the call is over.
bool past(const std::string& state) {
    return net::call_over(net::call_state(state));
}

// The white card of a meeting or a game, and its header row.
gui::Div white_card(float padding) {
    return gui::div()
        .flex_col()
        .gap(s(8))
        .p(s(padding))
        .rounded(s(12))
        .border(1)
        .border_color(c(0xE6E6E4))
        .bg(c(0xFFFFFF));
}

// The title takes the width the icon leaves, so a long one is confined to the row.
gui::Div card_header(Icon icon, std::uint32_t colour, const std::string& text) {
    return gui::div()
        .flex_row()
        .gap(s(8))
        .items_center()
        .child(views::icon(icon, colour, 18))
        .child(title(text, 16).flex_1());
}

} // namespace

// ---- call card ----

CallLook call_look(const net::CallTile& call) {
    // Both the kind and the state pick the wording. Only a live or finished call is worded
    // differently for a meeting; while ringing, the sole distinction is audio or not, so a ringing
    // meeting reads "Videohovor".
    const net::CallKind kind = net::call_kind(call.kind);
    const bool meeting = kind == net::CallKind::Meeting;
    switch (net::call_state(call.state)) {
    case net::CallState::Live: return {meeting ? "Schůzka probíhá" : "Hovor probíhá", kGreen};
    case net::CallState::Ringing:
        return {kind == net::CallKind::Audio ? "Hovor" : "Videohovor", kGreen};
    case net::CallState::Missed: return {"Zmeškaný hovor", kRed};
    case net::CallState::Declined: return {"Hovor odmítnut", kMuted};
    // Ended and a state that is not recognised leave the switch together and get the finished
    // wording below.
    case net::CallState::Ended:
    case net::CallState::Other: break;
    }
    return {meeting ? "Schůzka skončila" : "Hovor skončil", kMuted};
}

// The second line follows the state: the start time while live, the caller's name while ringing,
// the time of the attempt when missed or declined, and the length once finished.
std::string call_subtitle(const net::CallTile& call, when::Zone zone) {
    switch (net::call_state(call.state)) {
    case net::CallState::Live: return "od " + when::time_text(zone, call.started_at);
    case net::CallState::Ringing: return call.started_by.name + " volá";
    case net::CallState::Missed:
    case net::CallState::Declined: return when::time_text(zone, call.started_at);
    case net::CallState::Ended:
    case net::CallState::Other: break;
    }
    // A call with no recorded end counts as length 0. With a start of 1000 and an end of 1090,
    // duration() gets 90.
    return when::duration(call.ended_at ? *call.ended_at - call.started_at : 0);
}

// The url test is also what lets call_card dereference the link when it builds the button, so the
// two have to stay together.
bool call_joinable(const net::CallTile& call) {
    return call.url && !past(call.state);
}

gui::AnyElement call_card(const Sevo& sv, const net::CallTile& call, gui::Context<Sevo>& cx) {
    const CallLook look = call_look(call);
    const Icon icon = net::call_kind(call.kind) == net::CallKind::Audio ? Icon::Phone : Icon::Video;
    const std::string subtitle = call_subtitle(call, sv.local.zone());
    const bool join = call_joinable(call);
    // The compact layout shortens a call to one line only when there is nothing to press. One that
    // can still be joined falls through to the full card, because the one-line form has no button.
    if (sv.local.compact && !join)
        return gui::div()
            .flex_row()
            .gap(s(6))
            .items_center()
            .child(views::icon(icon, look.colour, 14))
            .child(title(look.title, 14))
            .child(line(subtitle, 12, kMuted));

    auto card = gui::div()
                    .flex_row()
                    .gap(s(12))
                    .items_center()
                    .max_w(s(440))
                    .py(s(10))
                    .px_(s(16))
                    .rounded(s(12))
                    .bg(c(0xFDFDFC))
                    .border(1)
                    .border_color(c(past(call.state) ? 0xE6E6E4 : 0x8C8C89))
                    .child(gui::div()
                               .size(s(36))
                               .flex_none()
                               .rounded(s(999))
                               .bg(style::fade(look.colour, 0.12f))
                               .flex()
                               .items_center()
                               .justify_center()
                               .child(views::icon(icon, look.colour, 17)))
                    .child(gui::div()
                               .flex_col()
                               .child(title(look.title, 14))
                               .child(line(subtitle, 12, kMuted)));
    // A finished call shows who had joined, and one still under way shows who is in it now.
    const auto& people = past(call.state) ? call.joined : call.here;
    std::vector<std::string> names;
    // At most four names are passed on. With six people the last two are left out, and nothing on
    // the card counts them.
    for (std::size_t i = 0; i < people.size() && i < 4; ++i)
        names.push_back(people[i].name);
    auto faces = gui::div().flex_row();
    for (auto& face : views::call_card_faces(names))
        faces.add_child(std::move(face));
    card.add_child(std::move(faces));
    if (join) {
        auto weak = cx.weak_entity();
        // Worded and started as the call's card in the conversation is: the
        // same call joins the same way from either, and an audio call does
        // not turn the camera on.
        const bool video = net::call_kind(call.kind) != net::CallKind::Audio;
        // The handler outlives this render, so the link, the id and the video flag are copied into
        // it and the view is held weakly. It opens the prejoin step instead of entering the call
        // directly.
        card.add_child(style::primary_button("tile-join", "Připojit se")
                           .icon(std::string(views::icon_name(Icon::Video)))
                           .on_click([weak, link = *call.url, video, id = call.id](gui::Window&, gui::App& app) {
                               (void)weak.update(app, [&](Sevo& sv2, gui::Context<Sevo>& c2) {
                                   incall::show_prejoin(sv2, link, video, id, false, 0, c2);
                               });
                           }));
    }
    return card;
}

// ---- meeting card ----

std::optional<std::string> repeat_text(const std::string& rule) {
    using R = sevo_core::meeting::Repeat;
    const auto repeat = R::parse(rule);
    if (!repeat)
        return std::nullopt;
    switch (repeat->rule) {
    case R::Daily:
        return "Denně";
    case R::Weekdays:
        return "Každý pracovní den";
    case R::Weekly:
        return "Týdně";
    case R::Monthly:
        return "Měsíčně";
    default:
        return std::nullopt;
    }
}

// Built from the top down, with the facts that hold for any meeting first. A cancelled meeting
// ends the card early, so anything added below that return is not shown for it.
gui::AnyElement meeting_card(const Sevo& sv, const net::Msg& m, const net::MeetingCard& meeting,
                              gui::Context<Sevo>& cx) {
    auto card =
        white_card(16)
            .max_w(s(460))
            .child(card_header(Icon::Calendar, meeting.cancelled ? kMuted : kGreen, meeting.title))
            .child(line(ui::meeting_time_text(sv.local.zone(), meeting.start, meeting.end,
                                                 meeting.all_day),
                        12, kMuted));
    // The organiser is named only on other people's meetings. The same test further down leaves
    // the answer buttons out for one's own.
    if (!meeting.mine)
        card.add_child(line("Pořadatel " + meeting.organizer.name, 12, kMuted));
    if (auto repeat = repeat_text(meeting.repeat))
        card.add_child(gui::div()
                           .flex_row()
                           .gap(s(6))
                           .items_center()
                           .child(views::icon(Icon::Repeat, kMuted, 12))
                           .child(line(*repeat, 12, kMuted)));
    // The title, time and repeat lines stay so the reader can see which meeting was called off.
    // Joining, answering and the tally are all skipped.
    if (meeting.cancelled) {
        card.add_child(line("Zrušeno", 12, kRed));
        return card;
    }
    auto answers = gui::div().flex_row().gap(s(6)).items_center();
    // No link is used here, unlike on the call card: the button queues a request with the
    // meeting's id. The id is copied out because the card data is only borrowed for this render.
    if (meeting.online) {
        auto weak = cx.weak_entity();
        const std::int64_t id = meeting.id;
        answers.add_child(style::primary_button("card-join", "Připojit se")
                              .on_click([weak, id](gui::Window&, gui::App& app) {
                                  (void)weak.update(app, [id](Sevo& sv2, gui::Context<Sevo>& c2) {
                                      sv2.queue(net::Request::JoinMeeting{id});
                                      c2.notify();
                                  });
                              }));
    }
    // The key carries the message id and not the meeting id, so the same meeting shown in two
    // messages has distinct answer controls.
    if (!meeting.mine)
        answers.add_child(
            meeting::render_rsvp(meeting.id, meeting.answer, "card-" + std::to_string(m.id), nullptr,
                                cx.weak_entity()));
    // The counts are written out even when zero, so the line keeps its shape. A tally of 3
    // accepted, 1 tentative, 0 declined and 2 unanswered reads "Přijali 3, nezávazně 1, odmítli 0,
    // bez odpovědi 2".
    const auto& t = meeting.tally;
    answers.add_child(line("Přijali " + std::to_string(t.accepted) + ", nezávazně " +
                               std::to_string(t.tentative) + ", odmítli " +
                               std::to_string(t.declined) + ", bez odpovědi " +
                               std::to_string(t.none),
                           12, kMuted)
                          .id("card-tally"));
    card.add_child(std::move(answers));
    return card;
}

// ---- game card ----

std::string game_status(const net::GameCard& game) {
    switch (net::game_status(game.status)) {
    case net::GameStatus::Declined: return "Odmítnuto";
    case net::GameStatus::Invited:
        return game.seat == 2 ? game.host.name + " vás zve" : "Čeká se na " + game.guest.name;
    case net::GameStatus::Playing: return "Hraje se";
    case net::GameStatus::Other: break;
    }
    return "Skončila";
}

gui::AnyElement game_card(const net::GameCard& game, gui::Context<Sevo>& cx) {
    auto card = white_card(14)
                    .w(s(300))
                    // A space chat's bubble can be narrower than the card and a
                    // post narrows with the window: the card narrows with them
                    // rather than run over the rows beside it.
                    .max_w(gui::relative(1))
                    .child(card_header(Icon::Gamepad, kGreen, game.title))
                    .child(line(game.host.name + " a " + game.guest.name, 12, kMuted))
                    .child(line(game_status(game), 12, 0x1D1C1D).id("game-status"));
    // Someone without a seat only looks on: the card ends here with its title, players and status,
    // and no buttons.
    if (!game.seat)
        return card;
    auto weak = cx.weak_entity();
    // Makes a handler for either answer, so that accepting and declining differ only in the flag
    // they queue. The inner lambda copies the handle and the id, as both this factory and the game
    // reference are gone by the time of a click.
    auto answer = [weak, id = game.id](bool accept) {
        return [weak, id, accept](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& c2) {
                sv.queue(net::Request::AnswerGame{id, accept});
                c2.notify();
            });
        };
    };
    // Copies the whole game card, because open_game needs all of it and the reference does not
    // last until the click.
    auto open = [weak, game](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>&) { hry::open_game(sv, game); });
    };
    auto buttons = gui::div().flex_row().gap(s(6));
    const net::GameStatus status = net::game_status(game.status);
    const bool invited = status == net::GameStatus::Invited;
    // The host, in seat 1, may open the game while the invitation is pending. The guest gets
    // accept and decline instead, and sees the open button once the status is playing. In any
    // other status the row of buttons stays empty.
    if (status == net::GameStatus::Playing || (invited && game.seat == 1)) {
        buttons.add_child(style::secondary_button("game-open").label("Otevřít").on_click(open));
    } else if (invited && game.seat == 2) {
        buttons.add_child(style::primary_button("game-accept", "Hrát").on_click(answer(true)));
        buttons.add_child(
            style::secondary_button("game-decline").label("Odmítnout").on_click(answer(false)));
    }
    card.add_child(std::move(buttons));
    return card;
}

// ---- server-defined card ----

gui::AnyElement screen_card(const Sevo& sv, const net::Msg& m, const net::Screen& screen,
                             gui::Context<Sevo>& cx) {
    // The message id makes the prefix for the card's state. In message 42 a field named "note" is
    // kept under "m42/note", so typed text and open sections stay with their own message when
    // several cards are on screen.
    auto column = gui::div()
                      .flex_col()
                      .gap(s(12))
                      .p(s(16))
                      .font_family(".SystemUIFont")
                      .text_size(s(14))
                      .child(views::render_card(sv, screen, "m" + std::to_string(m.id), cx));
    // Problems are listed below the card and do not replace it, so whatever part of the screen
    // could be drawn is still there to use.
    for (const auto& problem : screen.problems)
        column.add_child(ui::notice_box("Not shown", problem));
    return gui::div().max_w(s(720)).mb(s(4)).child(std::move(column));
}

// ---- attachments ----

gui::AnyElement attachment(const Sevo& sv, const net::File& file, gui::Context<Sevo>& cx) {
    // Draws a file in one of two ways: as a picture when the name can be previewed and its image
    // is at hand, otherwise as a chip with an icon, the name and the size.
    const bool picture = net::previewable_file(file.name);
    // A negative size is taken as 0 before the cast. Cast directly, -1 would become the largest
    // 64-bit number and be shown as an enormous size.
    const std::uint64_t bytes = file.bytes < 0 ? 0 : std::uint64_t(file.bytes);
    auto weak = cx.weak_entity();
    const std::int64_t id = file.id;
    if (picture) {
        // This only looks in the cache and starts no download. A missing entry or one holding no
        // image falls through to the chip, and a later render shows the picture once the cache has
        // it.
        auto it = sv.pictures.image_cache.find(net::file_preview_url(sv.session.server, file.id));
        if (it != sv.pictures.image_cache.end() && it->second) {
            auto shot = gui::div()
                            .id(gui::ElementId("shot", id))
                            .cursor_pointer()
                            .child(gui::img(it->second).max_w(s(420)).max_h(s(300)))
                            .on_click([weak, id](const gui::ClickEvent&, gui::Window&,
                                                 gui::App& app) {
                                (void)weak.update(app, [&](Sevo& sv2, gui::Context<Sevo>& c2) {
                                    // A click on the picture goes to the conversation's files at
                                    // this one, while a click on the chip below queues a request
                                    // to open the file itself.
                                    sv2.conversation_files(id);
                                    c2.notify();
                                });
                            });
            // Only the picture sits in the element with the click handler and the file menu. The
            // caption and its link button are outside it, so a click on the caption does not act
            // as one on the picture.
            return gui::div()
                .flex_col()
                .child(with_file_menu(std::move(shot), FileRef::of(file.name, id, 1, cx)))
                .child(gui::div()
                           .flex_row()
                           .gap(s(4))
                           .items_center()
                           .child(line(file.name + ", " + attachment_size(bytes), 12, kMuted)
                                      .flex_shrink()
                                      .min_w(gui::px(0))
                                      .truncate())
                           .child(gui::div().flex_none().child(
                               gui::AnyElement(file_link_button(id, weak)))));
        }
    }
    // Also the form a picture takes until its image is cached. The icon and the kind passed to the
    // file menu still follow the name, so a picture is treated as one in either form.
    auto chip = gui::div()
                    .id(gui::ElementId("file", id))
                    .flex_row()
                    .gap(s(8))
                    .items_center()
                    .py(s(6))
                    .px_(s(10))
                    .bg(c(0xF4F4F3))
                    .border(1)
                    .border_color(c(0xE6E6E4))
                    .rounded(s(8))
                    .cursor_pointer()
                    .child(views::icon(picture ? Icon::Image : Icon::File, kMuted, 14))
                    // A name of any length is cut with "…": the size and the link stay.
                    .child(line(file.name, 14, 0x1D1C1D).flex_shrink().min_w(gui::px(0)).truncate())
                    .child(line(attachment_size(bytes), 12, kMuted).flex_none())
                    .child(gui::div().flex_none().child(gui::AnyElement(file_link_button(id, weak))))
                    .on_click([weak, id, name = file.name](const gui::ClickEvent&, gui::Window&,
                                                           gui::App& app) {
                        (void)weak.update(app, [&](Sevo& sv2, gui::Context<Sevo>& c2) {
                            sv2.queue(net::Request::OpenFile{id, name});
                            c2.notify();
                        });
                    });
    return with_file_menu(std::move(chip), FileRef::of(file.name, id, picture ? 1 : 0, cx));
}

// ---- link previews ----

gui::AnyElement link_preview(const net::Msg& m, const net::Link& link, gui::Context<Sevo>& cx) {
    // The title is drawn in every case, while the site and the blurb are left out when empty so
    // that they leave no blank line or gap.
    auto weak = cx.weak_entity();
    auto card = gui::div()
                    .id(gui::ElementId("card", m.id * 8))
                    .flex_col()
                    .gap(s(2))
                    .max_w(s(460))
                    .bg(c(0xF4F4F3))
                    .border_l(2)
                    .border_color(c(0xE6E6E4))
                    .py(s(4))
                    .px_(s(10))
                    .cursor_pointer();
    if (!link.site.empty())
        card.add_child(line(link.site, 12, kMuted));
    card.add_child(line(link.title, 14, kGreen));
    if (!link.blurb.empty())
        card.add_child(line(link.blurb, 12, kMuted));
    // The address is copied into the handler, which passes it to open_call_link, so opening it is
    // decided there and not on this card.
    return std::move(card).on_click(
        [weak, url = link.url](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)weak.update(
                app, [&](Sevo& sv, gui::Context<Sevo>& cx) { incall::open_call_link(sv, url, cx); });
        });
}

} // namespace sevo_app::ui::chat
