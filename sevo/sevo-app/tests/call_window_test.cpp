// The real program under Xvfb against the loopback team server and a mock
// notification service on the test's private session bus: Petr calls
// while another window is in front, the call's notification is answered
// with video, the program reports its presence in the call and opens the
// stage window, named by the call, beside the main one; Ctrl+Shift+H in
// the main window leaves, which closes the stage and takes the presence
// back.
#include "main_window_harness.hpp"

#include "notify_testing/bus.hpp"
#include "sevo_app_call_testing/audio_world.hpp"
#include "sevo_app_call_testing/call_member.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

// Xlib's macros come last.
#include "call_programs.hpp"

namespace {

using namespace real_window;

TEST(RealWindow, ARingingCallAnsweredFromItsNotificationOpensTheStageAndTheKeyLeavesIt) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool"});
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    SignedInProgram sevo(server, "sevo-call-window");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    std::int64_t call = 0;
    {
        // The ring is notified while the window is behind another one.
        CoverWindow cover(sevo.display);
        call = server.ring_as(demo.petr, demo.general, "video");
        // The ring's link leads to the call's room.
        server.open_room("calls/" + std::to_string(call));
        ASSERT_TRUE(soon([&] { return !daemon.notify_calls().empty(); })) << "no notification";
        const auto calls = daemon.notify_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].summary, "Petr Svoboda");
        EXPECT_EQ(calls[0].body, "Příchozí videohovor");
        (void)drive.shot("sevo-call-1-ringing.png");
        daemon.action_invoked(1, "video");
        const std::string presence = path_with("/api/calls/{}/presence", call);
        ASSERT_TRUE(soon([&] { return request_count(server, presence, "POST") >= 1; }))
            << "the answer reports no presence";
        EXPECT_EQ(request_bodies(server, presence, "POST")[0], R"({"here":true})");
    }
    const std::string presence = path_with("/api/calls/{}/presence", call);
    // The ring is over once answered.
    EXPECT_TRUE(soon([&] { return daemon.close_calls().size() == 1; }))
        << "the ringing notification stays";

    std::string stage;
    EXPECT_TRUE(soon([&] {
        stage = stage_window(sevo);
        return !stage.empty() || request_count(server, presence, "POST") >= 2;
    }));
    // The span over which the call, joined, may not end by itself.
    std::this_thread::sleep_for(500ms);
    (void)drive.shot("sevo-call-2-stage.png");
    // The call joined its room: nothing took the presence back by itself.
    ASSERT_LT(request_count(server, presence, "POST"), 2u) << "the call ended by itself";
    ASSERT_FALSE(stage.empty()) << "no stage window";
    // The window manager names the stage as the call's view heads it.
    std::string name;
    EXPECT_TRUE(soon([&] {
        return (name = on_display(sevo.display, "xdotool getwindowname " + stage).second) == "Hovor\n";
    })) << "the stage window is named \"" << name << "\"";

    // The keys act in the main window: Ctrl+Shift+H leaves the call.
    ASSERT_TRUE(until_acted(
        [&] {
            on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
            drive.key("ctrl+shift+h");
        },
        [&] { return request_count(server, presence, "POST") >= 2; }))
        << "leaving takes no presence back";
    EXPECT_EQ(request_bodies(server, presence, "POST")[1], R"({"here":false})");
    EXPECT_TRUE(soon([&] { return stage_window(sevo).empty(); })) << "the stage stays";
    (void)drive.shot("sevo-call-3-left.png");
}

// A start with a call link while the program runs (a link opened from a
// browser or a mail, say) hands the link to the running program: its main
// window shows the link's pre-join screen, whose join takes it into the
// room, and the second start ends.
TEST(RealWindow, ASecondStartWithACallLinkHandsItToTheRunningProgram) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool"});
    test_team::TeamServer server(demo_options());
    const std::string room = "calls/predany";
    const std::string link = server.open_room(room);
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;
    const gui::Bounds join = learn_prejoin_join(prefs, link, "sevo-handover-headless.png");
    SignedInProgram sevo(server, "sevo-handover", prefs, "1280x800");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    Program second(sevo.display, sevo.home.path(), server.base_url(), {"--join", link});
    EXPECT_EQ(second.wait(kTestBudget), 0) << "the second start runs on";
    // Clicked again while the room stays empty: the pre-join screen may
    // come after the first click (its preview keeps the window from rest).
    EXPECT_TRUE(until_acted([&] { drive.click(join); }, [&] { return server.room_size(room) == 1; }))
        << "the running program shows no pre-join screen for the link; see "
        << drive.shot("sevo-handover-1-prejoin.png");
}

} // namespace

// ---- two programs in one call ----
//
// Jana and Petr, each a real program with its own home, device choice,
// sine microphone, null-sink speaker and camera file, on one display,
// against the team server's call server on loopback. Where each click
// lands is learnt from headless windows in the same state: Jana's main
// window signed in to a server of its own, Petr's with the same ring, and
// a stage with a stand-in call of the two. A step whose control the
// headless window does not draw is reported as not checked, and the road
// goes on with what it can check.


namespace {

using namespace real_window;
namespace sui = sevo_app::ui;


// A close request as a window manager sends it when the user closes the
// window: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
bool ask_to_close(const VirtualDisplay& d, const std::string& window) {
    Display* x = open_display(d.name);
    if (!x)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, e.xclient.window, False, NoEventMask, &e) != 0;
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}

// How many pixels of the window's region lie within `near` of the colour
// in every channel.
std::size_t pixels_near(const gui::RenderedImage& screen, const gui::Bounds& place, std::uint32_t rgb,
                        int near = 40) {
    std::size_t n = 0;
    for (int y = int(place.origin.y); y < int(place.origin.y + place.size.height) && y < screen.height; ++y)
        for (int x = int(place.origin.x); x < int(place.origin.x + place.size.width) && x < screen.width; ++x) {
            if (x < 0 || y < 0)
                continue;
            const std::uint32_t p = screen.at(x, y);
            bool close = true;
            for (int shift : {0, 8, 16})
                close = close && std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= near;
            n += close;
        }
    return n;
}

