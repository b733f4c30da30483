/*
 * Renders one pipeline event as text and writes it to standard output. on_event takes the current
 * time and passes it to format, which builds the whole text in memory: time, level, enclosing
 * spans, target, message, then fields. Values under a secret name are masked on the way, both in
 * spans and in fields. The colour flag is fixed at construction, while a span's values are read
 * under that span's own lock.
 */
#include "console.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

#include "core_base/time.hpp"
#include "core_telemetry/line.hpp"
#include "render.hpp"
#include "jsonkit/write.hpp"

namespace core_telemetry::console {

namespace {

const char* level_colour(log::Level l) {
    switch (l) {
    case log::Level::Trace:
        return "\x1b[35m";
    case log::Level::Debug:
        return "\x1b[34m";
    case log::Level::Info:
        return "\x1b[32m";
    case log::Level::Warn:
        return "\x1b[33m";
    case log::Level::Error:
        return "\x1b[31m";
    }
    return "";
}

// Every label is five characters wide, so that what follows the level starts in the same column.
const char* level_label(log::Level l) {
    switch (l) {
    case log::Level::Trace:
        return "TRACE";
    case log::Level::Debug:
        return "DEBUG";
    case log::Level::Info:
        return " INFO";
    case log::Level::Warn:
        return " WARN";
    case log::Level::Error:
        return "ERROR";
    }
    return "";
}

// The terminal shows what the journal would: secrets stay masked here too.
std::string shown(std::string_view name, const log::Value& v) {
    // The name is checked before the value is rendered, so a secret never becomes text here.
    if (line::secret(name))
        return std::string(line::MASK);
    std::string text = render::text(v);
    // Scrubbing comes before quoting, so that it sees the raw text and not JSON escapes.
    if (v.kind() == log::Value::Kind::Text) {
        std::string quoted;
        jsonkit::write_string(quoted, line::scrub(std::move(text)));
        return quoted;
    }
    if (v.kind() == log::Value::Kind::Error || v.kind() == log::Value::Kind::Debug)
        return line::scrub(std::move(text));
    return text;
}

} // namespace

std::string ConsoleLayer::format(const pipeline::Event& event, std::string_view time) const {
    auto paint = [&](std::string& out, const char* code, std::string_view text) {
        if (colour_)
            out += code;
        out += text;
        if (colour_)
            out += "\x1b[0m";
    };
    std::string out;
    paint(out, "\x1b[2m", time);
    out += ' ';
    paint(out, level_colour(event.level), level_label(event.level));
    out += ' ';

    // Every enclosing span is named, however deep they nest: outermost first.
    std::vector<const log::SpanData*> chain;
    for (const log::SpanData* s = event.span; s; s = s->parent.get())
        chain.push_back(s);
    for (std::size_t depth = chain.size(); depth > 0;) {
        const log::SpanData* s = chain[--depth];
        paint(out, "\x1b[1m", s->name);
        // The lock is taken anew for each span and released at the end of its turn, so two span
        // locks are never held together here.
        std::shared_lock lock(s->mu);
        if (!s->values.empty()) {
            out += '{';
            bool first = true;
            for (const auto& [name, text] : s->values) {
                if (!first)
                    out += ' ';
                first = false;
                out += name;
                out += '=';
                out += line::secret(name) ? std::string(line::MASK) : line::scrub(text);
            }
            out += '}';
        }
        out += ':';
        // depth is already counted down, so 0 means the innermost span: two spans give
        // "outer:inner: ".
        if (depth == 0)
            out += ' ';
    }
    paint(out, "\x1b[2m", event.target);
    out += ": ";
    out += line::scrub(std::string(event.message));
    for (const auto& f : event.fields) {
        out += ' ';
        paint(out, "\x1b[3m", f.name);
        out += '=';
        out += shown(f.name, f.value);
    }
    out += '\n';
    return out;
}

void ConsoleLayer::on_event(const pipeline::Event& event) {
    std::string text =
        format(event, core_base::time::rfc3339_millis(std::chrono::system_clock::now()));
    // The finished text goes out in a single call, which keeps events from several threads from
    // mixing within a line.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace core_telemetry::console
