#include "http.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <strings.h>

#include "core_base/text.hpp"
#include "soubory/tls.hpp"
#include "soubory/transfer.hpp"

namespace soubory::http {

namespace {

constexpr std::size_t kBodyLimit = 10'485'760;

} // namespace

struct Client::Impl {
    CURL* h = nullptr;
    std::shared_ptr<const tls::TlsConfig> tls;
};

Client::Client() : impl_(new Impl) {
    transfer::global_init();
    impl_->h = curl_easy_init();
    impl_->tls = tls::sign_in_tls_config();
}

Client::~Client() {
    if (impl_->h)
        curl_easy_cleanup(impl_->h);
}

bool Client::ok() const {
    return impl_->h != nullptr && impl_->tls != nullptr;
}

core_base::Result<Answer, std::string>
Client::request(const std::string& method, const std::string& url,
                const std::vector<std::pair<std::string, std::string>>& headers,
                const std::string& body, std::chrono::seconds limit) {
    for (const auto& [n, v] : headers)
        if (n.find_first_of("\r\n") != std::string::npos ||
            v.find_first_of("\r\n") != std::string::npos)
            return core_base::err(std::string("a header value holds a line break"));
    CURL* h = impl_->h;
    curl_easy_reset(h);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(limit.count()));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kBodyLimit));
    impl_->tls->apply_to_curl(h);
    if (method == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_slist* list = nullptr;
    for (const auto& [n, v] : headers)
        list = curl_slist_append(list, (n + ": " + v).c_str());
    bool typed = false;
    for (const auto& hdr : headers)
        typed = typed || strcasecmp(hdr.first.c_str(), "content-type") == 0;
    if (!typed)
        list = curl_slist_append(list, "content-type:");
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    transfer::Transfer t;
    t.limit = kBodyLimit;
    transfer::attach(h, t);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    if (rc == CURLE_FILESIZE_EXCEEDED && t.head_status >= 200)
        t.head_done = true;
    if (rc != CURLE_OK) {
        std::string description = curl_easy_strerror(rc);
        if (error[0])
            description += std::string(": ") + error;
        if (!t.head_done)
            return core_base::err(description);
        return Answer{t.head_status, {}, description};
    }
    return Answer{t.head_status, std::move(t.body), std::nullopt};
}

bool safe_for_credentials(const std::string& address) {
    if (address.rfind("https://", 0) == 0)
        return true;
    if (address.rfind("http://", 0) != 0)
        return false;
    std::string rest = address.substr(7);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[')
        host = authority.substr(1, authority.find(']') - 1);
    else
        host = authority.substr(0, authority.rfind(':'));
    host = core_base::text::ascii_lower(host);
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace soubory::http
