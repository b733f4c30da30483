#pragma once
// The machine's sound and video devices, each named as the user knows it:
// the sound server's description of a device, a camera's card name.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace capture {

struct SoundDevices {
    // The sound server's sources that record (its monitors of outputs left
    // out), then its sinks, each in the server's order.
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    // The server's default source and sink, when it names ones it lists.
    std::optional<std::string> default_input;
    std::optional<std::string> default_output;
};

// Asks the user's sound server (never starting one); a server that cannot be
// reached, or does not answer within two seconds, gives empty lists.
SoundDevices sound_devices();

// The video capture devices among the "video*" nodes of `folder`, in the
// order of their numbers, named by their cards. Nodes that cannot be opened,
// are not character devices or do not capture video are left out.
std::vector<std::string> cameras_in(const std::filesystem::path& folder);
// Those of /dev.
std::vector<std::string> cameras();

} // namespace capture
