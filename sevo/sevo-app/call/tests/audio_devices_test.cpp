// The audio device threads against a real sound server: the microphone,
// the speaker choice, a call output, the tones, the speaker test and the
// start hand-shake they share.
#include "sevo_app_call_testing/audio_world.hpp"

#include "media/audio_sound.hpp"

#include <pthread.h>

#include <cmath>

namespace {

using namespace sevo_app::call::media;
using namespace std::chrono_literals;
using audio_world::record_async;
using capture_testing::peak_frequency;
using capture_testing::SoundServer;

// About `count` blocks from a running microphone.
std::vector<std::int16_t> listen(Blocks& blocks, std::size_t count, std::vector<std::size_t>* sizes = nullptr) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        auto b = blocks.recv_for(2s);
        if (!b)
            break;
        if (sizes)
            sizes->push_back(b->size());
        out.insert(out.end(), b->begin(), b->end());
    }
    return out;
}

TEST(StartMic, OpensTheChosenMicrophoneElseTheDefault) {
    AUDIO_WORLD(server);
    const struct {
        std::optional<std::string> saved;
        double hz;
    } cases[] = {
        {std::nullopt, 440},
        {"Mikrofon B", 880},
        {"Mikrofon Z", 440},   // no such microphone: the default
        {"Reproduktory", 440}, // a speaker is no microphone
        {"Mikrofon C", 440},   // 44100 Hz, still 960-sample blocks at 48 kHz
    };
    for (const auto& c : cases) {
        choice_folder.choose(c.saved, std::nullopt);
        auto mic = start_mic();
        ASSERT_TRUE(mic) << mic.error();
        std::vector<std::size_t> sizes;
        const auto heard = listen(*mic->first, 25, &sizes);
        ASSERT_EQ(sizes.size(), 25u) << c.saved.value_or("-");
        for (const auto n : sizes)
            ASSERT_EQ(n, kBlockSamples) << c.saved.value_or("-");
        const auto peak = peak_frequency(heard, 48000);
        EXPECT_NEAR(peak.hz, c.hz, 4) << c.saved.value_or("-");
        EXPECT_GT(peak.share, 0.8) << c.saved.value_or("-");

        // The keep-alive gone, the capture ends and says so by closing.
        auto blocks = mic->first;
        mic = core_base::err(std::string());
        while (blocks->recv_for(2s)) {
        }
        EXPECT_TRUE(blocks->closed());
    }
}

TEST(StartMic, NoMicrophoneIsSaid) {
    AUDIO_SERVER(speakers_only, audio_world::kSpeakerOnly);
    auto mic = start_mic();
    ASSERT_FALSE(mic);
    EXPECT_EQ(mic.error(), "není žádný mikrofon");

    test_peer::TempDir none("sevo-pulse-none");
    test_peer::EnvGuard env{{"PULSE_SERVER", "unix:" + (none.path() / "native").string()}};
    mic = start_mic();
    ASSERT_FALSE(mic);
    EXPECT_EQ(mic.error(), "není žádný mikrofon") << "no sound server at all";
}

TEST(SpeakerDevice, TheSavedOutputElseTheDefault) {
    AUDIO_WORLD(server);
    using How = SpeakerPick::How;
    const struct {
        std::optional<std::string> saved;
        How how;
        std::string id;
        std::uint32_t rate;
    } cases[] = {
        {std::nullopt, How::Default, "repro", 48000},
        {"Sluchátka", How::Saved, "sluch", 44100},
        {"sluchátka", How::Default, "repro", 48000}, // byte for byte
        {"Mikrofon B", How::Default, "repro", 48000}, // inputs never play
    };
    for (const auto& c : cases) {
        choice_folder.choose(std::nullopt, c.saved);
        const auto pick = speaker_device();
        EXPECT_EQ(pick.how, c.how) << c.saved.value_or("-");
        EXPECT_EQ(pick.id, c.id) << c.saved.value_or("-");
        EXPECT_EQ(pick.rate, c.rate) << c.saved.value_or("-");
        EXPECT_EQ(pick.channels, 2u);
    }
}

