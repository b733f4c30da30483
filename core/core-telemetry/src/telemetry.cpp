/*
 * Starts telemetry for the whole process and ties its lifetime to a Telemetry object. In init the
 * journal writer starts first, then the filter is parsed, the layers are built, and the pipeline
 * and the facade's logger are installed. Because the writer thread already runs during the later
 * steps, each of their failure paths has to let it go. On success the thread, the sink and a weak
 * reference to the filter move into the Telemetry, which flushes and detaches when it is destroyed
 * or overwritten.
 */
#include "core_telemetry/telemetry.hpp"
#include "core_base/env.hpp"

#include <unistd.h>

#include <cstdlib>

#include "console.hpp"
#include "core_base/text.hpp"
#include "core_telemetry/facade.hpp"
#include "core_telemetry/line.hpp"
#include "core_telemetry/pipeline.hpp"
#include "core_base/system_error.hpp"

namespace core_telemetry {

namespace {

// Records of the plain facade become events with the target "log"; their own
// target and place travel as fields.
class Bridge : public facade::Logger {
public:
    void log(const facade::Record& r) override {
        log::emit({r.level, "log", r.file.data(), r.line}, r.message,
                  {{"log.target", r.target},
                   {"log.module_path", r.module_path},
                   {"log.file", r.file},
                   {"log.line", r.line}});
    }
};

// An environment variable that is set and valid UTF-8.
std::optional<std::string> env_text(const char* name) {
    // An unset variable and one with invalid UTF-8 look the same to the caller. A variable set to
    // an empty string is returned as such and so still overrides a default.
    auto v = core_base::env::get(name);
    if (!v || !core_base::text::utf8_valid(*v))
        return std::nullopt;
    return v;
}

} // namespace

std::string StartError::text() const {
    switch (kind) {
    case Kind::Filter:
        return "the log filter \"" + filter_text + "\" is invalid: " + parse.text();
    case Kind::Journal:
        return "the journal cannot start in " + folder.string() + ": " + core_base::system_error_text(io);
    case Kind::Install:
        return "telemetry is already installed";
    }
    return {};
}

Telemetry::Telemetry(journal::Sink s, std::filesystem::path l, std::weak_ptr<filter::Reloadable> f,
                     std::thread j)
    : sink(std::move(s)), logs(std::move(l)), filter(std::move(f)), journal(std::move(j)) {}

Telemetry& Telemetry::operator=(Telemetry&& other) noexcept {
    if (this != &other) {
        // What this object already holds is flushed and detached first; assigning over a joinable
        // std::thread would terminate the process.
        release();
        sink = std::move(other.sink);
        logs = std::move(other.logs);
        filter = std::move(other.filter);
        journal = std::move(other.journal);
        // A moved-from optional stays engaged, so it is reset to leave the other object without a
        // thread.
        other.journal.reset();
    }
    return *this;
}

Telemetry::~Telemetry() {
    release();
}

void Telemetry::release() {
    sink.flush();
    // Destroying a joinable std::thread terminates the process, hence the detach before the reset.
    if (journal && journal->joinable())
        journal->detach();
    journal.reset();
    sink = journal::Sink();
}

core_base::Result<Telemetry, StartError> init(Setup setup) {
    auto logs = setup.folder / "logs";
    // This decides who writes to standard output: on a terminal the console layer does, otherwise
    // the journal echoes its own lines.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    auto started = journal::start(logs, setup.app, !terminal);
    if (!started) {
        StartError e{StartError::Kind::Journal};
        e.folder = logs;
        e.io = started.error();
        return core_base::err(std::move(e));
    }
    auto [sink, thread] = std::move(started).value();
    // On failure the writer is let go; it ends once no sink is left.
    std::thread& writer = thread; // lambdas may not capture a structured binding in clang 14
    auto let_go = [&writer] { writer.detach(); };

    // The environment wins over the configured level, and a filter that does not parse fails the
    // start instead of falling back to that level.
    std::string text = env_text(FILTER_VARIABLE).value_or(setup.level);
    auto parsed = filter::Filter::parse(text);
    if (!parsed) {
        let_go();
        StartError e{StartError::Kind::Filter};
        e.parse = parsed.error();
        e.filter_text = text;
        return core_base::err(std::move(e));
    }
    // Must be read before the next statement moves the filter out of the result.
    const std::uint8_t most_verbose = parsed->most_verbose();
    auto reloadable = std::make_shared<filter::Reloadable>(std::move(parsed).value());

    std::vector<std::unique_ptr<pipeline::Layer>> layers;
    layers.push_back(std::make_unique<line::JournalLayer>(setup.app, setup.host, sink));
    if (terminal) {
        auto no_colour = env_text("NO_COLOR");
        // Colour stays on when NO_COLOR is unset or empty; any other valid text turns it off.
        layers.push_back(std::make_unique<console::ConsoleLayer>(!no_colour || no_colour->empty()));
    }
    auto pipe = std::make_shared<pipeline::Pipeline>(reloadable, std::move(layers));
    if (!pipeline::install_global(std::move(pipe))) {
        let_go();
        return core_base::err(StartError{StartError::Kind::Install});
    }
    if (!facade::set_logger(std::make_unique<Bridge>())) {
        let_go();
        return core_base::err(StartError{StartError::Kind::Install});
    }
    facade::set_max_level(most_verbose);
    // Telemetry takes the filter as a weak_ptr, so it is the pipeline's shared reference that
    // keeps the filter alive after this return.
    return Telemetry(std::move(sink), std::move(logs), reloadable, std::move(thread));
}

} // namespace core_telemetry
