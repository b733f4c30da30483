#pragma once
// An optional value kept on the heap: for the large cards that few records
// carry, so that every record does not pay their size. It copies deeply and
// compares by value, like std::optional.
#include <memory>
#include <optional>
#include <utility>

namespace sevo_app::net {

template <class T> class Box {
public:
    Box() = default;
    Box(std::nullopt_t) {}
    Box(T v) : p_(std::make_unique<T>(std::move(v))) {}
    Box(std::optional<T> v) : p_(v ? std::make_unique<T>(std::move(*v)) : nullptr) {}
    Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o)
            p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;

    bool has_value() const { return p_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& emplace() {
        p_ = std::make_unique<T>();
        return *p_;
    }
    void reset() { p_.reset(); }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.p_ || !b.p_)
            return !a.p_ && !b.p_;
        return *a.p_ == *b.p_;
    }

private:
    std::unique_ptr<T> p_;
};

} // namespace sevo_app::net
