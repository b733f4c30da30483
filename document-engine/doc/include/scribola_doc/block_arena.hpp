#pragma once
// Blocks made one after another by a reader of a whole story, sharing their
// heap memory.

#include <cstddef>
#include <memory>

#include "scribola_doc/forward.hpp"

namespace scribola_doc {

// Makes shared blocks in slabs of up to a few dozen: a document read makes
// thousands of blocks in a row, and giving each its own heap block made the
// read and the freeing of the document pay the heap once per block, with the
// blocks scattered over it. A block made here is a block like any other: it
// is destroyed when its last handle goes, and a handle copies it before
// writing while it is shared. Only the memory it lay in waits: a slab goes
// back to the heap once every block made in it has gone and the arena has
// moved on to another, so a document whose blocks are replaced one by one
// keeps at most one slab per block still held.
//
// An arena is used by one thread at a time; its blocks may be freed on any.
class BlockArena {
public:
    BlockArena() noexcept = default;
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // A new block holding an empty paragraph or table, to be filled in place.
    std::shared_ptr<Block> new_paragraph();
    std::shared_ptr<Block> new_table();
    // A new block holding the paragraph or table.
    std::shared_ptr<Block> adopt(para::Paragraph&& p);
    std::shared_ptr<Block> adopt(table::Table&& t);

    // Slabs of every arena not yet given back to the heap (for checks).
    static std::size_t slabs_held() noexcept;

    struct Slab;

private:
    // The slab with room for one more block.
    Slab* room();
    Slab* slab_ = nullptr;
    std::size_t next_blocks_ = 0;
};

} // namespace scribola_doc
