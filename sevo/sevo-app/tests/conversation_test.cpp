// The message row, its cards, menus, actions bar and reaction chips in the
// headless harness: a small host window draws them with the main entity
// (without workers, so what the views queue stays on the request channel),
// clicks go through the framework, and two sends reach the loopback team
// server through the real workers.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "richtext/editor.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"


#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>
#include <gui/img.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace {

namespace net = sevo_app::net;
using namespace sevo_app::ui;

// Puts a text into a composer as typing would: the change is the user's.
void put_text(Sevo& s, ComposerSlot slot, std::string_view text) {
    steps::set_content(s.composer(slot), text, {}, s.app());
}
using namespace sevo_app::ui::chat;
using namespace std::chrono_literals;

// Gives a null pointer when the request is of another kind, so a test asserts the pointer before
// reading through it, and that one assertion also pins which kind was queued.
template <class K> const K* as(const net::Request& r) {
    return r.as<K>();
}

// The window's only view: it draws what the test asks with the main entity.
struct Host {
    // The same entity the harness holds, so whatever a click changes through the drawn view can be
    // read back at once through Harness::s().
    gui::Entity<Sevo> sevo;
    // Empty from the window's opening until the first show(), which is why render() checks it
    // before calling. It is kept and run again for later frames, so anything it captures has to
    // outlive the call that set it.
    std::function<gui::AnyElement(Sevo&, gui::Context<Sevo>&)> body;
    gui::AnyElement render(gui::Window&, gui::Context<Host>& cx) {
        gui::AnyElement inner = gui::div();
        // The body runs inside an update of the main entity, because the views take a mutable Sevo
        // and its own context, not the host's. With no body the row holds an empty div and can
        // still be found by its id.
        if (body)
            inner = sevo.update(cx.app,
                                [&](Sevo& s, gui::Context<Sevo>& scx) { return body(s, scx); });
        // The id "row" is what painted() reads and what Bar::hover() aims at, and the group "msg"
        // sits on the same element. Renaming either one breaks the text checks or the hover tests
        // without a compile error.
        return gui::div().size_full().pt(60).px_(20).child(
            gui::div().id("row").relative_position().group("msg").w(500).child(std::move(inner)));
    }
};

net::Who who(std::int64_t id, std::string name) {
    net::Who w;
    w.id = id;
    w.name = std::move(name);
    return w;
}

// Author 4 is the signed-in user of sample_me(), so a message by 4 counts as the user's own and
// one by 5 as somebody else's. Any id other than 4 gets the name "Petr Malý".
net::Msg msg(std::int64_t id, std::int64_t author, std::string body) {
    net::Msg m;
    m.id = id;
    m.author = who(author, author == 4 ? "Jana Nováková" : "Petr Malý");
    m.body = std::move(body);
    // 8:00 UTC on 5 March 2025, shown as 9:00 at the one-hour offset the harness sets. Expected
    // texts with "9:00" hang on this number.
    m.at = 1741161600;
    return m;
}

// Tests refer to these numbers directly: user 4, team 1, channel 7, direct space 9, and channel
// 11, which takes no replies. The custom emoji "kapr" has id 90, which comes back in the address
// /api/emoji/90.
net::Me sample_me() {
    net::Me me;
    me.id = 4;
    net::Domain d;
    d.id = 1;
    net::Space channel;
    channel.id = 7;
    channel.kind = "channel";
    net::Space direct;
    direct.id = 9;
    direct.kind = "direct";
    net::Space closed;
    closed.id = 11;
    closed.kind = "channel";
    closed.may_reply = false;
    d.spaces = {channel, direct, closed};
    d.emoji = {{"kapr", 90}};
    me.domains = {d};
    return me;
}

// Members are destroyed in reverse order of declaration: the entity handles and the window go
// before the app, and the temporary directory goes last. Moving t below the handles would let them
// outlive the app they belong to.
struct Harness {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::Entity<Sevo> sevo;
    gui::Entity<Host> host;

    Harness() {
        // The environment is set before the toolkit and the main entity are created, so whatever
        // they look up in these variables leads into this test's temporary directory and not into
        // the user's own settings.
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("XDG_RUNTIME_DIR", config.path().string());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        w.emplace(t.open_window<Host>({900, 700}, [&](gui::Window&, gui::Context<Host>& cx) {
            sevo = cx.new_entity<Sevo>([](gui::Context<Sevo>& scx) {
                return Sevo("http://127.0.0.1:9", "Jana Nováková", std::string("listek"),
                            std::nullopt, scx, false);
            });
            return Host{sevo, {}};
        }));
        // The window keeps its root with the type erased, and this cast checks nothing at run
        // time. It holds because the window was opened with Host as its root; another root type
        // has to be changed here too.
        host = *std::static_pointer_cast<gui::Entity<Host>>(w->window().root_holder());
        edit([](Sevo& s, auto&) {
            s.loaded.me = sample_me();
            s.local.utc_offset = sevo_app::when::Offset::of(3600);
        });
        // Throws away what construction and the first edit queued, so a test that counts requests
        // starts from an empty channel.
        drain();
    }
    const Sevo& s() { return sevo.read(t.app()); }
    // Changes the main entity as the app would, notifies, and runs the work that follows until
    // nothing is left. It does not call draw(), so a check on elements or painted text needs a
    // show(), click() or hover() after it.
    template <class F> void edit(F f) {
        sevo.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s, cx);
            cx.notify();
        });
        t.run_until_parked();
    }
    // Draws `body` in the host window.
    void show(std::function<gui::AnyElement(Sevo&, gui::Context<Sevo>&)> body) {
        // Replaces the body, lets pending work finish and then draws, in that order, so that
        // bounds and text read afterwards belong to the new body.
        host.update(t.app(), [&](Host& h, gui::Context<Host>& cx) {
            h.body = std::move(body);
            cx.notify();
        });
        t.run_until_parked();
        w->draw();
    }
    void show_message(net::Msg m, bool quote = false) {
        // The message is captured by value because the host draws it again on later clicks, after
        // this call has returned. Changing the test's own copy therefore shows nothing until
        // show_message() is called with it again.
        show([m, quote](Sevo& s, gui::Context<Sevo>& cx) {
            return render_message(s, m, {}, quote, cx);
        });
    }
    bool has(std::string_view id) { return w->find(id).has_value(); }
    // The result tells whether the click found its target, so tests wrap it in ASSERT_TRUE. Work
    // that the click put off has run and a new frame is drawn before this returns, so the next
    // check sees the outcome.
    bool click(std::string_view id) {
        const bool hit = w->click(id);
        t.run_until_parked();
        w->draw();
        return hit;
    }
    // Empties the channel and returns the requests in the order they were queued. Called before a
    // step it discards leftovers; called after it, a check on the size also catches a request too
    // many.
    std::vector<net::Request> drain() {
        std::vector<net::Request> out;
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
    // The texts painted anywhere in the window, joined.
    std::string painted() { return w->text("row"); }
};

// ---- cards ----

