// The microphone: the chosen input, or the default one, in 20 ms blocks at
// 48 kHz. The data path runs on the stream's real-time thread and never
// waits: a reader eight blocks behind loses the newest ones.
#include "audio_sound.hpp"

#include "core_base/text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace sevo_app::call::media {

// device_block_ is 20 ms of mono samples at the device's rate, rounded down: 882 at 44100 Hz, 220
// at 11025 Hz.
MicBlocks::MicBlocks(std::shared_ptr<Blocks> out, std::uint32_t rate)
    : out_(std::move(out)), rate_(rate), device_block_(rate / 50) {
    pending_.reserve(1920);
    resampled_.reserve(2 * kBlockSamples);
}

// Samples pass through two buffers: pending_ holds mono at the device's rate, resampled_ the same
// sound at 48 kHz. What does not fill a block stays in each for the next call, so the stream may
// deliver any length. No lock guards them, so calls must not overlap.
void MicBlocks::feed(std::span<const float> samples, std::uint16_t channels) {
    if (device_block_ == 0)
        return; // below 50 Hz there is no 20 ms block to make
    const std::size_t step = channels ? channels : 1;
    for (std::size_t i = 0; i < samples.size(); i += step) {
        const std::size_t end = std::min(i + step, samples.size());
        float sum = 0.0f;
        for (std::size_t k = i; k < end; ++k)
            sum += samples[k];
        // Divided by the samples actually present, so a cut-off last frame is not made quieter.
        // Stereo 0.5 and 0.25 give 0.375, stored as 12287.
        const float mean = std::clamp(sum / float(end - i), -1.0f, 1.0f);
        pending_.push_back(std::int16_t(std::clamp(std::trunc(mean * 32767.0f), -32768.0f, 32767.0f)));
    }
    std::size_t used = 0;
    while (pending_.size() - used >= device_block_) {
        const SampleBlock piece(pending_.begin() + std::ptrdiff_t(used),
                                pending_.begin() + std::ptrdiff_t(used + device_block_));
        used += device_block_;
        const auto converted = resample(piece, rate_, 48000);
        resampled_.insert(resampled_.end(), converted.begin(), converted.end());
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
    // Rates that are no multiple of 50 give pieces of other lengths than
    // 960; the encoder takes only whole frames, so the stream is cut anew.
    std::size_t sent = 0;
    // At 11025 Hz a piece of 220 samples becomes 958, too few for a frame; the second piece makes
    // 1916, of which 960 go out and 956 wait.
    while (resampled_.size() - sent >= kBlockSamples) {
        out_->try_send(SampleBlock(resampled_.begin() + std::ptrdiff_t(sent),
                                   resampled_.begin() + std::ptrdiff_t(sent + kBlockSamples)));
        sent += kBlockSamples;
    }
    resampled_.erase(resampled_.begin(), resampled_.begin() + std::ptrdiff_t(sent));
}

// Returns once the sound thread has replied. A device failing later only sets `lost` and leaves
// the channel open, so the reader must check the flag when blocks stop coming; a closed channel
// means the microphone has ended.
core_base::Result<std::pair<std::shared_ptr<Blocks>, KeepAlive>, std::string>
start_mic(std::shared_ptr<std::atomic<bool>> lost, bool any_input) {
    auto blocks = Blocks::bounded(MIC_BLOCK_CAPACITY);
    auto started = start_sound([blocks, lost, any_input](Replier& reply, std::shared_ptr<StopChannel> stop) {
        const auto device = mic_device(any_input);
        if (!device) {
            blocks->close();
            reply.fail("není žádný mikrofon");
            return;
        }
        auto feed = std::make_shared<MicBlocks>(blocks, device->format.rate);
        auto stream = capture::record(
            device->id, device->format,
            [feed](std::span<const float> samples, std::uint16_t channels) { feed->feed(samples, channels); },
            [lost](std::string_view text) {
                warn(stream_failure("mikrofon", text));
                if (lost)
                    lost->store(true);
            });
        if (!stream) {
            blocks->close();
            reply.fail("mikrofon: " + stream.error());
            return;
        }
        reply.ok();
        wait_for_stop(*stop);
        (*stream)->stop();
        blocks->close();
    });
    if (!started) {
        // start_sound also fails when no thread could be created; the body has then not run, and
        // nothing else would close the channel.
        blocks->close();
        return std::move(started).take_err();
    }
    return std::pair{std::move(blocks), std::move(*started)};
}

// Looks the device up anew instead of asking the open stream, so pass the same any_input as to
// start_mic. Empty when there is no device.
std::string mic_name(bool any_input) {
    const auto device = mic_device(any_input);
    return device ? device->name : std::string();
}

std::string named_mic(const std::string& name) {
    // Compares the first word, or the whole name when it has no space: "Mikrofon USB" stays, "USB
    // Audio" becomes "mikrofon USB Audio".
    const bool says_it = core_base::text::ascii_iequal(std::string_view(name).substr(0, name.find(' ')), "mikrofon");
    return says_it ? name : "mikrofon " + name;
}

} // namespace sevo_app::call::media
