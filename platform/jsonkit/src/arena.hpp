#pragma once
// The arena of a parsed tree and the reader's access to the containers'
// storage (see detail::Buffer in value.hpp).
#include <cstddef>
#include <cstdint>
#include <new>

#include "jsonkit/value.hpp"

namespace jsonkit::detail {

// Memory carved front to back from blocks and given back all at once. The
// arena lives at the start of its first block; small trees take one small
// block, large ones full blocks, which are kept for the next tree (up to a
// bound) instead of being faulted in afresh for every reply.
class Arena {
public:
    static Arena* create();
    void* allocate(std::size_t bytes) {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (bytes > static_cast<std::size_t>(end_ - cur_))
            return allocate_slow(bytes);
        void* p = cur_;
        cur_ += bytes;
        return p;
    }

private:
    friend void release_arena(Arena* arena) noexcept;
    struct Block {
        Block* next;
        std::size_t size;
    };
    Arena() = default;
    void* allocate_slow(std::size_t bytes);

    Block* blocks_ = nullptr; // all but the first, which holds the arena
    char* cur_ = nullptr;
    char* end_ = nullptr;
    std::size_t next_size_ = 0;
};

struct TreeAccess {
    // Moves src into the raw storage at dst without copying its containers
    // out of the arena: for rebuilding a tree's own containers. What is
    // left in src owns nothing and need not be destroyed.
    static void relocate(void* dst, Value& src) {
        switch (src.type()) {
        case Type::Null:
            ::new (dst) Value();
            return;
        case Type::Bool:
            ::new (dst) Value(*std::get_if<bool>(&src.v_));
            return;
        case Type::Number:
            ::new (dst) Value(*std::get_if<Number>(&src.v_));
            return;
        case Type::String:
            ::new (dst) Value(std::move(*std::get_if<std::string>(&src.v_)));
            return;
        case Type::Array: {
            auto* v = ::new (dst) Value(Array());
            steal(std::get_if<Array>(&v->v_)->b_, std::get_if<Array>(&src.v_)->b_);
            return;
        }
        case Type::Object: {
            auto* v = ::new (dst) Value(Object());
            steal(std::get_if<Object>(&v->v_)->members_, std::get_if<Object>(&src.v_)->members_);
            return;
        }
        }
    }
    template <class T> static void steal(Buffer<T>& d, Buffer<T>& s) {
        d.data_ = s.data_;
        d.size_ = s.size_;
        d.cap_ = s.cap_;
        s.data_ = nullptr;
        s.size_ = s.cap_ = 0;
    }
    // Gives a container the elements built at `data` in an arena; the root
    // container's storage is preceded by the arena's address.
    template <class T> static void place(Buffer<T>& b, T* data, std::size_t n, Arena* root) {
        b.data_ = data;
        b.size_ = static_cast<std::uint32_t>(n);
        if (root) {
            std::memcpy(reinterpret_cast<char*>(data) - sizeof(Arena*), &root, sizeof root);
            b.cap_ = Buffer<T>::kRoot;
        } else {
            b.cap_ = Buffer<T>::kBorrowed;
        }
    }
    static Array& array(Value& v) { return *std::get_if<Array>(&v.v_); }
    static Object& object(Value& v) { return *std::get_if<Object>(&v.v_); }
    static Buffer<Value>& buffer(Array& a) { return a.b_; }
    static Buffer<Object::Member>& buffer(Object& o) { return o.members_; }
};

} // namespace jsonkit::detail
