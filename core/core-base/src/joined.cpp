#include "core_base/joined.hpp"

#include <algorithm>

namespace core_base::thread {

void Joined::add(std::thread t) { threads_.push_back(std::move(t)); }

void Joined::leaving() {
    // A thread that `end` left behind, leaving later, is the pool's no more:
    // counted, it would make the next end think another had left.
    const auto id = std::this_thread::get_id();
    if (std::none_of(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; }))
        return;
    left_.push_back(id);
    gone_.notify_all();
}

void Joined::join_left() {
    std::erase_if(threads_, [&](std::thread& t) {
        auto at = std::find(left_.begin(), left_.end(), t.get_id());
        if (at == left_.end())
            return false;
        left_.erase(at);
        t.join();
        return true;
    });
}

bool Joined::wait_all_left(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds at_most) {
    return gone_.wait_for(lock, at_most, [&] { return left_.size() >= threads_.size(); });
}

void Joined::wait_all_left(std::unique_lock<std::mutex>& lock) {
    gone_.wait(lock, [&] { return left_.size() >= threads_.size(); });
}

void Joined::end(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds at_most) {
    (void)wait_all_left(lock, at_most);
    join_left();
    for (std::thread& t : threads_)
        t.detach();
    threads_.clear();
    left_.clear();
}

void Joined::end_pool(std::mutex& mu, bool& ending, std::condition_variable& wake,
                      std::chrono::milliseconds at_most) {
    std::unique_lock lock(mu);
    ending = true;
    wake.notify_all();
    end(lock, at_most);
}

} // namespace core_base::thread
