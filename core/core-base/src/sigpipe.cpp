#include "core_base/sigpipe.hpp"

#include <pthread.h>

#include <ctime>

namespace core_base::sigpipe {

// Every system call counts here: a guard stands around each request a
// client makes. A SIGPIPE can be pending before the guard only where the
// thread already blocked it: one raised while it was not blocked has been
// delivered, and a process-wide one would have come to this thread.
Guard::Guard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    pending_before_ = false;
    if (sigismember(&old_, SIGPIPE) == 1) {
        sigset_t pending;
        sigpending(&pending);
        pending_before_ = sigismember(&pending, SIGPIPE) == 1;
    }
}

Guard::~Guard() {
    if (!pending_before_) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace core_base::sigpipe