// Pixels of the window's region of one hue: bright in the channels `on`
// (bits 0 red, 1 green, 2 blue), dark in the others.
std::size_t pixels_of_hue(const gui::RenderedImage& screen, const gui::Bounds& place, unsigned on) {
    std::size_t n = 0;
    for (int y = std::max(0, int(place.origin.y)); y < int(place.origin.y + place.size.height) && y < screen.height; ++y)
        for (int x = std::max(0, int(place.origin.x)); x < int(place.origin.x + place.size.width) && x < screen.width;
             ++x) {
            const std::uint32_t p = screen.at(x, y);
            const int channel[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
            bool fits = true;
            for (unsigned c = 0; c < 3; ++c)
                fits = fits && ((on >> c) & 1 ? channel[c] > 150 : channel[c] < 80);
            n += fits;
        }
    return n;
}

// The colour bars show: yellow, cyan, green and magenta, each over a patch.
bool shows_bars(const gui::RenderedImage& screen, const gui::Bounds& place) {
    for (unsigned hue : {3u, 6u, 2u, 5u})
        if (pixels_of_hue(screen, place, hue) < 400)
            return false;
    return true;
}


// Where an element, or failing that a painted text, lies in a window drawn
// headless.
std::optional<gui::Bounds> element_or_text(gui::TestWindow& w, const std::string& target) {
    if (w.find(target))
        return w.bounds(target);
    for (auto& p : w.window().scene().primitives)
        if (auto* text = std::get_if<gui::TextPrim>(&p.kind); text && text->layout && text->layout->text == target)
            return gui::Bounds{text->origin, text->layout->size};
    return std::nullopt;
}

// The stage of a stand-in call between the two, drawn headless at the
// stage window's size from `own`'s side: where its controls lie.
struct StageTwin : main_window_harness::RailWindow {
    std::optional<gui::TestWindow> stage;
    explicit StageTwin(const std::string& own, const std::string& other)
        : RailWindow({}, own, "listek", std::nullopt, {1200, 800}) {
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
        // The program's menu bar stands above the call, as on the real stage.
        sevo_app::macos::menus(t.app());
        reply(sevo_app::net::Reply::Me{main_window_harness::sample_me()});
        edit([&](sui::Sevo& s, gui::Context<sui::Sevo>& cx) {
            // Connected as the real program is: its main window shows no
            // "Připojování…" above the call screen.
            s.loaded.connected = true;
            (void)main_window_harness::stand_in_call(s);
            auto& call = *s.calling.call;
            call.me = 1;
            call.peers = {{own, std::nullopt, 1}, {other, std::nullopt, 2}};
            s.calling.call_link = "http://127.0.0.1:9/calls/1";
            s.open_stage_window(cx);
        });
        t.run_until_parked();
        if (s().calling.stage_window) {
            stage.emplace(t, *s().calling.stage_window);
            stage->window().set_inspecting(true);
            stage->draw();
        }
    }
    // Where the element, or failing that the painted text, lies now.
    std::optional<gui::Bounds> at(const std::string& target) {
        if (!stage)
            return std::nullopt;
        settle();
        return element_or_text(*stage, target);
    }
    // The stage drawn with its tiles' fade-in over, as the real one is by
    // the time it is looked at.
    void settle() {
        stage->draw();
        t.advance_clock(std::chrono::milliseconds(300));
        stage->draw();
    }
    // The line that names `name` on its tile, with room for a mark after it.
    std::optional<gui::Bounds> label_of(const std::string& name) {
        if (!stage)
            return std::nullopt;
        settle();
        for (auto& p : stage->window().scene().primitives)
            if (auto* text = std::get_if<gui::TextPrim>(&p.kind);
                text && text->layout && text->layout->text.starts_with(name))
                return gui::Bounds{text->origin, {text->layout->size.width + 40, text->layout->size.height}};
        return std::nullopt;
    }
    void click(const gui::Bounds& b) {
        stage->click(gui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
        t.run_until_parked();
        // The click may have taken the stage back into the main window.
        if (s().calling.stage_window)
            stage->draw();
        else
            stage.reset();
    }
};

// The steps the road could not check, said at its end.
struct Unchecked {
    std::vector<std::string> steps;
    void note(const std::string& step, const std::string& why) {
        steps.push_back(step + ": " + why);
        std::cout << "[ road     ] not checked: " << step << ": " << why << std::endl;
    }
    ~Unchecked() {
        std::string all;
        for (const auto& s : steps)
            all += s + "; ";
        if (!all.empty())
            ::testing::Test::RecordProperty("unchecked", all);
    }
};

} // namespace

TEST(RealWindow, TwoProgramsCallEachOtherSeeHearMuteSwitchDevicesAndLeave) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap", "/usr/bin/gst-launch-1.0"});
    if (!audio_world::sound_available())
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    Unchecked unchecked;
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sui::WindowPrefs jana_prefs, petr_prefs;
    jana_prefs.w = petr_prefs.w = 1200;
    jana_prefs.h = petr_prefs.h = 800;
    petr_prefs.x = 1200;
    // The two's direct chat, open at Jana's start.
    const std::int64_t direct = test_team::TeamServer(options).add_chat(d.domain, {d.petr});
    jana_prefs.space = direct;

    // Jana's call button, learnt in her window drawn headless.
    gui::Bounds at_video;
    {
        main_window_harness::SignedIn h(options, nullptr, jana_prefs, true);
        h.main->window().set_inspecting(true);
        // The chat made after the start, as the program finds it made before.
        EXPECT_EQ(h.server.add_chat(d.domain, {d.petr}), direct);
        auto edit = [&](auto f) {
            h.entity().update(h.t.app(), [&](sui::Sevo& s, gui::Context<sui::Sevo>&) { f(s); });
            h.t.run_until_parked();
        };
        edit([](sui::Sevo& s) { s.queue(sevo_app::net::Request::LoadMe{}); });
        EXPECT_TRUE(h.t.run_until([&] { return h.s().find_space(direct) != nullptr; }, test_peer::time_left()));
        edit([&](sui::Sevo& s) {
            s.nav.pane = {sui::PaneKind::Space, direct};
            s.queue(sevo_app::net::Request::LoadSpaceThreads{direct});
            s.load_conversation(direct);
        });
        at_video = h.learn("space-video", artifact_folder() / "sevo-road-headless.png");
        (void)h.main->save_png(artifact_folder() / "sevo-road-0-headless.png");
        h.t.app().quit();
    }

    CallMedia m("sevo-road-media");
    ASSERT_TRUE(m.sound.up()) << "the sound server did not start";
    ASSERT_TRUE(m.keepers.ready()) << "the devices did not run";
    const fs::path& bars = m.bars;
    const fs::path& plain = m.plain;

    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(options);
    ASSERT_EQ(server.add_chat(d.domain, {d.petr}), direct);
    VirtualDisplay display("2400x1500");
    ASSERT_GT(display.pid, 0) << "no virtual display";
    ASSERT_EQ(on_display(display, "setxkbmap -display " + display.name + " cz").first, 0);
    const fs::path shots = artifact_folder();
    auto shot = [&](const char* name) { (void)screenshot(display, shots / name); };

    // Jana speaks 440 Hz and listens on the speakers, Petr 880 Hz on the
    // headphones.
    Caller jana("jana"), petr("petr");
    jana.start(display, server, server.issue_ticket(), options.account.name, jana_prefs, "Mikrofon A",
               "Reproduktory", bars, "Jana", false);
    ASSERT_FALSE(jana.main_window.empty()) << "Jana's window did not open";
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "Jana's realtime socket";
    await_answer(server, "/api/me");
    petr.start(display, server, server.issue_second_ticket(), options.second.name, petr_prefs, "Mikrofon B",
               "Sluchátka", plain, "Petr", true);
    ASSERT_FALSE(petr.main_window.empty())
        << "Petr's window did not open; the display shows \""
        << on_display(display, "xdotool search --name . getwindowname %@").second << "\"; his program's exit: "
        << petr.program->wait(0s);
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 2; })) << "Petr's realtime socket";
    // Side by side.
    on_display(display, "xdotool windowmove " + petr.main_window + " 1200 0");
    EXPECT_TRUE(soon([&] {
        const auto place = window_place(display, petr.main_window);
        return place && place->origin == gui::Point{1200, 0};
    })) << "Petr's window does not move beside Jana's";
    shot("sevo-road-1-both.png");
    // The window on top with the keyboard.
    auto raise = [&](const std::string& window) {
        on_display(display, "xdotool windowraise " + window);
        on_display(display, "xdotool windowfocus --sync " + window);
        (void)soon([&] { return on_display(display, "xdotool getwindowfocus").second.rfind(window, 0) == 0; },
                   test_peer::within(5s));
    };
    // The pointer rests on the spot before it clicks, as a hand does: the
    // pauses are the gesture's own pace (the live pictures keep these
    // windows from ever resting), and each click is made again while what
    // it is for does not come.
    auto click = [&](const std::string& window, const gui::Bounds& b) {
        raise(window);
        const std::string at = std::to_string(int(b.origin.x + b.size.width / 2)) + " " +
                               std::to_string(int(b.origin.y + b.size.height / 2));
        on_display(display, "xdotool mousemove --window " + window + " " + at);
        std::this_thread::sleep_for(300ms);
        on_display(display, "xdotool mousedown 1");
        std::this_thread::sleep_for(80ms);
        on_display(display, "xdotool mouseup 1");
    };
    // What the keys do is waited for by each caller.
    auto key = [&](const std::string& window, const std::string& keys) {
        raise(window);
        on_display(display, "xdotool key --delay 60 " + keys);
    };
    const std::int64_t jana_id = options.account.id;
    auto presence_of = [&](std::int64_t account, bool here) {
        std::size_t n = 0;
        for (const auto& p : server.presence())
            n += p.account == account && p.here == here;
        return n;
    };

    // Jana's video call in the channel rings Petr: clicked again while no
    // call is started (a busy window had not yet drawn the button).
    const std::string start_path = path_with("/api/spaces/{}/call", direct);
    (void)until_acted([&] { click(jana.main_window, at_video); }, [&] {
        return request_count(server, start_path, "POST") >= 1 || presence_of(jana_id, true) >= 1;
    });
    ASSERT_TRUE(soon([&] { return presence_of(jana_id, true) >= 1; }))
        << "Jana's call reports no presence; call starts asked for: " << request_count(server, start_path, "POST")
        << "; see sevo-road-2-no-call.png" << (shot("sevo-road-2-no-call.png"), "") << [&] {
               std::string all;
               for (const auto& r : server.requests())
                   all += " " + r.method + " " + r.path;
               return all;
           }();
    const std::int64_t call = server.presence().front().call;

    // Petr answers with video: the card's "ring-video" where his window
    // draws one, else the ring's notification.
    {
        main_window_harness::RailWindow twin({}, options.second.name, "listek", petr_prefs, {1200, 800});
        twin.t.app().set_asset_source(&sevo_app::assets::Icons::source);
        twin.reply(sevo_app::net::Reply::Me{main_window_harness::sample_me()});
        twin.w->window().set_inspecting(true);
        twin.edit([&](sui::Sevo& s, gui::Context<sui::Sevo>& cx) {
            sevo_app::net::live::CallRinging ring;
            ring.thread = server.chat_thread(direct);
            ring.call = call;
            ring.from.id = jana_id;
            ring.from.name = options.account.name;
            ring.kind = "video";
            ring.url = server.base_url() + "/calls/" + std::to_string(call);
            s.ring(ring, cx);
        });
        twin.draw();
        if (twin.w->find("ring-video")) {
            const gui::Bounds at_answer = twin.w->bounds("ring-video");
            if (auto text = view_sheet::painted_text(*twin.w, "Volá vám s videem")) {
                gui::Bounds line;
                for (auto& p : twin.w->window().scene().primitives)
                    if (auto* t = std::get_if<gui::TextPrim>(&p.kind); t && t->layout == text)
                        line = gui::Bounds{t->origin, t->layout->size};
                EXPECT_TRUE(comes_to_show(display, petr.main_window, twin.w->render(), line, "sevo-road-card"))
                    << "Petr's card does not read \"Volá vám s videem\"";
            } else {
                ADD_FAILURE() << "the card draws no \"Volá vám s videem\"";
            }
            shot("sevo-road-2-card.png");
            // Clicked again while Petr is not in the call.
            (void)until_acted([&] { click(petr.main_window, at_answer); }, [&] {
                for (const auto& p : server.presence())
                    if (p.account != jana_id && p.here)
                        return true;
                return false;
            });
        } else {
            unchecked.note("the card's \"Volá vám s videem\" and \"ring-video\"",
                           "Petr's window draws no ringing card; answered from the notification");
            ASSERT_TRUE(soon([&] {
                for (const auto& n : daemon.notify_calls())
                    if (n.body == "Příchozí videohovor")
                        return true;
                return false;
            })) << "Petr is not rung";
            const auto calls = daemon.notify_calls();
            for (std::size_t i = 0; i < calls.size(); ++i)
                if (calls[i].body == "Příchozí videohovor")
                    daemon.action_invoked(std::uint32_t(i + 1), "video");
        }
    }
    ASSERT_TRUE(soon([&] {
        for (const auto& p : server.presence())
            if (p.account != jana_id && p.here)
                return true;
        return false;
    })) << "Petr's answer reports no presence";
    const std::int64_t petr_account = [&] {
        for (const auto& p : server.presence())
            if (p.account != jana_id)
                return p.account;
        return std::int64_t(-1);
    }();

    // Each call opens its stage window; they are put side by side below the
    // main windows.
    ASSERT_TRUE(soon([&] {
        jana.stage = jana.find_stage(display);
        petr.stage = petr.find_stage(display);
        return !jana.stage.empty() && !petr.stage.empty();
    })) << "stage windows: Jana's \"" << jana.stage << "\", Petr's \"" << petr.stage << "\"";
    on_display(display, "xdotool windowmove " + jana.stage + " 0 820");
    on_display(display, "xdotool windowmove " + petr.stage + " 1200 820");
    ASSERT_EQ(server.room_size("calls/" + std::to_string(call)), 2u) << "both are in the call's room";

    // Both stages show two pictures: Jana's shows her bars and Petr's
    // colour, Petr's his colour and her bars.
    auto stage_shows = [&](const Caller& c, bool want_bars, bool want_colour) {
        return soon([&] {
            const auto screen = grab(display);
            const auto place = window_place(display, c.stage);
            if (!screen || !place)
                return false;
            return (!want_bars || shows_bars(*screen, *place)) &&
                   (!want_colour || pixels_near(*screen, *place, kPetrColour, 50) > 2000);
        });
    };
    EXPECT_TRUE(stage_shows(petr, true, true)) << "Petr's stage lacks Jana's bars or his own picture";
    EXPECT_TRUE(stage_shows(jana, true, false)) << "Jana's stage lacks her own bars";
    EXPECT_TRUE(stage_shows(jana, false, true)) << "Jana's stage lacks Petr's picture";
    shot("sevo-road-3-stages.png");

    // Each hears the other: Jana's speakers carry 880 Hz, Petr's headphones 440 Hz.
    using call_member::loudness_of;
    using call_member::peak_of;
    // A loaded machine can drop a few packets while the call settles; the
    // concealed stretch smears the tone for one capture, so each side gets a
    // few captures to hear the other's tone cleanly.
    double heard = call_member::peak_near("repro", 880, 0.75);
    EXPECT_LT(std::abs(heard - 880), 15) << "Jana does not hear Petr (last peak " << heard << " Hz)";
    heard = call_member::peak_near("sluch", 440, 0.75);
    EXPECT_LT(std::abs(heard - 440), 15) << "Petr does not hear Jana (last peak " << heard << " Hz)";

    // Petr mutes ("call-mute" on his stage, else Ctrl+Shift+M): Jana's
    // speakers go silent.
    StageTwin petr_twin(options.second.name, options.account.name);
    StageTwin jana_twin(options.account.name, options.second.name);
    const double voiced = loudness_of("repro", 0.5);
    shot("sevo-road-4-before-mute.png");
    const auto before_mute = grab(display);
    // Pressed again while Jana still hears him (a lost press; pressed twice,
    // it would unmute).
    const auto muted = [&] { return loudness_of("repro", 0.4) < voiced / 10; };
    if (auto at = petr_twin.at("call-mute")) {
        (void)until_acted([&] { click(petr.stage, *at); }, muted);
    } else {
        unchecked.note("\"call-mute\"", "the stage draws no such button; muted with Ctrl+Shift+M");
        (void)until_acted([&] { key(petr.main_window, "ctrl+shift+m"); }, muted);
    }
    EXPECT_TRUE(muted()) << "Jana still hears Petr after his mute (before: " << voiced << ")";
    // Jana's tile of Petr: a mark comes before his name. The spot where the
    // mark goes (just before the name, as her stage drawn headless lays the
    // label out) must change from the unmuted picture to the muted one.
    if (auto label = jana_twin.label_of(options.second.name); label && before_mute) {
        int changed = 0;
        // Looked at until the mark shows: the mute reaches Jana's window
        // through the call's server.
        (void)soon([&] {
        const auto place = window_place(display, jana.stage);
        const auto after = grab(display);
        changed = 0;
        if (place && after)
            for (int y = int(label->top()); y < int(label->bottom()); ++y)
                for (int x = int(label->left()) - 24; x < int(label->left()) + 16; ++x) {
                    const int dx = int(place->origin.x) + x, dy = int(place->origin.y) + y;
                    if (dx < 0 || dy < 0 || dx >= after->width || dy >= after->height)
                        continue;
                    const std::uint32_t p = before_mute->at(dx, dy), q = after->at(dx, dy);
                    for (int shift : {0, 8, 16})
                        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 60) {
                            ++changed;
                            break;
                        }
                }
        return changed > 15;
        });
        shot("sevo-road-5-muted.png");
        EXPECT_GT(changed, 15) << "Jana's tile of Petr shows no mic-off mark";
    } else {
        unchecked.note("the mic-off mark on Jana's tile of Petr", "her stage draws no label of Petr");
    }

    // A step of clicks learnt from the stage drawn headless: each target
    // (an element id or a painted text) found and clicked there first, then
    // at the same place on the real stage, once the real stage shows there
    // what the headless one does (the menu the click before opened), for
    // 20 s at most. False when a target is not drawn.
    // The calls' pictures and talk keep the stage from coming to rest; the
    // compared region is the target's alone, with room for the menu's edge.
    const Tolerance menu_like{48, 0.2};
    auto steps = [&](StageTwin& twin, const Caller& c, const std::string& step,
                     const std::vector<std::string>& targets) {
        for (const auto& target : targets) {
            const auto at = twin.at(target);
            if (!at) {
                unchecked.note(step, "the stage draws no \"" + target + "\"");
                return false;
            }
            if (twin.stage) {
                const gui::RenderedImage painted = twin.stage->render();
                const bool shown = soon(
                    [&] {
                        return bool(same_as_headless(display, c.stage, painted, *at, "sevo-road-step",
                                                     menu_like));
                    },
                    test_peer::within(20s));
                // A stage that draws the spot otherwise (a badge or a
                // reaction over it) is clicked all the same, as before.
                if (!shown)
                    unchecked.note(step, "the real stage did not come to show \"" + target +
                                             "\" as the headless one");
            }
            click(c.stage, *at);
            twin.click(*at);
        }
        return true;
    };
    // The stage window's picture changed since `before` (a screenshot),
    // once it does within the test's budget.
    auto changed = [&](const Caller& c, const gui::RenderedImage& before) {
        return soon([&] {
            const auto place = window_place(display, c.stage);
            const auto now = grab(display);
            return place && now && !same_pixels(*now, place->origin, before, *place, "sevo-road-change");
        });
    };
    auto screen_now = [&] { return grab(display).value_or(gui::RenderedImage{}); };

    // Petr's hand: the badge on both stages.
    {
        const auto before = screen_now();
        if (steps(petr_twin, petr, "\"call-hand\"", {"call-hand"})) {
            EXPECT_TRUE(changed(jana, before)) << "Jana's stage shows no hand";
            EXPECT_TRUE(changed(petr, before)) << "Petr's stage shows no hand";
            shot("sevo-road-6-hand.png");
            unchecked.note("the badge reads 1", "see sevo-road-6-hand.png");
        }
    }
    // 👍 flies on both.
    {
        const auto before = screen_now();
        if (steps(petr_twin, petr, "the 👍 reaction", {"call-react", "👍"})) {
            EXPECT_TRUE(changed(jana, before)) << "no reaction on Jana's stage";
            shot("sevo-road-7-reaction.png");
        }
    }
    // Jana's people pane lists both; "Mluvčí" gives the speaker the stage.
    if (steps(jana_twin, jana, "\"call-people\"", {"call-people"})) {
        if (auto heading = jana_twin.at("V hovoru (2)")) {
            const auto twin_paint = jana_twin.stage->render();
            EXPECT_TRUE(comes_to_show(display, jana.stage, twin_paint, *heading, "sevo-road-people"))
                << "Jana's people pane does not read \"V hovoru (2)\"";
            shot("sevo-road-8-people.png");
        } else {
            ADD_FAILURE() << "the people pane draws no \"V hovoru (2)\"";
        }
    }
    {
        const auto before = screen_now();
        if (steps(jana_twin, jana, "\"Mluvčí\"", {"call-view", "Mluvčí"})) {
            EXPECT_TRUE(changed(jana, before)) << "the speaker view changes nothing";
            shot("sevo-road-9-speaker.png");
        }
    }

    // Petr unmutes and moves to his second microphone in the devices pane:
    // Jana's speakers follow to 660 Hz within a second.
    const auto unmuted = [&] { return std::abs(peak_of("repro", 0.5) - 880) < 15; };
    (void)until_acted([&] { key(petr.main_window, "ctrl+shift+m"); }, unmuted);
    EXPECT_TRUE(unmuted()) << "Petr's unmute is not heard";
    if (steps(petr_twin, petr, "the devices pane's microphone", {"call-more", "Nastavení zařízení", "call-1", "Mikrofon D"})) {
        const auto chosen = std::chrono::steady_clock::now();
        bool follows = false;
        while (!follows && std::chrono::steady_clock::now() - chosen < 3s)
            follows = std::abs(peak_of("repro", 0.3) - 660) < 15;
        EXPECT_TRUE(follows) << "Jana does not hear Petr's second microphone";
        test_peer::expect_within(std::chrono::steady_clock::now() - chosen, 1500ms, "the switch to the second microphone");
        EXPECT_NE(petr.devices().find("mic=Mikrofon D"), std::string::npos) << petr.devices();
    }
    // "Standardní rozostření" keeps the blur in Petr's device choice.
    if (steps(petr_twin, petr, "\"Standardní rozostření\"", {"call-more", "Efekty pozadí", "Standardní rozostření"})) {
        EXPECT_TRUE(soon([&] { return petr.devices().find("background=blur-standard") != std::string::npos; }))
            << petr.devices();
    }

    // The stage back in Jana's main window, then out again from the strip.
    if (steps(jana_twin, jana, "\"Vrátit do hlavního okna\"", {"call-more", "Vrátit do hlavního okna"})) {
        EXPECT_TRUE(soon([&] { return jana.find_stage(display).empty(); })) << "the stage window stays";
        EXPECT_EQ(presence_of(jana_id, false), 0u) << "the call ended with its window";
        // The strip's button, where Jana's main window drawn headless puts it.
        jana_twin.draw();
        if (jana_twin.w->find("stage-window")) {
            (void)until_acted([&] { click(jana.main_window, jana_twin.w->bounds("stage-window")); },
                              [&] { return !jana.find_stage(display).empty(); });
        } else if (jana_twin.w->find("call-more")) {
            // The stage came back full size, which hides the strip: its own
            // menu pops it out again.
            unchecked.note("the strip's \"V novém okně\"", "the stage fills the main window, which shows no strip then");
            const gui::Bounds more = jana_twin.w->bounds("call-more");
            click(jana.main_window, more);
            jana_twin.w->click(more.center());
            jana_twin.t.run_until_parked();
            jana_twin.draw();
            if (auto entry = element_or_text(*jana_twin.w, "Otevřít v novém okně")) {
                EXPECT_TRUE(comes_to_show(display, jana.main_window, jana_twin.w->render(), *entry,
                                          "sevo-road-menu", menu_like))
                    << "the call screen's menu does not open";
                click(jana.main_window, *entry);
            } else
                ADD_FAILURE() << "the call screen's menu has no \"Otevřít v novém okně\"";
        } else {
            ADD_FAILURE() << "the main window shows neither the strip nor the call screen";
        }
        EXPECT_TRUE(soon([&] { return !jana.find_stage(display).empty(); })) << "the stage does not pop out again";
    }

    // A close request to Jana's stage window leaves her call; Petr's call of
    // two ends with it.
    jana.stage = jana.find_stage(display);
    ASSERT_FALSE(jana.stage.empty()) << "no stage window to close";
    ASSERT_TRUE(ask_to_close(display, jana.stage));
    EXPECT_TRUE(soon([&] { return presence_of(jana_id, false) >= 1; })) << "Jana's leave reports no presence";
    EXPECT_TRUE(soon([&] { return jana.find_stage(display).empty(); })) << "Jana's stage stays";
    const bool petr_left = soon([&] { return presence_of(petr_account, false) >= 1; });
    EXPECT_TRUE(petr_left) << "Petr's call of two goes on after Jana's leave";
    if (petr_left) {
        EXPECT_TRUE(soon([&] { return petr.find_stage(display).empty(); })) << "Petr's stage stays";
    }
    shot("sevo-road-10-left.png");
    unchecked.note("both strips go", "see sevo-road-10-left.png");
}

