#pragma once
// How often the threads of a process ran, for tests that check a process at
// rest stays asleep: the context switches of each thread (voluntary and
// involuntary) and the processor time of the process, as Linux reports them
// under /proc. A thread that sleeps until there is work adds nothing to either;
// one that wakes on a timer adds a switch at every wake-up.
// A loaded machine runs late what a process does as it settles, so the
// checks take the quietest of a few spells, and a check that still fails
// on a machine too busy to tell (test_peer::too_busy_to_tell) is skipped,
// not passed.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_peer {

struct ThreadSwitches {
    long tid = 0;
    std::string name;
    std::uint64_t switches = 0; // voluntary + involuntary
};

namespace detail {
inline std::filesystem::path proc_dir(pid_t pid) {
    return pid > 0 ? std::filesystem::path("/proc") / std::to_string(pid)
                   : std::filesystem::path("/proc/self");
}
} // namespace detail

// Every thread of the process (this one when `pid` is 0) with its switches so far.
inline std::vector<ThreadSwitches> thread_switches(pid_t pid = 0) {
    std::vector<ThreadSwitches> out;
    std::error_code ec;
    for (const auto &entry :
         std::filesystem::directory_iterator(detail::proc_dir(pid) / "task", ec)) {
        ThreadSwitches t;
        t.tid = std::strtol(entry.path().filename().c_str(), nullptr, 10);
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool counted = false;
        while (std::getline(status, line)) {
            std::string_view l = line;
            auto value = [&](std::string_view key) {
                return std::strtoull(line.c_str() + key.size(), nullptr, 10);
            };
            if (l.rfind("Name:\t", 0) == 0) {
                t.name = line.substr(6);
            } else if (l.rfind("voluntary_ctxt_switches:", 0) == 0) {
                t.switches += value("voluntary_ctxt_switches:");
                counted = true;
            } else if (l.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                t.switches += value("nonvoluntary_ctxt_switches:");
            }
        }
        // A thread that ended while it was read is left out.
        if (counted)
            out.push_back(std::move(t));
    }
    return out;
}

// The switches between two readings, per thread that is in the later one (a
// thread that started in between counts all of its own), named as there.
inline std::vector<ThreadSwitches> switches_since(const std::vector<ThreadSwitches> &before,
                                                  const std::vector<ThreadSwitches> &after) {
    std::vector<ThreadSwitches> out;
    for (const auto &a : after) {
        ThreadSwitches d = a;
        for (const auto &b : before)
            if (b.tid == a.tid && b.switches <= a.switches)
                d.switches = a.switches - b.switches;
        out.push_back(std::move(d));
    }
    return out;
}

// The sum over the threads whose name starts with `prefix` (all when empty).
inline std::uint64_t total_switches(const std::vector<ThreadSwitches> &threads,
                                    std::string_view prefix = {}) {
    std::uint64_t sum = 0;
    for (const auto &t : threads)
        if (std::string_view(t.name).rfind(prefix, 0) == 0)
            sum += t.switches;
    return sum;
}

// One line per thread that switched, "name(tid)=n", for a failure message.
inline std::string describe_switches(const std::vector<ThreadSwitches> &threads) {
    std::ostringstream out;
    for (const auto &t : threads)
        if (t.switches)
            out << t.name << '(' << t.tid << ")=" << t.switches << ' ';
    return out.str();
}

// The processor time the process has used (user and system), in clock
// ticks; with `tid`, that of its thread `tid` alone (the main thread's id
// is the process's).
inline std::uint64_t cpu_ticks(pid_t pid = 0, long tid = 0) {
    const std::filesystem::path dir =
        tid ? detail::proc_dir(pid) / "task" / std::to_string(tid) : detail::proc_dir(pid);
    std::ifstream in(dir / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces: the fields are counted after its end.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::uint64_t ticks = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::strtoull(field.c_str(), nullptr, 10);
    return ticks;
}

// The quietest of up to `spells` spells of `length`: the switches of the
// threads of `pid` (this process when 0) whose name starts with `prefix`,
// and who they were; it stops at the first spell within `bound`. Work that
// a loaded machine runs late can spill into the first spells, while a timer
// that ticks wakes the process in every one of them.
inline std::pair<std::uint64_t, std::string> quietest_spell(pid_t pid,
                                                            std::chrono::milliseconds length,
                                                            std::uint64_t bound, int spells = 3,
                                                            std::string_view prefix = {}) {
    std::pair<std::uint64_t, std::string> quietest{~std::uint64_t{0}, {}};
    for (int spell = 0; spell < spells && quietest.first > bound; ++spell) {
        const auto before = thread_switches(pid);
        std::this_thread::sleep_for(length);
        const auto woke = switches_since(before, thread_switches(pid));
        if (total_switches(woke, prefix) < quietest.first)
            quietest = {total_switches(woke, prefix), describe_switches(woke)};
    }
    return quietest;
}

} // namespace test_peer
