// The main window against a team server whose every text is as long as a
// peer can make it: names, topics, titles, notes and bodies of 100,000
// characters, a message line of 1 MiB without a space, emoji sequences,
// 2,000 reactions on one message, 2,000 members and a chat page of 100,000
// posts. Every place, panel, dialog, pop-out and toast is opened, and each
// frame is checked: no text it draws leaves its element's box, and the
// frame takes a bounded amount of work.
#include "main_window_harness.hpp"

#include "sevo_app/hlaseni/dialog.hpp"
#include "sevo_app/ui/ankety/poll_card.hpp"
#include "sevo_app/ui/channel/space_page.hpp"
#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/search/search.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/topbar/user_menu.hpp"
#include "sevo_app/ui/popout/popout.hpp"
#include "sevo_app/ui/toast/toast.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using main_window_harness::SignedIn;
using namespace sevo_app::ui;
namespace net = sevo_app::net;

// `unit` repeated to `chars` characters (counted as UTF-8 code points).
std::string repeated(std::string_view unit, std::size_t chars) {
    // Counts the bytes that begin a code point. UTF-8 continuation bytes have the form 10xxxxxx,
    // so masking with 0xC0 gives 0x80 for them and they are left out: "Tým" is four bytes but
    // counts three.
    std::size_t per = 0;
    for (unsigned char ch : unit)
        per += (ch & 0xC0) != 0x80;
    // The unit must hold at least one code point, since its count divides here and steps the loop
    // below. The reserve covers one copy more than the whole quotient, which is enough for the
    // rounding up, so a long text grows without moving.
    std::string out;
    out.reserve(unit.size() * (chars / per + 1));
    // Whole units only, so the result may run past `chars` by less than one unit and no character
    // is cut in the middle. "Na cestách " has 11 characters: 9,091 copies make 100,001 for a wish
    // of 100,000.
    for (std::size_t n = 0; n < chars; n += per)
        out += unit;
    return out;
}

// Counted in code points. The family below is seven of them, four people and three joiners, so
// repeated(kFamily, kLong / 7) asks for 14,285 code points and gets 2,041 families, 14,287 code
// points in about 51 kB.
constexpr std::size_t kLong = 100'000;
// A family: four people joined by zero-width joiners, one character on screen.
const std::string kFamily = "👩‍👩‍👧‍👦";
// The length holds for the unit's repeats alone. A suffix such as ".pdf" or "@example.com" is
// added by the caller, so the whole is a little longer.
std::string long_text(std::string_view unit) {
    return repeated(unit, kLong);
}

// A frame of any view lays out and paints this much at most: a view that
// drew every one of 2,000 reactions, members or posts would take many
// times more.
constexpr std::size_t kMostNodes = 4'000, kMostPrimitives = 4'000;

// The ids the server gave out while it was seeded, kept so that the tests can open each place by
// id and wait for that very one. An id is 0 until seed() sets it.
struct World {
    std::int64_t domain = 0, team = 0, channel = 0, peer = 0, emoji_peer = 0, reactor = 0;
    std::int64_t chat = 0, emoji_chat = 0, group = 0, reactions = 0, crowd = 0, page = 0;
    std::int64_t post = 0, own_post = 0, line_message = 0, reacted = 0, meeting = 0;
    std::string drive_file;
};

