#include "http.hpp"

#include "core_clients/sign_in.hpp"
#include "http/client.hpp"
#include "http/url.hpp"
#include "http/tls_config.hpp"

namespace soubory::http {

namespace {
// A body is read whole into memory: without a limit a server could make the
// client buffer without bound.
constexpr std::size_t kBodyLimit = 10'485'760;
} // namespace

// No connect or stall limit of the client's own: each request's time limit
// (20 s for a GET, 30 s for a POST) bounds the whole exchange. A client of its
// own for each operation, dropped with its connections when it ends.
Client::Client()
    : client_(std::make_unique<::http::Client>(::http::tls::sign_in_tls_config(),
                                               ::http::Limits{std::chrono::milliseconds(0),
                                                              std::chrono::milliseconds(0)})) {}

Client::~Client() = default;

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
