#include "sevo_app/net/transport.hpp"
#include "core_base/env.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "core_base/build.hpp"
#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "core_clients/percent.hpp"
#include "core_clients/utf8.hpp"
#include "core_telemetry/log.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "http/url.hpp"
#include "jsonkit/write.hpp"
#include "transfer.hpp"
#include "core_base/system_error.hpp"

namespace sevo_app::net {

namespace {

constexpr const char* kTarget = "sevo_app::net";
constexpr int kMaxRedirects = 10;

bool is_header(const std::string& name, const char* want) {
    return strcasecmp(name.c_str(), want) == 0;
}

} // namespace

// The agent's client comes with the connections of one whose exchanges
// have ended (the sign-in's, a closed window's) and goes back with its own.
struct Api::Agent {
    explicit Agent(Limits limits)
        : limits(limits), client(::http::take_client(::http::tls::sign_in_tls_config(),
                                                     ::http::Limits{limits.connect, limits.stall})) {}
    ~Agent() { ::http::give_back(std::move(client)); }
    Limits limits;
    std::unique_ptr<::http::Client> client;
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

core_base::Result<Received, HttpError>
perform(Api::Agent& a, Outgoing& req, const ::http::url::Parts& address, bool home,
        std::size_t body_limit, std::chrono::milliseconds time_limit, std::string& location) {
    // Away from the first address's origin the request goes bare: the token,
    // the client header, the upload headers and the body were all given for
    // the server, and a post's text must not follow a redirect elsewhere.
    ::http::Request out{req.method, {}, {}, home ? std::string_view(req.body) : std::string_view(),
                        body_limit, time_limit};
    out.address = &address;
    // The address and the headers are lent to the client for the exchange
    // and taken back after it: a redirect sends them again.
    out.url.swap(req.url);
    if (home)
        out.headers.swap(req.headers);
    auto reply = a.client->perform(out);
    req.url.swap(out.url);
    if (home)
        req.headers.swap(out.headers);
    if (!reply)
        return core_base::err(from_failure(std::move(reply).error()));
    location = std::move(reply->location);
    std::optional<std::string> body_error;
    const bool too_large = reply->body_error && reply->body_error->kind == ::http::Error::TooLarge;
    if (reply->body_error)
        body_error = std::move(reply->body_error->detail);
    return Received{reply->status, std::move(reply->body), std::move(body_error), too_large};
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
    // One deadline for the whole request, its redirects included.
    const bool file = body_limit > kTextLimit || req.body.size() > kPictureLimit;
    const auto deadline =
        std::chrono::steady_clock::now() + (file ? a.limits.transfer : a.limits.whole);
    ::http::url::Hops hops(std::move(*first));
    for (int hop = 0;; ++hop) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return core_base::err(HttpError{"the request ran out of time", std::nullopt});
        std::string next;
        SEVO_TRY(Received reply,
                 perform(a, req, hops.here(), hops.home(), body_limit, left, next));
        // Only the server's own answer to its token counts: a host reached
        // by a redirect never saw it.
        if (reply.status == 401 && credentials && hops.home())
            api.note_refused_token();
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
        if (!hops.follow(std::move(*target)))
            return core_base::err(
                HttpError{std::string("a redirect from https to plain http: ") + next, std::nullopt});
        req.url = next;
        bool to_get = reply.status == 303 ||
                      ((reply.status == 301 || reply.status == 302) && req.method == "POST");
        if (to_get && req.method != "GET") {
            req.method = "GET";
            req.body.clear();
            std::erase_if(req.headers,
                          [](const auto& hdr) { return is_header(hdr.first, "content-type"); });
        }
        // A request that must go on with its body cannot go on without it
        // elsewhere: what arrived there would not be what was sent.
        if (!hops.home() && !req.body.empty())
            return core_base::err(HttpError{
                std::string("a redirect would take the request's body to another server: ") + next,
                std::nullopt});
    }
}

namespace {

constexpr const char* kSignInGone = "přihlášení už neplatí";
constexpr const char* kServerTrouble = "server má potíže, zkuste to za chvíli";
constexpr const char* kServerBusy = "server je přetížený, zkuste to za chvíli";

std::string refusal_text(int status) {
    switch (status) {
    case 401: return kSignInGone;
    case 403: return "k tomu nemáte oprávnění";
    case 404:
    case 410: return "na serveru to není";
    case 413: return "na server je to příliš velké";
    case 423: return "je to zamčené, teď to nejde změnit";
    case 429: return kServerBusy;
    default: break;
    }
    if (status >= 500 && status <= 599)
        return kServerTrouble;
    return kRefused;
}

} // namespace

std::string refused(const Received& reply) {
    // The server's own words go to the journal, where they tell what
    // happened; the user reads the program's, in Czech, whatever language
    // the server writes in.
    const std::string text = reply.body_error ? std::string() : core_base::text::utf8_lossy(reply.body);
    std::string said(core_clients::trim_space(text));
    std::size_t keep = std::min<std::size_t>(said.size(), 200);
    while (keep > 0 && keep < said.size() && core_base::text::utf8_continuation(said[keep]))
        --keep;
    said.resize(keep);
    SEVO_WARN(kTarget, "request refused", {{"status", reply.status}, {"text", said}});
    return refusal_text(reply.status);
}

bool worth_sending_again(const std::string& failure) {
    return failure == kNoAnswer || failure == kServerTrouble || failure == kServerBusy ||
           failure == kSignInGone;
}

core_base::Result<std::string, std::string> read_body(const Received& reply) {
    // A body that did not come whole counts as none: a reply that must be
    // read then fails as unreadable where it is decoded. One the limit cut
    // off was there to read, and the user learns why it was not taken:
    // read as none, a page of the server would fail as unreadable, with the
    // decoder's English words, and look as if it was never answered.
    if (reply.status >= 200 && reply.status <= 299) {
        if (reply.too_large) {
            SEVO_WARN(kTarget, "reply refused for its size", {{"error", *reply.body_error}});
            return core_base::err(std::string(kTooLarge));
        }
        return reply.body_error ? std::string() : core_base::text::utf8_lossy(reply.body);
    }
    return core_base::err(refused(reply));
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

Outgoing with_json(Outgoing req, const jsonkit::Value& body) {
    req.headers.emplace_back("content-type", "application/json; charset=utf-8");
    req.body = jsonkit::to_string(body);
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
                                                     const jsonkit::Value& body) {
    return text_of(api, with_json(authorized(api, "PUT", url), body));
}

core_base::Result<std::string, std::string> post_json(Api& api, const std::string& url,
                                                      const jsonkit::Value& body) {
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

namespace {

constexpr std::size_t kNameBytes = 255;

// An empty value counts as unset: joined with "Downloads" it would name a
// folder under whatever folder the program was started in.
std::optional<std::filesystem::path> home_folder() {
    for (const char* name : {"USERPROFILE", "HOME"})
        if (const auto v = core_base::env::get(name); v && !v->empty())
            return std::filesystem::path(*v);
    return std::nullopt;
}

bool is_folder(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

// A folder as xdg-user-dirs writes it: "$HOME/…" or an absolute path. The
// home folder itself stands for "no such folder".
std::optional<std::filesystem::path> xdg_folder(std::string_view value,
                                                const std::optional<std::filesystem::path>& home) {
    std::filesystem::path out;
    if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/')) {
        if (!home)
            return std::nullopt;
        std::string_view rest = value.substr(5);
        while (rest.starts_with('/'))
            rest.remove_prefix(1);
        if (rest.empty())
            return std::nullopt;
        out = *home / std::string(rest);
    } else if (value.starts_with('/')) {
        out = std::string(value);
    } else {
        return std::nullopt;
    }
    if (home && out.lexically_normal() == home->lexically_normal())
        return std::nullopt;
    return out;
}

// The download folder of the user's folder settings: XDG_DOWNLOAD_DIR, else
// its line in user-dirs.dirs.
std::optional<std::filesystem::path>
xdg_download_folder(const std::optional<std::filesystem::path>& home) {
    if (const auto v = core_base::env::get("XDG_DOWNLOAD_DIR"); v && !v->empty())
        if (auto p = xdg_folder(*v, home); p && is_folder(*p))
            return p;
    std::filesystem::path config;
    if (auto v = core_base::files::env_folder("XDG_CONFIG_HOME"))
        config = *v;
    else if (home)
        config = *home / ".config";
    else
        return std::nullopt;
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    while (std::getline(in, line)) {
        std::string_view text = core_clients::trim_space(line);
        if (!text.starts_with(key))
            continue;
        text.remove_prefix(key.size());
        std::string value;
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value += text[i];
            }
        } else {
            value = text;
        }
        if (auto p = xdg_folder(value, home); p && is_folder(*p))
            return p;
        return std::nullopt;
    }
    return std::nullopt;
}

// A folder of this user alone under the temporary folder, made once per
// process and made again if it went away or stopped being private: files
// saved in the shared temporary folder itself could be read, or their
// names taken in advance, by anyone on the machine.
// The folder made, taken away again at the end of the process when nothing
// was saved in it (a removal fails on a folder that holds a file).
struct MadeFolder {
    std::filesystem::path path;
    ~MadeFolder() {
        if (!path.empty())
            (void)::rmdir(path.c_str());
    }
};

std::filesystem::path private_temporary_folder() {
    static std::mutex lock;
    static MadeFolder folder;
    std::filesystem::path& made = folder.path;
    std::lock_guard guard(lock);
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    const auto wanted = tmp / "sevo-stazene-XXXXXX";
    struct stat st {};
    if (!made.empty() && made.parent_path() == wanted.parent_path() &&
        ::lstat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0077) == 0)
        return made;
    std::string pattern = wanted.string();
    if (!::mkdtemp(pattern.data())) {
        SEVO_WARN(kTarget, "no private folder for downloads", {{"error", core_base::system_error_text(errno)}});
        made.clear();
        return made;
    }
    made = pattern;
    return made;
}

// The byte length of the longest start of `text` that ends on a character
// boundary and is at most `max` bytes.
std::size_t utf8_cut(std::string_view text, std::size_t max) {
    if (text.size() <= max)
        return text.size();
    std::size_t n = max;
    while (n > 0 && core_base::text::utf8_continuation(text[n]))
        --n;
    return n;
}

// stem + middle + ext within kNameBytes, the stem shortened as needed; an
// extension too long to keep counts as part of the stem.
std::string fit_name(std::string stem, const std::string& middle, std::string ext) {
    if (ext.size() + middle.size() >= kNameBytes) {
        stem += ext;
        ext.clear();
    }
    std::size_t room = kNameBytes - middle.size() - ext.size();
    stem.resize(utf8_cut(stem, room));
    return stem + middle + ext;
}

} // namespace

