#pragma once
// Channels carry work between threads. A channel is shared by its senders and
// its receiver through std::shared_ptr; `close` wakes everyone waiting.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace core_base {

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
    // The receiver is woken after the lock is let go: woken under it, it
    // would run only to wait for the lock again, two more thread switches
    // where both share a core.
    bool send(T item) {
        std::unique_lock lock(mu_);
        not_full_.wait(lock,
                       [&] { return closed_ || capacity_ == 0 || items_.size() < capacity_; });
        if (closed_)
            return false;
        items_.push_back(std::move(item));
        lock.unlock();
        not_empty_.notify_one();
        return true;
    }

    enum class TrySend { Sent, Full, Closed };
    TrySend try_send(T item) {
        std::unique_lock lock(mu_);
        if (closed_)
            return TrySend::Closed;
        if (capacity_ != 0 && items_.size() >= capacity_)
            return TrySend::Full;
        items_.push_back(std::move(item));
        lock.unlock();
        not_empty_.notify_one();
        return TrySend::Sent;
    }

    // Waits for an item; nothing once the channel is closed and drained.
    std::optional<T> recv() {
        std::unique_lock lock(mu_);
        not_empty_.wait(lock, [&] { return closed_ || !items_.empty(); });
        return pop_locked();
    }

    // Waits at most `timeout`; nothing on time-out or when closed and drained.
    template <class Rep, class Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mu_);
        not_empty_.wait_for(lock, timeout, [&] { return closed_ || !items_.empty(); });
        return pop_locked();
    }

    std::optional<T> try_recv() {
        std::lock_guard lock(mu_);
        return pop_locked();
    }

    void close() {
        std::lock_guard lock(mu_);
        closed_ = true;
        not_empty_.notify_all();
        not_full_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mu_);
        return closed_;
    }
    std::size_t size() const {
        std::lock_guard lock(mu_);
        return items_.size();
    }
    std::size_t capacity() const { return capacity_; }

private:
    std::optional<T> pop_locked() {
        if (items_.empty())
            return std::nullopt;
        std::optional<T> out(std::move(items_.front()));
        items_.pop_front();
        not_full_.notify_one();
        return out;
    }

    const std::size_t capacity_;
    mutable std::mutex mu_;
    std::condition_variable not_empty_, not_full_;
    std::deque<T> items_;
    bool closed_ = false;
};

} // namespace core_base
