#include "sevo_app/net/worker.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core_base/thread.hpp"

namespace sevo_app::net {

void send_request(RequestQueue& queue, Request request) {
    (void)queue.try_send(std::move(request));
}

namespace {

// Views often queue a request right after the reply to the one before
// (load after change); looking briefly before sleeping on the queue saves
// the thread's wake-up on that path.
std::optional<Request> next_request(RequestQueue& queue) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    do {
        if (auto r = queue.try_recv())
            return r;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return queue.recv();
}

// Posts what one request came to; false when a reply found no receiver.
bool post_outcome(ReplyChannel& replies, Outcome outcome) {
    switch (outcome.kind) {
    case Outcome::Kind::Nothing:
        break;
    case Outcome::Kind::Failure:
        // A failure that cannot be delivered is dropped; the worker goes on.
        (void)replies.send(Reply::Failed{std::move(outcome.failure)});
        break;
    case Outcome::Kind::Reply:
        return replies.send(std::move(*outcome.reply));
    }
    return true;
}

// The threads that run the requests, each with an agent of its own (an agent
// serves one thread). Requests are handed out in queue order and the worker
// waits for each, so replies keep that order; only a request that takes
// longer than the hold time is left to finish on its lane while the next ones
// go to another, up to kLanes at once.
class Lanes {
public:
    static constexpr std::size_t kLanes = 4;

    Lanes(const std::string& server, const std::string& who,
          const std::optional<std::string>& token, ReplyChannel& replies, Limits limits)
        : server_(server), who_(who), token_(token), replies_(replies), limits_(limits) {}

    ~Lanes() {
        for (auto& lane : lanes_)
            lane->jobs->close();
        for (auto& lane : lanes_)
            if (lane->thread.joinable())
                lane->thread.join();
    }

    // Runs the request on a free lane and waits for it, at most the hold
    // time. False once a reply could not be delivered: the worker ends.
    bool run(Request request) {
        std::unique_lock lock(mu_);
        Lane* lane = nullptr;
        done_.wait(lock, [&] {
            lane = free_lane();
            return lane || undeliverable_ || lanes_.size() < kLanes;
        });
        if (undeliverable_)
            return false;
        if (!lane && !(lane = add_lane()))
            return run_here(std::move(request), lock);
        const std::uint64_t id = ++last_id_;
        lane->running = id;
        (void)lane->jobs->send(Job{id, std::move(request)});
        done_.wait_for(lock, limits_.hold, [&] { return lane->running != id || undeliverable_; });
        return !undeliverable_;
    }

private:
    struct Job {
        std::uint64_t id = 0;
        Request request;
    };
    struct Lane {
        std::shared_ptr<core_base::Channel<Job>> jobs = core_base::Channel<Job>::bounded(1);
        std::uint64_t running = 0; // the job under way, 0 when free
        std::thread thread;
    };

    Lane* free_lane() {
        for (auto& lane : lanes_)
            if (lane->running == 0)
                return lane.get();
        return nullptr;
    }

    Lane* add_lane() {
        auto lane = std::make_unique<Lane>();
        Lane* raw = lane.get();
        auto started = core_base::thread::try_spawn(
            "sevo-http-" + std::to_string(lanes_.size() + 1), [this, raw] { serve(*raw); });
        if (!started)
            return nullptr;
        lane->thread = std::move(*started);
        lanes_.push_back(std::move(lane));
        return raw;
    }

    void serve(Lane& lane) {
        Api api(token_, limits_);
        while (auto job = lane.jobs->recv()) {
            bool delivered =
                post_outcome(replies_, run_request(api, server_, who_, std::move(job->request)));
            std::lock_guard lock(mu_);
            lane.running = 0;
            undeliverable_ = undeliverable_ || !delivered;
            done_.notify_all();
        }
    }

    // No lane could be started: the request runs on the worker itself.
    bool run_here(Request request, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        if (!here_)
            here_ = std::make_unique<Api>(token_, limits_);
        return post_outcome(replies_, run_request(*here_, server_, who_, std::move(request)));
    }

    const std::string& server_;
    const std::string& who_;
    const std::optional<std::string>& token_;
    ReplyChannel& replies_;
    const Limits limits_;
    std::mutex mu_;
    std::condition_variable done_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::uint64_t last_id_ = 0;
    bool undeliverable_ = false;
    std::unique_ptr<Api> here_;
};

} // namespace

void http_thread(std::string server, std::string who, std::optional<std::string> token,
                 std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies,
                 Limits limits) {
    Lanes lanes(server, who, token, *replies, limits);
    while (auto request = next_request(*queue))
        if (!lanes.run(std::move(*request)))
            return;
}

bool start_http_worker(std::string server, std::string who, std::optional<std::string> token,
                       std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies) {
    auto started = core_base::thread::try_spawn(
        "sevo-http", [server = std::move(server), who = std::move(who), token = std::move(token),
                      queue = std::move(queue), replies = std::move(replies)]() mutable {
            http_thread(std::move(server), std::move(who), std::move(token), std::move(queue),
                        std::move(replies));
        });
    if (!started)
        return false;
    started->detach();
    return true;
}

} // namespace sevo_app::net
