#include "http/client.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "core_base/sigpipe.hpp"
#include "core_base/timeline.hpp"
#include "http/url.hpp"

namespace http {

namespace {

using Clock = std::chrono::steady_clock;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_header(const std::string& name, const char* want) {
    return strcasecmp(name.c_str(), want) == 0;
}

// What one transfer collects: the body up to a limit, the status and
// completeness of the final reply head, and when a byte last moved.
struct Transfer {
    std::string body;
    std::size_t limit = 0;
    std::size_t error_limit = 0;
    bool over_limit = false;
    // The streamed body's receiver, and whether it asked to stop.
    const std::function<bool(std::string_view)>* sink = nullptr;
    bool stopped = false;
    long head_status = 0;
    bool head_done = false;
    // The stall clock runs once the connection stands (made or reused).
    bool connected = false;
    Clock::time_point last_byte = Clock::now();
    curl_off_t moved = 0;

    static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t len = size * n;
        t->last_byte = Clock::now();
        const bool success = t->head_status >= 200 && t->head_status < 300;
        if (t->sink && success) {
            const bool more = (*t->sink)(std::string_view(data, len));
            // The time the receiver took is no silence of the peer's.
            t->last_byte = Clock::now();
            if (!more) {
                t->stopped = true;
                return 0; // aborts the transfer
            }
            return len;
        }
        const std::size_t limit = success || t->error_limit == 0 ? t->limit : t->error_limit;
        if (t->body.size() + len > limit) {
            t->over_limit = true;
            return 0; // aborts the transfer
        }
        t->body.append(data, len);
        return len;
    }

    // Notes the status of each reply head and when the final one has ended.
    static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t len = size * n;
        t->last_byte = Clock::now();
        std::string_view line(data, len);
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

    // Bytes of the request body going out count as movement too.
    static int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(user);
        if (dlnow + ulnow != t->moved) {
            t->moved = dlnow + ulnow;
            t->last_byte = Clock::now();
        }
        return 0;
    }

    static int on_connected(void* user, char*, char*, int, int) {
        auto* t = static_cast<Transfer*>(user);
        t->connected = true;
        t->last_byte = Clock::now();
        return CURL_PREREQFUNC_OK;
    }
};

Error kind_of(CURLcode rc, const Transfer& t) {
    if (t.over_limit || rc == CURLE_FILESIZE_EXCEEDED)
        return Error::TooLarge;
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Error::BadAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return Error::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Error::Certificate;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return Error::Broken;
    default:
        return Error::Other;
    }
}

} // namespace

std::string_view name(Error e) {
    switch (e) {
    case Error::BadHeader:
        return "bad header";
    case Error::BadAddress:
        return "bad address";
    case Error::Unreachable:
        return "unreachable";
    case Error::Certificate:
        return "TLS failed";
    case Error::TimedOut:
        return "timed out";
    case Error::Stalled:
        return "stalled";
    case Error::TooLarge:
        return "too large";
    case Error::Broken:
        return "connection broken";
    case Error::Other:
        break;
    }
    return "failed";
}