TEST(SpeakerDevice, NoOutputIsNoneAndEveryOutputSaysSo) {
    AUDIO_SERVER(mics_only, audio_world::kMicrophoneOnly);
    EXPECT_EQ(speaker_device().how, SpeakerPick::How::None);
    auto output = start_call_output();
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), "není žádný výstup");
    for (const ToneKind kind : {0, 4}) {
        auto tone = start_sound_thread(kind);
        ASSERT_FALSE(tone);
        EXPECT_EQ(tone.error(), "není žádný výstup");
    }
    auto chime = start_sound_test();
    ASSERT_FALSE(chime);
    EXPECT_EQ(chime.error(), "není žádný výstup");
}

// 48 kHz blocks of a tone, fed at the pace of a call.
void feed_tone(Blocks& blocks, double hz, std::chrono::milliseconds length) {
    std::uint64_t n = 0;
    auto due = std::chrono::steady_clock::now();
    for (auto left = length; left > 0ms; left -= 20ms) {
        SampleBlock b(kBlockSamples);
        for (auto& s : b)
            s = std::int16_t(12000 * std::sin(2 * M_PI * hz * double(n++) / 48000));
        blocks.try_send(std::move(b));
        due += 20ms;
        std::this_thread::sleep_until(due);
    }
}

TEST(CallOutput, PlaysWhatItIsSentOnTheChosenSpeaker) {
    AUDIO_WORLD(server);
    for (const auto& [speaker, monitor] :
         {std::pair{std::string("Reproduktory"), "repro.monitor"}, std::pair{std::string("Sluchátka"), "sluch.monitor"}}) {
        choice_folder.choose(std::nullopt, speaker);
        auto output = start_call_output();
        ASSERT_TRUE(output) << output.error();
        auto heard = record_async(monitor, 1.0);
        feed_tone(*output->first, 660, 1500ms);
        const auto got = heard.get();
        ASSERT_GT(got.size(), 24000u);
        const auto peak = peak_frequency(got, 48000);
        EXPECT_NEAR(peak.hz, 660, 4) << speaker;
        EXPECT_GT(capture_testing::loudness(got), 0.15) << speaker;
        output->first->close();
    }
}

// The first window of a recording louder than `floor`, from `from` on.
std::optional<std::size_t> onset(const std::vector<double>& env, std::size_t from, double floor = 0.01) {
    for (std::size_t i = from; i < env.size(); ++i)
        if (env[i] > floor)
            return i;
    return std::nullopt;
}

TEST(Tones, TheRingRepeatsUntilItsKeepAliveGoes) {
    AUDIO_WORLD(server);
    // 4.2 s are read from the first sound on; the rest is the margin for
    // a ring that starts late on a busy machine.
    auto heard = record_async("repro.monitor", 7.0);
    auto ring = start_sound_thread(0);
    ASSERT_TRUE(ring) << ring.error();
    // The span the ring is let ring (its repeat comes 3 s after its start).
    std::this_thread::sleep_for(3800ms);
    ring = core_base::err(std::string()); // the handle goes
    const auto env = audio_world::envelope(heard.get());
    const auto first = onset(env, 0);
    ASSERT_TRUE(first) << "the ring was heard";
    // Between the figures the ring dies away; 3 s after the first it comes
    // back, and after the handle went nothing sounds.
    const auto second = onset(env, *first + 150);
    ASSERT_TRUE(second) << "the ring came back";
    EXPECT_NEAR(double(*second - *first), 300, 3) << "in 10 ms windows";
    EXPECT_LT(env[*first + 250], 0.003);
    const auto after = *first + 420; // 4.2 s in: the handle went at about 3.8 s
    ASSERT_LT(after, env.size());
    EXPECT_FALSE(onset(env, after, 0.001)) << "silent once the handle went";
}

