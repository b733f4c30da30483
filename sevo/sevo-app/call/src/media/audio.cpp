#include "sevo_app/call/media.hpp"

#include "core_telemetry/log.hpp"

// Placeholders until the sound devices are built in.
namespace sevo_app::call::media {

std::atomic<std::uint64_t> MIC_GENERATION{0};
std::atomic<std::uint64_t> SPEAKER_GENERATION{0};
std::atomic<std::uint64_t> CAMERA_GENERATION{0};
std::atomic<std::uint8_t> NOISE_SUPPRESSION{255};
std::atomic<std::uint8_t> EFFECT_CODE{255};

KeepAlive& KeepAlive::operator=(KeepAlive&& other) noexcept {
    if (this != &other) {
        if (stop_)
            stop_->close();
        stop_ = std::move(other.stop_);
    }
    return *this;
}

KeepAlive::~KeepAlive() {
    if (stop_)
        stop_->close();
}

core_base::Result<std::pair<std::shared_ptr<Blocks>, KeepAlive>, std::string> start_mic() {
    return core_base::err(std::string("není žádný mikrofon"));
}
core_base::Result<std::pair<std::shared_ptr<Blocks>, KeepAlive>, std::string> start_call_output() {
    return core_base::err(std::string("není žádný výstup"));
}
core_base::Result<KeepAlive, std::string> start_sound_thread(ToneKind) {
    return core_base::err(std::string("není žádný výstup"));
}
core_base::Result<KeepAlive, std::string> start_sound_test() {
    return core_base::err(std::string("není žádný výstup"));
}

SampleBlock resample(const SampleBlock& in, std::uint32_t, std::uint32_t) { return in; }

void opus_thread(EventSender, Flag, Flag, SampleSink) {}
void decode_voice(std::shared_ptr<rtc::RemoteTrack>, EventSender, std::uint64_t) {}

void warn(std::string_view text) {
    SEVO_WARN("sevo_app::call::media", std::string(text));
}

} // namespace sevo_app::call::media
