#pragma once
// Writing to a socket whose peer has gone raises SIGPIPE, which would end the
// process; TLS writes cannot pass MSG_NOSIGNAL, so the signal is blocked for
// the calling thread while they run and a pending one is consumed.
#include <signal.h>

namespace core_base::sigpipe {

// Blocks SIGPIPE for the rest of the calling thread's life, for a thread that
// only runs network clients: a signal raised on it then stays pending and
// harmless, and every Guard on it costs no system call.
void keep_blocked();

// Blocks SIGPIPE for the calling thread for its lifetime.
class Guard {
public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    sigset_t pipe_, old_;
    bool pending_before_;
    bool active_ = true; // false on a thread that keeps it blocked
};

} // namespace core_base::sigpipe
