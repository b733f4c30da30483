/*
 * Plays the WebRTC stack for the engine: Stack hands out a factory and keeps every connection made
 * by it, so that a test can look inside later. A Connection goes from New to Connected inside the
 * call that brings its second description, whichever side that is. Handlers are copied under the
 * lock and called after its release, so they may call back into the connection. The Faults given
 * to a Stack pass to all its connections and choose the operations that return an error.
 */
#pragma once
// A WebRTC stack of the tests' own: connections that answer every operation
// at once and remember what they were given. A local description starts
// "gathering" (one host candidate, then the end); a connection with both
// descriptions "connects" and hands over one remote voice track. The
// handlers are called from the caller's thread, which the engine treats
// like the stack's: it only posts them onto its runtime.
#include "rtc/rtc.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake_rtc {

// Holds the peer's key-frame requests for a waiting thread. It has a lock of its own, so a long
// wait here does not block the connection.
class Sender : public rtc::Sender {
public:
    rtc::Read wait_keyframe_request(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mu_);
        // The condition is tested before waiting and after each wake-up, so a request made earlier
        // is found at once and a spurious wake-up is ignored.
        cv_.wait_for(lock, timeout, [&] { return closed_ || asked_ > 0; });
        // Requests are handed out one by one and before the end is reported: two calls of ask()
        // followed by close() give Got, Got, Ended.
        if (asked_ > 0) {
            --asked_;
            return rtc::Read::Got;
        }
        return closed_ ? rtc::Read::Ended : rtc::Read::Timeout;
    }
    void ask() {
        std::lock_guard lock(mu_);
        ++asked_;
        cv_.notify_all();
    }
    void close() {
        std::lock_guard lock(mu_);
        // Never taken back, so each later wait returns at once.
        closed_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int asked_ = 0;
    bool closed_ = false;
};

class Track : public rtc::RemoteTrack {
public:
    Track() = default;
    explicit Track(std::string mime) : mime_(std::move(mime)) {}
    // Opus even for a track made as "video/VP8", which lets a test set the type's name apart from
    // the codec.
    rtc::Codec codec() const override { return rtc::Codec::Opus; }
    std::string mime_type() const override { return mime_.empty() ? RemoteTrack::mime_type() : mime_; }
    std::uint32_t ssrc() const override { return 1; }
    // Ends at once and leaves the buffer alone, so a reader finishes without any media.
    rtc::Read read(std::vector<std::uint8_t>&, std::chrono::milliseconds) override { return rtc::Read::Ended; }
    void request_keyframe() override {}

private:
    std::string mime_;
};

// Which operations fail, for the cases that need it.
struct Faults {
    bool offer = false;
    bool local = false;
    bool remote = false;
    bool video_track = false;
};

class Connection : public rtc::PeerConnection {
public:
    Connection(std::string name, std::vector<rtc::IceServer> ice, Faults faults)
        : name_(std::move(name)), ice_(std::move(ice)), faults_(faults) {}

    void set_handlers(Handlers handlers) override {
        std::lock_guard lock(mu_);
        handlers_ = std::move(handlers);
    }
    core_base::Result<std::shared_ptr<rtc::Sender>, std::string>
    add_track(std::shared_ptr<rtc::LocalTrack> track) override {
        std::lock_guard lock(mu_);
        // Noted before the fault is looked at, so tracks() also lists a video track that was
        // refused.
        tracks_.push_back(track->codec());
        if (track->codec() == rtc::Codec::H264 && faults_.video_track)
            return core_base::err(std::string("no video"));
        // Video gets the one sender the connection keeps, so that ask() through video_sender()
        // reaches the engine. Voice gets a new one that the connection does not hold.
        if (track->codec() == rtc::Codec::H264)
            return std::shared_ptr<rtc::Sender>(video_sender_);
        return std::shared_ptr<rtc::Sender>(std::make_shared<Sender>());
    }
    core_base::Result<rtc::Description, std::string> create_offer() override {
        std::lock_guard lock(mu_);
        if (faults_.offer)
            return core_base::err(std::string("no offer"));
        return rtc::Description{rtc::SdpType::Offer, "offer from " + name_};
    }
    core_base::Result<rtc::Description, std::string> create_answer() override {
        std::lock_guard lock(mu_);
        // Only the latest remote description counts: after an answer there is nothing to answer.
        if (remote_.empty() || remote_.back().type != rtc::SdpType::Offer)
            return core_base::err(std::string("no offer to answer"));
        return rtc::Description{rtc::SdpType::Answer, "answer from " + name_};
    }
    core_base::Result<void, std::string> set_local_description(const rtc::Description& d) override {
        // Filled under the lock and used outside it. The mutex is not recursive, so a handler that
        // asked for state() under the lock would hang.
        Handlers h;
        {
            std::lock_guard lock(mu_);
            // Refused before anything is recorded, so local() stays empty and no candidate is
            // reported.
            if (faults_.local)
                return core_base::err(std::string("refused"));
            local_.push_back(d);
            h = handlers_;
        }
        // Empty before set_handlers() and again after close(), in which case gathering passes in
        // silence.
        if (h.on_candidate) {
            h.on_candidate(rtc::Candidate{"candidate:1 1 udp 2122260223 127.0.0.1 5000 typ host", "0", 0, "u" + name_});
            h.on_candidate(std::nullopt);
        }
        // Comes after the candidates, so a handler hears of them before it hears of the
        // connection.
        maybe_connect();
        return core_base::Ok{};
    }
    core_base::Result<void, std::string> set_remote_description(const rtc::Description& d) override {
        {
            std::lock_guard lock(mu_);
            if (faults_.remote)
                return core_base::err(std::string("refused"));
            remote_.push_back(d);
        }
        maybe_connect();
        return core_base::Ok{};
    }
    core_base::Result<void, std::string> add_ice_candidate(const rtc::Candidate& c) override {
        std::lock_guard lock(mu_);
        // Makes an early candidate fail instead of keeping it, so the engine's order of calls
        // shows in candidates().
        if (remote_.empty())
            return core_base::err(std::string("no remote description"));
        candidates_.push_back(c.candidate);
        return core_base::Ok{};
    }
    bool has_remote_description() const override {
        std::lock_guard lock(mu_);
        return !remote_.empty();
    }
    bool has_local_offer() const override {
        std::lock_guard lock(mu_);
        // True from a local offer until the first remote description arrives.
        return !local_.empty() && local_.back().type == rtc::SdpType::Offer && remote_.empty();
    }
    rtc::State state() const override {
        std::lock_guard lock(mu_);
        return state_;
    }
    core_base::Result<rtc::Stats, std::string> stats() override {
        std::lock_guard lock(mu_);
        return stats_;
    }
    void close() override {
        std::lock_guard lock(mu_);
        closed_ = true;
        state_ = rtc::State::Closed;
        // Dropped so that nothing is reported after the close. The video sender is closed next,
        // which frees a thread waiting on it.
        handlers_ = {};
        video_sender_->close();
    }

