// The call screen in a headless main window with a stand-in call: the
// stage's sizes and arrangements, the tiles, the status line, the toolbar
// with its menus, and the window modes they switch.
#include "main_window_harness.hpp"

#include <kit/theme.hpp>

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/menus.hpp"
#include "sevo_app/ui/incall/screen.hpp"
#include "test_peer/deadline.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace call = sevo_app::call;
using namespace std::chrono_literals;

constexpr const char* kOwnFace = "face-18446744073709551615";

// The main window with a call of Petr (9) and Eva (11) on its expanded stage.
struct StageWindow : RailWindow {
    std::shared_ptr<call::CommandChannel> commands;
    explicit StageWindow(gui::Size size = {1300, 800}) : RailWindow({}, "listek", size) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            commands = stand_in_call(s);
            s.calling.call->me = 7;
            s.calling.call->peers = {{"Jana", std::nullopt, 7}, {"Petr", "9", 9}, {"Eva", std::nullopt, 11}};
            s.calling.stage_expanded = true;
            cx.notify();
        });
        settle();
    }
    // Fade-ins and flights played to their end, and the frame after.
    void settle() {
        t.advance_clock(200ms);
        draw();
    }
    incall::ActiveCall& call(Sevo& s) { return *s.calling.call; }
    const incall::ActiveCall& call() { return *s().calling.call; }
    template <class F> void in_call(F f) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s, *s.calling.call);
            cx.notify();
        });
        settle();
    }
    gui::Bounds at(const char* id) { return w->bounds(id); }
    bool shows(const char* id) { return w->find(id).has_value(); }
};

// ---- sizes ----

TEST(CallStageSizes, GridSpotlightAreaAndTime) {
    struct Grid {
        std::size_t tiles;
        incall::StageArea area;
        float width;
    };
    for (const Grid& g : {
             // One peer: one column of two rows loses to two columns side by side.
             Grid{2, {1000, 600}, 485},
             // Three tiles: two columns of two rows beat three across a short stage.
             Grid{3, {900, 500}, 313.3333f},
             // No room at all still gives the smallest tile.
             Grid{4, {-50, 10}, 200},
         })
        EXPECT_NEAR(incall::grid_tile_width(g.tiles, g.area), g.width, 0.01) << g.tiles;

    EXPECT_FLOAT_EQ(incall::spotlight_height({1000, 600}), 460);
    EXPECT_FLOAT_EQ(incall::spotlight_height({400, 800}), 300);
    EXPECT_FLOAT_EQ(incall::spotlight_height({10, 10}), 120);

    // The side pane takes 410 instead of 40; a zoom of 125 counts design pixels.
    const auto bare = incall::stage_area({1300, 800}, 100, false);
    const auto side = incall::stage_area({1300, 800}, 100, true);
    EXPECT_FLOAT_EQ(bare.width, 1260);
    EXPECT_FLOAT_EQ(side.width, 890);
    EXPECT_FLOAT_EQ(bare.height, 634);
    EXPECT_FLOAT_EQ(incall::stage_area({1300, 800}, 125, false).width, 1000);

    for (const auto& [seconds, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "00:00"}, {-5, "00:00"}, {3599, "59:59"}, {3600, "1:00:00"}, {36000, "10:00:00"}})
        EXPECT_EQ(incall::call_time_text(seconds), text);
}

// ---- arrangement ----

TEST(CallStageArrangement, PinSpeakerGridAndAlone) {
    StageWindow w;
    auto arrangement = [&] {
        const auto tiles = incall::shown_tiles(w.call());
        return incall::choose_arrangement(w.s(), w.call(), tiles);
    };
    // The user once, first, as "vy"; Jana's entry is the user.
    const auto tiles = incall::shown_tiles(w.call());
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].peer, -1);
    EXPECT_EQ(tiles[0].name, "vy");
    EXPECT_EQ(tiles[1].peer, 9);
    EXPECT_EQ(arrangement().arrangement, incall::Arrangement::Grid);

    w.edit([](Sevo& s, auto&) { s.calling.speaker_view = 1; });
    EXPECT_EQ(arrangement().spotlight, 9) << "no speaker yet: the first peer";
    w.edit([](Sevo& s, auto&) { s.calling.call->speaker = 11; });
    EXPECT_EQ(arrangement().spotlight, 11);
    w.edit([](Sevo& s, auto&) { s.calling.pinned = -1; });
    EXPECT_EQ(arrangement().arrangement, incall::Arrangement::Spotlight);
    EXPECT_EQ(arrangement().spotlight, -1) << "the own tile can be pinned";
    // A pinned peer who left: the speaker view again, then the grid.
    w.edit([](Sevo& s, auto&) { s.calling.pinned = 42; });
    EXPECT_EQ(arrangement().spotlight, 11);
    w.edit([](Sevo& s, auto&) { s.calling.speaker_view = 0; });
    EXPECT_EQ(arrangement().arrangement, incall::Arrangement::Grid);

    // Before the welcome every listed entry shows, the user's too.
    w.edit([](Sevo& s, auto&) { s.calling.call->me.reset(); });
    EXPECT_EQ(incall::shown_tiles(w.call()).size(), 4u);
    // Nobody else: alone, whatever is pinned or chosen.
    w.edit([](Sevo& s, auto&) {
        s.calling.call->peers.clear();
        s.calling.pinned = -1;
        s.calling.speaker_view = 1;
    });
    EXPECT_EQ(arrangement().arrangement, incall::Arrangement::Alone);
}

