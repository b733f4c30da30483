#include "http.hpp"

#include "http/client.hpp"
#include "http/url.hpp"
#include "soubory/tls.hpp"

namespace soubory::http {

namespace {
constexpr std::size_t kBodyLimit = 10'485'760;
}

Client::Client() : client_(std::make_unique<::http::Client>(tls::sign_in_tls_config())) {}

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
    if (address.rfind("https://", 0) == 0)
        return true;
    if (address.rfind("http://", 0) != 0)
        return false;
    auto parts = ::http::url::parse(address);
    return parts && ::http::url::is_loopback(parts->host);
}

} // namespace soubory::http
