#include "core_telemetry/line.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "render.hpp"
#include "json/write.hpp"

namespace core_telemetry::line {

namespace {

constexpr std::string_view SECRET_WORDS[] = {"password", "secret", "token",     "authorization",
                                             "cookie",   "key",    "passphrase"};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_lower(std::string_view s, std::string_view lower_word) {
    if (s.size() != lower_word.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (lower(s[i]) != lower_word[i])
            return false;
    return true;
}

bool word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool bearer_delimiter(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '"' || c == '\'';
}

bool key_delimiter(char c) {
    return bearer_delimiter(c) || c == '&' || c == ',' || c == ';';
}

// The end of a value that starts at `from` and runs to the first delimiter.
template <class Delim> std::size_t value_end(std::string_view s, std::size_t from, Delim delim) {
    while (from < s.size() && !delim(s[from]))
        ++from;
    return from;
}

// A prefix of 1 to 16 lower-case letters or digits, "_", then at least 40
// more word characters.
bool long_token(std::string_view word) {
    std::size_t u = word.find('_');
    if (u == std::string_view::npos || u < 1 || u > 16)
        return false;
    for (std::size_t i = 0; i < u; ++i) {
        char c = word[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return word.size() - u > 40;
}

bool lifted_name(std::string_view name) {
    return name == "tenant" || name == "account" || name == "trace_id" || name == "request_id";
}

// "2026-12-16T09:15:02.041Z"; the text up to the seconds is kept per thread
// and remade only when the second changes.
std::string utc_now_text() {
    using namespace std::chrono;
    thread_local long long cached_second = -1;
    thread_local char prefix[64];
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    long long sec = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    int millis = static_cast<int>(ms - sec * 1000);
    if (sec != cached_second) {
        std::time_t tt = static_cast<std::time_t>(sec);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        cached_second = sec;
    }
    char out[80];
    std::snprintf(out, sizeof out, "%s.%03dZ", prefix, millis);
    return out;
}

} // namespace

bool secret(std::string_view name) {
    for (std::string_view word : SECRET_WORDS) {
        if (same_lower(name, word))
            return true;
        if (name.size() > word.size() && same_lower(name.substr(name.size() - word.size()), word)) {
            char before = name[name.size() - word.size() - 1];
            if (before == '_' || before == '.')
                return true;
        }
    }
    return false;
}

std::string scrub(std::string text) {
    const std::string_view s = text;
    std::string out;
    std::size_t copied = 0; // input up to here is in `out`
    bool changed = false;
    auto mask = [&](std::size_t from, std::size_t to) {
        if (!changed)
            out.reserve(s.size());
        changed = true;
        out.append(s.substr(copied, from - copied));
        out.append(MASK);
        copied = to;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (!word_char(s[i])) {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < s.size() && word_char(s[i]))
            ++i;
        std::string_view word = s.substr(start, i - start);
        bool has_next = i < s.size();
        if (has_next && s[i] == ' ' && same_lower(word, "bearer")) {
            std::size_t end = value_end(s, i + 1, bearer_delimiter);
            if (end > i + 1) {
                mask(i + 1, end);
                i = end;
            }
            continue;
        }
        if (has_next && s[i] == '=' && secret(word)) {
            std::size_t end = value_end(s, i + 1, key_delimiter);
            if (end > i + 1) {
                mask(i + 1, end);
                i = end;
            }
            continue;
        }
        if (long_token(word))
            mask(start, i);
    }
    if (!changed)
        return text;
    out.append(s.substr(copied));
    return out;
}

json::Value Fields::redacted(std::string_view name, json::Value value) {
    if (secret(name))
        return json::Value(MASK);
    if (auto* s = value.as_string())
        *s = scrub(std::move(*s));
    return value;
}

void Fields::insert(std::string_view name, json::Value value) {
    values_.set(std::string(name), redacted(name, std::move(value)));
}

json::Value Fields::to_json(const log::Value& v) {
    using K = log::Value::Kind;
    switch (v.kind()) {
    case K::F64:
        return std::isfinite(v.f64()) ? json::Value(v.f64()) : json::Value(nullptr);
    case K::I64:
        return json::Value(json::Number::from_i64(v.i64()));
    case K::U64:
        return json::Value(json::Number::from_u64(v.u64()));
    case K::I128:
        return json::Value(render::int128(v.i128()));
    case K::U128:
        return json::Value(render::uint128(v.u128()));
    case K::Bool:
        return json::Value(v.boolean());
    case K::Bytes:
        return json::Value(render::bytes(v.text()));
    case K::Text:
    case K::Error:
    case K::Debug:
        return json::Value(v.text());
    }
    return json::Value();
}

void Fields::record_f64(std::string_view name, double v) {
    insert(name, to_json(log::Value(v)));
}
void Fields::record_i64(std::string_view name, std::int64_t v) {
    insert(name, json::Value(json::Number::from_i64(v)));
}
void Fields::record_u64(std::string_view name, std::uint64_t v) {
    insert(name, json::Value(json::Number::from_u64(v)));
}
void Fields::record_i128(std::string_view name, __int128 v) {
    insert(name, render::int128(v));
}
void Fields::record_u128(std::string_view name, unsigned __int128 v) {
    insert(name, render::uint128(v));
}
void Fields::record_bool(std::string_view name, bool v) {
    insert(name, json::Value(v));
}
void Fields::record_str(std::string_view name, std::string_view v) {
    insert(name, json::Value(v));
}
void Fields::record_bytes(std::string_view name, std::string_view bytes) {
    insert(name, render::bytes(bytes));
}
void Fields::record_error(std::string_view name, std::string_view display) {
    insert(name, json::Value(display));
}
void Fields::record_debug(std::string_view name, std::string_view text) {
    insert(name, json::Value(text));
}

void Fields::record(const log::Field& f) {
    insert(f.name, to_json(f.value));
}

Fields lifted(Fields fields) {
    Fields out;
    for (auto& [name, value] : fields.object())
        if (lifted_name(name))
            out.object().push(name, std::move(value));
    return out;
}

void JournalLayer::on_new_span(log::SpanData& span, log::FieldList values) {
    Fields f;
    for (const auto& v : values)
        f.record(v);
    auto record = std::make_shared<Fields>(lifted(std::move(f)));
    std::unique_lock lock(span.mu);
    span.set_extension(this, std::move(record));
}

void JournalLayer::on_record(log::SpanData& span, log::FieldList values) {
    Fields f;
    for (const auto& v : values)
        f.record(v);
    Fields l = lifted(std::move(f));
    std::unique_lock lock(span.mu);
    if (auto existing = span.extension<Fields>(this)) {
        for (auto& [name, value] : l.object())
            existing->object().set(name, std::move(value));
    } else {
        span.set_extension(this, std::make_shared<Fields>(std::move(l)));
    }
}

std::string JournalLayer::line_for(const pipeline::Event& event, std::string_view time) const {
    // The lifted values in the order they first appear: span values from the
    // outermost span in (inner values win in place), then the event's own.
    json::Object lifted_values;
    lifted_values.reserve(6);
    const log::SpanData* chain[64];
    std::size_t depth = 0;
    for (const log::SpanData* s = event.span; s && depth < std::size(chain); s = s->parent.get())
        chain[depth++] = s;
    while (depth > 0) {
        const log::SpanData* s = chain[--depth];
        std::shared_lock lock(s->mu);
        if (auto record = s->extension<Fields>(this))
            for (const auto& [name, value] : record->object())
                lifted_values.set(name, value);
    }
    lifted_values.set("message", Fields::redacted("message", json::Value(event.message)));
    Fields fields;
    fields.object().reserve(event.fields.size());
    for (const auto& f : event.fields) {
        if (f.name == "message" || lifted_name(f.name))
            lifted_values.set(std::string(f.name),
                              Fields::redacted(f.name, Fields::to_json(f.value)));
        else
            fields.record(f);
    }

    // The fixed keys are written straight; the rest by the JSON writer.
    std::string out;
    out.reserve(256);
    out += "{\"time\":";
    json::write_string(out, time);
    out += ",\"level\":";
    json::write_string(out, log::name(event.level));
    out += ",\"product\":";
    json::write_string(out, app_);
    out += ",\"instance\":";
    json::write_string(out, host_);
    for (const auto& [name, value] : lifted_values) {
        out += ',';
        json::write_string(out, name);
        out += ':';
        json::write(out, value);
    }
    out += ",\"target\":";
    json::write_string(out, event.target);
    if (!fields.object().empty()) {
        out += ",\"fields\":";
        json::write(out, json::Value(std::move(fields.object())));
    }
    out += '}';
    return out;
}

void JournalLayer::on_event(const pipeline::Event& event) {
    sink_.write(line_for(event, utc_now_text()));
}

} // namespace core_telemetry::line
