#pragma once
// Freed memory stays with the process for the whole run, so that no
// benchmark pays for faulting its memory in afresh on every iteration: with
// the C heap's defaults a large result (a vector of some hundred kilobytes
// or more) goes back to the system after each decode, and whether the
// yardstick's does depends on what ran before it. The cost of a first decode
// into fresh memory is not what these measure.
#include <malloc.h>

inline const bool kHeapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return true;
}();