TEST(CallCard, TitleSubtitleAndJoinByState) {
    // The first three fields go in, the rest is expected. Joining takes both a live or ringing
    // state and a link: live without a link gives no join, and neither does a missed call that has
    // one. The last row uses a state and a kind found in no other row and expects the look of an
    // ended call.
    struct Case {
        const char* state;
        const char* kind;
        bool url;
        const char* title;
        const char* subtitle;
        std::uint32_t colour;
        bool join;
    };
    // 1741161600 is 8:00 UTC, 9:00 at the view's offset; the call lasted 65 minutes.
    const Case cases[] = {
        {"live", "video", true, "Hovor probíhá", "od 9:00", 0x5F7434, true},
        {"live", "meeting", false, "Schůzka probíhá", "od 9:00", 0x5F7434, false},
        {"ringing", "audio", true, "Hovor", "Petr Malý volá", 0x5F7434, true},
        {"ringing", "video", false, "Videohovor", "Petr Malý volá", 0x5F7434, false},
        {"missed", "audio", true, "Zmeškaný hovor", "9:00", 0xA44B35, false},
        {"declined", "video", true, "Hovor odmítnut", "9:00", 0x616061, false},
        {"ended", "video", true, "Hovor skončil", "1 h 5 min", 0x616061, false},
        {"ended", "meeting", false, "Schůzka skončila", "1 h 5 min", 0x616061, false},
        {"gone", "fax", false, "Hovor skončil", "1 h 5 min", 0x616061, false},
    };
    const sevo_app::when::Zone zone{false, sevo_app::when::Offset::of(3600)};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::CallTile call;
        call.state = c.state;
        call.kind = c.kind;
        call.started_by = who(5, "Petr Malý");
        call.started_at = 1741161600;
        // 3900 seconds are 65 minutes, which the ended rows expect as "1 h 5 min". The live,
        // missed and declined rows show the start instead, and the ringing ones the caller's name.
        call.ended_at = 1741161600 + 3900;
        if (c.url)
            call.url = "http://127.0.0.1:9/call/3";
        EXPECT_EQ(call_look(call).title, c.title) << c.state << " " << c.kind;
        EXPECT_EQ(call_look(call).colour, c.colour) << c.state;
        EXPECT_EQ(call_subtitle(call, zone), c.subtitle) << c.state << " " << c.kind;
        EXPECT_EQ(call_joinable(call), c.join) << c.state << " " << c.url;
    }
    // An ended call with neither a start nor an end set must still give a subtitle, a length of
    // zero, and not a figure made from missing times.
    net::CallTile open_ended;
    open_ended.kind = "meeting";
    open_ended.state = "ended";
    EXPECT_EQ(call_subtitle(open_ended, zone), "0 s");
}

TEST(CallCard, JoinOpensThePrejoinScreenAndCompactLineHasNone) {
    Harness h;
    net::Msg m = msg(5, 5, "");
    m.more().call.emplace();
    m.more().call->id = 42;
    m.more().call->kind = "audio";
    m.more().call->state = "live";
    m.more().call->url = "http://127.0.0.1:9/call/42";
    h.show_message(m);
    ASSERT_TRUE(h.click("tile-join"));
    const auto& pre = h.s().calling.prejoin;
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->link, "http://127.0.0.1:9/call/42");
    // The kind "audio" has to carry over as a pre-join screen with the camera off. The link and
    // the call's id come from the same card, and no reply from a server is involved.
    EXPECT_FALSE(pre->video);
    EXPECT_EQ(pre->call, 42);

    // Compact, without a link: one line, no button.
    h.edit([](Sevo& s, auto&) { s.local.compact = true; });
    // The state stays "live", so the missing button comes from the compact setting and the missing
    // link, not from the call having ended. The message has to be shown again, as the host holds
    // its own copy.
    m.more().call->url.reset();
    h.show_message(m);
    EXPECT_FALSE(h.has("tile-join"));
    EXPECT_NE(h.painted().find("Hovor probíhá"), std::string::npos);
}

// The faces of the people on a call stand side by side, none over another.
// Each face after the first tucks 6 px under the one before it.
TEST(CallCard, FacesOverlapBySixPixels) {
    Harness h;
    net::Msg m = msg(5, 5, "");
    m.more().call.emplace();
    m.more().call->state = "ended";
    m.more().call->joined = {who(5, "Petr Malý"), who(4, "Jana Nováková")};
    h.show_message(m);
    ASSERT_TRUE(h.has("call-face-0") && h.has("call-face-1"));
    EXPECT_TRUE(h.w->bounds("call-face-0").intersects(h.w->bounds("call-face-1")));
    EXPECT_FLOAT_EQ(h.w->bounds("call-face-0").size.width, 24);
    // 24 px of face less the 6 px tuck puts the second face 18 px to the right of the first.
    EXPECT_FLOAT_EQ(h.w->bounds("call-face-1").origin.x - h.w->bounds("call-face-0").origin.x, 18);
}

TEST(MeetingCard, LinesAndButtonsByOwnerCancelAndRepeat) {
    // The card's times follow the system's zone rules: Prague's, UTC+1 in March.
    const main_window_harness::ZoneAndClock prague("Europe/Prague", nullptr);
    Harness h;
    // The first four fields go in, the others are expected. The organiser line appears for
    // meetings that are not the user's own. Cancelling adds its own line and takes away both the
    // join button and the tally, even when the meeting is online.
    struct Case {
        bool mine, cancelled, online;
        const char* repeat;
        bool organiser, cancelled_line, join;
        const char* repeat_text;
    };
    const Case cases[] = {
        {false, false, true, "weekdays", true, false, true, "Každý pracovní den"},
        {true, false, false, "none", false, false, false, nullptr},
        {false, true, true, "yearly", true, true, false, nullptr},
        {true, false, true, "monthly", false, false, true, "Měsíčně"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::Msg m = msg(6, 5, "ignored");
        m.more().meeting.emplace();
        m.more().meeting->id = 77;
        m.more().meeting->title = "Porada";
        m.more().meeting->start = 1741161600;
        // 5400 seconds are an hour and a half, so a start at 9:00 in Prague gives "9:00–10:30".
        m.more().meeting->end = 1741161600 + 5400;
        m.more().meeting->organizer = who(5, "Petr Malý");
        m.more().meeting->mine = c.mine;
        m.more().meeting->cancelled = c.cancelled;
        m.more().meeting->online = c.online;
        m.more().meeting->repeat = c.repeat;
        m.more().meeting->tally = {3, 1, 0, 2};
        h.show_message(m);
        const std::string text = h.painted();
        SCOPED_TRACE(c.repeat);
        EXPECT_EQ(text.find("ignored"), std::string::npos); // the card stands for the body
        EXPECT_NE(text.find("st 5. 3. 2025, 9:00–10:30"), std::string::npos);
        EXPECT_EQ(text.find("Pořadatel Petr Malý") != std::string::npos, c.organiser);
        EXPECT_EQ(text.find("Zrušeno") != std::string::npos, c.cancelled_line);
        EXPECT_EQ(h.has("card-join"), c.join);
        EXPECT_EQ(h.has("card-tally"), !c.cancelled);
        if (c.repeat_text) {
            EXPECT_NE(text.find(c.repeat_text), std::string::npos);
        }
        // Beyond the expected wording, no other repeat text may appear. For "none" and "yearly"
        // the row expects no text, so all four words must be absent.
        for (const char* word : {"Denně", "Týdně", "Každý pracovní den", "Měsíčně"})
            if (!c.repeat_text || std::string(word) != c.repeat_text) {
                EXPECT_EQ(text.find(word), std::string::npos) << word;
            }
    }
    // The click below uses the card left on screen by the last row of the table, which is online
    // and not cancelled and so has a join button. A row added at the end without one would fail
    // here and not in the loop.
    h.drain();
    ASSERT_TRUE(h.click("card-join"));
    const auto sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(as<net::Request::JoinMeeting>(sent[0]));
    EXPECT_EQ(as<net::Request::JoinMeeting>(sent[0])->meeting, 77);
}

TEST(MeetingCard, TimeText) {
    const sevo_app::when::Zone zone{false, sevo_app::when::Offset::of(3600)};
    const std::int64_t day = 1741129200; // Wednesday 5 March 2025, 0:00 at +1
    // 34 hours and 30 minutes after midnight is 10:30 on the following day. The text gives the
    // start's date and, for the end, just the time of day.
    EXPECT_EQ(sevo_app::ui::meeting_time_text(zone, day + 9 * 3600, day + 34 * 3600 + 1800, false),
              "st 5. 3. 2025, 9:00–10:30");
    EXPECT_EQ(sevo_app::ui::meeting_time_text(zone, day, day + 86400, true), "st 5. 3. 2025, celý den");
    // The end of an all-day meeting is exclusive: three days after 0:00 on the 5th is 0:00 on the
    // 8th, so the last day written is the 7th. One day of length, as in the check above, gives a
    // single date.
    EXPECT_EQ(sevo_app::ui::meeting_time_text(zone, day, day + 3 * 86400, true),
              "5. 3. 2025 – 7. 3. 2025, celý den");
}

TEST(GameCard, StatusAndButtonsBySeat) {
    Harness h;
    // Seat 1 belongs to the host, seat 2 to the guest, and no seat means an onlooker. While the
    // game is "invited", the host can open it and the guest can accept or decline; an onlooker
    // gets the same waiting line as the host but no button.
    struct Case {
        const char* status;
        std::optional<std::uint8_t> seat;
        const char* line;
        bool open, answer;
    };
    const Case cases[] = {
        {"invited", std::nullopt, "Čeká se na Eva", false, false},
        {"invited", 1, "Čeká se na Eva", true, false},
        {"invited", 2, "Petr vás zve", false, true},
        {"playing", 2, "Hraje se", true, false},
        {"declined", 1, "Odmítnuto", false, false},
        {"won", 1, "Skončila", false, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::Msg m = msg(8, 5, "");
        m.more().game.emplace();
        m.more().game->id = 31;
        m.more().game->title = "Piškvorky";
        m.more().game->status = c.status;
        m.more().game->host = who(5, "Petr");
        m.more().game->guest = who(4, "Eva");
        m.more().game->seat = c.seat;
        h.show_message(m);
        // A row without a seat is traced as 0, a number neither player has.
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.seat.value_or(0)));
        EXPECT_EQ(h.w->text("game-status"), c.line);
        EXPECT_NE(h.painted().find("Petr a Eva"), std::string::npos);
        EXPECT_EQ(h.has("game-open"), c.open);
        EXPECT_EQ(h.has("game-accept"), c.answer);
        EXPECT_EQ(h.has("game-decline"), c.answer);
    }
    // A game with no title and no players still has to offer its answer buttons: the status and
    // seat 2 are enough.
    net::Msg m = msg(8, 5, "");
    m.more().game.emplace();
    m.more().game->id = 31;
    m.more().game->status = "invited";
    m.more().game->seat = 2;
    h.show_message(m);
    h.drain();
    ASSERT_TRUE(h.click("game-decline"));
    const auto sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* answer = as<net::Request::AnswerGame>(sent[0]);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->game, 31);
    EXPECT_FALSE(answer->accept);
}

