#pragma once
// Sending over SMTP for an IMAP account: the client's settings made from the
// account's server record and password, the client's failures as the mail
// engine's errors, and one message sent over one connection.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::smtp {

enum class TlsMode : std::uint8_t { None, StartTls, Tls };

struct Transport {
    std::string host = "localhost";
    std::uint16_t port = 25;
    TlsMode tls = TlsMode::None;
    std::string user;
    std::string password;
    std::string ehlo_name;
    std::chrono::seconds timeout{60};
    // The wait for the reply to the message itself, once its last line is
    // sent: the ten minutes the standard gives a server to take it in.
    std::chrono::seconds final_reply{600};

    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    Transport(Transport&&) noexcept = default;
    Transport& operator=(Transport&&) noexcept = default;
    ~Transport();
};

// Plain SMTP only to this machine's own names, as written.
core_base::Result<Transport, Error> transport(const account::Server& server, std::string password);

// A failure of the SMTP client.
struct Failure {
    enum class Kind : std::uint8_t { Transient, Permanent, Response, Client, Connection, Network, Tls, Shutdown };
    Kind kind = Kind::Client;
    std::uint16_t code = 0; // for replies
    std::string cause;      // the server's words or the underlying cause
    std::string text() const;
};

Error failed(Failure failure);

// Whether a send failed before any server took the message, for a reason
// that may pass: a transient (4yz) reply, or a server whose port refused the
// connection. Such a message can wait in the outbox and go later.
bool try_later(const Error& error);

// Whether a send failed after the server was given the whole message and
// before it said whether it took it (it stayed silent past the wait for the
// reply, or the connection ended): the server may have it, and may deliver
// it. Such a message is never offered again without the user's word.
bool unconfirmed(const Error& error);

// The EHLO name: the host name, or [127.0.0.1] when it cannot be used.
std::string ehlo_name();

// Sends the message (its bytes with CR LF line ends) to the recipients.
// Addresses that hold CR or LF are refused before anything is sent.
core_base::Result<void, Error> send(const Transport& transport, const std::string& from,
                                    const std::vector<std::string>& recipients, const std::string& message);

// Proves the server record and password: connects, secures, greets, signs
// in and wants a positive answer to NOOP; sends nothing else.
core_base::Result<void, Error> check(const account::Server& server, std::string password);

namespace testing {
// The limit every transport is given from now on (60 seconds unless a test
// sets another).
void set_time_limit(std::chrono::seconds limit);
// The wait for the reply to the message itself (600 seconds unless a test
// sets another).
void set_final_reply_limit(std::chrono::seconds limit);
} // namespace testing

} // namespace core_mail::smtp
