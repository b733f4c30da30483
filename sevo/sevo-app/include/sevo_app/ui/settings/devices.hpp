#pragma once
// The devices the settings page offers for calls: what this machine's sound
// server and cameras are called. A saved choice is matched by these names.
#include <optional>
#include <string>
#include <vector>

namespace gui {
template <class T> class Context;
}

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::settings {

struct DeviceLists {
    std::vector<std::string> microphones; // devices that record, in the sound server's order
    std::vector<std::string> speakers;    // devices that play
    std::vector<std::string> cameras;     // empty when none can be found
    std::optional<std::string> default_input, default_output; // as the system names them
    bool operator==(const DeviceLists&) const = default;
};

// Asks the sound server and the cameras; never fails: what cannot be read
// is left out. Waits on the devices, so it runs off the UI thread.
DeviceLists list_devices();

// Lists the devices on a background thread; the lists then replace the
// entity's whole and the window draws again, unless a listing started later
// has answered first. For the settings page's device section when it opens.
void spawn_load(Sevo& s, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::settings