TEST(Attachments, ChipUntilThePictureArrivesThenTheViewer) {
    Harness h;
    net::Msg m = msg(9, 5, "soubory");
    // Each entry is an id, a name and a size in bytes. 1536 / 1024 is the "1.5 kB" expected in the
    // picture's caption further down.
    m.files = {{7, "fotka.png", 1536}, {8, "zprava.pdf", 100}};
    h.edit([&](Sevo& s, auto&) {
        net::Conversation c;
        c.id = 70;
        c.messages = {m};
        s.nav.thread = c;
    });
    h.show_message(m);
    EXPECT_TRUE(h.has("file-7"));
    EXPECT_FALSE(h.has("shot-7"));
    ASSERT_TRUE(h.click("file-8"));
    auto sent = h.drain();
    // One request in all means that opening the PDF was the only thing queued: drawing the chip of
    // a picture that has not arrived asked for nothing.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(as<net::Request::OpenFile>(sent[0]));
    EXPECT_EQ(as<net::Request::OpenFile>(sent[0])->name, "zprava.pdf");

    auto picture = std::make_shared<gui::ImageData>();
    // Four by four pixels of four bytes each make 64.
    picture->width = picture->height = 4;
    picture->pixels.assign(64, 0xFF);
    h.edit([&](Sevo& s, auto&) {
        // The cache is keyed by the file's full address, the base address of the session followed
        // by /api/files/ and the id. A key of any other form would leave the chip "file-7" in
        // place of the picture "shot-7".
        s.pictures.image_cache["http://127.0.0.1:9/api/files/7"] = picture;
    });
    h.show_message(m);
    EXPECT_FALSE(h.has("file-7"));
    ASSERT_TRUE(h.has("shot-7"));
    EXPECT_NE(h.painted().find("fotka.png, 1.5 kB"), std::string::npos);
    ASSERT_TRUE(h.click("shot-7"));
    // The viewer lists the message's pictures, so the PDF beside it is left out, and the index 0
    // points at the picture that was clicked.
    ASSERT_TRUE(h.s().view_state.viewer);
    EXPECT_EQ(h.s().view_state.viewer->pictures,
              (std::vector{Sevo::ViewerEntry{.file = 7, .name = "fotka.png"}}));
    EXPECT_EQ(h.s().view_state.viewer->index, 0u);
    EXPECT_TRUE(h.drain().empty()); // cached: nothing fetched

    // The file-link button beside it asks for a link.
    ASSERT_TRUE(h.click("link-7"));
    sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(as<net::Request::CopyFileLink>(sent[0]));
    // No worker runs here to answer the request, so this notice can only have been set by the
    // click itself.
    EXPECT_EQ(h.s().loaded.notice, "Dělám odkaz…");
}

TEST(LinkPreview, OpensOnlyThroughTheCheckedOpener) {
    // Declared before the harness so that it is destroyed after it, and recording lasts for the
    // harness's whole life.
    const test_peer::RecordingBrowser browser;
    Harness h;
    net::Msg m = msg(3, 5, "odkazy");
    m.more().links = {{"https://example.org/a", "Článek", "", "Example"},
                      {"javascript:alert(1)", "Past", "popis", ""}};
    h.show_message(m);
    EXPECT_NE(h.painted().find("Example"), std::string::npos);
    // The id of a first preview fits the message's id times 8: 3 × 8 = 24 here, and 12 × 8 = 96 in
    // the row test below.
    gui::Bounds first = h.w->bounds("card-24");
    h.w->click(first.origin + gui::Point{5, 5});
    // The click above goes straight to the window by position and not through Harness::click(), so
    // the work it put off has to be run by hand.
    h.t.run_until_parked();
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"https://example.org/a"});
    // Deleted: no previews.
    m.deleted = true;
    h.show_message(m);
    EXPECT_FALSE(h.has("card-24"));
}

// A link clicked in a message's text: a call link of the user's own server
// opens the pre-join screen, any other address goes to the checked opener.
TEST(MessageBodyLinks, CallLinksOpenThePrejoinScreen) {
    struct Case {
        const char* link;
        bool prejoin;
    } cases[] = {
        {"https://example.com/hovor/77", true},
        {"https://example.org/clanek", false},
    };
    for (const Case& k : cases) {
        const test_peer::RecordingBrowser browser;
        // A new harness for each address, so a pre-join screen left by the first case cannot be
        // taken for a result of the second.
        Harness h;
        h.edit([](Sevo& s, auto&) { s.loaded.me->hovory = "https://example.com/hovor/"; });
        h.show_message(msg(31, 5, std::string("[odkaz](") + k.link + ")"));
        ASSERT_TRUE(h.click("m31-0-0")) << k.link;
        h.t.run_until_parked();
        const auto& pre = h.s().calling.prejoin;
        ASSERT_EQ(bool(pre), k.prejoin) << k.link;
        if (pre) {
            EXPECT_EQ(pre->link, k.link);
            // The two outcomes exclude each other: a call link that opens the pre-join screen must
            // not reach the browser as well.
            EXPECT_TRUE(browser.opened().empty());
        } else {
            EXPECT_EQ(browser.opened(1), std::vector<std::string>{k.link});
        }
    }
}

