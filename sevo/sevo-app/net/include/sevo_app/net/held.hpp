#pragma once
// One value of a closed list of kinds, kept on the heap with the index of its
// kind. Copying and destroying go through two functions of the held kind,
// made where a value of that kind is built; so a file that only passes the
// value on, copies or destroys it compiles no code for the other kinds, unlike
// a std::variant over the whole list.
#include <cstddef>
#include <type_traits>
#include <utility>

namespace sevo_app::net::detail {

template <class... Ks> struct KindList {
    static constexpr std::size_t size = sizeof...(Ks);
};

// The position of T in the list, or -1 when it is not one of its kinds.
template <class T, class... Ks> constexpr int kind_index(KindList<Ks...>) {
    int i = 0;
    (void)((std::is_same_v<T, Ks> ? false : (++i, true)) && ...);
    return i < static_cast<int>(sizeof...(Ks)) ? i : -1;
}

struct HeldOps {
    void* (*copy)(const void*);
    void (*destroy)(void*) noexcept;
};

template <class T> void* held_copy(const void* p) {
    return new T(*static_cast<const T*>(p));
}
template <class T> void held_destroy(void* p) noexcept {
    delete static_cast<T*>(p);
}
template <class T> inline constexpr HeldOps held_ops{&held_copy<T>, &held_destroy<T>};

class Held {
public:
    // Takes ownership of p, a value made with new of the kind that ops serve.
    Held(int index, const HeldOps* ops, void* p) noexcept : index_(index), ops_(ops), p_(p) {}
    Held(const Held& o);
    Held(Held&& o) noexcept : index_(o.index_), ops_(o.ops_), p_(std::exchange(o.p_, nullptr)) {}
    Held& operator=(const Held& o);
    Held& operator=(Held&& o) noexcept;
    ~Held() {
        if (p_)
            ops_->destroy(p_);
    }

    // -1 once moved from.
    int index() const { return p_ ? index_ : -1; }
    void* get() { return p_; }
    const void* get() const { return p_; }

private:
    int index_;
    const HeldOps* ops_;
    void* p_;
};

} // namespace sevo_app::net::detail
