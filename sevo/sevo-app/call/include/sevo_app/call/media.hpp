#pragma once
// The call's media threads and what they share: microphone, speakers, tones,
// camera, the voice and picture encoders, and the decoding of what peers send.
#include "core_base/channel.hpp"
#include "core_base/result.hpp"
#include "sevo_app/call/call.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rtc {
class RemoteTrack;
}

namespace sevo_app::call::media {

// 48 kHz mono, normally 960 samples (20 ms) wherever it crosses threads.
using SampleBlock = std::vector<std::int16_t>;
using ToneKind = std::uint8_t; // 0 ring, 1 calling, 2 joined, 3 left, 4 leave

// Process-wide device settings: a thread reopens its device when a counter
// differs from the value it started with.
extern std::atomic<std::uint64_t> MIC_GENERATION;
extern std::atomic<std::uint64_t> SPEAKER_GENERATION;
extern std::atomic<std::uint64_t> CAMERA_GENERATION;
// 255 not yet read from the device choice, 1 on, 0 off.
extern std::atomic<std::uint8_t> NOISE_SUPPRESSION;
// The background effect code 0–5, 255 not yet read.
extern std::atomic<std::uint8_t> EFFECT_CODE;

// Keeps an audio thread running; dropping it stops the thread.
class KeepAlive {
public:
    KeepAlive() = default;
    explicit KeepAlive(std::shared_ptr<core_base::Channel<bool>> stop) : stop_(std::move(stop)) {}
    KeepAlive(KeepAlive&&) noexcept = default;
    KeepAlive& operator=(KeepAlive&& other) noexcept;
    ~KeepAlive();

private:
    std::shared_ptr<core_base::Channel<bool>> stop_;
};

using Blocks = core_base::Channel<SampleBlock>;

// The chosen microphone in 20 ms blocks (at most 8 waiting). A device that
// goes away while it runs leaves the blocks open and silent; `lost`, when
// given, is set then. `any_input` takes the first microphone there is when
// neither the saved one nor a default is found.
core_base::Result<std::pair<std::shared_ptr<Blocks>, KeepAlive>, std::string>
start_mic(std::shared_ptr<std::atomic<bool>> lost = nullptr, bool any_input = false);
// The name of the microphone `start_mic` opens now; empty when none.
std::string mic_name(bool any_input = false);
// A microphone as a sentence names it: "mikrofon" and its name, or the name
// alone when it says "mikrofon" itself ("Mikrofon A").
std::string named_mic(const std::string& name);
// One call output on the chosen speaker (at most 16 blocks waiting).
core_base::Result<std::pair<std::shared_ptr<Blocks>, KeepAlive>, std::string> start_call_output();
// A tone on the chosen speaker; Ring repeats until the handle goes.
core_base::Result<KeepAlive, std::string> start_sound_thread(ToneKind kind);
// The device settings' test chime.
core_base::Result<KeepAlive, std::string> start_sound_test();

// Linear resampling of a block between two rates.
SampleBlock resample(const SampleBlock& in, std::uint32_t from, std::uint32_t to);

// An I420 picture: Y, then U and V at ceil(w/2) × ceil(h/2).
struct I420 {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The open camera; dropping it stops the camera thread. The thread is
// detached: the view thread that drops the handle does not wait while the
// device closes (a driver may take a frame's time or more); the thread sees
// the stop at its next frame and ends by itself, before the program does.
class CameraHandle {
public:
    CameraHandle() = default;
    CameraHandle(std::shared_ptr<core_base::Channel<I420>> frames, std::shared_ptr<std::atomic<bool>> stop);
    CameraHandle(CameraHandle&&) noexcept = default;
    CameraHandle& operator=(CameraHandle&& other) noexcept;
    ~CameraHandle();
    core_base::Channel<I420>& frames() { return *frames_; }

private:
    std::shared_ptr<core_base::Channel<I420>> frames_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

// The chosen camera, frames fitted into 1280 × 720 with the background
// effect applied; an error text when it does not open within 5 s.
core_base::Result<CameraHandle, std::string> start_camera();

// BT.601 limited range to opaque BGRA, mirrored when asked; the local peer's
// picture.
event::Frame i420_to_bgra(const I420& frame, bool mirror);

// Writes one encoded frame to the call's local track; false once writing fails.
using SampleSink = std::function<bool(std::span<const std::uint8_t>, std::chrono::microseconds)>;

using Flag = std::shared_ptr<std::atomic<bool>>;

// "sevo-voice": microphone → noise suppression → level → Opus → `audio`.
void opus_thread(EventSender events, Flag call_over, Flag mic_off, SampleSink audio);

struct VideoArgs {
    Flag call_over;
    Flag sharing;
    Flag camera_off;
    EventSender events;
    std::shared_ptr<std::atomic<std::uint32_t>> target_bitrate;
    Flag keyframe_wanted;
    SampleSink video;
};
// "sevo-picture": camera → (halved when the rate is low) → preview → H.264.
void video_thread(VideoArgs args);

// A peer's voice, decoded and played on a call output of its own, with its
// level reported; returns when the track ends.
void decode_voice(std::shared_ptr<rtc::RemoteTrack> track, EventSender events, std::uint64_t peer);
// A peer's camera, reassembled, decoded and reported as pictures; asks for
// key frames when packets go missing; returns when the track ends.
void decode_video(std::shared_ptr<rtc::RemoteTrack> track, EventSender events, std::uint64_t peer);

// Warnings of the media threads (target sevo_app::call::media).
void warn(std::string_view text);

// The speaker the output threads open: the saved one when an output of that
// name exists, else the sound server's default output.
struct SpeakerPick {
    enum class How : std::uint8_t { Saved, Default, None };
    How how = How::None;
    std::string id;   // the sound server's name of the device
    std::string name; // its name as the user sees it
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
};
SpeakerPick speaker_device();

inline constexpr std::size_t MIC_BLOCK_CAPACITY = 8;
inline constexpr std::size_t SPEAKER_BLOCK_CAPACITY = 16;
inline constexpr std::size_t kBlockSamples = 960; // 20 ms at 48 kHz

// The microphone's data path, on the device's real-time thread: interleaved
// float frames at the device rate, mixed to mono, become 960-sample 48 kHz
// blocks offered to `out` without waiting (dropped when it is full).
class MicBlocks {
public:
    MicBlocks(std::shared_ptr<Blocks> out, std::uint32_t rate);
    void feed(std::span<const float> samples, std::uint16_t channels);

private:
    std::shared_ptr<Blocks> out_;
    std::uint32_t rate_;
    std::size_t device_block_;
    SampleBlock pending_;    // at the device rate
    SampleBlock resampled_;  // at 48 kHz, less than a block left between feeds
};

// One call output's queue at the speaker's rate: filled by "sevo-speaker",
// drained by the playback callback, never more than half a second behind.
class SpeakerQueue {
public:
    explicit SpeakerQueue(std::uint32_t rate) : rate_(rate) {}
    // A 48 kHz block, converted to the speaker's rate.
    void push(const SampleBlock& block);
    // Each frame of `channels` samples gets the next sample, silence once
    // the queue is empty.
    void fill(std::span<float> samples, std::uint16_t channels);
    std::size_t size() const;

private:
    std::uint32_t rate_;
    mutable std::mutex mu_;
    std::deque<std::int16_t> samples_;
};

// Plays the tone once for its length, then stops it; errors go unheard.
void tone_thread(ToneKind kind);

} // namespace sevo_app::call::media