// ---- the row ----

TEST(MessageRow, PartsByDeletedCardsQuoteAndMention) {
    Harness h;
    net::Msg m = msg(12, 5, "Ahoj Jano");
    m.priority = "urgent";
    // The quote carries markup on purpose. The row prints its asterisks as they are, unlike the
    // message's own body.
    m.more().reply_to = net::Quote{who(4, "Jana"), "*původní*"};
    m.more().pinned_by = who(4, "Jana");
    m.edited_at = 1741161700;
    m.files = {{8, "zprava.pdf", 100}};
    m.more().links = {{"https://example.org", "Titulek", "", ""}};

    h.show_message(m, true);
    std::string text = h.painted();
    EXPECT_NE(text.find("Urgentní"), std::string::npos);
    EXPECT_NE(text.find("Jana: *původní*"), std::string::npos); // the quoted text as it came
    EXPECT_NE(text.find("připnul Jana"), std::string::npos);
    EXPECT_TRUE(h.has("edited-12"));
    EXPECT_TRUE(h.has("card-96"));
    EXPECT_NE(text.find("Ahoj Jano"), std::string::npos); // the body from its markup

    // A long quote is not cut short.
    const std::string long_quote = "Dlouhá citace " + std::string(150, 'x');
    m.more().reply_to = net::Quote{who(4, "Jana"), long_quote};
    h.show_message(m, true);
    EXPECT_NE(h.painted().find("Jana: " + long_quote), std::string::npos);

    // The reply is still set on the message; the quote is gone because the caller passed false for
    // it.
    h.show_message(m, false);
    EXPECT_EQ(h.painted().find("Jana: "), std::string::npos);

    m.mentions_me = true;
    h.show_message(m);
    EXPECT_NE(h.painted().find("Ahoj Jano"), std::string::npos);

    // Deleted: the body (muted), pinned line and attachments stay.
    m.deleted = true;
    // The call is added together with the deletion to show that a deleted message draws no card.
    // If the card were drawn, it would take the place of the body expected below.
    m.more().call.emplace();
    m.more().call->state = "missed";
    h.show_message(m);
    text = h.painted();
    EXPECT_EQ(text.find("Urgentní"), std::string::npos);
    EXPECT_EQ(text.find("Zmeškaný"), std::string::npos);
    EXPECT_NE(text.find("Ahoj Jano"), std::string::npos);
    EXPECT_NE(text.find("připnul Jana"), std::string::npos);
    EXPECT_TRUE(h.has("file-8"));
    EXPECT_FALSE(h.has("edited-12"));
    EXPECT_FALSE(h.has("card-96"));

    // A card stands for the body.
    m.deleted = false;
    // The same message with the deletion undone. "m12" is the body's element, and the call card
    // now stands where it was.
    h.show_message(m);
    EXPECT_FALSE(h.has("m12"));
    EXPECT_NE(h.painted().find("Zmeškaný hovor"), std::string::npos);
}

TEST(MessageRow, EditedMarkTogglesTheHistoryWithOneRequest) {
    Harness h;
    net::Msg m = msg(12, 5, "text");
    m.edited_at = 1741161700;
    h.show_message(m);
    ASSERT_TRUE(h.click("edited-12"));
    // The history is marked open by the click, before any version has arrived. The second click
    // clears the mark without asking again, which is why two clicks leave a single request.
    ASSERT_TRUE(h.s().view_state.message_history);
    EXPECT_EQ(h.s().view_state.message_history->message, 12);
    ASSERT_TRUE(h.click("edited-12"));
    EXPECT_FALSE(h.s().view_state.message_history);
    const auto sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::LoadMessageHistory>(sent[0])->message, 12);
}

// ---- the message menu and its deferred items ----

std::vector<std::string> menu_labels(Harness& h, std::int64_t id) {
    // The menu is filled directly, without a window or a click, so the labels and their order are
    // checked apart from any drawing.
    kit::PopupMenu menu;
    std::vector<std::string> out;
    gui::Entity<Sevo> e = h.sevo;
    // The menu gets a weak handle and an id, not the message. Pinned, deleted and own are
    // therefore looked up among the loaded conversations at the time of the call.
    message_menu(MessageRef{e.downgrade(), id}, id, menu, h.t.app());
    for (const auto& item : menu.items)
        out.push_back(item.label);
    return out;
}

