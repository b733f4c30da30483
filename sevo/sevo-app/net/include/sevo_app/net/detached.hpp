#pragma once
// How the main window's workers start: each on a named thread that the
// caller does not join (the network workers end when their queues close, the
// file-sync agent's start when it has looked for the agent and started it).
// The threads are ended and joined as the program ends
// (core_base::thread::end_process_threads).
#include <chrono>
#include <functional>
#include <string>

namespace sevo_app::net {

// Runs the body on a thread of that name, which the caller need not join; false when the system
// would not start a thread, so the caller can carry on without the worker.
// A thread whose worker has ended waits a while for the next one (each main
// window starts its workers anew), so that opening a window costs no thread
// starts and ends once one has gone before.
bool start_detached(std::string name, std::function<void()> body);

// Waits until every worker started here has ended, at most that long; false
// when some still run by then. The workers of a closed window still send
// what changes the server (the clock, say) and let their connections go: at
// the end of the program this keeps them from being cut off on the way.
bool settle_detached(std::chrono::milliseconds at_most);

} // namespace sevo_app::net
