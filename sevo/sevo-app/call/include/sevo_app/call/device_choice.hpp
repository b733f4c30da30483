#pragma once
// The device choice for calls, one per machine ("devices.txt"): the named
// microphone, speaker and camera, noise suppression and the background effect.
#include "sevo_fx/background.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::ui::devices {

using Effect = sevo_fx::background::Effect;

struct DeviceChoice {
    std::optional<std::string> mic;
    std::optional<std::string> speaker;
    std::optional<std::string> camera;
    bool noise_off = false;
    Effect background;

    // From "devices.txt" in the app's folder; the defaults on any problem.
    static DeviceChoice load();
    static DeviceChoice parse(std::string_view text);
    std::string text() const;
    // Writes "devices.txt" whole; failures are dropped.
    void save() const;
    friend bool operator==(const DeviceChoice&, const DeviceChoice&) = default;
};

std::filesystem::path device_file();

} // namespace sevo_app::ui::devices
