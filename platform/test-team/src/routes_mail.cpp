// The account's mail: a short-lived token for the JMAP server the test names.
#include "state.hpp"

#include <string>

#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"

namespace test_team {

void add_mail_routes(test_peer::Server& http, std::shared_ptr<TeamServer::State> s) {
    // The handler holds its own copy of the shared pointer, which keeps the state alive for as
    // long as the routes exist.
    auto token = [s](const test_peer::Request& r) {
        if (!s->valid(r))
            return test_peer::Response::json(401, R"({"error":"unauthorized"})");
        std::lock_guard lock(s->mu);
        // A status set through answer_mail applies to each request until it is set back to 0. No
        // token is made or recorded meanwhile.
        if (s->mail_status != 0)
            return test_peer::Response::json(s->mail_status, R"({"error":"on cue"})");
        // Every successful request gets a new token, recorded in the order handed out so that
        // mail_tokens can report them.
        std::string token = s->next("posta-");
        s->mail_tokens.push_back(token);
        jsonkit::Object o;
        o.push("access_token", token);
        o.push("expires_in", static_cast<unsigned long long>(s->mail_expires_in));
        // Without an address the key is still sent, as null rather than as an empty text.
        if (s->mail_jmap.empty())
            o.push("jmap", nullptr);
        else
            o.push("jmap", s->mail_jmap);
        return test_peer::Response::json(200, jsonkit::to_string(jsonkit::Value(std::move(o))));
    };
    http.on("POST", "/mail/token", token);
    // The app's own mail account asks below the server's "/core".
    http.on("POST", "/core/mail/token", token);
}

void TeamServer::set_mail(std::string jmap, std::uint64_t expires_in) {
    std::lock_guard lock(s_->mu);
    s_->mail_jmap = std::move(jmap);
    s_->mail_expires_in = expires_in;
}

void TeamServer::answer_mail(int status) {
    std::lock_guard lock(s_->mu);
    s_->mail_status = status;
}

// Returns a copy made under the lock, which later requests do not change.
std::vector<std::string> TeamServer::mail_tokens() const {
    std::lock_guard lock(s_->mu);
    return s_->mail_tokens;
}

} // namespace test_team
