#pragma once
// Threads carry the names that the journal and the panic hook report.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "core_base/result.hpp"

namespace core_base::thread {

// Starts a thread with the given name (Linux keeps the first 15 bytes for the
// kernel; the full name is kept for `current_name`). The body runs under
// `last_resort`: a failure it lets out ends the thread, not the process.
std::thread spawn(std::string name, std::function<void()> body);

// The last handler of a thread's work: a failure thrown out of `work` goes
// no further. It is reported, with the thread's name, and the work ends
// there; false then. A thread that serves a queue runs each of its jobs
// under it, so that one failed job ends that job alone.
bool last_resort(const std::function<void()>& work);

// Reports, by the same road, a failure caught where the work itself ends
// (the end of a coroutine that nothing waits for). Nothing for none.
void report_uncaught(std::exception_ptr failure) noexcept;

// Where those reports go: the thread's name and the failure's words (the
// diagnostics journal installs its own); standard error until one is set.
using UncaughtReport = std::function<void(std::string_view thread, std::string_view failure)>;
void set_uncaught_report(UncaughtReport report);

// Why the system would not start a thread.
struct SpawnError {
    int code = 0; // the errno value
    std::string text() const;
};

// `spawn` for callers that carry on without the thread: the refusal comes
// back as a value instead of an exception.
core_base::Result<std::thread, SpawnError> try_spawn(std::string name, std::function<void()> body);

// How many processors the calling thread may run on: its affinity mask, which
// a pinned process narrows, else the machine's count, else `when_unknown` (at
// least 1). Helper threads beyond it only take turns on the same processors
// and add their hand-overs to the work.
unsigned usable_cores(unsigned when_unknown = 1);

// Names the calling thread.
void set_current_name(std::string_view name);

// The calling thread's name: the one given to `spawn` or `set_current_name`,
// "main" for the process's first thread, else the kernel's name.
std::string current_name();

// `current_name` for a signal handler: copies the name into `out` (cut to
// `size` - 1 bytes and ended by a NUL) without taking a lock or allocating;
// returns the bytes copied. `size` must be at least 1.
std::size_t current_name_into(char* out, std::size_t size) noexcept;

} // namespace core_base::thread
