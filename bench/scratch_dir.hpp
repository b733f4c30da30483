#pragma once
// A private folder of one benchmark run under the system's temporary
// folder, removed with everything in it at the end.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

struct ScratchDir {
    std::filesystem::path dir;
    explicit ScratchDir(const std::string& prefix)
        : dir(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};
