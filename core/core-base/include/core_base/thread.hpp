#pragma once
// Threads carry the names that the journal and the panic hook report.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// Threads that serve the whole process (a pool that keeps its threads for
// the next job, a runtime's loop) end before the program does, not after
// it: a thread still running as the process takes down its static objects
// runs on into them, and holds its own storage, which nothing frees. Such a
// pool says here how it ends, once, with its first thread; the program's
// main and every test program's end them all (`end_process_threads`) before
// they return, the last one said first. What no main ended ends as the
// process does.
void end_with_process(std::function<void()> end);
void end_process_threads();

// A thread of this process as the kernel lists it.
struct Running {
    int id = 0;       // the kernel's thread id
    std::string name; // the kernel's name: the first 15 bytes of the one given
};

// Every thread of this process as the kernel lists it now (/proc/self/task),
// the calling one and the libraries' own among them.
std::vector<Running> running_now();

// Whether `name` (a kernel's thread name) is that of a thread a system
// library starts itself and keeps for the life of the process, which the
// process has no way to end.
bool kept_by_library(std::string_view name);

// The threads of this process but the calling one (`running_now`), less
// those `kept_by_library` names: at the end of a
// program, every thread it started that its owner did not end. Threads on
// their way out (a thread just joined may still be listed for a moment, a
// detached one may not have run to its end yet) are waited for, `grace` at
// most; with no grace, the threads listed now.
std::vector<Running> others_running(std::chrono::milliseconds grace = std::chrono::milliseconds::zero());

} // namespace core_base::thread
