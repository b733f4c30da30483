// webrtc-audio-processing with only its noise suppression switched on.
#include "denoise_frames.hpp"

#include "core_base/panic.hpp"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace sevo_fx::denoise::detail {

namespace {
constexpr int RATE = 48000;
// The processor takes floats in [−1, 1]; a power of two, so the scaling
// either way is exact.
constexpr float SCALE = 32768.0f, UNSCALE = 1.0f / SCALE;
} // namespace

Suppressor::Suppressor() : apm_(webrtc::AudioProcessing::Create()) {
    if (!apm_)
        core_base::panic("the noise suppressor could not be created");
    apm_->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
    apm_->noise_suppression()->Enable(true);
}

Suppressor::~Suppressor() = default;

void Suppressor::process(const float* in, float* out) {
    for (std::size_t i = 0; i < FRAME; ++i)
        buffer_[i] = in[i] * UNSCALE;
    const webrtc::StreamConfig mono(RATE, 1);
    float* channel = buffer_.data();
    if (apm_->ProcessStream(&channel, mono, mono, &channel) != webrtc::AudioProcessing::kNoError) {
        // A frame the processor refuses passes unchanged rather than as a gap.
        for (std::size_t i = 0; i < FRAME; ++i)
            out[i] = in[i];
        return;
    }
    for (std::size_t i = 0; i < FRAME; ++i)
        out[i] = buffer_[i] * SCALE;
}

} // namespace sevo_fx::denoise::detail
