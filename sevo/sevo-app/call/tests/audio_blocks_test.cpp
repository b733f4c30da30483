// The audio path's arithmetic: resampling, the microphone's blocks, the
// speaker queue and the test chime.
#include "sevo_app/call/media.hpp"
#include "sevo_app/call/tones.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sevo_app::call::media;

TEST(Resample, LengthsAndValues) {
    const struct {
        SampleBlock in;
        std::uint32_t from, to;
        SampleBlock out;
    } cases[] = {
        {{}, 48000, 44100, {}},
        {{1, -2, 3}, 44100, 44100, {1, -2, 3}},
        // The neighbour stops at the last sample.
        {{7}, 48000, 96000, {7, 7}},
        // Truncated toward zero: -0.5 is 0, 2.5 is 2.
        {{-1, 0}, 48000, 96000, {-1, 0, 0, 0}},
        {{2, 3}, 1, 2, {2, 2, 3, 3}},
        // The ends of the range stay where they are.
        {{32767, -32768}, 1, 2, {32767, 0, -32768, -32768}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resample(c.in, c.from, c.to), c.out) << c.from << "→" << c.to << " of " << c.in.size();

    EXPECT_EQ(resample(SampleBlock(480), 44100, 48000).size(), 522u); // 522.4
    EXPECT_EQ(resample(SampleBlock(960), 48000, 44100).size(), 882u);
    EXPECT_EQ(resample(SampleBlock(882), 44100, 48000).size(), 960u);

    // A ramp keeps its slope: output i sits at input i × 48000 / 44100.
    SampleBlock ramp(960);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::int16_t(i * 10);
    const auto down = resample(ramp, 48000, 44100);
    for (std::size_t i = 0; i < down.size(); ++i)
        ASSERT_EQ(down[i], std::int16_t(std::trunc(double(i) * 48000 / 44100 * 10))) << i;
}

std::vector<SampleBlock> drain_blocks(Blocks& blocks) {
    std::vector<SampleBlock> out;
    while (auto b = blocks.try_recv())
        out.push_back(std::move(*b));
    return out;
}

TEST(MicBlocks, MixesClampsAndScales) {
    auto out = Blocks::bounded(MIC_BLOCK_CAPACITY);
    MicBlocks mono(out, 48000);
    std::vector<float> samples(960, 0.0f);
    samples[0] = 1.5f;
    samples[1] = -1.5f;
    samples[2] = 0.5f;
    samples[3] = -0.25f;
    mono.feed(samples, 1);
    auto got = drain_blocks(*out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 32767);
    EXPECT_EQ(got[0][1], -32767);
    EXPECT_EQ(got[0][2], 16383); // 16383.5, truncated
    EXPECT_EQ(got[0][3], -8191);

    // Stereo: each sample is the mean of its frame; a buffer ending in half
    // a frame gives the lone sample as its own mean.
    MicBlocks stereo(out, 48000);
    std::vector<float> frames(2 * 959 + 2 + 1, 0.0f);
    frames[0] = 0.5f;
    frames[1] = 0.25f;
    frames.back() = 0.5f;
    stereo.feed(frames, 2);
    got = drain_blocks(*out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], std::int16_t(0.375f * 32767));
    EXPECT_EQ(got[0][959], 0);
    stereo.feed(std::vector<float>(2 * 959, 0.0f), 2);
    got = drain_blocks(*out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 16383) << "the half frame's sample leads the next block";
}

// Every rate gives 960-sample blocks: the encoder takes no other length.
TEST(MicBlocks, EveryRateGivesWholeBlocks) {
    for (const std::uint32_t rate : {48000u, 44100u, 16000u, 11025u, 96000u}) {
        auto out = Blocks::bounded(1000);
        MicBlocks feed(out, rate);
        // Two seconds in buffers of 10 ms-ish odd sizes.
        const std::size_t total = 2 * rate;
        for (std::size_t sent = 0; sent < total;) {
            const std::size_t n = std::min<std::size_t>(rate / 97 + 1, total - sent);
            feed.feed(std::vector<float>(n, 0.1f), 1);
            sent += n;
        }
        const auto got = drain_blocks(*out);
        // 100 blocks, but for the rest of a last block waiting and what a
        // rate that is no multiple of 50 loses per 20 ms.
        EXPECT_GE(got.size(), 98u) << rate;
        EXPECT_LE(got.size(), 100u) << rate;
        for (const auto& b : got)
            ASSERT_EQ(b.size(), kBlockSamples) << rate;
    }
}

