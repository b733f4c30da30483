#pragma once
// The sign-in's HTTP client: one per operation, built for it and dropped when
// it ends, with the shared TLS trust, no headers of its own, no redirects (a
// password never follows a redirect), and a time limit per request, the only
// one. Failures become the English description that the sign-in classifies.
// The requests of one operation share its connection.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

namespace http {
class Client;
}

namespace soubory::http {

struct Answer {
    long status = 0;
    std::string body;
    std::optional<std::string> body_error; // the body could not be read whole
};

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool ok() const;
    // The client itself, for the shared sign-in requests.
    ::http::Client& raw() { return *client_; }

    // The error text describes a request that got no reply head.
    core_base::Result<Answer, std::string>
    request(const std::string& method, const std::string& url,
            const std::vector<std::pair<std::string, std::string>>& headers,
            const std::string& body, std::chrono::seconds limit);

private:
    std::unique_ptr<::http::Client> client_;
};

// True when credentials may go to this address: https, or http to loopback.
bool safe_for_credentials(const std::string& address);

} // namespace soubory::http
