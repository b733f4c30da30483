#pragma once
// For tests: a real PulseAudio sound server holding the devices a script
// loads, on a socket in a runtime folder of its own, with a private home, so
// nothing of the machine's sound setup is read or touched. While it lives,
// the process's PULSE_SERVER, HOME and XDG_RUNTIME_DIR point at it; pactl,
// PulseAudio's own client, answers for what the server holds.
#include <filesystem>
#include <optional>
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

private:
    void set_env(const char* name, const std::string& value);
    std::filesystem::path dir_; // removed at the end
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
    pid_t pid_ = -1;
};

} // namespace capture_testing
