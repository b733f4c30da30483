#include "core_base/thread.hpp"
#include "core_base/timeline.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include "core_base/system_error.hpp"

namespace core_base::thread {

namespace {
thread_local std::string t_name;

void name_kernel_thread(std::string_view name) {
    std::string short_name(name.substr(0, 15));
    pthread_setname_np(pthread_self(), short_name.c_str());
}
} // namespace

void set_current_name(std::string_view name) {
    t_name = std::string(name);
    name_kernel_thread(name);
}

std::string current_name() {
    if (!t_name.empty()) return t_name;
    if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return "main";
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return buf;
}

std::size_t current_name_into(char* out, std::size_t size) noexcept {
    const char* from = nullptr;
    std::size_t n = 0;
    char kernel[16] = {};
    if (!t_name.empty()) {
        from = t_name.data();
        n = t_name.size();
    } else if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) {
        from = "main";
        n = 4;
    } else {
        // The kernel's own name: one system call, no library lock.
        ::prctl(PR_GET_NAME, kernel, 0, 0, 0);
        from = kernel;
        n = ::strnlen(kernel, sizeof kernel - 1);
    }
    n = std::min(n, size - 1);
    std::memcpy(out, from, n);
    out[n] = '\0';
    return n;
}

namespace {

struct Reports {
    std::mutex mu;
    UncaughtReport report;
};
// Never destroyed: a thread may still report while the process ends.
Reports& reports() {
    static auto* r = new Reports;
    return *r;
}

std::string words_of(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a failure that is no exception";
    }
}

} // namespace

void set_uncaught_report(UncaughtReport report) {
    Reports& r = reports();
    std::lock_guard lock(r.mu);
    r.report = std::move(report);
}

void report_uncaught(std::exception_ptr failure) noexcept {
    if (!failure)
        return;
    try {
        const std::string words = words_of(failure);
        const std::string thread = current_name();
        UncaughtReport report;
        {
            Reports& r = reports();
            std::lock_guard lock(r.mu);
            report = r.report;
        }
        if (report)
            report(thread, words);
        else
            std::fprintf(stderr, "thread '%s' ended its work on a failure: %s\n", thread.c_str(), words.c_str());
    } catch (...) {
        // A report that cannot be made (no memory left for its words) is
        // not made; the failure still goes no further.
    }
}

bool last_resort(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (abi::__forced_unwind&) {
        throw; // a thread being cancelled unwinds to its end
    } catch (...) {
        report_uncaught(std::current_exception());
        return false;
    }
}

std::thread spawn(std::string name, std::function<void()> body) {
    SEVO_STAMP("thread: spawn");
    return std::thread([name = std::move(name), body = std::move(body)]() mutable {
        SEVO_STAMP("thread: running");
        set_current_name(name);
        (void)last_resort(body);
        SEVO_STAMP("thread: end");
    });
}

std::string SpawnError::text() const {
    return std::string("cannot start a thread: ") + system_error_text(code);
}

unsigned usable_cores(unsigned when_unknown) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return unsigned(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : std::max(1u, when_unknown);
}

core_base::Result<std::thread, SpawnError> try_spawn(std::string name, std::function<void()> body) {
    try {
        return spawn(std::move(name), std::move(body));
    } catch (const std::system_error& e) {
        return core_base::err(SpawnError{e.code().value()});
    }
}

} // namespace core_base::thread
