#pragma once
// The journal line: one compact JSON object per event, with redaction of
// secrets in names and free text.
#include <string>
#include <string_view>

#include "core_telemetry/journal.hpp"
#include "core_telemetry/pipeline.hpp"
#include "jsonkit/value.hpp"

namespace core_telemetry::line {

// The mask that replaces every secret.
inline constexpr std::string_view MASK = "[redacted]";

// Whether a field or key name names a secret: it is one of "password",
// "secret", "token", "authorization", "cookie", "key", "passphrase" in any
// ASCII letter case, or ends with "_" or "." and one of them.
bool secret(std::string_view name);

// The text with every secret it recognises masked: the value after
// "bearer " (up to a space, tab, line break or quote), the value after a
// secret name and "=" (up to those or "&", "," or ";"), and long prefixed
// tokens ("ab_" and 40 more word characters). When nothing is masked the
// text itself comes back, moved, without a copy.
std::string scrub(std::string text);
// The same, appended to `out`: no copy of a line that holds no secret.
void scrub_into(std::string& out, std::string_view text);

// The fields of one event or span, in the order they were handed over; every
// value passes the redaction on its way in.
class Fields {
public:
    void record_f64(std::string_view name, double v);
    void record_i64(std::string_view name, std::int64_t v);
    void record_u64(std::string_view name, std::uint64_t v);
    void record_i128(std::string_view name, __int128 v);
    void record_u128(std::string_view name, unsigned __int128 v);
    void record_bool(std::string_view name, bool v);
    void record_str(std::string_view name, std::string_view v);
    void record_bytes(std::string_view name, std::string_view bytes);
    void record_error(std::string_view name, std::string_view display);
    void record_debug(std::string_view name, std::string_view text);
    // Any field value, by its kind.
    void record(const log::Field& field);

    // The insert step: secret names mask the value, strings are scrubbed, a
    // repeated name replaces its value in place.
    void insert(std::string_view name, jsonkit::Value value);
    // The value as the insert step leaves it.
    static jsonkit::Value redacted(std::string_view name, jsonkit::Value value);
    // A field value as JSON, by its kind (before redaction).
    static jsonkit::Value to_json(const log::Value& value);

    jsonkit::Object& object() { return values_; }
    const jsonkit::Object& object() const { return values_; }

private:
    jsonkit::Object values_;
};

// Only the names that go to the top level of lines: "tenant", "account",
// "trace_id", "request_id", in their order.
Fields lifted(Fields fields);

// Makes one journal line per event and keeps the lifted fields of spans.
class JournalLayer : public pipeline::Layer {
public:
    JournalLayer(std::string app, std::string host, journal::Sink sink)
        : sink_(std::move(sink)), app_(std::move(app)), host_(std::move(host)) {}

    void on_new_span(log::SpanData& span, log::FieldList values) override;
    void on_record(log::SpanData& span, log::FieldList values) override;
    void on_event(const pipeline::Event& event) override;

    // The line's text for an event at a given time (what on_event sends).
    std::string line_for(const pipeline::Event& event, std::string_view time) const;

private:
    journal::Sink sink_;
    std::string app_;
    std::string host_;
};

} // namespace core_telemetry::line
