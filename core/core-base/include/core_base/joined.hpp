#pragma once
// Threads that end with the process rather than after it. A thread still
// running as the process ends holds its own storage (its thread-local
// caches, the runtime's and the libraries' per-thread blocks), which nothing
// frees; a pool that keeps threads for the next job joins each one once it
// has left its loop: at the pool's next start, or as the process ends.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace core_base::thread {

// The threads one pool has started. Every call is made under the pool's own
// lock, the one its threads take as they leave.
class Joined {
public:
    // A thread the pool has started.
    void add(std::thread t);
    // Said by a thread of the pool as it leaves its loop; after it the thread
    // takes the pool's lock no more.
    void leaving();
    // Joins the threads that have left (they no longer take the lock).
    void join_left();
    // Waits, letting the lock go meanwhile, until every thread has left, at
    // most `at_most`; whether they all have.
    bool wait_all_left(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds at_most);
    void wait_all_left(std::unique_lock<std::mutex>& lock);
    // As the pool ends (it has told its threads to leave): waits at most
    // `at_most` for them, joins those that have left and leaves the rest, a
    // thread a peer keeps waiting, to end with the process; those are the
    // pool's no more. The pool may start threads again after it.
    void end(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds at_most);
    // The same for a pool whose threads wait on `wake` for work until
    // `ending`: takes `mu`, sets `ending`, wakes them all and ends them.
    void end_pool(std::mutex& mu, bool& ending, std::condition_variable& wake, std::chrono::milliseconds at_most);

private:
    bool all_left() const;
    std::condition_variable gone_; // a thread has left
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> left_;
    std::vector<std::thread::id> abandoned_; // left running by `end`, not yet gone
};

} // namespace core_base::thread
