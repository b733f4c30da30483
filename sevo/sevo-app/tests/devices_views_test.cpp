// The device views in the main window: the pickers and what choosing stores,
// the camera tile's states, the effect picker, the call's devices pane and
// the pre-join screen with the workers it wants. The device threads are
// idle here: the tests play their part on the channels.
#include "devices_harness.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"
#include "main_window_harness.hpp"

#include "sevo_app/call/media.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/people.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app_call_testing/audio_world.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace media = sevo_app::call::media;

std::string choice_file() {
    std::ifstream in(devices::device_file());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The main window with the pre-join screen of a room link open, the given
// device lists in place of the machine's.
struct Prejoin : Offline {
    devices_harness::IdleThreads idle;
    explicit Prejoin(settings::DeviceLists lists = {}) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            incall::show_prejoin(s, "https://hovory.example/r/abc", true, std::nullopt, false, 0, cx);
            s.device_views.lists_asked = true; // the machine's own lists stay out
            s.local.device_inventory.show(std::move(lists));
        });
        draw();
    }
};

TEST(DevicesPickers, EntriesLabelsAndWhatChoosingStores) {
    settings::DeviceLists lists;
    lists.microphones = {"Studio Mic", "Headset"};
    lists.default_input = "Studio Mic";
    lists.speakers = {"Built-in", "Built-in"};
    lists.cameras = {"Cam A", "Cam B"};
    Prejoin o(lists);

    struct Case {
        std::uint8_t kind;
        std::function<void(devices::DeviceChoice&)> saved;
        std::vector<std::string> labels;
        std::string button;
        std::optional<std::size_t> checked;
    };
    const std::vector<Case> cases = {
        {devices::kMicrophone,
         [](auto&) {},
         {"Výchozí (Studio Mic)", "Studio Mic", "Headset"},
         "Výchozí (Studio Mic)",
         0},
        {devices::kCamera, [](auto&) {}, {"Výchozí", "Cam A", "Cam B"}, "Výchozí", 0},
        // A saved device that is not connected shows its own name, unchecked.
        {devices::kSpeaker,
         [](auto& c) { c.speaker = "USB Box"; },
         {"Výchozí", "Built-in", "Built-in"},
         "USB Box",
         std::nullopt},
        {devices::kNoise,
         [](auto& c) { c.noise_off = true; },
         {"Automaticky", "Vypnuto"},
         "Vypnuto",
         1},
        // An empty saved name is the default.
        {devices::kCamera,
         [](auto& c) { c.camera = ""; },
         {"Výchozí", "Cam A", "Cam B"},
         "Výchozí",
         0},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto&) {
            s.local.device_choice = {};
            c.saved(s.local.device_choice);
        });
        o.draw();
        const auto options = devices::device_options(o.s(), c.kind);
        std::vector<std::string> labels;
        for (const auto& e : options)
            labels.push_back(e.label);
        EXPECT_EQ(labels, c.labels) << int(c.kind);
        EXPECT_EQ(devices::chosen_entry(options, devices::current_value(o.s(), c.kind)), c.checked)
            << int(c.kind);
        EXPECT_EQ(o.w->text("pre-" + std::to_string(c.kind)), c.button) << int(c.kind);
    }

    // Without the lists only the default is offered; noise is complete.
    o.edit([](Sevo& s, auto&) { s.local.device_inventory.clear(); });
    EXPECT_EQ(devices::device_options(o.s(), devices::kMicrophone),
              (std::vector<devices::DeviceOption>{{"Výchozí", std::nullopt}}));
    EXPECT_EQ(devices::device_options(o.s(), devices::kNoise).size(), 2u);

    // Choosing from the menu stores the entry and writes the choice file; a
    // microphone choice tells running threads to reopen theirs.
    o.edit([&](Sevo& s, auto&) {
        s.local.device_inventory.show(lists);
        s.local.device_choice = {};
    });
    o.draw();
    const auto mic_generation = media::MIC_GENERATION.load();
    ASSERT_TRUE(o.click("pre-1"));
    ASSERT_TRUE(o.click("pre-drop-1-menu-item-2"));
    EXPECT_EQ(o.s().local.device_choice.mic, "Headset");
    EXPECT_EQ(media::MIC_GENERATION.load(), mic_generation + 1);
    EXPECT_EQ(o.s().local.mic_version, 1u);
    EXPECT_EQ(o.s().local.camera_version, 0u);
    EXPECT_NE(choice_file().find("mic=Headset\n"), std::string::npos) << choice_file();
    EXPECT_EQ(o.w->text("pre-1"), "Headset");

    // Noise suppression back to automatic: no value, the threads' byte on.
    o.edit([](Sevo& s, auto&) { s.local.device_choice.noise_off = true; });
    o.draw();
    media::NOISE_SUPPRESSION = 0;
    ASSERT_TRUE(o.click("pre-2"));
    ASSERT_TRUE(o.click("pre-drop-2-menu-item-0"));
    EXPECT_FALSE(o.s().local.device_choice.noise_off);
    EXPECT_EQ(media::NOISE_SUPPRESSION.load(), 1);
    EXPECT_NE(choice_file().find("noise=auto\n"), std::string::npos) << choice_file();
    media::NOISE_SUPPRESSION = 255;
}

