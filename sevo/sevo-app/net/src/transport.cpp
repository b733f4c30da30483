#include "sevo_app/net/transport.hpp"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core_base/build.hpp"
#include "core_clients/percent.hpp"
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "core_telemetry/log.hpp"
#include "http/client.hpp"
#include "http/url.hpp"
#include "soubory/tls.hpp"
#include "json/write.hpp"

namespace sevo_app::net {

namespace {

constexpr const char* kTarget = "sevo_app::net";
constexpr int kMaxRedirects = 10;

bool is_header(const std::string& name, const char* want) {
    return strcasecmp(name.c_str(), want) == 0;
}

} // namespace

struct Api::Agent {
    explicit Agent(Limits limits)
        : client(soubory::tls::sign_in_tls_config(), ::http::Limits{limits.connect, limits.stall}) {
    }
    ::http::Client client;
};

Api::Api(std::optional<std::string> token, Limits limits)
    : token_(std::move(token)), agent_(std::make_unique<Agent>(limits)) {}

Api::~Api() = default;

namespace {

// Every request starts here, the PUT of put_json included.
Outgoing authorized(const ApiClient& api, const char* method, std::string url) {
    Outgoing req{method, std::move(url), {}, {}};
    req.headers.emplace_back("x-core-client", core_base::build::client_header_value());
    if (api.token())
        req.headers.emplace_back("authorization", bearer(*api.token()));
    return req;
}

// The failure of the client as the transport reports it: what went wrong,
// in the lower layers' words, for the journal.
HttpError from_failure(::http::Failure f) {
    return HttpError{std::move(f.detail), std::nullopt};
}

core_base::Result<Received, HttpError> perform(Api::Agent& a, const Outgoing& req, bool send_auth,
                                               std::size_t body_limit, std::string& location) {
    ::http::Request out{req.method, req.url, {}, req.body, body_limit, {}};
    out.headers.reserve(req.headers.size());
    for (const auto& hdr : req.headers)
        if (send_auth || !is_header(hdr.first, "authorization"))
            out.headers.push_back(hdr);
    auto reply = a.client.perform(out);
    if (!reply)
        return core_base::err(from_failure(std::move(reply).error()));
    location = std::move(reply->location);
    std::optional<std::string> body_error;
    if (reply->body_error)
        body_error = std::move(reply->body_error->detail);
    return Received{reply->status, std::move(reply->body), std::move(body_error)};
}

} // namespace

std::string bearer(const std::string& token) {
    return "Bearer " + token;
}

Outgoing authorized_get(const ApiClient& api, std::string url) {
    return authorized(api, "GET", std::move(url));
}
Outgoing authorized_post(const ApiClient& api, std::string url) {
    return authorized(api, "POST", std::move(url));
}
Outgoing authorized_delete(const ApiClient& api, std::string url) {
    return authorized(api, "DELETE", std::move(url));
}

Outgoing with_who_header(Outgoing req, std::string who_encoded) {
    req.headers.emplace_back("x-sevo-who", std::move(who_encoded));
    return req;
}
Outgoing with_jpeg_type(Outgoing req) {
    req.headers.emplace_back("content-type", "image/jpeg");
    return req;
}

core_base::Result<Received, HttpError> send(Api& api, Outgoing req, std::size_t body_limit,
                                            Redirects redirects) {
    for (const auto& [name, value] : req.headers)
        if (!::http::header_safe(name) || !::http::header_safe(value))
            return core_base::err(
                HttpError{"a header value holds a line break; nothing was sent", std::nullopt});
    auto first = ::http::url::parse(req.url);
    if (!first || (first->scheme != "http" && first->scheme != "https"))
        return core_base::err(HttpError{"not an http or https address: " + req.url, std::nullopt});
    bool credentials = false;
    for (const auto& hdr : req.headers)
        credentials = credentials || is_header(hdr.first, "authorization");
    if (credentials && first->scheme == "http" && !::http::url::is_loopback(first->host))
        return core_base::err(
            HttpError{"credentials are not sent over plain http to " + first->host, std::nullopt});

    Api::Agent& a = api.agent();
    for (int hop = 0;; ++hop) {
        auto here = ::http::url::parse(req.url);
        bool same_origin = here && here->scheme == first->scheme && here->host == first->host &&
                           here->port == first->port;
        std::string next;
        SEVO_TRY(Received reply, perform(a, req, same_origin, body_limit, next));
        bool redirect = redirects == Redirects::Follow && reply.status >= 300 &&
                        reply.status < 400 && !next.empty() && !reply.body_error;
        if (!redirect)
            return reply;
        if (hop == kMaxRedirects)
            return core_base::err(HttpError{"more than 10 redirects", std::nullopt});
        auto target = ::http::url::parse(next);
        if (!target || (target->scheme != "http" && target->scheme != "https"))
            return core_base::err(
                HttpError{std::string("a redirect to a refused address: ") + next, std::nullopt});
        req.url = next;
        bool to_get = reply.status == 303 ||
                      ((reply.status == 301 || reply.status == 302) && req.method == "POST");
        if (to_get && req.method != "GET") {
            req.method = "GET";
            req.body.clear();
            std::erase_if(req.headers,
                          [](const auto& hdr) { return is_header(hdr.first, "content-type"); });
        }
    }
}

core_base::Result<std::string, std::string> read_body(const Received& reply) {
    std::string text = reply.body_error ? std::string() : core_base::text::utf8_lossy(reply.body);
    if (reply.status >= 200 && reply.status <= 299)
        return text;
    std::string_view trimmed = core_clients::trim_space(text);
    if (!trimmed.empty() && trimmed.front() != '{')
        return core_base::err(std::string(trimmed));
    SEVO_WARN(kTarget, "request refused", {{"status", reply.status}});
    return core_base::err(std::string(kRefused));
}

std::string describe_error(const HttpError& error) {
    SEVO_WARN(kTarget, "request failed", {{"error", error.description}});
    return error.status ? kRefused : kNoAnswer;
}

core_base::Result<std::string, std::string> read_picture(const Received& reply) {
    if (reply.body_error)
        return core_base::err(*reply.body_error);
    return reply.body;
}

namespace {

Outgoing with_json(Outgoing req, const ::json::Value& body) {
    req.headers.emplace_back("content-type", "application/json; charset=utf-8");
    req.body = ::json::to_string(body);
    return req;
}

core_base::Result<std::string, std::string> text_of(Api& api, Outgoing req) {
    auto reply = send(api, std::move(req), kTextLimit);
    if (!reply)
        return core_base::err(describe_error(reply.error()));
    return read_body(*reply);
}

} // namespace

core_base::Result<std::string, std::string> get(Api& api, const std::string& url) {
    return text_of(api, authorized_get(api, url));
}

core_base::Result<std::string, std::string> put_json(Api& api, const std::string& url,
                                                     const ::json::Value& body) {
    return text_of(api, with_json(authorized(api, "PUT", url), body));
}

core_base::Result<std::string, std::string> post_json(Api& api, const std::string& url,
                                                      const ::json::Value& body) {
    return text_of(api, with_json(authorized_post(api, url), body));
}

std::string encode(std::string_view text) {
    return core_clients::percent_encode(text);
}

const char* content_type_for(std::string_view file_name) {
    std::size_t dot = file_name.rfind('.');
    const std::string ext = core_base::text::ascii_lower(
        dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
    struct Entry {
        const char* ext;
        const char* type;
    };
    static const Entry kTypes[] = {
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"pdf", "application/pdf"},
        {"txt", "text/plain; charset=utf-8"},
        {"log", "text/plain; charset=utf-8"},
        {"md", "text/plain; charset=utf-8"},
        {"csv", "text/csv; charset=utf-8"},
        {"json", "application/json"},
        {"zip", "application/zip"},
    };
    for (const auto& e : kTypes)
        if (ext == e.ext)
            return e.type;
    return "application/octet-stream";
}

std::filesystem::path downloads_folder() {
    const char* base = std::getenv("USERPROFILE");
    if (!base)
        base = std::getenv("HOME");
    if (base) {
        auto p = std::filesystem::path(base) / "Downloads";
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec))
            return p;
    }
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : tmp;
}

