/*
 * Carries out a sign-in as a chain of blocking requests, from asking what a server offers to
 * holding a token and the account's name. Every request goes through exchange, which refuses an
 * address that secure rejects before anything is sent. The base that options finds is what the
 * later calls take; password, second_factor and browser each post their own object under it, and
 * post turns the reply's status into a failure kind. All three finish in take_token, so a token
 * whose name cannot be fetched counts as a failed sign-in. Nothing is remembered between calls:
 * the caller carries the ticket from password to second_factor.
 */
#include "core_clients/sign_in.hpp"

#include <openssl/sha.h>

#include <chrono>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_clients/percent.hpp"
#include "core_clients/utf8.hpp"
#include "http/client.hpp"
#include "http/url.hpp"
#include "jsonkit/nul.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

// The options answer: an object, or an array of the fields in order. Every
// provider field must be there; in either form the providers and the
// password flag may be left out.
template <> struct jsonkit::Record<core_clients::native::Provider> {
    using T = core_clients::native::Provider;
    static constexpr std::string_view name = "Provider";
    // The order of these entries is also the order of the array form, so moving one changes how
    // such an answer is read.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("name", &T::name), jsonkit::required("display_name", &T::display_name),
        jsonkit::required("authorization_endpoint", &T::authorization_endpoint),
        jsonkit::required("client_id", &T::client_id), jsonkit::required("scopes", &T::scopes));
};
template <> struct jsonkit::Record<core_clients::native::Options> {
    using T = core_clients::native::Options;
    static constexpr std::string_view name = "Options";
    static constexpr auto fields = std::make_tuple(jsonkit::defaulted("providers", &T::providers),
                                                   jsonkit::defaulted("password", &T::password));
};
JSON_READERS(core_clients::native::Options);

