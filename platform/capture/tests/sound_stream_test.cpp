// Sound streams against a real sound server started for the test: sine
// sources as microphones, null sinks as speakers, and PulseAudio's own
// recorder as the independent ear.
#include "capture/devices.hpp"
#include "capture/sound.hpp"

#include "capture_testing/sound_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using capture_testing::SoundServer;

// The stream tests share one set of devices: each starts its own server from this script, opens
// streams through capture::record or capture::play, and checks what passes through their
// callbacks. The callbacks run while the test thread waits, so results meet in RecordedSound or in
// atomics, and sound_eventually polls them up to a limit. What a test expects (input 1 as the
// default, 44100 Hz for b880, tones of 440 and 880 Hz) comes from these lines, so a change here
// has to be carried into the tests.
const char* const kStreamDevices =
    "load-module module-sine-source source_name=a440 frequency=440 rate=48000 "
    "source_properties=device.description=\"Mikrofon\\ A\"\n"
    "load-module module-sine-source source_name=b880 frequency=880 rate=44100 "
    "source_properties=device.description=\"Mikrofon\\ B\"\n"
    "load-module module-null-sink sink_name=repro rate=48000 channels=2 "
    "sink_properties=device.description=Reproduktory\n"
    "set-default-source b880\n"
    "set-default-sink repro\n";

// A macro rather than a function, because GTEST_SKIP and ASSERT_TRUE return from the function they
// stand in: in a helper they would end the helper and not the test. It also declares the server as
// a local of the test, so streams opened later are destroyed before it.
#define NEED_SOUND_SERVER(server)                                                                   \
    if (!SoundServer::available())                                                                  \
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";                  \
    SoundServer server(kStreamDevices);                                                                   \
    ASSERT_TRUE(server.up()) << "the sound server did not start"

// What a record stream delivered, mixed to mono 16-bit.
struct RecordedSound {
    // Guards mono, channels and error_text; errors is atomic, so a test can poll it without the
    // lock.
    std::mutex mu;
    std::vector<std::int16_t> mono;
    std::uint16_t channels = 0;
    std::atomic<int> errors{0};

    // The callback holds this, so a RecordedSound has to outlive its stream. The tests declare it
    // before the stream, which is then destroyed first.
    capture::RecordCallback on_data() {
        return [this](std::span<const float> samples, std::uint16_t ch) {
            std::lock_guard lock(mu);
            channels = ch;
            // Takes the first sample of each frame: six samples with ch = 2 give i = 0, 2, 4 and
            // three mono values. An incomplete frame at the end is dropped.
            for (std::size_t i = 0; i + ch <= samples.size(); i += ch)
                mono.push_back(std::int16_t(samples[i] * 32767));
        };
    }
    std::string error_text; // the last
    // The text is stored before the count goes up, so a test that has seen errors above zero finds
    // the text there.
    capture::StreamErrorCallback on_error() {
        return [this](std::string_view text) {
            std::lock_guard lock(mu);
            error_text = text;
            ++errors;
        };
    }
    std::size_t size() {
        std::lock_guard lock(mu);
        return mono.size();
    }
};

