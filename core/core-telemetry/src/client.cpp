#include "core_telemetry/client.hpp"
#include "core_base/env.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>

#include "core_base/text.hpp"
#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "core_telemetry/retention.hpp"

namespace core_telemetry::client {

namespace {

constexpr const char* TARGET = "core_telemetry::client";

std::string host_name() {
    for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
        const auto v = core_base::env::get(name);
        if (v && core_base::text::utf8_valid(*v))
            return *v;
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

// The thread's name as the panic line gives it.
std::string thread_text(std::string name) {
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

std::string backtrace_text(void* const* frames, int n) {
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

std::string backtrace_text() {
    void* frames[128];
    return backtrace_text(frames, ::backtrace(frames, 128));
}

// The event of a panic, from its finished texts.
void record_event(const std::string& payload, const std::string& location,
                  const std::string& thread, const std::string& backtrace,
                  const journal::Sink& sink) {
    log::emit(
        {log::Level::Error, TARGET, __FILE__, __LINE__}, "the program panicked",
        {{"panic", payload}, {"location", location}, {"thread", thread}, {"backtrace", backtrace}});
    // The journal's own thread would wait for itself.
    if (thread != "core-journal")
        sink.flush();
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

// A fatal signal may arrive inside malloc, or while the crashing thread holds
// a lock of the log path or the journal, so its handler does only what is
// safe there: it notes the signal, the thread's name and the raw frames in
// memory set aside for them and hands the note through a pipe to a watcher
// thread, "core-crash", which makes the panic line of them and waits for the
// journal. The handler waits for the watcher's answer at most CRASH_WAIT_MS,
// then writes the report to standard error itself with write(2) and lets the
// signal end the process: a watcher stuck on a lock the dead thread held
// delays the end by that much, never for good.
constexpr int CRASH_FRAMES = 128;
constexpr int CRASH_WAIT_MS = 3000;

struct CrashNote {
    char message[96] = {};
    char thread[64] = {};
    int frames = 0;
    void* frame[CRASH_FRAMES] = {};
};

CrashNote g_note;
std::atomic<bool> g_crashing{false};
std::atomic<int> g_to_watcher{-1};   // the handler's end of the pipe to the watcher
std::atomic<int> g_from_watcher{-1}; // the handler's end of the watcher's answers
std::atomic<pid_t> g_watcher{0};

// The sink the watcher writes through; replaced by a later installation.
std::mutex g_watch_mu;
std::shared_ptr<journal::Sink> g_watch_sink;

pid_t current_tid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Appends text to a fixed buffer, cut where it is full.
struct Fixed {
    char* at;
    std::size_t left; // room for text, the final NUL aside
    void add(const char* text) {
        for (; *text && left > 0; ++text, --left)
            *at++ = *text;
        *at = '\0';
    }
};

// "(nil)" or "0x" and the lower-case hexadecimal digits, as "%p" writes.
void add_address(Fixed& out, const void* address) {
    const auto v = reinterpret_cast<std::uintptr_t>(address);
    if (v == 0) {
        out.add("(nil)");
        return;
    }
    char digits[2 * sizeof v + 3] = {};
    int n = 0;
    for (std::uintptr_t rest = v; rest != 0; rest >>= 4)
        ++n;
    digits[0] = '0';
    digits[1] = 'x';
    for (int i = 0; i < n; ++i)
        digits[2 + n - 1 - i] = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
    out.add(digits);
}

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= std::size_t(w);
    }
}

// Waits for the watcher's answer until the time limit has passed.
bool wait_for_watcher() {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= CRASH_WAIT_MS)
            return false;
        pollfd answer{g_from_watcher, POLLIN, 0};
        const int r = ::poll(&answer, 1, int(CRASH_WAIT_MS - spent));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char byte = 0;
        return ::read(g_from_watcher, &byte, 1) == 1;
    }
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    const int saved = errno;
    if (g_crashing.exchange(true)) {
        // Another thread is recording its crash; its end is this one's too.
        ::poll(nullptr, 0, CRASH_WAIT_MS);
    } else {
        Fixed message{g_note.message, sizeof g_note.message - 1};
        message.add("fatal signal ");
        message.add(signal_name(sig));
        // The kernel's own faults carry the address; signals sent by a process do not.
        if (info && info->si_code > 0 && sig != SIGABRT) {
            message.add(" at address ");
            add_address(message, info->si_addr);
        }
        core_base::thread::current_name_into(g_note.thread, sizeof g_note.thread);
        // The unwinder was loaded when the hook was installed.
        g_note.frames = ::backtrace(g_note.frame, CRASH_FRAMES);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // A watcher that has not run yet reads the note once it does.
        if (g_to_watcher >= 0 && g_watcher.load() != current_tid()) {
            const char byte = 1;
            if (::write(g_to_watcher, &byte, 1) == 1)
                (void)wait_for_watcher();
        }
        // The runtime's report, as the default hook gives it.
        char report[256] = {};
        Fixed text{report, sizeof report - 1};
        text.add("thread '");
        text.add(g_note.thread);
        text.add("' panicked at an unknown place:\n");
        text.add(g_note.message);
        text.add("\n");
        write_all(STDERR_FILENO, report, std::strlen(report));
    }
    ::signal(sig, SIG_DFL);
    errno = saved;
    ::raise(sig);
}

// The watcher: a crash note in, the panic line out, then the answer.
void watch_crashes(int from_handler, int to_handler) {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(from_handler, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        std::shared_ptr<journal::Sink> sink;
        {
            std::lock_guard lock(g_watch_mu);
            sink = g_watch_sink;
        }
        if (sink)
            record_event(g_note.message, "unknown", thread_text(g_note.thread),
                         backtrace_text(g_note.frame, g_note.frames), *sink);
        const char done = 1;
        write_all(to_handler, &done, 1);
    }
}

// The watcher thread with its two pipes, once per process.
void start_watcher() {
    int to_watcher[2], from_watcher[2];
    if (::pipe2(to_watcher, O_CLOEXEC) != 0)
        return;
    if (::pipe2(from_watcher, O_CLOEXEC) != 0) {
        ::close(to_watcher[0]);
        ::close(to_watcher[1]);
        return;
    }
    g_from_watcher = from_watcher[0];
    g_to_watcher = to_watcher[1];
    auto started = core_base::thread::try_spawn(
        "core-crash", [from_handler = to_watcher[0], to_handler = from_watcher[1]] {
            g_watcher.store(current_tid());
            watch_crashes(from_handler, to_handler);
        });
    if (!started) {
        g_to_watcher = g_from_watcher = -1;
        for (int fd : {to_watcher[0], to_watcher[1], from_watcher[0], from_watcher[1]})
            ::close(fd);
        return;
    }
    started->detach();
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

void install_fatal_handlers(journal::Sink sink) {
    {
        std::lock_guard lock(g_watch_mu);
        g_watch_sink = std::make_shared<journal::Sink>(std::move(sink));
    }
    static std::once_flag watcher;
    std::call_once(watcher, start_watcher);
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
    record_event(payload, location, thread_text(core_base::thread::current_name()),
                 backtrace_text(), sink);
}

void panic_hook(journal::Sink sink) {
    // The first backtrace loads the unwinder; do it now rather than in a
    // signal handler.
    void* warm[1];
    ::backtrace(warm, 1);
    inherited_name();
    auto previous = core_base::take_panic_hook();
    install_fatal_handlers(sink);
    core_base::set_panic_hook(
        [sink = std::move(sink), previous = std::move(previous)](const core_base::PanicInfo& info) {
            record_panic(info, sink);
            previous(info);
        });
}

core_base::Result<Telemetry, StartError> init(Options options) {
    Setup setup{options.app, host_name(), std::move(options.folder), std::move(options.level)};
    SEVO_TRY(Telemetry telemetry, core_telemetry::init(std::move(setup)));
    auto gone = retention::sweep_days(telemetry.logs, options.app, options.keep_days,
                                      std::chrono::system_clock::now());
    if (gone != 0)
        SEVO_INFO(TARGET, "journal retention", {{"gone", gone}, {"keep_days", options.keep_days}});
    panic_hook(telemetry.sink);
    // A failure that a thread's work let out ends that work, not the
    // program: it is told here, where whoever looks into it reads it.
    core_base::thread::set_uncaught_report([](std::string_view thread, std::string_view failure) {
        SEVO_ERROR(TARGET, "a thread's work ended on a failure", {{"thread", thread}, {"error", failure}});
    });
    return telemetry;
}

} // namespace core_telemetry::client
