#include "core_base/joined.hpp"

#include <algorithm>

namespace core_base::thread {

void Joined::add(std::thread t) { threads_.push_back(std::move(t)); }

void Joined::leaving() {
    const auto id = std::this_thread::get_id();
    // One that `end` left behind is the pool's no more: its id, counted as
    // left, could stand for a later thread given the same id.
    if (auto at = std::find(abandoned_.begin(), abandoned_.end(), id); at != abandoned_.end()) {
        abandoned_.erase(at);
        return;
    }
    left_.push_back(id);
    gone_.notify_all();
}

// Whether every thread of the pool has left: counted by their own ids, since
// a thread that `end` left behind may leave later, and one may leave before
// it was added.
bool Joined::all_left() const {
    return std::all_of(threads_.begin(), threads_.end(), [&](const std::thread& t) {
        return std::find(left_.begin(), left_.end(), t.get_id()) != left_.end();
    });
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
    return gone_.wait_for(lock, at_most, [&] { return all_left(); });
}

void Joined::wait_all_left(std::unique_lock<std::mutex>& lock) {
    gone_.wait(lock, [&] { return all_left(); });
}

void Joined::end(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds at_most) {
    (void)wait_all_left(lock, at_most);
    join_left();
    for (std::thread& t : threads_) {
        abandoned_.push_back(t.get_id());
        t.detach();
    }
    threads_.clear();
}

void Joined::end_pool(std::mutex& mu, bool& ending, std::condition_variable& wake,
                      std::chrono::milliseconds at_most) {
    std::unique_lock lock(mu);
    ending = true;
    wake.notify_all();
    end(lock, at_most);
}

} // namespace core_base::thread
