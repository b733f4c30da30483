#pragma once
// Short work that blocks a thread (a statement of the cache) runs on the
// mail runtime's pool for blocking work, a few at a time; the caller waits
// for it. Work that can take minutes (an HTTP exchange, a large file read)
// runs on its caller's thread instead, so that it never holds the pool. Kept apart from net.hpp so
// that sources which only wait need not compile the runtime's headers.
#include <functional>
#include <string>

namespace core_mail::net {

// Runs the work on the pool and returns when it has run.
void run_blocking(const std::function<void()>& work);

// Overwrites a secret before its memory is given back (with the runtime).
void wipe(std::string& secret);

} // namespace core_mail::net
