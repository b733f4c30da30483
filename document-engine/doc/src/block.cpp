/*
 * Implements the copy-on-write storage of block lists. A list keeps its entries in chunks behind
 * shared pointers, next to an index of each chunk's first position, so lists can share whole
 * chunks. Code that changes a chunk goes through own(), which copies it first if another list
 * holds it, and edits that shift positions end in reindex() to bring the index and the size back
 * in step. Blocks are shared in the same way one level down, through BlockRef::make_mut(). The
 * comparisons at the end use the sharing to skip work.
 */
#include "scribola_doc/block.hpp"

#include <algorithm>

#include "scribola_doc/document.hpp"

namespace scribola_doc {

BlockRef::BlockRef(Block b) : p_(std::make_shared<Block>(std::move(b))) {}

// Other holders keep the old block: a shared block is copied first and only this reference moves
// to the copy.
Block &BlockRef::make_mut() {
    if (p_.use_count() != 1)
        p_ = std::make_shared<Block>(*p_);
    return *p_;
}

// Moves the block out only when this is the sole holder; otherwise it copies, since a move would
// empty the block under the other holders.
Block BlockRef::take() && {
    if (p_.use_count() == 1)
        return std::move(*p_);
    return *p_;
}

bool operator==(const BlockRef &a, const BlockRef &b) {
    return *a.p_ == *b.p_;
}

namespace {
// The chunk index of every list of one chunk, {0}, held once: most lists (a
// table cell's, a short story's) have one chunk, and a list that gains a
// second copies the index before writing it, as for any shared index.
const Cow<std::vector<std::size_t>> &first_start() {
    static const Cow<std::vector<std::size_t>> starts{std::vector<std::size_t>{0}};
    return starts;
}
} // namespace

Blocks::Blocks(std::initializer_list<BlockRef> l) {
    for (auto &b : l)
        push_back(b);
}

Blocks::Blocks(std::vector<BlockRef> list) : size_(list.size()) {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    if (n <= CHUNK) {
        chunks_.reserve(1);
        chunks_.push_back(std::make_shared<Chunk>(std::move(list)));
        starts_ = first_start();
        return;
    }
    // Rounds up, so the last chunk may be partly filled; CHUNK + 1 blocks give two chunks, the
    // second holding one.
    const std::size_t count = (n + CHUNK - 1) / CHUNK;
    chunks_.reserve(count);
    std::vector<std::size_t> starts;
    starts.reserve(count);
    for (std::size_t first = 0; first < n; first += CHUNK) {
        const auto from = list.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = list.begin() + static_cast<std::ptrdiff_t>(std::min(n, first + CHUNK));
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(CHUNK);
        chunk->insert(chunk->end(), std::make_move_iterator(from), std::make_move_iterator(to));
        chunks_.push_back(std::move(chunk));
        starts.push_back(first);
    }
    starts_ = std::move(starts);
}

// Gives the chunk and the position in it. With starts {0, 3, 8}, position 5 finds 8 as the first
// greater start, steps back to chunk 1 and gives offset 2. The list must not be empty, or there is
// no chunk to step back to.
std::pair<std::size_t, std::size_t> Blocks::locate(std::size_t i) const {
    const std::vector<std::size_t> &starts = *starts_;
    auto it = std::upper_bound(starts.begin(), starts.end(), i);
    std::size_t c = static_cast<std::size_t>(it - starts.begin()) - 1;
    return {c, i - starts[c]};
}

// Call this before any write to a chunk. A chunk held only here is changed in place, so its clean
// mark is dropped first.
Blocks::Chunk &Blocks::own(std::size_t c) {
    if (chunks_[c].use_count() != 1)
        chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
    else
        chunks_[c]->clean.store(false, std::memory_order_release);
    return *chunks_[c];
}

// Recomputes the starts from chunk `from` on and the total size. The entries before `from` must
// still be right; `from` may equal the chunk count, as after the last chunk was dropped.
void Blocks::reindex(std::size_t from) {
    std::vector<std::size_t> &starts = starts_.mut();
    starts.resize(chunks_.size());
    std::size_t n = from == 0 ? 0 : starts[from - 1] + chunks_[from - 1]->size();
    for (std::size_t c = from; c < chunks_.size(); ++c) {
        starts[c] = n;
        n += chunks_[c]->size();
    }
    size_ = n;
}

const BlockRef &Blocks::operator[](std::size_t i) const {
    // A list of one chunk (every table cell's, say) needs no look-up.
    if (chunks_.size() == 1)
        return (*chunks_[0])[i];
    auto [c, p] = locate(i);
    return (*chunks_[c])[p];
}

// Even a mere read through this overload copies a shared chunk, so use a const list for reading.
BlockRef &Blocks::operator[](std::size_t i) {
    if (chunks_.size() == 1)
        return own(0)[i];
    auto [c, p] = locate(i);
    return own(c)[p];
}


void Blocks::push_back(BlockRef b) {
    if (chunks_.empty() || chunks_.back()->size() >= CHUNK) {
        chunks_.push_back(std::make_shared<Chunk>());
        // Most lists (a table cell's, a short story's) hold a block or two:
        // the first chunk grows as it fills, the later ones of a long story
        // are made whole.
        if (chunks_.size() > 1) {
            chunks_.back()->reserve(CHUNK);
            // size_ does not count the new block yet, so it is exactly the position where the new
            // chunk starts.
            starts_.mut().push_back(size_);
        } else {
            starts_ = first_start();
        }
    }
    own(chunks_.size() - 1).push_back(std::move(b));
    ++size_;
}

void Blocks::insert(std::size_t at, BlockRef b) {
    if (at >= size_) {
        push_back(std::move(b));
        return;
    }
    auto [c, p] = locate(at);
    Chunk &ch = own(c);
    ch.insert(ch.begin() + static_cast<std::ptrdiff_t>(p), std::move(b));
    // A chunk may grow past CHUNK and is halved only at twice that size, so repeated inserts at
    // one place do not split each time.
    if (ch.size() >= 2 * CHUNK) {
        auto tail = std::make_shared<Chunk>(std::make_move_iterator(ch.begin() + CHUNK),
                                            std::make_move_iterator(ch.end()));
        ch.erase(ch.begin() + CHUNK, ch.end());
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(tail));
    }
    reindex(c);
}