TEST(CallStageArrangement, TheStageLaysOutTilesAsChosen) {
    StageWindow w;
    // Grid: three equal tiles of the computed width in a 1300 × 800 window.
    const float width = incall::grid_tile_width(3, incall::stage_area({1300, 800}, 100, false));
    EXPECT_NEAR(w.at("face-9").size.width, width, 0.5);
    EXPECT_NEAR(w.at("face-9").size.height, width * 3 / 4, 0.5);
    EXPECT_NEAR(w.at(kOwnFace).size.width, width, 0.5);
    EXPECT_FALSE(w.shows("face-7"));

    // Pinned by a click: Petr large, the others 173⅓ × 130 below him.
    ASSERT_TRUE(w.click("face-9"));
    EXPECT_EQ(w.s().calling.pinned, 9);
    w.settle();
    const float big = incall::spotlight_height(incall::stage_area({1300, 800}, 100, false));
    EXPECT_NEAR(w.at("face-9").size.height, big, 0.5);
    EXPECT_NEAR(w.at("face-11").size.height, 130, 0.5);
    EXPECT_NEAR(w.at("face-11").size.width, 173.33, 0.5);
    EXPECT_GT(w.at("face-11").top(), w.at("face-9").bottom());
    // The pin shows in Petr's label; a second click unpins.
    EXPECT_TRUE(w.click("face-9"));
    EXPECT_FALSE(w.s().calling.pinned);

    // A side pane takes 360 and the gap from the stage; the tiles re-fit.
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.side_pane = 1;
        cx.notify();
    });
    w.settle();
    EXPECT_NEAR(w.at("stage-side").size.width, 360, 0.5);
    const float narrower = incall::grid_tile_width(3, incall::stage_area({1300, 800}, 100, true));
    EXPECT_LT(narrower, width);
    EXPECT_NEAR(w.at("face-9").size.width, narrower, 0.5);

    // Alone: the text, and the own tile 240 × 180 in the corner.
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.peers.clear(); });
    EXPECT_EQ(w.w->text("stage-alone"), "Zatím jste tu sám");
    EXPECT_NEAR(w.at(kOwnFace).size.width, 240, 0.5);
    EXPECT_NEAR(w.at(kOwnFace).size.height, 180, 0.5);
    // The palette of the body is the window's again once it is built.
    EXPECT_EQ(core_kit::RAIL[0], 0);
}

// ---- tiles ----

TEST(CallTile, StateTextsFollowTheClockTheCameraAndTheFrames) {
    static std::int64_t unix_now = 1'000'000;
    ZoneAndClock clock("UTC", [] { return unix_now; });
    StageWindow w;
    w.in_call([](Sevo& s, incall::ActiveCall&) { s.calling.call_started = unix_now - 6; });
    EXPECT_EQ(w.w->text(kOwnFace), "spojuje se…vy");
    unix_now += 1;
    w.draw();
    EXPECT_EQ(w.w->text(kOwnFace), "kamera neposílá obraz" "vy");
    EXPECT_EQ(w.w->text("call-time"), "00:07");
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.camera_off = true; });
    EXPECT_EQ(w.w->text(kOwnFace), "kamera vypnutávy");

    // Petr's frames: shown while under 2 s old, and never with his camera off.
    auto frame = [&](Sevo& s) {
        s.calling.frames[9] = incall::VideoFrame{
            std::make_shared<const std::vector<std::uint8_t>>(40 * 30 * 4, 200), 9, 40, 30};
        s.calling.frame_times[9] = w.t.app().now();
    };
    w.in_call([&](Sevo& s, incall::ActiveCall&) { frame(s); });
    EXPECT_EQ(w.w->text("face-9"), "Petr") << "the picture in place of the text";
    {
        // The 40 x 30 picture fills its tile: a stream smaller than the tile is enlarged.
        const gui::Bounds tile = w.w->bounds("face-9");
        const auto shown = w.w->render();
        const int x = int(tile.center().x);
        EXPECT_EQ(shown.at(x, int(tile.top()) + 20), shown.at(x, int(tile.center().y)));
    }
    w.t.advance_clock(1700ms); // 1.9 s since the frame with the settling
    w.draw();
    EXPECT_EQ(w.w->text("face-9"), "Petr");
    w.t.advance_clock(100ms);
    w.draw();
    EXPECT_EQ(w.w->text("face-9"), "spojuje se…Petr");
    w.in_call([&](Sevo& s, incall::ActiveCall& c) {
        frame(s);
        c.flags[9].camera_off = true;
    });
    EXPECT_EQ(w.w->text("face-9"), "kamera vypnutáPetr");
    // Sharing shows in the label.
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.flags[11].sharing = true; });
    EXPECT_EQ(w.w->text("face-11"), "spojuje se…Evasdílí obrazovku");
}

TEST(CallTile, HandsSpeakingBordersLinksAndReactions) {
    StageWindow w;
    // Hands in the order raised; the own one through the control, last.
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.hands = {11, 9}; });
    ASSERT_TRUE(w.click("call-hand"));
    w.settle();
    EXPECT_EQ(w.call().hands, (std::vector<std::int64_t>{11, 9, -1}));
    EXPECT_EQ(incall::hand_position(w.call(), 9), 2u);
    EXPECT_NE(w.w->text(kOwnFace).find("3"), std::string::npos);
    w.in_call([](Sevo&, incall::ActiveCall& c) { std::erase(c.hands, 11); });
    EXPECT_EQ(incall::hand_position(w.call(), 9), 1u);
    EXPECT_EQ(w.w->text("face-9"), "spojuje se…1Petr");
    // Lowered and raised again: one own entry, at the end again.
    ASSERT_TRUE(w.click("call-hand"));
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.hands.push_back(11); });
    ASSERT_TRUE(w.click("call-hand"));
    EXPECT_EQ(w.call().hands, (std::vector<std::int64_t>{9, 11, -1}));

    // A muted voice is no speaker; a voice heard 100 ms ago is, until 700 ms.
    w.in_call([&](Sevo&, incall::ActiveCall& c) {
        const auto heard = w.t.app().now() - 100ms;
        c.voices[9] = {0.5f, heard};
        c.voices[11] = {0.5f, heard};
        c.flags[11].muted = true;
    });
    auto border = [&](const char* id) { return w.w->find(id)->style.border_widths.top; };
    EXPECT_FLOAT_EQ(border("face-9"), 2);
    EXPECT_FLOAT_EQ(border("face-11"), 0);
    w.t.advance_clock(600ms);
    w.draw();
    EXPECT_FLOAT_EQ(border("face-9"), 0);

    // Link grades: the own tile shows the worst; grade 3 shows no bars.
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.links = {{9, 0}, {11, 2}, {12, 1}}; });
    EXPECT_EQ(incall::link_grade(w.call(), -1), 2);
    EXPECT_EQ(incall::link_grade(w.call(), 9), 0);
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.links = {{9, 3}}; });
    EXPECT_EQ(incall::link_grade(w.call(), -1), 3);
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.links.clear(); });
    EXPECT_FALSE(incall::link_grade(w.call(), -1)) << "nobody graded yet";

    // Reactions fly from three lanes about the tile's centre line.
    w.in_call([&](Sevo&, incall::ActiveCall& c) {
        for (std::uint64_t id : {6, 7, 8})
            c.reactions.push_back({"👍", w.t.app().now(), 9, id});
    });
    const gui::Bounds tile = w.at("face-9");
    const float middle = tile.left() + tile.size.width / 2;
    EXPECT_NEAR(w.at("react-6").left() - middle, -38, 0.5);
    EXPECT_NEAR(w.at("react-7").left() - middle, -16, 0.5);
    EXPECT_NEAR(w.at("react-8").left() - middle, 6, 0.5);
    EXPECT_FALSE(w.shows("react-9"));
}

