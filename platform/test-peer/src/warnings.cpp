/*
 * Collects what the program logs at warning level or above, so that a test can look at it. The
 * first call of take_warnings puts a Recorder into the global log pipeline; from then on events
 * become Warning values in a list shared under one mutex. Events logged before that first call are
 * not in the list.
 */
#include "test_peer/warnings.hpp"

#include <mutex>

#include "core_base/number.hpp"
#include "core_telemetry/pipeline.hpp"

namespace test_peer {

namespace {

std::mutex g_mu;
std::vector<Warning> g_seen;

std::string text_of(const core_telemetry::log::Value& v) {
    using K = core_telemetry::log::Value::Kind;
    switch (v.kind()) {
    case K::I64:
        return std::to_string(v.i64());
    case K::U64:
        return std::to_string(v.u64());
    case K::Bool:
        return v.boolean() ? "true" : "false";
    case K::F64:
        return core_base::number::text(v.f64(), {core_base::number::Format::Form::Fixed, 6});
    case K::Text:
    case K::Bytes:
    case K::Error:
    case K::Debug:
        return std::string(v.text());
    default:
        return "?";
    }
}

class Recorder : public core_telemetry::pipeline::Layer {
public:
    void on_event(const core_telemetry::pipeline::Event& e) override {
        if (e.level < core_telemetry::log::Level::Warn)
            return;
        Warning w{std::string(e.target), std::string(e.message), {}};
        for (const auto& f : e.fields)
            w.fields.emplace_back(std::string(f.name), text_of(f.value));
        // The texts are copied out before the lock is taken, so threads that log at once wait for
        // each other only during the append.
        std::lock_guard lock(g_mu);
        g_seen.push_back(std::move(w));
    }
};

// The pipeline is global to the process, so repeated or concurrent calls must install it just
// once.
void install_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto filter = core_telemetry::filter::Filter::parse("warn");
        std::vector<std::unique_ptr<core_telemetry::pipeline::Layer>> layers;
        layers.push_back(std::make_unique<Recorder>());
        core_telemetry::pipeline::install_global(
            std::make_shared<core_telemetry::pipeline::Pipeline>(
                std::make_shared<core_telemetry::filter::Reloadable>(std::move(filter).value()),
                std::move(layers)));
    });
}

} // namespace

std::vector<Warning> take_warnings() {
    install_once();
    std::lock_guard lock(g_mu);
    std::vector<Warning> out;
    // The swap leaves the shared list empty, so a warning is handed out once and the next call
    // starts afresh.
    out.swap(g_seen);
    return out;
}

} // namespace test_peer
