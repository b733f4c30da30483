/*
 * Implements equality, lookup and editing for JSON values, plus the arena that supplies memory for
 * parsed trees. Equality recurses from Value into Array and Object and back to Value. Object
 * lookups are linear scans, and the methods that avoid duplicate keys look a key up before they
 * append. An arena starts in one small allocation, chains further blocks onto a list, and hands
 * them all back in release_arena. Blocks of the full size then go to a per-thread store, from
 * which later arenas draw.
 */
#include "jsonkit/value.hpp"

#include <cstdlib>
#include <stdexcept>

#include "arena.hpp"

namespace jsonkit {

// The kind takes part in equality, so the integer 1 and the float 1.0 are different numbers.
// Within Float the usual double rules hold: 0.0 equals -0.0, and a NaN equals nothing, itself
// included.
bool operator==(const Number& a, const Number& b) {
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Number::Kind::PosInt:
        return a.u_ == b.u_;
    case Number::Kind::NegInt:
        return a.i_ == b.i_;
    case Number::Kind::Float:
        return a.f_ == b.f_;
    }
    return false;
}

// --- arrays ---------------------------------------------------------------------------

Array::Array(std::initializer_list<Value> values) {
    b_.reserve(values.size());
    for (const Value& v : values)
        b_.emplace_back(v);
}

Value& Array::at(std::size_t i) {
    if (i >= size())
        throw std::out_of_range("jsonkit::Array::at");
    return (*this)[i];
}

const Value& Array::at(std::size_t i) const {
    if (i >= size())
        throw std::out_of_range("jsonkit::Array::at");
    return (*this)[i];
}

void Array::resize(std::size_t n) {
    if (n < size()) {
        b_.erase(n, size());
        return;
    }
    b_.reserve(n);
    while (size() < n)
        b_.emplace_back();
}

// The position is turned into an index before the insertion, and the result is the address of the
// new element, so callers should go on with the returned iterator rather than the old one.
Array::iterator Array::insert(const_iterator pos, Value v) {
    const auto at = static_cast<std::size_t>(pos - begin());
    return &b_.emplace_at(at, std::move(v));
}

Array::iterator Array::erase(const_iterator pos) {
    return erase(pos, pos + 1);
}

// Removes the half-open range from first up to but not including last. The result is rebuilt from
// the index and points at the element that followed the range, or at end() if there was none.
Array::iterator Array::erase(const_iterator first, const_iterator last) {
    const auto from = static_cast<std::size_t>(first - begin());
    b_.erase(from, static_cast<std::size_t>(last - begin()));
    return begin() + from;
}

Value::Value(const Value& o) : v_(o.v_) {}

Value& Value::operator=(const Value& o) {
    v_ = o.v_;
    return *this;
}

bool operator==(const Value& a, const Value& b) {
    return a.v_ == b.v_;
}

