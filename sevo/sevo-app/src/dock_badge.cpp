/*
 * Passes a count to the launcher entry and, as a short label, to an optional sink that other code
 * installs. The sink is shared state guarded by badge_mu.
 */
#include "sevo_app/macos.hpp"

#include <notify/launcher.hpp>

#include <sys/types.h>
#include <unistd.h>

#include <mutex>

namespace sevo_app::macos {

namespace {

std::mutex badge_mu;
std::function<void(std::optional<std::string>)>& badge_sink() {
    static std::function<void(std::optional<std::string>)> sink;
    return sink;
}

} // namespace

std::optional<std::string> dock_badge_label(std::uint64_t n) {
    if (n == 0)
        return std::nullopt;
    // 99 still reads "99"; 100 and above become "99+".
    if (n > 99)
        return "99+";
    return std::to_string(n);
}

void set_dock_badge(std::uint64_t n) {
    // On Linux these ids match only on the process's main thread; a call from another thread is
    // dropped, not queued.
    if (::gettid() != ::getpid())
        return;
    // Copied under the lock and called after it is released, so a sink may itself call
    // set_dock_badge_sink without deadlocking.
    std::function<void(std::optional<std::string>)> sink;
    {
        std::lock_guard lock(badge_mu);
        sink = badge_sink();
    }
    if (sink)
        sink(dock_badge_label(n));
    // The launcher entry takes the number itself and draws its own label.
    notify::set_launcher_count("cz.sevo.Sevo.desktop", n);
}

void set_dock_badge_sink(std::function<void(std::optional<std::string>)> sink) {
    std::lock_guard lock(badge_mu);
    badge_sink() = std::move(sink);
}

} // namespace sevo_app::macos