TEST(CallTile, PicturesAreMadeOncePerBufferAndOnlyFromWholeFrames) {
    StageWindow w;
    w.edit([](Sevo& s, auto&) {
        auto& c = s.calling;
        auto buffer = std::make_shared<const std::vector<std::uint8_t>>(2 * 2 * 4, 9);
        c.frames[9] = {buffer, 9, 2, 2};
        const auto first = incall::frame_image(s, 9);
        ASSERT_TRUE(first);
        EXPECT_EQ(incall::frame_image(s, 9), first) << "the same buffer: the same picture";
        EXPECT_TRUE(c.released_images.empty());
        c.frames[9] = {std::make_shared<const std::vector<std::uint8_t>>(*buffer), 9, 2, 2};
        EXPECT_NE(incall::frame_image(s, 9), first);
        ASSERT_EQ(c.released_images.size(), 1u);
        EXPECT_EQ(c.released_images[0], first) << "the old one goes to the window to release";

        struct Case {
            std::size_t bytes;
            std::uint32_t width, height;
        };
        for (const Case& k : {Case{15, 2, 2}, Case{0, 1, 1},
                              // Four bytes a pixel overflow 64 bits here.
                              Case{16, 0xFFFFFFFFu, 0xFFFFFFFFu}, Case{16, 0x80000000u, 2}}) {
            c.frames[11] = {std::make_shared<const std::vector<std::uint8_t>>(k.bytes, 1), 11,
                            k.width, k.height};
            EXPECT_FALSE(incall::frame_image(s, 11)) << k.bytes << " " << k.width;
        }
    });
    // The next frame lets the replaced picture go: thirty a second would
    // pile up otherwise.
    w.edit([](Sevo&, gui::Context<Sevo>& cx) { cx.notify(); });
    w.draw();
    EXPECT_TRUE(w.s().calling.released_images.empty());
}

TEST(CallTile, APictureIsPaintedInItsTile) {
    StageWindow w;
    // A pure blue picture (bytes in the window's order, blue first).
    w.in_call([&](Sevo& s, incall::ActiveCall&) {
        std::vector<std::uint8_t> bgra;
        for (int i = 0; i < 64 * 48; ++i)
            bgra.insert(bgra.end(), {255, 0, 0, 255});
        s.calling.frames[9] = {std::make_shared<const std::vector<std::uint8_t>>(std::move(bgra)),
                               9, 64, 48};
        s.calling.frame_times[9] = w.t.app().now();
    });
    const gui::Bounds tile = w.at("face-9");
    const auto image = w.w->render();
    const std::uint32_t px = image.at(int(tile.center().x), int(tile.center().y));
    EXPECT_GT(px & 0xFF, 200u) << std::hex << px;
    EXPECT_LT((px >> 16) & 0xFF, 40u) << std::hex << px;
    // Eva's tile without a picture stays dark.
    const gui::Bounds eva = w.at("face-11");
    const std::uint32_t dark = image.at(int(eva.left() + 20), int(eva.top() + 20));
    EXPECT_LT(dark & 0xFF, 80u) << std::hex << dark;
}

// ---- status line ----

// A peer's 2 x 2 picture of one shade, through the call's reports.
template <class W> void send_picture(W& w, std::uint8_t shade, std::uint64_t peer) {
    w.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        incall::apply_call_event(s, s.calling.call_generation,
                                 call::event::Frame{std::vector<std::uint8_t>(2 * 2 * 4, shade), peer, 2, 2}, cx);
    });
}

// Two streams of 30 pictures a second, each through the call's reports,
// draw the window that shows them once a picture, and the newest picture
// of each is what its tile paints.
TEST(CallTile, EveryPictureDrawsItsWindow) {
    StageWindow w;
    std::uint8_t shade = 0;
    auto picture = [&](std::uint64_t peer) { send_picture(w, ++shade, peer); };
    picture(9);
    picture(call::kLocalPeer);
    w.settle();
    const std::uint64_t before = w.w->window().frame_count();
    for (int i = 0; i < 60; ++i) {
        picture(i % 2 ? 9 : call::kLocalPeer);
        w.t.advance_clock(std::chrono::microseconds(16667));
    }
    w.t.advance_clock(40ms);
    const std::uint64_t drawn = w.w->window().frame_count() - before;
    EXPECT_GE(drawn, 59u) << "a picture went undrawn";
    EXPECT_LE(drawn, 61u);
    for (const std::int64_t peer : {std::int64_t(9), incall::kLocalPeer}) {
        const auto& c = w.s().calling;
        ASSERT_TRUE(c.frame_images.contains(peer)) << peer;
        EXPECT_EQ(c.frame_images.at(peer).pixels, c.frames.at(peer).pixels.get()) << "an older picture stays on " << peer;
    }
}