std::filesystem::path downloads_folder() {
    auto home = home_folder();
    if (auto xdg = xdg_download_folder(home))
        return *xdg;
    if (home && is_folder(*home / "Downloads"))
        return *home / "Downloads";
    return private_temporary_folder();
}

bool is_stand_in_downloads(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto tmp = std::filesystem::temp_directory_path(ec);
    return folder.filename().string().starts_with("sevo-stazene-") &&
           folder.parent_path() == (ec ? std::filesystem::path("/tmp") : tmp);
}

std::string download_name(std::string_view file_name) {
    std::string text = core_base::text::utf8_lossy(file_name.substr(
        file_name.rfind('/') == std::string_view::npos ? 0 : file_name.rfind('/') + 1));
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        // U+0080 to U+009F, the second set of control characters.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        name += text[i];
    }
    // Hidden files and names that read as a command's options are not made.
    name.erase(0, name.find_first_not_of(".-"));
    if (name.empty())
        return "soubor";
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return fit_name(name, "", "");
    return fit_name(name.substr(0, dot), "", name.substr(dot));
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
        std::string candidate = fit_name(stem, " (" + std::to_string(n) + ")", ext);
        if (!taken(folder / candidate))
            return candidate;
    }
}

namespace {

// Every byte into `fd`; the error that stopped it, else 0.
int write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Creates a new file for the bytes, never through a link and never over an
// existing file: a name taken between the check and the creation moves on
// to the next free one. Half a file is no file: a failed write removes it.
core_base::Result<std::string, std::string> save_new_file(const std::string& file_name,
                                                          std::string_view bytes) {
    auto folder = downloads_folder();
    if (folder.empty())
        return core_base::err(std::string("nelze uložit: ") + std::strerror(EACCES));
    std::string name = download_name(file_name);
    std::filesystem::path path;
    int fd = -1;
    int error = 0;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        path = folder / free_file_name(folder, name);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        error = fd < 0 ? errno : 0;
        if (fd < 0 && error != EEXIST)
            break;
    }
    // A stand-in folder made for this file and left empty by its failure
    // goes with it.
    auto unused = [&folder] {
        if (is_stand_in_downloads(folder))
            (void)::rmdir(folder.c_str());
    };
    if (fd < 0) {
        unused();
        return core_base::err(std::string("nelze uložit: ") + std::strerror(error ? error : EIO));
    }
    int failed = write_all(fd, bytes);
    if (::close(fd) != 0 && !failed)
        failed = errno ? errno : EIO;
    if (failed) {
        ::unlink(path.c_str());
        unused();
        return core_base::err(std::string("nelze uložit: ") + std::strerror(failed));
    }
    return path.string();
}

} // namespace

