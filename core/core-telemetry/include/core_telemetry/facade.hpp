#pragma once
// The plain logging facade: a text message with a level, a target and the
// source place, for code that has no fields to give. Once telemetry runs,
// its records become events of the pipeline with the target "log".
//
//     SEVO_LOG(core_telemetry::log::Level::Warn, "core_mail", "retrying");
#include <memory>
#include <string_view>

#include "core_telemetry/log.hpp"

namespace core_telemetry::facade {

struct Record {
    log::Level level;
    std::string_view target;
    std::string_view module_path;
    std::string_view file;
    unsigned line;
    std::string_view message;
};

class Logger {
public:
    virtual ~Logger() = default;
    virtual void log(const Record& record) = 0;
};

namespace detail {
extern std::atomic<std::uint8_t> g_cutoff; // the most verbose level passed on; 5: none
}

inline bool might_log(log::Level level) {
    return static_cast<std::uint8_t>(level) >= detail::g_cutoff.load(std::memory_order_relaxed);
}

// Installs the one logger; false when one is installed already.
bool set_logger(std::unique_ptr<Logger> logger);
// Records more verbose than this level (a Level number, 5 for none) are
// dropped before they are formatted.
void set_max_level(std::uint8_t most_verbose);
void log(const Record& record);

} // namespace core_telemetry::facade

#define SEVO_LOG(level, target, message)                                                           \
    do {                                                                                           \
        if (::core_telemetry::facade::might_log(level))                                            \
            ::core_telemetry::facade::log({level, target, target, __FILE__, __LINE__, message});   \
    } while (0)