TEST(MessageMenu, EntriesByStateAndOwner) {
    Harness h;
    using L = std::vector<std::string>;
    // Each row starts from another person's plain message, and set() changes just what the row is
    // about. Editing needs a message of the user's own with text in it, so a poll or a blank body
    // loses that entry but can still be deleted.
    struct Case {
        const char* name;
        std::function<void(net::Msg&)> set;
        L labels;
    };
    const Case cases[] = {
        {"own", [](net::Msg& m) { m.author.id = 4; },
         L{"Připnout ve vlákně", "Odkaz na zprávu", "Upravit", "Smazat"}},
        {"other", [](net::Msg&) {}, L{"Připnout ve vlákně", "Odkaz na zprávu"}},
        {"other pinned", [](net::Msg& m) { m.more().pinned_by = who(4, "Jana"); },
         L{"Odepnout", "Odkaz na zprávu"}},
        {"deleted",
         [](net::Msg& m) {
             m.author.id = 4;
             m.deleted = true;
         },
         L{"Odkaz na zprávu"}},
        {"own card",
         [](net::Msg& m) {
             m.author.id = 4;
             m.more().poll.emplace();
         },
         L{"Připnout ve vlákně", "Odkaz na zprávu", "Smazat"}},
        {"own blanks",
         [](net::Msg& m) {
             m.author.id = 4;
             // The body ends in a no-break space, so a test for blanks that knew only the ASCII
             // ones would still offer editing.
             m.body = " \n\u00a0";
         },
         L{"Připnout ve vlákně", "Odkaz na zprávu", "Smazat"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::Msg m = msg(20, 5, "zpráva");
        c.set(m);
        h.edit([&](Sevo& s, auto&) {
            net::Conversation conv;
            conv.id = 70;
            conv.messages = {m};
            s.nav.thread = conv;
        });
        EXPECT_EQ(menu_labels(h, 20), c.labels) << c.name;
    }
    // Not loaded: not deleted, not pinned, not own.
    EXPECT_EQ(menu_labels(h, 999), (L{"Připnout ve vlákně", "Odkaz na zprávu"}));
    // The menu is 210 wide whatever its entries: a width, not a minimum.
    kit::PopupMenu menu;
    message_menu(MessageRef{h.sevo.downgrade(), 20}, 20, menu, h.t.app());
    EXPECT_EQ(menu.width_, std::optional<float>(210.f));
}

TEST(MessageMenu, ItemsActAfterTheEventAndNotWithoutTheEntity) {
    Harness h;
    h.edit([](Sevo& s, auto&) {
        net::Conversation conv;
        conv.id = 70;
        conv.messages = {msg(20, 4, "moje")};
        s.nav.thread = conv;
    });
    kit::PopupMenu menu;
    message_menu(MessageRef{h.sevo.downgrade(), 20}, 20, menu, h.t.app());
    // Items are picked by position from here on: the last one deletes and the one at index 1
    // copies the link. This check guards the first of the two against a change of order.
    ASSERT_EQ(menu.items.back().label, "Smazat");
    auto& window = h.w->window();
    (void)h.t.app().update_window(h.w->id(), [&](gui::Window& win, gui::App& app) {
        // The handler runs inside a window update, as a real click would run it. It may only
        // schedule its work there, so the channel stays empty until the queue is run below.
        menu.items.back().handler(win, app);
        EXPECT_TRUE(h.drain().empty()); // only scheduled
    });
    h.t.run_until_parked();
    auto sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::DeleteMessage>(sent[0])->message, 20);

    // Copying the link writes the app's address and the notice.
    menu.items[1].handler(window, h.t.app());
    h.t.run_until_parked();
    // The address is put together from the conversation's id, 70, and the message's, 20. The
    // conversation is looked up when the item runs, which is why the same item copies nothing once
    // the thread is gone.
    EXPECT_EQ(h.t.platform().clipboard->text, "sevo://thread/70/message/20");
    EXPECT_EQ(h.s().loaded.notice, "Odkaz zkopírován");

    // A message whose conversation is gone copies nothing.
    h.edit([](Sevo& s, auto&) {
        s.nav.thread.reset();
        s.loaded.notice.clear();
    });
    // The clipboard is emptied first; otherwise the address from the step before would still be
    // there and hide whether anything was written.
    h.t.platform().clipboard.reset();
    menu.items[1].handler(window, h.t.app());
    h.t.run_until_parked();
    EXPECT_FALSE(h.t.platform().clipboard);
    EXPECT_FALSE(h.s().loaded.notice);

    // Released entity: the chain ends quietly.
    kit::Handler orphan = deferred(gui::WeakEntity<Sevo>(), [](Sevo& s, auto&, auto&) {
        s.queue(net::Request::DeleteMessage{1});
    });
    // The handle was never bound to an entity, so the step that would queue DeleteMessage{1} has
    // nothing to run on. The queue is still run to its end before the check, as the work is put
    // off.
    orphan(window, h.t.app());
    h.t.run_until_parked();
    EXPECT_TRUE(h.drain().empty());
}

TEST(MessageMenu, EditChoosesTheComposerAndEndsAnotherEdit) {
    Harness h;
    struct Case {
        Pane pane;
        ComposerSlot slot;
    };
    // The pane decides which composer takes the edit: the inbox its conversation, the direct space
    // 9 its thread, the channel 7 its chat. Space 555 is not among the user's spaces and is
    // treated like a channel.
    const Case cases[] = {
        {{PaneKind::Inbox, 0}, ComposerSlot::Conversation},
        {{PaneKind::Space, 9}, ComposerSlot::Thread},
        {{PaneKind::Space, 7}, ComposerSlot::SpaceChat},
        {{PaneKind::Space, 555}, ComposerSlot::SpaceChat},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        h.edit([&](Sevo& s, gui::Context<Sevo>&) {
            net::Conversation conv;
            conv.id = 70;
            conv.messages = {msg(20, 4, "*původní*"), msg(21, 4, "jiná")};
            s.nav.thread = conv;
            s.nav.pane = c.pane;
            // The menu the edit was chosen from is still open at this point, and editing has to
            // close it.
            s.nav.overlay = Overlay{OverlayKind::MoreOfMessage, MessageSubject{20}};
            s.conversation_view.reply_target = Sevo::ReplyTarget{"Petr", 3, "x"};
            // Another composer is editing another message.
            s.nav.editing_slot = ComposerSlot::Notes;
            s.nav.editing_message = 21;
            put_text(s, ComposerSlot::Notes, "rozepsané");
        });
        (void)h.t.app().update_window(h.w->id(), [&](gui::Window& win, gui::App& app) {
            // The edit needs the window because it moves the focus into the chosen composer, which
            // is checked at the end of the loop.
            h.sevo.update(app, [&](Sevo& s, auto&) { edit_message(s, 20, win); });
        });
        SCOPED_TRACE(int(c.slot));
        EXPECT_EQ(h.s().nav.editing_slot, c.slot);
        EXPECT_EQ(h.s().nav.editing_message, 20);
        EXPECT_FALSE(h.s().nav.overlay);
        EXPECT_EQ(h.s().composer_markup(ComposerSlot::Notes, h.t.app()), ""); // the other edit ended
        EXPECT_EQ(h.s().composer_markup(c.slot, h.t.app()), "*původní*");
        // The reply target survives an edit in the conversation or the space chat and is dropped
        // when the edit goes to the thread composer.
        EXPECT_EQ(h.s().conversation_view.reply_target.has_value(), c.slot != ComposerSlot::Thread);
        // In a space chat the edit also records which thread it belongs to, here 70, the
        // conversation that holds the message.
        if (c.slot == ComposerSlot::SpaceChat) {
            EXPECT_EQ(h.s().nav.place, 70);
        }
        EXPECT_TRUE(h.w->window().is_focused(h.s().composer_focus(c.slot, h.t.app())));
    }
}

TEST(DeferredActions, FileAndDriveItems) {
    Harness h;
    h.edit([](Sevo& s, auto&) {
        save_file(s, FileRef{"zprava.pdf", {}, 8, 0});
        copy_file_link(s, 8);
    });
    // Both actions set a notice and the later one replaces the earlier, so the saving notice is
    // checked on its own further down.
    EXPECT_EQ(h.s().loaded.notice, "Dělám odkaz…");
    auto sent = h.drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(as<net::Request::DownloadFile>(sent[0])->name, "zprava.pdf");
    EXPECT_EQ(as<net::Request::CopyFileLink>(sent[1])->file, 8);

    h.edit([](Sevo& s, auto&) { save_file(s, FileRef{"a.txt", {}, 9, 0}); });
    EXPECT_EQ(h.s().loaded.notice, "Ukládám…"); // at once, before the download ends

    // The version history toggles per item.
    const auto place = net::DrivePlace::space(7);
    h.drain();
    h.edit([&](Sevo& s, auto&) {
        // Item A's history is put in place as if its reply had arrived. Toggling A then closes it
        // without a request, while toggling B, in the next step, asks for B's versions.
        s.loaded.open_versions.show(net::Reply::Versions{"A", {}});
        toggle_versions(s, place, "A");
    });
    EXPECT_FALSE(h.s().loaded.open_versions);
    EXPECT_TRUE(h.drain().empty());
    h.edit([&](Sevo& s, auto&) {
        s.loaded.open_versions.show(net::Reply::Versions{"A", {}});
        toggle_versions(s, place, "B");
    });
    sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::LoadVersions>(sent[0])->item, "B");

    // The calls list's "Chat": the space in the pane, its lists and the thread.
    h.drain();
    h.edit([](Sevo& s, auto&) {
        // Starts in another space with two threads and a scroll mark left over. The jump has to
        // clear these, or the channel would open with the other space's list and position.
        s.nav.pane = {PaneKind::Space, 9};
        s.loaded.space_threads.resize(2);
        s.nav.scroll_mark = 5;
        chat_of_call(s, 7, 70);
    });
    EXPECT_EQ(h.s().nav.pane, (Pane{PaneKind::Space, 7}));
    EXPECT_TRUE(h.s().loaded.space_threads.empty());
    EXPECT_FALSE(h.s().nav.scroll_mark);
    sent = h.drain();
    // Only the ends are fixed: the list of threads is asked for first and the call's thread last,
    // and other requests may come between them.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(as<net::Request::LoadSpaceThreads>(sent.front())->space, 7);
    EXPECT_EQ(as<net::Request::LoadThread>(sent.back())->thread, 70);

    // "Blokovat": the hold dialog with the item, its field emptied and focused.
    net::DriveItem held_item;
    held_item.id = "A";
    held_item.name = "plán.docx";
    (void)h.t.app().update_window(h.w->id(), [&](gui::Window& win, gui::App& app) {
        h.sevo.update(app, [&](Sevo& s, auto&) {
            // The field is filled beforehand so that the empty text checked below shows the dialog
            // cleared it.
            s.set_field(FieldId::HoldReason, "staré", app);
            hold_item(s, place, held_item, win);
        });
    });
    EXPECT_EQ(h.s().nav.overlay->kind, OverlayKind::Hold);
    // The dialog is about that item of that drive, as "Blokovat" sends it.
    const auto& held = std::get<DriveSubject>(h.s().nav.overlay->of);
    EXPECT_EQ(held.drive, place);
    EXPECT_EQ(held.item, "A");
    EXPECT_EQ(held.name, "plán.docx");
    EXPECT_EQ(h.s().field_text(FieldId::HoldReason, h.t.app()), "");
    EXPECT_TRUE(h.w->window().is_focused(h.s().field(FieldId::HoldReason).read(h.t.app()).focus));

    // The next half hour, for half an hour.
    h.edit([](Sevo& s, auto&) { plan_meeting(s, 7, 1741162000); });
    // 1741162000 is 8:06:40 UTC. The next half hour begins at 8:30, which is 1741163400, and 1800
    // seconds later it is 9:00, or 1741165200.
    EXPECT_EQ(h.s().forms.plan_span,
              std::make_pair(std::int64_t(1741163400), std::int64_t(1741165200)));
}