TEST(MicBlocks, AReaderBehindLosesTheNewestBlocks) {
    auto out = Blocks::bounded(MIC_BLOCK_CAPACITY);
    MicBlocks feed(out, 48000);
    for (int i = 0; i < 12; ++i)
        feed.feed(std::vector<float>(960, float(i) / 100), 1);
    const auto got = drain_blocks(*out);
    ASSERT_EQ(got.size(), MIC_BLOCK_CAPACITY);
    EXPECT_EQ(got.back()[0], std::int16_t(0.07f * 32767));
    feed.feed(std::vector<float>(960, 0.5f), 1);
    EXPECT_EQ(drain_blocks(*out).size(), 1u) << "read again, blocks flow again";
}

TEST(SpeakerQueue, PlaysEachSampleOnEveryChannelThenSilence) {
    SpeakerQueue q(48000);
    q.push(SampleBlock{32767, -32767, 16384});
    std::vector<float> out(8, 9.0f);
    q.fill(out, 2);
    EXPECT_EQ(out, (std::vector<float>{1, 1, -1, -1, 16384.0f / 32767, 16384.0f / 32767, 0, 0}));
    // A trailing half frame is a frame of its own.
    q.push(SampleBlock{100, 200});
    std::vector<float> odd(3, 9.0f);
    q.fill(odd, 2);
    EXPECT_EQ(odd, (std::vector<float>{100.0f / 32767, 100.0f / 32767, 200.0f / 32767}));
}

TEST(SpeakerQueue, ConvertsToTheSpeakersRateAndNeverLagsHalfASecond) {
    SpeakerQueue slow(44100);
    slow.push(SampleBlock(960, 1));
    EXPECT_EQ(slow.size(), 882u);

    SpeakerQueue q(48000);
    for (int i = 0; i < 25; ++i)
        q.push(SampleBlock(1000, 1)); // 25000 waiting after the last
    EXPECT_EQ(q.size(), 25000u);
    q.push(SampleBlock(960, 2));
    EXPECT_EQ(q.size(), 960u) << "what waited was thrown away first";
    std::vector<float> one(1);
    q.fill(one, 1);
    EXPECT_EQ(one[0], 2.0f / 32767);
}

// Blocks every 20 ms and the device taking 10 ms at a time for a second:
// whether 200 ms wait at the start or nothing, every sample plays, in
// order; what waited stays waiting.
TEST(SpeakerQueue, PlaysEverySampleInOrderWhateverWaits) {
    for (const std::size_t waiting : {std::size_t(10), std::size_t(0)}) {
        SpeakerQueue q(48000);
        std::size_t pushed = 0;
        auto value = [](std::size_t n) { return float(n % 30000) / 32767; };
        auto block = [&] {
            SampleBlock b(960);
            for (auto& s : b)
                s = std::int16_t(pushed++ % 30000);
            q.push(b);
        };
        for (std::size_t i = 0; i < waiting; ++i)
            block();
        std::vector<float> heard;
        for (int round = 0; round < 50; ++round) {
            block();
            for (int half = 0; half < 2; ++half) {
                std::vector<float> out(480);
                q.fill(out, 1);
                heard.insert(heard.end(), out.begin(), out.end());
            }
        }
        for (std::size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], value(i)) << "waiting " << waiting << ", sample " << i;
        EXPECT_EQ(q.size(), waiting * 960) << "waiting " << waiting;
    }
}

TEST(Chime, ThreeNotesFromTheirStarts) {
    EXPECT_EQ(chime_frame(0, 48000), 0.0f);
    // At 44100 Hz the second note starts after 15435 frames (0.35 s): the
    // frame before it is the first note alone.
    const auto first_alone = [](std::uint64_t n) {
        const double t = double(n) / 44100;
        return std::sin(2 * M_PI * 523.25 * t) * 0.14 * std::exp(-3.5 * t) * std::min(200 * t, 1.0);
    };
    EXPECT_NEAR(chime_frame(15434, 44100), first_alone(15434), 1e-4);
    EXPECT_GT(std::fabs(chime_frame(15500, 44100) - first_alone(15500)), 1e-4);
    EXPECT_NEAR(chime_frame(441, 44100), first_alone(441), 1e-4); // 10 ms: past the attack
    EXPECT_EQ(chime_frame(5, 0), 0.0f);
}

} // namespace
