#pragma once
// Channels carry work between threads. A channel is shared by its senders and
// its receiver through std::shared_ptr; `close` wakes everyone waiting.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace core_base {

namespace detail {

// Sleeps while `word` holds `seen`, at most `left` when one is given. It may
// return early (a change, a signal, a spurious wake): callers look again.
void wait_word(std::atomic<std::uint32_t>& word, std::uint32_t seen,
               const std::chrono::nanoseconds* left);
// Wakes up to `count` threads asleep on `word`.
void wake_word(std::atomic<std::uint32_t>& word, int count);

// A change that threads wait for under a channel's lock. Unlike a condition
// variable, a woken waiter takes the lock as any thread does, so letting it
// go afterwards costs no system call, and a change nobody waits for wakes
// nobody: one hand-over between two threads is one wake and one sleep.
class Signal {
public:
    // With `lock` held: lets it go while asleep and takes it again. The
    // caller looks at what it waits for again; nothing is promised.
    void wait(std::unique_lock<std::mutex>& lock, const std::chrono::nanoseconds* left = nullptr) {
        const std::uint32_t seen = changes_.load(std::memory_order_relaxed);
        ++waiting_;
        lock.unlock();
        wait_word(changes_, seen, left);
        lock.lock();
        --waiting_;
        // Back under the lock: a wake sent meanwhile has done its work,
        // whoever it reached (a waiter that left by itself leaves a wake
        // that reached nobody, or another sleeper).
        if (woken_ > waiting_)
            woken_ = waiting_;
        else if (woken_ > 0)
            --woken_;
    }

    // With the lock held: notes a change. True when somebody sleeps that no
    // wake is on its way to yet, who is then woken with `wake_one` once the
    // lock is let go (a thread woken under it would run only to wait for the
    // lock). Changes made before a woken waiter has run again wake nobody:
    // on one processor a sender would otherwise make a system call for every
    // item while its receiver waits for the processor.
    bool raise() {
        changes_.store(changes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (woken_ >= waiting_)
            return false;
        ++woken_;
        return true;
    }
    // As `raise`, for a change every waiter must see, woken with `wake_all`.
    bool raise_all() {
        changes_.store(changes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (woken_ >= waiting_)
            return false;
        woken_ = waiting_;
        return true;
    }
    void wake_one() { wake_word(changes_, 1); }
    void wake_all() { wake_word(changes_, INT_MAX); }

private:
    // Changed only under the lock; the system compares it before a sleep,
    // so a change made between letting the lock go and sleeping is seen.
    std::atomic<std::uint32_t> changes_{0};
    std::uint32_t waiting_ = 0; // under the lock
    std::uint32_t woken_ = 0;   // wakes sent to waiters not back yet, under the lock
};

} // namespace detail

template <class T> class Channel {
public:
    // capacity 0 makes an unbounded channel.
    explicit Channel(std::size_t capacity = 0) : capacity_(capacity) {}

    static std::shared_ptr<Channel> bounded(std::size_t capacity) {
        return std::make_shared<Channel>(capacity == 0 ? 1 : capacity);
    }
    static std::shared_ptr<Channel> unbounded() { return std::make_shared<Channel>(0); }

    // Waits while a bounded channel is full. False when the channel is closed
    // (the item is dropped).
    bool send(T item) {
        std::unique_lock lock(mu_);
        while (!closed_ && capacity_ != 0 && items_.size() >= capacity_)
            room_.wait(lock);
        if (closed_)
            return false;
        push(std::move(item), lock);
        return true;
    }

    enum class TrySend { Sent, Full, Closed };
    TrySend try_send(T item) {
        std::unique_lock lock(mu_);
        if (closed_)
            return TrySend::Closed;
        if (capacity_ != 0 && items_.size() >= capacity_)
            return TrySend::Full;
        push(std::move(item), lock);
        return TrySend::Sent;
    }

    // Waits for an item; nothing once the channel is closed and drained.
    std::optional<T> recv() {
        std::unique_lock lock(mu_);
        while (!closed_ && items_.empty())
            filled_.wait(lock);
        return pop(lock);
    }

    // Waits at most `timeout`; nothing on time-out or when closed and drained.
    template <class Rep, class Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::ceil<std::chrono::steady_clock::duration>(timeout);
        std::unique_lock lock(mu_);
        while (!closed_ && items_.empty()) {
            const std::chrono::nanoseconds left = until - std::chrono::steady_clock::now();
            if (left.count() <= 0)
                break;
            filled_.wait(lock, &left);
        }
        return pop(lock);
    }

