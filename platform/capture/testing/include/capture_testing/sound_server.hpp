#pragma once
// For tests: a real PulseAudio sound server holding the devices a script
// loads, on a socket in a runtime folder of its own, with a private home, so
// nothing of the machine's sound setup is read or touched. While it lives,
// the process's PULSE_SERVER, HOME and XDG_RUNTIME_DIR point at it; pactl,
// PulseAudio's own client, answers for what the server holds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace capture_testing {

class SoundServer {
public:
    // `script`: lines of the server's command language ("load-module …").
    explicit SoundServer(const std::string& script);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether it was started and answers.
    bool up();
    // Whether pulseaudio and pactl are installed.
    static bool available();
    // What `pactl <args>` prints, and whether it succeeded.
    static std::pair<std::string, bool> pactl(const std::string& args);
    // Unloads the module whose arguments name `device` ("source_name=…" or
    // "sink_name=…"), as an unplugged device goes; false when none does.
    static bool unplug(const std::string& device);

private:
    void set_env(const char* name, const std::string& value);
    std::filesystem::path dir_; // removed at the end
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
    pid_t pid_ = -1;
};

// What PulseAudio's own recorder `parec` records of `source` (a sink's
// monitor, "name.monitor", hears what the sink plays) for about `seconds`,
// as 48 kHz mono 16-bit samples. `hearing`, when given, is called once the
// first samples have come: the recording runs from then on.
std::vector<std::int16_t> parec(const std::string& source, double seconds,
                                const std::function<void()>& hearing = {});

// The strongest frequency (Hz, to 2 Hz) of mono samples at `rate` between
// 100 and 4000 Hz, and its share of the signal's power.
struct Peak {
    double hz = 0;
    double share = 0;
};
Peak peak_frequency(std::span<const std::int16_t> samples, std::uint32_t rate);

// The root mean square of the samples, full scale 1.
double loudness(std::span<const std::int16_t> samples);

} // namespace capture_testing