// ---- actions bar ----

struct Bar : Harness {
    // The body opens with an empty line and a line of spaces, and its first real line starts with
    // a space. Reply and forward treat these differently, and the tests below depend on each of
    // them.
    net::Msg m = msg(30, 5, "\n  \n Druhý řádek je první neprázdný\nTřetí");
    // Puts copies of the message into the open thread 70 and into the cache under 71. Changing m
    // afterwards changes what draw() shows, not these loaded copies.
    void load() {
        edit([&](Sevo& s, auto&) {
            net::Conversation conv;
            conv.id = 70;
            conv.domain = 1;
            conv.messages = {m};
            s.nav.thread = conv;
            s.loaded.thread_cache[71] = {m};
        });
    }
    void draw(MessagePlace place, std::optional<std::int64_t> post = std::nullopt) {
        // Captures the bar itself, so the host reads m afresh on each frame, while the place and
        // the post are fixed by this call. The message and its actions are drawn together, because
        // the bar belongs to the row.
        show([this, place, post](Sevo& s, gui::Context<Sevo>& cx) {
            return gui::div()
                .child(render_message(s, m, {}, false, cx))
                .child(render_message_actions(s, m.id, m, place, post, cx));
        });
    }
    void hover(bool over) {
        const gui::Bounds row = w->bounds("row");
        // Over means 10 by 5 px inside the row's corner. Away is the bottom right corner of the
        // 900 by 700 window, far from the row.
        w->mouse_move(over ? row.origin + gui::Point{10, 5} : gui::Point{880, 690});
        t.run_until_parked();
        w->draw();
    }
};

// Standing past the window's right edge, the bar is kept 8 inside it.
TEST(ActionsBar, KeptInsideTheWindowWithAMargin) {
    Bar b;
    b.load();
    // A message near the window's right edge.
    b.show([&b](Sevo& s, gui::Context<Sevo>& cx) {
        // The left margin puts this box far to the right, so a bar laid out beside it would run
        // past the window's edge unless it were moved back.
        return gui::AnyElement(gui::div().relative_position().ml(700).w(100).h(40).child(
            render_message_actions(s, b.m.id, b.m, MessagePlace::Log, std::nullopt, cx)));
    });
    b.hover(true);
    ASSERT_TRUE(b.has("mo-30"));
    // The bar's right end: its last button's, with its padding and border.
    EXPECT_NEAR(b.w->bounds("mo-30").right() + 3, b.w->window().viewport_size().width - 8, 0.5);
    // The first button has to keep the 8 px distance from the window's top as well.
    EXPECT_GE(b.w->bounds("q-30-👍").top(), 8);
}

TEST(ActionsBar, ShownOnHoverOrWhileItsOverlayIsOpen) {
    Bar b;
    b.load();
    b.draw(MessagePlace::Log);
    b.hover(false);
    EXPECT_FALSE(b.has("q-30-👍"));
    b.hover(true);
    for (const char* id :
         {"q-30-👍", "q-30-✅", "q-30-👀", "q-30-🎉", "more-30", "sv-30", "rp-30", "fw-30", "mo-30"})
        EXPECT_TRUE(b.has(id)) << id;

    ASSERT_TRUE(b.click("more-30"));
    EXPECT_EQ(b.s().nav.overlay, (Overlay{OverlayKind::Reactions, MessageSubject{30}}));
    const auto asked = b.drain(); // the team's emoji picture for the picker
    // The team has a single emoji of its own, so opening the picker asks for a single picture.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(as<net::Request::FetchPicture>(asked[0])->url, "http://127.0.0.1:9/api/emoji/90");
    b.hover(false);
    EXPECT_TRUE(b.has("q-30-👍"));     // stays while its picker is open
    // The id fits the message's id times 100 plus the emoji's index: 30 × 100 + 39.
    EXPECT_TRUE(b.has("emoji-3039")); // the 40th emoji
    for (const char* id : {"emoji-3000", "emoji-3039"})
        EXPECT_EQ(b.w->bounds(id).size, (gui::Size{28, 28})) << id;

    // The trigger toggles; a press elsewhere closes.
    ASSERT_TRUE(b.click("more-30"));
    EXPECT_FALSE(b.s().nav.overlay);
    b.hover(true);
    ASSERT_TRUE(b.click("more-30"));
    EXPECT_TRUE(b.s().nav.overlay);
    // A press on empty ground, sent straight to the window. The overlay's state is read after the
    // pending work has run, and no new frame is needed for that.
    b.w->click(gui::Point{880, 690});
    b.t.run_until_parked();
    EXPECT_FALSE(b.s().nav.overlay);

    // Closing message 30's picker when message 31's menu took the overlay leaves it.
    b.edit([](Sevo& s, auto&) {
        s.nav.overlay = Overlay{OverlayKind::MoreOfMessage, MessageSubject{31}};
    });
    b.draw(MessagePlace::Log);
    EXPECT_FALSE(b.has("react-30"));
    EXPECT_EQ(b.s().nav.overlay, (Overlay{OverlayKind::MoreOfMessage, MessageSubject{31}}));
}

