#pragma once
// The mail views' runtime: operations that touch a mail server, the mail
// cache or the disk run on "durad-net" threads of its own (two, and more
// while every one is busy, so that none waits behind another), never on the
// UI thread. An operation owns copies of all it needs and ends with a value
// or an error text; a UI task takes that outcome back to the UI thread.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "gui/app.hpp"
#include "gui/task.hpp"

namespace durad_ui::runtime {

// What an operation hands back: its value, or the text the views show.
template <class T> using Outcome = core_base::Result<T, std::string>;

namespace detail {

// Where a running operation leaves its outcome, and who is waiting for it.
template <class T> struct Slot {
    std::mutex mu;
    std::optional<Outcome<T>> outcome;
    std::function<void(Outcome<T>)> then;

    void finish(Outcome<T> o) {
        std::function<void(Outcome<T>)> waiting;
        {
            std::lock_guard lock(mu);
            if (!then) {
                outcome.emplace(std::move(o));
                return;
            }
            waiting = std::move(then);
        }
        waiting(std::move(o));
    }
    void on_finish(std::function<void(Outcome<T>)> f) {
        std::optional<Outcome<T>> ready;
        {
            std::lock_guard lock(mu);
            if (!outcome) {
                then = std::move(f);
                return;
            }
            ready = std::move(outcome);
        }
        f(std::move(*ready));
    }
};

class Pool;

// The text of an operation that did not run to its end.
std::string failure_text(std::exception_ptr failure);
// The Czech text of the mail engine's failure; the engine's own words go to
// the journal.
std::string shown_error(const core_mail::Error& error);

} // namespace detail

// The handle of a spawned operation, awaited once (by `run` or `wait`).
// Dropping it does not stop the operation.
template <class T> class Join {
public:
    explicit Join(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    // Waits for the outcome on this thread (for tests and other
    // operations; never on the UI thread).
    Outcome<T> wait() const {
        auto box = std::make_shared<std::pair<std::mutex, std::optional<Outcome<T>>>>();
        auto cv = std::make_shared<std::condition_variable>();
        slot_->on_finish([box, cv](Outcome<T> o) {
            std::lock_guard lock(box->first);
            box->second.emplace(std::move(o));
            cv->notify_all();
        });
        std::unique_lock lock(box->first);
        cv->wait(lock, [&] { return box->second.has_value(); });
        return std::move(*box->second);
    }
    const std::shared_ptr<detail::Slot<T>>& slot() const { return slot_; }

private:
    std::shared_ptr<detail::Slot<T>> slot_;
};

class Runtime {
public:
    // The application's runtime; stops the program when `init` has not run.
    static Runtime& global(gui::App& app);

    // Starts the operation at once on a "durad-net" thread. It returns a
    // core_base::Result whose error is a text or has one (the engine's
    // error gives its Czech text); an exception it throws becomes the
    // text of the failure.
    template <class F> auto spawn(F&& operation) {
        using R = std::invoke_result_t<F&>;
        using T = typename R::value_type;
        auto slot = std::make_shared<detail::Slot<T>>();
        post([slot, op = std::forward<F>(operation)]() mutable {
            try {
                R r = op();
                if (r.ok()) {
                    if constexpr (std::is_void_v<T>)
                        slot->finish(Outcome<T>{});
                    else
                        slot->finish(Outcome<T>(std::move(*r)));
                } else if constexpr (std::is_same_v<typename R::error_type, std::string>) {
                    slot->finish(core_base::err(std::move(r.error())));
                } else if constexpr (std::is_same_v<typename R::error_type, core_mail::Error>) {
                    slot->finish(core_base::err(detail::shown_error(r.error())));
                } else {
                    slot->finish(core_base::err(core_base::display(r.error())));
                }
            } catch (...) {
                slot->finish(core_base::err(detail::failure_text(std::current_exception())));
            }
        });
        return Join<T>(std::move(slot));
    }

    std::shared_ptr<detail::Pool> pool;

private:
    void post(std::function<void()> job);
};

// Makes the runtime once for the application (a second call does nothing).
void init(gui::App& app);

// The UI task of an operation: `done` runs on the UI thread with the
// outcome, unless the task was dropped first.
template <class T>
gui::Task run(gui::App& app, const Join<T>& join, std::function<void(Outcome<T>, gui::App&)> done) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<gui::Dispatcher> dispatcher = app.dispatcher();
    join.slot()->on_finish([dispatcher, cancelled, done = std::move(done)](Outcome<T> o) {
        auto d = dispatcher.lock();
        if (!d || cancelled->load())
            return; // the application has gone: the outcome is dropped
        auto boxed = std::make_shared<Outcome<T>>(std::move(o));
        d->post([done, cancelled, boxed](gui::App& a) {
            if (!cancelled->load())
                done(std::move(*boxed), a);
        });
    });
    return gui::Task(cancelled);
}

} // namespace durad_ui::runtime
