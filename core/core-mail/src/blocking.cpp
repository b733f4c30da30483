#include "blocking.hpp"

#include <future>

#include "net.hpp"

namespace core_mail::net {

void run_blocking(const std::function<void()>& work) {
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
