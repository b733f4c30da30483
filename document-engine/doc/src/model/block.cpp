// Block lists: the chunked, shared lists of paragraphs and tables a story is
// made of, copied on write.
#include "scribola_doc/block.hpp"

#include <algorithm>

#include "scribola_doc/document.hpp"

#include "model/fetch_ahead.hpp"

namespace scribola_doc {

BlockRef::BlockRef(Block b) : p_(std::make_shared<Block>(std::move(b))) {}

Block& BlockRef::make_mut() {
    if (p_.use_count() != 1)
        p_ = std::make_shared<Block>(*p_);
    return *p_;
}

Block BlockRef::take() && {
    if (p_.use_count() == 1)
        return std::move(*p_);
    return *p_;
}

bool operator==(const BlockRef& a, const BlockRef& b) {
    return *a.p_ == *b.p_;
}

namespace {
// The chunk index of every list of one chunk, {0}, held once: most lists (a
// table cell's, a short story's) have one chunk, and a list that gains a
// second copies the index before writing it, as for any shared index.
const Cow<std::vector<std::size_t>>& first_start() {
    static const Cow<std::vector<std::size_t>> starts{std::vector<std::size_t>{0}};
    return starts;
}
} // namespace

Blocks::Blocks(std::initializer_list<BlockRef> l) : Blocks() {
    for (auto& b : l)
        push_back(b);
}

Blocks::Blocks(std::vector<BlockRef> list) : Blocks() {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    if (n == 1) {
        one_ = std::move(list[0]);
        size_ = 1;
        return;
    }
    std::vector<std::shared_ptr<Chunk>> chunks;
    if (n <= CHUNK) {
        chunks.push_back(std::make_shared<Chunk>(std::move(list)));
        adopt_chunks(std::move(chunks), first_start(), n);
        return;
    }
    const std::size_t count = (n + CHUNK - 1) / CHUNK;
    chunks.reserve(count);
    std::vector<std::size_t> starts;
    starts.reserve(count);
    for (std::size_t first = 0; first < n; first += CHUNK) {
        const auto from = list.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = list.begin() + static_cast<std::ptrdiff_t>(std::min(n, first + CHUNK));
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(CHUNK);
        chunk->insert(chunk->end(), std::make_move_iterator(from), std::make_move_iterator(to));
        chunks.push_back(std::move(chunk));
        starts.push_back(first);
    }
    adopt_chunks(std::move(chunks), Cow<std::vector<std::size_t>>(std::move(starts)), n);
}

// This list is empty and holds no chunks.
void Blocks::adopt_chunks(std::vector<std::shared_ptr<Chunk>> chunks,
                          Cow<std::vector<std::size_t>> starts, std::size_t size) noexcept {
    one_.~BlockRef();
    ::new (&starts_) Cow<std::vector<std::size_t>>(std::move(starts));
    chunks_ = std::move(chunks);
    size_ = size;
}

Blocks::Blocks(const Blocks& o) : chunks_(o.chunks_), size_(o.size_) {
    if (held_inline()) {
        ::new (&one_) BlockRef(o.one_);
        one_clean_.store(o.one_clean_.load(std::memory_order_acquire), std::memory_order_relaxed);
    } else {
        ::new (&starts_) Cow<std::vector<std::size_t>>(o.starts_);
    }
}

Blocks::Blocks(Blocks&& o) noexcept : one_(std::shared_ptr<Block>()) {
    take_from(std::move(o));
}

Blocks& Blocks::operator=(const Blocks& o) {
    if (this != &o) {
        Blocks copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Blocks& Blocks::operator=(Blocks&& o) noexcept {
    if (this != &o) {
        drop_held();
        chunks_.clear();
        ::new (&one_) BlockRef(std::shared_ptr<Block>());
        take_from(std::move(o));
    }
    return *this;
}

void Blocks::drop_held() noexcept {
    if (held_inline()) {
        one_.~BlockRef();
        return;
    }
    starts_.~Cow();
    // The blocks of a chunk no other list holds go here, one after the other,
    // while the next ones are fetched: going block by block, each freeing
    // waited for its block's lines to come from memory.
    for (const std::shared_ptr<Chunk>& c : chunks_) {
        if (c.use_count() != 1)
            continue;
        Chunk& h = *c;
        const std::size_t n = h.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 2 < n)
                detail::fetch_block(h[i + 2].get());
            if (i + 1 < n)
                detail::fetch_parts(h[i + 1].get());
            h[i] = BlockRef(std::shared_ptr<Block>());
        }
    }
}

// This list is empty and holds no chunks.
void Blocks::take_from(Blocks&& o) noexcept {
    size_ = o.size_;
    if (o.held_inline()) {
        one_ = std::move(o.one_);
        one_clean_.store(o.one_clean_.load(std::memory_order_acquire), std::memory_order_relaxed);
    } else {
        adopt_chunks(std::move(o.chunks_), std::move(o.starts_), o.size_);
        o.chunks_.clear();
        o.starts_.~Cow();
        ::new (&o.one_) BlockRef(std::shared_ptr<Block>());
    }
    o.size_ = 0;
    o.one_clean_.store(false, std::memory_order_relaxed);
}

void Blocks::to_chunks() {
    // Room first: once the handle has moved nothing may fail.
    auto chunk = std::make_shared<Chunk>();
    chunk->reserve(2);
    std::vector<std::shared_ptr<Chunk>> chunks;
    chunks.reserve(1);
    chunk->push_back(std::move(one_));
    chunks.push_back(std::move(chunk));
    adopt_chunks(std::move(chunks), first_start(), size_);
}

void Blocks::to_inline() {
    starts_.~Cow();
    ::new (&one_) BlockRef(std::shared_ptr<Block>());
    one_clean_.store(false, std::memory_order_relaxed);
    size_ = 0;
}

std::pair<std::size_t, std::size_t> Blocks::locate(std::size_t i) const {
    if (held_inline())
        return {0, i};
    const std::vector<std::size_t>& starts = *starts_;
    // Chunks are made whole, and most stay so: the chunk a whole list would
    // hold i in is tried before the search, which the layout's walks over a
    // long body would otherwise pay for each block they look at.
    if (const std::size_t g = i / CHUNK;
        g < starts.size() && starts[g] <= i && (g + 1 == starts.size() || i < starts[g + 1]))
        return {g, i - starts[g]};
    auto it = std::upper_bound(starts.begin(), starts.end(), i);
    std::size_t c = static_cast<std::size_t>(it - starts.begin()) - 1;
    return {c, i - starts[c]};
}

Blocks::Chunk& Blocks::own(std::size_t c) {
    if (chunks_[c].use_count() != 1)
        chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
    else
        chunks_[c]->clean.store(false, std::memory_order_release);
    return *chunks_[c];
}

void Blocks::reindex(std::size_t from) {
    if (chunks_.empty()) {
        to_inline();
        return;
    }
    std::vector<std::size_t>& starts = starts_.mut();
    starts.resize(chunks_.size());
    std::size_t n = from == 0 ? 0 : starts[from - 1] + chunks_[from - 1]->size();
    for (std::size_t c = from; c < chunks_.size(); ++c) {
        starts[c] = n;
        n += chunks_[c]->size();
    }
    size_ = n;
}

const BlockRef& Blocks::operator[](std::size_t i) const {
    if (held_inline())
        return one_;
    // A list of one chunk needs no look-up.
    if (chunks_.size() == 1)
        return (*chunks_[0])[i];
    auto [c, p] = locate(i);
    return (*chunks_[c])[p];
}

BlockRef& Blocks::operator[](std::size_t i) {
    if (held_inline()) {
        one_clean_.store(false, std::memory_order_relaxed);
        return one_;
    }
    if (chunks_.size() == 1)
        return own(0)[i];
    auto [c, p] = locate(i);
    return own(c)[p];
}

void Blocks::push_back(BlockRef b) {
    if (held_inline()) {
        if (size_ == 0) {
            one_ = std::move(b);
            one_clean_.store(false, std::memory_order_relaxed);
            size_ = 1;
            return;
        }
        to_chunks();
    }
    if (chunks_.back()->size() >= CHUNK) {
        // The later chunks of a long story are made whole at once.
        chunks_.push_back(std::make_shared<Chunk>());
        chunks_.back()->reserve(CHUNK);
        starts_.mut().push_back(size_);
    }
    own(chunks_.size() - 1).push_back(std::move(b));
    ++size_;
}

void Blocks::insert(std::size_t at, BlockRef b) {
    if (at >= size_) {
        push_back(std::move(b));
        return;
    }
    if (held_inline())
        to_chunks();
    auto [c, p] = locate(at);
    Chunk& ch = own(c);
    ch.insert(ch.begin() + static_cast<std::ptrdiff_t>(p), std::move(b));
    if (ch.size() >= 2 * CHUNK) {
        auto tail = std::make_shared<Chunk>(std::make_move_iterator(ch.begin() + CHUNK),
                                            std::make_move_iterator(ch.end()));
        ch.erase(ch.begin() + CHUNK, ch.end());
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(tail));
    }
    reindex(c);
}

