#pragma once
// Sound streams on the user's sound server: the devices with their formats
// and the server's defaults, a recording stream that hands over what a
// source captures and a playback stream that asks for what a sink plays.
// Both callbacks run on the stream's own real-time thread and must not wait.
#include "core_base/result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

struct SoundFormat {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
};

struct SoundDevice {
    std::string id;   // the server's own name, what a stream opens
    std::string name; // what the user sees and the device choice keeps
    SoundFormat format;
};

// The one enumeration: sources that record (sinks' monitors left out), then
// sinks, each in the server's order; the defaults when the server names
// devices it lists. Names carry no control characters.
struct SoundDeviceList {
    std::vector<SoundDevice> inputs;
    std::vector<SoundDevice> outputs;
    std::optional<std::size_t> default_input;  // index into inputs
    std::optional<std::size_t> default_output; // index into outputs
};

// Asks the user's sound server (never starting one), within two seconds;
// the error says why there is no list.
core_base::Result<SoundDeviceList, std::string> sound_device_list();

// A device name as it may be shown and saved: control characters dropped.
std::string printable_name(std::string_view name);

// Interleaved 32-bit float frames of `channels` samples each.
using RecordCallback = std::function<void(std::span<const float> samples, std::uint16_t channels)>;
using PlayCallback = std::function<void(std::span<float> samples, std::uint16_t channels)>;
// The stream failed or its device went away; no data callback follows.
using StreamErrorCallback = std::function<void(std::string_view text)>;

// A running stream; it stops when destroyed, after which no callback runs.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual void stop() = 0;
};

// Opens and starts a stream on the device `id` in its format; the error is
// the server's own text.
core_base::Result<std::unique_ptr<SoundStream>, std::string>
record(const std::string& id, SoundFormat format, RecordCallback on_data, StreamErrorCallback on_error);
core_base::Result<std::unique_ptr<SoundStream>, std::string>
play(const std::string& id, SoundFormat format, PlayCallback on_data, StreamErrorCallback on_error);

// For measuring the way sound takes through the process: sees what every
// stream carries, on the stream's thread right after its data callback (a
// recording's samples as they came, a playback's as they were filled). It
// must not wait either. One at a time; nullptr removes it.
struct StreamData {
    const std::string& id; // the device the stream runs on
    bool recording;
    std::span<const float> samples;
    std::uint16_t channels;
};
using StreamWatch = void (*)(const StreamData& data);
void watch_streams(StreamWatch watch);

} // namespace capture