TEST(ActionsBar, ReactionsSaveReplyAndForward) {
    Bar b;
    b.load();
    b.draw(MessagePlace::Log);
    b.hover(true);
    ASSERT_TRUE(b.click("q-30-✅"));
    auto sent = b.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::React>(sent[0])->emoji, "✅");

    // A custom emoji of the team is sent as its name between colons.
    b.edit([](Sevo& s, auto&) {
        // The picker is opened through the state and not with its button, since the button would
        // also queue the request for the emoji picture and the count below expects the reaction
        // alone.
        s.nav.overlay = Overlay{OverlayKind::Reactions, MessageSubject{30}};
    });
    b.draw(MessagePlace::Log);
    ASSERT_TRUE(b.click("ours-3000"));
    sent = b.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::React>(sent[0])->emoji, ":kapr:");
    EXPECT_FALSE(b.s().nav.overlay); // choosing closes the picker

    // Save flips every loaded copy at once, the chat of a pop-out window too.
    b.edit([&](Sevo& s, auto&) { s.loaded.chats[9].messages = {b.m}; });
    b.hover(true);
    ASSERT_TRUE(b.click("sv-30"));
    // The same message sits in three places: the open thread, the cache and the chat of space 9.
    // All three are marked before any answer could arrive, and a single request is still all that
    // is sent.
    EXPECT_TRUE(b.s().nav.thread->messages[0].saved);
    EXPECT_TRUE(b.s().loaded.thread_cache.at(71)[0].saved);
    EXPECT_TRUE(b.s().loaded.chats.at(9).messages[0].saved);
    sent = b.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::SaveMessage>(sent[0])->message, 30);

    // Reply in the log: the first non-blank line as the preview.
    b.hover(true);
    ASSERT_TRUE(b.click("rp-30"));
    ASSERT_TRUE(b.s().conversation_view.reply_target);
    // The two blank lines are skipped, but the space at the start of the chosen line is kept.
    EXPECT_EQ(b.s().conversation_view.reply_target->preview, " Druhý řádek je první neprázdný");
    EXPECT_EQ(b.s().conversation_view.reply_target->author, "Petr Malý");

    // Forward: the body's first line as it is (blank here), then the palette.
    b.hover(true);
    ASSERT_TRUE(b.click("fw-30"));
    ASSERT_TRUE(b.s().view_state.forward_pending);
    // Forwarding does not skip blank lines. The body begins with a line break, so its first line
    // is empty.
    EXPECT_EQ(b.s().view_state.forward_pending->second, "");
    EXPECT_EQ(b.s().nav.overlay, (Overlay{OverlayKind::Palette}));
}

// A channel's posts page offers its team's own emoji, whether its chat has
// loaded or not and with no conversation open beside it.
TEST(ActionsBar, ThePickerOnAChannelsPostsPageOffersItsTeamsEmoji) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "a conversation open" : "none open");
        Bar b;
        b.load();
        b.edit([&](Sevo& s, auto&) {
            s.nav.pane = Pane{PaneKind::Space, 7};
            // No chat of the channel is loaded, so the emoji have to be found through the space in
            // the pane, 7, which belongs to team 1.
            s.nav.space_conversation.reset();
            if (open)
                s.nav.thread->domain = 2; // of another team, whose emoji are not these
            else
                s.nav.thread.reset();
        });
        b.draw(MessagePlace::Posts, 71);
        b.hover(true);
        ASSERT_TRUE(b.click("more-30"));
        EXPECT_TRUE(b.has("emoji-3000"));
        EXPECT_TRUE(b.has("ours-3000"));
        ASSERT_TRUE(b.click("ours-3000"));
        const auto sent = b.drain();
        // Opening the picker may have queued a picture request first, so the reaction is looked
        // for at the end and the count is left open.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(as<net::Request::React>(sent.back())->emoji, ":kapr:");
    }
}

TEST(ActionsBar, ReplyButtonByPlace) {
    Bar b;
    b.load();
    struct Case {
        MessagePlace place;
        Pane pane;
        bool reply;
    };
    // Channel 11 takes no replies, so its posts page hides the button. Space 404 is unknown and
    // keeps it. In the pane the button stays even for channel 11, as the rule is tied to the posts
    // page.
    const Case cases[] = {
        {MessagePlace::Posts, {PaneKind::Space, 11}, false},
        {MessagePlace::Posts, {PaneKind::Space, 7}, true},
        {MessagePlace::Posts, {PaneKind::Space, 404}, true},
        {MessagePlace::Pane, {PaneKind::Space, 11}, true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        b.edit([&](Sevo& s, auto&) { s.nav.pane = c.pane; });
        b.draw(c.place, 71);
        b.hover(true);
        EXPECT_EQ(b.has("rp-30"), c.reply) << c.pane.id;
        EXPECT_TRUE(b.has("fw-30"));
    }
    // The pane's reply quotes the first 80 characters into composer 0.
    b.m.body = std::string(100, 'a');
    b.draw(MessagePlace::Pane);
    b.hover(true);
    ASSERT_TRUE(b.click("rp-30"));
    ASSERT_TRUE(b.s().composing.quote);
    // 100 characters go in and 80 come out. The pane in use is still that of the last row, channel
    // 11, where replying from the pane is allowed.
    EXPECT_EQ(b.s().composing.quote->second, std::string(80, 'a'));
}

TEST(ActionsBar, TextHelpers) {
    // With the last argument true, blank lines are skipped, whether they end in CRLF or LF. The
    // chosen line loses its carriage return but keeps its tab.
    EXPECT_EQ(first_line("\r\n \n\tčau\r\nx", 120, true), "\tčau");
    EXPECT_EQ(first_line("\n\n  ahoj ", 120, true), "  ahoj ");
    EXPECT_EQ(first_line(" \n  ", 120, true), "");
    // The limit counts characters, not bytes: the three kept here take five bytes in UTF-8, and a
    // cut after three bytes would split the second letter.
    EXPECT_EQ(first_line("řádek\r\ndruhý", 3, false), "řád");
    // The hover test finds the last button as "emoji-3039", index 39, so a change of this count
    // has to be made there too.
    EXPECT_EQ(REACTION_EMOJI.size(), 40u);
    // The heart is followed by U+FE0F, which asks for its coloured emoji form. Without it the text
    // sent would be a different string.
    EXPECT_EQ(REACTION_EMOJI[8], "\u2764\uFE0F");
}

// ---- reaction chips ----

TEST(ReactionChips, NamesPicturesAndResend) {
    std::vector<net::Who> people;
    for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
        people.push_back(who(1, n));
    auto first = [&](std::size_t n) {
        return std::vector<net::Who>(people.begin(), people.begin() + n);
    };
    EXPECT_EQ(names_text(first(0)), "");
    // Up to six names are written out. From seven on, five are named and the rest counted: 7 − 5 =
    // 2 and 9 − 5 = 4, so the counted rest is never a single person.
    EXPECT_EQ(names_text(first(6)), "A, B, C, D, E, F");
    EXPECT_EQ(names_text(first(7)), "A, B, C, D, E a 2 další");
    EXPECT_EQ(names_text(first(9)), "A, B, C, D, E a 4 další");

    const EmojiMap map{{"kapr", "http://127.0.0.1:9/api/emoji/90"}};
    EXPECT_EQ(custom_picture(":kapr:", map), "http://127.0.0.1:9/api/emoji/90");
    EXPECT_FALSE(custom_picture(":kapr:", {}));
    EXPECT_FALSE(custom_picture(":štika:", map));
    // A lone colon both starts and ends with one, yet it holds no name between two of them and
    // must give no picture.
    EXPECT_FALSE(custom_picture(":", map));

    Harness h;
    std::vector<net::Reaction> reactions(2);
    reactions[0].emoji = "👍";
    reactions[0].count = 2;
    reactions[0].mine = true;
    const std::vector<net::Who> two = first(2);
    reactions[0].who.assign(two.begin(), two.end());
    reactions[1].emoji = ":kapr:";
    reactions[1].count = 1;
    h.show([&](Sevo& s, gui::Context<Sevo>& cx) {
        return render_reactions(s, 40, reactions, {}, cx);
    });
    EXPECT_EQ(h.w->text("r-40-:kapr:"), ":kapr:1"); // no map: the text as it is
    // The user's own reaction is told apart by this background, which follows from the mine flag
    // set above.
    EXPECT_EQ(h.w->find("r-40-👍")->style.background->color, sevo_app::ui::style::c(0xEDF2E1));
    ASSERT_TRUE(h.click("r-40-👍"));
    const auto sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::React>(sent[0])->emoji, "👍");
    // A peer's reaction of any length is a pill of one line, a few
    // characters and "…" wide.
    std::string flood;
    // Each emoji is four bytes in UTF-8, so the loop builds a reaction of exactly 1 MiB, far more
    // than one line could show.
    for (int i = 0; i < 262144; ++i)
        flood += "🎉";
    auto flooded = reactions;
    flooded[1].emoji = flood;
    h.show([&](Sevo& s, gui::Context<Sevo>& cx) {
        return render_reactions(s, 41, flooded, {}, cx);
    });
    // A chip's id holds the reaction's whole text, so the long one is found by all of it although
    // the chip shows a shortened form. The chip beside it gives the height of a normal line.
    const gui::Bounds pill = h.w->bounds("r-41-" + flood), usual = h.w->bounds("r-41-👍");
    EXPECT_LE(pill.size.height, usual.size.height + 1) << "the reaction's pill wraps";
    EXPECT_LE(pill.size.width, 400) << "the reaction's pill runs across the pane";
    EXPECT_EQ(h.w->text("r-41-" + flood), shown_reaction(flood) + "1");
    EXPECT_TRUE(shown_reaction(flood).ends_with("…"));
    // Four people joined by zero-width joiners: seven code points that are drawn as one picture. A
    // cut by code points could fall inside it and leave part of the family.
    const std::string family = "👨‍👩‍👧‍👦";
    std::string families;
    for (int i = 0; i < 10; ++i)
        families += family;
    EXPECT_EQ(shown_reaction(families), family + family + "…") << "a cut emoji of a family";
}

