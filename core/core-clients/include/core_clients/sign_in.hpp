#pragma once
// The requests of a sign-in at a team server, shared by the app's own
// sign-in and the mail client's: the offered ways, name and password, the
// second factor, and the browser sign-in through a provider with the code
// sent back to a loopback listener. Each call blocks on the given HTTP
// client and keeps nothing; keeping the token is the caller's task.
// Credentials and tokens go only to https addresses, or http on loopback.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_clients/native.hpp"
#include "jsonkit/value.hpp"

namespace http {
class Client;
}

namespace core_clients::native {

// The sign-in failures are the shared failure kinds.
using Failure = Error;

struct Provider {
    std::string name;
    std::string display_name;
    std::string authorization_endpoint;
    std::string client_id;
    std::string scopes;
};

struct Options {
    std::vector<Provider> providers;
    bool password = false;
};

// Reads the options answer (an object, or an array of the fields in order);
// the reason when it is not one.
core_base::Result<Options, std::string> read_options(std::string_view text);

// True when credentials may go to this address: https, or http to loopback.
bool secure(std::string_view address);

// The sign-in base (the server address with the first of `prefixes` that
// answered) and what it offers. The mail client asks under either prefix;
// the app signs in under "/core" alone.
core_base::Result<std::pair<std::string, Options>, Failure>
options(http::Client& client, const std::string& server,
        const std::vector<std::string>& prefixes = {"/core", "/api"});

// Posts the JSON object under the base; the answer's JSON value, or the
// failure its status stands for.
core_base::Result<jsonkit::Value, Failure> post(http::Client& client, const std::string& base,
                                                const std::string& path,
                                                const jsonkit::Value& body);

// The token of a successful sign-in answer and the account's name from
// "/me" under the base.
core_base::Result<std::pair<std::string, std::string>, Failure>
take_token(http::Client& client, const std::string& base, const jsonkit::Value& answer);

// The account's name that the "/me" answer at `url` gives for the token
// (see account_name); its status is not examined.
core_base::Result<std::string, Failure> fetch_name(http::Client& client, const std::string& url,
                                                   const std::string& token);

// The account's name in a "/me" answer: "name" inside "account" when that is
// a string, else the top-level "name"; nothing when the chosen one is empty
// or neither is a string.
std::optional<std::string> account_name(const jsonkit::Value& me);

struct Signed {
    struct Done {
        std::string token;
        std::string name;
    };
    struct SecondFactor {
        std::string ticket;
    };
    std::variant<Done, SecondFactor> step;
};

core_base::Result<Signed, Failure> password(http::Client& client, const std::string& base,
                                            const std::string& name, const std::string& password);

// (token, name); the code is trimmed of white space at both ends.
core_base::Result<std::pair<std::string, std::string>, Failure>
second_factor(http::Client& client, const std::string& base, const std::string& ticket,
              const std::string& code);

// The S256 challenge of a verifier.
std::string challenge(const std::string& verifier);
// The provider's authorization address with the sign-in's parameters.
std::string authorization_address(const Provider& provider, const std::string& redirect,
                                  const std::string& state, const std::string& nonce,
                                  const std::string& challenge);

// The text of an Other failure when no loopback listener could be opened;
// it begins the system's text so that the app's sign-in can tell this case
// from the others.
inline constexpr std::string_view kNoListener = "no loopback listener: ";

// The browser sign-in with a proof key: (token, name). Setting `cancel`
// ends the wait for the browser with Silent.
core_base::Result<std::pair<std::string, std::string>, Failure>
browser(http::Client& client, const std::string& base, const Provider& provider,
        const std::atomic<bool>& cancel, const std::string& page_for_code,
        const std::string& page_for_refusal, WaitLimits limits = {});

} // namespace core_clients::native