TEST(DevicesCameraTile, ShowsThePictureOrWhyThereIsNone) {
    Prejoin o;
    const auto picture_of = [](std::uint32_t w, std::uint32_t h) {
        auto p = picture(w, h);
        p->format = gui::ImageData::Format::Bgra8;
        return std::shared_ptr<const gui::ImageData>(p);
    };
    const auto frame_of = [](std::uint32_t w, std::uint32_t h) {
        auto p = picture(w, h);
        return incall::VideoFrame{std::make_shared<const std::vector<std::uint8_t>>(p->pixels),
                                  incall::kLocalPeer, w, h};
    };
    struct Case {
        const char* what;
        bool in_call, camera_off, own_frame, preview_error, preview_picture;
        const char* text; // empty: the picture is shown
    };
    const std::vector<Case> cases = {
        {"before the first picture", false, false, false, false, false, "Spouštění kamery…"},
        {"a preview picture", false, false, false, false, true, ""},
        {"a failed preview", false, false, false, true, false, "Kamera se nedá otevřít"},
        {"camera off in a call", true, true, true, false, false, "Kamera vypnutá"},
        {"no own picture yet", true, false, false, true, false, "Spouštění kamery…"},
        {"the call's own picture", true, false, true, true, false, ""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto&) {
            s.calling.call.reset();
            s.calling.frames.clear();
            if (c.in_call) {
                s.calling.call.emplace();
                s.calling.call->camera_off = c.camera_off;
                if (c.own_frame)
                    s.calling.frames[incall::kLocalPeer] = frame_of(64, 48);
            }
        });
        o.draw();
        // The frames' sync stops the workers during a call; the messages
        // are set afterwards as a worker would have left them.
        o.edit([&](Sevo& s, auto&) {
            s.pumps.preview.error.reset();
            s.pumps.preview.last.reset();
            if (c.preview_error)
                s.pumps.preview.error = "kamera neodpověděla";
            if (c.preview_picture)
                s.pumps.preview.last = PreviewFrame{picture_of(640, 360)};
        });
        o.draw();
        EXPECT_EQ(o.w->text("camera-tile"), c.text) << c.what;
    }
    o.edit([](Sevo& s, auto&) { s.calling.call.reset(); });
    // A picture smaller than the tile covers it, enlarged.
    {
        o.edit([](Sevo& s, auto&) { s.pumps.preview.last.reset(); });
        o.draw();
        const gui::Bounds tile = o.w->bounds("camera-tile");
        const gui::Point corner = tile.origin + gui::Point{30, 30};
        const auto bare = o.w->render().at(int(corner.x), int(corner.y));
        o.edit([&](Sevo& s, auto&) { s.pumps.preview.last = PreviewFrame{picture_of(64, 48)}; });
        o.draw();
        EXPECT_NE(o.w->render().at(int(corner.x), int(corner.y)), bare)
            << "a small picture leaves the tile's corner bare";
    }
    // 150 %: a tile asked for 440 x 330 is 660 x 495.
    o.edit([](Sevo&, auto&) { core_kit::SCALE = 150; });
    o.draw();
    EXPECT_EQ(o.w->bounds("camera-tile").size, (gui::Size{660, 495}));
}

