#pragma once
// A Dovecot IMAP server for one test binary: loopback only, with an implicit
// TLS port and a STARTTLS port whose certificate the given authority signed,
// a plain port that an independent client (Python's imaplib) uses to check
// and change what the server holds, passwd-file users and Maildir folders.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

namespace test_mail {

class Dovecot {
public:
    struct Options {
        // Replaces the capabilities the server announces after sign-in
        // (to leave out MOVE, UIDPLUS, LITERAL+ or IDLE); empty keeps its own.
        std::string capabilities;
    };
    Dovecot(const test_peer::TestCa& ca, Options options);
    explicit Dovecot(const test_peer::TestCa& ca) : Dovecot(ca, Options{}) {}
    ~Dovecot();
    Dovecot(const Dovecot&) = delete;
    Dovecot& operator=(const Dovecot&) = delete;

    // Whether the server started and lets a user sign in; `why` says what
    // went wrong otherwise.
    bool running() const { return pid_ > 0 && ready_; }
    const std::string& why() const { return why_; }

    std::uint16_t tls_port() const { return tls_port_; }
    std::uint16_t starttls_port() const { return starttls_port_; }
    std::uint16_t plain_port() const { return plain_port_; }

    // The test users, each with the password "heslo" and a mailbox of its
    // own, so that tests sharing one server keep out of each other's way.
    static constexpr const char* kUsers[] = {"jana", "petr", "eva",   "adam", "bara", "cyril",
                                             "dana", "emil", "filip", "hana", "ivan", "jiri", "olga", "marta",
                                             "radek", "sona", "tomas"};
    static constexpr const char* kPassword = "heslo";

    // Runs a Python script with an `imaplib.IMAP4` signed in as the user,
    // bound to the name `imap`, over the plain loopback port. Gives what the
    // script printed; an empty optional when it failed (its error is in why()).
    std::optional<std::string> python(const std::string& user, const std::string& script) const;
    // Each message of the user's folder as imaplib sees it, in UID order,
    // one line "Subject: {subject} FLAGS ({flags})" each, \Recent left out
    // (it only tells which session saw a message first).
    std::string held(const std::string& user, const std::string& folder) const;

private:
    // The lines of its log that are not plain information, for a failure.
    std::string problems() const;
    test_peer::TempDir dir_{"sevo-dovecot"};
    pid_t pid_ = -1;
    bool ready_ = false;
    std::uint16_t tls_port_ = 0;
    std::uint16_t starttls_port_ = 0;
    std::uint16_t plain_port_ = 0;
    mutable std::string why_;
};

} // namespace test_mail
