#pragma once
// The call engine's log lines as the journal would get them: every event of
// the call's targets from the debug level up, from every thread.
#include "core_telemetry/pipeline.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace call_log {

struct Line {
    core_telemetry::log::Level level;
    std::string target;
    std::string message;
};

inline std::mutex& lines_mu() {
    static std::mutex mu;
    return mu;
}
inline std::vector<Line>& lines() {
    static std::vector<Line> all;
    return all;
}

class Recorder : public core_telemetry::pipeline::Layer {
public:
    void on_event(const core_telemetry::pipeline::Event& e) override {
        std::lock_guard lock(lines_mu());
        lines().push_back({e.level, std::string(e.target), std::string(e.message)});
    }
};

// Installs the recorder on the first call; gives and forgets what was
// written since the last call.
inline std::vector<Line> take() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto filter = core_telemetry::filter::Filter::parse("sevo_app::call=debug");
        std::vector<std::unique_ptr<core_telemetry::pipeline::Layer>> layers;
        layers.push_back(std::make_unique<Recorder>());
        core_telemetry::pipeline::install_global(std::make_shared<core_telemetry::pipeline::Pipeline>(
            std::make_shared<core_telemetry::filter::Reloadable>(std::move(filter).value()), std::move(layers)));
    });
    std::lock_guard lock(lines_mu());
    std::vector<Line> out;
    out.swap(lines());
    return out;
}

// Whether a message of the lines holds the text.
inline bool has(const std::vector<Line>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace call_log
