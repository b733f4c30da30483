#include "core_telemetry/line.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core_base/text.hpp"
#include "render.hpp"
#include "jsonkit/write.hpp"

namespace core_telemetry::line {

namespace {

constexpr std::string_view SECRET_WORDS[] = {"password", "secret", "token",     "authorization",
                                             "cookie",   "key",    "passphrase"};

bool same_lower(std::string_view s, std::string_view lower_word) {
    if (s.size() != lower_word.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (core_base::text::ascii_lower(s[i]) != lower_word[i])
            return false;
    return true;
}

// Every journal line is scanned a character at a time: a table answers in
// one load.
constexpr auto WORD_CHARS = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    return t;
}();

bool word_char(char c) {
    return WORD_CHARS[static_cast<unsigned char>(c)];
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
    if (word.size() < 42)
        return false;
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

// Calls `mask(from, to)` for every secret in the text, in order: the value
// after "bearer ", the value after a secret name and "=", long prefixed
// tokens.
template <class Mask> void find_secrets(std::string_view s, Mask mask) {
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
}

bool lifted_name(std::string_view name) {
    return name == "tenant" || name == "account" || name == "trace_id" || name == "request_id";
}

// "2026-12-16T09:15:02.041Z" into `out`, returning its length; the text up
// to the seconds is kept per thread and remade only when the second changes.
std::size_t utc_now_text(char (&out)[80]) {
    using namespace std::chrono;
    thread_local long long cached_second = -1;
    thread_local char prefix[64];
    thread_local std::size_t prefix_len = 0;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    long long sec = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    int millis = static_cast<int>(ms - sec * 1000);
    if (sec != cached_second) {
        std::time_t tt = static_cast<std::time_t>(sec);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        int n =
            std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        prefix_len =
            n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof prefix - 1) : 0;
        cached_second = sec;
    }
    std::memcpy(out, prefix, prefix_len);
    char* p = out + prefix_len;
    *p++ = '.';
    *p++ = static_cast<char>('0' + millis / 100);
    *p++ = static_cast<char>('0' + millis / 10 % 10);
    *p++ = static_cast<char>('0' + millis % 10);
    *p++ = 'Z';
    return static_cast<std::size_t>(p - out);
}

// JSON text of a string, with its secrets masked.
void write_scrubbed(std::string& out, std::string_view text) {
    bool found = false;
    find_secrets(text, [&](std::size_t, std::size_t) { found = true; });
    if (found) {
        std::string masked;
        masked.reserve(text.size());
        scrub_into(masked, text);
        jsonkit::write_string(out, masked);
    } else {
        jsonkit::write_string(out, text);
    }
}

// JSON text of a field value as the insert step leaves it: a secret name
// masks the value, strings are scrubbed.
void write_redacted(std::string& out, std::string_view name, const log::Value& v) {
    if (secret(name)) {
        jsonkit::write_string(out, MASK);
        return;
    }
    using K = log::Value::Kind;
    switch (v.kind()) {
    case K::F64:
        jsonkit::write_f64(out, v.f64()); // null when not finite
        return;
    case K::I64:
        jsonkit::write_number(out, jsonkit::Number::from_i64(v.i64()));
        return;
    case K::U64:
        jsonkit::write_number(out, jsonkit::Number::from_u64(v.u64()));
        return;
    case K::I128:
        write_scrubbed(out, render::int128(v.i128()));
        return;
    case K::U128:
        write_scrubbed(out, render::uint128(v.u128()));
        return;
    case K::Bool:
        out.append(v.boolean() ? "true" : "false");
        return;
    case K::Bytes:
        write_scrubbed(out, render::bytes(v.text()));
        return;
    case K::Text:
    case K::Error:
    case K::Debug:
        write_scrubbed(out, v.text());
        return;
    }
    out.append("null");
}

// The top-level keys of a line between "instance" and "target", in the
// order they first appear, each with the JSON text of its latest value.
// Names and values are kept as ranges of one text, so that a buffer kept per
// thread serves every line.
class Lifted {
public:
    void clear() {
        text_.clear();
        keys_.clear();
    }

