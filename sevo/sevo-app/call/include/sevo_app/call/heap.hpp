#pragma once
// How a call treats the process's allocator. A call churns through
// pictures of a megabyte and more on a dozen threads; in a process that
// leaves the allocator as it comes, they are mapped apart so that a
// finished call hands its memory back. A host that has tuned the allocator
// for itself says so first, and its settings stand.
namespace sevo_app::call {

// The host has set the allocator's thresholds and arenas itself (the
// windowed program keeps window-sized buffers in the heap, which a call's
// lower threshold would map afresh, and every page fault in again, at each
// frame of each window). Once, before the first call.
void host_tunes_heap();

// What each call does first: large buffers are mapped apart, unless the
// host tunes the heap itself.
void tune_heap_for_calls();

} // namespace sevo_app::call
