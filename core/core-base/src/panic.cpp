#include "core_base/panic.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "core_base/thread.hpp"

namespace core_base {

namespace {

// The hook slot: read-locked while a hook runs, write-locked while one is
// installed, so that the two never overlap.
std::shared_mutex& slot_lock() {
    static std::shared_mutex mu;
    return mu;
}
PanicHook& slot() {
    static PanicHook hook = default_panic_report;
    return hook;
}

thread_local int t_depth = 0;

[[noreturn]] void abort_now() {
    // The panic is reported; the abort must not be reported again as a
    // fatal signal.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

void default_panic_report(const PanicInfo& info) {
    std::string text = "thread '" + thread::current_name() + "' panicked at ";
    if (info.file.empty()) {
        text += "an unknown place";
    } else {
        text += std::string(info.file) + ":" + std::to_string(info.line) + ":" +
                std::to_string(info.column);
    }
    text += ":\n";
    text += info.message ? std::string(*info.message) : "a panic without a message";
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void run_panic_hook(const PanicInfo& info) {
    if (t_depth > 0) {
        default_panic_report(info);
        return;
    }
    ++t_depth;
    {
        std::shared_lock lock(slot_lock());
        if (slot())
            slot()(info);
    }
    --t_depth;
}

// A panic ends the process rather than unwinding the thread: no exception
// crosses a component's boundary, so nothing above a broken invariant could
// catch it, and state past a broken invariant is not to be trusted.
void panic(std::string_view message, SourceLocation where) {
    run_panic_hook({message, where.file_name(), where.line(), where.column()});
    abort_now();
}

void panic_without_message(SourceLocation where) {
    run_panic_hook({std::nullopt, where.file_name(), where.line(), where.column()});
    abort_now();
}

PanicHook take_panic_hook() {
    std::unique_lock lock(slot_lock());
    PanicHook out = std::move(slot());
    slot() = default_panic_report;
    return out ? out : PanicHook(default_panic_report);
}

void set_panic_hook(PanicHook hook) {
    std::unique_lock lock(slot_lock());
    slot() = hook ? std::move(hook) : PanicHook(default_panic_report);
}

} // namespace core_base
