// Blocking work run while the caller waits.
#include "blocking.hpp"

namespace core_mail::net {

void run_blocking(const std::function<void()>& work) {
    // On the caller's own thread: it waits for the work whatever thread runs
    // it, and a pool of a few threads shared by every caller held every
    // statement of the cache and every exchange behind as many slow
    // downloads (two attachments of 300 s each, and the list's page waited).
    work();
}

} // namespace core_mail::net
