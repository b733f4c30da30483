#pragma once
// An optional value kept behind one shared pointer: copies share it, and the
// first write through a holder that shares it copies the value (copy on
// write). For wide, seldom set members of records copied often: an unset one
// costs a pointer, a set one a reference count per copy. Reads and writes
// like `std::optional<T>`; a reference taken through non-const access is
// valid only until the holder is next copied.
#include <memory>
#include <optional>
#include <utility>

namespace scribola_doc {

template <class T> class SharedOpt {
public:
    SharedOpt() noexcept = default;
    SharedOpt(std::nullopt_t) noexcept {}
    SharedOpt(T v) : p_(std::make_shared<T>(std::move(v))) {}
    SharedOpt(const std::optional<T>& v) : p_(v ? std::make_shared<T>(*v) : nullptr) {}
    SharedOpt& operator=(std::nullopt_t) noexcept {
        p_.reset();
        return *this;
    }
    SharedOpt& operator=(T v) {
        p_ = std::make_shared<T>(std::move(v));
        return *this;
    }
    SharedOpt& operator=(const std::optional<T>& v) {
        p_ = v ? std::make_shared<T>(*v) : nullptr;
        return *this;
    }

    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool has_value() const noexcept { return p_ != nullptr; }
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_.get(); }
    T& operator*() { return own(); }
    T* operator->() { return &own(); }
    const T& value() const {
        if (!p_)
            throw std::bad_optional_access();
        return *p_;
    }
    template <class U> T value_or(U&& fallback) const {
        return p_ ? *p_ : T(std::forward<U>(fallback));
    }
    void reset() noexcept { p_.reset(); }
    template <class... A> T& emplace(A&&... args) {
        p_ = std::make_shared<T>(std::forward<A>(args)...);
        return *p_;
    }
    operator std::optional<T>() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }

    // Shared or not, the values are compared: a NaN inside stays unequal.
    friend bool operator==(const SharedOpt& a, const SharedOpt& b) {
        if (!a.p_ || !b.p_)
            return !a.p_ && !b.p_;
        return *a.p_ == *b.p_;
    }
    friend bool operator==(const SharedOpt& a, std::nullopt_t) noexcept { return !a.p_; }
    friend bool operator==(const SharedOpt& a, const std::optional<T>& b) {
        if (!a.p_ || !b)
            return !a.p_ && !b;
        return *a.p_ == *b;
    }

private:
    T& own() {
        if (p_.use_count() > 1)
            p_ = std::make_shared<T>(*p_);
        return *p_;
    }
    std::shared_ptr<T> p_;
};

} // namespace scribola_doc