namespace core_clients::native {

namespace {

using namespace std::chrono_literals;

// Sign-in answers are small; a longer one is no sign-in answer.
constexpr std::size_t kBodyLimit = 1024 * 1024;

Failure other(std::string text) {
    return Failure{Failure::Kind::Other, std::nullopt, std::move(text)};
}

Failure insecure() {
    return other("credentials go only to https addresses or to this computer");
}

// Success means only that a reply came. Its status and body_error are left for the caller to
// examine.
core_base::Result<http::Reply, Failure>
exchange(http::Client& client, std::string method, std::string url, http::Headers headers,
         std::string_view body, std::chrono::seconds limit) {
    // Nothing goes over plain http to another computer, the question of the
    // ways to sign in neither: the sign-in it leads to would carry the
    // password unencrypted.
    if (!secure(url))
        return core_base::err(insecure());
    http::Request req;
    req.method = std::move(method);
    req.url = std::move(url);
    req.headers = std::move(headers);
    req.body = body;
    req.body_limit = kBodyLimit;
    req.time_limit = limit;
    auto reply = client.perform(req);
    // The error's text decides between Certificate and Unreachable.
    if (!reply)
        return core_base::err(unreachable(reply.error().text()));
    return std::move(reply).value();
}

// The body of a reply as one JSON value; the reader's text when it is none.
core_base::Result<jsonkit::Value, Failure> json_of(const http::Reply& reply) {
    // Checked before parsing, so that a body that did not arrive properly is never read as an
    // answer.
    if (reply.body_error)
        return core_base::err(other(reply.body_error->text()));
    auto v = jsonkit::parse_without_nul(reply.body);
    if (!v)
        return core_base::err(other(v.error().text()));
    return std::move(v).value();
}

// The end of a lock named as "locked until <RFC 3339 time>".
std::optional<std::int64_t> lock_end(const http::Reply& reply) {
    // An unusable body is replaced by empty text, which is no JSON value, so the end of the lock
    // simply stays unknown.
    auto v = jsonkit::parse_without_nul(reply.body_error ? std::string_view() : reply.body);
    const jsonkit::Value* detail = v ? v->get("detail") : nullptr;
    if (!detail || !detail->is_string() || !detail->get_string().starts_with("locked until "))
        return std::nullopt;
    // 13 is the length of "locked until ". A detail of "locked until 1970-01-01T00:01:00Z" gives
    // 60.
    auto t = core_base::time::parse_rfc3339(std::string_view(detail->get_string()).substr(13));
    if (!t)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
}

} // namespace

core_base::Result<Options, std::string> read_options(std::string_view text) {
    // Declared outside the call because the reader may be given a view into it, so it has to live
    // until the reading is done.
    std::string kept;
    auto o = jsonkit::from_text<Options>(
        jsonkit::drop_nul_escapes(text, kept) ? std::string_view(kept) : text);
    if (!o)
        return core_base::err(o.error().text());
    return std::move(o).value();
}

bool secure(std::string_view address) {
    if (address.starts_with("https://"))
        return true;
    if (!address.starts_with("http://"))
        return false;
    auto parts = http::url::parse(address);
    return parts && http::url::is_loopback(parts->host);
}

core_base::Result<std::pair<std::string, Options>, Failure>
options(http::Client& client, const std::string& server, const std::vector<std::string>& prefixes) {
    // A bad status, a broken body or an answer that is no options object moves on to the next
    // prefix: a 404 under "/core" leads to "/api". A failure of exchange itself ends the search at
    // once, since every prefix is asked of the same server. An empty list of prefixes gives
    // NotOffered.
    for (const std::string& prefix : prefixes) {
        std::string base = server + prefix;
        SEVO_TRY(http::Reply reply, exchange(client, "GET", base + "/login/native", {}, {}, 20s));
        if (reply.status < 200 || reply.status > 299 || reply.body_error)
            continue;
        // An answer that can be read ends the search even if it offers nothing: "{}" comes back
        // with no providers and no password.
        if (auto o = read_options(reply.body))
            return std::pair{std::move(base), std::move(o).value()};
    }
    return core_base::err(Failure::of(Failure::Kind::NotOffered));
}

core_base::Result<jsonkit::Value, Failure> post(http::Client& client, const std::string& base,
                                                const std::string& path,
                                                const jsonkit::Value& body) {
    const std::string text = jsonkit::to_string(body);
    SEVO_TRY(http::Reply reply, exchange(client, "POST", base + path,
                                         {{"content-type", "application/json"}}, text, 30s));
    const long status = reply.status;
    if (status >= 200 && status <= 299)
        return json_of(reply);
    // This mapping holds for every caller, so a refused second-factor code or browser code is
    // reported as WrongPassword too.
    if (status == 401 || status == 403)
        return core_base::err(Failure::of(Failure::Kind::WrongPassword));
    if (status == 429)
        return core_base::err(Failure::of(Failure::Kind::TooManyAttempts));
    // The kind is Locked even when the reply names no end; locked_until is then empty.
    if (status == 423)
        return core_base::err(Failure{Failure::Kind::Locked, lock_end(reply), {}});
    return core_base::err(other("the server answered " + std::to_string(status)));
}

core_base::Result<std::string, Failure> fetch_name(http::Client& client, const std::string& url,
                                                   const std::string& token) {
    SEVO_TRY(http::Reply reply,
             exchange(client, "GET", url, {{"authorization", "Bearer " + token}}, {}, 20s));
    // The status is not examined: a refused token has no name either.
    SEVO_TRY(jsonkit::Value me, json_of(reply));
    auto name = account_name(me);
    if (!name)
        return core_base::err(other("no name"));
    return std::move(*name);
}

core_base::Result<std::pair<std::string, std::string>, Failure>
take_token(http::Client& client, const std::string& base, const jsonkit::Value& answer) {
    const jsonkit::Value* token = answer.get("token");
    // An empty token is refused here, before it could be sent as a bare "Bearer " header.
    if (!token || !token->is_string() || token->get_string().empty())
        return core_base::err(other("no token"));
    // The token is handed out only together with a name, so a failed "/me" request discards it.
    SEVO_TRY(std::string name, fetch_name(client, base + "/me", token->get_string()));
    return std::pair{token->get_string(), std::move(name)};
}

std::optional<std::string> account_name(const jsonkit::Value& me) {
    const jsonkit::Value* account = me.get("account");
    // Looking inside "account" is tried first. {"account":{"name":"a"},"name":"b"} gives "a", and
    // a missing or non-string inner name falls back to "b". An empty inner name is still a string,
    // so it gives nothing instead of falling back.
    const jsonkit::Value* name = account && account->is_object() ? account->get("name") : nullptr;
    if (!name || !name->is_string())
        name = me.get("name");
    if (!name || !name->is_string() || name->get_string().empty())
        return std::nullopt;
    return name->get_string();
}

core_base::Result<Signed, Failure> password(http::Client& client, const std::string& base,
                                            const std::string& name, const std::string& pass) {
    SEVO_TRY(jsonkit::Value answer,
             post(client, base, "/login/device",
                  jsonkit::Object{{"name", name}, {"password", pass}, {"device", "desktop"}}));
    // Checked before the token: an answer with a string here is an unfinished sign-in, whatever
    // else it holds. The text is the ticket that second_factor sends back as "pending".
    if (const auto* pending = answer.get("second_factor"); pending && pending->is_string())
        return Signed{Signed::SecondFactor{pending->get_string()}};
    SEVO_TRY(auto done, take_token(client, base, answer));
    return Signed{Signed::Done{std::move(done.first), std::move(done.second)}};
}

core_base::Result<std::pair<std::string, std::string>, Failure>
second_factor(http::Client& client, const std::string& base, const std::string& ticket,
              const std::string& code) {
    // Only the ends of the code are trimmed; a space in the middle is sent as typed.
    SEVO_TRY(jsonkit::Value answer,
             post(client, base, "/login/second-factor",
                  jsonkit::Object{{"pending", ticket}, {"code", std::string(trim_space(code))}}));
    return take_token(client, base, answer);
}

// Hashes the verifier's text as it is later posted, not the random bytes behind it, because the
// check repeats the hash over that text. The 32-byte digest becomes 43 characters.
std::string challenge(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return core_base::text::base64url(
        std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string authorization_address(const Provider& p, const std::string& redirect,
                                  const std::string& state, const std::string& nonce,
                                  const std::string& code_challenge) {
    std::string out = p.authorization_endpoint;
    // An endpoint that already has a query is extended: one ending in "/auth?x=1" continues with
    // "&response_type=code", where a second "?" would become part of the value of x.
    out += p.authorization_endpoint.find('?') != std::string::npos ? "&" : "?";
    // Each value is encoded so that a "&", "=" or space in it cannot break the query: scopes of
    // "openid email" become "openid%20email".
    out += "response_type=code&client_id=" + percent_encode(p.client_id) +
           "&redirect_uri=" + percent_encode(redirect) + "&scope=" + percent_encode(p.scopes) +
           "&state=" + percent_encode(state) + "&nonce=" + percent_encode(nonce) +
           "&code_challenge=" + percent_encode(code_challenge) + "&code_challenge_method=S256";
    return out;
}

core_base::Result<std::pair<std::string, std::string>, Failure>
browser(http::Client& client, const std::string& base, const Provider& provider,
        const std::atomic<bool>& cancel, const std::string& page_for_code,
        const std::string& page_for_refusal, WaitLimits limits) {
    // The code is exchanged under the base: refuse before the user signs in
    // at the provider for nothing.
    if (!secure(base))
        return core_base::err(insecure());
    // Opened before the browser starts, because the redirect needs the port and the answer may
    // come quickly. The sockets stay open until this function returns, on every path, and are then
    // closed by the destructor.
    auto listeners = listen();
    if (!listeners)
        return core_base::err(other(std::string(kNoListener) + listeners.error()));
    // The same text goes into the authorization address and into the later post; OAuth requires
    // the two to match, so build it only once.
    const std::string redirect = "http://localhost:" + std::to_string(listeners->port()) + "/";
    // Three independent values: the verifier stays here until the code is exchanged and only its
    // hash goes through the browser, the nonce goes to both the provider and the server, and the
    // state ties the redirect to this attempt.
    const std::string verifier = random();
    const std::string nonce = random();
    const std::string state = random();

    // Only a web page of the provider is opened, never a text the opener
    // could read as an option; and only over https (or on this computer),
    // since the user types the provider's password into that page and its
    // answer carries the code that signs this device in.
    const std::string& endpoint = provider.authorization_endpoint;
    if (endpoint.empty() || !secure(endpoint))
        return core_base::err(Failure::of(Failure::Kind::ProviderFailed));
    // A browser that fails to open ends the sign-in here instead of leaving the user to wait for
    // the deadline.
    SEVO_CHECK(open_browser(authorization_address(provider, redirect, state, nonce,
                                                     challenge(verifier))));

    // Blocks until the redirect comes, cancel is set or the deadline passes.
    SEVO_TRY(std::string code,
             wait_for_code(*listeners, state, page_for_code, page_for_refusal, cancel, limits));
    // The verifier leaves this process for the first time here. It proves that the code is
    // redeemed by whoever began the sign-in, so a code caught on its way through the browser is
    // not enough alone.
    SEVO_TRY(jsonkit::Value answer, post(client, base, "/login/native",
                                         jsonkit::Object{{"provider", provider.name},
                                                         {"code", code},
                                                         {"verifier", verifier},
                                                         {"redirect_uri", redirect},
                                                         {"nonce", nonce},
                                                         {"device", "desktop"}}));
    return take_token(client, base, answer);
}

} // namespace core_clients::native
