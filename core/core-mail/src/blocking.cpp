// Blocking work run on the mail runtime's pool while the caller waits.
#include "blocking.hpp"

#include <future>

#include "net.hpp"

namespace core_mail::net {

void run_blocking(const std::function<void()>& work) {
    // Already on the pool (an operation that calls another): waiting for a
    // second thread of it could wait for ever.
    if (Runtime::get().blocking.get_executor().running_in_this_thread()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    asio::post(Runtime::get().blocking, [&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

} // namespace core_mail::net
