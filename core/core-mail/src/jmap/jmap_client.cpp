// A JMAP account's client: the session resource behind redirects, API
// requests, and blob upload and download.
#include "core_mail/jmap_client.hpp"

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "blocking.hpp"
#include "core_base/text.hpp"
#include "core_mail/jmap_testing.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "http/url.hpp"
#include "jmap/jmap_web.hpp"
#include "template_text.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace core_mail::jmap {

using net::wipe;

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1024 * 1024;
// The session, an answer and an error text are read whole into memory: the
// caps keep a server from making one as large as memory.
constexpr std::size_t kSessionLimit = kMiB;
constexpr std::size_t kErrorLimit = kMiB;
constexpr std::size_t kAnswerLimit = 64 * kMiB;
constexpr std::size_t kDownloadLimit = 256 * kMiB;
constexpr int kRedirects = 5;
std::atomic<std::int64_t> g_stall_ms{60'000};

bool control_byte(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 32 && b != 9) || b == 127)
            return true;
    }
    return false;
}

// The scheme and authority of an address: what comes before its path, query
// or fragment.
std::string_view server_part(std::string_view url) {
    const std::size_t sep = url.find("://");
    return url.substr(0, url.find_first_of("/?#", sep == std::string_view::npos ? 0 : sep + 3));
}

// The origin an address names, when it names it plainly: a host name or
// address and a port, without a user part or anything another reader of the
// address could take for a different server. None otherwise.
std::optional<http::url::Parts> plain_origin(std::string_view url) {
    auto parts = http::url::parse(url);
    if (!parts)
        return std::nullopt;
    const std::string_view server = server_part(url);
    for (const char c : server.substr(server.find("://") + 3)) {
        const auto b = static_cast<unsigned char>(c);
        if (!std::isalnum(b) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return std::nullopt;
    }
    return parts;
}

Error elsewhere(std::string_view url) {
    return Error::server("the session sends requests to another server: " + core_base::text::shown_in_error(url));
}

// Whether the account's credentials may go to the address as it is about to
// be requested, its variables filled: only to the origin they were given
// for (so not from https to plain http either), named plainly. Every request
// that carries them passes here, whatever filled the address.
std::optional<Error> foreign(const http::url::Parts& home, std::string_view url) {
    if (!http::url::parse(url))
        return Error::unreachable("not an address: " + core_base::text::shown_in_error(url) + "; nothing was sent");
    auto there = plain_origin(url);
    if (!there || !http::url::same_origin(home, *there))
        return elsewhere(url);
    return std::nullopt;
}

// The session names where the account's credentials go next: the API, the
// blobs and the event stream. A session naming another origin is refused
// before anything is sent there, and so is one whose templates leave a
// variable in the scheme or authority: the values filled in later (the
// account id the server chose, the ping interval) would pick the server.
// An address that is no address at all is left to fail at its first
// request, whose own check sends nothing.
std::optional<Error> foreign_address(const http::url::Parts& home, const Session& session) {
    for (const std::string* url :
         {&session.api_url, &session.download_url, &session.upload_url, &session.event_source_url}) {
        if (url->empty())
            continue;
        if (server_part(*url).find_first_of("{}") != std::string_view::npos)
            return elsewhere(*url);
        if (!http::url::parse(*url))
            continue;
        if (auto refused = foreign(home, *url))
            return refused;
    }
    return std::nullopt;
}

std::string request_body(const std::vector<std::string>& capabilities, const std::vector<Call>& calls) {
    std::string out = "{\"using\":[";
    for (std::size_t i = 0; i < capabilities.size(); ++i) {
        if (i)
            out += ',';
        jsonkit::write_string(out, capabilities[i]);
    }
    out += "],\"methodCalls\":[";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (i)
            out += ',';
        out += '[';
        jsonkit::write_string(out, calls[i].method);
        out += ',';
        jsonkit::write(out, calls[i].arguments);
        out += ',';
        jsonkit::write_string(out, calls[i].id);
        out += ']';
    }
    out += "]}";
    return out;
}

} // namespace

// --- the exchange ------------------------------------------------------------------