bool header_safe(std::string_view text) {
    // One pass over the bytes: find_first_of looks each byte up in the set
    // with a call of its own, and every header of every request comes here.
    for (const char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

struct Client::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::shared_ptr<const Tls> tls;
    Limits limits;
    char error[CURL_ERROR_SIZE] = {};
    // What the transfer under way collects; the callbacks are given it once.
    Transfer transfer;
    // The header lines of the last request, kept for the next one: most
    // requests of a client go out with the same headers, and building the
    // list anew costs two allocations per line.
    curl_slist* header_lines = nullptr;
    Headers lines_of;
    bool lines_typed = false; // whether the list ends with an empty content-type

    ~Impl() { curl_slist_free_all(header_lines); }

    // The list for these headers and method: libcurl's own guesses of a
    // type and its waiting for "100 Continue" are turned off.
    curl_slist* lines_for(const Headers& headers, const std::string& method) {
        bool typed = false;
        for (const auto& hdr : headers)
            typed = typed || is_header(hdr.first, "content-type");
        const bool blank_type = !typed && method != "GET" && method != "DELETE";
        if (header_lines && blank_type == lines_typed && headers == lines_of)
            return header_lines;
        curl_slist_free_all(header_lines);
        header_lines = nullptr;
        lines_of.clear();
        curl_slist* list = nullptr;
        std::string line;
        for (const auto& [name, value] : headers) {
            // "name;" is how an empty value is sent at all.
            line.assign(name);
            if (value.empty()) {
                line += ';';
            } else {
                line += ": ";
                line += value;
            }
            list = append(list, line.c_str());
        }
        if (blank_type)
            list = append(list, "content-type:");
        list = append(list, "Expect:");
        if (list) {
            header_lines = list;
            lines_of = headers;
            lines_typed = blank_type;
        }
        return list;
    }

    // Appends a line; on a failed allocation the whole list goes, so that a
    // request never leaves with some of its headers missing.
    static curl_slist* append(curl_slist* list, const char* line) {
        if (curl_slist* longer = curl_slist_append(list, line))
            return longer;
        curl_slist_free_all(list);
        return nullptr;
    }

    // What every request of this handle goes out with: set once, and no
    // request changes it (the options a request sets are set again by each).
    void set_fixed() {
        CURL* h = easy;
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        if (tls)
            tls->apply_to_curl(h);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Transfer::on_connected);
        curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
    }

    // Runs the transfer on the handle's own multi stack, so that the wait
    // between rounds can end exactly when the stall limit is reached.
    CURLcode run(Transfer& t, std::chrono::milliseconds stall, std::chrono::milliseconds head_limit,
                 const std::optional<Abandon>& abandon, bool& stalled, bool& head_late) {
        const Clock::time_point started = Clock::now();
        curl_multi_add_handle(multi, easy);
        CURLcode rc = CURLE_OK;
        for (;;) {
            if (abandon && abandon->abandoned()) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            bool done = false;
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                    rc = m->data.result;
                    done = true;
                }
            if (done)
                break;
            if (running == 0) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            int wait_ms = 1000;
            if (head_limit.count() > 0 && !t.head_done) {
                auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    started + head_limit - Clock::now());
                if (left_ms.count() <= 0) {
                    head_late = true;
                    rc = CURLE_OPERATION_TIMEDOUT;
                    break;
                }
                wait_ms = static_cast<int>(std::min<long long>(wait_ms, left_ms.count() + 1));
            }
            if (stall.count() > 0 && t.connected) {
                auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    t.last_byte + stall - Clock::now());
                if (left_ms.count() <= 0) {
                    stalled = true;
                    rc = CURLE_OPERATION_TIMEDOUT;
                    break;
                }
                wait_ms = static_cast<int>(std::min<long long>(wait_ms, left_ms.count() + 1));
            }
            curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
        }
        curl_multi_remove_handle(multi, easy);
        return rc;
    }
};

struct Abandon::State {
    std::mutex mu;
    bool done = false;
    CURLM* waiting = nullptr; // the multi stack of the perform under way
};

Abandon::Abandon() : state_(std::make_shared<State>()) {}

void Abandon::abandon() const {
    std::lock_guard lock(state_->mu);
    state_->done = true;
    if (state_->waiting)
        curl_multi_wakeup(state_->waiting);
}

bool Abandon::abandoned() const {
    std::lock_guard lock(state_->mu);
    return state_->done;
}

Client::Client(std::shared_ptr<const Tls> tls, Limits limits) : impl_(new Impl) {
    global_init();
    impl_->easy = curl_easy_init();
    impl_->multi = curl_multi_init();
    impl_->tls = std::move(tls);
    impl_->limits = limits;
    if (impl_->easy)
        impl_->set_fixed();
}

Client::~Client() {
    // Closing a TLS connection writes to a server that may have gone.
    core_base::sigpipe::Guard guard;
    if (impl_->easy)
        curl_easy_cleanup(impl_->easy);
    if (impl_->multi)
        curl_multi_cleanup(impl_->multi);
}

bool Client::ok() const {
    return impl_->easy != nullptr && impl_->multi != nullptr;
}

namespace {

struct Idle {
    static constexpr std::size_t kMost = 2;
    std::mutex mu;
    std::vector<std::unique_ptr<Client>> clients;
};

// Never destroyed: an exchange may end as the process does.
Idle& idle() {
    static auto* i = new Idle;
    return *i;
}

} // namespace

std::unique_ptr<Client> take_client(std::shared_ptr<const Tls> tls, Limits limits) {
    {
        Idle& i = idle();
        std::lock_guard lock(i.mu);
        for (auto it = i.clients.rbegin(); it != i.clients.rend(); ++it) {
            Client::Impl& kept = *(*it)->impl_;
            if (kept.tls == tls) {
                // Only the connections go on: the limits are the taker's.
                kept.limits = limits;
                std::unique_ptr<Client> client = std::move(*it);
                i.clients.erase(std::next(it).base());
                return client;
            }
        }
    }
    return std::make_unique<Client>(std::move(tls), limits);
}

void give_back(std::unique_ptr<Client> client) {
    if (!client || !client->ok())
        return;
    // The one pushed out, if any, is closed outside the lock: closing may
    // write to the server.
    std::unique_ptr<Client> dropped;
    Idle& i = idle();
    std::lock_guard lock(i.mu);
    if (i.clients.size() >= Idle::kMost) {
        dropped = std::move(i.clients.front());
        i.clients.erase(i.clients.begin());
    }
    i.clients.push_back(std::move(client));
}

