/*
 * Passes log records to one process-wide logger, which can be installed once. A record is dropped
 * when might_log turns its level down or while no logger is set.
 */
#include "core_telemetry/facade.hpp"

#include <mutex>

namespace core_telemetry::facade {

namespace detail {
std::atomic<std::uint8_t> g_cutoff{5};
}

namespace {
std::atomic<Logger*> g_logger{nullptr};
}

bool set_logger(std::unique_ptr<Logger> logger) {
    static std::mutex mu;
    std::lock_guard lock(mu);
    if (g_logger.load())
        return false;
    // Lives until the process ends, like the pipeline it feeds.
    g_logger.store(logger.release(), std::memory_order_release);
    return true;
}

void set_max_level(std::uint8_t most_verbose) {
    detail::g_cutoff.store(most_verbose);
}

void log(const Record& record) {
    if (!might_log(record.level))
        return;
    // Acquire pairs with the release store in set_logger, so the logger is seen fully built.
    if (Logger* l = g_logger.load(std::memory_order_acquire))
        l->log(record);
}

} // namespace core_telemetry::facade
