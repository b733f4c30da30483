#pragma once
// Signing in to a team server: the sign-in options, user name and password,
// the second factor, the browser sign-in, the failure sentences, and keeping
// the device ticket and the server between starts.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_clients/sign_in.hpp"

namespace soubory::sign_in {

// The sign-in failure kinds, in their numbering order.
struct SignInError {
    enum class Kind {
        Unreachable,
        UntrustedCertificate,
        NotOffered,
        Refused,
        TooManyAttempts,
        Locked,
        ProviderFailed,
        TimedOut,
        Cancelled,
        BrowserFailed,
        Other,
    };
    Kind kind = Kind::Other;
    std::optional<std::int64_t> locked_until; // Locked: seconds since the epoch
    std::string text;                         // Other: never shown

    static SignInError of(Kind k) { return {k, std::nullopt, {}}; }
    static SignInError other(std::string text) {
        return {Kind::Other, std::nullopt, std::move(text)};
    }
};

// The Czech sentence of a failure ("" for Cancelled).
std::string words(const SignInError& error);

// The sentence for a server address that would carry credentials over plain
// http to another computer.
inline constexpr const char* kPlainHttp =
    "Přihlášení vyžaduje zabezpečenou adresu serveru (https).";

// The requests themselves are the shared native sign-in's.
using core_clients::native::Options;
using core_clients::native::Provider;
using core_clients::native::read_options;

struct DeviceTicket {
    std::string token;
    std::string name;
};

struct SignInStep {
    struct Signed {
        DeviceTicket ticket;
    };
    struct SecondFactor {
        std::string pending;
    };
    std::variant<Signed, SecondFactor> step;
};

// Blocking; each builds its own client and returns a ready sentence on failure.
core_base::Result<Options, std::string> options(const std::string& server);
core_base::Result<SignInStep, std::string>
password(const std::string& server, const std::string& name, const std::string& password);
core_base::Result<DeviceTicket, std::string>
second_factor(const std::string& server, const std::string& pending, const std::string& code);

// The browser sign-in with PKCE through the provider; blocks until it ends.
// Setting `cancel` stops the wait for the browser.
core_base::Result<DeviceTicket, std::string> walk(const std::string& server,
                                                  const Provider& provider,
                                                  std::shared_ptr<std::atomic<bool>> cancel);

using core_clients::native::authorization_address;
using core_clients::native::challenge;

// --- kept between starts ------------------------------------------------------
void remember_server(const std::string& server);
std::optional<std::string> remembered_server();
void save(const std::string& service, const std::string& server, const DeviceTicket& ticket);
// `save` and `remember_server` on a background thread, ticket after ticket in
// the order they were handed over, so that the caller does not wait for the
// keychain; failures are logged as `save` logs them.
// `forget` and `sign_out` wait for tickets still being kept.
void keep(const std::string& service, const std::string& server, const DeviceTicket& ticket);
// Waits, no longer than `at_most`, until every ticket handed to `keep` is
// kept or refused; false when the time ran out.
bool settle_keeping(std::chrono::milliseconds at_most = std::chrono::seconds(30));
void forget(const std::string& service, const std::string& server);
// Forgets the ticket here and asks the server, on a thread of its own, to end it.
void sign_out(const std::string& service, const std::string& server);

} // namespace soubory::sign_in