// With the stage in a window of its own, the pictures draw that window
// alone: the main window behind it (a chat, say) shows none of them and
// stays as it was.
TEST(CallTile, PicturesDrawOnlyTheWindowThatShowsThem) {
    RailWindow w({}, "listek", {1300, 800});
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        (void)stand_in_call(s);
        s.calling.call->me = 7;
        s.calling.call->peers = {{"Jana", std::nullopt, 7}, {"Petr", "9", 9}};
        s.calling.call_link = "http://127.0.0.1:9/calls/1";
        s.open_stage_window(cx);
    });
    w.t.run_until_parked();
    ASSERT_TRUE(w.s().calling.stage_window);
    gui::TestWindow stage(w.t, *w.s().calling.stage_window);
    std::uint8_t shade = 0;
    auto picture = [&](std::uint64_t peer) { send_picture(w, ++shade, peer); };
    picture(9);
    picture(call::kLocalPeer);
    w.t.advance_clock(200ms);
    const std::uint64_t main_before = w.w->window().frame_count();
    const std::uint64_t stage_before = stage.window().frame_count();
    for (int i = 0; i < 60; ++i) {
        picture(i % 2 ? 9 : call::kLocalPeer);
        w.t.advance_clock(std::chrono::microseconds(16667));
    }
    w.t.advance_clock(40ms);
    EXPECT_GE(stage.window().frame_count() - stage_before, 59u) << "a picture went undrawn";
    EXPECT_EQ(w.w->window().frame_count() - main_before, 0u) << "the main window is drawn for pictures it does not show";
}

TEST(CallStatus, ReconnectingHidesTheNoticeUntilItEnds) {
    StageWindow w;
    w.in_call([&](Sevo& s, incall::ActiveCall& c) {
        s.calling.call_notice.show(std::pair{std::string("Všichni byli ztlumeni"), w.t.app().now() + 6s});
        c.reconnecting = true;
    });
    EXPECT_EQ(w.w->text("call-notice"), "Obnovování spojení…");
    w.in_call([](Sevo&, incall::ActiveCall& c) { c.reconnecting = false; });
    EXPECT_EQ(w.w->text("call-notice"), "Všichni byli ztlumeni");
    EXPECT_EQ(w.w->text("call-title"), "Hovor");
}

// ---- toolbar ----

TEST(CallToolbar, ControlsByWidthAndForm) {
    struct Case {
        float width;
        bool optional; // chat, hand, reactions and the view menu
        float button;  // the side of a narrow button, or the wide one's width
    };
    for (const Case& k : {Case{759, false, 40}, Case{760, true, 40}, Case{1039, true, 40},
                          Case{1040, true, 48}}) {
        StageWindow w({k.width, 700});
        for (const char* id : {"call-chat", "call-hand", "call-react", "call-view"})
            EXPECT_EQ(w.shows(id), k.optional) << id << " at " << k.width;
        for (const char* id : {"call-people", "call-more", "call-cam", "call-mute", "call-share",
                               "call-leave"})
            EXPECT_TRUE(w.shows(id)) << id << " at " << k.width;
        EXPECT_NEAR(w.at("call-mute").size.width, k.button, 0.5) << k.width;
        EXPECT_NEAR(w.at("call-mute").size.height, k.button == 40 ? 40 : 52, 0.5) << k.width;
        EXPECT_EQ(w.w->text("call-mute") == "Mikrofon", k.button == 48) << k.width;
    }

    // The compact card beside the conversation: no chat or view control,
    // labels at any width, people never selected.
    StageWindow w({1300, 700});
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.stage_expanded = false;
        s.calling.side_pane = 1;
        cx.notify();
    });
    w.settle();
    ASSERT_TRUE(w.shows("call-mute"));
    EXPECT_FALSE(w.shows("call-chat"));
    EXPECT_FALSE(w.shows("call-view"));
    EXPECT_TRUE(w.shows("call-hand"));
    EXPECT_TRUE(w.shows("call-react"));
    EXPECT_EQ(w.w->text("call-mute"), "Mikrofon");
    EXPECT_NEAR(w.at(kOwnFace).size.width, 200, 0.5);
    // People from the card opens the expanded stage with the pane.
    ASSERT_TRUE(w.click("call-people"));
    EXPECT_TRUE(w.s().calling.stage_expanded);
    EXPECT_EQ(w.s().calling.side_pane, 255) << "it was the open one";
}

TEST(CallToolbar, SwitchesPanesAndTheLeaveControl) {
    StageWindow w;
    // Each switch flips at once and the worker hears the new value.
    for (const char* id : {"call-mute", "call-cam", "call-share"})
        ASSERT_TRUE(w.click(id)) << id;
    EXPECT_TRUE(w.call().muted);
    EXPECT_TRUE(w.call().camera_off);
    EXPECT_TRUE(w.call().sharing);
    auto sent = sent_commands(*w.commands);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(std::get<call::command::Mic>(sent[0]).muted);
    EXPECT_TRUE(std::get<call::command::Camera>(sent[1]).off);
    EXPECT_TRUE(std::get<call::command::Share>(sent[2]).on);
    EXPECT_EQ(w.w->text(kOwnFace), "kamera vypnutávysdílí obrazovku");

    // Panes: people opens, chat switches, chat again closes.
    ASSERT_TRUE(w.click("call-people"));
    EXPECT_EQ(w.s().calling.side_pane, 1);
    ASSERT_TRUE(w.click("call-chat"));
    EXPECT_EQ(w.s().calling.side_pane, 0);
    ASSERT_TRUE(w.click("call-chat"));
    EXPECT_EQ(w.s().calling.side_pane, 255);

    // The split leave control only for the owner of a meeting place.
    EXPECT_FALSE(w.shows("call-leave-split"));
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call_host = true;
        s.calling.call_is_meeting = true;
        cx.notify();
    });
    w.draw();
    EXPECT_FALSE(w.shows("call-leave-split")) << "no place";
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call_place = 30;
        cx.notify();
    });
    w.draw();
    EXPECT_TRUE(w.shows("call-leave-split"));

    // Leaving from the stage in full screen returns the window first.
    w.edit([](Sevo&, gui::Context<Sevo>&) {});
    w.w->window().toggle_fullscreen();
    ASSERT_TRUE(w.click("call-leave"));
    EXPECT_FALSE(w.s().calling.call);
    EXPECT_FALSE(w.w->window().is_fullscreen());
    EXPECT_FALSE(w.s().calling.stage_expanded);
    EXPECT_FALSE(w.shows("call"));
}