    // ---- for the tests
    std::vector<rtc::Description> remote() const {
        // Returns a copy made under the lock, as do the other readers, so a test can go through it
        // while the engine works on.
        std::lock_guard lock(mu_);
        return remote_;
    }
    std::vector<rtc::Description> local() const {
        std::lock_guard lock(mu_);
        return local_;
    }
    std::vector<std::string> candidates() const {
        std::lock_guard lock(mu_);
        return candidates_;
    }
    std::vector<rtc::Codec> tracks() const {
        std::lock_guard lock(mu_);
        return tracks_;
    }
    // Needs no lock, as the list is const from construction on.
    std::vector<rtc::IceServer> ice() const { return ice_; }
    bool closed() const {
        std::lock_guard lock(mu_);
        return closed_;
    }
    // Replaces the statistics as well: called without them, it clears the old ones. No handler is
    // called, unlike in maybe_connect().
    void set_state(rtc::State s, rtc::Stats stats = {}) {
        std::lock_guard lock(mu_);
        state_ = s;
        stats_ = std::move(stats);
    }
    Sender& video_sender() { return *video_sender_; }

private:
    void maybe_connect() {
        Handlers h;
        {
            std::lock_guard lock(mu_);
            // Runs after every accepted description but passes once. The state is changed under
            // the same lock, so a later exchange on a connected pair reports no second track.
            if (local_.empty() || remote_.empty() || state_ == rtc::State::Connected || closed_)
                return;
            state_ = rtc::State::Connected;
            h = handlers_;
        }
        // The state is reported before the track, the order in which the engine then gets them.
        if (h.on_state)
            h.on_state(rtc::State::Connected);
        if (h.on_track)
            h.on_track(std::make_shared<Track>());
    }

    const std::string name_;
    const std::vector<rtc::IceServer> ice_;
    const Faults faults_;
    mutable std::mutex mu_;
    Handlers handlers_;
    std::vector<rtc::Codec> tracks_;
    std::vector<rtc::Description> local_, remote_;
    std::vector<std::string> candidates_;
    rtc::State state_ = rtc::State::New;
    rtc::Stats stats_;
    bool closed_ = false;
    std::shared_ptr<Sender> video_sender_ = std::make_shared<Sender>();
};

// Every connection one engine made, in order.
class Stack {
public:
    explicit Stack(std::string name, Faults faults = {}) : name_(std::move(name)), faults_(faults) {}

    // The factory the engine is given.
    std::function<core_base::Result<std::shared_ptr<rtc::PeerConnection>, std::string>(
        const std::vector<rtc::IceServer>&)>
    factory() {
        // Captures the stack itself, which therefore has to outlive every copy of the factory.
        return [this](const std::vector<rtc::IceServer>& ice)
                   -> core_base::Result<std::shared_ptr<rtc::PeerConnection>, std::string> {
            auto c = std::make_shared<Connection>(name_, ice, faults_);
            std::lock_guard lock(mu_);
            made_.push_back(c);
            return std::shared_ptr<rtc::PeerConnection>(c);
        };
    }
    std::vector<std::shared_ptr<Connection>> made() const {
        std::lock_guard lock(mu_);
        return made_;
    }

private:
    const std::string name_;
    const Faults faults_;
    mutable std::mutex mu_;
    // Shared with the engine, so a connection it has dropped can still be asked whether it was
    // closed.
    std::vector<std::shared_ptr<Connection>> made_;
};

} // namespace fake_rtc