TEST(DevicesEffectPicker, TilesSizesAndTheStoredChoice) {
    const auto z = devices::effect_sizes(320);
    EXPECT_EQ(z.tile, 100);
    EXPECT_EQ(z.frame, 56);
    EXPECT_EQ(z.scene_w, 92);
    EXPECT_EQ(z.scene_h, 48);

    Prejoin o;
    ASSERT_TRUE(o.click("pre-effects"));
    EXPECT_FALSE(o.w->find("pre-1")) << "the effects take the device column's place";
    ASSERT_TRUE(o.w->find("pre-fx-5"));
    EXPECT_EQ(o.w->bounds("pre-fx-0").size.width, 86.0f) << "(280 - 20) / 3";

    // A pick on the pre-join screen shows in its preview and marks its tile;
    // only a join stores it (below).
    const devices::Effect stored = o.s().local.device_choice.background;
    ASSERT_TRUE(o.click("pre-fx-4"));
    EXPECT_EQ(o.s().calling.prejoin->effect, devices::Effect::colour(1));
    EXPECT_EQ(media::EFFECT_CODE.load(), 4);
    ASSERT_TRUE(o.click("pre-fx-2"));
    EXPECT_EQ(media::EFFECT_CODE.load(), 2);
    EXPECT_EQ(o.s().local.device_choice.background, stored);
    EXPECT_EQ(choice_file().find("background=blur-standard"), std::string::npos) << choice_file();
    media::EFFECT_CODE = 255;

    // The person is dark on a light scene and light on a dark one; the
    // scenes without a colour follow the theme.
    auto person_is_lighter = [&](int tile) {
        const gui::Bounds b = o.w->bounds("pre-fx-" + std::to_string(tile));
        const auto image = o.w->render();
        // At 280: scene 78 x 40 from 4 in, the head 12 across at 33, 12.
        const auto at = [&](float x, float y) {
            const std::uint32_t p = image.at(int(b.left() + 4 + x), int(b.top() + 4 + y));
            return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        };
        return at(39, 18) > at(39, 4);
    };
    struct Look {
        bool dark_theme;
        int tile;
        bool lighter;
    };
    for (const Look& l : std::vector<Look>{{false, 0, false},
                                           {true, 0, true},
                                           {true, 1, true},
                                           {true, 3, false},
                                           {false, 4, true}}) {
        core_kit::RAIL[1] = l.dark_theme ? 1 : 0;
        o.draw();
        EXPECT_EQ(person_is_lighter(l.tile), l.lighter) << l.tile << " dark " << l.dark_theme;
    }
    core_kit::RAIL[1] = 0;

    ASSERT_TRUE(o.click("pre-effects"));
    EXPECT_TRUE(o.w->find("pre-1"));
}

// The pre-join screen runs the preview while its camera is on and the meter
// while its microphone is; its join starts the call with both wishes.
TEST(DevicesPrejoin, TogglesWorkersCancelAndJoin) {
    std::vector<sevo_app::call::WorkerArgs> started;
    incall::set_call_worker(
        [&](sevo_app::call::WorkerArgs args) { started.push_back(std::move(args)); });
    struct Restore {
        ~Restore() { incall::set_call_worker({}); }
    } restore;
    Prejoin o;
    ASSERT_TRUE(o.w->find("prejoin"));
    EXPECT_EQ(o.w->text("prejoin-title"), "Hovor");
    EXPECT_TRUE(o.s().pumps.preview.receiver && o.s().pumps.meter.receiver);

    ASSERT_TRUE(o.click("pre-mic"));
    EXPECT_FALSE(o.s().pumps.meter.receiver) << "a muted microphone needs no meter";
    EXPECT_TRUE(o.s().pumps.preview.receiver);
    EXPECT_EQ(o.w->text("pre-mic"), "Mikrofon vypnutý");
    ASSERT_TRUE(o.click("pre-cam"));
    EXPECT_FALSE(o.s().pumps.preview.receiver);
    EXPECT_FALSE(o.w->find("camera-tile"));
    const std::uint64_t meter_run = o.s().pumps.meter.run;
    ASSERT_TRUE(o.click("pre-mic"));
    EXPECT_TRUE(o.s().pumps.meter.receiver);
    EXPECT_EQ(o.s().pumps.meter.run, meter_run + 1) << "a new run";
    ASSERT_TRUE(o.click("pre-mic"));
    // The effect picked here is stored by the join, for this call and later ones.
    ASSERT_TRUE(o.click("pre-effects"));
    ASSERT_TRUE(o.click("pre-fx-2"));

    ASSERT_TRUE(o.click("pre-join"));
    EXPECT_EQ(o.s().local.device_choice.background,
              devices::Effect::blur(sevo_fx::background::BlurKind::Standard));
    EXPECT_NE(choice_file().find("background=blur-standard\n"), std::string::npos) << choice_file();
    EXPECT_EQ(media::EFFECT_CODE.load(), 2);
    media::EFFECT_CODE = 255;
    EXPECT_FALSE(o.w->find("prejoin"));
    EXPECT_FALSE(o.s().pumps.preview.receiver || o.s().pumps.meter.receiver);
    ASSERT_TRUE(o.t.run_until([&] { return !started.empty(); }));
    EXPECT_FALSE(started[0].video) << "the camera was switched off";
    ASSERT_TRUE(o.s().calling.call);
    EXPECT_TRUE(o.s().calling.call->muted);
    EXPECT_TRUE(o.s().calling.call->camera_off);
    EXPECT_TRUE(started[0].mic_muted) << "the worker starts with the microphone muted";
    o.edit([](Sevo& s, auto& cx) { incall::leave_call(s, cx); });
}

