/*
 * Sets up the whole event path for a test, from filter through JournalLayer and Sink to a day file
 * in a temporary folder, and reads it back as lines. Building a Harness puts its pipeline in force
 * on the current thread; other threads need a ScopedDefault of their own.
 */
#pragma once
// Shared helpers of the telemetry tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core_telemetry/filter.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/line.hpp"
#include "core_telemetry/pipeline.hpp"
#include "test_peer/support.hpp"

namespace support {

using test_peer::read_file;
using test_peer::TempDir;
using test_peer::write_file;

// A closing line feed adds no empty last line, but empty lines between others are kept: "a\n\nb\n"
// gives "a", "" and "b". Empty text gives no lines.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

// An event pipeline in force on the test's thread, writing through a real
// journal into a temporary folder.
struct Harness {
    // Members are destroyed in reverse order, so the scope ends first and the folder goes last,
    // after the pipeline and this sink.
    TempDir tmp;
    core_telemetry::journal::Sink sink;
    std::shared_ptr<core_telemetry::pipeline::Pipeline> pipeline;
    std::unique_ptr<core_telemetry::pipeline::ScopedDefault> scope;

    explicit Harness(std::string_view filter_text = "trace") {
        namespace ct = core_telemetry;
        auto started = ct::journal::start(tmp.path(), "sevo", false);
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
        // Without the flush, events still on their way to the file could be missed.
        sink.flush();
        std::vector<std::string> out;
        static constexpr std::string_view head = R"({"time":")";
        for (const auto& day : core_telemetry::journal::days(tmp.path(), "sevo"))
            for (auto l : lines_of(read_file(day.path))) {
                // A line that does not begin with the time is passed on unchanged, so a malformed
                // one shows up in the test.
                if (l.compare(0, head.size(), head) == 0) {
                    auto end = l.find('"', head.size());
                    if (end != std::string::npos)
                        l.replace(head.size(), end - head.size(), "T");
                }
                out.push_back(std::move(l));
            }
        return out;
    }
};

} // namespace support
