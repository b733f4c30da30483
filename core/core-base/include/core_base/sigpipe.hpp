#pragma once
// Writing to a socket whose peer has gone raises SIGPIPE, which would end the
// process; TLS writes cannot pass MSG_NOSIGNAL, so the signal is blocked for
// the calling thread while they run and a pending one is consumed.
#include <signal.h>

namespace core_base::sigpipe {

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
};

} // namespace core_base::sigpipe
