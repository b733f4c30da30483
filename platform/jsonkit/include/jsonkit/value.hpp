#pragma once
// The project's JSON value tree. Objects keep their keys in insertion order;
// numbers keep what they were read as: non-negative integer (u64), negative
// integer (i64) or floating point (f64), so that 64-bit integers round-trip
// exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace jsonkit {

class Value;

class Number {
public:
    enum class Kind : std::uint8_t { PosInt, NegInt, Float };

    constexpr Number() = default;
    static constexpr Number from_u64(std::uint64_t v) { Number n; n.kind_ = Kind::PosInt; n.u_ = v; return n; }
    // Non-negative values become PosInt, as when they are read from text.
    static constexpr Number from_i64(std::int64_t v) {
        if (v >= 0) return from_u64(static_cast<std::uint64_t>(v));
        Number n; n.kind_ = Kind::NegInt; n.i_ = v; return n;
    }
    static constexpr Number from_f64(double v) { Number n; n.kind_ = Kind::Float; n.f_ = v; return n; }

    constexpr Kind kind() const { return kind_; }
    constexpr bool is_u64() const { return kind_ == Kind::PosInt; }
    constexpr bool is_i64() const { return kind_ == Kind::NegInt || (kind_ == Kind::PosInt && u_ <= INT64_MAX); }
    constexpr bool is_f64() const { return kind_ == Kind::Float; }
    constexpr bool is_integer() const { return kind_ != Kind::Float; }

    // The raw value of each kind (only meaningful for that kind).
    constexpr std::uint64_t u64() const { return u_; }
    constexpr std::int64_t i64() const { return kind_ == Kind::PosInt ? static_cast<std::int64_t>(u_) : i_; }
    constexpr double f64() const { return kind_ == Kind::PosInt ? static_cast<double>(u_)
                                          : kind_ == Kind::NegInt ? static_cast<double>(i_) : f_; }

    friend bool operator==(const Number& a, const Number& b);

private:
    Kind kind_ = Kind::PosInt;
    union {
        std::uint64_t u_ = 0;
        std::int64_t i_;
        double f_;
    };
};

namespace detail {

// Memory of one parsed tree (see Buffer); defined with the reader.
class Arena;
void release_arena(Arena* arena) noexcept;
struct TreeAccess;

// The elements of an array or the members of an object. Containers that
// the program builds keep them on the heap like a vector. A parsed tree
// keeps all of its containers in one arena owned by its outermost container
// (the root): nothing is freed piece by piece and the tree is compact. The
// containers inside are borrowed from that arena; whatever takes them out of
// the tree by moving copies them to the heap, and one that has to grow
// moves to the heap first, so a container on the heap never depends on an
// arena and a borrowed one never outlives its root.
template <class T> class Buffer {
public:
    Buffer() noexcept = default;
    Buffer(const Buffer& o) { copy_from(o); }
    Buffer(Buffer&& o) noexcept { take(o); }
    Buffer& operator=(const Buffer& o) {
        if (this != &o) {
            Buffer t(o);
            adopt_from(t);
        }
        return *this;
    }
    Buffer& operator=(Buffer&& o) noexcept {
        if (this != &o) {
            Buffer t(std::move(o));
            adopt_from(t);
        }
        return *this;
    }
    ~Buffer() { destroy(); }

    T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return on_heap() ? cap_ : size_; }

    void reserve(std::size_t n) {
        if (n > capacity())
            regrow(n);
    }
    template <class... A> T& emplace_back(A&&... args) {
        if (!on_heap() || size_ == cap_) {
            // The new element is made before the old ones move, so that
            // it may be built from one of them.
            const std::size_t n = size_ ? 2 * size_ : 4;
            T* fresh = allocate(n);
            ::new (static_cast<void*>(fresh + size_)) T(std::forward<A>(args)...);
            move_into(fresh, n);
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::forward<A>(args)...);
        }
        return data_[size_++];
    }
    void pop_back() { data_[--size_].~T(); }
    // Removes [first, last), moving the later elements down.
    void erase(std::size_t first, std::size_t last) {
        if (first >= last)
            return;
        std::move(data_ + last, data_ + size_, data_ + first);
        for (std::size_t i = size_ - (last - first); i < size_; ++i)
            data_[i].~T();
        size_ -= static_cast<std::uint32_t>(last - first);
    }
    template <class... A> T& emplace_at(std::size_t pos, A&&... args) {
        emplace_back(std::forward<A>(args)...);
        std::rotate(data_ + pos, data_ + size_ - 1, data_ + size_);
        return data_[pos];
    }
    void clear() noexcept { destroy(); }

