#pragma once
// Test-only seam: the IMAP side's time limits, so that a test shows what a
// limit does without waiting for it. Nothing in the program calls the setter;
// no setting or environment variable reaches it.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace core_mail::imap {

class Imap;

struct TimeLimits {
    using ms = std::chrono::milliseconds;
    ms connect{20000};
    ms sign_in{30000};
    ms set_up{30000};   // STARTTLS, the TLS handshake, CAPABILITY
    ms silence{60000};  // any read while a command waits for its answer
    // A whole command, from its sending to its tagged answer, as long as a
    // request of the JMAP side may take; a command that carries a whole
    // message (fetching one, keeping the Sent copy) has as long as a file.
    ms command{60000};
    ms transfer{300000};
    ms probe_after{60000};
    ms probe{10000};
    ms idle_wait{540000};  // a quiet IDLE ends and starts again after this
    ms poll{120000};       // the wake-up of a server without IDLE
    ms first_retry{5000};  // the listener's first wait after a failure
    ms longest_retry{120000};
};

namespace testing {
// Puts the limits in force for connections and listeners made afterwards.
void set_time_limits(const TimeLimits& limits);
// Lets connections be made again after the end of the program was played.
void resume_connections();
// Resolves host names (for IMAP and SMTP alike) with the stand-in, which
// gives the addresses as texts and may take its time; none restores the
// system's resolver.
void set_resolver(std::function<std::vector<std::string>(const std::string&)> resolver);
// How many files the backend keeps for drafts now.
std::size_t kept_uploads(const Imap& imap);
// How many operations wait for the account's connection now (behind the one
// that has it): the sign that one asked for it after another.
std::size_t waiting_for_connection(const Imap& imap);
// How many listeners wait on their connection for the server's news now
// (the read of their IDLE under way).
std::size_t idle_reads();
} // namespace testing

} // namespace core_mail::imap