    // Starts the value of a key: a new key goes last, a known one keeps its
    // place. The value's JSON text is then appended to the returned string,
    // and `done` closes it.
    std::string& set(std::string_view name) {
        current_ = keys_.size();
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (name_of(keys_[i]) == name)
                current_ = i;
        if (current_ == keys_.size()) {
            std::size_t from = text_.size();
            text_.append(name);
            keys_.push_back({from, text_.size(), 0, 0});
        }
        keys_[current_].value_from = text_.size();
        return text_;
    }
    void done() { keys_[current_].value_to = text_.size(); }

    // Appends ',"name":value' for every key.
    void write(std::string& out) const {
        for (const Key& k : keys_) {
            out += ',';
            jsonkit::write_string(out, name_of(k));
            out += ':';
            out.append(text_, k.value_from, k.value_to - k.value_from);
        }
    }

    std::size_t capacity() const { return text_.capacity(); }

private:
    struct Key {
        std::size_t name_from, name_to, value_from, value_to;
    };
    std::string_view name_of(const Key& k) const {
        return std::string_view(text_).substr(k.name_from, k.name_to - k.name_from);
    }

    std::string text_;
    std::vector<Key> keys_;
    std::size_t current_ = 0;
};

// Whether a field goes to the top level of the line.
bool top_level(std::string_view name) {
    return name == "message" || lifted_name(name);
}

// The JSON line of an event: the fixed keys, the lifted values (span values
// from the outermost span in, inner values winning in place, then the
// message and the event's own lifted fields), the target and the remaining
// fields (a repeated name keeps its first place and takes its last value).
void write_line(std::string& out, Lifted& lifted, const void* layer, std::string_view app,
                std::string_view host, const pipeline::Event& event, std::string_view time) {
    lifted.clear();
    // Every ancestor counts, however deep the spans nest: outermost first.
    std::vector<const log::SpanData*> chain;
    for (const log::SpanData* s = event.span; s; s = s->parent.get())
        chain.push_back(s);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        const log::SpanData* s = *at;
        std::shared_lock lock(s->mu);
        if (auto record = s->extension<Fields>(layer))
            for (const auto& [name, value] : record->object()) {
                jsonkit::write(lifted.set(name), value);
                lifted.done();
            }
    }
    write_redacted(lifted.set("message"), "message", log::Value(event.message));
    lifted.done();
    bool plain = false;
    for (const auto& f : event.fields) {
        if (top_level(f.name)) {
            write_redacted(lifted.set(f.name), f.name, f.value);
            lifted.done();
        } else {
            plain = true;
        }
    }

    out += "{\"time\":";
    jsonkit::write_string(out, time);
    out += ",\"level\":";
    jsonkit::write_string(out, log::name(event.level));
    out += ",\"product\":";
    jsonkit::write_string(out, app);
    out += ",\"instance\":";
    jsonkit::write_string(out, host);
    lifted.write(out);
    out += ",\"target\":";
    jsonkit::write_string(out, event.target);
    if (plain) {
        out += ",\"fields\":{";
        const log::Field* fields = event.fields.begin();
        const std::size_t n = event.fields.size();
        bool first = true;
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view name = fields[i].name;
            if (top_level(name))
                continue;
            bool seen = false;
            for (std::size_t j = 0; j < i && !seen; ++j)
                seen = fields[j].name == name;
            if (seen)
                continue;
            std::size_t last = i;
            for (std::size_t j = i + 1; j < n; ++j)
                if (fields[j].name == name)
                    last = j;
            if (!first)
                out += ',';
            first = false;
            jsonkit::write_string(out, name);
            out += ':';
            write_redacted(out, name, fields[last].value);
        }
        out += '}';
    }
    out += '}';
}

// Per-thread buffers of the lines being built.
struct LineBuffers {
    // Buffers grown past this by one long line are given back.
    static constexpr std::size_t KEPT = 64 * 1024;

    std::string line;
    Lifted lifted;
    bool busy = false;

    void trim() {
        if (line.capacity() > KEPT)
            std::string().swap(line);
        if (lifted.capacity() > KEPT)
            lifted = Lifted();
    }
};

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

