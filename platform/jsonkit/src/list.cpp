// Reading a list of any element type through its ListTable.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "jsonkit/record.hpp"

namespace jsonkit::detail {

namespace {

// The elements read so far, in chunks of raw memory, moved once into a list
// of the exact size: growing one list by doubling would move large records
// repeatedly and touch about twice the memory. A list read from text takes
// no room on trust from the text: it grows as its elements arrive.
class Chunks {
public:
    explicit Chunks(const ListTable& l) : l_(l) {}
    Chunks(const Chunks&) = delete;
    Chunks& operator=(const Chunks&) = delete;
    ~Chunks() { release(); }

    // Room for `count` elements in one chunk, for a list whose length is known,
    // but at most 1 MiB of them: the length comes from the input, and a long
    // list of bad elements must not reserve for all of them before the first
    // fails. A longer list goes on in further chunks.
    void expect(std::size_t count) {
        capacity_ = std::min(count, std::max<std::size_t>(1, kMostExpected / l_.size));
    }

    // A new element at the end, holding the empty value.
    void* add() {
        if (used_ == 0 || chunks_[used_ - 1].count == capacity_)
            open();
        ListChunk& c = chunks_[used_ - 1];
        void* at = static_cast<char*>(c.data) + c.count * l_.size;
        l_.construct(at);
        ++c.count;
        return at;
    }

    // Moves the elements into the list; what was in it before goes.
    void adopt(void* list) { emptied_ = l_.adopt(list, chunks_, used_); }

    // Moves the elements behind those already in the list.
    void adopt_after(void* list) { emptied_ = l_.adopt_after(list, chunks_, used_); }

private:
    void release() {
        for (std::size_t i = 0; i < used_; ++i) {
            if (!emptied_)
                l_.destroy(chunks_[i].data, chunks_[i].count);
            if (chunks_[i].data != local_)
                ::operator delete(chunks_[i].data);
        }
        more_.clear();
        chunks_ = inline_;
        used_ = 0;
        capacity_ = 0;
        emptied_ = false;
    }

    // Most lists are short: their elements are read into this buffer on the
    // stack and allocated only once, at their exact size, in the list.
    static constexpr std::size_t kLocal = 1024;
    static constexpr std::size_t kInline = 16;
    static constexpr std::size_t kMostExpected = std::size_t(1) << 20;

    void open() {
        void* data = nullptr;
        if (used_ == 0) {
            if (capacity_ == 0 || capacity_ * l_.size <= kLocal) {
                std::size_t fits = kLocal / l_.size;
                if (fits > 0) {
                    capacity_ = std::max(capacity_, fits);
                    data = local_;
                } else if (capacity_ == 0) {
                    capacity_ = 4;
                }
            }
        } else {
            // Chunks stay small enough to be still in cache when they are moved.
            std::size_t most = std::max<std::size_t>(16, 65536 / l_.size);
            capacity_ = std::max(capacity_, std::min(std::max<std::size_t>(capacity_ * 2, 8), most));
        }
        if (used_ >= kInline) {
            if (more_.empty())
                more_.assign(inline_, inline_ + kInline);
            more_.push_back({nullptr, 0});
            chunks_ = more_.data();
        }
        if (!data)
            data = ::operator new(capacity_ * l_.size);
        chunks_[used_] = {data, 0};
        ++used_;
    }

    const ListTable& l_;
    alignas(std::max_align_t) unsigned char local_[kLocal];
    ListChunk inline_[kInline];
    std::vector<ListChunk> more_;
    ListChunk* chunks_ = inline_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    bool emptied_ = false;
};

} // namespace

bool read_list(const ListTable& l, Reader& r, void* out) {
    if (!begin_seq(r, "a sequence"))
        return false;
    Chunks chunks(l);
    // 0: into the chunks; 1: straight into the list's own room; 2: that room
    // used up, into the chunks, which go behind it at the end.
    int direct = 0;
    if (l.clear) {
        l.clear(out);
        direct = 1;
    }
    bool first = true;
    bool ok = false;
    for (;;) {
        Next n = seq_has_next(r, first);
        if (n == Next::Failed)
            break;
        if (n == Next::End) {
            ok = true;
            break;
        }
        void* at = nullptr;
        if (direct == 1 && !(at = l.append(out)))
            direct = 2;
        if (!at)
            at = chunks.add();
        if (!l.text(r, at))
            break;
    }
    if (direct)
        chunks.adopt_after(out);
    else
        chunks.adopt(out);
    if (ok) {
        r.leave();
        return end_seq(r);
    }
    settle_seq(r);
    return r.place_error();
}

bool read_list(const ListTable& l, Tree& t, const Value& v, void* out) {
    const Array* a = v.as_array();
    if (!a)
        return t.fail(invalid_type(t.describe(v), "a sequence"));
    Chunks chunks(l);
    chunks.expect(a->size());
    bool ok = true;
    for (const Value& e : *a) {
        if (!l.tree(t, e, chunks.add())) {
            ok = false;
            break;
        }
    }
    chunks.adopt(out);
    return ok;
}

} // namespace jsonkit::detail
