// Every sound is a sum of sines with an exponential decay, in single
// precision throughout, so the same sample comes out on every machine.
#include "sevo_app/call/tones.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sevo_app::call::media {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The sine and cosine of j π/32, j = 0 … 63.
struct Step {
    double sin, cos;
};
std::array<Step, 64> steps_of() {
    std::array<Step, 64> out{};
    for (std::size_t j = 0; j < out.size(); ++j) {
        const double a = double(j) * 3.14159265358979323846 / 32;
        out[j] = {std::sin(a), std::cos(a)};
    }
    return out;
}
// Made as the program starts, so that no call waits on it.
const std::array<Step, 64> kSteps = steps_of();

// The sine of a float phase. The phases here grow by 2π f each second, past
// 120 radians within the first tenth of a second, and beyond that the C
// library's single-precision sine takes its slow exact reduction: three
// quarters of a tone's time went there. Here the phase, counted in steps of
// π/32 in double precision (within 2^-53 of its own size, a few thousand
// steps at most), is split into the nearest whole step a and a remainder r
// within ±π/64, whose sine and cosine short series give far below half a
// float's last place: sin(a + r) = sin a cos r + cos a sin r. The result
// lies within 2e-11 of the true sine: the nearest float to it but for about
// one phase in a hundred and fifty thousand (the library's own
// single-precision sine is a last place off for about one in five hundred).
[[gnu::always_inline]] inline float sine(float phase) {
    constexpr double kPerStep = 10.185916357881301489; // 32/π
    constexpr double kStep = 0.098174770424681038702;  // π/32
    constexpr double kRound = 6755399441055744.0;      // 1.5 × 2^52
    const double steps = double(phase) * kPerStep;
    // The nearest whole step, rounded by the addition; its low bits are the
    // step's own, modulo 64.
    const double rounded = steps + kRound;
    std::uint64_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    const Step& at = kSteps[bits & 63];
    const double r = (steps - (rounded - kRound)) * kStep;
    const double z = r * r;
    const double sin_r = r + r * z * (-1.0 / 6 + z * (1.0 / 120));
    const double cos_r = 1.0 + z * (-0.5 + z * (1.0 / 24));
    return static_cast<float>(at.sin * cos_r + at.cos * sin_r);
}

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
            sum += n[i].scaled * decay * sine(kTwoPi * n[i].f * (t - n[i].t0));
    return sum;
}

// The notes of each sound, made as the program starts.
const Note ring[] = {note_of(523.25f, 0.1f, 0.0f), note_of(659.25f, 0.1f, 0.18f),
                     note_of(783.99f, 0.1f, 0.36f)};
const Note joined[] = {note_of(523.25f, 0.08f, 0.0f), note_of(783.99f, 0.08f, 0.12f)};
const Note left[] = {note_of(783.99f, 0.08f, 0.0f), note_of(523.25f, 0.08f, 0.12f)};
const Note gone[] = {note_of(392.0f, 0.09f, 0.0f)};

} // namespace

float tone_sample(ToneKind kind, float t) {
    switch (kind) {
    case 0: return notes(t, ring, 3);
    case 1:
        if (t < 0 || t >= 1.0f)
            return 0.0f;
        return 0.05f * sine(kTwoPi * 425.0f * t) * std::min(40.0f * t, 1.0f) *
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
            sum += sine(kTwoPi * note.f * tau) * 0.14f * std::exp(-3.5f * tau) * std::min(200.0f * tau, 1.0f);
    }
    return sum;
}

} // namespace sevo_app::call::media
