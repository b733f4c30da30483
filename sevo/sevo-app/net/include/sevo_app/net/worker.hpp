#pragma once
// The request queue and the HTTP worker "sevo-http": requests run in queue
// order, each reply (or failure text) goes on the reply channel in the same
// order, and nothing is retried. A request whose answer holds nothing to
// apply is answered with Reply::Answered all the same (where the plain
// road would post nothing): the window learns from it that the server
// answers, which it cannot learn from silence. A request that is still running after the
// hold time of the limits no longer holds the ones behind it: they start
// beside it, and its reply comes when it ends.
#include <memory>
#include <optional>
#include <string>

#include "core_base/channel.hpp"
#include "sevo_app/net/request.hpp"
#include "sevo_app/net/transport.hpp"

namespace sevo_app::net {

// Never blocks; a request sent after the worker has ended is dropped.
void send_request(RequestQueue& queue, Request request);

// Runs one request to its end on the calling thread.
// `subject`, when given, receives the first path the request asked for.
Outcome run_request(Api& api, const std::string& server, const std::string& who, Request request,
                    std::string* subject = nullptr);

// The worker's body: returns when the queue is closed and drained and every
// request has ended, or when a reply cannot be delivered.
void http_thread(std::string server, std::string who, std::optional<std::string> token,
                 std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies,
                 Limits limits = {});

// Starts "sevo-http" detached; false when the system refuses the thread.
bool start_http_worker(std::string server, std::string who, std::optional<std::string> token,
                       std::shared_ptr<RequestQueue> queue, std::shared_ptr<ReplyChannel> replies);

} // namespace sevo_app::net