BlockRef Blocks::take(std::size_t at) {
    if (held_inline()) {
        BlockRef out = std::move(one_);
        one_ = BlockRef(std::shared_ptr<Block>());
        one_clean_.store(false, std::memory_order_relaxed);
        size_ = 0;
        return out;
    }
    auto [c, p] = locate(at);
    Chunk& ch = own(c);
    BlockRef out = std::move(ch[p]);
    ch.erase(ch.begin() + static_cast<std::ptrdiff_t>(p));
    if (ch.empty())
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    reindex(c);
    return out;
}

void Blocks::erase(std::size_t first, std::size_t last) {
    last = std::min(last, size_);
    if (first >= last)
        return;
    if (held_inline()) {
        (void)take(0);
        return;
    }
    auto [c, p] = locate(first);
    std::size_t n = last - first;
    std::size_t ci = c;
    while (n > 0) {
        std::size_t avail = chunks_[ci]->size() - p;
        if (p == 0 && avail <= n) {
            // The whole chunk goes: drop it without copying.
            n -= avail;
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(ci));
            continue;
        }
        std::size_t k = std::min(avail, n);
        Chunk& ch = own(ci);
        ch.erase(ch.begin() + static_cast<std::ptrdiff_t>(p),
                 ch.begin() + static_cast<std::ptrdiff_t>(p + k));
        n -= k;
        ++ci;
        p = 0;
    }
    reindex(c);
}

