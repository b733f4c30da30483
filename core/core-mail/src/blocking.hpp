#pragma once
// Work that blocks a thread (an HTTP exchange, a statement of the cache):
// the caller waits for it on its own thread, whichever else are busy. Kept
// apart from net.hpp so that sources which only wait need not compile the
// runtime's headers.
#include <functional>
#include <string>

namespace core_mail::net {

// Runs the work and returns when it has run.
void run_blocking(const std::function<void()>& work);

// Overwrites a secret before its memory is given back (with the runtime).
void wipe(std::string& secret);

} // namespace core_mail::net
