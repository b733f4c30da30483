#pragma once
// The event filter, built strictly from a text of directives separated by
// ",":
//
//     info                          every target at info and less verbose
//     core_mail=debug               targets that begin with "core_mail"
//     core_mail                     the same at every level (trace)
//     core_mail[sync]=trace         events inside spans named "sync"
//     [sync{account=^a.*}]=debug    ... whose field "account" matches
//     [{trace_id}]=trace            ... spans that carry a "trace_id"
//
// Levels from the most verbose: trace, debug, info, warn, error; "off" lets
// nothing through. For each event the most specific matching directive
// decides (one that names a span before one that does not, then the longer
// target); an event that no directive matches is not recorded.
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_telemetry/log.hpp"

namespace core_telemetry::filter {

// A directive's level: a Level, or 5 for "off".
using Threshold = std::uint8_t;
inline constexpr Threshold OFF = 5;

struct FieldPattern {
    std::string name;
    std::optional<std::string> pattern; // a regular expression over the value's text
};

struct Directive {
    std::string target;               // empty: every target
    std::optional<std::string> span;  // a span name
    std::vector<FieldPattern> fields; // span fields that must match
    Threshold level = 0;

    // A directive that narrows itself to spans decides from inside them.
    bool names_spans() const { return span.has_value() || !fields.empty(); }
};

struct ParseError {
    std::string message;
    std::string text() const { return message; }
};

// A span as the filter sees it: its name, target and field texts.
struct SpanView {
    std::string_view name;
    std::string_view target;
    const std::vector<std::pair<std::string, std::string>>* values;
};

class Filter {
public:
    Filter() = default;

    // Strict: one bad directive fails the whole text. An empty text holds no
    // directive (nothing is recorded).
    static core_base::Result<Filter, ParseError> parse(std::string_view text);

    // Static decision for an event or span outside every narrowing span.
    bool enabled(log::Level level, std::string_view target) const;
    // The level of the most specific span directive that matches this span,
    // or nothing.
    std::optional<Threshold> span_level(const SpanView& span) const;
    // The most verbose level this filter may let through (OFF when none).
    Threshold most_verbose() const;

    const std::vector<Directive>& directives() const { return directives_; }

private:
    struct Compiled;
    std::vector<Directive> directives_;
    std::shared_ptr<const Compiled> compiled_;
};

// The filter behind a lock, so that it may be replaced while events flow.
class Reloadable {
public:
    explicit Reloadable(Filter f) : filter_(std::move(f)) {}

    void reload(Filter f);
    template <class Fn> auto read(Fn&& fn) const {
        std::shared_lock lock(mu_);
        return fn(filter_);
    }

private:
    mutable std::shared_mutex mu_;
    Filter filter_;
};

} // namespace core_telemetry::filter
