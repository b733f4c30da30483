/*
 * Collects the answer of a libcurl transfer in a Transfer object. attach hands curl the two static
 * callbacks with the object's address as their user pointer, so the object must stay in place
 * while the handle uses it. on_body gathers bytes up to the limit, and on_header follows the
 * status lines until a final answer's head is complete.
 */
#include "soubory/transfer.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace soubory::transfer {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    if (t->body.size() + len > t->limit) {
        t->over_limit = true;
        return 0; // aborts the transfer
    }
    t->body.append(data, len);
    return len;
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    std::string_view line(data, len);
    // A redirect or a 100 brings a further status line, which starts the head anew; "HTTP/1.1 200
    // OK" gives 200.
    if (line.substr(0, 5) == "HTTP/") {
        t->head_done = false;
        std::size_t sp = line.find(' ');
        t->head_status = sp == std::string_view::npos
                             ? 0
                             : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    } else if ((line == "\r\n" || line == "\n") && t->head_status >= 200) {
        t->head_done = true;
    }
    return len;
}

void attach(void* curl_handle, Transfer& t) {
    CURL* h = curl_handle;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
}

} // namespace soubory::transfer
