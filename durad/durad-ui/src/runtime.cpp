// The mail views' runtime: the "durad-net" threads that run every operation
// touching a server, the cache or the disk.
#include "durad_ui/runtime.hpp"

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core_base/channel.hpp"
#include "core_base/panic.hpp"
#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/account.hpp"

namespace durad_ui::runtime {
namespace detail {

// Worker threads taking jobs in order: two to start with, and another
// whenever a job comes while every worker is busy, up to a bound. An
// operation blocks its worker while it waits for a server, so with a fixed
// two a stuck answer and one more waiter would hold every later operation
// (a send, another folder) behind them. The pool lives as long as the
// application's globals; the workers end when it goes.
class Pool {
public:
    Pool() : jobs_(core_base::Channel<std::function<void()>>::unbounded()), state_(std::make_shared<State>()) {
        try {
            for (int i = 0; i < 2; ++i)
                add_worker();
        } catch (const std::system_error&) {
            // Without its threads no mail operation could run.
            core_base::panic("the network runtime starts");
        }
    }
    ~Pool() {
        jobs_->close();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(state_->mu);
            workers = std::move(workers_);
        }
        for (auto& w : workers)
            if (w.get_id() == std::this_thread::get_id())
                w.detach(); // the last reference went with a job of its own
            else
                w.join();
    }
    void post(std::function<void()> job) {
        bool grow = false;
        {
            std::lock_guard lock(state_->mu);
            ++state_->queued;
            grow = state_->queued > state_->idle && workers_.size() < kMostWorkers;
        }
        if (grow) {
            try {
                add_worker();
            } catch (const std::system_error&) {
                // The workers there are take the job in their turn.
            }
        }
        jobs_->send(std::move(job));
    }

private:
    static constexpr std::size_t kMostWorkers = 16;
    struct State {
        std::mutex mu;
        std::size_t idle = 0;   // workers waiting for a job
        std::size_t queued = 0; // jobs posted and not yet taken
    };
    void add_worker() {
        std::lock_guard lock(state_->mu);
        workers_.push_back(core_base::thread::spawn("durad-net", [jobs = jobs_, st = state_] {
            for (;;) {
                {
                    std::lock_guard l(st->mu);
                    ++st->idle;
                }
                auto job = jobs->recv();
                {
                    std::lock_guard l(st->mu);
                    --st->idle;
                    if (job)
                        --st->queued;
                }
                if (!job)
                    return;
                // A job that lets a failure out ends alone; the worker goes
                // on with the next one.
                (void)core_base::thread::last_resort(*job);
            }
        }));
    }
    std::shared_ptr<core_base::Channel<std::function<void()>>> jobs_;
    std::shared_ptr<State> state_;
    std::vector<std::thread> workers_; // under the state's lock
};

// What a failed operation threw is a developer's English words: the user is
// told in Czech that it failed, and those words go to the journal, where
// whoever looks into the failure reads them.
std::string failure_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        SEVO_WARN("durad_ui::runtime", "an operation failed", {{"error", e.what()}});
    } catch (...) {
        SEVO_WARN("durad_ui::runtime", "an operation failed");
    }
    return "Operace se nepovedla.";
}

std::string shown_error(const core_mail::Error& error) {
    SEVO_INFO("durad_ui::runtime", "an operation failed", {{"error", error.text()}});
    return account::words(error);
}

} // namespace detail

Runtime& Runtime::global(gui::App& app) { return app.global<Runtime>(); }

void Runtime::post(std::function<void()> job) { pool->post(std::move(job)); }

void init(gui::App& app) {
    if (app.has_global<Runtime>())
        return;
    Runtime r;
    r.pool = std::make_shared<detail::Pool>();
    app.set_global(std::move(r));
}

} // namespace durad_ui::runtime