TEST(Tones, TheSpeakerTestChimesAndAShortToneEndsByItself) {
    AUDIO_WORLD(server);
    {
        auto heard = record_async("repro.monitor", 1.5);
        auto chime = start_sound_test();
        ASSERT_TRUE(chime) << chime.error();
        const auto got = heard.get();
        const auto start = onset(audio_world::envelope(got), 0);
        ASSERT_TRUE(start) << "the chime was heard";
        ASSERT_LT(*start * 480 + 14400, got.size());
        // The first 0.3 s are the first note's alone.
        EXPECT_NEAR(peak_frequency(std::span(got).subspan(*start * 480, 14400), 48000).hz, 523.25, 4);
    }
    // "Leave" through the tone thread: sounds, then stops without a handle.
    auto heard = record_async("repro.monitor", 2.2);
    const auto started = std::chrono::steady_clock::now();
    tone_thread(4);
    const auto held = std::chrono::steady_clock::now() - started;
    EXPECT_GE(held, 800ms);
    const auto env = audio_world::envelope(heard.get());
    const auto first = onset(env, 0);
    ASSERT_TRUE(first);
    ASSERT_LT(*first + 100, env.size());
    EXPECT_FALSE(onset(env, *first + 100, 0.001)) << "over after its 0.8 s";
}

// How long a sound takes from the moment it is played into a microphone
// (a sink whose monitor a source takes up) to the block that carries it.
TEST(StartMic, ASoundReachesTheReaderWithinAFewBlocks) {
    AUDIO_SERVER(server, "load-module module-null-sink sink_name=feed rate=48000 channels=1\n"
                         "load-module module-remap-source source_name=mx master=feed.monitor channels=1\n"
                         "set-default-source mx\n");
    std::atomic<bool> loud{false};
    std::atomic<std::int64_t> loud_at{0};
    const auto now_us = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    auto player = capture::play(
        "feed", {48000, 1},
        [&](std::span<float> out, std::uint16_t) {
            const bool on = loud.load();
            if (on && loud_at == 0)
                loud_at = now_us();
            std::fill(out.begin(), out.end(), on ? 0.5f : 0.0f);
        },
        nullptr);
    ASSERT_TRUE(player) << player.error();
    auto mic = start_mic();
    ASSERT_TRUE(mic) << mic.error();
    // Past the sink's first long round, then a step.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until)
        (void)mic->first->recv_for(100ms);
    loud = true;
    std::int64_t heard_at = 0;
    for (int i = 0; i < 200 && heard_at == 0; ++i) {
        auto block = mic->first->recv_for(1s);
        ASSERT_TRUE(block);
        for (const auto s : *block)
            if (std::abs(s) > 8000)
                heard_at = now_us();
    }
    ASSERT_NE(heard_at, 0) << "the step was heard";
    const double ms = double(heard_at - loud_at) / 1000;
    RecordProperty("played_to_block_ms", std::to_string(ms));
    std::printf("played into the microphone to its block: %.1f ms\n", ms);
}

TEST(StartProtocol, RepliesErrorsAndTheThreadsEnd) {
    // A thread that ends without a word.
    auto silent = start_sound([](Replier&, std::shared_ptr<StopChannel>) {});
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error(), "zvuk: vlákno skončilo");

    auto refused = start_sound([](Replier& reply, std::shared_ptr<StopChannel>) { reply.fail("výstup: pryč"); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "výstup: pryč");

    // A running one is named, waits on its keep-alive and ends with it.
    auto ended = std::make_shared<std::promise<std::string>>();
    auto running = start_sound([ended](Replier& reply, std::shared_ptr<StopChannel> stop) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        reply.ok();
        wait_for_stop(*stop);
        ended->set_value(name);
    });
    ASSERT_TRUE(running);
    auto done = ended->get_future();
    EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout) << "runs while the keep-alive lives";
    running = core_base::err(std::string());
    ASSERT_EQ(done.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(done.get(), "sevo-sound");
}

} // namespace

TEST(StreamFailure, TheJournalNamesWhatStoppedAndTheServersWords) {
    using sevo_app::call::media::stream_failure;
    EXPECT_EQ(stream_failure("mikrofon", "Entity killed"), "mikrofon: Entity killed");
    EXPECT_EQ(stream_failure("výstup", "Connection terminated"), "výstup: Connection terminated");
    EXPECT_EQ(stream_failure("mikrofon", ""), "mikrofon: ");
}
