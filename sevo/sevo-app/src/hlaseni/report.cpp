// Composing the problem report: the journal's recent lines, redacted and
// scrubbed twice over, capped, and the body in the server's key order.
#include "sevo_app/hlaseni/report.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core_base/build.hpp"
#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_telemetry/diagnostics.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/line.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace sevo_app::hlaseni {

namespace {

constexpr std::size_t kStamp = 19; // "YYYY-MM-DDTHH:MM:SS"

// A line is kept from the cut-off second on; a time shorter than a stamp, or
// one whose stamp would cut a character in two, never is.
bool recent(const jsonkit::Object& event, std::string_view since) {
    const auto* time = event.find("time");
    const std::string* text = time ? time->as_string() : nullptr;
    // Covers an event with no time and one whose time is not a string, as well as a time that is
    // too short.
    if (!text || text->size() < kStamp)
        return false;
    if (text->size() > kStamp && core_base::text::utf8_continuation((*text)[kStamp]))
        return false;
    // Comparing as text gives time order because both sides are 19 characters with the largest
    // unit first. Fractions and zone are ignored: "2030-01-02T03:04:05.9Z" is kept for a cut-off
    // of "2030-01-02T03:04:05". The cut-off is in UTC, so the journal's times must be too.
    return std::string_view(*text).substr(0, kStamp) >= since;
}

// Matches "::call" anywhere in the target, so "x::call" and "x::calls::y" both count. A missing or
// non-string target does not.
bool about_calls(const jsonkit::Value& event) {
    const auto* o = event.as_object();
    const auto* target = o ? o->find("target") : nullptr;
    const std::string* text = target ? target->as_string() : nullptr;
    return text && text->find("::call") != std::string::npos;
}

// Appends the recent lines of one journal text to out, in the order they stand. A line that is not
// a JSON object is skipped without stopping the rest.
void take_lines(std::string_view text, std::string_view since, Journal& out) {
    core_telemetry::journal::each_line(text, [&](std::string_view line) {
        auto parsed = jsonkit::parse(line);
        if (!parsed)
            return;
        const auto* event = parsed.value().as_object();
        if (!event || !recent(*event, since))
            return;
        // This moves the parsed value away, and event points into it, so event must not be used
        // from here on.
        auto clean = scrub_value(core_telemetry::diagnostics::redact(std::move(parsed).value()));
        auto written = jsonkit::to_string(clean);
        // A line about calls goes into both lists: copied into calls first, then moved into
        // events.
        if (about_calls(clean))
            out.calls.push_back(written);
        out.events.push_back(std::move(written));
    });
}

} // namespace

jsonkit::Value scrub_value(jsonkit::Value value) {
    return core_telemetry::diagnostics::scrub_strings(std::move(value));
}

// The format must yield exactly kStamp characters, as recent compares it with a prefix of that
// length.
std::string cutoff(std::chrono::system_clock::time_point now) {
    return core_base::time::format_utc(now - kLogWindow, "%Y-%m-%dT%H:%M:%S");
}

// Joins the newest lines that fit, walking back from the end and stopping at the first that does
// not, so the result has no gaps. Each line is counted with one byte for a newline. With cap 10
// and "aaaa", "bbb", "cc" the count runs 3, 7, then 12, which is too much, giving "bbb\ncc". If
// the last line alone is too long, the result is empty.
std::string tail_join(const std::vector<std::string>& lines, std::size_t cap) {
    std::size_t used = 0;
    auto first = lines.end();
    while (first != lines.begin()) {
        const std::size_t next = used + std::prev(first)->size() + 1;
        if (next > cap)
            break;
        used = next;
        --first;
    }
    std::string out;
    out.reserve(used);
    for (auto it = first; it != lines.end(); ++it) {
        if (it != first)
            out += '\n';
        out += *it;
    }
    return out;
}

Journal gather(const std::filesystem::path& folder, std::string_view app,
               std::string_view since) {
    auto days = core_telemetry::journal::days(folder, app);
    Journal out;
    // Takes the last two entries: of five days, indexes 3 and 4. The test keeps the unsigned
    // subtraction from wrapping when there are fewer than two.
    const std::size_t from = days.size() > 2 ? days.size() - 2 : 0;
    for (std::size_t i = from; i < days.size(); ++i)
        if (auto text = core_base::files::read_whole(days[i].path))
            take_lines(*text, since, out);
    return out;
}

// Returns nullopt only for a blank text, and does so before any journal is read.
std::optional<jsonkit::Object> compose(const Inputs& in) {
    auto text = core_base::text::trim_white_space(in.text);
    if (text.empty())
        return std::nullopt;
    const auto& build = core_base::build::current();
    auto journal = gather(in.journal, "sevo", cutoff(in.now));
    jsonkit::Object body;
    // The user's own words are scrubbed as well, not just the journal lines.
    body.push("text", core_telemetry::line::scrub(std::string(text)));
    body.push("version", build.version);
    body.push("commit", build.commit);
    // The system the program runs on, as the server's triage groups reports.
    body.push("os", core_base::build::os_name());
    body.push("server", in.server);
    body.push("screen", in.screen);
    body.push("log", tail_join(journal.events));
    body.push("call_log", tail_join(journal.calls));
    // The key is present either way, with a JSON null when there is no picture.
    body.push("screenshot", in.screenshot ? jsonkit::Value(core_base::text::base64(*in.screenshot))
                                          : jsonkit::Value());
    return body;
}

} // namespace sevo_app::hlaseni
