#pragma once
// The machine's audio and video devices as the settings' device section
// and the call's device views list them.
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::settings {

// replaced at merge: the device listing's own record takes this place.
struct DeviceLists {
    std::vector<std::string> microphones, speakers, cameras;
    std::optional<std::string> default_input, default_output;
    friend bool operator==(const DeviceLists&, const DeviceLists&) = default;
};

// replaced at merge: lists the devices off the UI thread; never fails.
DeviceLists list_devices();

} // namespace sevo_app::ui::settings