// `at` must be below the size. The entry is moved out of an owned chunk, so lists that shared the
// chunk keep theirs.
BlockRef Blocks::take(std::size_t at) {
    auto [c, p] = locate(at);
    Chunk &ch = own(c);
    BlockRef out = std::move(ch[p]);
    ch.erase(ch.begin() + static_cast<std::ptrdiff_t>(p));
    // No empty chunk stays behind: the one-chunk shortcut and locate() count on every chunk
    // holding something.
    if (ch.empty())
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    reindex(c);
    return out;
}

void Blocks::erase(std::size_t first, std::size_t last) {
    last = std::min(last, size_);
    if (first >= last)
        return;
    auto [c, p] = locate(first);
    std::size_t n = last - first;
    std::size_t ci = c;
    // With chunks of 4, 4 and 4, erasing 2 to 9 cuts two entries from the first, drops the second
    // whole and cuts one from the third, leaving 2 and 3. After a drop `ci` stays, because the
    // next chunk has slid into its place.
    while (n > 0) {
        std::size_t avail = chunks_[ci]->size() - p;
        if (p == 0 && avail <= n) {
            // The whole chunk goes: drop it without copying.
            n -= avail;
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(ci));
            continue;
        }
        std::size_t k = std::min(avail, n);
        Chunk &ch = own(ci);
        ch.erase(ch.begin() + static_cast<std::ptrdiff_t>(p),
                 ch.begin() + static_cast<std::ptrdiff_t>(p + k));
        n -= k;
        ++ci;
        p = 0;
    }
    reindex(c);
}

void Blocks::clear() {
    chunks_.clear();
    starts_ = std::vector<std::size_t>{};
    size_ = 0;
}

// Builds new chunks, so the result shares none with this list, and unshared_ranges() between the
// two reports everything.
Blocks Blocks::slice(std::size_t first, std::size_t last) const {
    Blocks out;
    for (std::size_t i = first; i < last && i < size_; ++i)
        out.push_back((*this)[i]);
    return out;
}

bool operator==(const Blocks &a, const Blocks &b) {
    if (a.size() != b.size())
        return false;
    auto ib = b.begin();
    for (const BlockRef &x : a) {
        if (!(x == *ib))
            return false;
        ++ib;
    }
    return true;
}

// Compares chunk addresses, not contents, so a reported range may still hold equal blocks.
// Neighbouring ranges are joined: unshared chunks at 0 to 4 and 4 to 9 give one range, 0 to 9.
std::vector<std::pair<std::size_t, std::size_t>>
Blocks::unshared_ranges(const Blocks &other) const {
    std::vector<const Chunk *> held;
    held.reserve(other.chunks_.size());
    for (const auto &c : other.chunks_)
        held.push_back(c.get());
    std::sort(held.begin(), held.end());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        // Lists that share chunks mostly keep them at the same place.
        const bool shared =
            (c < other.chunks_.size() && other.chunks_[c] == chunks_[c]) ||
            std::binary_search(held.begin(), held.end(), chunks_[c].get());
        if (shared)
            continue;
        const std::size_t first = (*starts_)[c], last = first + chunks_[c]->size();
        if (!out.empty() && out.back().second == first)
            out.back().second = last;
        else
            out.emplace_back(first, last);
    }
    return out;
}

bool same_or_equal(const Blocks &a, const Blocks &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.chunks_.size(); ++c) {
        const std::size_t first = (*a.starts_)[c], last = first + a.chunks_[c]->size();
        // A shared chunk proves equality only if it starts at the same position in both lists;
        // otherwise its blocks face different ones and are compared singly.
        if (c < b.chunks_.size() && a.chunks_[c] == b.chunks_[c] && (*b.starts_)[c] == first)
            continue;
        for (std::size_t i = first; i < last; ++i) {
            const BlockRef &x = (*a.chunks_[c])[i - first];
            const BlockRef &y = b[i];
            if (!x.same(y) && !(x == y))
                return false;
        }
    }
    return true;
}

} // namespace scribola_doc
