// A call's allocator settings: large buffers mapped apart in a process that
// leaves the allocator as it comes, and the host's own settings kept where
// it tuned the heap itself. Each case runs in a process of its own, whose
// allocator no other test has set.
#include "sevo_app/call/heap.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The address checker brings an allocator of its own, which these settings
// do not reach.
#if !defined(__SANITIZE_ADDRESS__)

// Whether a buffer of a mebibyte, the size of a call's picture, comes as a
// mapping of its own.
bool mapped_apart() {
    const std::size_t before = mallinfo2().hblks;
    // Kept where the compiler cannot see it, which would otherwise drop the
    // allocation and its release together.
    static void* volatile picture = nullptr;
    picture = std::malloc(std::size_t(1) << 20);
    const bool mapped = mallinfo2().hblks > before;
    std::free(picture);
    return mapped;
}

// The windowed program's settings (see gui::gtk_platform): large buffers in
// the heap, as a window's are from frame to frame; then, maybe, its word,
// and a call's start. Ends the process with 1 when the buffer is mapped.
[[noreturn]] void call_in_a_host(bool tuned) {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    if (tuned)
        sevo_app::call::host_tunes_heap();
    sevo_app::call::tune_heap_for_calls();
    ::_exit(mapped_apart() ? 1 : 0);
}

#endif

TEST(CallHeap, AHostThatTunedTheHeapKeepsItsSettingsAndOthersMapLargeBuffersApart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker brings an allocator of its own";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(call_in_a_host(true), ::testing::ExitedWithCode(0), "")
        << "a call mapped the host's large buffers apart";
    EXPECT_EXIT(call_in_a_host(false), ::testing::ExitedWithCode(1), "")
        << "a call left large buffers in the heap of a host that had not tuned it";
#endif
}

} // namespace
