#pragma once
// What the audio device threads share: the start hand-shake of a "sevo-sound"
// thread and the choice of the devices.
#include "capture/sound.hpp"
#include "sevo_app/call/media.hpp"

#include <functional>
#include <optional>
#include <string>

namespace sevo_app::call::media {

using StopChannel = core_base::Channel<bool>;

// The thread's one reply: nothing for success, else the error text. When
// the thread ends without replying, the channel closes unanswered.
class Replier {
public:
    explicit Replier(std::shared_ptr<core_base::Channel<std::optional<std::string>>> channel)
        : channel_(std::move(channel)) {}
    Replier(Replier&&) noexcept = default;
    Replier& operator=(Replier&&) = delete;
    ~Replier() {
        if (channel_)
            channel_->close();
    }
    void ok() { send(std::nullopt); }
    void fail(std::string text) { send(std::move(text)); }

private:
    void send(std::optional<std::string> reply) {
        if (channel_) {
            channel_->try_send(std::move(reply));
            channel_->close();
            channel_.reset();
        }
    }
    std::shared_ptr<core_base::Channel<std::optional<std::string>>> channel_;
};

// Starts a detached "sevo-sound" thread running `body` and waits, without a
// deadline, for its reply. The keep-alive stops it; on failure the stop
// channel is closed so that a thread still alive ends.
using SoundBody = std::function<void(Replier&, std::shared_ptr<StopChannel>)>;
core_base::Result<KeepAlive, std::string> start_sound(SoundBody body);

// Waits until the stop channel closes.
void wait_for_stop(StopChannel& stop);

// Opens `pick` for playback with `fill`, replies, holds it until the stop
// channel closes. Stream errors are warned about (stream_failure).
void hold_output(Replier& reply, StopChannel& stop, const SpeakerPick& pick, capture::PlayCallback fill);

// A running stream's failure as the journal tells it: what stopped
// (`what`, "mikrofon" or "výstup"), then the sound server's own words.
std::string stream_failure(std::string_view what, std::string_view server_text);

// The saved microphone, else the default input; with `any_input` else the
// first input there is. Nothing when none of these is there.
std::optional<capture::SoundDevice> mic_device(bool any_input = false);

} // namespace sevo_app::call::media