// A preview that failed is not tried again by itself; the user's pick of a
// camera, the same one included, tries it again.
TEST(DevicesPrejoin, PickingTheCameraAgainRetriesAFailedPreview) {
    Prejoin o;
    ASSERT_TRUE(o.s().pumps.preview.receiver);
    const std::uint64_t run = o.s().pumps.preview.run;
    // As a failed worker's end leaves the run: its channel closed (so that
    // its pump's worker ends) and gone.
    o.edit([](Sevo& s, auto&) {
        s.pumps.preview.receiver->close();
        s.pumps.preview.receiver.reset();
        s.pumps.preview.error = "Kamera se nedá otevřít";
    });
    o.draw();
    EXPECT_EQ(o.s().pumps.preview.run, run);
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        devices::choose_device(s, devices::DeviceRow::Camera, s.local.device_choice.camera, cx);
    });
    o.draw();
    EXPECT_EQ(o.s().pumps.preview.run, run + 1);
    EXPECT_TRUE(o.s().pumps.preview.receiver);
}

TEST(DevicesPrejoin, CancelAndACallStartedElsewhereCloseTheScreen) {
    {
        Prejoin o;
        o.edit([](Sevo& s, auto&) { s.pumps.preview.error = "kamera neodpověděla"; });
        // A pick the cancel throws away: the camera goes back to the stored effect.
        const devices::Effect stored = o.s().local.device_choice.background;
        ASSERT_TRUE(o.click("pre-effects"));
        ASSERT_TRUE(o.click("pre-fx-4"));
        ASSERT_TRUE(o.click("pre-cancel"));
        EXPECT_FALSE(o.w->find("prejoin"));
        EXPECT_FALSE(o.s().calling.prejoin);
        EXPECT_FALSE(o.s().pumps.preview.error) << "forgotten at the next frame";
        EXPECT_EQ(o.s().local.device_choice.background, stored);
        EXPECT_EQ(media::EFFECT_CODE.load(), sevo_app::ui::incall::effect_code(stored));
        EXPECT_EQ(choice_file().find("background=colour-1"), std::string::npos) << choice_file();
        media::EFFECT_CODE = 255;
    }
    Prejoin o;
    o.edit([](Sevo& s, auto&) { s.calling.prejoin.reset(); }); // as a call's start does
    o.draw();
    EXPECT_FALSE(o.w->find("prejoin"));
}

// The call's devices pane in either mode, its ids apart from the settings
// page's, and its close.
// The device lists are read as a device view opens, not again while it
// shows: a microphone plugged in meanwhile is offered once the screen opens
// again. The pre-join screen reads the machine's lists.
TEST(DevicesPrejoin, AMicrophonePluggedInIsOfferedWhenTheScreenOpensAgain) {
    AUDIO_SERVER(sound, audio_world::kWorld);
    devices_harness::IdleThreads idle;
    Offline o;
    const auto open = [&] {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            incall::show_prejoin(s, "https://hovory.example/r/abc", true, std::nullopt, false, 0, cx);
        });
        o.draw();
    };
    open();
    auto offered = [&](const char* name) {
        const auto& lists = o.s().local.device_inventory;
        return lists && std::find(lists->microphones.begin(), lists->microphones.end(), name) !=
                            lists->microphones.end();
    };
    ASSERT_TRUE(o.t.run_until([&] { return offered("Mikrofon A"); }, test_peer::time_left()));
    ASSERT_FALSE(offered("Headset"));
    ASSERT_TRUE(capture_testing::SoundServer::pactl(
                    "load-module module-remap-source source_name=d660 master=feed_a.monitor channels=1 "
                    "source_properties=device.description=Headset")
                    .second);
    o.t.advance_clock(std::chrono::seconds(5));
    o.draw();
    EXPECT_FALSE(o.t.run_until([&] { return offered("Headset"); }, std::chrono::seconds(1)))
        << "the lists were read again while the screen showed";
    o.edit([](Sevo& s, auto&) { s.calling.prejoin.reset(); });
    o.draw();
    open();
    EXPECT_TRUE(o.t.run_until([&] { return offered("Headset"); }, test_peer::time_left()));
}

