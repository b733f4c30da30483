#pragma once
// The process's one GLib main loop for the stack ("sevo-rtc"): bus watches
// and pipeline teardown run there, never on a caller's thread.
#include <functional>
#include <string>

#include <glib.h>

namespace rtc::gst {

// Initialises GStreamer and starts the loop thread once per process.
// False when a needed element is missing; `why` then says which.
bool start(std::string* why);
// The loop's context (valid after start()).
GMainContext* context();
// Runs `work` on the loop thread soon; never waits for it.
void post(std::function<void()> work);

} // namespace rtc::gst
