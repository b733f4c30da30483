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
    // An archived conversation takes nothing new: no second try would go
    // through, so the answer is a refusal, which the views word themselves
    // ("Kanál je archivovaný, nelze do něj psát.") where the server's body
    // would be a bare failure with a retry that can never succeed.
    if (reply->status == 409)
        return {CheckedReply::Kind::Refused, {}, "archived", {}};

    if (auto parsed = parse_server(text); parsed.ok()) {
        if (const auto* policy = parsed->get("policy"); policy && policy->is_string()) {
            // The server's drive policies give their reason under "message",
            // its message policies under "why": a link refusal read by "why"
            // alone would reach the share dialog without its reason.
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
