// Memory for elements: blocks of a few sizes, kept per thread between frames, so that a frame
// that builds the same tree as the one before takes its blocks from a list, not the heap.
#include "ui/any_element.hpp"

#include <cstddef>
#include <new>

namespace ui {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false; // the sanitizer must see every block freed
#else
constexpr bool kKeepBlocks = true;
#endif

constexpr std::size_t kGrain = 32;
constexpr std::size_t kSizes = 64; // blocks up to 2 KiB are kept
constexpr std::size_t kKeepPerSize = 16384;

struct FreeBlock {
    FreeBlock *next;
};

struct BlockLists {
    FreeBlock *heads[kSizes];
    std::size_t counts[kSizes];
};

// Trivially destructible, so usable until the thread ends; the keeper below hands the blocks
// back when it does.
thread_local constinit BlockLists lists{};
thread_local constinit bool lists_closed = false;

struct ListsKeeper {
    ~ListsKeeper() {
        lists_closed = true;
        for (std::size_t c = 0; c < kSizes; ++c)
            while (FreeBlock *b = lists.heads[c]) {
                lists.heads[c] = b->next;
                ::operator delete(b);
            }
    }
};
thread_local ListsKeeper keeper;

std::size_t size_class(std::size_t size) {
    return (size + kGrain - 1) / kGrain; // 1-based; 0 and above kSizes are not kept
}

} // namespace

void *frame_block(std::size_t size) {
    std::size_t c = size_class(size);
    if (!kKeepBlocks || c == 0 || c > kSizes)
        return ::operator new(size);
    if (FreeBlock *b = lists.heads[c - 1]) {
        lists.heads[c - 1] = b->next;
        --lists.counts[c - 1];
        return b;
    }
    return ::operator new(c * kGrain);
}

void drop_frame_block(void *p, std::size_t size) {
    if (!p)
        return;
    std::size_t c = size_class(size);
    if (!kKeepBlocks || c == 0 || c > kSizes || lists_closed ||
        lists.counts[c - 1] >= kKeepPerSize) {
        ::operator delete(p);
        return;
    }
    (void)&keeper; // made on the thread's first kept block, to hand them back at its end
    auto *b = static_cast<FreeBlock *>(p);
    b->next = lists.heads[c - 1];
    lists.heads[c - 1] = b;
    ++lists.counts[c - 1];
}

} // namespace ui
