/*
 * Hands log messages to one replaceable sink, or prints warnings and errors to stderr while none
 * is set. write copies the sink under the mutex and calls it after unlocking, so a sink may itself
 * call write or set_sink without deadlock.
 */
#include "scribola_proof/log.hpp"

#include <cstdio>
#include <mutex>

namespace scribola_proof::log {

namespace {
std::mutex sink_mutex;
Sink& current() {
    static Sink sink;
    return sink;
}
} // namespace

void set_sink(Sink sink) {
    std::lock_guard lock(sink_mutex);
    current() = std::move(sink);
}

void write(Level level, std::string_view target, std::string_view message) {
    Sink sink;
    {
        std::lock_guard lock(sink_mutex);
        sink = current();
    }
    if (sink) {
        sink(level, target, message);
    } else if (level != Level::Info) {
        std::fprintf(stderr, "%s %.*s: %.*s\n", level == Level::Error ? "ERROR" : "WARN",
                     static_cast<int>(target.size()), target.data(),
                     static_cast<int>(message.size()), message.data());
    }
}

} // namespace scribola_proof::log
