#pragma once
// The authorised HTTP transport of the server API: one agent per worker,
// every request with the client header and the bearer token, bodies read up
// to fixed limits, and every failure turned into a Czech text for the user.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "jsonkit/value.hpp"

namespace sevo_app::net {

inline constexpr std::size_t kTextLimit = 10'485'760;     // every JSON reply
inline constexpr std::size_t kDownloadLimit = 67'108'864; // downloaded files
inline constexpr std::size_t kPictureLimit = 524'288;     // pictures
inline constexpr std::size_t kUploadLimit = 33'554'432;   // uploaded files

inline constexpr const char* kNoAnswer = "server neodpovídá";
inline constexpr const char* kRefused = "server požadavek odmítl";
// The server answered, but with more than the program takes in (a JSON reply
// over kTextLimit): the answer is refused, and the user is told so rather
// than that it could not be read, or that the server is silent.
inline constexpr const char* kTooLarge = "odpověď serveru je příliš velká, program ji nepřijal";

// Whether a request that failed with this text may be taken another time
// when it is sent again: the server did not answer, answered that it cannot
// now (its own trouble, too much to do), or no longer knew the session (a
// new sign-in may send it). A refusal of what was asked (no right to it,
// gone, too large) would only come again.
bool worth_sending_again(const std::string& failure);

// The whole of one exchange, however slowly its bytes come: a JSON request,
// and a file going up or down (up to 64 MiB, which needs longer on a slow
// line).
inline constexpr std::chrono::seconds kRequestDeadline{60};
inline constexpr std::chrono::minutes kTransferDeadline{10};

// Time limits of the agent. A server that accepts a connection and then
// stays silent, or sends a byte now and then, must not hold the worker, and
// the requests queued behind it, for ever.
struct Limits {
    std::chrono::milliseconds connect{15'000};
    // A transfer that moves no byte for this long is abandoned, and the user
    // reads "server neodpovídá": the twenty seconds the sign-in gives a
    // server that does not answer.
    std::chrono::milliseconds stall{20'000};
    // Every exchange ends by its deadline: `whole` for JSON requests,
    // `transfer` for a request that sends a file or may receive one.
    std::chrono::milliseconds whole{kRequestDeadline};
    std::chrono::milliseconds transfer{kTransferDeadline};
    // How long the worker waits for one request before the requests queued
    // behind it start beside it.
    std::chrono::milliseconds hold{2'000};
};

// The worker's HTTP agent (connections kept alive and reused) and the
// optional bearer token. One thread uses it at a time.
class Api {
public:
    explicit Api(std::optional<std::string> token, Limits limits = {});
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    const std::optional<std::string>& token() const { return token_; }

    // A request that carried the token was answered with 401: the server no
    // longer knows the session (a revoked ticket, a restarted server), and
    // every later request would fail the same way while the window looked
    // signed in. Taken (and cleared) after each request, so that whatever
    // road met it ends the session and the sign-in window comes back.
    void note_refused_token() { refused_token_ = true; }
    bool take_refused_token() { return std::exchange(refused_token_, false); }

    struct Agent;
    Agent& agent() { return *agent_; }

private:
    std::optional<std::string> token_;
    std::unique_ptr<Agent> agent_;
    bool refused_token_ = false;
};

// A request being built: method, full URL, headers in the order they go out,
// and the body.
struct Outgoing {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    friend bool operator==(const Outgoing&, const Outgoing&) = default;
};

// What came back: the status and the body, or why the body could not be
// read whole (longer than the limit, the connection broke).
struct Received {
    long status = 0;
    std::string body;
    std::optional<std::string> body_error;
    // The body was not read because it is longer than the limit.
    bool too_large = false;
};

// A failure of the HTTP client: no reply arrived, or the request was not
// sent at all. `status` is set only for a reply reported as an error.
struct HttpError {
    std::string description;
    std::optional<long> status;
};

// What the request builders read of the worker's state: its agent and
// the token. The builders and the transport name the same object.
using ApiClient = Api;

// The value of "authorization" for a bearer token, used exactly as stored.
std::string bearer(const std::string& token);

// GET, POST and DELETE with "x-core-client" (the build identity, computed
// once per process and shared with the realtime worker) and then, when
// there is a token, "authorization"; headers added later follow them.
// The URL is taken as it is; nothing is sent and nothing fails here.
Outgoing authorized_get(const ApiClient& api, std::string url);
Outgoing authorized_post(const ApiClient& api, std::string url);
Outgoing authorized_delete(const ApiClient& api, std::string url);
// The upload headers of pictures: "x-sevo-who" with the caller's
// percent-encoded user id, and "content-type" "image/jpeg".
Outgoing with_who_header(Outgoing req, std::string who_encoded);
Outgoing with_jpeg_type(Outgoing req);

enum class Redirects { Follow, Refuse };

// Sends the request and reads the reply body up to `body_limit` bytes.
// Refused before anything is sent: a header value with CR, LF or NUL, an
// address with a space or a control character, and credentials for a
// plain-http address that is not on loopback (the token would cross the
// network in clear text, readable by anyone on the way). Redirects (at most 10) are
// followed only to http and https, never from https to http; the headers and
// the body go only to the origin of the first address: a redirect elsewhere
// is followed bare, and refused when the request would have to carry its
// body there (307 and 308). With Refuse a 3xx reply is the answer.
core_base::Result<Received, HttpError> send(Api& api, Outgoing req, std::size_t body_limit,
                                            Redirects redirects = Redirects::Follow);

// The reply as text: the body of a 2xx reply, or the failure text of any
// other status. A body that did not come whole reads as an empty one, and
// one longer than the limit as the failure kTooLarge. Bytes
// that are not UTF-8 become U+FFFD, also in a 2xx body: a reply with one bad
// byte keeps the rest of its records instead of reading as empty.
core_base::Result<std::string, std::string> read_body(const Received& reply);
// The failure text of a reply with an error status, in the program's own
// words by the status ("k tomu nemáte oprávnění", "server požadavek odmítl",
// ...): what the server wrote is its own, in its own language, and goes to
// the journal only.
std::string refused(const Received& reply);
// Logs the failure and gives its text.
std::string describe_error(const HttpError& error);
// The body bytes whatever the status, or why they could not be read.
core_base::Result<std::string, std::string> read_picture(const Received& reply);

core_base::Result<std::string, std::string> get(Api& api, const std::string& url);
core_base::Result<std::string, std::string> put_json(Api& api, const std::string& url,
                                                     const jsonkit::Value& body);
core_base::Result<std::string, std::string> post_json(Api& api, const std::string& url,
                                                      const jsonkit::Value& body);

struct CheckedReply {
    enum class Kind { Accepted, Refused, Failed };
    Kind kind = Kind::Failed;
    std::string text;   // Accepted: the body; Failed: the failure text
    std::string policy; // Refused
    std::string why;    // Refused; empty when the server gave none
};
CheckedReply post_checked(Api& api, const std::string& url, const jsonkit::Value& body);

// Saves file `file_id` as a new file in the downloads folder (created only
// once the whole body is in, never through a link or over a file that is
// there, without execute bits); the saved path, or a failure text.
core_base::Result<std::string, std::string>
download(Api& api, const std::string& server, std::int64_t file_id, const std::string& file_name);
// Sends one attachment to a thread. A reply outside 2xx is a failure.
core_base::Result<void, std::string> upload_file(Api& api, const std::string& server,
                                                 const std::string& who, std::int64_t thread,
                                                 const std::filesystem::path& path,
                                                 const std::string& message);

// Percent-encoding of user texts in URLs and headers.
std::string encode(std::string_view text);
// "content-type" of an uploaded file by the extension of its name.
const char* content_type_for(std::string_view file_name);
// The user's download folder (XDG_DOWNLOAD_DIR, or its line in
// user-dirs.dirs), else "Downloads" in the home folder, else a folder of this
// user alone (0700) under the temporary folder; empty when none can be made.
std::filesystem::path downloads_folder();
// Whether `folder` is that folder of this user alone under the temporary
// folder: the user has no download folder, and is told where a file went.
bool is_stand_in_downloads(const std::filesystem::path& folder);
// The name a server-given file name is saved under: its last component
// without control characters and without leading "." or "-" (no hidden
// files, nothing that reads as an option), at most 255 bytes with the
// extension kept; "soubor" when nothing is left.
std::string download_name(std::string_view file_name);
// A name not yet taken in the folder: "zprava (2).pdf", "zprava (3).pdf", ...
// (within 255 bytes, the stem shortened).
std::string free_file_name(const std::filesystem::path& folder, const std::string& file_name);

} // namespace sevo_app::net
