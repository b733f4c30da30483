// The checked POST of message sends and share links: a refusal by the
// server's policy comes back with its reason instead of a failure text.
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "sevo_app/net/transport.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/net/read.hpp"
#include "jsonkit/write.hpp"

namespace sevo_app::net {

CheckedReply post_checked(Api& api, const std::string& url, const jsonkit::Value& body) {
    Outgoing req = authorized_post(api, url);
    req.headers.emplace_back("content-type", "application/json; charset=utf-8");
    req.body = jsonkit::to_string(body);
    auto reply = send(api, std::move(req), kTextLimit);
    if (!reply)
        return {CheckedReply::Kind::Failed, describe_error(reply.error()), {}, {}};
    std::string text = reply->body_error ? std::string() : core_base::text::utf8_lossy(reply->body);
    if (reply->status >= 200 && reply->status <= 299)
        return {CheckedReply::Kind::Accepted, std::move(text), {}, {}};
    if (auto parsed = parse_server(text); parsed.ok()) {
        if (const auto* policy = parsed->get("policy"); policy && policy->is_string()) {
            // The server gives the reason of a message policy under "why" and
            // that of a drive policy (a share link) under "message", and the
            // share dialog shows the latter: read by "why" alone, a refused
            // link would reach the dialog without its reason.
            const auto* why = parsed->get("why");
            if (!why || !why->is_string())
                why = parsed->get("message");
            return {CheckedReply::Kind::Refused,
                    {},
                    policy->get_string(),
                    why && why->is_string() ? why->get_string() : std::string()};
        }
    }
    return {CheckedReply::Kind::Failed, refused(*reply), {}, {}};
}

} // namespace sevo_app::net
