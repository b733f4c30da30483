#pragma once
// Seams of the journal writer for tests.
#include <chrono>

namespace core_telemetry::journal::internal {

using Now = std::chrono::system_clock::time_point (*)();
// Replaces the clock that dates lines (null restores the system clock).
void set_clock(Now now);
// Whether the calling thread is the journal writer.
bool on_writer_thread();

} // namespace core_telemetry::journal::internal
