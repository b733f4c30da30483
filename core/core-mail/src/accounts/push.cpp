// The bounded channel that carries a push listener's change notices to the
// account's session.
#include "core_mail/push.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace core_mail::push {

// Shared by the two ends, and lives until the last of them lets go. The mutex guards every field.
// Both directions wait on the one condition variable, hence notify_all throughout: a single
// wake-up could reach the wrong side.
struct Channel {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Changed> queue;
    bool receiver_gone = false;
    bool sender_gone = false;
    // Set by an offer that found the queue full and used once, by the next take or by the close.
    std::function<void()> room_wake;
    std::function<void()> close_wake;
};

std::pair<Sender, Receiver> channel() {
    auto ch = std::make_shared<Channel>();
    return {Sender(ch), Receiver(ch)};
}

// The receiver's present channel is closed first, so its sender learns that nobody listens.
// Without the self-assignment check that close would end the very channel to be kept.
Receiver& Receiver::operator=(Receiver&& o) noexcept {
    if (this != &o) {
        close();
        ch_ = std::move(o.ch_);
        finish_ = std::move(o.finish_);
        o.finish_ = nullptr;
    }
    return *this;
}

Receiver::~Receiver() { close(); }

// Drops unread notices and wakes the sender. A second call does nothing, as the channel is let go
// before finish_ runs.
void Receiver::close() {
    if (!ch_)
        return;
    std::function<void()> room, closing;
    {
        std::lock_guard lock(ch_->mu);
        ch_->receiver_gone = true;
        ch_->queue.clear();
        // Taken out under the lock but called after it: a wake that calls offer() or closed()
        // would otherwise lock the same mutex again.
        room = std::move(ch_->room_wake);
        closing = std::move(ch_->close_wake);
        ch_->room_wake = nullptr;
        ch_->close_wake = nullptr;
    }
    ch_->cv.notify_all();
    if (room)
        room();
    if (closing)
        closing();
    ch_.reset();
    if (auto finish = std::move(finish_)) {
        finish_ = nullptr;
        finish();
    }
}

// Gives none when the wait runs out or when the sender is gone and the queue empty; ended() tells
// the two apart. Notices queued before the sender left are still handed out. Must not be called
// after close(), which leaves no channel.
std::optional<Changed> Receiver::take(std::optional<std::chrono::milliseconds> wait) {
    std::function<void()> wake;
    Changed out;
    {
        std::unique_lock lock(ch_->mu);
        auto ready = [&] { return !ch_->queue.empty() || ch_->sender_gone; };
        if (wait)
            ch_->cv.wait_for(lock, *wait, ready);
        else
            ch_->cv.wait(lock, ready);
        if (ch_->queue.empty())
            return std::nullopt;
        out = ch_->queue.front();
        ch_->queue.pop_front();
        // A sender waiting for room is woken once the lock is let go.
        wake = std::move(ch_->room_wake);
        ch_->room_wake = nullptr;
    }
    ch_->cv.notify_all();
    if (wake)
        wake();
    return out;
}

std::optional<Changed> Receiver::next() { return take(std::nullopt); }

std::optional<Changed> Receiver::next_for(std::chrono::milliseconds wait) { return take(wait); }

bool Receiver::ended() const {
    std::lock_guard lock(ch_->mu);
    return ch_->sender_gone && ch_->queue.empty();
}

Sender::~Sender() {
    // A sender that was moved from has no channel to end.
    if (!ch_)
        return;
    {
        std::lock_guard lock(ch_->mu);
        ch_->sender_gone = true;
    }
    ch_->cv.notify_all();
}

// Blocks while the queue is full. False means the receiver is gone and the notice was not queued.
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

// Never waits for room. On Full the notice is not kept, so the caller has to offer it again after
// the wake.
Sender::Offer Sender::offer(Changed notice, std::function<void()> wake) {
    {
        std::lock_guard lock(ch_->mu);
        if (ch_->receiver_gone)
            return Offer::Closed;
        if (ch_->queue.size() >= kRoom) {
            // Stored under the same lock as the size test, so a take in between cannot be missed.
            // A later full offer replaces the earlier wake.
            ch_->room_wake = std::move(wake);
            return Offer::Full;
        }
        ch_->queue.push_back(notice);
    }
    ch_->cv.notify_all();
    return Offer::Sent;
}

// On false the wake is neither kept nor called, so the caller must act on the closing itself. A
// second call replaces the first wake.
bool Sender::on_close(std::function<void()> wake) {
    std::lock_guard lock(ch_->mu);
    if (ch_->receiver_gone)
        return false;
    ch_->close_wake = std::move(wake);
    return true;
}

} // namespace core_mail::push
