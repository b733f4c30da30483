/*
 * Puts threads to sleep on a 32-bit word and wakes them, through Linux futexes private to the
 * process. The kernel sleeps only while the word still equals `seen`, so a change made just before
 * the call is not missed. The call's result is dropped: after a wake, timeout or signal alike, the
 * caller must read the word again.
 */
#include "core_base/channel.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace core_base::detail {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the system sleeps on the word itself");

namespace {
std::uint32_t* address(std::atomic<std::uint32_t>& word) {
    return reinterpret_cast<std::uint32_t*>(&word);
}
} // namespace

void wait_word(std::atomic<std::uint32_t>& word, std::uint32_t seen,
               const std::chrono::nanoseconds* left) {
    timespec limit{};
    if (left) {
        // The kernel rejects negative times, so an expired limit becomes zero.
        const auto ns = left->count() > 0 ? left->count() : 0;
        limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    // The limit is relative and runs on the monotonic clock.
    (void)syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, seen, left ? &limit : nullptr,
                  nullptr, 0);
}

void wake_word(std::atomic<std::uint32_t>& word, int count) {
    (void)syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

} // namespace core_base::detail
