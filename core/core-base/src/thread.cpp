#include "core_base/thread.hpp"
#include "core_base/timeline.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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
// The kernel's name of thread `id` of this process, without its line end;
// empty when the thread has gone meanwhile.
std::string kernel_name(int id) {
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    std::string name(buf, n > 0 ? std::size_t(n) : 0);
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

} // namespace

std::vector<Running> running_now() {
    std::vector<Running> out;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return out;
    while (const dirent* entry = ::readdir(dir)) {
        const int id = std::atoi(entry->d_name);
        if (id <= 0)
            continue;
        // A thread that ended meanwhile has no name left to read.
        std::string name = kernel_name(id);
        if (!name.empty())
            out.push_back({id, std::move(name)});
    }
    ::closedir(dir);
    return out;
}

namespace {
struct Ends {
    std::mutex mu;
    std::vector<std::function<void()>> ends;
    // What no main ended.
    ~Ends() { run(); }
    void run() {
        for (;;) {
            std::function<void()> end;
            {
                std::lock_guard lock(mu);
                if (ends.empty())
                    return;
                end = std::move(ends.back());
                ends.pop_back();
            }
            end();
        }
    }
};
Ends& ends() {
    static Ends e;
    return e;
}
} // namespace

void end_with_process(std::function<void()> end) {
    Ends& e = ends();
    std::lock_guard lock(e.mu);
    e.ends.push_back(std::move(end));
}

void end_process_threads() { ends().run(); }

bool kept_by_library(std::string_view name) {
    // Exact names, and prefixes only where the library numbers or names its
    // threads itself; never one of ours (named by `spawn`), which their owner
    // ends.
    struct Kept {
        std::string_view name;
        bool prefix;
    };
    static constexpr std::array kept{
        // GLib's thread that carries every message-bus connection (the
        // keyring's, the notification service's, the toolkit's): started with
        // the first connection and never ended, even once the last has gone.
        Kept{"gdbus", false},
        // GLib's worker context (file monitors, the settings back end, name
        // resolution): started when first asked for, kept for the process.
        Kept{"gmain", false},
        // GLib's shared thread pool (GIO's asynchronous jobs run on it): a
        // thread it leaves idle ends only after GLib's own idle time, and the
        // pool's spawner stays. GLib names them "pool", "pool-spawner" or
        // after the program ("pool-<program>").
        Kept{"pool", false},
        Kept{"pool-", true},
        // GStreamer's system clock, one for the process, which keeps the
        // thread of its timed waits until the library is taken down.
        Kept{"GstSystemClock", false},
    };
    return std::any_of(kept.begin(), kept.end(), [&](const Kept& k) {
        return k.prefix ? name.substr(0, k.name.size()) == k.name : name == k.name;
    });
}

std::vector<Running> others_running(std::chrono::milliseconds grace) {
    const auto until = std::chrono::steady_clock::now() + grace;
    const int self = static_cast<int>(syscall(SYS_gettid));
    for (;;) {
        std::vector<Running> left = running_now();
        std::erase_if(left, [&](const Running& t) { return t.id == self || kept_by_library(t.name); });
        if (left.empty() || std::chrono::steady_clock::now() >= until)
            return left;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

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
