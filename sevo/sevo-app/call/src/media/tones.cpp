// Every sound is a sum of sines with an exponential decay, computed from
// its formula in single precision for each frame; a second of a sound costs
// a fraction of a millisecond, well within what the output asks for it.
#include "sevo_app/call/tones.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sevo_app::call::media {

namespace {

constexpr float kTwoPi = 6.2831855f;

// A decaying note: a x exp(-4 (t - t0)) x sin(2π f (t - t0)) from t0 on.
struct Note {
    float f, a, t0;
};

float notes(float t, const Note* n, std::size_t count) {
    if (t < 0)
        return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        if (t >= n[i].t0) {
            const float since = t - n[i].t0;
            sum += n[i].a * std::exp(-4.0f * since) * std::sin(kTwoPi * n[i].f * since);
        }
    return sum;
}

// The notes of each sound.
constexpr Note ring[] = {{523.25f, 0.1f, 0.0f}, {659.25f, 0.1f, 0.18f}, {783.99f, 0.1f, 0.36f}};
constexpr Note joined[] = {{523.25f, 0.08f, 0.0f}, {783.99f, 0.08f, 0.12f}};
constexpr Note left[] = {{783.99f, 0.08f, 0.0f}, {523.25f, 0.08f, 0.12f}};
constexpr Note gone[] = {{392.0f, 0.09f, 0.0f}};

} // namespace

float tone_sample(ToneKind kind, float t) {
    switch (kind) {
    case 0: return notes(t, ring, 3);
    case 1:
        if (t < 0 || t >= 1.0f)
            return 0.0f;
        return 0.05f * std::sin(kTwoPi * 425.0f * t) * std::min(40.0f * t, 1.0f) *
               std::min(40.0f * (1.0f - t), 1.0f);
    case 2: return notes(t, joined, 2);
    case 4: return notes(t, gone, 1);
    default: return notes(t, left, 2);
    }
}

float tone_frame(ToneKind kind, std::uint64_t n, std::uint32_t rate) {
    if (rate == 0)
        return 0.0f;
    // The repeats wrap on whole frames, so a ring sounds alike each time.
    auto at = [rate](std::uint64_t frames) { return float(double(frames) / double(rate)); };
    const float t = at(n);
    switch (kind) {
    case 0: return tone_sample(kind, at(n % (3ull * rate)));
    case 1: return tone_sample(kind, at(n % (5ull * rate)));
    case 4: return t < 0.7f ? tone_sample(kind, t) : 0.0f;
    default: return t < 0.6f ? tone_sample(kind, t) : 0.0f;
    }
}

float chime_frame(std::uint64_t n, std::uint32_t rate) {
    if (rate == 0)
        return 0.0f;
    struct ChimeNote {
        float start, f;
    };
    static constexpr ChimeNote kChime[] = {{0.0f, 523.25f}, {0.35f, 659.25f}, {0.7f, 783.99f}};
    const float t = float(double(n) / double(rate));
    float sum = 0.0f;
    for (const auto& note : kChime) {
        const float tau = t - note.start;
        if (tau >= 0)
            sum += std::sin(kTwoPi * note.f * tau) * 0.14f * std::exp(-3.5f * tau) * std::min(200.0f * tau, 1.0f);
    }
    return sum;
}

} // namespace sevo_app::call::media