core_base::Result<Reply, Failure> Client::perform(const Request& req) {
    for (const auto& [name, value] : req.headers)
        if (!header_safe(name) || !header_safe(value))
            return core_base::err(
                Failure{Error::BadHeader, "a header value holds a line break; nothing was sent"});
    std::optional<url::Parts> read;
    const url::Parts* parts = req.address;
    if (!parts && (read = url::parse(req.url)))
        parts = &*read;
    if (!parts || (parts->scheme != "http" && parts->scheme != "https"))
        return core_base::err(
            Failure{Error::BadAddress, "not an http or https address: " + req.url});
    if (!ok())
        return core_base::err(Failure{Error::Other, "the HTTP client could not be set up"});
    if (parts->scheme == "https" && !impl_->tls)
        return core_base::err(Failure{Error::Certificate, "no TLS set-up for an https address"});

    // The abandoning thread wakes this one's wait between rounds.
    struct Waiting {
        const std::optional<Abandon>& abandon;
        ~Waiting() {
            if (abandon) {
                std::lock_guard lock(abandon->state_->mu);
                abandon->state_->waiting = nullptr;
            }
        }
    } waiting{req.abandon};
    if (req.abandon) {
        std::lock_guard lock(req.abandon->state_->mu);
        if (req.abandon->state_->done)
            return core_base::err(Failure{Error::Other, "abandoned"});
        req.abandon->state_->waiting = impl_->multi;
    }

    SEVO_STAMP("http: set up");
    Impl& a = *impl_;
    CURL* h = a.easy;
    // The handle keeps its fixed options and its pooled connections; every
    // option a request may set is set here again, to this request's value or
    // back to libcurl's default, so nothing of one request reaches the next.
    a.error[0] = '\0';
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<long long>(0, req.time_limit.count())));
    // Set per request: a kept client goes on to a taker with limits of its
    // own (take_client). Zero is libcurl's default, which the whole
    // exchange's limit cuts short.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<long long>(0, a.limits.connect.count())));
    // A streamed body is refused in advance only where its receiver gives a
    // bound (it keeps its own count as well).
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(req.on_chunk ? req.chunk_limit : req.body_limit));
    // A streamed body is taken in larger pieces (fewer rounds and writes for
    // a big file); others keep libcurl's default.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, req.on_chunk ? 262144L : long(CURL_MAX_WRITE_SIZE));

    // No body and a plain GET first (giving a body makes a POST), then this
    // request's method and body.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    if (req.method != "GET") {
        if (req.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        if (req.method == "POST" || !req.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(req.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
        }
    }

    curl_slist* headers = a.lines_for(req.headers, req.method);
    if (!headers) {
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        return core_base::err(Failure{Error::Other, "no memory for the request's headers"});
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    Transfer& t = a.transfer;
    t = Transfer{};
    t.limit = req.body_limit;
    t.error_limit = req.error_body_limit;
    t.sink = req.on_chunk ? &req.on_chunk : nullptr;
    const std::chrono::milliseconds stall = req.stall.count() >= 0 ? req.stall : a.limits.stall;

    bool stalled = false;
    bool head_late = false;
    CURLcode rc = CURLE_OK;
    {
        // Without libcurl's signal handling (NOSIGNAL), TLS writes to a
        // server that has gone, a kept-alive connection's above all, raise it.
        core_base::sigpipe::Guard guard;
        SEVO_STAMP("http: sent");
        rc = a.run(t, stall, req.head_limit, req.abandon, stalled, head_late);
        SEVO_STAMP("http: read");
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (rc == CURLE_FILESIZE_EXCEEDED && t.head_status >= 200)
        t.head_done = true; // refused from its length
    if (rc == CURLE_WRITE_ERROR && t.stopped)
        rc = CURLE_OK; // the streamed body's receiver had what it wanted
    if (rc == CURLE_ABORTED_BY_CALLBACK && req.abandon && req.abandon->abandoned())
        return core_base::err(Failure{Error::Other, "abandoned"});
    if (rc != CURLE_OK) {
        Failure f{stalled ? Error::Stalled : kind_of(rc, t), curl_easy_strerror(rc)};
        if (stalled)
            f.detail += ": no byte moved for " + std::to_string(stall.count()) + " ms";
        else if (head_late)
            f.detail += ": no reply within " + std::to_string(req.head_limit.count()) + " ms";
        else if (t.over_limit)
            f.detail +=
                ": the body is longer than " +
                std::to_string((t.head_status >= 200 && t.head_status < 300) || t.error_limit == 0
                                   ? req.body_limit
                                   : t.error_limit) +
                " bytes";
        else if (a.error[0])
            f.detail += std::string(": ") + a.error;
        if (!t.head_done)
            return core_base::err(std::move(f));
        return Reply{status, {}, std::move(f), {}};
    }
    Reply reply{status, std::move(t.body), std::nullopt, {}};
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.content_type = type;
    if (status >= 300 && status < 400) {
        char* next = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
        if (next)
            reply.location = next;
    }
    return reply;
}

} // namespace http