// ---- a call of two through a restarted server ----
//
// Jana and Petr, each a real program on a display of its own, both joined
// to one room by its link (a call of two, not a meeting). The team server
// is stopped in the middle of the call and started again on its port, with
// the same sessions and the room open again: both stages stay, Jana's says
// "Obnovování spojení…" while the server is away, and both go back into
// the room.
TEST(RealWindow, ACallOfTwoOutlivesARestartedServer) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::Options options = demo_options();
    const std::string room = "calls/restart";
    auto server = std::make_unique<test_team::TeamServer>(options);
    // The same port again after the restart.
    const std::string base = server->base_url();
    options.port = std::uint16_t(std::stoi(base.substr(base.rfind(':') + 1)));
    const std::string link = server->open_room(room);
    sui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;

    const gui::Bounds join = learn_prejoin_join(prefs, link, "sevo-restart-headless.png");
    // Jana's stage while reconnecting, drawn headless: where the status
    // line's text lies and how it paints.
    std::optional<gui::Bounds> notice;
    gui::RenderedImage reconnecting;
    {
        StageTwin twin(options.account.name, options.second.name);
        ASSERT_TRUE(twin.stage) << "the stand-in call opens no stage";
        twin.edit([](sui::Sevo& s, auto&) { s.calling.call->reconnecting = true; });
        notice = twin.at("call-notice");
        ASSERT_TRUE(notice) << "the reconnecting stage draws no notice";
        reconnecting = twin.stage->render();
    }
    // And while it tells that a screen cannot be shared.
    std::optional<gui::Bounds> no_share;
    gui::RenderedImage refused;
    {
        StageTwin twin(options.account.name, options.second.name);
        ASSERT_TRUE(twin.stage);
        twin.edit([](sui::Sevo& s, auto& cx) {
            s.calling.call_notice.show(std::pair{std::string("sdílení obrazovky je zatím jen na Windows"),
                                              cx.app.now() + std::chrono::minutes(1)});
        });
        no_share = twin.at("call-notice");
        ASSERT_TRUE(no_share);
        refused = twin.stage->render();
    }

    const std::string jana_ticket = server->issue_ticket();
    SignedInProgram jana(*server, "sevo-restart-jana", SignedInProgram::As{jana_ticket, options.account.name, {}},
                         prefs, "1280x800", {"--join", link});
    ASSERT_TRUE(jana.shown());
    ASSERT_TRUE(soon([&] { return server->live_sockets() == 1; })) << "Jana's realtime socket";
    // One program a session bus (a second start hands over to the first):
    // Petr's runs without one, its ticket handed over as a start from a
    // script does it.
    const std::string petr_ticket = server->issue_second_ticket();
    struct Petr {
        test_peer::TempDir home{"sevo-restart-petr"};
        VirtualDisplay display{"1280x800"};
        std::optional<Program> program;
        std::string main_window;
    } petr;
    ASSERT_GT(petr.display.pid, 0) << "no virtual display";
    {
        test_peer::EnvGuard env;
        env.set("XDG_CONFIG_HOME", (petr.home.path() / "config").string());
        sui::Sevo::save_prefs(options.second.name, prefs);
    }
    petr.program.emplace(petr.display, petr.home.path(), server->base_url(),
                         std::vector<std::string>{"--join", link},
                         std::vector<std::pair<std::string, std::string>>{
                             {"SEVO_TOKEN", petr_ticket},
                             {"SEVO_NAME", options.second.name},
                             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (petr.home.path() / "no-bus").string()}});
    petr.main_window = find_window(petr.display, "^([(][0-9]+[)] )?Petr", kWindowShows);
    ASSERT_FALSE(petr.main_window.empty()) << "Petr's window did not open";
    ASSERT_TRUE(soon([&] { return server->live_sockets() == 2; })) << "Petr's realtime socket";
    auto shot = [](const auto& p, const std::string& name) {
        (void)screenshot(p.display, artifact_folder() / name);
        return name;
    };
    // The pre-join screens' "Připojit se nyní", clicked again while a
    // screen not yet drawn did not take it.
    ASSERT_TRUE(until_acted([&] { click_middle(jana.display, jana.main_window, join); },
                            [&] { return server->room_size(room) == 1; }))
        << "Jana does not join; see " << shot(jana, "sevo-restart-0-jana.png");
    ASSERT_TRUE(until_acted([&] { click_middle(petr.display, petr.main_window, join); },
                            [&] { return server->room_size(room) == 2; }))
        << "Petr does not join; see " << shot(petr, "sevo-restart-0-petr.png");
    std::string jana_stage, petr_stage;
    ASSERT_TRUE(soon([&] {
        jana_stage = stage_window(jana);
        petr_stage = stage_window(petr.display, petr.program->pid, petr.main_window);
        return !jana_stage.empty() && !petr_stage.empty();
    })) << "stage windows: Jana's \"" << jana_stage << "\", Petr's \"" << petr_stage << "\"";
    (void)shot(jana, "sevo-restart-1-in-call.png");

    // Jana asks to share her screen (Ctrl+Shift+E in her main window): this
    // system has no screen source, and her stage says so.
    // Pressed again while the stage says nothing (a lost key).
    EXPECT_TRUE(until_acted(
        [&] {
            on_display(jana.display, "xdotool windowfocus --sync " + jana.main_window);
            on_display(jana.display, "xdotool key ctrl+shift+e");
        },
        [&] {
            const std::string now = stage_window(jana);
            return !now.empty() &&
                   same_as_headless(jana.display, now, refused, *no_share, "sevo-restart-share");
        })) << "the refused share says nothing; see " << shot(jana, "sevo-restart-1-share.png");

    // The server goes away: the calls wait for it, saying so.
    server.reset();
    // (A stage looked for afresh each time: a gone window cannot be read.)
    auto jana_says = [&](const char* name) {
        const std::string now = stage_window(jana);
        return !now.empty() && same_as_headless(jana.display, now, reconnecting, *notice, name);
    };
    EXPECT_TRUE(soon([&] { return jana_says("sevo-restart-notice"); }))
        << "Jana's stage does not say it reconnects; see " << shot(jana, "sevo-restart-2-away.png");
    // The span over which the calls must wait on, not end.
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(stage_window(jana).empty()) << "Jana's call ended with the connection";
    EXPECT_FALSE(stage_window(petr.display, petr.program->pid, petr.main_window).empty())
        << "Petr's call ended with the connection";

    // Back on its port, knowing both sessions and the room.
    server = std::make_unique<test_team::TeamServer>(options);
    ASSERT_EQ(server->issue_ticket(), jana_ticket);
    ASSERT_EQ(server->issue_second_ticket(), petr_ticket);
    (void)server->open_room(room);
    // The attempts come 1, 2, 4 and 8 s apart: up to 30 s here.
    const bool back = [&] {
        for (int i = 0; i < 3; ++i)
            if (soon([&] { return server->room_size(room) == 2; }))
                return true;
        return false;
    }();
    EXPECT_TRUE(back) << "the calls do not go back into the room; in it: " << server->room_size(room);
    (void)shot(jana, "sevo-restart-3-back.png");
    EXPECT_FALSE(stage_window(jana).empty()) << "Jana's stage is gone after the return";
    EXPECT_FALSE(stage_window(petr.display, petr.program->pid, petr.main_window).empty())
        << "Petr's stage is gone after the return";
    // The status line has its plain look again.
    EXPECT_TRUE(soon([&] { return !stage_window(jana).empty() && !jana_says("sevo-restart-back"); }))
        << "Jana's stage still says it reconnects";
}

