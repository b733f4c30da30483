// The level meter and the camera preview on real devices (a sound server
// with sine microphones, a camera file), and the test sound on a null
// speaker heard through its monitor.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app_call_testing/audio_world.hpp"
#include "devices_harness.hpp"
#include "sevo_app/ui/devices/devices.hpp"

#include <gui/img.hpp>

#include <cmath>
#include <thread>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace media = sevo_app::call::media;

TEST(DevicesMeter, BlockLevelsAndTheirPeaks) {
    struct Case {
        std::vector<std::int16_t> block;
        float level;
    };
    const std::vector<Case> cases = {
        {std::vector<std::int16_t>(960, 16384), 0.5f},
        {std::vector<std::int16_t>(960, -32768), 1.0f},
        {std::vector<std::int16_t>(960, 0), 0.0f},
        {{}, 0.0f},
        {{16384, -16384, 16384, -16384}, 0.5f},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_FLOAT_EQ(devices::block_level(c.block), c.level) << c.block.size();
    }

    devices::LevelPeaks peaks;
    EXPECT_FALSE(peaks.add(0.1f));
    EXPECT_FALSE(peaks.add(0.4f));
    EXPECT_EQ(peaks.add(0.2f), 0.4f);
    EXPECT_FALSE(peaks.add(NAN)) << "a level that is no number is passed over";
    EXPECT_FALSE(peaks.add(0.0f));
    EXPECT_EQ(peaks.add(0.05f), 0.05f) << "each report starts again from silence";
}

// Runs a device thread's body until `stop`, as the main window starts it.
template <class Message> struct Running {
    std::shared_ptr<core_base::Channel<Message>> channel;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
    Running(std::size_t capacity, void (*body)(std::shared_ptr<core_base::Channel<Message>>,
                                               std::shared_ptr<std::atomic<bool>>))
        : channel(core_base::Channel<Message>::bounded(capacity)),
          thread([c = channel, s = stop, e = ended, body] {
              body(c, s);
              e->store(true);
          }) {}
    ~Running() {
        stop->store(true);
        thread.join();
    }
    // The next message within 5 s.
    std::optional<Message> next() { return channel->recv_for(std::chrono::seconds(5)); }
    // Whether the body returned within 2 s.
    bool ends_alone() {
        for (int i = 0; i < 200 && !ended->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ended->load();
    }
};

TEST(DevicesMeter, ReportsTheChosenMicrophoneAsItsRecordingSounds) {
    AUDIO_WORLD(server);
    choice_folder.choose("Mikrofon B", std::nullopt);
    media::NOISE_SUPPRESSION = 0; // the sine itself, not what a suppressor leaves of it
    const double heard = capture_testing::loudness(capture_testing::parec("b880", 1.0));
    ASSERT_GT(heard, 0.01);
    {
        Running<LevelReport> meter(4, &devices::meter_thread);
        std::vector<float> levels;
        while (levels.size() < 6) {
            auto m = meter.next();
            ASSERT_TRUE(m) << "no level within 5 s";
            ASSERT_TRUE(std::holds_alternative<float>(*m)) << std::get<std::string>(*m);
            levels.push_back(std::get<float>(*m));
        }
        // The first reports may cover the stream's start.
        for (std::size_t i = 2; i < levels.size(); ++i)
            EXPECT_NEAR(levels[i], heard, heard * 0.25) << i;
        // Nobody listens: the thread ends by itself.
        meter.channel->close();
        EXPECT_TRUE(meter.ends_alone());
    }
    media::NOISE_SUPPRESSION = 255;
}

TEST(DevicesMeter, NoMicrophoneIsOneFailureAndTheEnd) {
    AUDIO_SERVER(server, audio_world::kSpeakerOnly);
    Running<LevelReport> meter(4, &devices::meter_thread);
    auto m = meter.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<std::string>(*m), "není žádný mikrofon");
    EXPECT_TRUE(meter.ends_alone());
    EXPECT_FALSE(meter.channel->try_recv()) << "one message only";
}

