/*
 * Runs network requests one after another on a detached thread. Requests arrive through a shared
 * queue, run_request turns each into an outcome, and failures and replies go back through the
 * reply channel. The thread shares ownership of both, so they last as long as it needs them.
 */
#include "sevo_app/net/worker.hpp"

#include <system_error>

#include "core_base/thread.hpp"

namespace sevo_app::net {

void send_request(RequestQueue& queue, Request request) { (void)queue.try_send(std::move(request)); }

void http_thread(std::string server, std::string who, std::optional<std::string> token,
                 std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies, Limits limits) {
    Api api(std::move(token), limits);
    // The thread ends once recv gives no further request.
    while (auto request = queue->recv()) {
        Outcome outcome = run_request(api, server, who, std::move(*request));
        switch (outcome.kind) {
        case Outcome::Kind::Nothing: break;
        case Outcome::Kind::Failure:
            // A failure that cannot be delivered is dropped; the worker goes on.
            (void)replies->send(Reply::Failed{std::move(outcome.failure)});
            break;
        case Outcome::Kind::Reply:
            // Unlike a failure, a reply that cannot be delivered ends the thread.
            if (!replies->send(std::move(*outcome.reply))) return;
            break;
        }
    }
}

// True means only that the thread was started; what becomes of a request is told later through
// replies.
bool start_http_worker(std::string server, std::string who, std::optional<std::string> token,
                       std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies) {
    try {
        core_base::thread::spawn("sevo-http", [server = std::move(server), who = std::move(who),
                                               token = std::move(token), queue = std::move(queue),
                                               replies = std::move(replies)]() mutable {
            http_thread(std::move(server), std::move(who), std::move(token), std::move(queue), std::move(replies));
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace sevo_app::net
