#include "sevo_app/net/detached.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "core_base/thread.hpp"
#include "core_base/timeline.hpp"

namespace sevo_app::net {

namespace {

// A thread left without a worker sleeps this long before it ends; asleep it
// costs nothing but its stack.
constexpr auto kIdle = std::chrono::seconds(30);

struct Job {
    std::string name;
    std::function<void()> body;
};

struct Parked {
    std::mutex mu;
    std::condition_variable wake;
    std::condition_variable quiet; // the last running worker has ended
    std::deque<Job> jobs;
    std::size_t idle = 0;    // threads waiting for a job
    std::size_t running = 0; // workers started and not yet ended, queued ones too
};

// Never destroyed: sleeping threads still wait on it while the process ends.
Parked& parked() {
    static auto* p = new Parked;
    return *p;
}

void serve(Job job) {
    Parked& p = parked();
    for (;;) {
        job.body();
        // What the worker held goes as it ends, as it would with its thread.
        job = {};
        std::unique_lock lock(p.mu);
        if (--p.running == 0)
            p.quiet.notify_all();
        ++p.idle;
        const bool more = p.wake.wait_for(lock, kIdle, [&] { return !p.jobs.empty(); });
        --p.idle;
        if (!more)
            return;
        job = std::move(p.jobs.front());
        p.jobs.pop_front();
        lock.unlock();
        SEVO_STAMP("thread: reused");
        core_base::thread::set_current_name(job.name);
    }
}

} // namespace

bool start_detached(std::string name, std::function<void()> body) {
    Parked& p = parked();
    {
        std::unique_lock lock(p.mu);
        ++p.running;
        // Each waiting thread takes one job: one is free only while there are
        // more of them than jobs not yet taken.
        if (p.idle > p.jobs.size()) {
            p.jobs.push_back({std::move(name), std::move(body)});
            lock.unlock();
            p.wake.notify_one();
            return true;
        }
    }
    auto started = core_base::thread::try_spawn(
        name, [job = Job{name, std::move(body)}]() mutable { serve(std::move(job)); });
    if (!started) {
        std::lock_guard lock(p.mu);
        if (--p.running == 0)
            p.quiet.notify_all();
        return false;
    }
    started->detach();
    return true;
}

bool settle_detached(std::chrono::milliseconds at_most) {
    Parked& p = parked();
    std::unique_lock lock(p.mu);
    return p.quiet.wait_for(lock, at_most, [&] { return p.running == 0; });
}

} // namespace sevo_app::net
