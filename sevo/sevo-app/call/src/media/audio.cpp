// The audio device threads' common ground: the process-wide settings, the
// start hand-shake, the device choice, resampling, and the outputs (a call
// output with its speaker queue, the tones and the speaker test).
#include "audio_sound.hpp"

#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "sevo_app/call/device_choice.hpp"
#include "sevo_app/call/tones.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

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

void warn(std::string_view text) {
    SEVO_WARN("sevo_app::call::media", std::string(text));
}

SampleBlock resample(const SampleBlock& in, std::uint32_t from, std::uint32_t to) {
    if (in.empty() || from == 0 || to == 0)
        return {};
    if (from == to)
        return in;
    const double ratio = double(to) / double(from);
    const auto n = std::size_t(std::llround(ratio * double(in.size())));
    const std::size_t last = in.size() - 1;
    SampleBlock out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i) / ratio;
        const auto j = std::min(std::size_t(x), last);
        const double f = x - double(j);
        const std::size_t k = std::min(j + 1, last);
        const double v = (1.0 - f) * in[j] + f * in[k];
        out[i] = std::int16_t(std::clamp(std::trunc(v), -32768.0, 32767.0));
    }
    return out;
}

std::string stream_failure(std::string_view what, std::string_view server_text) {
    return std::string(what) + ": " + std::string(server_text);
}

void wait_for_stop(StopChannel& stop) {
    while (stop.recv()) {
    }
}

core_base::Result<KeepAlive, std::string> start_sound(SoundBody body) {
    auto replies = core_base::Channel<std::optional<std::string>>::unbounded();
    auto stop = core_base::Channel<bool>::unbounded();
    try {
        // A thread of its own, not `spawn`'s: its replier goes with it alone.
        std::thread([body = std::move(body), reply = Replier(replies), stop]() mutable {
            core_base::thread::set_current_name("sevo-sound");
            (void)core_base::thread::last_resort([&] { body(reply, stop); });
        }).detach();
    } catch (const std::system_error& e) {
        stop->close();
        return core_base::err(std::string(e.what()));
    }
    auto reply = replies->recv();
    if (!reply) {
        stop->close();
        return core_base::err(std::string("zvuk: vlákno skončilo"));
    }
    if (*reply) {
        stop->close();
        return core_base::err(std::move(**reply));
    }
    return KeepAlive(stop);
}

namespace {

// The device named `name` among `devices`, byte for byte.
const capture::SoundDevice* named(const std::vector<capture::SoundDevice>& devices, const std::string& name) {
    for (const auto& d : devices)
        if (d.name == name)
            return &d;
    return nullptr;
}

} // namespace

SpeakerPick speaker_device() {
    const auto choice = ui::devices::DeviceChoice::load();
    auto list = capture::sound_device_list();
    if (!list)
        return {};
    auto pick = [](SpeakerPick::How how, const capture::SoundDevice& d) {
        return SpeakerPick{how, d.id, d.name, d.format.rate, d.format.channels};
    };
    if (choice.speaker)
        if (const auto* d = named(list->outputs, *choice.speaker))
            return pick(SpeakerPick::How::Saved, *d);
    if (list->default_output)
        return pick(SpeakerPick::How::Default, list->outputs[*list->default_output]);
    return {};
}

std::optional<capture::SoundDevice> mic_device(bool any_input) {
    const auto choice = ui::devices::DeviceChoice::load();
    auto list = capture::sound_device_list();
    if (!list)
        return std::nullopt;
    if (choice.mic)
        if (const auto* d = named(list->inputs, *choice.mic))
            return *d;
    if (list->default_input)
        return list->inputs[*list->default_input];
    // Asked for when the call's microphone went away or there was none: a
    // call left mute for want of a default input would hear nobody while a
    // microphone is plugged in.
    if (any_input && !list->inputs.empty())
        return list->inputs.front();
    return std::nullopt;
}

void hold_output(Replier& reply, StopChannel& stop, const SpeakerPick& pick, capture::PlayCallback fill) {
    auto stream = capture::play(pick.id, {pick.rate, pick.channels}, std::move(fill),
                                [](std::string_view text) { warn(stream_failure("výstup", text)); });
    if (!stream) {
        reply.fail("výstup: " + stream.error());
        return;
    }
    reply.ok();
    wait_for_stop(stop);
    (*stream)->stop();
}

