#pragma once
// The shared block handle. Story and cell lists hold blocks through these
// reference-counted handles: copying a list shares every block, and a block
// is copied only when it is written through a handle that is not its only one.
#include <memory>
#include <vector>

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

using Blocks = std::vector<BlockRef>;

} // namespace scribola_doc