void Blocks::clear() {
    *this = Blocks();
}

Blocks Blocks::slice(std::size_t first, std::size_t last) const {
    Blocks out;
    for (std::size_t i = first; i < last && i < size_; ++i)
        out.push_back((*this)[i]);
    return out;
}

bool operator==(const Blocks& a, const Blocks& b) {
    if (a.size() != b.size())
        return false;
    auto ib = b.begin();
    for (const BlockRef& x : a) {
        if (!(x == *ib))
            return false;
        ++ib;
    }
    return true;
}

std::vector<std::pair<std::size_t, std::size_t>>
Blocks::unshared_ranges(const Blocks& other) const {
    if (held_inline()) {
        // A handle held in the list is copied with it: the block behind it
        // is what counts.
        if (size_ == 0 || (!other.empty() && other.front().same(one_)))
            return {};
        return {{0, size_}};
    }
    std::vector<const Chunk*> held;
    held.reserve(other.chunks_.size());
    for (const auto& c : other.chunks_)
        held.push_back(c.get());
    std::sort(held.begin(), held.end());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        // Lists that share chunks mostly keep them at the same place.
        const bool shared = (c < other.chunks_.size() && other.chunks_[c] == chunks_[c]) ||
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

namespace {
// Two handles to one block, or two blocks equal by value, where a table's
// cells take the same rule again: an edit in one cell of a large table then
// compares only the blocks it made its own, at any depth.
bool same_block(const BlockRef& x, const BlockRef& y) {
    if (x.same(y))
        return true;
    const Table* a = x->table();
    const Table* b = y->table();
    if (!a || !b)
        return *x == *y;
    if (!(a->props == b->props) || a->grid != b->grid || !(a->controls == b->controls) ||
        a->rows.size() != b->rows.size())
        return false;
    for (std::size_t r = 0; r < a->rows.size(); ++r) {
        const Row& ra = a->rows[r];
        const Row& rb = b->rows[r];
        if (!(ra.props == rb.props) || !(ra.controls == rb.controls) || ra.cells.size() != rb.cells.size())
            return false;
        for (std::size_t c = 0; c < ra.cells.size(); ++c) {
            const Cell& ca = ra.cells[c];
            const Cell& cb = rb.cells[c];
            if (!(ca.props == cb.props) || !(ca.controls == cb.controls) || !same_or_equal(ca.blocks, cb.blocks))
                return false;
        }
    }
    return true;
}
} // namespace

bool same_or_equal(const Blocks& a, const Blocks& b) {
    if (a.size() != b.size())
        return false;
    if (a.held_inline())
        return a.empty() || same_block(a.one_, b.front());
    for (std::size_t c = 0; c < a.chunks_.size(); ++c) {
        const std::size_t first = (*a.starts_)[c], last = first + a.chunks_[c]->size();
        if (c < b.chunks_.size() && a.chunks_[c] == b.chunks_[c] && (*b.starts_)[c] == first)
            continue;
        for (std::size_t i = first; i < last; ++i)
            if (!same_block((*a.chunks_[c])[i - first], b[i]))
                return false;
    }
    return true;
}

bool same_or_equal(const std::optional<Blocks>& a, const std::optional<Blocks>& b) {
    return a.has_value() == b.has_value() && (!a || same_or_equal(*a, *b));
}

} // namespace scribola_doc