namespace {
bool taken(const std::filesystem::path& p) {
    std::error_code ec;
    auto st = std::filesystem::symlink_status(p, ec);
    return !ec && st.type() != std::filesystem::file_type::not_found;
}
} // namespace

std::string free_file_name(const std::filesystem::path& folder, const std::string& file_name) {
    // Only a plain name inside the folder: a server-given name can never
    // point elsewhere.
    std::string name =
        file_name.substr(file_name.rfind('/') == std::string::npos ? 0 : file_name.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..")
        name = "soubor";
    if (!taken(folder / name))
        return name;
    std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // Past 999 the count simply goes on: an existing file is never replaced.
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!taken(folder / candidate))
            return candidate;
    }
}

core_base::Result<std::string, std::string>
download(Api& api, const std::string& server, std::int64_t file_id, const std::string& file_name) {
    auto reply = send(api, authorized_get(api, server + "/api/files/" + std::to_string(file_id)),
                      kDownloadLimit);
    if (!reply)
        return core_base::err(describe_error(reply.error()));
    if (reply->status < 200 || reply->status > 299)
        return core_base::err(read_body(*reply).error());
    if (reply->body_error)
        return core_base::err(describe_error(HttpError{*reply->body_error, std::nullopt}));
    auto folder = downloads_folder();
    // The file is created only here, never opened through a link or over an
    // existing file: a name taken between the check and the creation moves
    // on to the next free one.
    std::filesystem::path path;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        path = folder / free_file_name(folder, file_name);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return core_base::err(std::string("nelze uložit: ") + std::strerror(errno ? errno : EIO));
    const char* p = reply->body.data();
    std::size_t left = reply->body.size();
    int failed = 0;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && !failed)
        failed = errno ? errno : EIO;
    if (failed) {
        // Half a file is no file.
        ::unlink(path.c_str());
        return core_base::err(std::string("nelze uložit: ") + std::strerror(failed));
    }
    return path.string();
}