// ---- the call output ----

void SpeakerQueue::push(const SampleBlock& block) {
    const auto converted = resample(block, 48000, rate_);
    std::lock_guard lock(mu_);
    // More than half a second behind: what waits is too late to be worth it.
    if (samples_.size() > rate_ / 2)
        samples_.clear();
    samples_.insert(samples_.end(), converted.begin(), converted.end());
}

void SpeakerQueue::fill(std::span<float> samples, std::uint16_t channels) {
    const std::size_t step = channels ? channels : 1;
    std::lock_guard lock(mu_);
    for (std::size_t i = 0; i < samples.size(); i += step) {
        float v = 0.0f;
        if (!samples_.empty()) {
            v = float(samples_.front()) / 32767.0f;
            samples_.pop_front();
        }
        std::fill(samples.begin() + std::ptrdiff_t(i), samples.begin() + std::ptrdiff_t(std::min(i + step, samples.size())),
                  v);
    }
}

std::size_t SpeakerQueue::size() const {
    std::lock_guard lock(mu_);
    return samples_.size();
}

core_base::Result<std::pair<std::shared_ptr<Blocks>, KeepAlive>, std::string> start_call_output() {
    auto blocks = Blocks::bounded(SPEAKER_BLOCK_CAPACITY);
    auto started = start_sound([blocks](Replier& reply, std::shared_ptr<StopChannel> stop) {
        const auto pick = speaker_device();
        if (pick.how == SpeakerPick::How::None) {
            blocks->close();
            reply.fail("není žádný výstup");
            return;
        }
        auto queue = std::make_shared<SpeakerQueue>(pick.rate);
        try {
            core_base::thread::spawn("sevo-speaker", [blocks, queue] {
                while (auto block = blocks->recv())
                    queue->push(*block);
            }).detach();
        } catch (const std::system_error& e) {
            blocks->close();
            reply.fail(e.what());
            return;
        }
        hold_output(reply, *stop, pick,
                    [queue](std::span<float> out, std::uint16_t channels) { queue->fill(out, channels); });
        // The speaker queue ends with the channel, whoever was sending.
        blocks->close();
    });
    if (!started) {
        blocks->close();
        return std::move(started).take_err();
    }
    return std::pair{std::move(blocks), std::move(*started)};
}

// ---- tones and the speaker test ----

namespace {

// A stream's own frame count from its start, so every sound begins at its
// beginning; the rate is the speaker's.
template <class Sample> capture::PlayCallback frames_of(std::uint32_t rate, Sample sample) {
    return [rate, sample, n = std::uint64_t(0)](std::span<float> out, std::uint16_t channels) mutable {
        const std::size_t step = channels ? channels : 1;
        for (std::size_t i = 0; i < out.size(); i += step) {
            const float v = sample(n++, rate);
            std::fill(out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(std::min(i + step, out.size())), v);
        }
    };
}

core_base::Result<KeepAlive, std::string> start_sound_with(std::function<capture::PlayCallback(std::uint32_t)> make) {
    return start_sound([make = std::move(make)](Replier& reply, std::shared_ptr<StopChannel> stop) {
        const auto pick = speaker_device();
        if (pick.how == SpeakerPick::How::None) {
            reply.fail("není žádný výstup");
            return;
        }
        hold_output(reply, *stop, pick, make(pick.rate));
    });
}

} // namespace

core_base::Result<KeepAlive, std::string> start_sound_thread(ToneKind kind) {
    return start_sound_with([kind](std::uint32_t rate) {
        return frames_of(rate, [kind](std::uint64_t n, std::uint32_t r) { return tone_frame(kind, n, r); });
    });
}

core_base::Result<KeepAlive, std::string> start_sound_test() {
    return start_sound_with([](std::uint32_t rate) { return frames_of(rate, &chime_frame); });
}

void tone_thread(ToneKind kind) {
    auto tone = start_sound_thread(kind);
    if (!tone)
        return;
    // One loop of the repeating sounds, or the sound's length, and a tenth
    // of a second for the device to play out what it holds.
    const float hold = kind == 0 ? 3.1f : kind == 1 ? 5.1f : kind == 2 || kind == 3 ? 0.7f : 0.8f;
    std::this_thread::sleep_for(std::chrono::duration<float>(hold));
}

} // namespace sevo_app::call::media