// The body is read whole, within the download limit, before anything is
// written: a transfer that breaks or runs over leaves nothing behind.
core_base::Result<std::string, std::string> download_url(Api& api, const std::string& url,
                                                         const std::string& file_name) {
    auto reply = send(api, authorized_get(api, url), kDownloadLimit);
    if (!reply)
        return core_base::err(describe_error(reply.error()));
    if (reply->status == 404 || reply->status == 410) {
        (void)refused(*reply);
        return core_base::err(std::string("soubor na serveru není"));
    }
    if (reply->status < 200 || reply->status > 299)
        return core_base::err(refused(*reply));
    if (reply->body_error)
        return core_base::err(describe_error(HttpError{*reply->body_error, std::nullopt}));
    return save_new_file(file_name, reply->body);
}

core_base::Result<std::string, std::string>
download(Api& api, const std::string& server, std::int64_t file_id, const std::string& file_name) {
    return download_url(api, server + "/api/files/" + std::to_string(file_id), file_name);
}

core_base::Result<std::string, std::string> read_upload(const std::filesystem::path& path) {
    auto failed = [](int error) {
        return core_base::err(std::string("nelze číst soubor: ") + std::strerror(error));
    };
    // Without waiting on the open: a FIFO or a device could keep the worker
    // there for good. Only a regular file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            return failed(EISDIR);
        return core_base::err(std::string("nelze číst soubor: není to obyčejný soubor"));
    }
    // Read in pieces and stop one byte past the limit: a huge file never
    // fills memory. A folder or a broken read is an error, never an empty file.
    // Read straight into room made for the size the file gives (it may
    // still grow or shrink while read): one allocation, no copies.
    std::string bytes;
    bytes.resize(std::min<std::size_t>(std::size_t(std::max<off_t>(st.st_size, 0)), kUploadLimit) +
                 1);
    std::size_t have = 0;
    int error = 0;
    while (have <= kUploadLimit) {
        if (have == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, kUploadLimit + 1));
        ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    ::close(fd);
    if (error)
        return failed(error);
    if (bytes.size() > kUploadLimit)
        return core_base::err(std::string("soubor je větší než 32 MB"));
    return bytes;
}

// "." and ".." are no names of a file but steps between folders: sent as a
// name they could place the upload beside the folder it was meant for, so
// they go as "soubor", as a path without a last component does.
std::string upload_name(const std::filesystem::path& path) {
    std::string last = path.filename().string();
    return (last.empty() || last == "." || last == "..") ? "soubor"
                                                         : core_base::text::utf8_lossy(last);
}

core_base::Result<void, std::string> upload_file(Api& api, const std::string& server,
                                                 const std::string& who, std::int64_t thread,
                                                 const std::filesystem::path& path,
                                                 const std::string& message) {
    SEVO_TRY(std::string bytes, read_upload(path));
    std::string name = upload_name(path);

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
