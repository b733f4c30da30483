// The mail views' runtime: the "durad-net" threads that run every operation
// touching a server, the cache or the disk.
#include "durad_ui/runtime.hpp"

#include <deque>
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

// Two worker threads taking jobs in order. The pool lives as long as the
// application's globals; the workers end when it goes.
class Pool {
public:
    Pool() : jobs_(core_base::Channel<std::function<void()>>::unbounded()) {
        try {
            for (int i = 0; i < 2; ++i)
                workers_.push_back(core_base::thread::spawn("durad-net", [jobs = jobs_] {
                    while (auto job = jobs->recv())
                        (*job)();
                }));
        } catch (const std::system_error&) {
            // Without its threads no mail operation could run.
            core_base::panic("the network runtime starts");
        }
    }
    ~Pool() {
        jobs_->close();
        for (auto& w : workers_)
            if (w.get_id() == std::this_thread::get_id())
                w.detach(); // the last reference went with a job of its own
            else
                w.join();
    }
    void post(std::function<void()> job) { jobs_->send(std::move(job)); }

private:
    std::shared_ptr<core_base::Channel<std::function<void()>>> jobs_;
    std::vector<std::thread> workers_;
};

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