TEST(DevicesPreview, MirroredPicturesUntilStoppedAndAMissingCamera) {
    test_peer::TempDir dir("sevo-preview");
    audio_world::ChoiceFolder choice; // no background effect is saved
    media::EFFECT_CODE = 255;
    {
        const auto file = devices_harness::camera_file(dir.path(), 64, 32);
        test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", "yuyv:64x32@30:" + file.string()}};
        Running<PreviewMsg> preview(2, &devices::preview_thread);
        for (int i = 0; i < 3; ++i) {
            auto m = preview.next();
            ASSERT_TRUE(m);
            ASSERT_TRUE(std::holds_alternative<PreviewFrame>(*m)) << std::get<std::string>(*m);
            const auto& image = *std::get<PreviewFrame>(*m).image;
            ASSERT_EQ(image.width, 64u);
            ASSERT_EQ(image.height, 32u);
            ASSERT_EQ(image.format, gui::ImageData::Format::Bgra8);
            ASSERT_EQ(image.pixels.size(), 64u * 32u * 4u);
            // Mirrored: the dark half is now on the left.
            EXPECT_LT(image.pixels[4 * (16 * 64 + 2) + 1], 40) << "left";
            EXPECT_GT(image.pixels[4 * (16 * 64 + 61) + 1], 200) << "right";
            EXPECT_EQ(image.pixels[4 * (16 * 64 + 61) + 3], 255) << "opaque";
        }
        // Stopped: at most the frame in hand follows.
        preview.stop->store(true);
        std::size_t after = 0;
        while (preview.channel->recv_for(std::chrono::milliseconds(400)))
            ++after;
        EXPECT_LE(after, 3u);
    }
    media::EFFECT_CODE = 255;
    test_peer::EnvGuard gone{
        {"SEVO_TEST_CAMERA", "yuyv:64x32@30:" + (dir.path() / "není.yuyv").string()}};
    Running<PreviewMsg> preview(2, &devices::preview_thread);
    auto m = preview.next();
    ASSERT_TRUE(m);
    ASSERT_TRUE(std::holds_alternative<std::string>(*m));
    EXPECT_FALSE(std::get<std::string>(*m).empty());
    EXPECT_TRUE(preview.ends_alone()) << "one failure, then the end";
    EXPECT_FALSE(preview.channel->try_recv());
}

TEST(DevicesSoundTest, PlaysOnceForItsLengthOnTheChosenSpeaker) {
    AUDIO_WORLD(server);
    Offline o;
    choice_folder.choose(std::nullopt, "Sluchátka");
    o.edit([](Sevo& s, auto&) { s.local.device_choice = devices::DeviceChoice::load(); });
    auto heard = audio_world::record_async("sluch.monitor", 1.0);
    o.edit([](Sevo& s, auto& cx) { devices::start_sound_test(s, cx); });
    ASSERT_TRUE(o.s().device_views.sound_test);
    const auto playing = o.s().device_views.sound_test;
    o.edit([](Sevo& s, auto& cx) { devices::start_sound_test(s, cx); });
    EXPECT_EQ(o.s().device_views.sound_test, playing) << "one sound at a time";
    const auto samples = heard.get();
    const auto peak = capture_testing::peak_frequency(samples, 48000);
    EXPECT_TRUE(std::abs(peak.hz - 523.25) < 10 || std::abs(peak.hz - 659.25) < 10 ||
                std::abs(peak.hz - 783.99) < 10)
        << "one of the chime's tones on the chosen speaker, not " << peak.hz;
    EXPECT_FALSE(o.s().calling.call_error);

    o.t.advance_clock(std::chrono::milliseconds(1599));
    EXPECT_TRUE(o.s().device_views.sound_test);
    o.t.advance_clock(std::chrono::milliseconds(2));
    EXPECT_FALSE(o.s().device_views.sound_test) << "done after 1.6 s";
}

TEST(DevicesSoundTest, NoSpeakerLeavesItsTextAndTheButtonActive) {
    AUDIO_SERVER(server, audio_world::kMicrophoneOnly);
    Offline o;
    o.edit([](Sevo& s, auto& cx) { devices::start_sound_test(s, cx); });
    EXPECT_FALSE(o.s().device_views.sound_test);
    EXPECT_EQ(o.s().calling.call_error, "není žádný výstup");
    EXPECT_FALSE(o.s().loaded.error_text) << "the call's error text alone holds it";
}

} // namespace