private:
    friend struct TreeAccess;
    static constexpr std::uint32_t kBorrowed = 0xFFFFFFFF;
    static constexpr std::uint32_t kRoot = 0xFFFFFFFE;

    bool on_heap() const { return cap_ < kRoot; }
    static T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    static void deallocate(T* p) { ::operator delete(p, std::align_val_t{alignof(T)}); }
    Arena* root_arena() const {
        Arena* a;
        std::memcpy(&a, reinterpret_cast<const char*>(data_) - sizeof(Arena*), sizeof a);
        return a;
    }
    // Moves the elements into fresh heap storage of capacity n.
    void move_into(T* fresh, std::size_t n) {
        for (std::uint32_t i = 0; i < size_; ++i)
            ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
        const std::uint32_t count = size_;
        destroy();
        data_ = fresh;
        size_ = count;
        cap_ = static_cast<std::uint32_t>(n);
    }
    void regrow(std::size_t n) { move_into(allocate(n), n); }
    void destroy() noexcept {
        for (std::uint32_t i = 0; i < size_; ++i)
            destroy_element(data_[i]);
        if (cap_ == kRoot)
            release_arena(root_arena());
        else if (cap_ != kBorrowed && data_)
            deallocate(data_);
        data_ = nullptr;
        size_ = cap_ = 0;
    }
    void copy_from(const Buffer& o) {
        if (o.size_ == 0)
            return;
        data_ = allocate(o.size_);
        cap_ = o.size_;
        for (; size_ < o.size_; ++size_)
            ::new (static_cast<void*>(data_ + size_)) T(o.data_[size_]);
    }
    void take(Buffer& o) noexcept {
        if (o.cap_ == kBorrowed) {
            // Out of a parsed tree: the elements move to the heap.
            if (o.size_ == 0)
                return;
            data_ = allocate(o.size_);
            cap_ = o.size_;
            for (; size_ < o.size_; ++size_)
                ::new (static_cast<void*>(data_ + size_)) T(std::move(o.data_[size_]));
            return;
        }
        data_ = o.data_;
        size_ = o.size_;
        cap_ = o.cap_;
        o.data_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    // Takes over t's storage (never borrowed), dropping the own.
    void adopt_from(Buffer& t) noexcept {
        destroy();
        data_ = t.data_;
        size_ = t.size_;
        cap_ = t.cap_;
        t.data_ = nullptr;
        t.size_ = t.cap_ = 0;
    }

    T* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = 0; // capacity on the heap, or kBorrowed / kRoot
};

} // namespace detail

// An array: a vector of values.
class Array {
public:
    using value_type = Value;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = Value&;
    using const_reference = const Value&;
    using pointer = Value*;
    using const_pointer = const Value*;
    using iterator = Value*;
    using const_iterator = const Value*;

    Array() noexcept = default;
    Array(std::initializer_list<Value> values);
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>> Array(It first, It last);

    std::size_t size() const { return b_.size(); }
    bool empty() const { return b_.size() == 0; }
    std::size_t capacity() const { return b_.capacity(); }
    Value* data() { return b_.data(); }
    const Value* data() const { return b_.data(); }
    iterator begin() { return b_.data(); }
    iterator end();
    const_iterator begin() const { return b_.data(); }
    const_iterator end() const;
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    Value& operator[](std::size_t i);
    const Value& operator[](std::size_t i) const;
    Value& at(std::size_t i);
    const Value& at(std::size_t i) const;
    Value& front() { return *b_.data(); }
    const Value& front() const { return *b_.data(); }
    Value& back();
    const Value& back() const;

    void reserve(std::size_t n) { b_.reserve(n); }
    void push_back(const Value& v);
    void push_back(Value&& v);
    template <class... A> Value& emplace_back(A&&... args);
    void pop_back() { b_.pop_back(); }
    void clear() { b_.clear(); }
    void resize(std::size_t n);
    iterator insert(const_iterator pos, Value v);
    iterator erase(const_iterator pos);
    iterator erase(const_iterator first, const_iterator last);
    void swap(Array& o) noexcept { std::swap(*this, o); }

    friend bool operator==(const Array& a, const Array& b);

private:
    friend struct detail::TreeAccess;
    detail::Buffer<Value> b_;
};

// An object: members in insertion order. Lookups are linear, which is faster
// than hashing for the small objects that records are.
class Object {
public:
    using Member = std::pair<std::string, Value>;
    using iterator = Member*;
    using const_iterator = const Member*;

