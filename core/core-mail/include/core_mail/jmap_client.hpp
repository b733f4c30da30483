#pragma once
// A JMAP account's client: the session resource the server published at
// sign-in, the account's credentials (shared by every copy of the client, so
// that renewed ones reach the push listener too), and the exchanges made with
// them: API requests, blob upload and download. Every exchange runs on the
// mail runtime's pool for blocking work (a kept-alive HTTP connection per pool
// thread); the calls wait for it, so call them from any thread but that pool.
// Every address the client uses is https, or http to this machine only, and
// every one it sends the credentials to is at the origin of the account's
// endpoint.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/jmap.hpp"
#include "jsonkit/value.hpp"

namespace http {
struct Request;
}

namespace core_mail::jmap {

// A JMAP account's credentials: a user name and password (HTTP Basic) or an
// access token (Bearer). The secret is overwritten when the value goes.
struct Auth {
    enum class Kind : std::uint8_t { Basic, Bearer };
    Kind kind = Kind::Basic;
    std::string user;
    std::string secret; // the password or the token

    static Auth basic(std::string user, std::string password);
    static Auth bearer(std::string token);

    Auth() = default;
    Auth(const Auth&) = default;
    Auth& operator=(const Auth&) = default;
    Auth(Auth&&) noexcept = default;
    Auth& operator=(Auth&&) noexcept = default;
    ~Auth();
};

// The value of the Authorization header for the credentials.
std::string authorization(const Auth& auth);

// The session resource as read at sign-in.
struct Session {
    std::string username;
    std::string api_url;
    std::string download_url;
    std::string upload_url;
    std::string event_source_url; // empty: the server offers no push
    std::string state;
    jsonkit::Value capabilities; // an object in the server's order, or null when absent
    std::map<std::string, SessionAccount> accounts;
    std::map<std::string, std::string> primary_accounts;
};

core_base::Result<Session, std::string> read_session(std::string_view json);

// The method responses of one request, in the server's order, with the
// session state the answer carried.
struct Answers {
    std::vector<Answer> list;
    std::string session_state;

    // The arguments of the first answer to the call, or the error the
    // server reported for it ("error" answers), or "no answer for call {}".
    core_base::Result<const jsonkit::Value*, Error> get(std::string_view call_id) const;
};

// The "methodResponses" and "sessionState" of an API answer.
core_base::Result<Answers, std::string> read_response(std::string_view json);

// The error of an "error" method response: its "type" (else "serverFail")
// and its "description".
Error method_error(const jsonkit::Value& arguments);

// The upload answer's "blobId".
core_base::Result<std::string, std::string> read_uploaded(std::string_view json);

// The error an unsuccessful HTTP status calls for, its message taken from the
// body (a problem-details object's "detail" or "title", else the text); none
// for 200 to 299.
std::optional<Error> ensure_ok(long status, std::string_view body);

// Percent-encoding of a value put into a URL template: unreserved ASCII
// characters stay, every other byte becomes %XX.
std::string encode(std::string_view text);

// A result reference to an earlier call of the same request.
jsonkit::Value result_of(std::string_view call_id, std::string_view name, std::string_view path);

// The session URL of an account's JMAP endpoint.
std::string session_url(std::string_view endpoint);

namespace testing {
struct Unchecked;
}

class Client {
public:
    // Reads the session resource from the endpoint with the credentials
    // (following up to five redirects within the endpoint's origin; one to
    // another origin, or from https to http, fails) and makes the client. A
    // session that names another origin for its API, blobs or event stream,
    // or leaves a template variable in the scheme or authority of one, is
    // refused.
    static core_base::Result<Client, Error> session(Auth auth, std::string_view endpoint);

    const Session& resource() const { return *session_; }

    Auth auth() const;
    // Every copy of the client sends the new credentials from its next request on.
    void set_auth(Auth auth);

    // Gives the request the Authorization header of the current credentials,
    // once its address is checked as it stands: an address at another origin
    // than the session's (or that names its origin unplainly) is refused,
    // and so is one that is no address; nothing is added then.
    [[nodiscard]] std::optional<Error> authorised(http::Request& request) const;

    // The EventSource URL for the types and ping interval, or none when the
    // server offers no push.
    std::optional<std::string> event_source(std::string_view types, std::uint32_t ping) const;

    // One API request carrying the calls, in order.
    core_base::Result<Answers, Error> call(const std::vector<std::string>& capabilities,
                                           const std::vector<Call>& calls) const;
    // Uploads the bytes as one blob; the server's blob id.
    core_base::Result<std::string, Error> upload(std::string_view account, std::string bytes,
                                                 std::string_view type) const;
    // The whole blob (at most 256 MiB).
    core_base::Result<std::string, Error> download(std::string_view account, std::string_view blob,
                                                   std::string_view name, std::string_view type) const;
    // The same, each piece handed to `sink` as it arrives, so that a large
    // blob is never held whole; false from the sink ends the download there
    // (a failure the sink itself keeps).
    core_base::Result<void, Error> download(std::string_view account, std::string_view blob, std::string_view name,
                                            std::string_view type,
                                            const std::function<bool(std::string_view)>& sink) const;

    struct Cell;

private:
    friend struct testing::Unchecked;
    Client(std::shared_ptr<const Session> session, std::shared_ptr<Cell> auth)
        : session_(std::move(session)), auth_(std::move(auth)) {}
    std::shared_ptr<const Session> session_;
    std::shared_ptr<Cell> auth_;
};

// The single-call request of the session: the call's arguments, or its error.
core_base::Result<jsonkit::Value, Error> mail_calls(const Client& client,
                                                   const std::vector<std::string>& capabilities,
                                                   std::string method, jsonkit::Value arguments);

inline constexpr std::string_view kMail = "urn:ietf:params:jmap:mail";
inline constexpr std::string_view kSubmission = "urn:ietf:params:jmap:submission";

} // namespace core_mail::jmap

namespace core_mail::mail {

// The JMAP backend of an account: its client and the id of its mail account.
struct Jmap {
    jmap::Client client;
    std::string account;

    // Takes the primary account for mail; fails when the server names none.
    static core_base::Result<Jmap, Error> make(jmap::Client client);
};

} // namespace core_mail::mail