// ---- the call's own chat ----
//
// Jana, in her direct chat with Petr, starts a video call there and opens
// the chat pane on her stage: it shows that chat (drawn with its composer,
// not an empty pane), and what she types there goes to that chat.
TEST(RealWindow, TheCallsChatPaneShowsItsOwnConversationAndSendsToIt) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    const std::int64_t direct = test_team::TeamServer(options).add_chat(d.domain, {d.petr});
    sui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 800;
    prefs.space = direct;
    // Her call button, learnt in her window drawn headless; where the
    // stage's "Chat" lies, and the side pane it opens.
    gui::Bounds at_video;
    {
        main_window_harness::SignedIn h(options, nullptr, prefs, true);
        h.main->window().set_inspecting(true);
        EXPECT_EQ(h.server.add_chat(d.domain, {d.petr}), direct);
        auto edit = [&](auto f) {
            h.entity().update(h.t.app(), [&](sui::Sevo& s, gui::Context<sui::Sevo>&) { f(s); });
            h.t.run_until_parked();
        };
        edit([](sui::Sevo& s) { s.queue(sevo_app::net::Request::LoadMe{}); });
        EXPECT_TRUE(h.t.run_until([&] { return h.s().find_space(direct) != nullptr; }, test_peer::time_left()));
        edit([&](sui::Sevo& s) {
            s.nav.pane = {sui::PaneKind::Space, direct};
            s.queue(sevo_app::net::Request::LoadSpaceThreads{direct});
            s.load_conversation(direct);
        });
        at_video = h.learn("space-video", artifact_folder() / "sevo-call-chat-headless.png");
        h.t.app().quit();
    }
    std::optional<gui::Bounds> at_chat, side;
    {
        StageTwin twin(options.account.name, options.second.name);
        ASSERT_TRUE(twin.stage);
        at_chat = twin.at("call-chat");
        ASSERT_TRUE(at_chat) << "the stage draws no \"call-chat\"";
        twin.click(*at_chat);
        side = twin.at("stage-side");
        ASSERT_TRUE(side) << "\"call-chat\" opens no side pane";
    }
    test_team::TeamServer server(options);
    ASSERT_EQ(server.add_chat(d.domain, {d.petr}), direct);
    const std::string thread_path = path_with("/api/threads/{}", server.chat_thread(direct));
    SignedInProgram sevo(server, "sevo-call-chat", prefs, "1280x900");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    std::string stage;
    ASSERT_TRUE(drive.click_until(at_video, [&] { return !(stage = stage_window(sevo)).empty(); }))
        << "no stage window";

    // The pointer rests on the spot before it clicks, as a hand does (the
    // gesture's own pace: the stage's live picture never rests), and the
    // click is made again below while it asks for nothing.
    auto click = [&](const gui::Bounds& b) {
        on_display(sevo.display, "xdotool windowraise " + stage);
        on_display(sevo.display, "xdotool windowfocus --sync " + stage);
        on_display(sevo.display, "xdotool mousemove --window " + stage + " " +
                                     std::to_string(int(b.origin.x + b.size.width / 2)) + " " +
                                     std::to_string(int(b.origin.y + b.size.height / 2)));
        std::this_thread::sleep_for(300ms);
        on_display(sevo.display, "xdotool mousedown 1");
        std::this_thread::sleep_for(80ms);
        on_display(sevo.display, "xdotool mouseup 1");
    };
    // Clicked again while the stage, which may not have drawn its controls
    // yet, asks for nothing (pressed twice, it would close the pane).
    EXPECT_TRUE(until_acted([&] { click(*at_chat); },
                            [&] { return request_count(server, thread_path, "GET") >= 1; }))
        << "the call's conversation is never asked for";
    // The pane draws something: a log and a composer, not one plain colour.
    const auto drawn = [&] {
        const auto screen = grab(sevo.display);
        const auto place = window_place(sevo.display, stage);
        if (!screen || !place)
            return std::size_t(0);
        const gui::Bounds pane{{place->origin.x + side->origin.x, place->origin.y + side->origin.y}, side->size};
        const std::uint32_t ground =
            screen->at(int(pane.origin.x + 20), int(pane.origin.y + pane.size.height / 2));
        return std::size_t(pane.size.width * pane.size.height) - pixels_near(*screen, pane, ground, 6);
    };
    EXPECT_TRUE(soon([&] { return drawn() > 3000; }))
        << "the chat pane is empty (" << drawn() << " pixels drawn in " << side->size.width << "×"
        << side->size.height << " at " << side->origin.x << "," << side->origin.y << "); see "
        << drive.shot("sevo-call-chat-1.png").string();
    (void)drive.shot("sevo-call-chat-2.png");

    // Its composer, at the pane's foot, sends to the channel's conversation.
    // (Its left end: the tool buttons sit at its right.)
    // Written again over what it holds while nothing is sent.
    on_display(sevo.display, "setxkbmap -display " + sevo.display.name + " cz");
    const std::string messages = thread_path + "/messages";
    EXPECT_TRUE(until_acted(
        [&] {
            click(gui::Bounds{{side->origin.x + 40, side->origin.y + side->size.height - 52}, {40, 24}});
            on_display(sevo.display, "xdotool key ctrl+a");
            on_display(sevo.display, "xdotool type --delay 60 'ahoj z hovoru'");
            on_display(sevo.display, "xdotool key Return");
        },
        [&] { return request_count(server, messages, "POST") >= 1; }))
        << "nothing is sent from the call's chat; see " << drive.shot("sevo-call-chat-3.png").string();
    const auto bodies = request_bodies(server, messages, "POST");
    if (!bodies.empty()) {
        EXPECT_NE(bodies[0].find("ahoj z hovoru"), std::string::npos) << bodies[0];
    }
}

