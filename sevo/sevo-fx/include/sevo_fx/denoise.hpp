#pragma once
// Noise suppression for 48 kHz mono speech.
#include <cstdint>
#include <memory>
#include <span>

namespace sevo_fx::denoise {

class Denoiser {
public:
    Denoiser();
    ~Denoiser();
    Denoiser(Denoiser&&) noexcept;
    Denoiser& operator=(Denoiser&&) noexcept;
    // Replaces the block's samples by as many suppressed ones; the output
    // lags the input by the suppressor's framing, zeros at the very start.
    void clean(std::span<std::int16_t> block);

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace sevo_fx::denoise
