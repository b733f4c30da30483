#pragma once
// Building and installing the process-wide event pipeline: the journal
// writer, the filter, the journal layer and, on a terminal, the console.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "core_base/result.hpp"
#include "core_telemetry/filter.hpp"
#include "core_telemetry/journal.hpp"

namespace core_telemetry {

// The environment variable that holds the filter text.
inline constexpr const char* FILTER_VARIABLE = "SEVO_LOG";

struct Setup {
    std::string app;
    std::string host;
    std::filesystem::path folder;
    std::string level;
};

struct StartError {
    enum class Kind { Filter, Journal, Install };
    Kind kind{};
    filter::ParseError parse{};     // Filter
    std::string filter_text{};      // Filter
    std::filesystem::path folder{}; // Journal
    std::error_code io{};           // Journal

    std::string text() const;
};

// Keeps telemetry running; releasing it flushes the journal.
class Telemetry {
public:
    Telemetry(journal::Sink sink, std::filesystem::path logs, std::weak_ptr<filter::Reloadable> f,
              std::thread journal);
    Telemetry(Telemetry&& other) noexcept = default;
    Telemetry& operator=(Telemetry&& other) noexcept;
    ~Telemetry();

    journal::Sink sink;
    std::filesystem::path logs;
    std::weak_ptr<filter::Reloadable> filter;
    std::optional<std::thread> journal;

private:
    void release();
};

core_base::Result<Telemetry, StartError> init(Setup setup);

} // namespace core_telemetry