// Fills the server through its own calls, in the order the ids need: the domain before its people
// and teams, a team before its channels, a channel before its posts and tabs. It must run before
// the program asks for its data anew, which Oversized sees to.
World seed(test_team::TeamServer& server) {
    World w;
    const std::int64_t me = server.options().account.id;
    w.domain = server.add_domain(long_text("Firma"));
    w.peer = server.add_person(w.domain, long_text("Ondřej"), "busy", long_text("Na cestách "));
    // A second kind of long name: here a line can break only between families, and a cut inside
    // one would change what is drawn. The status note is made the same way.
    w.emoji_peer = server.add_person(w.domain, repeated(kFamily, kLong / 7), "away",
                                     repeated(kFamily, kLong / 7));
    // An address without a space before or after its "@", so that the person card meets a single
    // word of over 100,000 characters.
    server.set_card(w.peer, long_text("ondrej") + "@example.com", 120);
    w.team = server.add_team(w.domain, long_text("Tým"));
    server.set_role(w.team, w.peer, "member");
    server.set_role(w.team, w.emoji_peer, "guest");
    w.channel = server.add_channel(w.team, long_text("Kanál"), long_text("Téma "));
    // 1,048,576 letters with no place to break between words. The same string serves as the post's
    // body here and as the last message of a chat further down.
    const std::string line(1 << 20, 'x');
    w.post = server.add_post(w.channel, w.peer, line, long_text("Nadpis"));
    server.add_reply(w.post, w.emoji_peer, repeated(kFamily, kLong / 7));
    server.add_reply(w.post, w.peer, long_text("Odpověď "));
    server.add_poll(w.channel, w.peer, long_text("Otázka"),
                    {long_text("Možnost"), long_text("Volba "), repeated(kFamily, kLong / 7)});
    // The signed-in account's own post has a short body, so that what hangs on it is what is long:
    // a file's name and a reaction. It is the pinned one too.
    w.own_post = server.add_post(w.channel, me, "Můj příspěvek", "Můj");
    // Files, pins and reactions belong to a message, so they go to head_of() the post, while
    // replies take the post's id itself.
    server.add_file(server.head_of(w.own_post), long_text("soubor") + ".pdf", 184320,
                    "application/pdf");
    server.pin(server.head_of(w.own_post), w.peer);
    // The note is the first tab added to the channel; the first test opens it as tab 3 and the
    // second test edits whichever tab comes first.
    server.add_tab(w.channel, "note", long_text("Poznámky"), {}, long_text("Poznámka "));
    server.add_tab(w.channel, "web", long_text("Odkaz"), "https://example.com/" + long_text("a"));
    server.add_hook(w.channel, long_text("Háček"), "token");
    server.react_as(w.peer, server.head_of(w.own_post), long_text("Reakce"));

    // The 1 MiB line last in its chat, where the chat opens.
    w.chat = server.add_chat(w.domain, {w.peer});
    server.add_chat_message(w.chat, w.peer, long_text("Ahoj "));
    w.line_message = server.add_chat_message(w.chat, w.peer, line);
    w.emoji_chat = server.add_chat(w.domain, {w.emoji_peer});
    server.add_chat_message(w.emoji_chat, w.emoji_peer, repeated(kFamily, kLong / 7));

    // 2,000 distinct reactions of one peer on one message, in a chat of a
    // short name: each reaction's entry in the feed names its chat.
    w.reactor = server.add_person(w.domain, "Petr Svoboda");
    w.reactions = server.add_chat(w.domain, {w.reactor, w.peer}, "Reakce");
    w.reacted = server.add_chat_message(w.reactions, me, "Kdo přijde?");
    const char* const faces[] = {"😀", "😃", "😄", "😁", "😆", "😅", "🤣", "😂", "🙂", "🙃",
                                 "😉", "😊", "😇", "🥰", "😍", "🤩", "😘", "😗", "😚", "😙",
                                 "😋", "😛", "😜", "🤪", "😝", "🤑", "🤗", "🤭", "🤫", "🤔",
                                 "🤐", "🤨", "😐", "😑", "😶", "😏", "😒", "🙄", "😬", "🤥",
                                 "😌", "😔", "😪", "🤤", "😴"};
    // The pair of faces is i written in base 45, so pairs stay distinct up to 45 * 45 = 2,025. For
    // i = 46 both indexes are 1; for the last, i = 1999, they are 19 and 44. With fewer faces,
    // such as 44, the pairs would begin to repeat at 1,936.
    for (int i = 0; i < 2000; ++i)
        server.react_as(w.reactor, w.reacted, std::string(faces[i % 45]) + faces[i / 45 % 45]);
    // One more reaction from the other member, 14,287 code points long, so the row holds both very
    // many reactions and one very wide one.
    server.react_as(w.peer, w.reacted, repeated(kFamily, kLong / 7));

    w.group = server.add_chat(w.domain, {w.peer, w.emoji_peer}, long_text("Skupina"));
    server.add_chat_message(w.group, w.peer, long_text("Ahoj "));
    // Each opens its own entry, with its author's name and time above it.
    server.add_chat_message(w.group, w.emoji_peer, repeated(kFamily, 7));
    server.add_chat_message(w.group, w.peer, "Ahoj");

    // 2,000 members of a channel of their own, and a chat page of 100,000
    // posts.
    w.crowd = server.add_channel(w.team, "Všichni");
    // The number makes each name distinct and the eight copies of "Novák" give it 40 characters
    // more. The people join the domain as well as the channel, so lists of the domain's people are
    // as crowded, which the planned meeting's search for "Člen" relies on.
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t p =
            server.add_person(w.domain, "Člen " + std::to_string(i) + " " + repeated("Novák", 40));
        server.add_member(w.crowd, p);
    }

    // A chat whose page holds 100,000 posts in one answer.
    w.page = server.add_chat(w.domain, {w.reactor}, "Sto tisíc");
    const std::int64_t page_thread = server.chat_thread(w.page);
    // The answer is written out by hand as JSON, in the shape the program reads from this address.
    // "more" is false, so it claims to be the whole conversation and nothing is left to be fetched
    // in further pages.
    std::string page = "{\"space\":" + std::to_string(w.page) + ",\"more\":false,\"seen_by\":[],"
                       "\"thread\":" + std::to_string(page_thread) + ",\"draft\":\"\",\"messages\":[";
    // Ids and times both run from 1,000,000 to 1,099,999, so the posts are unique and in order of
    // time. The comma goes before each post but the first, and the body is the post's index.
    for (int i = 0; i < 100'000; ++i)
        page += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(1'000'000 + i) +
                ",\"author\":{\"id\":" + std::to_string(w.reactor) +
                ",\"name\":\"P\"},\"body\":\"" + std::to_string(i) + "\",\"at\":" +
                std::to_string(1'000'000 + i) + ",\"deleted\":false}";
    page += "]}";
    // The handler keeps its own copy of the text, as the local string is gone once seed() returns
    // while requests come later. The first test accepts either the loaded page or an error message
    // for it, and checks the frame in both cases.
    server.http().on("GET", "/api/spaces/" + std::to_string(w.page) + "/chat",
                     [page](const test_peer::Request&) { return test_peer::Response::json(200, page); });

    // The meeting runs from one hour to two hours after the seeding, by the real clock, so it lies
    // ahead whenever the test is run.
    const std::int64_t now = std::int64_t(std::time(nullptr));
    w.meeting = server.invite_as(w.peer, long_text("Porada"), now + 3600, now + 7200);
    server.add_call(w.chat, w.peer, "audio", "in", "missed", 0);
    server.add_call(w.channel, w.peer, "meeting", "out", "answered", 600);
    // The activity names its place, title and excerpt by itself, so these long texts reach the
    // feed apart from the names given to the channel and the post.
    test_team::ActivityItem mention;
    mention.kind = "mention";
    mention.who = w.peer;
    mention.thread = w.post;
    mention.space_name = long_text("Prostor");
    mention.title = long_text("Titulek");
    mention.excerpt = long_text("Výňatek");
    server.add_activity(mention);
    // A copy of the mention, so it keeps the long place, title and excerpt and differs only in its
    // kind and in the long name for the kind of call.
    test_team::ActivityItem call = mention;
    call.kind = "call";
    call.call_kind = long_text("hovor");
    server.add_activity(call);
    server.add_inbox_row(w.post, "mentioned");
    server.add_game_kind("hra", long_text("Hra"));
    server.set_agenda_state("trouble", long_text("Porucha "));
    server.add_booking_kind("uvod", long_text("Schůzka"), 30);
    server.add_staff(w.peer, long_text("Kolega"));
    // One folder and one file in the user's own drive: the drive dialogs of the second test wait
    // until own_item() finds both.
    server.add_drive_folder("me", "", long_text("Složka"));
    w.drive_file = server.add_drive_file("me", "", long_text("Dokument") + ".txt", "obsah");
    server.add_drive_file(std::to_string(w.channel), "", long_text("Sdílený") + ".txt", "obsah");
    // A second long-named team, so that the domain has two such names one after the other where
    // its teams are listed.
    server.add_team(w.domain, long_text("Druhý"));
    return w;
}