core_base::Result<void, std::string> upload_file(Api& api, const std::string& server,
                                                 const std::string& who, std::int64_t thread,
                                                 const std::filesystem::path& path,
                                                 const std::string& message) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return core_base::err(std::string("nelze číst soubor: ") +
                              std::strerror(errno ? errno : ENOENT));
    // Read in pieces and stop one byte past the limit: a huge file never
    // fills memory.
    std::string bytes;
    char chunk[65536];
    while (bytes.size() <= kUploadLimit && in) {
        std::size_t want = std::min(sizeof chunk, kUploadLimit + 1 - bytes.size());
        in.read(chunk, static_cast<std::streamsize>(want));
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return core_base::err(std::string("nelze číst soubor: ") +
                              std::strerror(errno ? errno : EIO));
    if (bytes.size() > kUploadLimit)
        return core_base::err(std::string("soubor je větší než 32 MB"));

    std::string last = path.filename().string();
    std::string name =
        (last.empty() || last == "." || last == "..") ? "soubor" : core_base::text::utf8_lossy(last);

    Outgoing req =
        authorized_post(api, server + "/api/threads/" + std::to_string(thread) + "/attach");
    req = with_who_header(std::move(req), encode(who));
    req.headers.emplace_back("x-sevo-name", encode(name));
    req.headers.emplace_back("x-sevo-body", encode(message));
    req.headers.emplace_back("content-type", content_type_for(name));
    req.body = std::move(bytes);
    // A redirect is not followed: it would carry on as a GET that never
    // delivers the file, and its answer would read as the file accepted.
    auto reply = send(api, std::move(req), kTextLimit, Redirects::Refuse);
    if (!reply)
        return core_base::err(describe_error(reply.error()));
    // The server refusing the file (or sending it elsewhere) is a failure,
    // not a sent attachment.
    if (reply->status < 200 || reply->status > 299)
        return core_base::err(read_body(*reply).error());
    return core_base::ok;
}

} // namespace sevo_app::net
