// Blocks for the objects every frame makes and drops: a free list per size
// class and thread, holding a bounded amount, in front of the general allocator.
#include "gui/any_element.hpp"

#include <new>

namespace gui::detail {

#if defined(__SANITIZE_ADDRESS__)
// Reused blocks would hide use after release from the address checker.
void *frame_allocate(std::size_t size) {
    return ::operator new(size);
}
void frame_release(void *p, std::size_t) noexcept {
    ::operator delete(p);
}
#else

namespace {

constexpr std::size_t kGrain = 32;
constexpr std::size_t kClasses = 64; // blocks up to 2 KiB; larger ones go straight through
constexpr std::size_t kKeepBytes = std::size_t(8) << 20;

struct FreeBlock {
    FreeBlock *next;
};

struct FramePool {
    FreeBlock *heads[kClasses] = {};
    std::size_t kept = 0;
    ~FramePool() {
        for (FreeBlock *&head : heads)
            while (head) {
                FreeBlock *b = head;
                head = b->next;
                ::operator delete(static_cast<void *>(b));
            }
    }
};

thread_local FramePool pool;

std::size_t size_class(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

} // namespace

void *frame_allocate(std::size_t size) {
    const std::size_t c = size_class(size);
    if (c == 0 || c >= kClasses)
        return ::operator new(size);
    FramePool &fp = pool;
    if (FreeBlock *b = fp.heads[c]) {
        fp.heads[c] = b->next;
        fp.kept -= c * kGrain;
        return b;
    }
    return ::operator new(c * kGrain);
}

void frame_release(void *p, std::size_t size) noexcept {
    if (!p)
        return;
    const std::size_t c = size_class(size);
    FramePool &fp = pool;
    if (c == 0 || c >= kClasses || fp.kept + c * kGrain > kKeepBytes) {
        ::operator delete(p);
        return;
    }
    fp.heads[c] = new (p) FreeBlock{fp.heads[c]};
    fp.kept += c * kGrain;
}
#endif

} // namespace gui::detail