bool operator==(const Array& a, const Array& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// --- objects --------------------------------------------------------------------------

Object::Object(std::initializer_list<Member> members) {
    members_.reserve(members.size());
    for (const auto& m : members)
        set(m.first, m.second);
}

// Returns the first member with the key, or null. Where push has added the same key twice, the
// later member is reachable only by iteration or index.
const Value* Object::find(std::string_view key) const {
    for (const auto& m : *this)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

Value* Object::find(std::string_view key) {
    for (auto& m : *this)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

Value& Object::set(std::string key, Value v) {
    if (Value* existing = find(key)) {
        *existing = std::move(v);
        return *existing;
    }
    return push(std::move(key), std::move(v));
}

// Appends without looking for the key, which saves the scan but leaves uniqueness to the caller.
// Use set where the key may already be present.
Value& Object::push(std::string key, Value v) {
    return members_.emplace_back(std::move(key), std::move(v)).second;
}

// A missing key is added with a default Value, so even a plain read through this operator can grow
// the object.
Value& Object::operator[](std::string_view key) {
    if (Value* existing = find(key))
        return *existing;
    return push(std::string(key), Value());
}

// Removes only the first match and keeps the order of the others; a duplicate further on then
// becomes the one find returns.
bool Object::erase(std::string_view key) {
    for (std::size_t i = 0; i < size(); ++i) {
        if (members_.data()[i].first == key) {
            members_.erase(i, i + 1);
            return true;
        }
    }
    return false;
}

// Members are compared position by position, so two objects with the same members in a different
// order are unequal.
bool operator==(const Object& a, const Object& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a.at(i) == b.at(i)))
            return false;
    return true;
}

// Null means either that this is not an object or that the key is absent, so a caller need not
// check the type first.
const Value* Value::get(std::string_view key) const {
    const Object* o = as_object();
    return o ? o->find(key) : nullptr;
}

const Value* Value::get(std::size_t index) const {
    const Array* a = as_array();
    return a && index < a->size() ? &(*a)[index] : nullptr;
}

// --- the arena of parsed trees ----------------------------------------------------------

namespace detail {

namespace {

constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kBlock = 256 * 1024;
// Full blocks kept per thread for the next tree: enough for the tree of a
// reply of some ten megabytes.
constexpr std::size_t kKeptBlocks = 256;

// A stack of free blocks linked through their own first bytes: each holds the pointer to the next,
// so the store needs no memory of its own.
struct KeptBlocks {
    void* head = nullptr;
    std::size_t count = 0;
    bool open = true; // false once the thread's objects are being destroyed
    ~KeptBlocks() {
        open = false;
        while (head) {
            void* next;
            std::memcpy(&next, head, sizeof next);
            std::free(head);
            head = next;
        }
    }
    void* take() {
        if (!head)
            return std::malloc(kBlock);
        void* b = head;
        std::memcpy(&head, b, sizeof head);
        --count;
        return b;
    }
    void give(void* b) {
        if (!open || count >= kKeptBlocks) {
            std::free(b);
            return;
        }
        std::memcpy(b, &head, sizeof head);
        head = b;
        ++count;
    }
};
thread_local KeptBlocks kept;

} // namespace

// The Arena object lives at the start of its own first block. Allocation begins behind it, rounded
// up to 16 bytes, and the next block is planned at 1024 bytes.
Arena* Arena::create() {
    void* mem = std::malloc(kFirstBlock);
    if (!mem)
        throw std::bad_alloc();
    auto* a = ::new (mem) Arena();
    a->cur_ = static_cast<char*>(mem) + ((sizeof(Arena) + 15) & ~std::size_t{15});
    a->end_ = static_cast<char*>(mem) + kFirstBlock;
    a->next_size_ = 4 * kFirstBlock;
    return a;
}

void* Arena::allocate_slow(std::size_t bytes) {
    const std::size_t header = (sizeof(Block) + 15) & ~std::size_t{15};
    if (bytes > kBlock / 4) {
        // A large container gets a block of its own; the current block
        // stays in use.
        void* mem = std::malloc(header + bytes);
        if (!mem)
            throw std::bad_alloc();
        auto* b = static_cast<Block*>(mem);
        // Linked only so that release_arena finds it; cur_ and end_ are left alone, so small
        // requests continue where they were.
        b->next = blocks_;
        b->size = header + bytes;
        blocks_ = b;
        return static_cast<char*>(mem) + header;
    }
    // Blocks grow by four up to the full size, and always hold the request.
    std::size_t size = next_size_;
    // With next_size_ at 1024, a request for 5000 bytes goes through 4096 to 16384, and the
    // following block is planned at 65536.
    while (size < header + bytes)
        size *= 4;
    if (size > kBlock)
        size = kBlock;
    void* mem = size == kBlock ? kept.take() : std::malloc(size);
    if (!mem)
        throw std::bad_alloc();
    auto* b = static_cast<Block*>(mem);
    b->next = blocks_;
    b->size = size;
    blocks_ = b;
    next_size_ = size < kBlock ? size * 4 : kBlock;
    cur_ = static_cast<char*>(mem) + header;
    end_ = static_cast<char*>(mem) + size;
    void* p = cur_;
    cur_ += bytes;
    return p;
}

// Ends the whole tree at once, so no pointer into the arena may be used afterwards. The first
// block is not on the list and is freed last, because it holds the list head.
void release_arena(Arena* arena) noexcept {
    for (Arena::Block* b = arena->blocks_; b;) {
        // Read before the block is given away, since give overwrites its first bytes and free ends
        // its life.
        Arena::Block* next = b->next;
        if (b->size == kBlock)
            kept.give(b);
        else
            std::free(b);
        b = next;
    }
    arena->~Arena();
    std::free(arena);
}

} // namespace detail

} // namespace jsonkit
