#include "core_base/sigpipe.hpp"

#include <pthread.h>

#include <ctime>

namespace core_base::sigpipe {

Guard::Guard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pending_before_ = false;
    sigset_t pending;
    sigpending(&pending);
    pending_before_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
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
