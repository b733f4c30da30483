#pragma once
// How the app's network workers start: each on a named thread of its own that
// nobody joins, the worker ending when its queue closes.
#include <functional>
#include <string>
#include <utility>

#include "core_base/thread.hpp"

namespace sevo_app::net {

// Runs the body on a detached thread of that name; false when the system
// would not start a thread, so the caller can carry on without the worker.
inline bool start_detached(std::string name, std::function<void()> body) {
    auto started = core_base::thread::try_spawn(std::move(name), std::move(body));
    if (!started)
        return false;
    started->detach();
    return true;
}

} // namespace sevo_app::net