    std::optional<T> try_recv() {
        std::unique_lock lock(mu_);
        return pop(lock);
    }

    // Waits for an item, then takes it with every item waiting behind it, in
    // order; nothing once the channel is closed and drained. A receiver that
    // hands items on pays one hand-over for all that came while it was away.
    std::deque<T> recv_all() {
        std::unique_lock lock(mu_);
        while (!closed_ && items_.empty())
            filled_.wait(lock);
        return take_all(lock);
    }

    // Every item waiting, in order, without waiting for one.
    std::deque<T> try_recv_all() {
        std::unique_lock lock(mu_);
        return take_all(lock);
    }

    void close() {
        std::unique_lock lock(mu_);
        closed_ = true;
        const bool receivers = filled_.raise_all();
        const bool senders = room_.raise_all();
        auto watcher = watcher_;
        lock.unlock();
        if (receivers)
            filled_.wake_all();
        if (senders)
            room_.wake_all();
        if (watcher)
            (*watcher)();
    }

    // A receiver that is told of each item sent, and of the close, instead
    // of waiting in `recv`: an event loop takes the items on its own thread
    // and needs no thread to wait for it. The watcher is called on the
    // sending (or closing) thread, outside the lock, and at once when items
    // already wait or the channel is closed. One at a time: false when one
    // is set already.
    using Watcher = std::shared_ptr<const std::function<void()>>;
    bool watch(Watcher watcher) {
        std::unique_lock lock(mu_);
        if (watcher_)
            return false;
        watcher_ = watcher;
        const bool now = closed_ || !items_.empty();
        lock.unlock();
        if (now)
            (*watcher)();
        return true;
    }
    void unwatch() {
        Watcher gone;
        std::lock_guard lock(mu_);
        gone.swap(watcher_);
    }

    bool closed() const {
        std::lock_guard lock(mu_);
        return closed_;
    }

    // Waits at most `timeout` for the channel to close, as a sender waits
    // for room (the close wakes it); whether it has. A sender with nothing
    // to send yet learns so of a receiver that went, without waking to look.
    template <class Rep, class Period>
    bool closed_within(std::chrono::duration<Rep, Period> timeout) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::ceil<std::chrono::steady_clock::duration>(timeout);
        std::unique_lock lock(mu_);
        while (!closed_) {
            const std::chrono::nanoseconds left = until - std::chrono::steady_clock::now();
            if (left.count() <= 0)
                break;
            room_.wait(lock, &left);
        }
        return closed_;
    }
    std::size_t size() const {
        std::lock_guard lock(mu_);
        return items_.size();
    }
    std::size_t capacity() const { return capacity_; }

private:
    // Both let the lock go before they wake anyone.
    void push(T&& item, std::unique_lock<std::mutex>& lock) {
        items_.push_back(std::move(item));
        const bool waited = filled_.raise();
        Watcher watcher;
        if (watcher_)
            watcher = watcher_;
        lock.unlock();
        if (waited)
            filled_.wake_one();
        if (watcher)
            (*watcher)();
    }

    std::deque<T> take_all(std::unique_lock<std::mutex>& lock) {
        std::deque<T> out = std::exchange(items_, {});
        const bool waited = capacity_ != 0 && !out.empty() && room_.raise_all();
        lock.unlock();
        if (waited)
            room_.wake_all();
        return out;
    }

    std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
        if (items_.empty())
            return std::nullopt;
        std::optional<T> out(std::move(items_.front()));
        items_.pop_front();
        const bool waited = capacity_ != 0 && room_.raise();
        lock.unlock();
        if (waited)
            room_.wake_one();
        return out;
    }

    const std::size_t capacity_;
    mutable std::mutex mu_;
    detail::Signal filled_, room_;
    std::deque<T> items_;
    bool closed_ = false;
    Watcher watcher_;
};

} // namespace core_base