TEST(DevicesPane, ModesIdsAndClose) {
    MainSheet m;
    std::uint8_t side = 2;
    m.edit([](Sevo& s) { s.calling.side_pane = 2; });
    auto w = m.f.open(
        [&](gui::Window& win, gui::App& app) {
            std::optional<gui::AnyElement> pane;
            m.main.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                pane = devices::render_devices_pane(s, side, win, cx);
            });
            return gui::AnyElement(gui::div().w(360).h(700).child(std::move(*pane)));
        },
        {400, 760});
    EXPECT_TRUE(view_sheet::painted_text(w, "Nastavení zařízení"));
    for (const char* id : {"call-0", "call-1", "call-2", "call-3", "call-meter", "call-test-sound"})
        EXPECT_TRUE(w.find(id)) << id;
    EXPECT_FALSE(w.find("dev-1"));
    EXPECT_EQ(w.bounds("camera-tile").size, (gui::Size{328, 246}));

    for (std::uint8_t effects : {3, 7}) {
        side = effects;
        w.draw();
        EXPECT_TRUE(view_sheet::painted_text(w, "Efekty pozadí")) << int(effects);
        EXPECT_TRUE(w.find("call-fx-0"));
        EXPECT_FALSE(w.find("call-1"));
    }
    ASSERT_TRUE(w.click("devices-close"));
    EXPECT_EQ(m.s().calling.side_pane, 255);
}

// The call's side panes close with the same quiet grey cross.
TEST(DevicesPane, ClosesWithTheGreyCrossOfThePeoplePane) {
    MainSheet m;
    m.f.t.app().set_asset_source(&sevo_app::assets::Icons::source);
    m.edit([](Sevo& s) { (void)main_window_harness::stand_in_call(s); });
    struct Case {
        const char* button;
        std::uint8_t side_pane;
    };
    for (const Case c : {Case{"devices-close", 2}, Case{"people-close", 1}}) {
        SCOPED_TRACE(c.button);
        auto w = m.f.open(
            [&](gui::Window& win, gui::App& app) {
                auto slot = gui::div().w(360).h(700).flex_col();
                m.main.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                    if (c.side_pane == 1)
                        incall::render_people(slot, s, *s.calling.call, cx);
                    else
                        slot.child(devices::render_devices_pane(s, c.side_pane, win, cx));
                });
                return gui::AnyElement(std::move(slot));
            },
            {400, 760});
        const gui::Bounds button = w.bounds(c.button);
        EXPECT_EQ(button.size, (gui::Size{28, 28}));
        std::vector<gui::Hsla> crosses;
        for (auto& p : w.window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                if (svg->path == "icons/x.svg" && button.contains(svg->bounds.center()))
                    crosses.push_back(svg->color);
        EXPECT_EQ(crosses, std::vector<gui::Hsla>{style::c(0x616061)});
    }
}

// After the chosen microphone went and another took its place, the pane
// names the one the call hears, also once the chosen one is back; a pick
// of the user's is named at once.
TEST(DevicesPane, NamesTheMicrophoneTheCallHears) {
    MainSheet m;
    m.edit([](Sevo& s) {
        (void)main_window_harness::stand_in_call(s);
        s.calling.side_pane = 2;
        s.local.device_inventory.show(settings::DeviceLists{{"Mikrofon B"}, {}, {}, std::nullopt, std::nullopt});
        s.local.device_choice.mic = "Mikrofon A";
    });
    auto w = m.f.open(
        [&](gui::Window& win, gui::App& app) {
            std::optional<gui::AnyElement> pane;
            m.main.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                pane = devices::render_devices_pane(s, 2, win, cx);
            });
            return gui::AnyElement(gui::div().w(360).h(700).child(std::move(*pane)));
        },
        {400, 760});
    m.main.update(m.f.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
        EXPECT_TRUE(incall::apply_call_event(s, s.calling.call_generation,
                                             sevo_app::call::event::MicInUse{"Mikrofon B"}, cx));
    });
    w.draw();
    EXPECT_EQ(w.text("call-1"), "Mikrofon B") << "the pane names the unplugged microphone";
    // The chosen one is back; the call still hears the other.
    m.edit([](Sevo& s) {
        auto lists = *s.local.device_inventory;
        lists.microphones = {"Mikrofon A", "Mikrofon B"};
        s.local.device_inventory.show(std::move(lists));
    });
    w.draw();
    EXPECT_EQ(w.text("call-1"), "Mikrofon B");
    // The user picks it again: named at once.
    m.main.update(m.f.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
        devices::choose_device(s, devices::DeviceRow::Microphone, std::string("Mikrofon A"), cx);
    });
    w.draw();
    EXPECT_EQ(w.text("call-1"), "Mikrofon A");
}

