// Every sound is a sum of sines with an exponential decay, in single
// precision throughout, so the same sample comes out on every machine.
#include "sevo_app/ui/incall/tones.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sevo_app::call::media {

namespace {

constexpr float kTwoPi = 6.2831855f;

// A decaying note: a x exp(-4 (t - t0)) x sin(2π f (t - t0)) from t0 on.
// The notes of one sound share exp(-4 t): exp(4 t0) is folded into the
// note's amplitude, so a sample takes one exponential.
struct Note {
    float f, a, t0, scaled; // scaled = a x exp(4 t0)
};

Note note_of(float f, float a, float t0) {
    return {f, a, t0, a * std::exp(4.0f * t0)};
}

float notes(float t, const Note* n, std::size_t count) {
    if (t < 0)
        return 0.0f;
    const float decay = std::exp(-4.0f * t);
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        if (t >= n[i].t0)
            sum += n[i].scaled * decay * std::sin(kTwoPi * n[i].f * (t - n[i].t0));
    return sum;
}

} // namespace

float tone_sample(ToneKind kind, float t) {
    static const Note ring[] = {note_of(523.25f, 0.1f, 0.0f), note_of(659.25f, 0.1f, 0.18f),
                                note_of(783.99f, 0.1f, 0.36f)};
    static const Note joined[] = {note_of(523.25f, 0.08f, 0.0f), note_of(783.99f, 0.08f, 0.12f)};
    static const Note left[] = {note_of(783.99f, 0.08f, 0.0f), note_of(523.25f, 0.08f, 0.12f)};
    static const Note gone[] = {note_of(392.0f, 0.09f, 0.0f)};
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

} // namespace sevo_app::call::media
