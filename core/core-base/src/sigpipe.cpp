#include "core_base/sigpipe.hpp"

#include <pthread.h>

#include <ctime>

namespace core_base::sigpipe {

namespace {
thread_local bool kept_blocked = false;
} // namespace

void keep_blocked() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    kept_blocked = true;
}

// Every system call counts here: a guard stands around each request a
// client makes. A SIGPIPE can be pending before the guard only where the
// thread already blocked it: one raised while it was not blocked has been
// delivered, and a process-wide one would have come to this thread.
Guard::Guard() {
    if (kept_blocked) {
        active_ = false;
        return;
    }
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
    if (!active_)
        return;
    if (!pending_before_) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace core_base::sigpipe
