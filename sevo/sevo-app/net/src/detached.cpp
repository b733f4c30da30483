#include "sevo_app/net/detached.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core_base/joined.hpp"
#include "core_base/thread.hpp"
#include "core_base/timeline.hpp"

namespace sevo_app::net {

namespace {

// A thread left without a worker sleeps this long before it ends; asleep it
// costs nothing but its stack.
constexpr auto kIdle = std::chrono::seconds(30);
// How long the end of the process waits for workers still under way (their
// windows have gone, so their queues have closed and they are ending).
constexpr auto kEndWait = std::chrono::seconds(5);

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
    bool ending = false;     // the program ends: waiting threads leave
    // Every thread started here, joined once it has left its loop: by the
    // next start, or as the program ends.
    core_base::thread::Joined threads;
};

// Never destroyed: a thread still under way past the end's wait may still
// use it while the process ends.
Parked& parked() {
    static auto* p = new Parked;
    return *p;
}

// The threads end before the process does (core_base::thread::
// end_with_process): the waiting threads are woken to leave, the workers
// under way get a while to end, and every thread that has left is joined.
void end_threads() {
    // What still runs after the wait (a worker a server keeps waiting) is
    // not waited for longer.
    Parked& p = parked();
    p.threads.end_pool(p.mu, p.ending, p.wake, kEndWait);
}

void serve(Job job) {
    Parked& p = parked();
    for (;;) {
        // A worker that lets a failure out ends alone: the thread's count
        // and its next job go on.
        (void)core_base::thread::last_resort(job.body);
        // What the worker held goes as it ends, as it would with its thread.
        job = {};
        std::unique_lock lock(p.mu);
        if (--p.running == 0)
            p.quiet.notify_all();
        ++p.idle;
        const bool more =
            p.wake.wait_for(lock, kIdle, [&] { return !p.jobs.empty() || p.ending; }) &&
            !p.jobs.empty();
        --p.idle;
        if (!more) {
            p.threads.leaving();
            return;
        }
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
    static const bool ends = (core_base::thread::end_with_process(end_threads), true);
    (void)ends;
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
        p.threads.join_left();
    }
    auto started = core_base::thread::try_spawn(
        name, [job = Job{name, std::move(body)}]() mutable { serve(std::move(job)); });
    std::lock_guard lock(p.mu);
    if (!started) {
        if (--p.running == 0)
            p.quiet.notify_all();
        return false;
    }
    p.threads.add(std::move(*started));
    return true;
}

bool settle_detached(std::chrono::milliseconds at_most) {
    Parked& p = parked();
    std::unique_lock lock(p.mu);
    return p.quiet.wait_for(lock, at_most, [&] { return p.running == 0; });
}

} // namespace sevo_app::net
