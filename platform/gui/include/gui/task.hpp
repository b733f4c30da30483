#pragma once
// Handles on work the application runs: subscriptions, tasks, and the
// dispatcher other threads use to reach the UI thread.
#include "gui/forward.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gui {

// Ends a subscription or observation when dropped.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel);
    Subscription(Subscription &&o) noexcept;
    Subscription &operator=(Subscription &&o) noexcept;
    ~Subscription();
    void reset();
    // Keeps it running for the life of the application.
    void detach() { cancel_ = nullptr; }

private:
    std::function<void()> cancel_;
};

// A running task (timer, background job, channel receiver); cancelled when
// dropped unless detached.
class Task {
public:
    // Where a detached task's handlers go: the worker that runs them holds it.
    using Adopter = std::shared_ptr<std::atomic<std::shared_ptr<void>>>;

    Task() = default;
    explicit Task(std::shared_ptr<std::atomic<bool>> cancelled);
    // A task whose handlers (and all their closures hold, a view's state
    // among them) are held by the task alone: cancelled or dropped, it lets
    // them go at once, whatever its worker still waits on. Detached, they go
    // to `adopter`, and so live as long as the worker.
    Task(std::shared_ptr<std::atomic<bool>> cancelled, std::shared_ptr<void> handlers,
         Adopter adopter);
    Task(Task &&) noexcept;
    Task &operator=(Task &&o) noexcept;
    ~Task();
    void cancel();
    void detach();

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<void> handlers_;
    Adopter adopter_;
};

// Posts work to the UI thread from any thread and wakes the event loop. The
// waker is called for a job that finds none waiting and the loop not looking;
// the loop takes all that wait at once.
class Dispatcher {
public:
    void post(std::function<void(App &)> job);
    void set_waker(std::function<void()> waker);
    std::vector<std::function<void(App &)>> take();
    bool pending() const;
    // Between the two the loop takes jobs again before it rests: a job that
    // comes meanwhile wakes nobody, and one still waiting when it rests wakes it.
    void look();
    void rest();
    // The app is gone: the jobs waiting, and those posted from then on, are
    // let go unrun. A job may hold what holds the dispatcher (a channel's
    // pump does), which would keep both alive for good.
    void close();

private:
    // Calls the waker outside the queue's lock, so that waking the loop holds
    // up no poster, yet under a lock of its own, so that clearing the waker
    // waits for a call under way: the app clears it as it closes and then
    // frees what it calls into.
    void wake();

    mutable std::mutex mu_;
    std::vector<std::function<void(App &)>> jobs_;
    bool looking_ = false;
    bool closed_ = false;
    std::mutex waking_;
    std::function<void()> waker_; // guarded by waking_
};

} // namespace gui
