/*
 * Keeps one process-wide ring name behind a mutex: set_ring stores only "stable" or "preview" and
 * ignores anything else, and ring returns a copy, empty until one is stored.
 */
#include "sevo_app/release.hpp"

#include <mutex>

namespace sevo_app::release {

namespace {

std::mutex& ring_lock() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& ring_kept() {
    static std::optional<std::string> kept;
    return kept;
}

} // namespace

void set_ring(std::string_view ring) {
    if (ring != "stable" && ring != "preview")
        return;
    std::lock_guard lock(ring_lock());
    ring_kept() = std::string(ring);
}

std::optional<std::string> ring() {
    std::lock_guard lock(ring_lock());
    return ring_kept();
}

} // namespace sevo_app::release
