// The count of the engine's threads and listeners still running, and the wait
// for them to end.
#include "live.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace core_mail::live {

namespace {
// Never destroyed: a token may be let go while the process ends.
struct Count {
    std::mutex mu;
    std::condition_variable cv;
    std::size_t held = 0;
};
Count& count() {
    static Count* c = new Count;
    return *c;
}
} // namespace

Token::Token() {
    Count& c = count();
    std::lock_guard lock(c.mu);
    ++c.held;
}

Token::~Token() {
    Count& c = count();
    {
        std::lock_guard lock(c.mu);
        --c.held;
    }
    c.cv.notify_all();
}

bool settle(std::chrono::milliseconds within) {
    Count& c = count();
    std::unique_lock lock(c.mu);
    return c.cv.wait_for(lock, within, [&] { return c.held == 0; });
}

} // namespace core_mail::live
