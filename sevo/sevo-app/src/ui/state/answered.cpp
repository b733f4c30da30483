/*
 * Numbers askings from one shared counter, starting at 1, so zero is free to mean none.
 */
#include "sevo_app/ui/state/answered.hpp"

#include <atomic>

namespace sevo_app::ui {

namespace {

std::atomic<Asking> askings{0};

} // namespace

Asking next_asking() {
    return askings.fetch_add(1, std::memory_order_relaxed) + 1;
}

Asking last_asking() {
    return askings.load(std::memory_order_relaxed);
}

// Without an asking, the answer counts as newer than those given so far: after 4 it gets 5.
Asking answered_at(Asking asked) {
    return asked != 0 ? asked : last_asking() + 1;
}

} // namespace sevo_app::ui
