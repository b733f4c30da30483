#pragma once
// A sound world for the call's audio tests: a real sound server with sine
// sources for microphones and null sinks for speakers, the device choice
// in a private folder, and PulseAudio's own recorder as the ear.
#include "sevo_app_call_testing/sound_world.hpp"

#include "sevo_app/call/device_choice.hpp"
#include "sevo_app/call/media.hpp"

#include "capture/sound.hpp"
#include "capture_testing/sound_server.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace audio_world {

using namespace std::chrono_literals;
using capture_testing::SoundServer;

using sound_world::kWorld;

// The device choice lives in a folder of the test's own.
class ChoiceFolder {
public:
    ChoiceFolder() : env_{{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", dir_.path().string()}} {}
    void choose(std::optional<std::string> mic, std::optional<std::string> speaker) {
        sevo_app::ui::devices::DeviceChoice c;
        c.mic = std::move(mic);
        c.speaker = std::move(speaker);
        c.save();
    }

private:
    test_peer::TempDir dir_{"sevo-audio"};
    test_peer::EnvGuard env_;
};

// A null sink left alone renders two seconds at a time, and a stream that
// joins it waits for that round to end; so does the sink behind each
// microphone. Streams of the test's own keep every device at a small
// latency, as a sound card runs, and the world is ready once all of them
// flow.
class Keepers {
public:
    // Each in the device's own format, which a sink would otherwise change
    // to the first stream's.
    Keepers() {
        auto list = capture::sound_device_list();
        if (!list)
            return;
        for (const auto& mic : list->inputs)
            keep(capture::record(
                mic.id, mic.format, [n = counter(mic)](std::span<const float> s, std::uint16_t) { *n += s.size(); },
                nullptr));
        for (const auto& speaker : list->outputs)
            if (speaker.id == "repro" || speaker.id == "sluch")
                keep(capture::play(
                    speaker.id, speaker.format,
                    [n = counter(speaker)](std::span<float> s, std::uint16_t ch) {
                        std::fill(s.begin(), s.end(), 0.0f);
                        *n += s.size() / ch;
                    },
                    nullptr));
    }
    // Every device has run half a second past its first round.
    bool ready() const {
        const auto until = std::chrono::steady_clock::now() + 6s;
        for (const auto& [n, half_second] : counts_)
            while (*n < half_second)
                if (std::chrono::steady_clock::now() > until)
                    return false;
                else
                    std::this_thread::sleep_for(10ms);
        return !streams_.empty() && streams_.size() == counts_.size();
    }

private:
    std::shared_ptr<std::atomic<std::uint64_t>> counter(const capture::SoundDevice& device) {
        counts_.emplace_back(std::make_shared<std::atomic<std::uint64_t>>(0), device.format.rate / 2);
        return counts_.back().first;
    }
    void keep(core_base::Result<std::unique_ptr<capture::SoundStream>, std::string> stream) {
        if (stream)
            streams_.push_back(std::move(*stream));
    }
    std::vector<std::pair<std::shared_ptr<std::atomic<std::uint64_t>>, std::uint64_t>> counts_;
    std::vector<std::unique_ptr<capture::SoundStream>> streams_;
};

inline bool sound_available() { return SoundServer::available(); }

// Records `source` for `seconds` while the test goes on: returns once
// parec's first samples have come, from when it hears. (A recording stream
// the server lists may not be fed yet: on a busy machine a sound started
// then could end before it is heard.) What the test waits after that
// shortens what is left of the recording.
inline std::future<std::vector<std::int16_t>> record_async(std::string source, double seconds) {
    auto hearing = std::make_shared<std::atomic<bool>>(false);
    auto f = std::async(std::launch::async, [source, seconds, hearing] {
        return capture_testing::parec(source, seconds, [hearing] { *hearing = true; });
    });
    (void)test_peer::eventually(
        [&] { return hearing->load() || f.wait_for(0s) == std::future_status::ready; },
        test_peer::within(10s), 5ms);
    return f;
}

// The loudness of 10 ms windows of a 48 kHz recording.
inline std::vector<double> envelope(const std::vector<std::int16_t>& samples) {
    std::vector<double> out;
    for (std::size_t at = 0; at + 480 <= samples.size(); at += 480)
        out.push_back(capture_testing::loudness(std::span(samples).subspan(at, 480)));
    return out;
}

// Worlds with one kind of device only.
inline const char* const kSpeakerOnly = "load-module module-null-sink sink_name=repro\n";
inline const char* const kMicrophoneOnly = "load-module module-sine-source source_name=a440\n";

} // namespace audio_world

// A server holding only what `script` loads, the device choice private.
#define AUDIO_SERVER(server, script)                                                                \
    if (!audio_world::sound_available())                                                            \
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";                  \
    audio_world::ChoiceFolder choice_folder;                                                        \
    capture_testing::SoundServer server(script);                                                    \
    ASSERT_TRUE(server.up()) << "the sound server did not start"

// The whole world, every device running.
#define AUDIO_WORLD(server)                                                                         \
    AUDIO_SERVER(server, audio_world::kWorld);                                                      \
    audio_world::Keepers keepers;                                                                   \
    ASSERT_TRUE(keepers.ready()) << "the devices did not run"