TEST(CallBody, TheChatPaneShowsTheCallsOwnConversationWithItsComposer) {
    StageWindow w;
    // Another conversation is open; the call belongs to 55.
    w.reply(net::Reply::Thread{conversation(40, 3)});
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call_place = 55;
        cx.notify();
    });
    (void)w.drain();
    ASSERT_TRUE(w.click("call-chat"));
    const auto asked = w.drain();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const net::Request& r) {
        const auto* load = r.as<net::Request::LoadThread>();
        return load && load->thread == 55;
    })) << "the call's conversation is not asked for";
    w.settle();
    EXPECT_FALSE(w.shows("chat-pane")) << "the pane shows another conversation";

    w.reply(net::Reply::Thread{conversation(55, 3)});
    w.settle();
    ASSERT_TRUE(w.shows("chat-pane"));
    EXPECT_TRUE(w.shows("thread-composer")) << "the call's chat has no composer";
    EXPECT_EQ(w.s().nav.thread->id, 55);
    // Writing there keeps the pane.
    ASSERT_TRUE(w.click("thread-composer"));
    w.settle();
    EXPECT_EQ(w.s().calling.side_pane, 0);
    EXPECT_TRUE(w.shows("chat-pane"));
    // Open already: nothing more to load.
    ASSERT_TRUE(w.click("call-chat"));
    ASSERT_TRUE(w.click("call-chat"));
    for (const auto& r : w.drain())
        EXPECT_FALSE(is<net::Request::LoadThread>(r));
}

// The toolbar's popover and menu are given in design pixels and grow once
// with the UI scale.
TEST(CallToolbar, ThePickerAndTheMenuGrowOnceWithTheScale) {
    const UiScale scale(150);
    StageWindow w;
    ASSERT_TRUE(w.click("call-react"));
    ASSERT_TRUE(w.shows("call-react-pop-popover"));
    const gui::Bounds pop = w.at("call-react-pop-popover");
    EXPECT_FLOAT_EQ(pop.size.width, 360.0f);
    // The row of reactions keeps 2 (scaled) off both sides, inside the card's
    // border and padding: 1 + 9 + 3.
    EXPECT_FLOAT_EQ(w.at("react-0").left() - pop.left(), 13.0f);
    EXPECT_FLOAT_EQ(pop.right() - w.at("react-4").right(), 13.0f);
    ASSERT_TRUE(w.click("call-react"));
    ASSERT_TRUE(w.click("call-more"));
    w.t.run_until_parked();
    w.draw();
    ASSERT_TRUE(w.shows("call-more-menu-menu"));
    EXPECT_FLOAT_EQ(w.at("call-more-menu-menu").size.width, 345.0f);
}

TEST(CallToolbar, TheReactionPickerSendsAndCloses) {
    StageWindow w;
    ASSERT_TRUE(w.click("call-react"));
    ASSERT_TRUE(w.shows("call-react-pop-popover"));
    ASSERT_TRUE(w.click("react-0"));
    EXPECT_FALSE(w.shows("call-react-pop-popover"));
    const auto sent = sent_commands(*w.commands);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<call::command::React>(sent[0]).text, "👍");
    ASSERT_EQ(w.call().reactions.size(), 1u);
    EXPECT_EQ(w.call().reactions[0].peer, -1) << "it flies over the own tile";
    // Only the five go out.
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::send_quick_reaction(s, "🐛", cx); });
    EXPECT_TRUE(sent_commands(*w.commands).empty());
}

TEST(CallToolbar, KeysActOnlyDuringACall) {
    StageWindow w;
    w.w->keystrokes("ctrl-shift-k");
    w.t.run_until_parked();
    EXPECT_TRUE(w.call().hand_up);
    EXPECT_EQ(w.call().hands, (std::vector<std::int64_t>{-1}));
    w.w->keystrokes("ctrl-shift-m");
    w.t.run_until_parked();
    EXPECT_TRUE(w.call().muted);
    w.w->window().toggle_fullscreen();
    w.w->keystrokes("ctrl-shift-h");
    w.t.run_until_parked();
    EXPECT_FALSE(w.s().calling.call);
    EXPECT_FALSE(w.w->window().is_fullscreen()) << "the stage had filled the window";
    // Without a call nothing happens, and a later call starts clean.
    w.w->keystrokes("ctrl-shift-k ctrl-shift-m");
    w.t.run_until_parked();
    w.edit([](Sevo& s, auto&) { stand_in_call(s); });
    EXPECT_FALSE(w.call().hand_up);
    EXPECT_FALSE(w.call().muted);
}

// The call's keys act in the stage window as in the main window.
TEST(CallToolbar, TheKeysActInTheStageWindowToo) {
    StageWindow w;
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_stage_window(cx); });
    ASSERT_TRUE(w.s().calling.stage_window);
    gui::TestWindow stage(w.t, *w.s().calling.stage_window);
    w.t.advance_clock(200ms);
    stage.draw();
    const auto keys = [&](const char* k) {
        stage.keystrokes(k);
        w.t.run_until_parked();
    };
    keys("ctrl-shift-m");
    EXPECT_TRUE(w.call().muted);
    keys("ctrl-shift-o");
    EXPECT_TRUE(w.call().camera_off);
    keys("ctrl-shift-k");
    EXPECT_TRUE(w.call().hand_up);
    const auto sent = sent_commands(*w.commands);
    EXPECT_EQ(sent.size(), 3u);
    keys("ctrl-shift-h");
    EXPECT_FALSE(w.s().calling.call);
}

// ---- menus ----

TEST(CallMenus, EntriesFollowTheToolbarsState) {
    StageWindow w;
    const auto main = w.entity.downgrade();
    kit::PopupMenu plain;
    incall::more_menu({}, plain, main);
    EXPECT_EQ(menu_labels(plain), (std::vector<std::string>{"Nastavení zařízení", "Efekty pozadí", "--",
                                                       "Otevřít v novém okně", "Zvětšit hovor",
                                                       "Celá obrazovka"}));
    kit::PopupMenu compact;
    incall::more_menu({.compact = true, .hand_up = true, .popped_out = true, .full = true,
                       .full_screen = true},
                      compact, main);
    EXPECT_EQ(menu_labels(compact),
              (std::vector<std::string>{"Chat", "Spustit ruku", "Galerie", "Mluvčí", "--",
                                        "Nastavení zařízení", "Efekty pozadí", "--",
                                        "Vrátit do hlavního okna", "Zmenšit hovor",
                                        "Zpět do okna"}));
    kit::PopupMenu leave;
    incall::leave_menu(leave, main);
    EXPECT_EQ(menu_labels(leave), (std::vector<std::string>{"Odejít", "Ukončit schůzku"}));
}

