#pragma once
// Shared blocks. Story and cell lists hold blocks through reference-counted
// handles: copying a list shares every block, and a block is copied only when
// it is written through a handle that is not its only one (copy on write).
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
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

    const Block& operator*() const { return *p_; }
    const Block* operator->() const { return p_.get(); }
    const Block* get() const { return p_.get(); }

    // Makes this handle the block's only owner (copying the block when it is
    // shared) and returns the block for writing.
    Block& make_mut();
    bool unique() const { return p_.use_count() == 1; }
    // Both handles point at the same block.
    bool same(const BlockRef& o) const { return p_ == o.p_; }
    // The block's value: moved out when this is the only handle, else copied.
    Block take() &&;

    // By value: handles to different blocks with equal contents are equal.
    friend bool operator==(const BlockRef& a, const BlockRef& b);

private:
    std::shared_ptr<Block> p_;
};

// A list of block handles kept in shared chunks, so that copying a long story
// (an undo snapshot) costs one reference per chunk, and a change copies only the
// chunk it touches. Reading goes through const access; every writable access
// (non-const `operator[]`, insertion, removal) first makes its chunk this list's
// own, so a handle reached for writing is never shared with another list.
//
// A list of at most one block (most table cells, a note, a short part) keeps
// its handle in itself and allocates nothing: it counts as one chunk, its
// own, that copying the list copies.
class Blocks {
public:
    static constexpr std::size_t CHUNK = 64;

    Blocks() noexcept : one_(std::shared_ptr<Block>()) {}
    Blocks(std::initializer_list<BlockRef> l);
    // A list of these handles in order, made in one go: a list of one
    // chunk's length keeps the vector as its chunk, a longer one is cut
    // into whole chunks.
    explicit Blocks(std::vector<BlockRef> list);
    Blocks(const Blocks& o);
    Blocks(Blocks&& o) noexcept;
    Blocks& operator=(const Blocks& o);
    Blocks& operator=(Blocks&& o) noexcept;
    ~Blocks() { drop_held(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const BlockRef& operator[](std::size_t i) const;
    // Writable handle; the chunk holding it becomes this list's own.
    BlockRef& operator[](std::size_t i);
    const BlockRef& front() const { return (*this)[0]; }
    const BlockRef& back() const { return (*this)[size_ - 1]; }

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
        using pointer = const BlockRef*;
        using reference = const BlockRef&;
        const_iterator() = default;
        const BlockRef& operator*() const { return *at_; }
        const BlockRef* operator->() const { return at_; }
        const_iterator& operator++() {
            if (++at_ == chunk_end_)
                enter(chunk_ + 1);
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++*this;
            return t;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        friend class Blocks;
        explicit const_iterator(const Blocks* l) : list_(l) {
            if (!l->empty())
                enter(0);
        }
        // The first handle of chunk c, or the end past the last chunk.
        void enter(std::size_t c) {
            chunk_ = c;
            if (c < list_->chunk_count()) {
                const std::span<const BlockRef> h = list_->chunk(c);
                at_ = h.data();
                chunk_end_ = h.data() + h.size();
            } else {
                at_ = chunk_end_ = nullptr;
            }
        }
        const Blocks* list_ = nullptr;
        const BlockRef* at_ = nullptr;
        const BlockRef* chunk_end_ = nullptr;
        std::size_t chunk_ = 0;
    };
    const_iterator begin() const { return const_iterator(this); }
    const_iterator end() const { return {}; }

    // By value, block by block.
    friend bool operator==(const Blocks& a, const Blocks& b);

    // The index ranges [first, last) of the handles kept in chunks that
    // `other` does not also hold. A chunk is written only once it is a list's
    // own, so every handle outside these ranges is one `other` holds too,
    // with the same block behind it.
    std::vector<std::pair<std::size_t, std::size_t>> unshared_ranges(const Blocks& other) const;
    // Whether both lists hold, index by index, the same handle or equal
    // blocks, where two tables compare their cells' lists by this same rule.
    // Chunks both lists hold at the same place are passed over whole.
    // A shared block is never written, so it cannot differ from itself: after
    // each command only the blocks it made its own are compared, not the story.
    friend bool same_or_equal(const Blocks& a, const Blocks& b);

    // The list's chunks of handles. Each remembers whether the content-control
    // test found it free of markers: a chunk is written in place only while
    // one list alone holds it, and making it that list's own forgets the
    // answer, so an answer holds in every list that shares the chunk (a list
    // holding its one block in itself passes its answer on to its copies).
    std::size_t chunk_count() const { return held_inline() ? size_ : chunks_.size(); }
    bool chunk_known_clean(std::size_t c) const {
        return (held_inline() ? one_clean_ : chunks_[c]->clean).load(std::memory_order_acquire);
    }
    void mark_chunk_clean(std::size_t c) const {
        (held_inline() ? one_clean_ : chunks_[c]->clean).store(true, std::memory_order_release);
    }
    // Both lists hold one index of chunk starts (copies not since written);
    // lists holding their block in themselves need none.
    bool shares_starts(const Blocks& o) const {
        return held_inline() ? o.held_inline() : !o.held_inline() && starts_.shares(o.starts_);
    }
    // The index range [first, last) of chunk c.
    std::pair<std::size_t, std::size_t> chunk_range(std::size_t c) const {
        if (held_inline())
            return {0, size_};
        return {(*starts_)[c], (*starts_)[c] + chunks_[c]->size()};
    }
    // The chunk holding handle i, and the handles of chunk c: a walk over a
    // stretch of the list looks each chunk up once instead of each handle.
    std::size_t chunk_of(std::size_t i) const { return locate(i).first; }
    std::span<const BlockRef> chunk(std::size_t c) const {
        if (held_inline())
            return {&one_, size_};
        return *chunks_[c];
    }
    // Writable; the chunk becomes this list's own, as with operator[].
    std::span<BlockRef> chunk_mut(std::size_t c) {
        if (held_inline()) {
            one_clean_.store(false, std::memory_order_relaxed);
            return {&one_, size_};
        }
        return own(c);
    }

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
    // The list holds no chunks: its handle, if any, is `one_`.
    bool held_inline() const { return chunks_.empty(); }
    // Ends the lifetime of whichever of one_ and starts_ is held.
    void drop_held() noexcept;
    // Takes what `o` holds, leaving it empty.
    void take_from(Blocks&& o) noexcept;
    // Holds these chunks, their index and size (from holding nothing).
    void adopt_chunks(std::vector<std::shared_ptr<Chunk>> chunks,
                      Cow<std::vector<std::size_t>> starts, std::size_t size) noexcept;
    // From the handle held in the list to a first chunk holding it.
    void to_chunks();
    // After the last chunk went: the list holds nothing in itself.
    void to_inline();
    // (chunk index, position in it) of element i.
    std::pair<std::size_t, std::size_t> locate(std::size_t i) const;
    Chunk& own(std::size_t chunk);
    void reindex(std::size_t from_chunk);

    std::vector<std::shared_ptr<Chunk>> chunks_;
    union {
        // With no chunks: the one handle, or none (null) in an empty list.
        BlockRef one_;
        // With chunks: the index of each chunk's first element; shared
        // between copies until blocks are inserted or removed, so a snapshot
        // taken while typing holds none of it.
        Cow<std::vector<std::size_t>> starts_;
    };
    std::size_t size_ = 0;
    mutable std::atomic<bool> one_clean_{false};
};

// Both absent, or both present and the same by the rule above.
bool same_or_equal(const std::optional<Blocks>& a, const std::optional<Blocks>& b);

} // namespace scribola_doc