// ---- quote, closures and the ringing call ----

TEST(SmallViewParts, QuoteLookupRolesAndDecline) {
    Harness h;
    h.show([](Sevo&, gui::Context<Sevo>&) {
        return gui::div()
            .id("q")
            .w(gui::px(300))
            .child(gui::div().id("lines").child(reply_quote("", "řádek jedna\nřádek dva")))
            .child(gui::div().id("line").child(reply_quote("", "řádek jedna")))
            .child(gui::div().id("long").child(reply_quote("Jana", std::string(150, 'x'))));
    });
    EXPECT_TRUE(h.has("q"));
    // A text of two lines still takes one.
    EXPECT_FLOAT_EQ(h.w->bounds("lines").size.height, h.w->bounds("line").size.height);
    // The line break ends the quote, and the "…" stands for the line left out.
    EXPECT_EQ(h.w->text("lines"), "řádek jedna…");
    // The layout cuts the line, not the text: all of it is handed to the row.
    EXPECT_EQ(h.w->text("long"), "Jana" + std::string(150, 'x'));

    auto index = std::make_shared<closures::NameIndex>(
        closures::NameIndex{{"žofie černá", "@[Žofie Černá](5)"}});
    auto lookup = closures::name_lookup(index);
    // The index holds names in lower case and the lookup lowers the question the same way,
    // accented letters included. Spaces are not evened out, so the same name with two spaces finds
    // nothing.
    EXPECT_EQ(lookup("ŽOFIE Černá"), "@[Žofie Černá](5)");
    EXPECT_FALSE(lookup("žofie  černá"));
    EXPECT_FALSE(closures::name_lookup(std::make_shared<closures::NameIndex>())("x"));

    // The argument moves the selection between two entries: index 1 when it is true, and index 0,
    // the plain member, when it is false.
    EXPECT_TRUE(closures::role_items(true)[1].selected);
    EXPECT_FALSE(closures::role_items(true)[0].selected);
    EXPECT_EQ(closures::role_items(false)[0], (closures::RoleItem{"member", "Člen", true}));

    h.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.decline_ringing(cx); });
    // With no call ringing, declining does nothing and sends nothing.
    EXPECT_TRUE(h.drain().empty());
    h.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.pumps.ringing = RingingCall{"Petr", "video", 55, 70};
        s.decline_ringing(cx);
    });
    // The ringing call is cleared at once, without waiting for the server, and the request carries
    // the call's id 55, not the 70 that follows it.
    EXPECT_FALSE(h.s().pumps.ringing);
    const auto sent = h.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<net::Request::DeclineCall>(sent[0])->call, 55);

    // An address cannot smuggle headers into the mail link.
    h.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.mail_to("jana@firma.cz?bcc=x@y.cz&body=ahoj", cx.app); });
    ASSERT_EQ(h.t.platform().opened_urls.size(), 1u);
    const std::string& url = h.t.platform().opened_urls[0];
    EXPECT_EQ(url.rfind("mailto:jana", 0), 0u);
    // The search starts at 7, the length of "mailto:", so it covers the whole address after the
    // scheme. Neither separator may be left there as a plain character.
    EXPECT_EQ(url.find_first_of("?&", 7), std::string::npos);
}

// ---- against the loopback team server ----

TEST(ConversationOnline, ReactionAndFileLinkReachTheServer) {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    env.unset("APPDATA");
    env.set("XDG_CONFIG_HOME", config.path().string());
    // In the POSIX form the sign counts westwards, so this zone lies three and a half hours behind
    // UTC. tzset() is what makes the C library take up the changed variable.
    env.set("TZ", "XYZ+03:30");
    tzset();
    test_team::TeamServer server{test_team::Options{}};
    gui::TestApp t;
    kit::init(t.app());
    sevo_app::register_actions(t.app());
    sevo_app::keymap::bind(t.app());
    test_peer::take_warnings();
    open_main_window(t.app(), server.base_url(),
                     {server.issue_ticket(), server.options().account.name}, std::nullopt);
    gui::TestWindow main(t, *remembered_main_window());
    // The root of the main window is the main entity itself, not a Host as in the harness, and the
    // unchecked cast has to name that type.
    auto sevo = *std::static_pointer_cast<gui::Entity<Sevo>>(main.window().root_holder());

    net::Msg m = msg(5, 6, "hi");
    m.files = {{8, "zprava.pdf", 100}};
    // A second window draws the message with the main window's own entity, so its clicks queue on
    // the session whose workers talk to the server.
    auto host = t.open_window<Host>({800, 600}, [&](gui::Window&, gui::Context<Host>&) {
        return Host{sevo, [m](Sevo& s, gui::Context<Sevo>& cx) {
                        std::vector<net::Reaction> r(1);
                        r[0].emoji = "🎉";
                        r[0].count = 1;
                        return gui::div()
                            .child(render_message(s, m, {}, false, cx))
                            .child(render_reactions(s, m.id, r, {}, cx));
                    }};
    });
    ASSERT_TRUE(host.click("r-5-🎉"));
    ASSERT_TRUE(host.click("link-8"));
    // The workers send from their own side, so the test keeps the app running until both requests
    // have arrived or the time is up. Checking right after the clicks would depend on luck.
    ASSERT_TRUE(t.run_until(
        [&] {
            return !server.requests_to("/api/messages/5/react").empty() &&
                   !server.requests_to("/api/files/8/link").empty();
        },
        test_peer::time_left()));
    // The emoji travels as plain UTF-8 in the JSON body, not as an escape sequence.
    EXPECT_EQ(server.requests_to("/api/messages/5/react")[0].body, R"({"emoji":"🎉"})");
    EXPECT_EQ(server.requests_to("/api/files/8/link")[0].method, "POST");
    // The variable has to go before tzset() is called, so that the C library drops the test's zone
    // here and later tests in this process do not inherit it.
    env.unset("TZ");
    tzset();
    test_peer::take_warnings();
}

} // namespace
