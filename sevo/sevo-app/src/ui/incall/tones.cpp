// Every sound is a sum of sines with an exponential decay, in single
// precision throughout, so the same sample comes out on every machine.
#include "sevo_app/ui/incall/tones.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sevo_app::call::media {

namespace {

constexpr float kTwoPi = 6.2831855f;

float note(float t, float f, float a, float t0) {
    if (t < t0)
        return 0.0f;
    const float d = t - t0;
    return a * std::exp(-4.0f * d) * std::sin(kTwoPi * f * d);
}

} // namespace

float tone_sample(ToneKind kind, float t) {
    switch (kind) {
    case 0:
        if (t < 0)
            return 0.0f;
        return note(t, 523.25f, 0.1f, 0.0f) + note(t, 659.25f, 0.1f, 0.18f) +
               note(t, 783.99f, 0.1f, 0.36f);
    case 1:
        if (t < 0 || t >= 1.0f)
            return 0.0f;
        return 0.05f * std::sin(kTwoPi * 425.0f * t) * std::min(40.0f * t, 1.0f) *
               std::min(40.0f * (1.0f - t), 1.0f);
    case 2:
        if (t < 0)
            return 0.0f;
        return note(t, 523.25f, 0.08f, 0.0f) + note(t, 783.99f, 0.08f, 0.12f);
    case 4:
        if (t < 0)
            return 0.0f;
        return note(t, 392.0f, 0.09f, 0.0f);
    default:
        if (t < 0)
            return 0.0f;
        return note(t, 783.99f, 0.08f, 0.0f) + note(t, 523.25f, 0.08f, 0.12f);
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
