#include "sevo_fx/denoise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using sevo_fx::denoise::Denoiser;

namespace {

constexpr int RATE = 48000;
constexpr double TONE_HZ = 440;
// The tone sounds in bursts, as speech does: a tone that never stops is what
// a suppressor of steady noise is made to take away (a hum).
constexpr std::size_t PERIOD = RATE / 2, ON = RATE * 3 / 10;
// Measurements keep this far from a burst's edges, where the suppressor
// is still adapting.
constexpr std::size_t MARGIN = RATE * 3 / 100;

// A 440 Hz tone at about −12 dBFS, 300 ms on and 200 ms off, in white noise
// about 15 dB below it.
std::vector<std::int16_t> tone_in_noise(std::size_t n) {
    std::mt19937 random(64);
    std::normal_distribution<double> noise(0.0, 1400.0);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double tone =
            i % PERIOD < ON ? 8000 * std::sin(2 * std::numbers::pi * TONE_HZ * double(i) / RATE) : 0.0;
        s[i] = std::int16_t(std::lround(std::clamp(tone + noise(random), -32768.0, 32767.0)));
    }
    return s;
}

// Cleans the stream in blocks of `block` samples (the last one shorter).
std::vector<std::int16_t> cleaned(std::vector<std::int16_t> s, std::size_t block) {
    Denoiser d;
    for (std::size_t at = 0; at < s.size(); at += block)
        d.clean(std::span(s).subspan(at, std::min(block, s.size() - at)));
    return s;
}

// From `from` on: the energy of the 440 Hz component inside the bursts, and
// the energy of what sounds between them (the noise alone).
struct Energies {
    double tone = 0, gaps = 0;
};

Energies energies(const std::vector<std::int16_t>& s, std::size_t from) {
    Energies e;
    for (std::size_t start = from; start + PERIOD <= s.size(); start += PERIOD) {
        double re = 0, im = 0;
        for (std::size_t i = start + MARGIN; i < start + ON - MARGIN; ++i) {
            const double phase = 2 * std::numbers::pi * TONE_HZ * double(i) / RATE;
            re += s[i] * std::cos(phase);
            im += s[i] * std::sin(phase);
        }
        e.tone += re * re + im * im;
        for (std::size_t i = start + ON + MARGIN; i < start + PERIOD - MARGIN; ++i)
            e.gaps += double(s[i]) * s[i];
    }
    return e;
}

// How many zeros `out` has that `reference` does not: `out` must be the
// reference with zeros put in between (nothing lost, nothing reordered).
// Returns -1 when it is not.
long inserted_zeros(const std::vector<std::int16_t>& out, const std::vector<std::int16_t>& reference) {
    std::size_t j = 0;
    long zeros = 0;
    for (std::int16_t v : out) {
        if (j < reference.size() && v == reference[j])
            ++j;
        else if (v == 0)
            ++zeros;
        else
            return -1;
    }
    return zeros;
}

} // namespace

TEST(Denoiser, LowersTheNoiseAndKeepsTheTone) {
    const auto in = tone_in_noise(4 * RATE);
    const auto out = cleaned(in, 960);
    // Measured from the third second, once the suppressor knows the noise.
    const Energies before = energies(in, 2 * RATE), after = energies(out, 2 * RATE);
    EXPECT_GT(after.tone, before.tone * 0.5) << "the tone lost more than 3 dB";
    EXPECT_LT(after.gaps, before.gaps * 0.25) << "the noise lost less than 6 dB";
}

TEST(Denoiser, BlocksOfAnyLengthGiveTheSameStreamLateByLessThanAFrame) {
    const auto in = tone_in_noise(RATE / 2);
    // Blocks that are whole frames come back processed at once.
    const auto reference = cleaned(in, 480);
    EXPECT_EQ(cleaned(in, 960), reference);
    EXPECT_EQ(cleaned(in, 4800), reference);

    for (std::size_t block : {1u, 479u, 481u, 4000u, 441u}) {
        const auto out = cleaned(in, block);
        ASSERT_EQ(out.size(), in.size());
        const long zeros = inserted_zeros(out, reference);
        EXPECT_GE(zeros, 0) << "blocks of " << block << " lose or change samples";
        EXPECT_LT(zeros, 480) << "blocks of " << block;
    }

    // A first block shorter than a frame comes back silent; the next one
    // brings the first processed samples, the rest waits.
    Denoiser d;
    std::vector<std::int16_t> first(in.begin(), in.begin() + 441), second(in.begin() + 441, in.begin() + 882);
    d.clean(first);
    EXPECT_EQ(first, std::vector<std::int16_t>(441, 0));
    d.clean(second);
    EXPECT_EQ(second, std::vector<std::int16_t>(reference.begin(), reference.begin() + 441));
    std::vector<std::int16_t> third(in.begin() + 882, in.begin() + 921);
    d.clean(third);
    EXPECT_EQ(third, std::vector<std::int16_t>(reference.begin() + 441, reference.begin() + 480))
        << "the 39 waiting samples come next";

    // An empty block changes nothing, before or after samples.
    std::vector<std::int16_t> empty;
    Denoiser fresh;
    fresh.clean(empty);
    d.clean(empty);
    EXPECT_TRUE(empty.empty());
}