std::optional<Error> refused_address(std::string_view url) {
    auto parts = http::url::parse(url);
    if (!parts)
        return std::nullopt; // the HTTP client names what is wrong with it
    if (parts->scheme == "https" || (parts->scheme == "http" && http::url::is_loopback(parts->host)))
        return std::nullopt;
    return Error::unreachable("mail goes over https only, not to " + std::string(url));
}

Error net(const http::Failure& failure) {
    return Error::unreachable(failure.text());
}

core_base::Result<http::Reply, Error> exchange(const http::Request& request) {
    if (auto refused = refused_address(request.url))
        return core_base::err(std::move(*refused));
    for (const auto& [name, value] : request.headers)
        if (control_byte(value))
            return core_base::err(
                Error::unreachable("the " + name + " header holds a control character; nothing was sent"));
    // On the caller's thread, which waits for it: an exchange may take
    // minutes (a download of 300 s), and on the runtime's pool for blocking
    // work two of them held every statement of the cache behind them.
    core_base::Result<http::Reply, http::Failure> reply = core_base::err(http::Failure{});
    {
        // One kept-alive client per thread, made again when the process's
        // TLS set-up was replaced.
        struct Kept {
            std::shared_ptr<const http::tls::TlsConfig> tls;
            std::chrono::milliseconds stall{};
            std::unique_ptr<http::Client> client;
        };
        thread_local Kept kept;
        auto tls = http::tls::sign_in_tls_config();
        const std::chrono::milliseconds stall(g_stall_ms.load());
        if (!kept.client || kept.tls != tls || kept.stall != stall) {
            kept.client.reset();
            kept.tls = tls;
            kept.stall = stall;
            kept.client = std::make_unique<http::Client>(tls, http::Limits{30'000ms, stall});
        }
        reply = kept.client->perform(request);
    }
    if (!reply)
        return core_base::err(net(reply.error()));
    return std::move(*reply);
}

void authorise(http::Request& request, const Auth& auth) {
    request.headers.emplace_back("Authorization", authorization(auth));
}

// --- credentials ---------------------------------------------------------------------

Auth Auth::basic(std::string user, std::string password) {
    Auth a;
    a.kind = Kind::Basic;
    a.user = std::move(user);
    a.secret = std::move(password);
    return a;
}

Auth Auth::bearer(std::string token) {
    Auth a;
    a.kind = Kind::Bearer;
    a.secret = std::move(token);
    return a;
}

Auth::~Auth() {
    wipe(secret);
}

std::string authorization(const Auth& auth) {
    if (auth.kind == Auth::Kind::Bearer)
        return "Bearer " + auth.secret;
    std::string pair = auth.user + ":" + auth.secret;
    std::string out = "Basic " + core_base::text::base64(pair);
    wipe(pair);
    return out;
}

struct Client::Cell {
    mutable std::shared_mutex mu;
    Auth auth;
    // The origin the credentials were given for: where the session was read.
    http::url::Parts home;
};

Auth Client::auth() const {
    std::shared_lock lock(auth_->mu);
    return auth_->auth;
}

void Client::set_auth(Auth auth) {
    std::unique_lock lock(auth_->mu);
    auth_->auth = std::move(auth);
}

// --- small functions -------------------------------------------------------------------

std::string encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

jsonkit::Value result_of(std::string_view call_id, std::string_view name, std::string_view path) {
    jsonkit::Object o;
    o.push("resultOf", jsonkit::Value(call_id));
    o.push("name", jsonkit::Value(name));
    o.push("path", jsonkit::Value(path));
    return o;
}

std::string session_url(std::string_view endpoint) {
    if (endpoint.find("/.well-known/jmap") != std::string_view::npos ||
        endpoint.find("/jmap/session") != std::string_view::npos)
        return std::string(endpoint);
    while (!endpoint.empty() && endpoint.back() == '/')
        endpoint.remove_suffix(1);
    return std::string(endpoint) + "/.well-known/jmap";
}

std::optional<Error> ensure_ok(long status, std::string_view body) {
    if (status >= 200 && status < 300)
        return std::nullopt;
    if (status == 401 || status == 403)
        return Error::sign_in_refused();
    std::string text = core_base::text::utf8_lossy(body);
    std::string message = text;
    if (auto parsed = jsonkit::parse(text); parsed && parsed->is_object()) {
        if (const jsonkit::Value* detail = parsed->get("detail")) {
            if (detail->is_string())
                message = detail->get_string();
        } else if (const jsonkit::Value* title = parsed->get("title"); title && title->is_string()) {
            message = title->get_string();
        }
    }
    // The first 300 characters.
    std::size_t at = 0;
    for (int count = 0; at < message.size() && count < 300; ++count) {
        ++at;
        while (at < message.size() && core_base::text::utf8_continuation(message[at]))
            ++at;
    }
    message.resize(at);
    return Error::answered(static_cast<std::uint16_t>(status), std::move(message));
}

Error method_error(const jsonkit::Value& arguments) {
    std::string type = "serverFail";
    std::string description;
    if (const jsonkit::Value* t = arguments.get("type"); t && t->is_string())
        type = t->get_string();
    if (const jsonkit::Value* d = arguments.get("description"); d && d->is_string())
        description = d->get_string();
    return Error::refused(std::move(type), std::move(description));
}

core_base::Result<const jsonkit::Value*, Error> Answers::get(std::string_view call_id) const {
    for (const Answer& a : list) {
        if (a.call_id != call_id)
            continue;
        if (a.name == "error")
            return core_base::err(method_error(a.arguments));
        return &a.arguments;
    }
    return core_base::err(Error::server("no answer for call " + std::string(call_id)));
}

// --- the session ---------------------------------------------------------------------

namespace {
core_base::Result<std::string, Error> body_of(http::Reply& reply, std::string_view unread);
} // namespace

namespace {

// Sends the request through the redirects it meets, each hop with the
// credentials that `authorise` puts on it (overwritten after the hop). A
// redirect is followed only while the request stays at its first origin, as
// the credentials go with every hop: a server elsewhere would get them. At
// most five; a POST redirected by 301, 302 or 303 goes on as a GET, as HTTP
// clients do. The request's time limit is for all hops together; on success
// `req.url` is the address that answered. `what` names the request in the
// refusal of a redirect ("the session").
core_base::Result<http::Reply, Error> through_redirects(http::Request& req, std::string_view what,
                                                        const std::function<std::optional<Error>(http::Request&)>& authorise) {
    const std::string first = req.url;
    std::optional<http::url::Hops> hops;
    if (auto parsed = http::url::parse(first))
        hops.emplace(std::move(*parsed));
    const auto deadline = std::chrono::steady_clock::now() + req.time_limit;
    for (int hop = 0;; ++hop) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        req.time_limit = std::max(left, 1ms);
        const std::size_t headers = req.headers.size();
        if (auto refused = authorise(req))
            return core_base::err(std::move(*refused));
        auto reply = exchange(req);
        for (std::size_t i = headers; i < req.headers.size(); ++i)
            wipe(req.headers[i].second);
        req.headers.resize(headers);
        if (!reply || reply->status < 300 || reply->status >= 400 || reply->location.empty())
            return reply;
        if (hop == kRedirects)
            return core_base::err(Error::unreachable("more than 5 redirects from " + first));
        auto next = http::url::parse(reply->location);
        if (!hops || !next || !hops->follow(std::move(*next)) || !hops->home())
            return core_base::err(Error::unreachable(std::string(what) + " was redirected to another server: " +
                                                     core_base::text::shown_in_error(reply->location) + " (from " +
                                                     first + "), which is not followed"));
        req.url = reply->location;
        if (req.method == "POST" && (reply->status == 301 || reply->status == 302 || reply->status == 303)) {
            req.method = "GET";
            req.body = {};
        }
    }
}

} // namespace

core_base::Result<Client, Error> Client::session(Auth auth, std::string_view endpoint) {
    // The session names where every later request goes with the account's
    // credentials, so it is read from the account's own server alone.
    http::Request req;
    req.url = session_url(endpoint);
    req.body_limit = kSessionLimit;
    req.error_body_limit = kErrorLimit;
    req.time_limit = 20s;
    auto reply = through_redirects(req, "the session", [&auth](http::Request& hop) -> std::optional<Error> {
        authorise(hop, auth);
        return std::nullopt;
    });
    if (!reply)
        return core_base::err(std::move(reply.error()));
    auto body = body_of(*reply, "the session: ");
    if (!body)
        return core_base::err(std::move(body.error()));
    auto record = read_session(*body);
    if (!record)
        return core_base::err(Error::server("the session: " + record.error()));
    const http::url::Parts home = http::url::parse(req.url).value_or(http::url::Parts{});
    if (auto refused = foreign_address(home, *record))
        return core_base::err(std::move(*refused));
    auto cell = std::make_shared<Cell>();
    cell->auth = std::move(auth);
    cell->home = home;
    return Client(std::make_shared<const Session>(std::move(*record)), std::move(cell));
}

namespace testing {
Client Unchecked::client(Session session, Auth auth, std::string_view home) {
    auto cell = std::make_shared<Client::Cell>();
    cell->auth = std::move(auth);
    cell->home = http::url::parse(home).value_or(http::url::Parts{});
    return Client(std::make_shared<const Session>(std::move(session)), std::move(cell));
}
void set_stall(std::chrono::milliseconds stall) { g_stall_ms = stall.count(); }
} // namespace testing

std::optional<std::string> Client::event_source(std::string_view types, std::uint32_t ping) const {
    if (session_->event_source_url.empty())
        return std::nullopt;
    std::string url = session_->event_source_url;
    replace_all(url, "{types}", types);
    replace_all(url, "{closeafter}", "no");
    replace_all(url, "{ping}", std::to_string(ping));
    return url;
}

// --- requests ----------------------------------------------------------------------------

std::optional<Error> Client::authorised(http::Request& request) const {
    if (auto refused = foreign(auth_->home, request.url))
        return refused;
    authorise(request, auth());
    return std::nullopt;
}

namespace {

// One request with the client's current credentials, through redirects
// within the session's origin.
core_base::Result<http::Reply, Error> sent(const Client& client, http::Request& req) {
    return through_redirects(req, "the request", [&client](http::Request& hop) { return client.authorised(hop); });
}

// The body of a reply that passes the status check. A body that did not come
// whole is `unread` and why, or without `unread` a network failure.
core_base::Result<std::string, Error> body_of(http::Reply& reply, std::string_view unread) {
    if (auto e = ensure_ok(reply.status, reply.body_error ? std::string_view() : reply.body))
        return core_base::err(std::move(*e));
    if (reply.body_error)
        return core_base::err(unread.empty() ? net(*reply.body_error)
                                             : Error::server(std::string(unread) + reply.body_error->text()));
    return std::move(reply.body);
}

// The text of the answer to one API request carrying the calls.
core_base::Result<std::string, Error> answer_text(const Client& client, const std::vector<std::string>& capabilities,
                                                  const std::vector<Call>& calls) {
    const std::string body = request_body(capabilities, calls);
    http::Request req;
    req.method = "POST";
    req.url = client.resource().api_url;
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = body;
    req.time_limit = 60s;
    req.body_limit = kAnswerLimit;
    req.error_body_limit = kErrorLimit;
    auto reply = sent(client, req);
    if (!reply)
        return core_base::err(std::move(reply.error()));
    return body_of(*reply, "the answer: ");
}

} // namespace

core_base::Result<Answers, Error> Client::call(const std::vector<std::string>& capabilities,
                                               const std::vector<Call>& calls) const {
    auto body = answer_text(*this, capabilities, calls);
    if (!body)
        return core_base::err(std::move(body.error()));
    auto answers = read_response(*body);
    if (!answers)
        return core_base::err(Error::server("the answer: " + answers.error()));
    return std::move(*answers);
}

core_base::Result<std::string, Error> Client::upload(std::string_view account, std::string bytes,
                                                     std::string_view type) const {
    http::Request req;
    req.method = "POST";
    req.url = session_->upload_url;
    replace_all(req.url, "{accountId}", encode(account));
    req.headers.emplace_back("Content-Type", std::string(type));
    req.body = bytes;
    // The 300 s are for the whole exchange: a server may take long over a
    // large file before it answers, with no byte on the way.
    req.time_limit = 300s;
    req.stall = 0ms;
    // The answer names one blob: a longer one is no upload answer, and is
    // not read whole into memory.
    req.body_limit = kErrorLimit;
    auto reply = sent(*this, req);
    if (!reply)
        return core_base::err(std::move(reply.error()));
    auto body = body_of(*reply, "the upload: ");
    if (!body)
        return core_base::err(std::move(body.error()));
    auto id = read_uploaded(*body);
    if (!id)
        return core_base::err(Error::server("the upload: " + id.error()));
    return std::move(*id);
}

namespace {
http::Request download_request(const Session& session, std::string_view account, std::string_view blob,
                               std::string_view name, std::string_view type) {
    http::Request req;
    req.url = session.download_url;
    replace_all(req.url, "{accountId}", encode(account));
    replace_all(req.url, "{blobId}", encode(blob));
    replace_all(req.url, "{name}", encode(name));
    replace_all(req.url, "{type}", encode(type));
    // The whole body is held in memory: the cap keeps a server from making
    // it as large as it likes.
    req.body_limit = kDownloadLimit;
    // The 300 s are for the whole exchange: a server may take long over a
    // large blob before it answers.
    req.time_limit = 300s;
    req.stall = 0ms;
    req.error_body_limit = kErrorLimit;
    return req;
}
} // namespace

core_base::Result<std::string, Error> Client::download(std::string_view account, std::string_view blob,
                                                       std::string_view name, std::string_view type) const {
    http::Request req = download_request(*session_, account, blob, name, type);
    auto reply = sent(*this, req);
    if (!reply)
        return core_base::err(std::move(reply.error()));
    return body_of(*reply, {});
}

core_base::Result<void, Error> Client::download(std::string_view account, std::string_view blob,
                                                std::string_view name, std::string_view type,
                                                const std::function<bool(std::string_view)>& sink) const {
    http::Request req = download_request(*session_, account, blob, name, type);
    // The same limit as a download held whole.
    std::size_t moved = 0;
    bool over = false;
    req.on_chunk = [&](std::string_view piece) {
        moved += piece.size();
        if (moved > kDownloadLimit) {
            over = true;
            return false;
        }
        return sink(piece);
    };
    auto reply = sent(*this, req);
    if (!reply)
        return core_base::err(std::move(reply.error()));
    if (over)
        return core_base::err(Error::server("the file is larger than " + std::to_string(kDownloadLimit / kMiB) + " MiB"));
    auto body = body_of(*reply, {});
    if (!body)
        return core_base::err(std::move(body.error()));
    return {};
}

core_base::Result<jsonkit::Value, Error> mail_calls(const Client& client, const std::vector<std::string>& capabilities,
                                                   std::string method, jsonkit::Value arguments) {
    std::vector<Call> calls;
    calls.push_back(Call::make(std::move(method), std::move(arguments), "0"));
    auto answers = client.call(capabilities, calls);
    if (!answers)
        return core_base::err(std::move(answers.error()));
    auto got = answers->get("0");
    if (!got)
        return core_base::err(std::move(got.error()));
    // The answer is the call's alone: its arguments are taken over, not
    // copied (a folder list of a large account is a large tree).
    for (Answer& a : answers->list)
        if (&a.arguments == *got)
            return std::move(a.arguments);
    return jsonkit::Value(**got);
}

} // namespace core_mail::jmap

namespace core_mail::mail {

core_base::Result<Jmap, Error> Jmap::make(jmap::Client client) {
    const auto& primary = client.resource().primary_accounts;
    auto it = primary.find(std::string(jmap::kMail));
    if (it == primary.end())
        return core_base::err(Error::server("the server offers no mail account"));
    std::string account = it->second;
    return Jmap{std::move(client), std::move(account)};
}

} // namespace core_mail::mail
