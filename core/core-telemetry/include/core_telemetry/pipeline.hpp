#pragma once
// The event pipeline: a span registry, one filter that decides for every
// layer, and the layers that turn events into output (the journal, the
// console). One pipeline is installed as the process-wide receiver, once;
// tests may put another in force on their own thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core_telemetry/filter.hpp"
#include "core_telemetry/log.hpp"

namespace core_telemetry::log {

struct SpanData {
    SpanData() = default;
    SpanData(const SpanData&) = delete;
    SpanData& operator=(const SpanData&) = delete;
    ~SpanData();

    std::uint64_t id = 0;
    Level level = Level::Info;
    std::string target;
    std::string name;
    std::shared_ptr<SpanData> parent;
    // The level of the span directive that matches this span, NARROWED_NONE
    // when none does; events inside take the innermost such level. Set
    // through the pipeline, which counts the spans that narrow.
    std::atomic<std::uint8_t> narrowed{255};

    // What the span recorded, as texts (for the filter and the console);
    // guarded by `mu` like the layers' data.
    std::vector<std::pair<std::string, std::string>> values;

    // Per-layer data, keyed by the layer. Read under a shared lock, created
    // or extended under an exclusive one.
    mutable std::shared_mutex mu;
    std::vector<std::pair<const void*, std::shared_ptr<void>>> extensions;

    template <class T> std::shared_ptr<T> extension(const void* key) const {
        for (auto& [k, v] : extensions)
            if (k == key)
                return std::static_pointer_cast<T>(v);
        return nullptr;
    }
    void set_extension(const void* key, std::shared_ptr<void> v) {
        for (auto& [k, old] : extensions)
            if (k == key) {
                old = std::move(v);
                return;
            }
        extensions.emplace_back(key, std::move(v));
    }
};

} // namespace core_telemetry::log

namespace core_telemetry::pipeline {

struct Event {
    log::Level level;
    std::string_view target;
    const char* file;
    unsigned line;
    std::string_view message;
    log::FieldList fields;
    // The span the event belongs to; none for a root event or outside spans.
    const log::SpanData* span;
};

class Layer {
public:
    virtual ~Layer() = default;
    virtual void on_new_span(log::SpanData& /*span*/, log::FieldList /*values*/) {}
    virtual void on_record(log::SpanData& /*span*/, log::FieldList /*values*/) {}
    virtual void on_event(const Event& event) = 0;
};

class Pipeline {
public:
    Pipeline(std::shared_ptr<filter::Reloadable> filter,
             std::vector<std::unique_ptr<Layer>> layers);

    bool enabled(log::Level level, std::string_view target, const log::SpanData* span) const;
    // The same, and the logging site keeps the decision when it may.
    bool enabled(log::CallSite& site, log::Level level, std::string_view target,
                 const log::SpanData* span) const;
    void event(const Event& e) const;
    std::shared_ptr<log::SpanData> new_span(const log::Site& site, std::string_view name,
                                            log::FieldList values,
                                            std::shared_ptr<log::SpanData> parent) const;
    void record(log::SpanData& span, log::FieldList values) const;

    const std::shared_ptr<filter::Reloadable>& filter() const { return filter_; }

private:
    std::shared_ptr<filter::Reloadable> filter_;
    std::vector<std::unique_ptr<Layer>> layers_;
};

// Installs the process-wide receiver; false when one is installed already
// (the earlier one stays).
bool install_global(std::shared_ptr<Pipeline> p);
bool global_installed();

// Puts a pipeline in force on the calling thread only, until the guard
// goes; events of this thread then skip the process-wide one.
class ScopedDefault {
public:
    explicit ScopedDefault(std::shared_ptr<Pipeline> p);
    ScopedDefault(const ScopedDefault&) = delete;
    ScopedDefault& operator=(const ScopedDefault&) = delete;
    ~ScopedDefault();

private:
    std::shared_ptr<Pipeline> previous_;
};

// Lets the logging sites' first test pass for this threshold and more.
void widen_hint(filter::Threshold most_verbose);

} // namespace core_telemetry::pipeline
