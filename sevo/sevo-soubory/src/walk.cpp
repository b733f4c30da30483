// The browser sign-in: the authorization-code flow with a proof key (S256)
// and a nonce; the code comes back to a loopback receiver and the team
// server exchanges it for the device token.
#include <openssl/sha.h>

#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_clients/percent.hpp"
#include "http.hpp"
#include "sign_in_steps.hpp"
#include "soubory/sign_in.hpp"

namespace soubory::sign_in {

namespace {

constexpr const char* kSuccessPage = "Vraťte se do aplikace sevo.";
constexpr const char* kFailurePage = "Přihlášení se nepovedlo. Vraťte se do aplikace sevo.";

SignInError from_native(const core_clients::native::Error& e) {
    // The two enumerations list the same kinds in the same order.
    return {static_cast<SignInError::Kind>(static_cast<int>(e.kind)), e.locked_until, e.text};
}

// Only a web page of the provider is opened: https, or http on loopback, and
// never a text the opener could read as an option.
bool openable(const std::string& endpoint) {
    if (endpoint.empty() || endpoint[0] == '-')
        return false;
    return endpoint.rfind("https://", 0) == 0 ||
           (endpoint.rfind("http://", 0) == 0 && http::safe_for_credentials(endpoint));
}

} // namespace

std::string challenge(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return core_base::text::base64url(
        std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string authorization_address(const Provider& p, const std::string& redirect,
                                  const std::string& state, const std::string& nonce,
                                  const std::string& code_challenge) {
    using core_clients::percent_encode;
    std::string out = p.authorization_endpoint;
    out += p.authorization_endpoint.find('?') != std::string::npos ? "&" : "?";
    out += "response_type=code&client_id=" + percent_encode(p.client_id) +
           "&redirect_uri=" + percent_encode(redirect) + "&scope=" + percent_encode(p.scopes) +
           "&state=" + percent_encode(state) + "&nonce=" + percent_encode(nonce) +
           "&code_challenge=" + percent_encode(code_challenge) + "&code_challenge_method=S256";
    return out;
}

core_base::Result<DeviceTicket, std::string> walk(const std::string& server,
                                                  const Provider& provider,
                                                  std::shared_ptr<std::atomic<bool>> cancel) {
    if (!http::safe_for_credentials(server))
        return core_base::err(std::string(kPlainHttp));
    http::Client client;
    if (!client.ok())
        return core_base::err(words(SignInError::other("")));
    auto listeners = core_clients::native::listen();
    if (!listeners)
        return core_base::err(std::string("Přihlášení se nepovedlo spustit."));
    const std::string redirect = "http://localhost:" + std::to_string(listeners->port()) + "/";
    const std::string verifier = core_clients::native::random();
    const std::string nonce = core_clients::native::random();
    const std::string state = core_clients::native::random();

    if (!openable(provider.authorization_endpoint))
        return core_base::err(words(SignInError::of(SignInError::Kind::ProviderFailed)));
    auto address = authorization_address(provider, redirect, state, nonce, challenge(verifier));
    if (auto opened = core_clients::native::open_browser(address); !opened)
        return core_base::err(words(SignInError::of(SignInError::Kind::BrowserFailed)));

    auto code =
        core_clients::native::wait_for_code(*listeners, state, kSuccessPage, kFailurePage, *cancel);
    if (!code)
        return core_base::err(words(from_native(code.error())));

    const std::string base = server + "/core";
    auto exchanged = [&]() -> core_base::Result<DeviceTicket, SignInError> {
        SEVO_TRY(jsonkit::Value reply, steps::post_json(client, base, "/login/native",
                                                     jsonkit::Object{{"provider", provider.name},
                                                                  {"code", *code},
                                                                  {"verifier", verifier},
                                                                  {"redirect_uri", redirect},
                                                                  {"nonce", nonce},
                                                                  {"device", "desktop"}}));
        return steps::take_token(client, base, reply);
    }();
    if (!exchanged) {
        auto k = exchanged.error().kind;
        if (k == SignInError::Kind::Refused || k == SignInError::Kind::Other)
            return core_base::err(std::string("Tento účet se přihlásit nemůže."));
        return core_base::err(words(exchanged.error()));
    }
    auto confirmed = steps::confirm_name(client, server, std::move(exchanged).value());
    if (!confirmed)
        return core_base::err(words(confirmed.error()));
    return std::move(confirmed).value();
}

} // namespace soubory::sign_in
