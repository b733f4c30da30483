#include "sevo_app/net/worker.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core_base/sigpipe.hpp"
#include "core_base/thread.hpp"
#include "sevo_app/net/detached.hpp"
#include "core_base/timeline.hpp"

namespace sevo_app::net {

void send_request(RequestQueue& queue, Request request) {
    (void)queue.try_send(std::move(request));
}

namespace {

// Views often queue a request right after the reply to the one before
// (load after change); looking briefly before sleeping saves a wake-up on
// that path. Nothing when the look found none, at once when the queue is
// closed and drained. On one processor the sender runs only while the
// lane lets the processor go: the lane lets it go once and looks again,
// and looking on would only burn the processor while nobody sends.
std::optional<Request> look_briefly(RequestQueue& queue, bool one_processor) {
    if (one_processor) {
        if (auto r = queue.try_recv())
            return r;
        std::this_thread::yield();
        return queue.try_recv();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    do {
        if (auto r = queue.try_recv())
            return r;
        if (queue.closed())
            return queue.try_recv();
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

// The kinds that only fetch: a GET whose one product is the reply. Once
// nobody takes replies (the window has gone), running one would only load
// the server and this processor for an answer that is dropped.
bool only_fetches(const Request& request) {
    using R = Request;
    static constexpr int kinds[] = {
        R::index_of<R::LoadMe>, R::index_of<R::LoadInbox>, R::index_of<R::LoadActivity>,
        R::index_of<R::LoadAgenda>, R::index_of<R::LoadMeetings>, R::index_of<R::LoadWeather>,
        R::index_of<R::LoadCalls>, R::index_of<R::LoadChat>, R::index_of<R::LoadDeletedChannels>,
        R::index_of<R::LoadDomainChannels>, R::index_of<R::LoadDomainTeams>,
        R::index_of<R::LoadDriveHome>, R::index_of<R::LoadFeed>, R::index_of<R::LoadFiles>,
        R::index_of<R::LoadItemHistory>, R::index_of<R::LoadMessageHistory>,
        R::index_of<R::LoadOlderMessages>, R::index_of<R::LoadPeople>,
        R::index_of<R::LoadPersonCard>, R::index_of<R::LoadPinned>, R::index_of<R::LoadPlaces>,
        R::index_of<R::LoadPolicy>, R::index_of<R::LoadSaved>, R::index_of<R::LoadSpaceFiles>,
        R::index_of<R::LoadSpaceThreads>, R::index_of<R::LoadTeamActivity>,
        R::index_of<R::LoadTeamChannels>, R::index_of<R::LoadTeamMembers>,
        R::index_of<R::LoadThread>, R::index_of<R::LoadThreadAround>,
        R::index_of<R::LoadVersions>, R::index_of<R::ReloadThread>, R::index_of<R::Search>};
    const int kind = request.index();
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// Posts what one request came to, as the answer to its asking; false when
// a reply found no receiver.
bool post_outcome(ReplyChannel& replies, Outcome outcome, std::size_t request, std::uint64_t asked) {
    switch (outcome.kind) {
    case Outcome::Kind::Nothing: {
        // Said all the same, though there is nothing to apply: the window
        // tells from it that a silent server answers again, and that a
        // change it keeps until the server has it (a draft) went through.
        // Like a failure, it is dropped when nobody receives it.
        Reply answered = Reply::Answered{request};
        answered.asked = asked;
        (void)replies.send(std::move(answered));
        break;
    }
    case Outcome::Kind::Failure: {
        // A failure that cannot be delivered is dropped; the worker goes on.
        Reply failed = Reply::Failed{std::move(outcome.failure), false, request};
        failed.asked = asked;
        (void)replies.send(std::move(failed));
        break;
    }
    case Outcome::Kind::Reply:
        outcome.reply->asked = asked;
        return replies.send(std::move(*outcome.reply));
    }
    return true;
}

// A token the server refused on the way ends the session after the outcome
// (a message that could not go still reaches the unsent queue first): every
// later request would be refused too, and the window would look signed in
// while nothing it asks for comes.
bool post_outcome(ReplyChannel& replies, Outcome outcome, Api& api, std::size_t request,
                  std::uint64_t asked) {
    const bool refused = api.take_refused_token();
    const bool signed_out =
        outcome.kind == Outcome::Kind::Reply && outcome.reply->as<Reply::SignedOut>();
    if (!post_outcome(replies, std::move(outcome), request, asked))
        return false;
    return !refused || signed_out || replies.send(Reply::SignedOut{});
}

// The threads that run the requests, each with an agent of its own (an agent
// serves one thread). Requests are taken in queue order and each runs to its
// end before the next is taken, so replies keep that order; only a request
// that takes longer than the hold time is left to finish on its lane while
// the next ones go to another, up to kLanes at once.
//
// Strictly one at a time, a slow upload or download, or a server that has
// stalled, would hold every other request of the window behind it: nothing
// the user does would load or change anything until the transport's limits
// (up to ten minutes for a file) let it go, and the app would look frozen.
//
// One lane at a time leads: after its request it takes the next one from the
// queue itself, and when the queue stays empty it waits on the queue itself,
// so a request passes from the caller to the thread that runs it and back
// with no hand-off in between, in a busy stretch and after a quiet one alike.
// The worker's own thread watches the leader's request against the hold time
// (waking once per hold time, not per request); it waits on the queue and
// hands out only while nobody leads: at the start, and while every lane is
// held by a long request.
class Lanes {
public:
    static constexpr std::size_t kLanes = 4;
    // An idle leader is looked at no more often than this, whatever the
    // hold time.
    static constexpr std::chrono::milliseconds kLeastLook{10};

    Lanes(const std::string& server, const std::string& who,
          const std::optional<std::string>& token, RequestQueue& queue, ReplyChannel& replies,
          Limits limits)
        : server_(server), who_(who), token_(token), queue_(queue), replies_(replies),
          limits_(limits) {}

    ~Lanes() {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
            for (auto& lane : lanes_)
                lane->wake.notify_one();
        }
        for (auto& lane : lanes_)
            if (lane->thread.joinable())
                lane->thread.join();
    }

    // Runs the queue's requests until it is closed and drained or a reply
    // could not be delivered, then waits for every request under way.
    void run() {
        std::unique_lock lock(mu_);
        for (;;) {
            watch(lock);
            if (ended_)
                break;
            // Nobody leads: the queue is waited for here.
            lock.unlock();
            std::optional<Request> request = queue_.recv();
            lock.lock();
            if (!request)
                ended_ = true;
            if (ended_)
                break;
            if (replies_.closed()) {
                // The window has gone: nobody waits for an answer, so no
                // lane is started; what changes the server still goes.
                if (!only_fetches(*request))
                    run_here(std::move(*request), lock);
                continue;
            }
            hand_out(std::move(*request), lock);
        }
        worker_.wait(lock, [&] {
            return std::none_of(lanes_.begin(), lanes_.end(),
                                [](const auto& lane) { return lane->job != 0; });
        });
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Lane {
        std::condition_variable wake;
        std::optional<Request> given; // handed out by the worker, not yet taken up
        std::uint64_t job = 0;        // the request under way, 0 when free
        Clock::time_point since;
        std::thread thread;
    };

    // While a lane leads: once its request has run for the hold time, the
    // queue goes to another lane.
    void watch(std::unique_lock<std::mutex>& lock) {
        while (leader_ && !ended_) {
            Lane& lane = *leader_;
            if (lane.job == 0) {
                // The leader is idle, most often waiting on the queue. It is
                // looked at again within a hold time, which watches a request
                // it takes from its start without a wake of this thread on
                // the request's way.
                worker_.wait_for(lock, std::max(limits_.hold, kLeastLook));
                continue;
            }
            const auto due = lane.since + limits_.hold;
            if (Clock::now() < due) {
                worker_.wait_until(lock, due);
                continue;
            }
            Lane* next = free_lane();
            if (!next)
                next = add_lane();
            // With no lane to spare nobody leads: the queue is waited for
            // here, and its next request waits for a lane.
            leader_ = next;
            if (next)
                next->wake.notify_one();
        }
    }

    // Gives the request to a free lane, which leads from then on, and waits
    // for one while all are busy.
    void hand_out(Request request, std::unique_lock<std::mutex>& lock) {
        Lane* lane = nullptr;
        worker_.wait(lock, [&] {
            lane = free_lane();
            return lane || ended_ || lanes_.size() < kLanes;
        });
        if (ended_)
            return;
        if (!lane && !(lane = add_lane())) {
            run_here(std::move(request), lock);
            return;
        }
        lane->job = ++last_id_;
        lane->since = Clock::now();
        lane->given = std::move(request);
        leader_ = lane;
        lane->wake.notify_one();
    }

    Lane* free_lane() {
        for (auto& lane : lanes_)
            if (lane->job == 0 && lane.get() != leader_)
                return lane.get();
        return nullptr;
    }

    Lane* add_lane() {
        if (lanes_.size() >= kLanes)
            return nullptr;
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
        // The lane runs requests and nothing else: SIGPIPE stays blocked on
        // it, and no request pays the system calls of blocking it anew.
        core_base::sigpipe::keep_blocked();
        const bool one_processor = core_base::thread::usable_cores() == 1;
        Api api(token_, limits_);
        std::unique_lock lock(mu_);
        for (;;) {
            lane.wake.wait(
                lock, [&] { return stopping_ || lane.given || (leader_ == &lane && !ended_); });
            if (stopping_)
                return;
            std::optional<Request> request = std::move(lane.given);
            lane.given.reset();
            if (!request) {
                lock.unlock();
                request = look_briefly(queue_, one_processor);
                if (!request)
                    request = queue_.recv();
                lock.lock();
                if (!request || ended_) {
                    // The queue is closed and drained, or the worker is
                    // ending: a request taken after the end is dropped, as
                    // the worker would drop it.
                    ended_ = true;
                    if (leader_ == &lane)
                        leader_ = nullptr;
                    worker_.notify_one();
                    continue;
                }
                lane.job = ++last_id_;
                lane.since = Clock::now();
            }
            if (replies_.closed() && only_fetches(*request)) {
                lane.job = 0;
                if (leader_ != &lane || ended_)
                    worker_.notify_one();
                continue;
            }
            const std::uint64_t job = lane.job;
            lock.unlock();
            SEVO_STAMP("lane: request");
            const bool delivered = run_and_deliver(api, std::move(*request), job);
            SEVO_STAMP("lane: reply");
            lock.lock();
            lane.job = 0;
            if (!delivered) {
                end_undelivered();
                if (leader_ == &lane)
                    leader_ = nullptr;
            }
            // The worker may wait for a free lane or for the last request.
            if (leader_ != &lane || ended_)
                worker_.notify_one();
        }
    }

    // Runs one request (`job` its place in the queue's order) and posts what
    // it came to. Requests run side by side once one is slow, so a fetch can
    // end after a later fetch of the same address: its answer is older than
    // the one already shown and is dropped, never shown over it.
    bool run_and_deliver(Api& api, Request request, std::uint64_t job) {
        const auto kind = std::size_t(request.index());
        const std::uint64_t asked = request.asked;
        const bool fetch = only_fetches(request);
        std::string subject;
        // A request that lets a failure out fails alone, told as any failed
        // request is; the lane goes on with the next one.
        Outcome outcome = Outcome::failed("požadavek se nepodařilo vyřídit");
        (void)core_base::thread::last_resort(
            [&] { outcome = run_request(api, server_, who_, std::move(request), fetch ? &subject : nullptr); });
        std::lock_guard order(deliver_mu_);
        if (fetch && !subject.empty()) {
            // Only a later fetch of the same address can overtake one, and
            // at most a few run at once: a long list of addresses is of no use.
            if (newest_.size() > kSubjectsKept)
                newest_.clear();
            auto [at, fresh] = newest_.try_emplace(subject, job);
            if (!fresh && at->second > job)
                return !api.take_refused_token() || replies_.send(Reply::SignedOut{});
            at->second = job;
        }
        return post_outcome(replies_, std::move(outcome), api, kind, asked);
    }

    // No lane could be started: the request runs on the worker itself.
    void run_here(Request request, std::unique_lock<std::mutex>& lock) {
        const std::uint64_t job = ++last_id_;
        lock.unlock();
        if (!here_)
            here_ = std::make_unique<Api>(token_, limits_);
        const bool delivered = run_and_deliver(*here_, std::move(request), job);
        lock.lock();
        if (!delivered)
            end_undelivered();
    }

    // A reply found no receiver: the worker ends with the queue still open.
    // Nobody will take its requests any more, so it is closed, which also
    // wakes a leader waiting on it.
    void end_undelivered() {
        ended_ = true;
        queue_.close();
    }

    const std::string& server_;
    const std::string& who_;
    const std::optional<std::string>& token_;
    RequestQueue& queue_;
    ReplyChannel& replies_;
    const Limits limits_;
    std::mutex mu_;
    std::condition_variable worker_; // the worker's thread waits on it
    std::vector<std::unique_ptr<Lane>> lanes_;
    Lane* leader_ = nullptr; // the lane that takes from the queue, if any
    bool ended_ = false;     // the queue is closed and drained, or a reply found no receiver
    bool stopping_ = false;
    std::uint64_t last_id_ = 0;
    std::unique_ptr<Api> here_;
    // The newest fetch delivered per address, in the queue's order.
    static constexpr std::size_t kSubjectsKept = 512;
    std::mutex deliver_mu_;
    std::unordered_map<std::string, std::uint64_t> newest_;
};

} // namespace

void http_thread(std::string server, std::string who, std::optional<std::string> token,
                 std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies,
                 Limits limits) {
    Lanes lanes(server, who, token, *queue, *replies, limits);
    lanes.run();
}

bool start_http_worker(std::string server, std::string who, std::optional<std::string> token,
                       std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies) {
    return start_detached(
        "sevo-http", [server = std::move(server), who = std::move(who), token = std::move(token),
                      queue = std::move(queue), replies = std::move(replies)]() mutable {
            http_thread(std::move(server), std::move(who), std::move(token), std::move(queue),
                        std::move(replies));
        });
}

} // namespace sevo_app::net
