#include "sevo_fx/denoise.hpp"

namespace sevo_fx::denoise {

// Placeholder until the suppressor is built in: samples pass unchanged.
struct Denoiser::State {};

Denoiser::Denoiser() : state_(std::make_unique<State>()) {}
Denoiser::~Denoiser() = default;
Denoiser::Denoiser(Denoiser&&) noexcept = default;
Denoiser& Denoiser::operator=(Denoiser&&) noexcept = default;
void Denoiser::clean(std::span<std::int16_t>) {}

} // namespace sevo_fx::denoise
