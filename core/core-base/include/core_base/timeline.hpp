#pragma once
// Steady-clock stamps along a road that crosses threads (a request leaving a
// worker, its result posted, the UI thread taking it), for finding where the
// road's wall time goes. They exist only in a build with -DSEVO_TIMELINE and
// are nothing otherwise; a program that reads them (a benchmark) defines
// `core_base_timeline_stamp`, and in the others the stamps go nowhere.
#ifdef SEVO_TIMELINE
extern "C" void core_base_timeline_stamp(const char* label) __attribute__((weak));
#define SEVO_STAMP(label)                                                                          \
    do {                                                                                           \
        if (core_base_timeline_stamp)                                                              \
            core_base_timeline_stamp(label);                                                       \
    } while (0)
#else
#define SEVO_STAMP(label) ((void)0)
#endif