// The base signs in and brings up the server and the window, so they are ready when this
// constructor's body seeds the world. Each test makes its own, as walking leaves overlays, panes
// and calls changed.
struct Oversized : SignedIn {
    World world;
    Oversized() : SignedIn("[]") {
        // Seeded with the realtime socket down: the program hears of none
        // of it as news, and takes it all in from its answers.
        server.drop_live(true);
        // The live connection must be down before this and may come back only after it. With it
        // up, thousands of additions would arrive one by one as news, with their toasts and
        // reloads, and the walk would start from a state that depends on timing.
        world = seed(server);
        server.allow_live();
        main->window().set_inspecting(true);
        main->window().set_recording(true);
        // The account's data read at sign-in is from before the seeding, so it is asked for again.
        entity().update(t.app(),
                        [](Sevo& s, gui::Context<Sevo>&) { s.queue(net::Request::LoadMe{}); });
        // The wait is for the second request to this address, as one made before the seeding knows
        // nothing of the new domain. The check after it waits until the answer has been taken into
        // the state, which comes later than the request.
        wait_for("/api/me", "GET", 2);
        EXPECT_TRUE(shows([&] { return s().loaded.me && !s().loaded.me->domains.empty(); },
                          "the oversized domain"));
    }
    // Draws the window and fails for each text that leaves its box and for
    // a frame that took more work than a view needs.
    void expect_bounded(gui::TestWindow& w, const std::string& where) {
        // Set here for every window, not just for the main one: the stage, the pop-outs and the
        // toast are opened by the program and come with only inspecting switched on. It has to
        // precede the draw, whose record is read below.
        w.window().set_recording(true);
        w.draw();
        const gui::DrawnFrame& f = w.window().drawn();
        const auto out = gui::texts_outside_boxes(f);
        // At most eight texts are described, so that one broken view with very many does not bury
        // the others. With 11 outside, eight are listed and the next line says 3 more. The
        // failures are not fatal, so the limits below and the later steps are still checked.
        for (std::size_t i = 0; i < out.size() && i < 8; ++i)
            ADD_FAILURE() << where << ": " << gui::describe(out[i]);
        if (out.size() > 8)
            ADD_FAILURE() << where << ": " << out.size() - 8 << " more texts outside their boxes";
        EXPECT_LE(f.layout_nodes, kMostNodes) << where << ": layout nodes";
        EXPECT_LE(f.primitives, kMostPrimitives) << where << ": primitives";
    }
    // A step of the walk: what it does on the main entity, and what shows
    // that the answers it asked for came.
    struct Step {
        // Goes into the failure messages, which are the only sign of where in a long walk a frame
        // went wrong.
        std::string name;
        // Runs inside an update of the main entity, so it may change the state freely but must not
        // wait for an answer; the waiting is the part of `ready`.
        std::function<void(Sevo&, gui::Context<Sevo>&, gui::Window&)> open;
        // A step that leaves this out passes on the first frame drawn. That suits one that only
        // changes what is shown; one that asks the server for something should name what arrives,
        // or the frame checked may be that of an empty view.
        std::function<bool(const Sevo&)> ready = [](const Sevo&) { return true; };
    };
    // The steps share one window and one state, so each begins where the one before it ended. A
    // step that needs an overlay, panel or call gone must clear it itself, and a step may use data
    // that an earlier one waited for. Adding or moving a step can therefore change what later ones
    // show.
    void walk(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            // The notify is needed because most steps write into the state directly, which by
            // itself does not tell the view to draw again.
            entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
                step.open(s, cx, main->window());
                cx.notify();
            });
            t.run_until_parked();
            const bool came = t.run_until(
                [&] {
                    // Each try draws first and then asks, so a step is judged ready only after a
                    // frame has been made of the state as it stands, including the half-loaded
                    // ones on the way.
                    main->draw();
                    // The wait ends after 90 seconds or when the test's own time is up, whichever
                    // is sooner: with 40 seconds left it waits 40. The type is spelled out because
                    // the two durations differ and std::min takes two of one type.
                    return step.ready(s());
                },
                std::min<std::chrono::milliseconds>(test_peer::time_left(), std::chrono::seconds(90)));
            // A missing answer is reported and the walk goes on, so the frame is still checked.
            // Parking once more lets work started by the last draw finish before that.
            EXPECT_TRUE(came) << step.name << ": what it asked for never came";
            t.run_until_parked();
            expect_bounded(*main, step.name);
        }
    }
};

