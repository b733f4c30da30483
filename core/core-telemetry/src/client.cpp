#include "core_telemetry/client.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>

#include "core_base/text.hpp"
#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "core_telemetry/retention.hpp"

namespace core_telemetry::client {

namespace {

constexpr const char* TARGET = "core_telemetry::client";

std::string host_name() {
    for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
        const char* v = std::getenv(name);
        if (v && core_base::text::utf8_valid(v))
            return v;
    }
    return "";
}

// The names a thread carries when nobody named it: the kernel gives new
// threads the name of the program.
const std::string& inherited_name() {
    static const std::string name = [] {
        std::string comm;
        std::ifstream("/proc/self/comm") >> comm;
        return comm;
    }();
    return name;
}

std::string thread_text() {
    std::string name = core_base::thread::current_name();
    if (name == "main")
        return name;
    std::string program = std::string(program_invocation_short_name).substr(0, 15);
    if (name.empty() || name == program || name == inherited_name())
        return "unnamed";
    return name;
}

std::string demangled(const char* frame) {
    // glibc writes "module(symbol+0x1f) [0x5555...]".
    std::string text = frame;
    auto open = text.find('(');
    auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return text;
    std::string symbol = text.substr(open + 1, plus - open - 1);
    int status = 0;
    char* plain = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !plain)
        return text;
    std::string out = text.substr(0, open + 1) + plain + text.substr(plus);
    std::free(plain);
    return out;
}

std::string backtrace_text() {
    void* frames[128];
    int n = ::backtrace(frames, 128);
    char** symbols = ::backtrace_symbols(frames, n);
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += std::to_string(i);
        out += ": ";
        out += symbols ? demangled(symbols[i]) : "??";
        if (i + 1 < n)
            out += '\n';
    }
    std::free(symbols);
    return out;
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    }
    return "a fatal signal";
}

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Best effort: the process is dying, and the hook records what it can
// before the default action ends it.
void on_fatal_signal(int sig, siginfo_t* info, void*) {
    int saved = errno;
    std::string message = std::string("fatal signal ") + signal_name(sig);
    // The kernel's own faults carry the address; signals sent by a process do not.
    if (info && info->si_code > 0 && sig != SIGABRT) {
        char addr[40];
        std::snprintf(addr, sizeof addr, " at address %p", info->si_addr);
        message += addr;
    }
    core_base::run_panic_hook({message, {}, 0, 0});
    ::signal(sig, SIG_DFL);
    errno = saved;
    ::raise(sig);
}

void on_terminate() {
    std::string message;
    bool text = true;
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            text = false;
        }
    } else {
        message = "std::terminate was called without an active exception";
    }
    core_base::run_panic_hook(
        {text ? std::optional<std::string_view>(message) : std::nullopt, {}, 0, 0});
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void install_fatal_handlers() {
    // An alternate stack lets the handler run after a stack overflow of the
    // installing thread.
    static char alt_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : FATAL_SIGNALS)
        ::sigaction(sig, &sa, nullptr);
    std::set_terminate(on_terminate);
}

} // namespace

void record_panic(const core_base::PanicInfo& info, const journal::Sink& sink) {
    std::string payload =
        info.message ? std::string(*info.message) : std::string("a panic without a message");
    std::string location = info.file.empty()
                               ? std::string("unknown")
                               : std::string(info.file) + ":" + std::to_string(info.line) + ":" +
                                     std::to_string(info.column);
    std::string thread = thread_text();
    std::string backtrace = backtrace_text();
    log::emit(
        {log::Level::Error, TARGET, __FILE__, __LINE__}, "the program panicked",
        {{"panic", payload}, {"location", location}, {"thread", thread}, {"backtrace", backtrace}});
    // The journal's own thread would wait for itself.
    if (thread != "core-journal")
        sink.flush();
}

void panic_hook(journal::Sink sink) {
    // The first backtrace loads the unwinder; do it now rather than in a
    // signal handler.
    void* warm[1];
    ::backtrace(warm, 1);
    inherited_name();
    auto previous = core_base::take_panic_hook();
    core_base::set_panic_hook(
        [sink = std::move(sink), previous = std::move(previous)](const core_base::PanicInfo& info) {
            record_panic(info, sink);
            previous(info);
        });
    install_fatal_handlers();
}

core_base::Result<Telemetry, StartError> init(Options options) {
    Setup setup{options.app, host_name(), std::move(options.folder), std::move(options.level)};
    SEVO_TRY(Telemetry telemetry, core_telemetry::init(std::move(setup)));
    auto gone = retention::sweep_days(telemetry.logs, options.app, options.keep_days,
                                      std::chrono::system_clock::now());
    if (gone != 0)
        SEVO_INFO(TARGET, "journal retention", {{"gone", gone}, {"keep_days", options.keep_days}});
    panic_hook(telemetry.sink);
    return telemetry;
}

} // namespace core_telemetry::client
