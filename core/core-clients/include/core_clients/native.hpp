#pragma once
// Shared pieces of the browser sign-ins: the browser, random texts, query
// decoding, the failure kinds, and the loopback receiver of the redirect.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

namespace core_clients::native {

// The sign-in failure kinds, in their numbering order.
struct Error {
    enum class Kind {
        Unreachable,
        Certificate,
        NotOffered,
        WrongPassword,
        TooManyAttempts,
        Locked,
        ProviderFailed,
        TimedOut,
        Silent,
        NoBrowser,
        Other,
    };
    Kind kind = Kind::Other;
    std::optional<std::int64_t> locked_until; // Locked: seconds since the epoch, when known
    std::string text;                         // Other: what went wrong (shown after the sign-in's failure)

    static Error of(Kind k) { return Error{k, std::nullopt, {}}; }
    std::string to_text() const;
};

// Starts the browser (the program in CORE_BROWSER, else xdg-open) with the
// address as its only argument. It waits for the program only a moment: one
// that ends unsuccessfully within it failed to open the page. Only http and
// https addresses are opened; anything else (an address beginning with "-"
// among them) fails with NoBrowser, as does a program that cannot be started
// or fails at once.
core_base::Result<void, Error> open_browser(const std::string& address);

// 32 bytes of the system's cryptographic random source in base64url without
// padding: 43 characters.
std::string random();

// Decodes one query value: "+" is a space, "%XX" a byte, a stray "%" stays;
// invalid UTF-8 becomes U+FFFD.
std::string unescape(std::string_view text);

// The server address typed by the user, normalised: white space trimmed at
// both ends, "https://" put in front unless it starts with "http://" or
// "https://", and every "/" at its end removed. Nothing when the text is
// empty, holds white space inside, or has nothing after "://" or only a
// path there.
std::optional<std::string> address(std::string_view typed);

// Classifies a connection that failed before a reply head arrived, from the
// HTTP client's detailed description of the error: Certificate when it
// mentions a certificate, Unreachable otherwise.
Error unreachable(std::string_view detailed_error);

// The listening sockets of the loopback redirect: 127.0.0.1 on a port the
// system picks, and ::1 on the same port when that can be bound.
class Listeners {
public:
    Listeners() = default;
    Listeners(Listeners&& o) noexcept;
    Listeners& operator=(Listeners&& o) noexcept;
    ~Listeners();

    std::uint16_t port() const { return port_; }
    const std::vector<int>& sockets() const { return fds_; }

private:
    friend core_base::Result<Listeners, std::string> listen();
    std::vector<int> fds_;
    std::uint16_t port_ = 0;
};

core_base::Result<Listeners, std::string> listen();

// The receiver's time limits; only tests shorten them.
struct WaitLimits {
    std::chrono::milliseconds deadline{300'000};
    std::chrono::milliseconds read{2'000};
    std::chrono::milliseconds slice{250};
};

// Waits for the browser's redirect carrying the expected state: the code, or
// Silent (cancelled), TimedOut or ProviderFailed. Every request is answered
// with a short plain-text page.
core_base::Result<std::string, Error>
wait_for_code(const Listeners& listeners, const std::string& state, const std::string& success_text,
              const std::string& failure_text, const std::atomic<bool>& cancel,
              WaitLimits limits = {});

} // namespace core_clients::native

namespace core_clients::native {

// Keeps two texts as one credential-store item ("first\nsecond\n"); false
// when the store refused.
bool save(std::string_view ns, std::string_view key,
          const std::pair<std::string, std::string>& record);
// The two texts back, trimmed; nothing when the item is missing, unreadable
// or either line is empty.
std::optional<std::pair<std::string, std::string>> load(std::string_view ns, std::string_view key);

} // namespace core_clients::native