// True once the conversation shown is that of `space` and its content has come, as a chat or as a
// channel's feed. The id alone would not do, as it can match while there is nothing to show yet.
bool page_of(const Sevo& s, std::int64_t space) {
    const auto& sc = s.nav.space_conversation;
    return sc && sc->space == space && (sc->chat || sc->feed);
}

// Setting the pane only says what to show; the reload asks for its data. The pane is set first, so
// the state already points at the new place when the answer is taken in.
void go(Sevo& s, Pane pane) {
    s.nav.pane = pane;
    s.reload_pane(pane);
}

// Walks the places of the main pane: the rail's places, the search, the channel with its tabs, the
// chats and the team's pages. The steps hold `w` by reference into `h`, which outlives them.
TEST(OversizedWorld, EveryPlaceKeepsItsTextsInTheirBoxes) {
    Oversized h;
    const World& w = h.world;
    using Step = Oversized::Step;
    std::vector<Step> steps = {
        {"the start", [](Sevo&, auto&, auto&) {}},
        {"the activity", [](Sevo& s, auto& cx, auto&) { s.open_place(0, cx); },
         [](const Sevo& s) { return !s.loaded.activity.items.empty(); }},
        {"the chats", [](Sevo& s, auto& cx, auto&) { s.open_place(1, cx); }},
        {"the teams", [](Sevo& s, auto& cx, auto&) { s.open_place(2, cx); }},
        {"the calendar", [](Sevo& s, auto& cx, auto&) { s.open_place(4, cx); },
         [](const Sevo& s) { return !s.loaded.meetings.empty(); }},
        {"the calendar's day", [](Sevo& s, auto&, auto&) { s.local.calendar_view = CalendarView::Day; }},
        {"the calendar's month",
         [](Sevo& s, auto&, auto&) { s.local.calendar_view = CalendarView::Month; }},
        {"the calls", [](Sevo& s, auto& cx, auto&) { s.open_place(5, cx); },
         [](const Sevo& s) { return !s.loaded.calls_list.empty(); }},
        {"the files", [](Sevo& s, auto& cx, auto&) { s.open_place(6, cx); },
         [](const Sevo& s) { return s.loaded.drive_home.has_value(); }},
        {"the own files", [](Sevo& s, auto&, auto&) { files::choose_section(s, 1); },
         [](const Sevo& s) { return s.drive.drive_lists.count("me") > 0; }},
        {"the libraries", [](Sevo& s, auto&, auto&) { files::choose_section(s, 2); }},
        {"the inbox", [](Sevo& s, auto&, auto&) { go(s, {PaneKind::Inbox, 0}); },
         [](const Sevo& s) { return !s.loaded.inbox.empty(); }},
        {"the saved", [](Sevo& s, auto&, auto&) { go(s, {PaneKind::Saved, 0}); }},

        {"the channel", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.channel}); },
         [&](const Sevo& s) { return page_of(s, w.channel); }},
        {"the channel's files",
         [&](Sevo& s, auto&, gui::Window& win) {
             // The second argument is the tab's index: 1 for files here, 2 for pins and 3 for the
             // note in the steps that follow. They count on the channel opened by the step before.
             channel::choose_space_tab(s, 1, s.loaded.tabs[w.channel], &win, s.app());
         }},
        {"the channel's pins",
         [&](Sevo& s, auto&, gui::Window& win) {
             channel::choose_space_tab(s, 2, s.loaded.tabs[w.channel], &win, s.app());
         },
         [&](const Sevo& s) { return s.loaded.pinned.count(w.channel) > 0; }},
        {"the channel's notes",
         [&](Sevo& s, auto&, gui::Window& win) {
             channel::choose_space_tab(s, 3, s.loaded.tabs[w.channel], &win, s.app());
         }},
        {"the thread",
         [&](Sevo& s, auto&, gui::Window& win) {
             // Goes back from the note to tab 0 first, so the thread opens beside the channel's
             // posts.
             channel::choose_space_tab(s, 0, s.loaded.tabs[w.channel], &win, s.app());
             s.open_thread(w.post, &win);
         },
         [&](const Sevo& s) { return s.nav.thread && s.nav.thread->id == w.post; }},
        {"the chat of a 1 MiB line", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.chat}); },
         [&](const Sevo& s) { return page_of(s, w.chat); }},
        {"the chat of emoji", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.emoji_chat}); },
         [&](const Sevo& s) { return page_of(s, w.emoji_chat); }},
        {"the group", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.group}); },
         [&](const Sevo& s) { return page_of(s, w.group); }},
        {"the 2,000 reactions", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.reactions}); },
         [&](const Sevo& s) { return page_of(s, w.reactions); }},
        {"the chat page of 100,000 posts", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.page}); },
         [&](const Sevo& s) { return page_of(s, w.page) || s.loaded.error_text; }},
        {"the 2,000 members' channel", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.crowd}); },
         [&](const Sevo& s) { return page_of(s, w.crowd); }},
        {"the team's members",
         [&](Sevo& s, auto& cx, auto&) { s.open_team(w.team, TeamTab::Members, cx); }},
        {"the team's channels",
         [&](Sevo& s, auto& cx, auto&) { s.open_team(w.team, TeamTab::Channels, cx); }},
        {"the team's settings",
         [&](Sevo& s, auto& cx, auto&) { s.open_team(w.team, TeamTab::Settings, cx); }},
        {"the team's analytics",
         [&](Sevo& s, auto& cx, auto&) { s.open_team(w.team, TeamTab::Analytics, cx); }},
    };
    // Each tab asked for what it finds in the oversized world.
    const std::pair<SearchTab, const char*> searches[] = {{SearchTab::Places, "Kan"},
                                                          {SearchTab::Files, "soubor"},
                                                          {SearchTab::People, "Ond"},
                                                          {SearchTab::Messages, "Ahoj"}};
    // Each step is put at the same index, so they run in the reverse of the order above: messages,
    // people, files, places.
    for (const auto& search : searches) {
        // The tab and the query are copied into the step, as these locals are gone when the walk
        // runs it.
        const SearchTab tab = search.first;
        const char* const query = search.second;
        // Thirteen steps, from the start to the saved, come before this place, so the searches run
        // just before the channel is opened. A step added to the list above it moves the place,
        // and the number has to follow.
        steps.insert(steps.begin() + 13,
                     Step{"the search's tab " + std::to_string(int(tab)),
                          [tab, query](Sevo& s, auto&, auto&) {
                              s.nav.pane = {PaneKind::Search, 0};
                              s.searching.tab = tab;
                              // Dropped before the new search is run; otherwise the results of the
                              // search before would satisfy `ready` at once and the wrong tab's
                              // answer would be measured.
                              s.loaded.search_results.reset();
                              s.set_field(FieldId::Finder, query, s.app());
                              search::run_search(s, query);
                          },
                          [](const Sevo& s) { return s.loaded.search_results.has_value(); }});
    }
    h.walk(steps);
}

