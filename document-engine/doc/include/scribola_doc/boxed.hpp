#pragma once
// An optional value kept in its own heap block. Copies are deep and equality
// compares the contents, so records holding boxed members stay plain values.
#include <memory>
#include <utility>

namespace scribola_doc {

template <class T> class Boxed {
public:
    Boxed() = default;
    Boxed(T v) : p_(std::make_unique<T>(std::move(v))) {}
    Boxed(const Boxed &o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed &&) noexcept = default;
    Boxed &operator=(const Boxed &o) {
        if (this != &o)
            p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Boxed &operator=(Boxed &&) noexcept = default;
    Boxed &operator=(T v) {
        p_ = std::make_unique<T>(std::move(v));
        return *this;
    }

    explicit operator bool() const { return p_ != nullptr; }
    bool has_value() const { return p_ != nullptr; }
    T &operator*() { return *p_; }
    const T &operator*() const { return *p_; }
    T *operator->() { return p_.get(); }
    const T *operator->() const { return p_.get(); }
    T *get() { return p_.get(); }
    const T *get() const { return p_.get(); }
    void reset() { p_.reset(); }
    T &emplace() {
        p_ = std::make_unique<T>();
        return *p_;
    }

    friend bool operator==(const Boxed &a, const Boxed &b) {
        if (!a.p_ || !b.p_)
            return !a.p_ && !b.p_;
        return *a.p_ == *b.p_;
    }

private:
    std::unique_ptr<T> p_;
};

} // namespace scribola_doc

namespace scribola_doc {

// Immutable data shared between copies; equality compares the contents.
template <class T> class Shared {
public:
    Shared() = default;
    Shared(T v) : p_(std::make_shared<const T>(std::move(v))) {}
    explicit operator bool() const { return p_ != nullptr; }
    bool has_value() const { return p_ != nullptr; }
    void reset() { p_.reset(); }
    const T &operator*() const { return *p_; }
    const T *operator->() const { return p_.get(); }
    const T *get() const { return p_.get(); }
    // A reference that keeps nothing alive: it names these data alone, and
    // nothing once every copy is gone.
    std::weak_ptr<const T> weak() const { return p_; }
    friend bool operator==(const Shared &a, const Shared &b) {
        if (a.p_ == b.p_)
            return true;
        if (!a.p_ || !b.p_)
            return false;
        return *a.p_ == *b.p_;
    }

private:
    std::shared_ptr<const T> p_;
};

} // namespace scribola_doc
