#include "sevo_app/net/worker.hpp"

#include <thread>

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

} // namespace

void http_thread(std::string server, std::string who, std::optional<std::string> token,
                 std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies,
                 Limits limits) {
    Api api(std::move(token), limits);
    while (auto request = next_request(*queue)) {
        Outcome outcome = run_request(api, server, who, std::move(*request));
        switch (outcome.kind) {
        case Outcome::Kind::Nothing:
            break;
        case Outcome::Kind::Failure:
            // A failure that cannot be delivered is dropped; the worker goes on.
            (void)replies->send(Reply::Failed{std::move(outcome.failure)});
            break;
        case Outcome::Kind::Reply:
            if (!replies->send(std::move(*outcome.reply)))
                return;
            break;
        }
    }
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