// The first item of the user's own drive listed now, if any.
std::optional<net::DriveItem> own_item(const Sevo& s, bool folder) {
    // Empty both when the drive has not been listed yet and when it holds no item of the wanted
    // kind, so one call serves as the wait and as the lookup. The item is returned as a copy,
    // which stays good when the list is loaded again.
    auto it = s.drive.drive_lists.find("me");
    if (it != s.drive.drive_lists.end())
        for (const net::DriveItem& i : it->second.items)
            if (i.folder == folder)
                return i;
    return std::nullopt;
}

// Opens the dialogs over the oversized channel one after another. Those that merely need an
// overlay are set directly; those that fill fields or ask the server go through the program's own
// opening functions.
TEST(OversizedWorld, EveryPanelAndDialogKeepsItsTextsInTheirBoxes) {
    Oversized h;
    const World& w = h.world;
    using Step = Oversized::Step;
    const std::int64_t now = std::int64_t(std::time(nullptr));
    // Makes a step's action that replaces whatever overlay is open. The kind and the subject are
    // held by value, so the action can outlive the expression, or the turn of a loop, that made
    // it.
    auto dialog = [](OverlayKind kind, Overlay::Subject of = NoSubject{}) {
        return [kind, of](Sevo& s, auto&, auto&) { s.nav.overlay = Overlay{kind, of}; };
    };
    std::vector<Step> steps = {
        {"the channel", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.channel}); },
         [&](const Sevo& s) { return page_of(s, w.channel); }},
        {"the channel's panel",
         [&](Sevo& s, auto&, auto&) { details::toggle_space_panel(s, w.channel, w.domain, s.app()); },
         [&](const Sevo& s) { return s.loaded.hooks.count(w.channel) > 0; }},
        {"the person card", [&](Sevo& s, auto&, auto&) {
             // The overlay from the step before is cleared so that the card is opened from the
             // bare channel.
             s.nav.overlay.reset();
             s.open_person_card(long_text("Ondřej"), w.peer);
         },
         [&](const Sevo& s) { return s.loaded.person_cards.count(w.peer) > 0; }},
        {"the palette", dialog(OverlayKind::Palette)},
        {"the keys", dialog(OverlayKind::Keys)},
        {"the report", [](Sevo& s, auto&, gui::Window& win) { sevo_app::hlaseni::open_report(s, win, s.app()); }},
        {"the status note", [](Sevo& s, auto& cx, gui::Window& win) { topbar::open_status_note(s, win, cx); }},
        {"the new group chat",
         [&](Sevo& s, auto& cx, gui::Window& win) { s.open_name_dialog(w.domain, 0, 0, &win, cx); }},
        {"the new channel",
         [&](Sevo& s, auto& cx, gui::Window& win) {
             // The group chat's name dialog before this uses the same function with 0 for the kind
             // and no team; here the kind is 1 and the team is given.
             s.nav.overlay.reset();
             s.open_name_dialog(w.domain, 1, w.team, &win, cx);
         }},
        {"the browsing", [&](Sevo& s, auto&, auto&) {
             // The mark left by the new channel's dialog is cleared, so the browsing is not drawn
             // together with it.
             s.view_state.new_channel_for.reset();
             home::browse_domain(s, w.domain);
         },
         [&](const Sevo& s) { return s.loaded.domain_teams.count(w.domain) > 0; }},
        {"the join code", [](Sevo& s, auto&, gui::Window& win) { home::open_join_code(s, win, s.app()); }},
        {"the new poll",
         [&](Sevo& s, auto&, gui::Window& win) { ankety::open_poll_form(s, w.channel, &win, s.app()); }},
        {"the channel's editor",
         [&](Sevo& s, auto& cx, auto&) { s.open_channel_editor(w.channel, cx); }},
        {"the tab's editor",
         [&](Sevo& s, auto&, gui::Window& win) {
             // Edits the channel's first tab, or passes 0 for the id when none are loaded.
             const auto& tabs = s.loaded.tabs[w.channel];
             s.open_tab_editor(w.channel, true, tabs.empty() ? 0 : tabs.front().id, &win, s.app());
         }},
        {"the new members", [&](Sevo& s, auto& cx, gui::Window& win) { s.open_add_members(w.team, &win, cx); }},
        {"the new meeting", [&](Sevo& s, auto&, auto&) {
             s.nav.overlay.reset();
             home::new_meeting(s, now);
         }},
    };
    // One step for each section, from 0 to kSections - 1, so a section added to the settings is
    // walked without a change here. The names carry only the number.
    for (std::uint8_t section = 0; section < settings::kSections; ++section)
        steps.push_back({"the settings' section " + std::to_string(section),
                         dialog(OverlayKind::Settings, SettingsSubject{section})});
    // The drive's steps run after the settings. Their first one waits until both a file and a
    // folder are listed, and those after it dereference own_item() on the strength of that, so it
    // must stay first. They look the item up when they run, since at this point nothing is listed.
    std::vector<Step> drive = {
        {"the own files", [](Sevo& s, auto& cx, auto&) {
             s.nav.overlay.reset();
             s.open_place(6, cx);
             files::choose_section(s, 1);
         },
         [](const Sevo& s) { return own_item(s, false) && own_item(s, true); }},
        {"the share dialog",
         [](Sevo& s, auto&, gui::Window& win) {
             files::open_share(s, net::DrivePlace::own(), *own_item(s, false), &win, s.app());
         }},
        {"the renaming",
         [](Sevo& s, auto&, gui::Window& win) {
             const net::DriveItem item = *own_item(s, false);
             // The name goes in twice: in the subject, which says what is renamed, and as the text
             // the field starts with, so the long name is measured in an editable field too.
             files::start_naming(
                 s, Overlay{OverlayKind::Rename, DriveSubject{net::DrivePlace::own(), item.id, item.name, false}},
                 item.name, &win, s.app());
         }},
        {"the move", [](Sevo& s, auto&, auto&) {
             const net::DriveItem item = *own_item(s, false);
             files::open_move_dialog(s, net::DrivePlace::own(), item.id, item.name, false);
         }},
        {"the label", [](Sevo& s, auto&, auto&) {
             s.open_drive_label(net::DrivePlace::own(), *own_item(s, false));
         }},
        {"the history", [](Sevo& s, auto&, auto&) {
             s.open_drive_history(net::DrivePlace::own(), *own_item(s, false));
         }},
        {"the hold", [](Sevo& s, auto&, auto&) {
             const net::DriveItem item = *own_item(s, false);
             s.nav.overlay = Overlay{OverlayKind::Hold, DriveSubject{net::DrivePlace::own(), item.id, item.name, false}};
         }},
        {"the keeping", dialog(OverlayKind::Retention, DriveSubject{net::DrivePlace::own(), {}, {}, false})},
        {"the restore", dialog(OverlayKind::RestoreLibrary, DriveSubject{net::DrivePlace::own(), {}, {}, false})},
    };
    steps.insert(steps.end(), drive.begin(), drive.end());
    h.walk(steps);
}

