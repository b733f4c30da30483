/*
 * Carries notices one way, from a Sender to a Receiver, through a shared queue that kRoom bounds
 * and one mutex guards. A sender either blocks in send until there is room, or calls offer, which
 * when full leaves a callback to run once a notice is taken or the receiver closes. The receiver
 * still gets what was queued before it sees the end. Both ends hold the Channel by shared_ptr, so
 * either may go first.
 */
#include "core_mail/push.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace core_mail::push {

struct Channel {
    std::mutex mu;
    // Serves both a sender waiting for room and a receiver waiting for a notice, hence notify_all
    // throughout: notify_one could wake the wrong side.
    std::condition_variable cv;
    std::deque<Changed> queue;
    bool receiver_gone = false;
    bool sender_gone = false;
    // One slot: a later offer that finds the queue full replaces it, and the next take empties it.
    std::function<void()> room_wake;
    std::function<void()> close_wake;
};

std::pair<Sender, Receiver> channel() {
    auto ch = std::make_shared<Channel>();
    return {Sender(ch), Receiver(ch)};
}

Receiver& Receiver::operator=(Receiver&& o) noexcept {
    if (this != &o) {
        close();
        ch_ = std::move(o.ch_);
    }
    return *this;
}

Receiver::~Receiver() { close(); }

void Receiver::close() {
    // Null after a move or an earlier close, so closing again does nothing.
    if (!ch_)
        return;
    std::function<void()> room, closing;
    {
        std::lock_guard lock(ch_->mu);
        ch_->receiver_gone = true;
        ch_->queue.clear();
        // Taken out under the lock but run after it: a callback that calls offer or closed would
        // otherwise lock the same mutex twice.
        room = std::move(ch_->room_wake);
        closing = std::move(ch_->close_wake);
        ch_->room_wake = nullptr;
        ch_->close_wake = nullptr;
    }
    ch_->cv.notify_all();
    // Nobody will make room now, but the waiting sender must still wake: its next offer returns
    // Closed.
    if (room)
        room();
    if (closing)
        closing();
    ch_.reset();
}

namespace {
// Takes the first notice (the lock held) and hands back the wake of a
// sender that waits for room, to be called after the lock is let go.
Changed take_first(Channel& ch, std::function<void()>& wake) {
    Changed c = ch.queue.front();
    ch.queue.pop_front();
    wake = std::move(ch.room_wake);
    ch.room_wake = nullptr;
    return c;
}
} // namespace

std::optional<Changed> Receiver::next() {
    std::function<void()> wake;
    std::optional<Changed> out;
    {
        std::unique_lock lock(ch_->mu);
        ch_->cv.wait(lock, [&] { return !ch_->queue.empty() || ch_->sender_gone; });
        // Empty after the wait means the sender is gone and its last notice was taken.
        if (ch_->queue.empty())
            return std::nullopt;
        out = take_first(*ch_, wake);
    }
    ch_->cv.notify_all();
    if (wake)
        wake();
    return out;
}

std::optional<Changed> Receiver::next_for(std::chrono::milliseconds wait) {
    std::function<void()> wake;
    std::optional<Changed> out;
    {
        std::unique_lock lock(ch_->mu);
        ch_->cv.wait_for(lock, wait, [&] { return !ch_->queue.empty() || ch_->sender_gone; });
        // Either the time ran out or the sender is gone; ended() tells the two apart.
        if (ch_->queue.empty())
            return std::nullopt;
        out = take_first(*ch_, wake);
    }
    ch_->cv.notify_all();
    if (wake)
        wake();
    return out;
}

bool Receiver::ended() const {
    std::lock_guard lock(ch_->mu);
    return ch_->sender_gone && ch_->queue.empty();
}

Sender::~Sender() {
    if (!ch_)
        return;
    {
        std::lock_guard lock(ch_->mu);
        ch_->sender_gone = true;
    }
    ch_->cv.notify_all();
}

bool Sender::send(Changed notice) {
    {
        std::unique_lock lock(ch_->mu);
        ch_->cv.wait(lock, [&] { return ch_->receiver_gone || ch_->queue.size() < kRoom; });
        if (ch_->receiver_gone)
            return false;
        ch_->queue.push_back(notice);
    }
    ch_->cv.notify_all();
    return true;
}

bool Sender::closed() const {
    std::lock_guard lock(ch_->mu);
    return ch_->receiver_gone;
}

Sender::Offer Sender::offer(Changed notice, std::function<void()> wake) {
    {
        std::lock_guard lock(ch_->mu);
        if (ch_->receiver_gone)
            return Offer::Closed;
        if (ch_->queue.size() >= kRoom) {
            ch_->room_wake = std::move(wake);
            return Offer::Full;
        }
        ch_->queue.push_back(notice);
    }
    ch_->cv.notify_all();
    return Offer::Sent;
}

bool Sender::on_close(std::function<void()> wake) {
    std::lock_guard lock(ch_->mu);
    // On false the callback is dropped and will not run, so the caller must act on the close
    // itself.
    if (ch_->receiver_gone)
        return false;
    ch_->close_wake = std::move(wake);
    return true;
}

} // namespace core_mail::push