// A long list scrolls inside a menu of at most 280 (scaled); the check mark
// leads the chosen entry only, and moves with the choice.
TEST(DevicesPickers, TheMenuKeepsItsHeightAndMarksTheChosenEntry) {
    settings::DeviceLists lists;
    for (int i = 0; i < 20; ++i)
        lists.microphones.push_back("Mikrofon " + std::to_string(i));
    for (std::uint32_t scale : {100u, 150u}) {
        SCOPED_TRACE(scale);
        const UiScale zoom(scale);
        Prejoin o(lists);
        o.t.app().set_asset_source(&sevo_app::assets::Icons::source);
        // The check icons painted inside the first entries of the open menu.
        auto marks = [&] {
            std::vector<std::size_t> out;
            for (std::size_t i = 0; i < 5; ++i) {
                const gui::Bounds entry = o.w->bounds("pre-drop-1-menu-item-" + std::to_string(i));
                for (auto& p : o.w->window().scene().primitives)
                    if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                        if (svg->path == "icons/check.svg" &&
                            entry.contains(svg->bounds.center())) {
                            out.push_back(i);
                            EXPECT_FLOAT_EQ(svg->bounds.size.width, 16.0f * float(scale) / 100);
                            EXPECT_EQ(svg->color, style::c(0x1D1C1D));
                        }
            }
            return out;
        };
        ASSERT_TRUE(o.click("pre-1"));
        ASSERT_TRUE(o.w->find("pre-drop-1-menu"));
        EXPECT_LE(o.w->bounds("pre-drop-1-menu").size.height, 280.0f * float(scale) / 100 + 0.5f);
        EXPECT_GT(o.w->bounds("pre-drop-1-menu").size.height, 250.0f * float(scale) / 100);
        EXPECT_EQ(marks(), std::vector<std::size_t>{0}) << "the system default";
        ASSERT_TRUE(o.click("pre-drop-1-menu-item-2"));
        ASSERT_EQ(o.s().local.device_choice.mic, "Mikrofon 1");
        ASSERT_TRUE(o.click("pre-1"));
        EXPECT_EQ(marks(), std::vector<std::size_t>{2});
    }
}

} // namespace

namespace {

// Some seventeen reports a second: the window draws again only when the
// bar would look different. During a call the bar shows the call's own
// microphone.
TEST(DevicesLevelBar, RedrawsOnlyForANewLookAndFollowsTheCall) {
    Prejoin o;
    ASSERT_TRUE(o.s().pumps.meter.receiver);
    std::size_t redraws = 0;
    auto counting = o.t.app().observe(o.entity, [&](gui::App&) { ++redraws; });
    for (float level : {0.1f, 0.1001f, 0.1002f, 0.5f, 0.0f}) {
        ASSERT_TRUE(o.s().pumps.meter.receiver->send(level));
        ASSERT_TRUE(o.t.run_until([&] { return o.s().pumps.meter.last == level; })) << level;
    }
    EXPECT_EQ(redraws, 3u) << "0.1, 0.5 and 0 light different segments";
    EXPECT_EQ(devices::shown_level(o.s()), 0.0f);
    o.edit([](Sevo& s, auto&) { s.pumps.meter.error = "není žádný mikrofon"; });
    o.draw();
    EXPECT_FALSE(devices::shown_level(o.s()));
    EXPECT_EQ(o.w->text("pre-meter"), "není žádný mikrofon");

    o.edit([](Sevo& s, auto&) {
        s.calling.call.emplace();
        s.calling.own_level = 0.25f;
    });
    EXPECT_EQ(devices::shown_level(o.s()), 0.25f) << "a stored meter failure does not count";
    o.edit([](Sevo& s, auto&) { s.calling.call->muted = true; });
    EXPECT_EQ(devices::shown_level(o.s()), 0.0f);
    o.edit([](Sevo& s, auto&) { s.calling.call.reset(); });
}

} // namespace
