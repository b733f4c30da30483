#pragma once
#include "core_base/env.hpp"
// The real speech program behind one of the test's own, first on PATH: the
// test's program notes its pid and has the real one write each sentence's
// sound to a WAV file, so that reading aloud plays nothing and can be watched
// as it runs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace speech_support {

class RecordedSpeech {
public:
    explicit RecordedSpeech(std::filesystem::path dir) : dir_(std::move(dir)) {
        namespace fs = std::filesystem;
        const char* path = std::getenv("PATH");
        if (path)
            old_path_ = path;
        const std::string real = find_real();
        fs::create_directories(dir_ / "bin");
        const fs::path script = dir_ / "bin" / "espeak-ng";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\n"
                << "case \" $* \" in\n"
                << "*\" --stdin \"*) echo $$ > '" << (dir_ / "pid").string() << "'; exec '" << real
                << "' \"$@\" -w '" << wav().string() << "';;\n"
                << "esac\n"
                << "exec '" << real << "' \"$@\"\n";
        }
        fs::permissions(script, fs::perms::owner_all);
        core_base::env::set("PATH", ((dir_ / "bin").string() + (old_path_ ? ":" + *old_path_ : "")).c_str());
    }
    ~RecordedSpeech() {
        if (old_path_)
            core_base::env::set("PATH", old_path_->c_str());
        else
            core_base::env::unset("PATH");
    }
    RecordedSpeech(const RecordedSpeech&) = delete;
    RecordedSpeech& operator=(const RecordedSpeech&) = delete;

    // Where the sentences' sound goes.
    std::filesystem::path wav() const { return dir_ / "sentence.wav"; }
    // The pid of the last speech program started, 0 before the first.
    int last_pid() const {
        std::ifstream in(dir_ / "pid");
        int pid = 0;
        in >> pid;
        return in ? pid : 0;
    }

private:
    // The speech program PATH names before this one goes in front.
    std::string find_real() const {
        std::stringstream dirs(old_path_.value_or("/usr/bin"));
        for (std::string d; std::getline(dirs, d, ':');) {
            const std::string candidate = (d.empty() ? std::string(".") : d) + "/espeak-ng";
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return "/usr/bin/espeak-ng";
    }

    std::filesystem::path dir_;
    std::optional<std::string> old_path_;
};

} // namespace speech_support