// A window with nothing in it.
struct Blank {
    gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::AnyElement(gui::div()); }
};

// Runs the entry called `label` as a click on it does, deferred.
void choose(StageWindow& w, const kit::PopupMenu& menu, const std::string& label) {
    for (const auto& item : menu.items)
        if (item.label == label) {
            item.handler(w.w->window(), w.t.app());
            w.t.run_until_parked();
            w.draw();
            return;
        }
    ADD_FAILURE() << "no entry " << label;
}

TEST(CallMenus, EntriesActAfterTheirMenuAndSwitchWindowModes) {
    StageWindow w;
    const auto main = w.entity.downgrade();
    kit::PopupMenu menu;
    incall::more_menu({.compact = true}, menu, main);

    // Nothing happens until the click's event is over.
    w.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        for (const auto& item : menu.items)
            if (item.label == "Chat")
                item.handler(w.w->window(), cx.app);
        EXPECT_EQ(s.calling.side_pane, 255);
    });
    EXPECT_EQ(w.s().calling.side_pane, 0);

    // A layout unpins, even the one already chosen.
    w.edit([](Sevo& s, auto&) { s.calling.pinned = 9; });
    choose(w, menu, "Galerie");
    EXPECT_FALSE(w.s().calling.pinned);
    choose(w, menu, "Mluvčí");
    EXPECT_EQ(w.s().calling.speaker_view, 1);
    EXPECT_TRUE(w.shows("face-9"));

    choose(w, menu, "Efekty pozadí");
    EXPECT_EQ(w.s().calling.side_pane, 3);
    choose(w, menu, "Nastavení zařízení");
    EXPECT_EQ(w.s().calling.side_pane, 2);
    EXPECT_TRUE(w.shows("stage-side"));

    // Full screen expands the stage; back to the window leaves it expanded.
    w.edit([](Sevo& s, auto&) { s.calling.stage_expanded = false; });
    choose(w, menu, "Celá obrazovka");
    EXPECT_TRUE(w.w->window().is_fullscreen());
    EXPECT_TRUE(w.s().calling.stage_expanded);
    choose(w, menu, "Celá obrazovka"); // the same entry: it toggles
    EXPECT_FALSE(w.w->window().is_fullscreen());
    EXPECT_TRUE(w.s().calling.stage_expanded);
    choose(w, menu, "Zvětšit hovor");
    EXPECT_FALSE(w.s().calling.stage_expanded);

    // Popping out collapses the main window's stage; the stage window shows it.
    choose(w, menu, "Otevřít v novém okně");
    ASSERT_TRUE(w.s().calling.stage_window);
    EXPECT_FALSE(w.s().calling.stage_expanded);
    gui::TestWindow stage(w.t, *w.s().calling.stage_window);
    stage.window().set_inspecting(true);
    w.t.advance_clock(200ms);
    stage.draw();
    EXPECT_TRUE(stage.find("face-9"));
    EXPECT_TRUE(stage.find("call-more"));
    EXPECT_EQ(stage.window().viewport_size().width, 960);
    // The stage window's own "Více" menu, clicked as the user does, brings
    // the stage back into the main window.
    ASSERT_TRUE(stage.click("call-more"));
    w.t.run_until_parked();
    stage.draw();
    const std::string back = "call-more-menu-menu-item-3";
    ASSERT_EQ(stage.text(back), "Vrátit do hlavního okna");
    ASSERT_TRUE(stage.click(back));
    w.t.run_until_parked();
    EXPECT_FALSE(w.s().calling.stage_window);
    EXPECT_TRUE(w.s().calling.call);
    w.draw();
    EXPECT_TRUE(w.shows("call-mute")) << "the compact card beside the conversation";
}

TEST(CallBody, TheSidePaneFadesInWhereItStands) {
    StageWindow w;
    w.in_call([](Sevo& s, incall::ActiveCall&) { s.calling.side_pane = 255; });
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.side_pane = 1;
        cx.notify();
    });
    w.draw();
    ASSERT_TRUE(w.shows("stage-side"));
    EXPECT_NEAR(w.w->find("stage-side")->style.opacity, 0, 1e-4) << "the pane is there at once";
    const float left = w.at("stage-side").left();
    w.settle();
    EXPECT_NEAR(w.w->find("stage-side")->style.opacity, 1, 1e-4);
    EXPECT_FLOAT_EQ(w.at("stage-side").left(), left) << "the pane moves as it fades in";
}

TEST(CallBody, ADoubleClickOnTheStageRowTogglesFullScreen) {
    StageWindow w;
    const gui::Bounds row = w.at("call-body");
    const gui::Point gap{row.left() + 5, row.bottom() - 5}; // the row's padding, no tile
    w.w->click(gap);
    w.t.run_until_parked();
    EXPECT_FALSE(w.w->window().is_fullscreen()) << "a single click";
    w.w->click(gap, gui::MouseButton::Left, {}, 2);
    w.t.run_until_parked();
    EXPECT_TRUE(w.w->window().is_fullscreen());
    w.w->click(gap, gui::MouseButton::Left, {}, 2);
    w.t.run_until_parked();
    EXPECT_FALSE(w.w->window().is_fullscreen());
}

TEST(CallMenus, LeavingEndingAndGoneWindowsOrCalls) {
    StageWindow w;
    const auto main = w.entity.downgrade();
    kit::PopupMenu leave;
    incall::leave_menu(leave, main);
    // Without a place the meeting ends for nobody; the user still leaves.
    choose(w, leave, "Ukončit schůzku");
    EXPECT_FALSE(w.s().calling.call);
    for (const auto& r : w.drain())
        EXPECT_FALSE(is<net::Request::EndCall>(r));

    w.edit([](Sevo& s, auto&) {
        stand_in_call(s);
        s.calling.call_place = 30;
        s.calling.stage_expanded = true;
    });
    w.w->window().toggle_fullscreen();
    choose(w, leave, "Ukončit schůzku");
    EXPECT_FALSE(w.s().calling.call);
    EXPECT_FALSE(w.w->window().is_fullscreen());
    bool ended = false;
    for (const auto& r : w.drain())
        if (const auto* e = r.as<net::Request::EndCall>())
            ended = e->thread == 30;
    EXPECT_TRUE(ended);

    // Without a call the pop-out opens nothing; a window gone before the
    // deferred run makes the entry do nothing at all.
    kit::PopupMenu more;
    incall::more_menu({}, more, main);
    choose(w, more, "Otevřít v novém okně");
    EXPECT_FALSE(w.s().calling.stage_window);
    auto other = w.t.open_window<Blank>({300, 200}, [](gui::Window&, gui::Context<Blank>&) {
        return Blank{};
    });
    w.edit([&](Sevo&, gui::Context<Sevo>& cx) {
        for (const auto& item : more.items)
            if (item.label == "Efekty pozadí")
                item.handler(other.window(), cx.app);
        cx.app.close_window(other.id());
    });
    EXPECT_EQ(w.s().calling.side_pane, 255);
}

} // namespace

