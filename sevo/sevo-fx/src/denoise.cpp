// Noise suppression: blocks of any length cut into the 10 ms frames that
// webrtc-audio-processing's suppressor works on.
#include "sevo_fx/denoise.hpp"

#include "denoise_frames.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sevo_fx::denoise {

struct Denoiser::State {
    detail::Suppressor suppressor;
    // Input not yet processed: fewer than a frame between calls.
    std::vector<float> pending;
    // Processed samples not yet handed back, oldest first from `ready_at`.
    std::vector<std::int16_t> ready;
    std::size_t ready_at = 0;

    State() { pending.reserve(2 * detail::FRAME); }
};

Denoiser::Denoiser() : state_(std::make_unique<State>()) {}
Denoiser::~Denoiser() = default;
Denoiser::Denoiser(Denoiser&&) noexcept = default;
Denoiser& Denoiser::operator=(Denoiser&&) noexcept = default;

void Denoiser::clean(std::span<std::int16_t> block) {
    if (block.empty())
        return;
    State& s = *state_;
    const std::size_t queued = s.pending.size();
    s.pending.resize(queued + block.size());
    std::copy(block.begin(), block.end(), s.pending.begin() + std::ptrdiff_t(queued));
    // Drop what has been handed back already, so the queue stays short.
    if (s.ready_at > 0) {
        s.ready.erase(s.ready.begin(), s.ready.begin() + std::ptrdiff_t(s.ready_at));
        s.ready_at = 0;
    }
    std::array<float, detail::FRAME> out{};
    std::size_t done = 0;
    while (s.pending.size() - done >= detail::FRAME) {
        s.suppressor.process(s.pending.data() + done, out.data());
        const std::size_t at = s.ready.size();
        s.ready.resize(at + detail::FRAME);
        for (std::size_t i = 0; i < detail::FRAME; ++i)
            s.ready[at + i] = std::int16_t(std::min(std::max(out[i], -32768.0f), 32767.0f));
        done += detail::FRAME;
    }
    s.pending.erase(s.pending.begin(), s.pending.begin() + std::ptrdiff_t(done));

    // Zeros only while nothing processed is waiting: at the stream's start
    // and when a short block left the suppressor a frame behind.
    const std::size_t n = block.size();
    const std::size_t k = std::min(s.ready.size() - s.ready_at, n);
    std::fill(block.begin(), block.begin() + std::ptrdiff_t(n - k), std::int16_t(0));
    std::copy_n(s.ready.begin() + std::ptrdiff_t(s.ready_at), k, block.begin() + std::ptrdiff_t(n - k));
    s.ready_at += k;
}

} // namespace sevo_fx::denoise
