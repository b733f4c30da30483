#pragma once
// An event pipeline in force on the test's thread, writing through a real
// journal into a temporary folder.
#include <regex>

#include "core_telemetry/filter.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/line.hpp"
#include "core_telemetry/pipeline.hpp"
#include "support.hpp"

namespace support {

struct Harness {
    TempDir tmp;
    core_telemetry::journal::Sink sink;
    std::shared_ptr<core_telemetry::pipeline::Pipeline> pipeline;
    std::unique_ptr<core_telemetry::pipeline::ScopedDefault> scope;

    explicit Harness(std::string_view filter_text = "trace") {
        namespace ct = core_telemetry;
        auto started = ct::journal::start(tmp.path, "sevo", false);
        started->second.detach();
        sink = started->first;
        auto filter = ct::filter::Filter::parse(filter_text);
        std::vector<std::unique_ptr<ct::pipeline::Layer>> layers;
        layers.push_back(std::make_unique<ct::line::JournalLayer>("sevo", "host", sink));
        pipeline = std::make_shared<ct::pipeline::Pipeline>(
            std::make_shared<ct::filter::Reloadable>(std::move(filter.value())), std::move(layers));
        scope = std::make_unique<ct::pipeline::ScopedDefault>(pipeline);
    }

    // The journal's lines so far, each with its time replaced by "T".
    std::vector<std::string> lines() {
        sink.flush();
        std::vector<std::string> out;
        static const std::regex time(R"re(^\{"time":"[^"]*")re");
        for (const auto& day : core_telemetry::journal::days(tmp.path, "sevo"))
            for (const auto& l : lines_of(read_file(day.path)))
                out.push_back(std::regex_replace(l, time, R"({"time":"T")"));
        return out;
    }
};

} // namespace support