// ---- contrast ----

namespace {

struct Painted {
    double r = 1, g = 1, b = 1;
};

Painted over(Painted under, gui::Hsla colour, float opacity) {
    const gui::Rgba c = gui::to_rgba(colour);
    const double a = double(c.a) * double(opacity);
    return {c.r * a + under.r * (1 - a), c.g * a + under.g * (1 - a), c.b * a + under.b * (1 - a)};
}

double luminance(Painted p) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}

double contrast_of(Painted a, Painted b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string hex_of(Painted p) {
    char out[8];
    std::snprintf(out, sizeof out, "%02X%02X%02X", int(std::lround(p.r * 255)), int(std::lround(p.g * 255)),
                  int(std::lround(p.b * 255)));
    return out;
}

// Every text and icon painted inside `region`, with the colour it is
// painted in and the colour of what lies under its middle (the quads
// painted before it there, over the window's white); those over a picture
// are left out. Each that reaches less than 4.5:1 is listed.
std::vector<std::string> faint_marks(const gui::Scene& scene, gui::Bounds region,
                                     std::optional<gui::Bounds> except = std::nullopt) {
    std::vector<std::size_t> order(scene.primitives.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return scene.primitives[a].layer < scene.primitives[b].layer;
    });
    std::vector<std::string> faint;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const gui::Primitive& p = scene.primitives[order[k]];
        // A laid-out text is painted in its primitive's colour; a shaped
        // line (the rich texts, message bodies and composers among them) in
        // the colours of its runs.
        std::vector<std::pair<gui::Hsla, std::string>> inks;
        gui::Bounds where;
        if (const auto* t = std::get_if<gui::TextPrim>(&p.kind)) {
            auto of_runs = [&](const std::string& text, const std::vector<gui::TextRun>& runs) {
                std::size_t at = 0;
                for (const auto& run : runs) {
                    const std::string piece = text.substr(std::min(at, text.size()), run.len);
                    at += run.len;
                    if (piece.find_first_not_of(" \t\n") != std::string::npos)
                        inks.push_back({run.color, "\"" + piece + "\""});
                }
            };
            if (t->layout && !t->layout->text.empty()) {
                where = {t->origin, t->layout->size};
                if (t->layout->runs.empty())
                    inks.push_back({t->color, "\"" + t->layout->text + "\""});
                else
                    of_runs(t->layout->text, t->layout->runs);
            } else if (t->line && !t->line->text.empty()) {
                where = {t->origin, {t->line->width, t->line_height}};
                of_runs(t->line->text, t->line->runs);
            } else {
                continue;
            }
        } else if (const auto* svg = std::get_if<gui::SvgPrim>(&p.kind)) {
            where = svg->bounds;
            inks.push_back({svg->color, svg->path});
        } else {
            continue;
        }
        const gui::Point middle{where.origin.x + where.size.width / 2, where.origin.y + where.size.height / 2};
        if (!region.contains(middle) || !p.mask.contains(middle) || (except && except->contains(middle)))
            continue;
        Painted under;
        bool picture = false;
        for (std::size_t j = 0; j < k; ++j) {
            const gui::Primitive& q = scene.primitives[order[j]];
            if (!q.mask.contains(middle))
                continue;
            if (const auto* quad = std::get_if<gui::Quad>(&q.kind); quad && quad->bounds.contains(middle))
                under = over(under, quad->background.color, q.opacity);
            else if (const auto* image = std::get_if<gui::ImagePrim>(&q.kind); image && image->bounds.contains(middle))
                picture = true;
        }
        if (picture)
            continue;
        for (const auto& [ink, what] : inks) {
            if (ink.a <= 0)
                continue;
            const Painted painted = over(under, ink, p.opacity);
            const double ratio = contrast_of(painted, under);
            if (ratio < 4.5) {
                char r[16];
                std::snprintf(r, sizeof r, "%.2f", ratio);
                faint.push_back(what + " #" + hex_of(painted) + " on #" + hex_of(under) + ": " + r);
            }
        }
    }
    return faint;
}

} // namespace

TEST(CallContrast, EveryTextAndIconOfTheCallViewsReachesFourAndAHalfToOne) {
    StageWindow w;
    w.t.app().set_asset_source(&sevo_app::assets::Icons::source);
    auto check = [&](const char* state, const char* region = "call", const char* except = nullptr) {
        w.settle();
        const auto faint = faint_marks(w.w->window().scene(), w.at(region),
                                       except ? std::optional(w.at(except)) : std::nullopt);
        std::string all;
        for (const auto& f : faint)
            all += "\n  " + f;
        EXPECT_TRUE(faint.empty()) << state << ":" << all;
    };
    check("the stage");
    w.in_call([](Sevo&, incall::ActiveCall& call) {
        call.muted = call.camera_off = true;
        call.hand_up = true;
        call.flags[9].muted = true;
        call.flags[9].hand = true;
        call.hands = {9};
        call.reconnecting = true;
        call.door = {{"Host", std::nullopt, 20}};
    });
    check("muted, camera off, hands up, reconnecting");
    ASSERT_TRUE(w.click("call-people"));
    check("the people pane");
    w.reply(net::Reply::Thread{conversation(55, 3)});
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call_place = 55;
        s.calling.side_pane = 0;
        // Something to send: a control that cannot act is left out of the rule.
        s.set_composer_text(ComposerSlot::Conversation, "ahoj", cx.app);
        cx.notify();
    });
    check("the chat pane");
    for (std::uint8_t pane : {2, 3}) {
        w.edit([pane](Sevo& s, gui::Context<Sevo>& cx) {
            s.calling.side_pane = pane;
            cx.notify();
        });
        check(pane == 2 ? "the devices pane" : "the effects pane");
    }
    // The strip over the main window's own page.
    w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.stage_expanded = false;
        cx.notify();
    });
    check("the call strip", "call-strip");
}

