#pragma once
// A list that keeps its first N elements inside itself and goes to the heap
// only beyond them: for the lists a message nearly always has few of (its
// reactions, who gave one, its files, who replied). A page holds thousands of
// messages; each of these lists on the heap was one more block to make when
// the page is read and to free, and merge, when it goes.
//
// It reads like a std::vector (contiguous, so a std::span takes it) and
// copies and compares by value. Unlike a vector's, its elements move when
// the list moves while they are kept inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace sevo_app::net {

template <class T, std::size_t N> class Few {
    static_assert(N > 0);
    // Growing moves the elements; a move that could throw would leave them
    // half moved.
    static_assert(std::is_nothrow_move_constructible_v<T>);
    static_assert(alignof(T) <= alignof(std::max_align_t));

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    Few() noexcept {}
    Few(std::initializer_list<T> l) { append(l.begin(), l.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    Few(It first, It last) {
        append(first, last);
    }
    Few(const Few& o) { append(o.begin(), o.end()); }
    Few(Few&& o) noexcept { take(o); }
    Few& operator=(const Few& o) {
        if (this != &o) {
            clear();
            append(o.begin(), o.end());
        }
        return *this;
    }
    Few& operator=(Few&& o) noexcept {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    Few& operator=(std::initializer_list<T> l) {
        clear();
        append(l.begin(), l.end());
        return *this;
    }
    ~Few() { release(); }

    T* data() noexcept { return on_heap() ? heap_ : local(); }
    const T* data() const noexcept { return on_heap() ? heap_ : local(); }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return cap_; }

    T& operator[](size_type i) { return data()[i]; }
    const T& operator[](size_type i) const { return data()[i]; }
    T& at(size_type i) {
        if (i >= size_)
            throw std::out_of_range("Few::at");
        return data()[i];
    }
    const T& at(size_type i) const { return const_cast<Few&>(*this).at(i); }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        clear();
        append(first, last);
    }
    void reserve(size_type n) {
        if (n > cap_)
            grow(n);
    }
    template <class... A> T& emplace_back(A&&... a) {
        if (size_ == cap_) {
            // The new element may be made from one of the old ones: it is
            // made in the new room before they move there.
            size_type cap = std::max<size_type>(2 * cap_, N + 1);
            T* room = allocate(cap);
            try {
                ::new (room + size_) T(std::forward<A>(a)...);
            } catch (...) {
                deallocate(room, cap);
                throw;
            }
            move_into(room);
            adopt(room, cap);
        } else {
            ::new (data() + size_) T(std::forward<A>(a)...);
        }
        return data()[size_++];
    }
    void push_back(const T& v) { emplace_back(v); }
    void push_back(T&& v) { emplace_back(std::move(v)); }
    void resize(size_type n) {
        reserve(n);
        while (size_ > n)
            pop_back();
        while (size_ < n)
            emplace_back();
    }
    void pop_back() { std::destroy_at(data() + --size_); }
    void clear() noexcept {
        std::destroy_n(data(), size_);
        size_ = 0;
    }

    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        T* f = data() + (first - data());
        T* l = data() + (last - data());
        if (f != l) {
            T* e = std::move(l, end(), f);
            std::destroy(e, end());
            size_ = static_cast<std::uint32_t>(e - data());
        }
        return f;
    }
    iterator insert(const_iterator at, T v) {
        const size_type i = static_cast<size_type>(at - data());
        emplace_back(std::move(v));
        std::rotate(begin() + i, end() - 1, end());
        return begin() + i;
    }

    friend bool operator==(const Few& a, const Few& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    template <class P> friend size_type erase_if(Few& f, P p) {
        T* e = std::remove_if(f.begin(), f.end(), p);
        const size_type n = static_cast<size_type>(f.end() - e);
        f.erase(e, f.end());
        return n;
    }

private:
    bool on_heap() const noexcept { return cap_ > N; }
    T* local() noexcept { return std::launder(reinterpret_cast<T*>(local_)); }
    const T* local() const noexcept { return std::launder(reinterpret_cast<const T*>(local_)); }
    static T* allocate(size_type n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    static void deallocate(T* p, size_type) { ::operator delete(p); }

    template <class It> void append(It first, It last) {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>)
            reserve(static_cast<size_type>(std::distance(first, last)));
        for (; first != last; ++first)
            emplace_back(*first);
    }
    // Moves the elements into `room` and ends them where they were.
    void move_into(T* room) noexcept {
        T* from = data();
        for (size_type i = 0; i < size_; ++i) {
            ::new (room + i) T(std::move(from[i]));
            std::destroy_at(from + i);
        }
    }
    void adopt(T* room, size_type cap) noexcept {
        if (on_heap())
            deallocate(heap_, cap_);
        heap_ = room;
        cap_ = static_cast<std::uint32_t>(cap);
    }
    void grow(size_type cap) {
        T* room = allocate(cap);
        move_into(room);
        adopt(room, cap);
    }
    void release() noexcept {
        clear();
        if (on_heap())
            deallocate(heap_, cap_);
        cap_ = N;
    }
    // From a list left empty, or just made.
    void take(Few& o) noexcept {
        if (o.on_heap()) {
            heap_ = o.heap_;
            cap_ = o.cap_;
            size_ = o.size_;
            o.cap_ = N;
            o.size_ = 0;
            return;
        }
        cap_ = N;
        T* to = local();
        T* from = o.local();
        for (size_ = 0; size_ < o.size_; ++size_)
            ::new (to + size_) T(std::move(from[size_]));
        o.clear();
    }

    union {
        T* heap_;
        alignas(T) unsigned char local_[N * sizeof(T)];
    };
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = N;
};

} // namespace sevo_app::net
