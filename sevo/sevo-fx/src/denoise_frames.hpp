#pragma once
// The noise suppressor behind Denoiser: one stream's state, fed one 10 ms
// frame at a time.
#include <array>
#include <cstddef>
#include <memory>

namespace webrtc {
class AudioProcessing;
}

namespace sevo_fx::denoise::detail {

// Samples of one frame: 10 ms at 48 kHz.
constexpr std::size_t FRAME = 480;

class Suppressor {
public:
    Suppressor();
    ~Suppressor();
    Suppressor(const Suppressor&) = delete;
    Suppressor& operator=(const Suppressor&) = delete;
    // One frame of mono 48 kHz samples on the 16-bit scale (−32768 to
    // 32767) in, the same number of suppressed ones out.
    void process(const float* in, float* out);

private:
    std::unique_ptr<webrtc::AudioProcessing> apm_;
    std::array<float, FRAME> buffer_{};
};

} // namespace sevo_fx::denoise::detail