// The ring around the control the keyboard is on stands out from what lies
// around it on the dark stage by 3:1 at least.
TEST(CallContrast, TheFocusRingOnTheStageReachesThreeToOne) {
    StageWindow w;
    w.t.app().set_asset_source(&sevo_app::assets::Icons::source);
    // The kit's ring, or the stage's own accent on the rail surface.
    const std::vector<gui::Hsla> ring_colours = {kit::derived(w.t.app()).focus_ring,
                                                 gui::to_hsla(core_kit::rail_colour(0x5F7434))};
    int rings = 0;
    for (int press = 0; press < 6; ++press) {
        w.w->keystrokes("tab");
        w.settle();
        const gui::Scene& scene = w.w->window().scene();
        std::vector<std::size_t> order(scene.primitives.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return scene.primitives[a].layer < scene.primitives[b].layer;
        });
        for (std::size_t k = 0; k < order.size(); ++k) {
            const gui::Primitive& p = scene.primitives[order[k]];
            const auto* quad = std::get_if<gui::Quad>(&p.kind);
            if (!quad || quad->border_widths.top < 2 ||
                std::find(ring_colours.begin(), ring_colours.end(), quad->border_color) == ring_colours.end() ||
                !w.at("call").contains(quad->bounds.center()))
                continue;
            const gui::Hsla ring = quad->border_color;
            // The surface around the control, at the middle of its top edge.
            const gui::Point edge{quad->bounds.center().x, quad->bounds.origin.y + quad->border_widths.top / 2};
            Painted around;
            for (std::size_t j = 0; j < k; ++j) {
                const gui::Primitive& q = scene.primitives[order[j]];
                if (const auto* under = std::get_if<gui::Quad>(&q.kind);
                    under && q.mask.contains(edge) && under->bounds.contains(edge))
                    around = over(around, under->background.color, q.opacity);
            }
            const double ratio = contrast_of(over(around, ring, p.opacity), around);
            EXPECT_GE(ratio, 3.0) << "the ring #" << hex_of(over(around, ring, p.opacity)) << " on #"
                                  << hex_of(around) << " after " << press + 1 << " Tab";
            ++rings;
        }
    }
    EXPECT_GT(rings, 0) << "Tab drew no focus ring on the stage";
}

// The call's conversation as the user reads it: the server's own messages
// of a chat painted in the chat pane of the main window's stage and of the
// stage window, with the composer empty as it opens.
TEST(CallContrast, TheCallsChatWithTheServersMessagesReadsInBothStages) {
    test_team::Options options;
    options.demo = true;
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1300;
    prefs.h = 800;
    SignedIn h(options, nullptr, prefs);
    h.main->window().set_inspecting(true);
    const test_team::Demo demo = h.server.demo();
    auto edit = [&](auto f) {
        h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s, cx);
            cx.notify();
        });
        h.t.run_until_parked();
    };
    for (const std::int64_t thread : {demo.tailed, demo.mentioned}) {
        edit([&](Sevo& s, auto&) { s.load_thread(thread); });
        ASSERT_TRUE(h.t.run_until(
            [&] {
                const auto& open = h.s().nav.thread;
                return open && open->id == thread && !open->messages.empty();
            },
            test_peer::time_left()));
        edit([&](Sevo& s, auto&) {
            if (!s.calling.call) {
                (void)stand_in_call(s);
                s.calling.call->me = 7;
                s.calling.call->peers = {{"Jana", std::nullopt, 7}, {"Petr", "9", 9}};
            }
            s.calling.call_place = s.nav.thread->id;
            s.calling.side_pane = 0;
            s.calling.stage_expanded = true;
        });
        auto check = [&](gui::TestWindow& w, const std::string& where) {
            h.t.advance_clock(200ms);
            w.draw();
            h.t.run_until_parked();
            w.draw();
            ASSERT_TRUE(w.find("stage-side")) << where;
            // The send button cannot act while the composer is empty: a
            // control that cannot act is left out of the rule.
            const auto faint = faint_marks(w.window().scene(), w.bounds("stage-side"), w.bounds("thread-send"));
            std::string all;
            for (const auto& f : faint)
                all += "\n  " + f;
            EXPECT_TRUE(faint.empty()) << where << " (thread " << thread << "):" << all;
        };
        check(*h.main, "the main window's stage");
        edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_stage_window(cx); });
        ASSERT_TRUE(h.s().calling.stage_window);
        gui::TestWindow stage(h.t, *h.s().calling.stage_window);
        stage.window().set_inspecting(true);
        check(stage, "the stage window");
        edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_stage_window(cx); }); // back
        h.t.run_until_parked();
    }
}

namespace {

// A session the server no longer knows ends the call, and the sign-in
// window takes the main window's place.
TEST(CallSession, ALostSessionEndsTheCallAndBringsTheSignInBack) {
    test_team::Options options;
    options.demo = true;
    SignedIn h(options, nullptr, std::nullopt);
    std::shared_ptr<call::CommandChannel> commands;
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        commands = stand_in_call(s);
        cx.notify();
    });
    h.t.run_until_parked();
    h.server.revoke(*h.s().session.token);
    h.entity().update(h.t.app(), [](Sevo& s, auto&) { s.queue(sevo_app::net::Request::LoadMe{}); });
    ASSERT_TRUE(h.t.run_until(
        [&] {
            const auto ids = h.t.app().windows();
            return ids.size() == 1 && h.t.app().window(ids[0])->title() == "sevo";
        },
        test_peer::time_left()));
    const auto sent = sent_commands(*commands);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const call::Command& c) { return std::holds_alternative<call::command::Leave>(c); }))
        << "the call goes on without its session";
    h.main.reset();
    h.t.app().quit();
}

} // namespace
