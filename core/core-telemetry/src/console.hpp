#pragma once
// Human-readable event lines on standard output, for a terminal.
#include <string>

#include "core_telemetry/pipeline.hpp"

namespace core_telemetry::console {

class ConsoleLayer : public pipeline::Layer {
public:
    explicit ConsoleLayer(bool colour) : colour_(colour) {}
    void on_event(const pipeline::Event& event) override;

    // "2026-12-16T09:15:02.041Z  INFO outer{trace_id=t1}:inner: core_x: hello n=1"
    std::string format(const pipeline::Event& event, std::string_view time) const;

private:
    bool colour_;
};

} // namespace core_telemetry::console