void scrub_into(std::string& out, std::string_view text) {
    std::size_t copied = 0; // input up to here is in `out`
    find_secrets(text, [&](std::size_t from, std::size_t to) {
        out.append(text.substr(copied, from - copied));
        out.append(MASK);
        copied = to;
    });
    out.append(text.substr(copied));
}

std::string scrub(std::string text) {
    bool found = false;
    find_secrets(text, [&](std::size_t, std::size_t) { found = true; });
    if (!found)
        return text;
    std::string out;
    out.reserve(text.size());
    scrub_into(out, text);
    return out;
}

jsonkit::Value Fields::redacted(std::string_view name, jsonkit::Value value) {
    if (secret(name))
        return jsonkit::Value(MASK);
    if (auto* s = value.as_string())
        *s = scrub(std::move(*s));
    return value;
}

void Fields::insert(std::string_view name, jsonkit::Value value) {
    values_.set(std::string(name), redacted(name, std::move(value)));
}

jsonkit::Value Fields::to_json(const log::Value& v) {
    using K = log::Value::Kind;
    switch (v.kind()) {
    case K::F64:
        return std::isfinite(v.f64()) ? jsonkit::Value(v.f64()) : jsonkit::Value(nullptr);
    case K::I64:
        return jsonkit::Value(jsonkit::Number::from_i64(v.i64()));
    case K::U64:
        return jsonkit::Value(jsonkit::Number::from_u64(v.u64()));
    case K::I128:
        return jsonkit::Value(render::int128(v.i128()));
    case K::U128:
        return jsonkit::Value(render::uint128(v.u128()));
    case K::Bool:
        return jsonkit::Value(v.boolean());
    case K::Bytes:
        return jsonkit::Value(render::bytes(v.text()));
    case K::Text:
    case K::Error:
    case K::Debug:
        return jsonkit::Value(v.text());
    }
    return jsonkit::Value();
}

void Fields::record_f64(std::string_view name, double v) {
    insert(name, to_json(log::Value(v)));
}
void Fields::record_i64(std::string_view name, std::int64_t v) {
    insert(name, jsonkit::Value(jsonkit::Number::from_i64(v)));
}
void Fields::record_u64(std::string_view name, std::uint64_t v) {
    insert(name, jsonkit::Value(jsonkit::Number::from_u64(v)));
}
void Fields::record_i128(std::string_view name, __int128 v) {
    insert(name, render::int128(v));
}
void Fields::record_u128(std::string_view name, unsigned __int128 v) {
    insert(name, render::uint128(v));
}
void Fields::record_bool(std::string_view name, bool v) {
    insert(name, jsonkit::Value(v));
}
void Fields::record_str(std::string_view name, std::string_view v) {
    insert(name, jsonkit::Value(v));
}
void Fields::record_bytes(std::string_view name, std::string_view bytes) {
    insert(name, render::bytes(bytes));
}
void Fields::record_error(std::string_view name, std::string_view display) {
    insert(name, jsonkit::Value(display));
}
void Fields::record_debug(std::string_view name, std::string_view text) {
    insert(name, jsonkit::Value(text));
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
    std::string out;
    Lifted lifted;
    write_line(out, lifted, this, app_, host_, event, time);
    return out;
}

void JournalLayer::on_event(const pipeline::Event& event) {
    char time[80];
    std::string_view now(time, utc_now_text(time));
    thread_local LineBuffers buffers;
    if (buffers.busy) {
        // An event raised while this thread builds a line (a panic on the
        // way) gets buffers of its own.
        sink_.write(line_for(event, now));
        return;
    }
    struct Busy {
        LineBuffers& b;
        explicit Busy(LineBuffers& b) : b(b) { b.busy = true; }
        ~Busy() {
            b.busy = false;
            b.trim();
        }
    } busy(buffers);
    buffers.line.clear();
    write_line(buffers.line, buffers.lifted, this, app_, host_, event, now);
    sink_.write(buffers.line);
}

} // namespace core_telemetry::line