// Runs pred on the test thread, so it may read only what is locked or atomic. The deadline is
// looked at only after pred has failed, so a condition that already holds passes whatever the
// limit.
template <class Pred> bool sound_eventually(Pred pred, std::chrono::milliseconds limit = 3000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(SoundDeviceList, GivesFormatsIdsAndDefaultsOfOneEnumeration) {
    NEED_SOUND_SERVER(server);
    auto list = capture::sound_device_list();
    ASSERT_TRUE(list) << list.error();
    // Two inputs, although the server has a third source: the monitor of the sink repro is not
    // listed.
    ASSERT_EQ(list->inputs.size(), 2u);
    EXPECT_EQ(list->inputs[0].id, "a440");
    EXPECT_EQ(list->inputs[0].name, "Mikrofon A");
    EXPECT_EQ(list->inputs[1].format.rate, 44100u);
    EXPECT_EQ(list->inputs[1].format.channels, 1u);
    ASSERT_EQ(list->outputs.size(), 1u);
    EXPECT_EQ(list->outputs[0].id, "repro");
    EXPECT_EQ(list->outputs[0].format.rate, 48000u);
    EXPECT_EQ(list->outputs[0].format.channels, 2u);
    // The defaults are positions in the lists: 1 is b880, set by the script as the default source.
    EXPECT_EQ(list->default_input, 1u);
    EXPECT_EQ(list->default_output, 0u);

    // The names the settings page shows are the same enumeration's.
    const auto shown = capture::sound_devices();
    EXPECT_EQ(shown.inputs, (std::vector<std::string>{"Mikrofon A", "Mikrofon B"}));
    EXPECT_EQ(shown.default_input, "Mikrofon B");
}

// A device name goes into "devices.txt" one line per field: a newline in
// it would write a field of its own.
TEST(SoundDeviceList, NamesLoseControlCharacters) {
    // The third literal is cut after \x7f because a hex escape takes in every hex digit that
    // follows, and the d would become part of it. The names with accents check that bytes of
    // multi-byte characters are kept.
    const struct {
        std::string in, out;
    } cases[] = {
        {"Mikrofon A", "Mikrofon A"},
        {"USB\nmic=jiný", "USBmic=jiný"},
        {"a\tb\rc\x7f" "d\x01", "abcd"},
        {"Sluchátka Jany", "Sluchátka Jany"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture::printable_name(c.in), c.out) << c.in;
}

TEST(SoundStream, RecordsWhatTheSourceSounds) {
    NEED_SOUND_SERVER(server);
    auto list = capture::sound_device_list();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->inputs.size(), 2u);
    for (const auto& [device, hz] : {std::pair{list->inputs[0], 440.0}, std::pair{list->inputs[1], 880.0}}) {
        RecordedSound got;
        auto stream = capture::record(device.id, device.format, got.on_data(), got.on_error());
        ASSERT_TRUE(stream) << stream.error();
        // Half a second of sound: 24000 samples at 48000 Hz, 22050 at 44100. That length tells
        // apart tones about 2 Hz from each other, finer than the 4 Hz allowed below.
        ASSERT_TRUE(sound_eventually([&, rate = device.format.rate] { return got.size() >= rate / 2; }));
        (*stream)->stop();
        const auto after_stop = got.size();
        // The span over which no callback may come.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(got.size(), after_stop) << "no callback after stop";
        EXPECT_EQ(got.channels, device.format.channels);
        // From here mono is read without the lock, which relies on no callback running after stop.
        const auto peak = capture_testing::peak_frequency(got.mono, device.format.rate);
        EXPECT_NEAR(peak.hz, hz, 4) << device.name;
        EXPECT_GT(peak.share, 0.8);
        // Stopping on purpose must not be reported as an error either.
        EXPECT_EQ(got.errors, 0);
    }
}

TEST(SoundStream, PlaysOnTheSinkWithEveryChannelFilled) {
    NEED_SOUND_SERVER(server);
    std::uint64_t n = 0;
    // n counts frames across callbacks, so the sine goes on where the last buffer ended. Starting
    // from zero in each buffer would break the wave and spread its peak.
    auto stream = capture::play(
        "repro", {48000, 2},
        [&n](std::span<float> out, std::uint16_t channels) {
            // Inside the lambda a failed ASSERT leaves only this callback: the test is marked
            // failed but runs on.
            ASSERT_EQ(channels, 2u);
            for (std::size_t i = 0; i + 1 < out.size(); i += 2, ++n)
                out[i] = out[i + 1] = 0.4f * float(std::sin(2 * M_PI * 660.0 * double(n) / 48000));
        },
        nullptr);
    ASSERT_TRUE(stream) << stream.error();
    const auto heard = capture_testing::parec("repro.monitor", 1.0);
    ASSERT_GT(heard.size(), 24000u);
    const auto peak = capture_testing::peak_frequency(heard, 48000);
    EXPECT_NEAR(peak.hz, 660, 4);
    EXPECT_GT(capture_testing::loudness(heard), 0.2);
}

TEST(SoundStream, ABadDeviceIsRefusedWithTheServersText) {
    NEED_SOUND_SERVER(server);
    auto r = capture::record("nic-takoveho", {48000, 1}, nullptr, nullptr);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
    // The sink exists here, so it is the rate of zero that has to be refused.
    auto p = capture::play("repro", {0, 2}, nullptr, nullptr);
    ASSERT_FALSE(p);
}

// An unplugged microphone: its stream fails, said once, and stays silent.
TEST(SoundStream, AVanishingDeviceIsReportedOnce) {
    NEED_SOUND_SERVER(server);
    RecordedSound got;
    auto stream = capture::record("a440", {48000, 1}, got.on_data(), got.on_error());
    ASSERT_TRUE(stream) << stream.error();
    // 960 samples are 20 ms at 48000 Hz: the stream must be running before the source goes, so
    // that the failure is that of a live stream and not of its opening.
    ASSERT_TRUE(sound_eventually([&] { return got.size() > 960; }));
    ASSERT_TRUE(SoundServer::unplug("a440"));
    ASSERT_TRUE(sound_eventually([&] { return got.errors > 0; }));
    // The span over which no second report may come.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(got.errors, 1);
    // Declared after the stream, so it is released before the stream is destroyed and a callback
    // waiting for it can finish.
    std::lock_guard lock(got.mu);
    // "OK" is PulseAudio's text for no error; finding it here would mean the reason was not read
    // from the failure.
    EXPECT_NE(got.error_text, "OK");
    EXPECT_FALSE(got.error_text.empty());
}

// How long a sound takes from a playback callback to a record callback on
// the same server (the sink's monitor): the local share of mouth to ear.
TEST(SoundStream, PlaybackReachesARecordingOfItsSink) {
    NEED_SOUND_SERVER(server);
    std::atomic<bool> loud{false};
    // Zero stands for not yet, so each callback stores only the first moment it sees.
    std::atomic<std::int64_t> loud_at{0}, heard_at{0};
    // Both streams under way: callbacks of each have come.
    std::atomic<int> recorded{0}, played{0};
    auto now_us = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    auto recording = capture::record(
        "repro.monitor", {48000, 1},
        [&](std::span<const float> samples, std::uint16_t) {
            ++recorded;
            for (const float s : samples)
                if (std::fabs(s) > 0.25f && heard_at == 0)
                    heard_at = now_us();
        },
        nullptr);
    ASSERT_TRUE(recording) << recording.error();
    auto playing = capture::play(
        "repro", {48000, 2},
        [&](std::span<float> out, std::uint16_t) {
            ++played;
            // Read once, so the time stamp and the samples of one buffer agree even if the test
            // thread sets loud in between.
            const bool on = loud.load();
            if (on && loud_at == 0)
                loud_at = now_us();
            // A constant level, not a tone: every loud sample is above the 0.25 looked for, so the
            // first one to arrive is noticed.
            std::fill(out.begin(), out.end(), on ? 0.5f : 0.0f);
        },
        nullptr);
    ASSERT_TRUE(playing) << playing.error();
    // Loudness is switched on only once both streams run, which keeps their starting time out of
    // the measured delay.
    ASSERT_TRUE(sound_eventually([&] { return recorded > 2 && played > 2; })) << "the streams do not run";
    loud = true;
    ASSERT_TRUE(sound_eventually([&] { return heard_at != 0; }));
    // Microseconds to milliseconds: a difference of 12500 gives 12.5. The value is recorded and
    // printed but has no limit; the test fails only if the sound does not arrive in time.
    const auto ms = double(heard_at - loud_at) / 1000;
    RecordProperty("playback_to_record_ms", std::to_string(ms));
    std::printf("playback callback to record callback: %.1f ms\n", ms);
}

} // namespace
