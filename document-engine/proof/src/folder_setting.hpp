#pragma once
#include "core_base/env.hpp"
// What the dictionary search and the dictionary cache share: a folder that
// the host may set for the whole process (else the environment decides), and
// the environment's variables.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace scribola_proof {

class FolderSetting {
public:
    std::optional<std::filesystem::path> get() const {
        std::shared_lock lock(lock_);
        return folder_;
    }
    void set(std::optional<std::filesystem::path> folder) {
        std::unique_lock lock(lock_);
        folder_ = std::move(folder);
    }

private:
    mutable std::shared_mutex lock_;
    std::optional<std::filesystem::path> folder_;
};

// A variable of the environment, or nothing when it is unset or empty.
inline std::optional<std::string> env(const char* name) {
    auto v = core_base::env::get(name);
    if (!v || v->empty())
        return std::nullopt;
    return v;
}

} // namespace scribola_proof
