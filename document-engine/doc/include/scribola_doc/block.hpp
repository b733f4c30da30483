#pragma once
// Shared blocks. Story and cell lists hold blocks through reference-counted
// handles: copying a list shares every block, and a block is copied only when
// it is written through a handle that is not its only one (copy on write).
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "scribola_doc/cow.hpp"

namespace scribola_doc {

struct Block;

class BlockRef {
public:
    explicit BlockRef(Block b);
    explicit BlockRef(std::shared_ptr<Block> p) : p_(std::move(p)) {}

    const Block &operator*() const { return *p_; }
    const Block *operator->() const { return p_.get(); }
    const Block *get() const { return p_.get(); }

    // Makes this handle the block's only owner (copying the block when it is
    // shared) and returns the block for writing.
    Block &make_mut();
    bool unique() const { return p_.use_count() == 1; }
    // Both handles point at the same block.
    bool same(const BlockRef &o) const { return p_ == o.p_; }
    // The block's value: moved out when this is the only handle, else copied.
    Block take() &&;

    // By value: handles to different blocks with equal contents are equal.
    friend bool operator==(const BlockRef &a, const BlockRef &b);

private:
    std::shared_ptr<Block> p_;
};

// A list of block handles kept in shared chunks, so that copying a long story
// (an undo snapshot) costs one reference per chunk, and a change copies only the
// chunk it touches. Reading goes through const access; every writable access
// (non-const `operator[]`, insertion, removal) first makes its chunk this list's
// own, so a handle reached for writing is never shared with another list.
class Blocks {
public:
    static constexpr std::size_t CHUNK = 64;

    Blocks() = default;
    Blocks(std::initializer_list<BlockRef> l);
    // A list of these handles in order, made in one go: a list of one
    // chunk's length keeps the vector as its chunk, a longer one is cut
    // into whole chunks.
    explicit Blocks(std::vector<BlockRef> list);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const BlockRef &operator[](std::size_t i) const;
    // Writable handle; the chunk holding it becomes this list's own.
    BlockRef &operator[](std::size_t i);
    const BlockRef &front() const { return (*this)[0]; }
    const BlockRef &back() const { return (*this)[size_ - 1]; }

    void push_back(BlockRef b);
    void insert(std::size_t at, BlockRef b);
    // Removes and returns the handle at `at`.
    BlockRef take(std::size_t at);
    // Removes the handles [first, last).
    void erase(std::size_t first, std::size_t last);
    void clear();
    // A new list holding the handles [first, last).
    Blocks slice(std::size_t first, std::size_t last) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BlockRef;
        using difference_type = std::ptrdiff_t;
        using pointer = const BlockRef *;
        using reference = const BlockRef &;
        const_iterator() = default;
        const BlockRef &operator*() const { return (*list_->chunks_[chunk_])[pos_]; }
        const BlockRef *operator->() const { return &**this; }
        const_iterator &operator++() {
            if (++pos_ == list_->chunks_[chunk_]->size()) {
                ++chunk_;
                pos_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++*this;
            return t;
        }
        bool operator==(const const_iterator &o) const {
            return chunk_ == o.chunk_ && pos_ == o.pos_;
        }

    private:
        friend class Blocks;
        const_iterator(const Blocks *l, std::size_t c, std::size_t p)
            : list_(l), chunk_(c), pos_(p) {}
        const Blocks *list_ = nullptr;
        std::size_t chunk_ = 0, pos_ = 0;
    };
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, chunks_.size(), 0}; }

    // By value, block by block.
    friend bool operator==(const Blocks &a, const Blocks &b);

    // The index ranges [first, last) of the handles kept in chunks that
    // `other` does not also hold. A chunk is written only once it is a list's
    // own, so every handle outside these ranges is one `other` holds too,
    // with the same block behind it.
    std::vector<std::pair<std::size_t, std::size_t>> unshared_ranges(const Blocks &other) const;
    // Whether both lists hold, index by index, the same handle or equal
    // blocks. Chunks both lists hold at the same place are passed over whole.
    friend bool same_or_equal(const Blocks &a, const Blocks &b);

    // The list's chunks of handles. Each remembers whether the content-control
    // test found it free of markers: a chunk is written in place only while
    // one list alone holds it, and making it that list's own forgets the
    // answer, so an answer holds in every list that shares the chunk.
    std::size_t chunk_count() const { return chunks_.size(); }
    bool chunk_known_clean(std::size_t c) const {
        return chunks_[c]->clean.load(std::memory_order_acquire);
    }
    void mark_chunk_clean(std::size_t c) const {
        chunks_[c]->clean.store(true, std::memory_order_release);
    }
    // Both lists hold one index of chunk starts (copies not since written).
    bool shares_starts(const Blocks &o) const { return starts_.shares(o.starts_); }
    // The index range [first, last) of chunk c.
    std::pair<std::size_t, std::size_t> chunk_range(std::size_t c) const {
        return {(*starts_)[c], (*starts_)[c] + chunks_[c]->size()};
    }
    // The chunk holding handle i, and the handles of chunk c: a walk over a
    // stretch of the list looks each chunk up once instead of each handle.
    std::size_t chunk_of(std::size_t i) const { return locate(i).first; }
    std::span<const BlockRef> chunk(std::size_t c) const { return *chunks_[c]; }
    // Writable; the chunk becomes this list's own, as with operator[].
    std::span<BlockRef> chunk_mut(std::size_t c) { return own(c); }

private:
    // A copy of a chunk is made to be written: it knows nothing of markers.
    struct Chunk : std::vector<BlockRef> {
        using std::vector<BlockRef>::vector;
        Chunk() = default;
        explicit Chunk(std::vector<BlockRef>&& v) : std::vector<BlockRef>(std::move(v)) {}
        Chunk(const Chunk& o) : std::vector<BlockRef>(o) {}
        Chunk& operator=(const Chunk&) = delete;
        std::atomic<bool> clean{false};
    };
    // (chunk index, position in it) of element i.
    std::pair<std::size_t, std::size_t> locate(std::size_t i) const;
    Chunk &own(std::size_t chunk);
    void reindex(std::size_t from_chunk);

    std::vector<std::shared_ptr<Chunk>> chunks_;
    // Index of each chunk's first element; shared between copies until blocks
    // are inserted or removed, so a snapshot taken while typing holds none of it.
    Cow<std::vector<std::size_t>> starts_;
    std::size_t size_ = 0;
};

} // namespace scribola_doc