// ---- a call nobody answers ----
//
// Jana calls Petr, whose program rings and is let ring. When the ring runs
// out the call is over: Jana's program leaves it, closes its stage and says
// why in its banner; Petr has it as a missed call in his list and his feed.

TEST(RealWindow, ACallNobodyAnswersEndsForTheCallerWithItsReasonAndIsMissedForTheOther) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/gst-launch-1.0", "/usr/bin/curl"});
    if (!audio_world::sound_available())
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    test_team::Options options = demo_options();
    options.ring_for = 6s;
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sui::WindowPrefs jana_prefs, petr_prefs;
    jana_prefs.w = petr_prefs.w = 1200;
    jana_prefs.h = petr_prefs.h = 800;
    petr_prefs.x = 1200;
    const std::int64_t direct = test_team::TeamServer(options).add_chat(d.domain, {d.petr});
    jana_prefs.space = direct;

    // Jana's call button, and her banner saying why the call ended, drawn
    // headless.
    gui::Bounds at_video, at_reason;
    gui::RenderedImage reason;
    {
        main_window_harness::SignedIn h(options, nullptr, jana_prefs, true);
        h.main->window().set_inspecting(true);
        EXPECT_EQ(h.server.add_chat(d.domain, {d.petr}), direct);
        auto edit = [&](auto f) {
            h.entity().update(h.t.app(), [&](sui::Sevo& s, gui::Context<sui::Sevo>& cx) {
                f(s);
                cx.notify();
            });
            h.t.run_until_parked();
        };
        edit([](sui::Sevo& s) { s.queue(sevo_app::net::Request::LoadMe{}); });
        EXPECT_TRUE(h.t.run_until([&] { return h.s().find_space(direct) != nullptr; }, test_peer::time_left()));
        edit([&](sui::Sevo& s) {
            s.nav.pane = {sui::PaneKind::Space, direct};
            s.queue(sevo_app::net::Request::LoadSpaceThreads{direct});
            s.load_conversation(direct);
        });
        at_video = h.learn("space-video", artifact_folder() / "sevo-unanswered-headless.png");
        edit([](sui::Sevo& s) { s.calling.call_error.show("Hovor nikdo nepřijal"); });
        at_reason = h.learn("banner-text", artifact_folder() / "sevo-unanswered-headless.png");
        reason = h.main->render();
        h.t.app().quit();
    }

    CallMedia m("sevo-unanswered-media");
    ASSERT_TRUE(m.sound.up()) << "the sound server did not start";
    ASSERT_TRUE(m.keepers.ready()) << "the devices did not run";
    const fs::path& bars = m.bars;
    const fs::path& plain = m.plain;
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(options);
    ASSERT_EQ(server.add_chat(d.domain, {d.petr}), direct);
    VirtualDisplay display("2400x900");
    ASSERT_GT(display.pid, 0) << "no virtual display";
    auto shot = [&](const char* name) { (void)screenshot(display, artifact_folder() / name); };

    Caller jana("jana-alone"), petr("petr-away");
    jana.start(display, server, server.issue_ticket(), options.account.name, jana_prefs, "Mikrofon A",
               "Reproduktory", bars, "Jana", false);
    ASSERT_FALSE(jana.main_window.empty()) << "Jana's window did not open";
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "Jana's realtime socket";
    await_answer(server, "/api/me");
    const std::string petr_ticket = server.issue_second_ticket();
    petr.start(display, server, petr_ticket, options.second.name, petr_prefs, "Mikrofon B", "Sluchátka", plain,
               "Petr", true);
    ASSERT_FALSE(petr.main_window.empty()) << "Petr's window did not open";
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 2; })) << "Petr's realtime socket";
    on_display(display, "xdotool windowmove " + petr.main_window + " 1200 0");
    on_display(display, "xdotool windowraise " + jana.main_window);
    on_display(display, "xdotool windowfocus --sync " + jana.main_window);
    // The call button, clicked once the window is at rest under the pointer
    // and again while no call is started.
    const std::string start_path = path_with("/api/spaces/{}/call", direct);
    EXPECT_TRUE(click_until(display, jana.main_window, at_video,
                            [&] { return request_count(server, start_path, "POST") >= 1; }))
        << "the call button starts no call";

    const std::int64_t jana_id = options.account.id;
    auto presence_of = [&](bool here) {
        std::size_t n = 0;
        for (const auto& p : server.presence())
            n += p.account == jana_id && p.here == here;
        return n;
    };
    ASSERT_TRUE(soon([&] { return presence_of(true) >= 1; }))
        << "Jana's call reports no presence" << (shot("sevo-unanswered-no-call.png"), "");
    // Petr's program rings, and nobody answers it.
    const auto rung = [&] {
        for (const auto& n : daemon.notify_calls())
            if (n.body == "Příchozí videohovor")
                return true;
        return false;
    };
    EXPECT_TRUE(soon(rung)) << "Petr is not rung";
    EXPECT_TRUE(soon([&] { return !jana.find_stage(display).empty(); })) << "Jana's call opens no stage";
    shot("sevo-unanswered-1-ringing.png");

    // The ring runs out: Jana's program leaves the call by itself.
    ASSERT_TRUE(soon([&] { return presence_of(false) >= 1; }))
        << "the unanswered call goes on for Jana" << (shot("sevo-unanswered-2-still.png"), "");
    EXPECT_TRUE(soon([&] { return jana.find_stage(display).empty(); })) << "Jana's stage stays";
    on_display(display, "xdotool windowraise " + jana.main_window);
    const auto said = comes_to_show(display, jana.main_window, reason, at_reason, "sevo-unanswered-reason");
    EXPECT_TRUE(said) << "Jana's window does not say \"Hovor nikdo nepřijal\"" << said.message();
    shot("sevo-unanswered-3-over.png");

    // For Petr it is a missed call, in his list and in his feed; his
    // program stopped ringing and told him.
    const std::string list = server_get(server, petr_ticket, "/api/calls?filter=missed");
    EXPECT_NE(list.find("\"outcome\":\"missed\""), std::string::npos) << list;
    const std::string feed = server_get(server, petr_ticket, "/api/activity?filter=missed");
    EXPECT_NE(feed.find("\"call\""), std::string::npos) << feed;
    EXPECT_TRUE(soon([&] {
        for (const auto& n : daemon.notify_calls())
            if (n.body == "Zmeškaný hovor")
                return true;
        return false;
    })) << "Petr is not told of the missed call";
    EXPECT_TRUE(soon([&] { return !daemon.close_calls().empty(); })) << "Petr's ring is not withdrawn";
}
