#include "http.hpp"

#include "core_clients/sign_in.hpp"
#include "http/client.hpp"
#include "http/url.hpp"
#include "http/tls_config.hpp"

#include <mutex>
#include <vector>

namespace soubory::http {

namespace {
constexpr std::size_t kBodyLimit = 10'485'760;

// Clients of finished operations, each used by one operation at a time. A
// client made with another TLS set-up (a test's roots) is never handed on.
struct Idle {
    static constexpr std::size_t kMost = 2;
    std::mutex mu;
    std::shared_ptr<const ::http::tls::TlsConfig> tls;
    std::vector<std::unique_ptr<::http::Client>> clients;
};

// Never destroyed: an operation may end as the process does.
Idle& idle() {
    static auto* i = new Idle;
    return *i;
}

} // namespace

Client::Client() : tls_(::http::tls::shared_config()) {
    Idle& i = idle();
    {
        std::lock_guard lock(i.mu);
        if (i.tls == tls_ && !i.clients.empty()) {
            client_ = std::move(i.clients.back());
            i.clients.pop_back();
            return;
        }
    }
    client_ = std::make_unique<::http::Client>(tls_);
}

Client::~Client() {
    if (!client_ || !client_->ok())
        return;
    std::vector<std::unique_ptr<::http::Client>> dropped;
    Idle& i = idle();
    std::lock_guard lock(i.mu);
    if (i.tls != tls_) {
        dropped = std::move(i.clients);
        i.clients.clear();
        i.tls = tls_;
    }
    if (i.clients.size() < Idle::kMost)
        i.clients.push_back(std::move(client_));
}

bool Client::ok() const {
    return client_->ok();
}

core_base::Result<Answer, std::string>
Client::request(const std::string& method, const std::string& url,
                const std::vector<std::pair<std::string, std::string>>& headers,
                const std::string& body, std::chrono::seconds limit) {
    ::http::Request req{method, url, headers, body, kBodyLimit, limit};
    auto reply = client_->perform(req);
    if (!reply)
        return core_base::err(reply.error().text());
    std::optional<std::string> body_error;
    if (reply->body_error)
        body_error = reply->body_error->text();
    return Answer{reply->status, std::move(reply->body), std::move(body_error)};
}

bool safe_for_credentials(const std::string& address) {
    return core_clients::native::secure(address);
}

} // namespace soubory::http
