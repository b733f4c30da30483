#pragma once
// Freeing a long list of blocks waits on memory for each block in turn: these
// start loading the lines a block's freeing reads before its turn comes.
#include <cstddef>

#include "scribola_doc/document.hpp"

namespace scribola_doc::detail {

// The block's reference count and its own record. A list that a failed read
// left behind holds empty handles: there is nothing to fetch for them.
inline void fetch_block(const Block* b) {
    if (!b)
        return;
    const char* p = reinterpret_cast<const char*>(b);
    // The count sits just before the block, in the same heap block.
    __builtin_prefetch(p - 16, 1);
    for (std::size_t at = 64; at < sizeof(Block); at += 128)
        __builtin_prefetch(p + at, 1);
}

// What a paragraph holds elsewhere: its runs and its text. The block itself
// must already be at hand (fetched a step before).
inline void fetch_parts(const Block* b) {
    if (!b)
        return;
    if (const Paragraph* para = b->para()) {
        __builtin_prefetch(para->runs.data(), 1);
        __builtin_prefetch(para->text.data(), 1);
    }
}

} // namespace scribola_doc::detail
