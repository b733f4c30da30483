#pragma once
// The change notice of an account's push listener (IMAP IDLE or the JMAP
// event stream) and the bounded channel it travels on: one listener sends,
// the account's session receives. A full channel holds the listener back
// rather than dropping a notice; dropping the receiver ends the listener.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace core_mail::push {

struct Changed {
    bool mailboxes = false; // the folder list or its counts may have changed
    bool emails = false;    // messages may have arrived, gone or changed
    bool operator==(const Changed&) const = default;
};

struct Channel;

class Receiver {
public:
    explicit Receiver(std::shared_ptr<Channel> channel) : ch_(std::move(channel)) {}
    Receiver(Receiver&& o) noexcept : ch_(std::move(o.ch_)), finish_(std::move(o.finish_)) { o.finish_ = nullptr; }
    Receiver& operator=(Receiver&&) noexcept;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver(); // closes the channel

    // The next notice; nothing once the listener has ended and every queued
    // notice was read.
    std::optional<Changed> next();
    // The same, waiting at most the given time (nothing also when it passed).
    std::optional<Changed> next_for(std::chrono::milliseconds wait);
    // Whether the listener has ended and nothing is left to read.
    bool ended() const;

    // Runs once the channel is closed, when the receiver goes: a listener
    // with a thread of its own waits here for it to end, so that nothing of
    // it outlives its session.
    void finally(std::function<void()> finish) { finish_ = std::move(finish); }

private:
    std::optional<Changed> take(std::optional<std::chrono::milliseconds> wait);
    void close();
    std::shared_ptr<Channel> ch_;
    std::function<void()> finish_;
};

class Sender {
public:
    explicit Sender(std::shared_ptr<Channel> channel) : ch_(std::move(channel)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = delete;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender(); // the receiver sees the end once the queue is read

    // Sends, waiting while the channel is full; false when the receiver is gone.
    bool send(Changed notice);
    bool closed() const;

    // For a sender that must not block its thread: queues the notice when
    // there is room (Sent), tells that the receiver is gone (Closed), or keeps
    // `wake` to call once room is made or the receiver goes (Full).
    enum class Offer { Sent, Full, Closed };
    Offer offer(Changed notice, std::function<void()> wake);
    // Calls `wake` once when the receiver goes; false (and no call) when it
    // is gone already. A later call replaces the function kept before.
    bool on_close(std::function<void()> wake);

private:
    std::shared_ptr<Channel> ch_;
};

// A channel with room for this many unread notices.
constexpr std::size_t kRoom = 16;
std::pair<Sender, Receiver> channel();

} // namespace core_mail::push
