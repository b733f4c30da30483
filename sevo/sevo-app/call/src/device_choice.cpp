/*
 * Keeps the chosen devices, noise setting and background in devices.txt as key=value lines. load()
 * reads the file through parse() and save() replaces it with what text() gives, so both sides must
 * agree on the keys and on the word "off". A file that cannot be opened or read yields a default
 * choice.
 */
#include "sevo_app/call/device_choice.hpp"

#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "soubory/place.hpp"

#include <fstream>
#include <sstream>

namespace sevo_app::ui::devices {

namespace fs = std::filesystem;

DeviceChoice DeviceChoice::parse(std::string_view text) {
    DeviceChoice c;
    auto kv = core_base::text::key_values(text);
    // An empty value counts as no choice: text() writes "mic=" for an unset microphone, and that
    // must come back as nullopt rather than as a device with an empty name.
    auto name = [&](const char* key) -> std::optional<std::string> {
        auto it = kv.find(key);
        if (it == kv.end() || it->second.empty())
            return std::nullopt;
        return it->second;
    };
    c.mic = name("mic");
    c.speaker = name("speaker");
    c.camera = name("camera");
    // Without the key the member's default stands; with it, anything but exactly "off" leaves
    // suppression on.
    if (auto it = kv.find("noise"); it != kv.end())
        c.noise_off = it->second == "off";
    if (auto it = kv.find("background"); it != kv.end())
        c.background = Effect::from_key(it->second);
    return c;
}

fs::path device_file() {
    return soubory::place::dir() / "devices.txt";
}

DeviceChoice DeviceChoice::load() {
    std::ifstream in(device_file(), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        return {};
    return parse(s.str());
}

std::string DeviceChoice::text() const {
    return "mic=" + mic.value_or("") + "\nspeaker=" + speaker.value_or("") +
           "\ncamera=" + camera.value_or("") + "\nnoise=" + (noise_off ? "off" : "auto") +
           "\nbackground=" + background.key() + "\n";
}

// Written whole and renamed into place, like the window files; a file that
// cannot be written is passed over in silence, as they are.
void DeviceChoice::save() const {
    (void)core_base::files::replace(device_file(), text());
}

} // namespace sevo_app::ui::devices
