// The block arena: paragraphs and tables allocated from slabs, so a large
// document costs few allocations.
#include "scribola_doc/block_arena.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "scribola_doc/document.hpp"

namespace scribola_doc {

struct alignas(std::max_align_t) BlockArena::Slab {
    // Blocks made here and not yet freed, and one more while the arena
    // still makes blocks here.
    std::atomic<std::size_t> live{1};
    std::size_t used = 0;
    std::size_t capacity = 0;
    // The size of the last piece given out (every piece is one block with
    // its counts, all of one size).
    std::size_t piece = 0;
    // The blocks follow the header, in the same heap block.
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {

using Slab = BlockArena::Slab;

std::atomic<std::size_t> g_slabs{0};

void release(Slab* s) noexcept {
    if (s->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        s->~Slab();
        ::operator delete(s);
        g_slabs.fetch_sub(1, std::memory_order_relaxed);
    }
}

constexpr std::size_t round_up(std::size_t n) {
    constexpr std::size_t a = alignof(std::max_align_t);
    return (n + a - 1) / a * a;
}

// What allocate_shared makes a block with: its one piece (the block with its
// counts) comes from the slab the arena chose, which has room for it.
template <class T> struct SlabAlloc {
    using value_type = T;
    Slab* slab;
    explicit SlabAlloc(Slab* s) noexcept : slab(s) {}
    template <class U> SlabAlloc(const SlabAlloc<U>& o) noexcept : slab(o.slab) {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = round_up(n * sizeof(T));
        if (bytes > slab->capacity - slab->used)
            throw std::bad_alloc();
        T* p = reinterpret_cast<T*>(slab->bytes() + slab->used);
        slab->used += bytes;
        slab->piece = bytes;
        slab->live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    void deallocate(T*, std::size_t) noexcept { release(slab); }
    template <class U> bool operator==(const SlabAlloc<U>& o) const noexcept {
        return slab == o.slab;
    }
};

// Room kept for one block with its counts and the allocator they hold,
// until the first block made shows what it takes.
constexpr std::size_t kPiece = round_up(sizeof(Block) + 64);
static_assert(sizeof(Slab) % alignof(std::max_align_t) == 0);
// The first slab of an arena holds a few blocks, as most lists read are
// short (a note, a cell); each next one twice as many, up to about 32 KiB,
// below the size the heap maps pages of its own for.
constexpr std::size_t kFirstBlocks = 4;
constexpr std::size_t kMostBlocks = 32 * 1024 / kPiece;

} // namespace

std::size_t BlockArena::slabs_held() noexcept {
    return g_slabs.load(std::memory_order_relaxed);
}

BlockArena::~BlockArena() {
    if (slab_)
        release(slab_);
}

BlockArena::Slab* BlockArena::room() {
    const std::size_t piece = slab_ && slab_->piece ? slab_->piece : kPiece;
    if (slab_ && slab_->capacity - slab_->used >= piece)
        return slab_;
    const std::size_t blocks = next_blocks_ ? next_blocks_ : kFirstBlocks;
    next_blocks_ = std::min(blocks * 2, kMostBlocks);
    const std::size_t capacity = blocks * piece;
    Slab* fresh = ::new (::operator new(sizeof(Slab) + capacity)) Slab;
    fresh->capacity = capacity;
    g_slabs.fetch_add(1, std::memory_order_relaxed);
    if (slab_)
        release(slab_);
    slab_ = fresh;
    return slab_;
}

std::shared_ptr<Block> BlockArena::new_paragraph() {
    return std::allocate_shared<Block>(SlabAlloc<Block>(room()), std::in_place_type<Paragraph>);
}

std::shared_ptr<Block> BlockArena::new_table() {
    return std::allocate_shared<Block>(SlabAlloc<Block>(room()), std::in_place_type<Table>);
}

std::shared_ptr<Block> BlockArena::adopt(Paragraph&& p) {
    return std::allocate_shared<Block>(SlabAlloc<Block>(room()), std::move(p));
}

std::shared_ptr<Block> BlockArena::adopt(Table&& t) {
    return std::allocate_shared<Block>(SlabAlloc<Block>(room()), std::move(t));
}

} // namespace scribola_doc