// Covers what floats above the main window or has a window of its own. Other windows are not drawn
// by walk(), so each is wrapped in a TestWindow and checked by hand after it.
TEST(OversizedWorld, EveryPopOverPopOutToastAndCallViewKeepsItsTextsInTheirBoxes) {
    Oversized h;
    const World& w = h.world;
    using Step = Oversized::Step;
    std::vector<Step> steps = {
        {"the group", [&](Sevo& s, auto&, auto&) { go(s, {PaneKind::Space, w.group}); },
         [&](const Sevo& s) { return page_of(s, w.group); }},
        {"the completion", [&](Sevo& s, auto&, auto&) {
             // The letters begin the long-named peer's name, who is a member of this group, so the
             // completion has a 100,000-character entry to offer.
             main_window_harness::type_into(s, ComposerSlot::Thread, "@Ond");
         },
         [](const Sevo& s) { return s.composing.completion.has_value(); }},
        {"the find bar", [](Sevo& s, auto& cx, gui::Window& win) {
             s.open_find_bar(win, cx);
             s.set_field(FieldId::Find, "Ondřej", s.app());
         }},
        {"the calendar's meeting", [](Sevo& s, auto& cx, auto&) {
             // The find bar is closed before leaving the group, so it does not stay over the
             // calendar.
             s.nav.find_open = false;
             s.open_place(4, cx);
         },
         [](const Sevo& s) { return s.loaded.agenda && !s.loaded.agenda->meetings.empty(); }},
        {"the meeting's panel", [](Sevo& s, auto&, auto&) {
             // The step before waited for an agenda with at least one meeting, which is what makes
             // front() valid here.
             s.planning.calendar_pick = s.loaded.agenda->meetings.front().id;
         }},
        {"the booking", [](Sevo& s, auto&, auto&) {
             s.planning.calendar_pick.reset();
             // A fixed day and the slug of the booking kind seeded above, so the form shows that
             // kind's long name.
             s.view_state.booking_day = "2030-01-07";
             s.planning.booking_slug = "uvod";
         }},
        {"the planned meeting's people", [&](Sevo& s, auto&, auto&) {
             // The domain's people are needed for the suggestions, and `ready` waits for them.
             s.queue(net::Request::LoadPeople{w.domain});
             s.view_state.booking_day.reset();
             home::new_meeting(s, std::int64_t(std::time(nullptr)));
             // new_meeting() puts the plan in place, so the invited person and the address can be
             // added only after it.
             s.planning.plan->people.push_back(net::Who{w.peer, long_text("Ondřej")});
             s.planning.plan->emails.push_back(long_text("a") + "@example.com");
             // Matches the 2,000 people named "Člen" and a number, so the suggestions are checked
             // for the amount they draw as well as for their width.
             s.set_field(FieldId::PlanWho, "Člen", s.app());
         },
         [&](const Sevo& s) { return s.loaded.people.count(w.domain) > 0; }},
        {"the viewer", [&](Sevo& s, auto&, auto&) {
             s.nav.overlay.reset();
             // Both the overlay and the plan behind it go, so that only the viewer is left to
             // draw.
             s.planning.plan.reset();
             s.open_viewer({Sevo::ViewerEntry{std::nullopt, 1, {}, long_text("obrázek") + ".png"}}, 0);
         }},
        {"the pre-join screen", [&](Sevo& s, auto&, auto& ) {
             s.view_state.viewer.reset();
             incall::PreJoin p;
             p.has_place = true;
             p.place = w.group;
             p.title = long_text("Schůzka");
             s.calling.prejoin = std::move(p);
         }},
        {"the ringing call", [&](Sevo& s, auto&, auto&) {
             // The screens of a call are shown in turn, and each step clears the state of the one
             // before: pre-join, ringing, then the call itself.
             s.calling.prejoin.reset();
             RingingCall r;
             r.caller = long_text("Ondřej");
             r.kind = "video";
             r.call = 1;
             r.conversation = w.post;
             r.caller_id = w.peer;
             s.pumps.ringing = std::move(r);
         }},
        {"the call strip", [&](Sevo& s, auto&, auto&) {
             s.pumps.ringing.reset();
             (void)main_window_harness::stand_in_call(s);
             s.calling.call_place = w.group;
         }},
        {"the stage's window", [&](Sevo& s, auto& cx, auto&) { s.open_stage_window(cx); },
         [](const Sevo& s) { return s.calling.stage_window.has_value(); }},
    };
    h.walk(steps);
    gui::TestWindow stage(h.t, *h.s().calling.stage_window);
    stage.window().set_inspecting(true);
    h.expect_bounded(stage, "the stage");

    // A second walk, as its steps need the call gone, while the stage above needed it.
    steps = {
        {"the user menu", [](Sevo& s, auto&, auto&) {
             s.calling.call.reset();
             s.top_bar.user_menu_open = true;
         }},
        {"the reason asked of an unsent message", [&](Sevo& s, auto&, auto&) {
             s.top_bar.user_menu_open = false;
             Unsent u;
             // The overlay's subject below finds its message by this local number, so the two must
             // be the same, 77. The message is put in the list before the overlay that refers to
             // it.
             u.local = 77;
             u.space = w.group;
             u.text = long_text("Text ");
             u.error = long_text("Důvod ");
             u.policy = "reason";
             s.composing.unsent.push_back(std::move(u));
             s.nav.overlay = Overlay{OverlayKind::Reason, UnsentSubject{77}};
             go(s, {PaneKind::Space, w.group});
         },
         [&](const Sevo& s) { return page_of(s, w.group); }},
        {"the 2,000 members' channel", [&](Sevo& s, auto&, auto&) {
             s.nav.overlay.reset();
             // Taken out again, so the long unsent text and its error do not follow into the next
             // channel.
             s.composing.unsent.clear();
             go(s, {PaneKind::Space, w.crowd});
         },
         [&](const Sevo& s) { return page_of(s, w.crowd); }},
    };
    h.walk(steps);

    // The members of the channel of 2,000, as its header's count opens them.
    ASSERT_TRUE(h.main->click("members"));
    EXPECT_TRUE(h.shows([&] { return h.s().loaded.members.count(w.crowd) > 0; }, "the members"));
    h.expect_bounded(*h.main, "the members' popover");

    // A pop-out of the long-named group, and of the chat of the 1 MiB line.
    for (std::int64_t space : {w.group, w.chat}) {
        // The pop-out is opened from the main entity but draws in its own window, whose handle is
        // then found by the conversation's id.
        h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.calling.call.reset();
            s.pop_out_conversation(space, cx);
        });
        h.t.run_until_parked();
        const auto entry = h.s().popouts.chats.find(space);
        // Fatal, as the iterator is dereferenced on the next line.
        ASSERT_NE(entry, h.s().popouts.chats.end());
        gui::TestWindow pop(h.t, entry->second.window);
        pop.window().set_inspecting(true);
        // The pop-out is drawn at each try, and the wait ends once the conversation has messages,
        // so that the frame checked is not that of an empty one.
        EXPECT_TRUE(h.t.run_until([&] {
            pop.draw();
            const auto chat = h.s().loaded.chats.find(space);
            return chat != h.s().loaded.chats.end() && !chat->second.messages.empty();
        })) << "the pop-out's chat";
        h.expect_bounded(pop, "the pop-out of space " + std::to_string(space));
    }

    // A toast of a message of any length from a peer of any name.
    const std::size_t before = h.s().toasts.open.size();
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        toast::notify_user(s, {0, w.post, long_text("Ondřej"), long_text("Kanál"), std::string(1 << 20, 'x'),
                               true, true});
    });
    h.t.run_until_parked();
    // Fatal, since back() needs a toast to be there; having grown, the list has the new one to be
    // measured.
    ASSERT_GT(h.s().toasts.open.size(), before);
    gui::TestWindow toasted(h.t, h.s().toasts.open.back());
    toasted.window().set_inspecting(true);
    h.expect_bounded(toasted, "the toast");
}

} // namespace