    Object() = default;
    Object(std::initializer_list<Member> members);

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Replaces the value of an existing key in place, else appends.
    Value& set(std::string key, Value v);
    // Appends without looking for the key (the caller knows it is new).
    Value& push(std::string key, Value v);
    // The value of the key, appending null when the key is new.
    Value& operator[](std::string_view key);
    bool erase(std::string_view key);

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.size() == 0; }
    void reserve(std::size_t n) { members_.reserve(n); }
    iterator begin() { return members_.data(); }
    iterator end();
    const_iterator begin() const { return members_.data(); }
    const_iterator end() const;
    const Member& at(std::size_t i) const;

    friend bool operator==(const Object& a, const Object& b); // same members in the same order

private:
    friend struct detail::TreeAccess;
    detail::Buffer<Member> members_;
};

enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int n) : v_(Number::from_i64(n)) {}
    Value(long n) : v_(Number::from_i64(n)) {}
    Value(long long n) : v_(Number::from_i64(n)) {}
    Value(unsigned n) : v_(Number::from_u64(n)) {}
    Value(unsigned long n) : v_(Number::from_u64(n)) {}
    Value(unsigned long long n) : v_(Number::from_u64(n)) {}
    Value(double d) : v_(Number::from_f64(d)) {}
    Value(float d) : v_(Number::from_f64(d)) {}
    Value(Number n) : v_(n) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}
    // Copies are out of line: the copy of the variant instantiates a copy of
    // every alternative, which files that only build, move and read values
    // need not compile. Moves stay inline for the parser's trees.
    Value(const Value& o);
    Value(Value&&) noexcept = default;
    Value& operator=(const Value& o);
    Value& operator=(Value&&) noexcept = default;
    ~Value() = default;

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_number() const { return type() == Type::Number; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }

    // Checked accessors: nullptr when the value is of another type.
    const bool* as_bool() const { return std::get_if<bool>(&v_); }
    const Number* as_number() const { return std::get_if<Number>(&v_); }
    const std::string* as_string() const { return std::get_if<std::string>(&v_); }
    const Array* as_array() const { return std::get_if<Array>(&v_); }
    const Object* as_object() const { return std::get_if<Object>(&v_); }
    std::string* as_string() { return std::get_if<std::string>(&v_); }
    Array* as_array() { return std::get_if<Array>(&v_); }
    Object* as_object() { return std::get_if<Object>(&v_); }

    // Unchecked accessors for code that tested the type first.
    bool get_bool() const { return std::get<bool>(v_); }
    const Number& get_number() const { return std::get<Number>(v_); }
    const std::string& get_string() const { return std::get<std::string>(v_); }
    const Array& get_array() const { return std::get<Array>(v_); }
    const Object& get_object() const { return std::get<Object>(v_); }
    Array& get_array() { return std::get<Array>(v_); }
    Object& get_object() { return std::get<Object>(v_); }

    // Member of an object, element of an array: nullptr when absent or when
    // the value is not an object or array.
    const Value* get(std::string_view key) const;
    const Value* get(std::size_t index) const;

    // Out of line: the comparison visits every alternative, code that only
    // builds and reads values need not instantiate it.
    friend bool operator==(const Value& a, const Value& b);

private:
    friend struct detail::TreeAccess;
    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> v_;
};

// Elements are destroyed through these: numbers, flags and nulls own
// nothing and are skipped, which matters for large parsed trees.
inline void destroy_element(Value& v) noexcept {
    if (v.type() > Type::Number)
        v.~Value();
}
inline void destroy_element(Object::Member& m) noexcept {
    m.first.~basic_string();
    destroy_element(m.second);
}

inline Array::iterator Array::end() {
    return b_.data() + b_.size();
}
inline Array::const_iterator Array::end() const {
    return b_.data() + b_.size();
}
inline Value& Array::operator[](std::size_t i) {
    return b_.data()[i];
}
inline const Value& Array::operator[](std::size_t i) const {
    return b_.data()[i];
}
inline Value& Array::back() {
    return b_.data()[b_.size() - 1];
}
inline const Value& Array::back() const {
    return b_.data()[b_.size() - 1];
}
inline Object::iterator Object::end() {
    return members_.data() + members_.size();
}
inline Object::const_iterator Object::end() const {
    return members_.data() + members_.size();
}
inline const Object::Member& Object::at(std::size_t i) const {
    return members_.data()[i];
}
template <class It, class> Array::Array(It first, It last) {
    for (; first != last; ++first)
        b_.emplace_back(*first);
}
inline void Array::push_back(const Value& v) {
    b_.emplace_back(v);
}
inline void Array::push_back(Value&& v) {
    b_.emplace_back(std::move(v));
}
template <class... A> Value& Array::emplace_back(A&&... args) {
    return b_.emplace_back(std::forward<A>(args)...);
}

} // namespace jsonkit
